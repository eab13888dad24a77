#pragma once
// Configuration cards for the stand-alone shower and locker readers, without the window:
// the fields of the group "Carte de Configuration" written into a card image with their
// check bytes and the signature over the card's serial number, and read back. Pure.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include "protocol/Cipher.h"

namespace cards {

// Configuration-card addresses.
inline constexpr int kCcReaderNumber = 48; // 2 bytes + check byte
inline constexpr int kCcMarker = 54;       // 0xCA
inline constexpr int kCcApplication = 55;  // index + 1
inline constexpr int kCcMappingVersion = 56;
inline constexpr int kCcType = 57; // index + 1
inline constexpr int kCcCardVersion = 58;
inline constexpr int kCcCentre = 59;    // 2 nibble bytes
inline constexpr int kCcSignature = 62; // 2 bytes
inline constexpr int kCcCheck = 64;     // check byte of 54..63 and 65..67
inline constexpr int kCcOptions = 65;
inline constexpr int kCcPoints = 66;  // 2 bytes
inline constexpr int kCcRelease = 69; // 2 bytes + check byte

// The controls a configuration card is made of (indices of the radio groups from 0).
struct ConfigCardFields {
    int readerNumber = 1;
    int application = 1;
    int mappingVersion = 1;
    int type = 0;
    int cardVersion = 1;
    QString centre = QStringLiteral("0000");
    quint32 options = 0;
    int points = 0;
    int releaseMinutes = 180;

    bool operator==(const ConfigCardFields &) const = default;
};

// The signature cipher: the 32 rounds of the protection layer over (L, R) with the key.
void SignConfigCard(quint32 &left, quint32 &right, const CipherKey &key);

// Writes the fields into `image` (256 bytes, entries 0 to 7 the card's serial number).
// A reader number 0 with the first type becomes 65535 (in `fields` too). Returns the lines
// of the cipher log: L and R before, then after enciphering, each ">" and the number.
QStringList BuildConfigCard(QByteArray &image, ConfigCardFields &fields, const CipherKey &key);

// What a card image gives back: the release time and the reader number when their own
// check bytes hold; the other fields only when the check byte at 64 holds.
struct LoadedConfigCard {
    std::optional<int> releaseMinutes;
    std::optional<int> readerNumber;
    // Application, mapping version, type, card version, centre, options and points.
    std::optional<ConfigCardFields> main;
};
LoadedConfigCard LoadConfigCard(const QByteArray &image);

// The check indicator of the grid over an image: empty when entry 15 or 47 is 0xCC (no
// verdict), "chk ok", or "err chk" with the expected check byte as the hint ("$FF").
struct CheckVerdict {
    QString text;
    QString hint;
};
CheckVerdict CheckIndicator(const QByteArray &image);

} // namespace cards
