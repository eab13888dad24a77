// Fuzz target: bytes from any stream link (TCP, serial, USB) into a virtual reader - its
// command-frame parser, its protection session and every instruction handler.
// Byte 0 chooses the piece size and whether the reader is first synchronised (protected mode).
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "sim/core/ReaderCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 control = data[0];
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    sim::ReaderSetup setup;
    setup.reader.fmi = control & 0x40;
    setup.antenna = sim::UnitSetup{};
    setup.module.ip = 0x7F000002;
    setup.module.mac = QByteArray::fromHex("025253000001");
    sim::CoreEnvironment env;
    env.key = ToolSettings::defaultKey();
    env.random = std::make_shared<SeededRandom>(1);
    env.now = [] { return QDateTime(QDate(2024, 3, 15), QTime(10, 30)); };
    sim::ReaderCore core(setup, env);
    const int link = core.attachLink((control & 0x20) ? sim::LinkKind::Usb : sim::LinkKind::Tcp);
    core.presentCard(0, sim::Card::blank(0x95, QByteArray::fromHex("0411223344556677")), false);

    if (control & 0x80) {
        // A valid synchronisation first, so that protected commands and answers are reached.
        SeededRandom r(2);
        quint16 session = 0;
        const QByteArray e0 = ProtectCommand(QByteArray::fromHex("E0000000"), session, env.key, r);
        core.receive(link, EncodeFrame(QByteArray(1, '\x01') + e0));
    }
    const int piece = 1 + (control & 0x1F);
    for (qsizetype at = 0; at < input.size(); at += piece) {
        const sim::CoreOutput out = core.receive(link, input.mid(at, piece));
        for (int unit : out.restartedUnits)
            core.finishRestart(unit);
    }
    core.passage(0, std::nullopt);
    return 0;
}
