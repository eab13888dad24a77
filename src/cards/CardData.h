#pragma once
// What the bytes of a card mean, without the window: the check byte, the 3-byte checked
// blocks (points, locker number), the centre code as two nibble bytes, the client-card
// blocks, the administrator block and the block that "Encod. MF" writes. Pure functions.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace cards {

// The card memory: 256 bytes, addresses 0x00 to 0xFF; the first 8 hold the serial number.
inline constexpr int kCardSize = 256;
inline constexpr int kSerialSize = 8;

// Client-card addresses.
inline constexpr int kAccessIndexAddress = 0x30;
inline constexpr int kPointsAddress = 0x38;
inline constexpr int kAccessAddress = 0x40;
inline constexpr int kFirstNameAddress = 0xA0;
inline constexpr int kNameAddress = 0xB0;
inline constexpr int kMifareNameAddress = 0x20;
inline constexpr int kLockerAddress = 0xC0;
inline constexpr int kEncodedAddress = 0x10;

// Text lengths on a card.
inline constexpr int kAccessNameLength = 14;
inline constexpr int kNameLength = 21;

// The complement of the 8-bit sum of the bytes.
quint8 CheckByte(const QByteArray &bytes);
quint8 CheckByte(quint8 high, quint8 low);
// A 16-bit value as its two bytes (most significant first) and their check byte.
QByteArray CheckedBlock(int value);
// The value of a 3-byte checked block at `at`, when the block lies in `bytes` and its check
// byte holds.
std::optional<int> CheckedValue(const QByteArray &bytes, int at);

// Mifare family: the maker's Mifare format (0x95) and the cards whose type the reader
// reports apart (0x97). Only these can be encoded; their client read is the name only.
inline bool MifareFamily(quint8 status)
{
    return status == 0x95 || status == 0x97;
}

// A centre code is four decimal digits ("0000" to "9999").
bool ValidCentreCode(const QString &text);
// Its two bytes: the first and last two digits read as hex (1234 gives 12 34).
QByteArray CentreBytes(const QString &code);
// Back to text: the two bytes' hex digits.
QString CentreText(quint8 first, quint8 second);

// The points record (3 bytes at 0x38): 300 points give 01 2C D2.
QByteArray PointsRecord(int points);
// The 16 bytes at 0x40: the access name cut or blank-padded to 14 characters as 6-bit text
// (11 bytes), the end date as the packed date (3 bytes), 0x00, the number of visits.
QByteArray AccessBlock(const QString &accessName, const QDateTime &endDate, int visits);
// A customer name or first name (16 bytes): cut or padded with code 0 to 21 characters, as
// 6-bit text.
QByteArray NameBlock(const QString &name);
// The administrator block (16 bytes at 0x30): the code's two bytes and their check byte,
// twice; the caption in upper case (7 characters, blank-padded); "1"; FF FF.
QByteArray AdminBlock(const QString &code, const QString &caption);
// The block "Encod. MF" writes at 0x10: B1, the centre, twelve 00, the check byte.
QByteArray EncodedBlock(const QString &centre);

// A grid cell as a byte: one or two hex digits, an optional "$" before them, blanks around.
std::optional<quint8> CellByte(const QString &cell);

} // namespace cards
