#pragma once
// One entry of the reader table, and the label that names it in the reader list.
#include <QString>

struct TLecteur {
    QString Nom;    // display name, at most 15 characters
    int Numero = 0; // the reader number it answers to
    bool Mini = false;
    bool Fmi = false; // it answered the FMI listage (55) rather than the ordinary one (54)
    int Liaison = 0;  // -1 IP, 0 USB, n >= 1 serial port COMn
    QString AdresseIP;
    QString AdresseMAC;

    static constexpr int kNameLength = 15;
};

// "IP - lecteur N (address)", "com n - lecteur N" or "usb - lecteur N (name)", with
// " (fmi)" appended when asked (entries found by the Listage through the FMI listage).
QString ReaderLabel(int link, int number, const QString &name, const QString &ip, bool fmiSuffix);
inline QString ReaderLabel(const TLecteur &e, bool fmiSuffix)
{
    return ReaderLabel(e.Liaison, e.Numero, e.Nom, e.AdresseIP, fmiSuffix);
}
