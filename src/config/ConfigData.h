#pragma once
// The data of the reader's configuration pages, without the window: the card types, the
// page texts and bytes written with A9, the strike time byte of the strike command and the
// authorised centres list as the technician types it.
// The pages' layout (numbers, offsets, sizes) is protocol/ConfigPages.h, shared with the
// readout that decodes them.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace config {

// Items of the card types group; item i is bit i of the card types word.
const QStringList &CardTypeItems();
// The name a technician types for card type i: the item text without its blanks, tabs and
// " *" ("PICOTAG *" -> "PICOTAG").
QString CardTypeName(int index);
// Index of a card type given by name (case-insensitive) or bit number 0 to 15; nullopt
// when there is none.
std::optional<int> FindCardType(const QString &nameOrBit);

// Bit 12 of the card types word, shared by "MIFARE_KEY_FF" and the "Location" box.
inline constexpr quint16 kLocationBit = 0x1000;
// Tag of the boxes that only select extra pages ("LEDs", "Gache").
inline constexpr int kExtraPageTag = 16;
// Largest strike time that fits the 16-bit fields of page 1.
inline constexpr int kMaxStrikeSeconds = 0xFFFF;
// Largest centre count: P3 is one byte.
inline constexpr int kMaxCentres = 127;

// The text of the page 0 box: card types word, configuration word and 0, four upper-case
// hex digits each ("FFFFFFFF0000").
QString ConfigDataText(quint16 cardTypes, quint16 configWord);
// The six bytes of page 0 from that text (twelve hex digits; colons and blanks are ignored,
// a missing digit counts 0).
QByteArray ConfigDataBytes(const QString &text);

// Page 1: both strike times as 16-bit big-endian seconds (each kept within 0..65535).
QByteArray StrikeTimesPage(int strike1, int strike2);

// Page 2: the character codes of the first three characters of the upper-cased text;
// nullopt when it has fewer than three.
std::optional<QByteArray> LedCodes(const QString &text);

// The strike time byte of the strike command: below 128 s sent as is; bit 7 set means
// minutes in the low seven bits. With `minutes` the value is minutes (value + 128, or
// value / 60 + 128 from 128 on); in seconds, 128 s or more become whole minutes
// (value / 60 + 128). The result never exceeds 0xFF (127 minutes); below 0 counts 0.
quint8 EncodeStrikeTime(int value, bool minutes);

// The authorised centres list, one centre per line as four hex digits.
struct CentresList {
    enum class Kind {
        Empty,    // no lines: nothing to write
        Clear,    // the text starts with "FFFF": the reader's list is to be cleared
        Write,    // `data` holds the centres
        BadCount, // the character count (line breaks not counted) is not a multiple of 4
        TooMany   // more centres than one write can carry
    };
    Kind kind = Kind::Empty;
    QString trimmed;    // the text trimmed at both ends
    int characters = 0; // characters counted, line breaks excluded
    int centres = 0;
    QByteArray data; // two bytes per four-character line, in order
};
// Lines of other lengths than four are skipped; characters that are not hex digits count 0.
CentresList ParseCentres(const QString &text);

} // namespace config
