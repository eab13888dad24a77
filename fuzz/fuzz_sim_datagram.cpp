// Fuzz target: datagrams on the module's UDP port - the search query, MAC-addressed requests
// in plain or codec form, and the reader behind them.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "platform/Settings.h"
#include "sim/core/ModuleDatagram.h"
#include "sim/core/ReaderCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray mac = QByteArray::fromHex("025253000001");

    sim::ReaderSetup setup;
    setup.module.ip = 0x7F000002;
    setup.module.mac = mac;
    sim::CoreEnvironment env;
    env.key = ToolSettings::defaultKey();
    env.random = std::make_shared<SeededRandom>(1);
    env.now = [] { return QDateTime(QDate(2024, 3, 15), QTime(10, 30)); };
    sim::ReaderCore core(setup, env);
    const int udp = core.attachLink(sim::LinkKind::Udp);

    // The datagram as sent, and as if it named this module.
    for (QByteArray d : {datagram, QByteArray::fromHex("000000F8") + mac + datagram}) {
        const sim::ModuleRequest req = sim::ParseModuleDatagram(d);
        if (req.kind == sim::ModuleRequest::Kind::Search)
            (void)sim::SearchAnswer(mac, setup.module.ip);
        if (req.kind != sim::ModuleRequest::Kind::MacCommand || req.targetMac != mac)
            continue;
        const sim::MacFrame f = sim::DecodeMacFrame(req.frame);
        if (f.frame.size() < 7)
            continue;
        sim::ParsedCommand command;
        command.raw = req.frame;
        command.frame = f.frame;
        command.valid = f.valid;
        const sim::CoreOutput out = core.receiveFrame(udp, command);
        for (const sim::Emission &e : out.emissions)
            (void)sim::MacReply(mac, e.bytes);
        for (int unit : out.restartedUnits)
            core.finishRestart(unit);
    }
    return 0;
}
