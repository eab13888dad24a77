// Page, card, clock and display commands of a reader unit.
#include "sim/core/ReaderUnit.h"

#include "protocol/Text.h"

namespace sim {

namespace {

constexpr quint8 kOk = 0x90;
constexpr quint8 kBadParam = 0x61;
constexpr quint8 kBadLength = 0x62;
constexpr quint8 kNoCard = 0x71;
constexpr quint8 kWrongCard = 0x72;
constexpr quint8 kNotBlank = 0x77;

constexpr quint8 kPageVersion = 0;
constexpr quint8 kPageMac = 5;
constexpr quint8 kPageNetwork = 6;
constexpr quint8 kPagePassages = 7;
constexpr quint8 kWriteIpConfig = 3;
constexpr quint8 kWritePassages = 7;

} // namespace

UnitResult ReaderUnit::readPage(const Cmd &cmd, UnitContext &ctx)
{
    // The version page is answered in every mode, including the bootloader; in bootloader mode
    // every other page is refused with kBadParam.
    if (cmd.p1 == kPageVersion)
        return reply(cmd.ins, kOk, StringToCp1252(versionText()));
    if (mode_ == Mode::Bootloader)
        return reply(cmd.ins, kBadParam);
    switch (cmd.p1) {
    case kPageMac:
        return ctx.module ? reply(cmd.ins, kOk, ctx.module->mac) : reply(cmd.ins, kBadParam);
    case kPageNetwork: {
        // A pending module config, as stored by writeConfig with kWriteIpConfig, takes priority,
        // so the network page shows the new settings before the module applies them.
        const ModuleConfig *m = ctx.pendingModule ? ctx.pendingModule : ctx.module;
        return m ? reply(cmd.ins, kOk, m->networkPage()) : reply(cmd.ins, kBadParam);
    }
    case kPagePassages:
        switch (cmd.p2) {
        case 0:
            return reply(cmd.ins, kOk, log_.counters());
        case 2:
            return reply(cmd.ins, kOk, log_.startDownload());
        case 3:
            // A block request shorter than one passage record is refused rather than answered
            // empty.
            if (cmd.p3 < PassageLog::kRecordSize)
                return reply(cmd.ins, kBadLength);
            return reply(cmd.ins, kOk, log_.nextBlock(cmd.p3));
        default:
            return reply(cmd.ins, kBadParam);
        }
    default:
        break;
    }
    // Any page number not handled above is looked up in pages_; an unknown one gives kBadParam.
    const auto page = pages_.read(cmd.p1);
    return page ? reply(cmd.ins, kOk, *page) : reply(cmd.ins, kBadParam);
}

UnitResult ReaderUnit::writeConfig(const Cmd &cmd, UnitContext &ctx)
{
    if (cmd.p1 == kWriteIpConfig) {
        // Both the active and pending configs must exist; the new frame is parsed on top of the
        // pending one, so repeated writes build on each other.
        if (!ctx.module || !ctx.pendingModule)
            return reply(cmd.ins, kBadParam);
        const auto next = ModuleConfig::fromIpConfigFrame(cmd.data, *ctx.pendingModule);
        if (!next)
            return reply(cmd.ins, kBadLength);
        *ctx.pendingModule = *next;
        return reply(cmd.ins, kOk);
    }
    if (cmd.p1 == kWritePassages) {
        if (cmd.p2 == 0)
            log_.eraseUsers();
        else if (cmd.p2 == 1)
            log_.erasePassages();
        else
            return reply(cmd.ins, kBadParam);
        return reply(cmd.ins, kOk);
    }
    // For other pages, the status returned by pages_.write is the status of the answer.
    return reply(cmd.ins, pages_.write(cmd.p1, cmd.p2, cmd.data));
}

UnitResult ReaderUnit::cardPresence(const Cmd &cmd, UnitContext &)
{
    // When a card is present, the answer status is the card's own status value (0x90..0x98 from
    // the "card present" command).
    return reply(cmd.ins, field_.present() ? field_.card()->status : kNoCard);
}

UnitResult ReaderUnit::cardRead(const Cmd &cmd, UnitContext &)
{
    QByteArray out;
    const quint8 status = field_.read(cmd.p2, cmd.p3, out);
    return reply(cmd.ins, status, out);
}

UnitResult ReaderUnit::cardWrite(const Cmd &cmd, UnitContext &)
{
    return reply(cmd.ins, field_.write(cmd.p2, cmd.data));
}

UnitResult ReaderUnit::cardEncode(const Cmd &cmd, UnitContext &)
{
    auto &card = field_.card();
    if (!card)
        return reply(cmd.ins, kNoCard);
    if (!card->mifareFamily())
        return reply(cmd.ins, kWrongCard);
    // Instruction 0x20 encodes the card and any other instruction routed here clears the flag.
    // Only encoding an already encoded card is refused, so clearing always succeeds.
    const bool encode = cmd.ins == 0x20;
    if (encode && card->encoded)
        return reply(cmd.ins, kNotBlank);
    card->encoded = encode;
    return reply(cmd.ins, kOk);
}

UnitResult ReaderUnit::clockRead(const Cmd &cmd, UnitContext &ctx)
{
    return reply(cmd.ins, kOk, clock_.readBytes(ctx.now()));
}

UnitResult ReaderUnit::clockSet(const Cmd &cmd, UnitContext &ctx)
{
    const QDateTime now = ctx.now();
    const quint8 status = clock_.setBytes(cmd.data, now);
    // The same instant is used for the set and the read-back, so the answer reports exactly the
    // time just stored. On a failed set, no data is returned.
    return reply(cmd.ins, status, status == kOk ? clock_.readBytes(now) : QByteArray());
}

UnitResult ReaderUnit::displayCommand(const Cmd &cmd, UnitContext &)
{
    return reply(cmd.ins, display_.handle(cmd.p1, cmd.p2, cmd.data));
}

} // namespace sim
