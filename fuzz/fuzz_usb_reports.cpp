// What a USB reader (or the HID bridge that stands for one) hands the tool: the report
// descriptor whose output reports give the report length, the input reports whose padding
// is dropped, and the bridge's messages read off a stream in pieces.
//
// Input: byte 0 the piece size of the bridge stream, the rest the bytes.
#include "FuzzCheck.h"
#include "links/HidapiBackend.h"
#include "links/UsbLink.h"
#include "protocol/HidBridgeProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype piece = qsizetype(data[0]) + 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const int length = HidapiBackend::outputReportLength(bytes);
    FUZZ_CHECK(length >= 0 && length <= 4096);

    const QByteArray payload = UsbLink::dropPadding(bytes);
    FUZZ_CHECK(payload.size() <= bytes.size() && !payload.contains(char(0xFF)));
    // A frame cut into reports comes back whole once the padding is dropped (frames carry
    // no 0xFF once stuffed: the one it is taken as here has none).
    const int reportLength = length > 1 ? length : UsbLink::kDefaultReportLength;
    QByteArray back;
    for (const QByteArray &report : UsbLink::cutIntoReports(payload, reportLength)) {
        FUZZ_CHECK(report.size() == reportLength);
        back += UsbLink::dropPadding(report.mid(1));
    }
    FUZZ_CHECK(back == payload);

    QByteArray stream;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        stream += bytes.mid(at, piece);
        for (;;) {
            bool tooLong = false;
            const qsizetype before = stream.size();
            const auto message = HidBridge::takeMessage(stream, &tooLong);
            if (tooLong) {
                FUZZ_CHECK(!message);
                return 0; // the backend drops the connection
            }
            if (!message)
                break;
            FUZZ_CHECK(stream.size() == before - 4 - 1 - message->payload.size());
            const auto [path, report] = HidBridge::splitPath(message->payload);
            FUZZ_CHECK(path.size() + report.size() <= message->payload.size());
        }
        FUZZ_CHECK(stream.size() < 4 + 65536);
    }
    return 0;
}
