// The passage blocks and the clock answer of a reader in degraded mode, of any length and
// content: at most five records, each with its 7-byte identifier and a valid date or none;
// a clock answer used only with its seven bytes and a valid date, which the clock setting
// gives back.
#include <QByteArray>

#include "FuzzCheck.h"
#include "tools/PassageRecords.h"

using namespace tools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PassageBlock block = DecodePassageBlock(bytes);
    FUZZ_CHECK(block.records.size() <= kPassageRecordsPerBlock);
    FUZZ_CHECK(block.truncated == (bytes.size() < 4 * kPassageRecordSize + 15));
    int number = 0;
    for (const PassageRecord &r : block.records) {
        FUZZ_CHECK(r.id.size() == 7);
        FUZZ_CHECK(r.id != QByteArray(7, char(0xFF)));
        FUZZ_CHECK(!r.time || r.time->isValid());
        const QStringList lines = PassageLines(++number, r);
        FUZZ_CHECK(lines.size() == 5);
        FUZZ_CHECK(lines.at(1).size() == 9 + 14);
    }

    const std::optional<ClockReading> clock = DecodeClock(bytes);
    FUZZ_CHECK(!clock || bytes.size() >= 7);
    if (clock) {
        FUZZ_CHECK(clock->time.isValid());
        const QByteArray set = ClockSettingBytes(clock->time);
        FUZZ_CHECK(set.size() == 8);
        FUZZ_CHECK(set.left(3) == bytes.left(3));
        FUZZ_CHECK(set.mid(4, 3) == bytes.mid(4, 3));
        FUZZ_CHECK(quint8(set.at(3)) >= 1 && quint8(set.at(3)) <= 7);
    }
    return 0;
}
