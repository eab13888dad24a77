/*
 * Implements the reader clock as a seconds offset from the host clock, and a passage memory of up
 * to 2000 records. The memory reports 24-bit counters and is downloaded in 16-byte records.
 * startDownload rewinds a cursor and nextBlock advances it, so blocks come out in recording order
 * until the records run out.
 */
#include "sim/core/PassageLog.h"

namespace sim {

namespace {

void append24(QByteArray &out, int value)
{
    // Big-endian, lower 24 bits only: 2000 becomes 00 07 D0.
    out.append(char((value >> 16) & 0xFF)).append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
}

} // namespace

QByteArray ReaderClock::readBytes(const QDateTime &now) const
{
    const QDateTime t = time(now);
    const QDate d = t.date();
    const QTime h = t.time();
    QByteArray out;
    out.append(char(quint8(d.year() - 2000))).append(char(d.month())).append(char(d.day()));
    out.append(char(d.dayOfWeek())).append(char(h.hour())).append(char(h.minute())).append(char(h.second()));
    return out;
}

quint8 ReaderClock::setBytes(const QByteArray &data, const QDateTime &now)
{
    if (data.size() < 7)
        return 0x62;
    // Byte 3, the day of week, is neither read nor checked; only the date and time set the offset.
    const QDate d(2000 + int(quint8(data[0])), int(quint8(data[1])), int(quint8(data[2])));
    const QTime h{int(quint8(data[4])), int(quint8(data[5])), int(quint8(data[6]))};
    if (!d.isValid() || !h.isValid())
        return 0x62;
    // Stores only the difference from now, so the set clock keeps running with the host's clock.
    setTime(QDateTime(d, h), now);
    return 0x90;
}

bool PassageLog::record(const Passage &p)
{
    // A full memory refuses the new passage and keeps the old ones.
    if (int(passages_.size()) >= kCapacity)
        return false;
    passages_.push_back(p);
    return true;
}

QByteArray PassageLog::counters() const
{
    QByteArray out;
    append24(out, kCapacity);
    // Free space is given in records, not bytes: after 5 passages it reads 1995.
    append24(out, kCapacity - int(passages_.size()));
    append24(out, blockedIds);
    append24(out, occupiedIds);
    return out;
}

void PassageLog::erasePassages()
{
    passages_.clear();
    cursor_ = 0;
}

void PassageLog::eraseUsers()
{
    blockedIds = 0;
    occupiedIds = 0;
}

QByteArray PassageLog::startDownload()
{
    cursor_ = 0;
    QByteArray out;
    append24(out, int(passages_.size()));
    return out;
}

QByteArray PassageLog::nextBlock(int maxBytes)
{
    QByteArray out;
    // Only whole records fit: maxBytes 40 gives two records (32 bytes), and anything below 16
    // gives an empty block.
    const int records = maxBytes / kRecordSize;
    for (int i = 0; i < records && cursor_ < passages_.size(); ++i, ++cursor_) {
        const Passage &p = passages_[cursor_];
        // The identifier is cut or zero-padded to 7 bytes, which keeps each record at exactly 16
        // bytes.
        out.append(p.id.left(7).leftJustified(7, '\0'));
        out.append(char(p.type));
        const QDate d = p.time.date();
        const QTime t = p.time.time();
        out.append(char(quint8(d.year() - 2000))).append(char(d.month())).append(char(d.day()));
        out.append(char(t.hour())).append(char(t.minute())).append(char(t.second()));
        out.append(char(p.state)).append('\0');
    }
    return out;
}

} // namespace sim
