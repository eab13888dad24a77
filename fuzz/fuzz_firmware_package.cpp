// The record walk of firmware packages: over the fuzzer's own bytes taken as the whole buffer
// (a read past them is an overflow the sanitizer sees), and over the 1 MiB firmware buffer
// the package is prepared in. Every frame's data are bytes of the buffer at the record's
// place; the walk ends, and only a load can start it.
#include <QByteArray>

#include "FuzzCheck.h"
#include "firmware/Package.h"

using firmware::PackageRecord;

namespace {

// Walks `buffer` to its end; returns the records' count.
int Walk(const QByteArray &buffer, const QByteArray &package)
{
    firmware::RecordWalk walk(buffer);
    int records = 0;
    int previousEnd = 0;
    for (;;) {
        const PackageRecord r = walk.next();
        FUZZ_CHECK(r.offset >= 0 && r.offset <= buffer.size());
        if (r.kind == PackageRecord::Kind::End || r.kind == PackageRecord::Kind::Invalid) {
            FUZZ_CHECK(records > 0 || r.kind == PackageRecord::Kind::Invalid);
            // The same result again.
            const PackageRecord again = walk.next();
            FUZZ_CHECK(again.kind == r.kind && again.offset == r.offset);
            return records;
        }
        FUZZ_CHECK(r.offset == previousEnd);
        if (records == 0)
            FUZZ_CHECK(r.kind == PackageRecord::Kind::Load);
        if (r.kind == PackageRecord::Kind::Reboot) {
            FUZZ_CHECK(r.data.isEmpty());
            previousEnd = r.offset + 2;
        } else {
            const int n = quint8(buffer[r.offset + 1]);
            FUZZ_CHECK(r.data.size() == n);
            FUZZ_CHECK(r.offset + 2 + n <= buffer.size());
            FUZZ_CHECK(r.data == buffer.mid(r.offset + 2, n));
            // Bytes from the package where it has them, the buffer's 0xFF beyond.
            for (int i = 0; i < n; ++i) {
                const int at = r.offset + 2 + i;
                FUZZ_CHECK(r.data[i] == (at < package.size() ? package[at] : char(0xFF)));
            }
            previousEnd = r.offset + 2 + n;
        }
        FUZZ_CHECK(walk.position() == previousEnd);
        FUZZ_CHECK(previousEnd <= buffer.size());
        ++records;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray package = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // The input as the whole buffer: its end acts as the end marker.
    Walk(package, package);

    static firmware::FirmwareBuffer buffer;
    FUZZ_CHECK(buffer.load(package));
    FUZZ_CHECK(buffer.packageSize() == int(size));
    FUZZ_CHECK(buffer.bytes().size() == firmware::kFirmwareBufferSize);
    Walk(buffer.bytes(), package);
    return 0;
}
