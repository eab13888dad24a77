#pragma once
// Text conversions used by the whole tool to show and type byte strings (colon-hex and
// plain hex), the 6-bit text packing and the packed date/time word of card data, and
// the dotted IP address helpers.
//
// Text types: everything a technician types or reads (hex, colon-hex, dotted addresses)
// is a QString; byte strings are QByteArray. Texts that travel to a reader in 8 bits
// (Pack6Bit) are accepted both as QString and as Windows-1252 bytes. Characters outside
// ASCII never count as hex digits.
//
// None of these fail: invalid characters count as digit 0 or are dropped, invalid
// octets give 255, invalid packed dates give a null QDateTime.
#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// ":" and two upper-case hex digits per byte: A9 03 00 20 -> ":A9:03:00:20"; empty -> "".
QString BytesToColonHex(const QByteArray &bytes);
// `lead` followed by BytesToColonHex(bytes): (">> ", FD 01) -> ">> :FD:01".
QString ColonHexLine(QStringView lead, const QByteArray &bytes);
// Two upper-case hex digits per byte, no separator: "A9030020".
QString BytesToHex(const QByteArray &bytes);
// Upper-case hex with at least `digits` digits: HexByte(9) "09", HexByte(0x1A2) "1A2",
// HexByte(0xC016, 4) "C016".
QString HexByte(int value, int digits = 2);
// The separator, then two upper-case hex digits, for each byte: (A9 03, ' ') -> " A9 03".
QString BytesToSeparatedHex(const QByteArray &bytes, QChar separator);

// Every ':' starts one byte made of the two characters that follow it (past the end
// counts as NUL), converted by the HexToByte digit rule (case-insensitive). Other
// characters are only read as part of a pair: ":a9:03" -> A9 03, ":3:00" -> 30 00,
// text without a colon -> no bytes.
QByteArray ColonHexToBytes(const QString &text);
// Typed text to colon-hex: keeps only 0-9 and upper-case A-F (lower-case a-f are dropped),
// then puts ':' before the first digit and every following pair: "A90300" -> ":A9:03:00",
// "A93" -> ":A9:3", "a9 03" -> ":90:3"; nothing kept -> ":".
QString NormaliseColonHex(const QString &text);

// value = value * 16 + digit for each character (0-9, A-F, a-f; anything else counts 0),
// low 8 bits: "1FF" -> FF, "" -> 00, "G1" -> 01.
quint8 HexToByte(const QString &text);
// The same accumulation on 32 bits, case-sensitive: lower-case a-f count 0.
quint32 HexToInt(const QString &text);

// With `hex`: keeps 0-9, A-F and a-f, upper-casing the letters; without: keeps 0-9 only.
QString FilterDigits(const QString &text, bool hex);

// Upper-cases (Windows-1252, accents included) and packs each character 0x20..0x5F as
// the 6-bit value (c - 0x20), any other character as 0 (a space), most significant bit
// first; the last byte is padded with zero bits. n characters give ceil(6n / 8) bytes.
QByteArray Pack6Bit(const QByteArray &cp1252Text);
// The QString form: the text is first converted to Windows-1252 (characters it cannot
// represent pack as spaces).
QByteArray Pack6Bit(const QString &text);
// Reads 6-bit groups g, most significant bit first, as characters g + 0x20; fewer than 6
// bits left at the end are ignored; one trailing space is removed. The result is ASCII
// (0x20..0x5F).
QString Unpack6Bit(const QByteArray &bytes);

// 24-bit packed date/time: bits 23-20 year code, 19-16 month, 15-11 day, 10-6 hour,
// 5-0 minute. Years 2021-2031 are coded year - 2016, 2032-2036 year - 2032, any other 7.
// Seconds are not kept. A null/invalid date-time encodes as 0.
quint32 EncodePackedDateTime(const QDateTime &dateTime);
// Only the low 24 bits are read. Codes 0-4 are 2032-2036, 5-15 are 2021-2031. A field
// combination that is not a real date and time gives a null QDateTime. Local time.
QDateTime DecodePackedDateTime(quint32 packed);

// Octet k (1 to 4) of a dotted address: the decimal number before the first dot, between
// the dots, or after the third dot (at most 3 characters read there), truncated to 8
// bits. 255 when the number is not a valid integer (empty included), k is not 1 to 4, or
// the dot that delimits the octet is missing.
quint8 IpOctet(const QString &dotted, int k);
// Number of occurrences of `c` in `text`.
int CountChar(const QString &text, QChar c);
// Colon-hex of the four octets when the text is longer than 6 characters and has exactly
// three dots ("192.168.0.9" -> ":C0:A8:00:09"); otherwise the empty text.
QString IpToColonHex(const QString &dotted);
