/*
 * Decodes the reader's degraded-mode bytes into passage records, clock readings and log lines, and
 * builds the eight bytes that set its clock. DecodePassageBlock walks a block in 16-byte steps. It
 * skips slots whose 7-byte identifier is all FF and stops at the first slot with fewer than 15
 * bytes left. PlainDateTime is shared by the record and clock decoders, so an impossible date
 * becomes no value rather than an invalid QDateTime. PassageLines formats one decoded record for
 * the log.
 */
#include "tools/PassageRecords.h"

#include "protocol/Conversions.h"

namespace tools {

namespace {

// The bytes of a record that are read (the last one is not used).
constexpr int kRecordBytesRead = 15;

// Casting to quint8 makes bytes above 0x7F read as 128 to 255 rather than as negative chars.
quint8 At(const QByteArray &data, qsizetype i)
{
    return quint8(data.at(i));
}

} // namespace

std::optional<QDateTime> PlainDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The year byte is an offset: 25 gives 2025 and 255 gives 2255.
    const QDate date(2000 + year, month, day);
    const QTime time(hour, minute, second);
    // A byte out of range, such as month 13 or hour 24, makes QDate or QTime invalid, and then the
    // record or clock gets no time.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

PassageBlock DecodePassageBlock(const QByteArray &data)
{
    PassageBlock block;
    for (int i = 0; i < kPassageRecordsPerBlock; ++i) {
        const qsizetype at = qsizetype(i) * kPassageRecordSize;
        // Slot 4 starts at 64 and needs 79 bytes, so a 78-byte answer sets truncated and keeps the
        // records of slots 0 to 3.
        if (data.size() < at + kRecordBytesRead) {
            block.truncated = true;
            break;
        }
        const QByteArray id = data.mid(at, 7);
        // An empty slot is skipped, but later slots are still decoded.
        if (id == QByteArray(7, char(0xFF)))
            continue;
        PassageRecord r;
        r.id = id;
        r.type = At(data, at + 7);
        r.time = PlainDateTime(At(data, at + 8), At(data, at + 9), At(data, at + 10), At(data, at + 11),
                               At(data, at + 12), At(data, at + 13));
        r.state = At(data, at + 14);
        block.records << r;
    }
    return block;
}

QString PassageTimeText(const std::optional<QDateTime> &time)
{
    return time ? time->toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QStringLiteral("#");
}

QStringList PassageLines(int number, const PassageRecord &record)
{
    // State 0 gives " =refusé" and any other value gives " =valide".
    return {QStringLiteral("--#%1").arg(number), QStringLiteral("IdCarte: ") + BytesToHex(record.id),
            QStringLiteral("type: %1").arg(record.type),
            QStringLiteral("date: ") + PassageTimeText(record.time),
            QStringLiteral("state: %1").arg(record.state) +
                (record.state == 0 ? QStringLiteral(" =refusé") : QStringLiteral(" =valide"))};
}

std::optional<ClockReading> DecodeClock(const QByteArray &data)
{
    if (data.size() < 7)
        return std::nullopt;
    const std::optional<QDateTime> time =
        PlainDateTime(At(data, 0), At(data, 1), At(data, 2), At(data, 4), At(data, 5), At(data, 6));
    if (!time)
        return std::nullopt;
    return ClockReading{*time, At(data, 3)};
}

QByteArray ClockSettingBytes(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    QByteArray out;
    // Only the years 2000 to 2255 fit this one byte, and SetClock rejects any other year before
    // calling.
    out += char(d.year() - 2000);
    out += char(d.month());
    out += char(d.day());
    out += char(d.dayOfWeek()); // Qt counts 1 = Monday ... 7 = Sunday, as the reader does
    out += char(t.hour());
    out += char(t.minute());
    out += char(t.second());
    out += char(0);
    return out;
}

} // namespace tools
