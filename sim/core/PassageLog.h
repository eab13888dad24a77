#pragma once
// Degraded mode: the reader's real-time clock and its memory of passages.
//
// Clock (INS 28 reads, A8 sets): year - 2000, month, day, day of week (1 = Monday), hour,
// minute, second; the setting carries a trailing 00. The clock runs as an offset from the
// host's clock.
// Passage memory (page 7): counters total / free passage memory / blocked identifiers /
// occupied identifiers (3 bytes each, in records); download with 15 07 02 (restart, answer:
// number of passages, 3 bytes) then 15 07 03 P3 (blocks of up to P3 / 16 records of 16 bytes:
// identifier 7, type, year - 2000, month, day, hour, minute, second, state, 00). A block
// past the last record is empty. A9 07 01 erases the passages, A9 07 00 the user memory.
#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

#include <vector>

namespace sim {

class ReaderClock {
public:
    QDateTime time(const QDateTime &now) const { return now.addSecs(offset_); }
    void setTime(const QDateTime &time, const QDateTime &now) { offset_ = now.secsTo(time); }
    QByteArray readBytes(const QDateTime &now) const;
    // Returns 0x90 or 0x62 (too short or not a valid date and time).
    quint8 setBytes(const QByteArray &data, const QDateTime &now);

private:
    qint64 offset_ = 0;
};

struct Passage {
    QByteArray id;   // 7 bytes
    quint8 type = 0; // card type code
    QDateTime time;
    quint8 state = 1; // 0 refused, other granted
};

class PassageLog {
public:
    static constexpr int kCapacity = 2000;
    static constexpr int kRecordSize = 16;

    // Returns false when the memory is full (the passage is not kept).
    bool record(const Passage &p);
    const std::vector<Passage> &passages() const { return passages_; }
    QByteArray counters() const;
    void erasePassages();
    void eraseUsers();
    QByteArray startDownload();
    // Next records, at most maxBytes / 16 of them; empty after the last one.
    QByteArray nextBlock(int maxBytes);

    int blockedIds = 0;
    int occupiedIds = 0;

private:
    std::vector<Passage> passages_;
    size_t cursor_ = 0;
};

} // namespace sim
