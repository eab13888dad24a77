#pragma once
// The vocabulary of the frame protocol, described once for every front end (debug log,
// readerctl frame decode, the window): instruction codes with their meaning, reader
// status codes with their messages, and the list of message-type names.
#include <QString>
#include <QtGlobal>

#include <span>

// Status 0x90..0x9F: the command succeeded.
inline constexpr bool IsSuccessStatus(quint8 status)
{
    return status >= 0x90 && status <= 0x9F;
}
// The command's checksum was wrong.
inline constexpr quint8 kStatusBadChecksum = 0x51;
// The reader does not know the instruction.
inline constexpr quint8 kStatusBadInstruction = 0x52;
// The reader no longer recognises the protection session.
inline constexpr quint8 kStatusSessionLost = 0x53;
// The reader could not take the command as sent (bad checksum, unknown instruction, lost
// protection session): the answer to any command, whatever its INS.
inline constexpr bool IsRefusalStatus(quint8 status)
{
    return status == kStatusBadChecksum || status == kStatusBadInstruction || status == kStatusSessionLost;
}
// The card is not on the reader (a failure that is not reported as an error line).
inline constexpr quint8 kStatusNoCard = 0x71;

// Message of a reader status code: "" for 0x90-0x93 and 0x9F, the reader's text for the
// known error codes ("carte absente", ...), otherwise "code $" + two upper-case hex digits
// (0x94 -> "code $94", 0x00 -> "code $00").
QString StatusMessage(quint8 status);

// Number of message-type names (indexes 0 to 50).
inline constexpr int kMessageTypeCount = 51;
// Name of a message type ("INS_EXT", "rfu", ... "NOP"); empty outside 0..50.
QString MessageTypeName(int index);

enum class InsDirection {
    Command, // sent by the tool; the reader's answer repeats the INS
    Event    // sent by the reader on its own (or only seen in answers)
};

struct InsInfo {
    quint8 code;
    const char *french;  // UTF-8, as a technician reads it in the logs and the window
    const char *english; // UTF-8, for developers' tools
    InsDirection direction;

    QString frenchText() const { return QString::fromUtf8(french); }
    QString englishText() const { return QString::fromUtf8(english); }
};

// Every INS the tool sends or receives, in code order.
std::span<const InsInfo> InsTable();
// The entry of an INS, or nullptr for a code the tool does not know.
const InsInfo *FindIns(quint8 code);
// French meaning of an INS, or "" for an unknown code.
QString InsMeaning(quint8 code);
