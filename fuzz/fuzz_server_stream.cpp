// The streams of the server's connections, interleaved in arbitrary pieces, each into its
// own receive path as the server keeps them (links/ServerClient.h): nothing crashes, every
// buffer stays within one longest frame, each connection queues exactly the frames of its
// own pieces (never one made of another connection's bytes), whatever the others send.
//
// Input: byte 0 = switches (bit 0 protection, bits 1-3 the log switches), byte 1 = seed of
// the piece sizes and of which connection sends next, then the bytes, dealt to the
// connections in turn piece by piece.
#include <QByteArray>
#include <QList>

#include <array>

#include "FuzzCheck.h"
#include "links/ServerClient.h"
#include "protocol/Codec.h"

namespace {

constexpr int kConnections = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const quint8 switches = data[0];
    quint32 seed = data[1] | 1u;
    const QByteArray input(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    std::array<links::ServerClient, kConnections> clients;
    std::array<QList<QByteArray>, kConnections> pieces;
    std::array<QList<QByteArray>, kConnections> queued;
    for (int c = 0; c < kConnections; ++c) {
        ReceivePath &path = clients[c].path;
        path.switches().protection = switches & 1;
        path.switches().logPieces = switches & 2;
        path.switches().logDetailed = switches & 4;
        path.switches().logInOut = switches & 8;
        path.setRx(quint16(seed * 977 + c));
        // As the server does: a frame is handled as it comes, the queue only passes it on.
        QObject::connect(&path, &ReceivePath::frameQueued, [&, c](const QByteArray &frame) {
            queued[c] << frame;
            clients[c].path.clearQueue();
        });
    }

    qsizetype offset = 0;
    while (offset < input.size()) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype piece = qsizetype((seed >> 16) % 70); // empty pieces too
        const int c = int((seed >> 8) % kConnections);
        const QByteArray bytes = input.mid(offset, piece);
        pieces[c] << bytes;
        clients[c].path.parseIncoming(bytes);
        offset += piece;
        for (const links::ServerClient &client : clients) {
            const QByteArray &buffer = client.path.buffer();
            FUZZ_CHECK(buffer.size() <= ReceivePath::kLongestRawFrame);
            FUZZ_CHECK(buffer.size() < 6 || quint8(buffer[0]) == kFrameStart);
            FUZZ_CHECK(!client.path.hasFrames());
        }
    }

    // Each connection's frames are those a path of its own makes of its pieces alone.
    for (int c = 0; c < kConnections; ++c) {
        ReceivePath alone;
        alone.switches() = clients[c].path.switches();
        alone.setRx(quint16((data[1] | 1u) * 977 + c));
        for (const QByteArray &bytes : pieces[c])
            alone.parseIncoming(bytes);
        FUZZ_CHECK(alone.queue() == queued[c]);
    }
    return 0;
}
