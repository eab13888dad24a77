// Fuzz target: what a Telnet client sends to the module's setup port - Telnet commands and
// negotiation (libtelnet) and the setup menu behind them. Byte 0 chooses the piece size.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "sim/core/TelnetSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = 1 + (data[0] & 0x3F);
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    sim::ModuleConfig config;
    config.ip = 0x7F000002;
    config.mac = QByteArray::fromHex("025253000001");
    sim::TelnetSession session(config);
    (void)session.start();
    for (qsizetype at = 0; at < input.size(); at += piece) {
        const sim::TelnetSession::Result r = session.feed(input.mid(at, piece));
        if (r.close)
            break;
    }
    return 0;
}
