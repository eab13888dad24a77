// The record walk of firmware packages and the firmware buffer.
#include <gtest/gtest.h>

#include <QStringList>

#include "firmware/Package.h"

using firmware::FirmwareBuffer;
using firmware::PackageRecord;
using firmware::RecordWalk;

namespace {

// "D0 :11:22:33", "01", "end", "invalid" for each record the walk gives.
QStringList Walk(const QByteArray &package)
{
    // The buffer pads past the package with 0xFF. At most 100 records are walked, so a walk that
    // never ends still returns. A load record with data 11 22 33 prints as "D0:11:22:33".
    FirmwareBuffer buffer;
    EXPECT_TRUE(buffer.load(package));
    RecordWalk walk(buffer.bytes());
    QStringList out;
    for (int i = 0; i < 100; ++i) {
        const PackageRecord r = walk.next();
        if (r.kind == PackageRecord::Kind::End)
            return out << QStringLiteral("end");
        if (r.kind == PackageRecord::Kind::Invalid)
            return out << QStringLiteral("invalid");
        // The instruction is printed as two upper-case hex digits, then each data byte as ":XX".
        QString line = QStringLiteral("%1").arg(r.ins(), 2, 16, QLatin1Char('0')).toUpper();
        for (char c : r.data)
            line += QStringLiteral(":%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
        out << line;
    }
    return out;
}

} // namespace

TEST(Package, RecordWalk)
{
    struct Case {
        const char *hex;
        QStringList records;
    };
    // From these cases, L gives D0, A gives D1 and R gives 01. A walk must start with L, two A or
    // two R records in a row are invalid, an unknown tag such as 33 is invalid, and FF ends it. In
    // "4C0311" the record asks for 3 bytes but has 1, so the padding supplies FF FF.
    const Case cases[] = {
        {"4C03112233", {"D0:11:22:33", "end"}},
        {"4C00", {"D0", "end"}},
        {"4C01AA4102BBCC5200FF", {"D0:AA", "D1:BB:CC", "01", "end"}},
        // Past the end of the file: the buffer's 0xFF.
        {"4C0311", {"D0:11:FF:FF", "end"}},
        {"", {"invalid"}},
        {"41", {"invalid"}},
        {"52", {"invalid"}},
        {"FF", {"invalid"}},
        {"4C01AA4101BB4101CC", {"D0:AA", "D1:BB", "invalid"}},
        {"4C01AA5200520000", {"D0:AA", "01", "invalid"}},
        {"4C01AA52004C01BBFF", {"D0:AA", "01", "D0:BB", "end"}},
        {"4C01AA4101BB4C01CC", {"D0:AA", "D1:BB", "D0:CC", "end"}},
        {"4C01AA33", {"D0:AA", "invalid"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Walk(QByteArray::fromHex(c.hex)), c.records) << c.hex;
}

TEST(Package, TheWalkStopsAtTheBufferEnd)
{
    // A buffer that ends right after a group: complete; one whose record runs past it: invalid,
    // without a frame.
    const QByteArray exact = QByteArray::fromHex("4C02AABB");
    // RecordWalk is given raw bytes here, with no padding, so the end of the array is the end of
    // the walk.
    RecordWalk walk(exact);
    EXPECT_EQ(walk.next().kind, PackageRecord::Kind::Load);
    EXPECT_EQ(walk.next().kind, PackageRecord::Kind::End);
    const QByteArray cut = QByteArray::fromHex("4C02AABB4C05CC");
    RecordWalk walkCut(cut);
    EXPECT_EQ(walkCut.next().kind, PackageRecord::Kind::Load);
    const PackageRecord r = walkCut.next();
    EXPECT_EQ(r.kind, PackageRecord::Kind::Invalid);
    // The offset is that of the cut record's tag, the fifth byte.
    EXPECT_EQ(r.offset, 4);
    EXPECT_TRUE(r.data.isEmpty());

    // A package that fills the whole buffer with load records and no end marker.
    QByteArray full;
    // Each full record is 257 bytes: tag, length 255 and 255 data bytes. With 1048576 bytes, as
    // the expected count assumes, 4080 of them take 1048560 bytes; the last record has a 2-byte
    // header and rest = 14 data bytes, filling the buffer exactly, so End comes with no FF marker.
    while (full.size() + 257 <= firmware::kFirmwareBufferSize)
        full.append('L').append(char(255)).append(QByteArray(255, 'x'));
    const int rest = firmware::kFirmwareBufferSize - int(full.size()) - 2;
    full.append('L').append(char(rest));
    full.append(QByteArray(firmware::kFirmwareBufferSize - full.size(), 'y'));
    FirmwareBuffer buffer;
    ASSERT_TRUE(buffer.load(full));
    RecordWalk walkFull(buffer.bytes());
    int loads = 0;
    PackageRecord last;
    while ((last = walkFull.next()).kind == PackageRecord::Kind::Load)
        ++loads;
    EXPECT_EQ(last.kind, PackageRecord::Kind::End);
    EXPECT_EQ(loads, 1048576 / 257 + 1);
}

TEST(Package, TheBufferRefusesALargerPackage)
{
    FirmwareBuffer buffer;
    EXPECT_TRUE(buffer.load(QByteArray(firmware::kFirmwareBufferSize, 'L')));
    EXPECT_EQ(buffer.packageSize(), firmware::kFirmwareBufferSize);
    // A refused load does not keep the previous package: the size drops to 0 and the buffer is all
    // 0xFF again.
    EXPECT_FALSE(buffer.load(QByteArray(firmware::kFirmwareBufferSize + 1, 'L')));
    EXPECT_EQ(buffer.packageSize(), 0);
    EXPECT_EQ(buffer.bytes(), QByteArray(firmware::kFirmwareBufferSize, char(0xFF)));
}
