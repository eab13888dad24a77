#pragma once
// The tool's side of the module's Telnet setup: its table of 28 prompts and answers, matched
// as substrings in table order against each chunk received, with the rules of the entries
// that depend on the settings ("Cfg Réseau", "Cfg Série", fixed or automatic address).
#include <QByteArray>
#include <QStringList>

namespace simtest {

class TelnetScript {
public:
    bool network = true; // "Cfg Réseau" ticked
    bool serial = false; // "Cfg Série" ticked
    bool fixed = true;   // "Fixe" (else "Auto")
    quint8 octets[4] = {0, 0, 0, 0};
    int hostBits = 8;
    QByteArray baud = "57600";

    // The answer to one received chunk (empty: no prompt recognised); records the prompt.
    QByteArray answer(const QByteArray &chunk);
    QStringList prompts; // prompts answered, in order

private:
    QByteArray entry6_;
};

} // namespace simtest
