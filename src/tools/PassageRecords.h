#pragma once
// The degraded-mode memory of a reader: the passage blocks it gives when its log is
// downloaded, and the bytes of its real-time clock.
//
// A block holds up to five records of 16 bytes: identifier (7, all FF for an empty slot),
// type, year - 2000, month, day, hour, minute, second, state (0 refused), one unused byte.
// The clock reads as year - 2000, month, day, day of the week, hour, minute, second, and is
// set with those seven bytes and a trailing 00 (day of the week 1 = Monday ... 7 = Sunday).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

namespace tools {

constexpr int kPassageRecordSize = 16;
constexpr int kPassageRecordsPerBlock = 5;
constexpr int kPassageBlockBytes = kPassageRecordSize * kPassageRecordsPerBlock;

struct PassageRecord {
    QByteArray id; // 7 bytes
    quint8 type = 0;
    std::optional<QDateTime> time; // none when the bytes are not a valid date and time
    quint8 state = 0;
};

struct PassageBlock {
    QList<PassageRecord> records; // the slots in use, in order
    // The block ended inside a record's first 15 bytes: the download ends here.
    bool truncated = false;
};

PassageBlock DecodePassageBlock(const QByteArray &data);

// The date and time the tool shows ("dd/MM/yyyy hh:mm:ss"), "#" for none.
QString PassageTimeText(const std::optional<QDateTime> &time);

// The five lines of passage `number` ("--#1", "IdCarte: ...", "type: ", "date: ", "state: ").
QStringList PassageLines(int number, const PassageRecord &record);

// The date and time of the bytes year - 2000, month, day, hour, minute, second, or none.
std::optional<QDateTime> PlainDateTime(int year, int month, int day, int hour, int minute, int second);

struct ClockReading {
    QDateTime time;
    int dayOfWeek = 0; // as the reader gives it
};
// The reader's clock answer: none without its seven bytes or with an impossible date.
std::optional<ClockReading> DecodeClock(const QByteArray &data);
// The eight bytes that set the clock to `time` (years 2000 to 2255).
QByteArray ClockSettingBytes(const QDateTime &time);

} // namespace tools
