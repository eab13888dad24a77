// Fuzz target: a datagram received on the socket of the exchange by MAC address (any
// module of the network, or anything else, may send one), and the texts typed around it
// (the MAC address, the connection information of an answer's data).
// The same datagram as an answer to the broadcast search of the modules.
// Byte 0 chooses which of the six bytes after it are the target MAC of the exchange.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "FuzzCheck.h"
#include "netsetup/MacDatagram.h"
#include "readers/ModuleSearch.h"

using namespace netsetup::MacDatagram;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray mac = input.left(1 + kMacSize).mid(1);
    const QByteArray datagram = input.mid(1 + kMacSize);

    const Reply r = ParseReply(datagram);
    FUZZ_CHECK((r.kind == Reply::Kind::Ignored) == (datagram.size() <= kHeaderSize));
    if (r.kind == Reply::Kind::Reply) {
        FUZZ_CHECK(quint8(datagram[3]) == kReply);
        FUZZ_CHECK(r.mac == datagram.mid(kHeaderSize, kMacSize) && r.mac.size() == kMacSize);
        FUZZ_CHECK(r.frames == datagram.mid(kHeaderSize + kMacSize));
    } else {
        FUZZ_CHECK(r.mac.isEmpty() && r.frames.isEmpty());
    }
    // Only the target module's reply is ever taken.
    if (IsReplyOf(r, mac))
        FUZZ_CHECK(datagram.size() >= kHeaderSize + kMacSize && datagram.mid(kHeaderSize, kMacSize) == mac &&
                   mac.size() == kMacSize);

    // The answer's data as connection information.
    const ConnectionInfo info = DecodeConnectionInfo(datagram);
    FUZZ_CHECK(info.tcpPort >= 0 && info.tcpPort <= 0xFFFF && info.udpPort >= 0 && info.udpPort <= 0xFFFF);
    const QString text = ConnectionInfoText(datagram);
    FUZZ_CHECK(text.startsWith(QStringLiteral("Interface : ")));

    // The same bytes typed as a MAC address.
    const QString typed = NormaliseMacText(QString::fromLatin1(datagram));
    if (const auto bytes = MacBytes(typed)) {
        FUZZ_CHECK(bytes->size() == kMacSize);
        FUZZ_CHECK(MacTextUsable(typed));
    }
    const QString config =
        IpConfigData(datagram.size() % 2 == 0, typed, typed.left(12), typed.mid(3, 12), typed.right(12));
    FUZZ_CHECK(config.startsWith(QStringLiteral(":00")) || config.startsWith(QStringLiteral(":01")));
    FUZZ_CHECK(!config.contains(QStringLiteral("::")));

    // As a search answer: its MAC is always six pairs, a missing byte read as 00.
    if (ModuleSearch::IsAnswer(datagram))
        FUZZ_CHECK(quint8(datagram[3]) == 0xF7);
    FUZZ_CHECK(ModuleSearch::MacText(datagram).size() == 17);
    return 0;
}
