/*
 * Carries out one plain command on a reader or its linked antenna. handle checks the length, the
 * online state and the broadcast rules, picks the firmware or bootloader dispatch table by mode_,
 * and calls the member function mapped to the INS. Handlers build a UnitAnswer through reply and
 * may ask for a restart, which the caller carries out with beginRestart and later finishRestart;
 * in between online_ is false and handle answers nothing. relay passes a nested command to the
 * antenna unit with a reduced context and reports the antenna's restart separately.
 */
#include "sim/core/ReaderUnit.h"

#include <QtEndian>

#include "protocol/Tables.h"
#include "protocol/Text.h"

namespace sim {

namespace {

constexpr quint8 kOk = 0x90;
constexpr quint8 kBadParam = 0x61;
constexpr quint8 kBadLength = 0x62;
constexpr quint8 kNoCard = 0x71;
constexpr quint8 kCouplerError = 0x86;

// Interface byte of the connection information.
quint8 interfaceCode(LinkKind link)
{
    switch (link) {
    case LinkKind::Serial:
        return 2;
    case LinkKind::Tcp:
        return 4;
    case LinkKind::Udp:
        return 8;
    case LinkKind::Usb:
        return 0;
    }
    return 0;
}

// Appends the address and then the port, both big-endian, six bytes in all: 0x0A000001 and 10001
// give 0A 00 00 01 27 11.
void appendIpPort(QByteArray &out, quint32 ip, quint16 port)
{
    char b[6];
    qToBigEndian<quint32>(ip, b);
    qToBigEndian<quint16>(port, b + 4);
    out.append(b, 6);
}

} // namespace

ReaderUnit::ReaderUnit(const UnitSetup &setup, bool isAntenna)
    : setup_(setup),
      antenna_(isAntenna),
      number_(setup.number),
      version_(setup.version),
      session_(setup.protection)
{
    // Only the FMI bit of the configuration pages comes from the setup; it decides which listage,
    // 54 or 55, the firmware answers.
    pages_.setConfigBit(ConfigPages::kFmiBit, setup.fmi);
}

const std::map<quint8, ReaderUnit::Handler> &ReaderUnit::firmwareTable()
{
    // A function-local static, built on the first call and shared by every unit; 20 and 21 both go
    // to cardEncode, and 54 and 55 both go to listage.
    static const std::map<quint8, Handler> table = {
        {0x01, &ReaderUnit::reboot},     {0x11, &ReaderUnit::cardRead},
        {0x15, &ReaderUnit::readPage},   {0x20, &ReaderUnit::cardEncode},
        {0x21, &ReaderUnit::cardEncode}, {0x28, &ReaderUnit::clockRead},
        {0x34, &ReaderUnit::strike},     {0x35, &ReaderUnit::toBootloader},
        {0x37, &ReaderUnit::beep},       {0x54, &ReaderUnit::listage},
        {0x55, &ReaderUnit::listage},    {0x64, &ReaderUnit::cardPresence},
        {0xA1, &ReaderUnit::cardWrite},  {0xA6, &ReaderUnit::relay},
        {0xA8, &ReaderUnit::clockSet},   {0xA9, &ReaderUnit::writeConfig},
        {0xAC, &ReaderUnit::connection}, {0xC1, &ReaderUnit::displayCommand},
        {0xD7, &ReaderUnit::renumber},   {0xE0, &ReaderUnit::synchronise},
    };
    return table;
}

const std::map<quint8, ReaderUnit::Handler> &ReaderUnit::bootloaderTable()
{
    // In bootloader mode only these instructions exist; any other, card and clock commands
    // included, gets kStatusBadInstruction from handle.
    static const std::map<quint8, Handler> table = {
        {0x01, &ReaderUnit::reboot},         {0x15, &ReaderUnit::readPage},
        {0x35, &ReaderUnit::toBootloader},   {0x54, &ReaderUnit::listage},
        {0x55, &ReaderUnit::listage},        {0xD0, &ReaderUnit::firmwareRecord},
        {0xD1, &ReaderUnit::firmwareRecord}, {0xE0, &ReaderUnit::synchronise},
    };
    return table;
}

UnitResult ReaderUnit::reply(quint8 ins, quint8 status, const QByteArray &data)
{
    UnitResult r;
    r.answer = UnitAnswer{ins, data, status};
    return r;
}

UnitResult ReaderUnit::handle(const QByteArray &command, bool toAll, UnitContext &ctx)
{
    // A command shorter than four bytes, or one that reaches a unit offline during a restart, gets
    // no answer at all rather than an error status.
    if (command.size() < 4 || !online_)
        return {};
    const Cmd cmd{quint8(command[0]), quint8(command[1]), quint8(command[2]),
                  quint8(command[3]), command.mid(4),     toAll};
    // Sent to every reader: only the listage and the numbering, and never to a linked antenna.
    const bool broadcastIns = cmd.ins == 0x54 || cmd.ins == 0x55 || cmd.ins == 0xD7;
    // A broadcast that is not 54, 55 or D7, or any broadcast that reaches the antenna, is dropped
    // silently.
    if (toAll && (!broadcastIns || antenna_))
        return {};
    const auto &table = mode_ == Mode::Bootloader ? bootloaderTable() : firmwareTable();
    const auto it = table.find(cmd.ins);
    if (it == table.end())
        return reply(cmd.ins, kStatusBadInstruction);
    return (this->*(it->second))(cmd, ctx);
}

UnitResult ReaderUnit::listage(const Cmd &cmd, UnitContext &)
{
    // The application answers the listage of its kind only; the bootloader answers both.
    if (mode_ == Mode::Firmware && (cmd.ins == 0x55) != pages_.fmi())
        return {};
    return reply(cmd.ins, kOk);
}

UnitResult ReaderUnit::renumber(const Cmd &cmd, UnitContext &)
{
    // The antenna refuses D7 when addressed directly and ignores it as a broadcast; a reader with
    // no card in its field also stays silent to a broadcast but answers kNoCard when addressed.
    if (antenna_)
        return cmd.toAll ? UnitResult{} : reply(cmd.ins, kStatusBadInstruction);
    if (!field_.present())
        return cmd.toAll ? UnitResult{} : reply(cmd.ins, kNoCard);
    // P2 carries the new number, 1 to 128; the reply echoes it as one data byte.
    if (cmd.p2 < 1 || cmd.p2 > 128)
        return reply(cmd.ins, kBadParam);
    number_ = cmd.p2;
    return reply(cmd.ins, kOk, QByteArray(1, char(number_)));
}

UnitResult ReaderUnit::reboot(const Cmd &cmd, UnitContext &)
{
    UnitResult r = reply(cmd.ins, kOk);
    r.restart = RestartKind::Reboot;
    return r;
}

UnitResult ReaderUnit::toBootloader(const Cmd &cmd, UnitContext &)
{
    UnitResult r = reply(cmd.ins, kOk);
    // Asking for the bootloader while already in it answers OK and orders no restart.
    if (mode_ == Mode::Firmware)
        r.restart = RestartKind::Bootloader;
    return r;
}

UnitResult ReaderUnit::beep(const Cmd &cmd, UnitContext &)
{
    counters_.beeps += cmd.p2;
    return reply(cmd.ins, kOk);
}

UnitResult ReaderUnit::strike(const Cmd &cmd, UnitContext &)
{
    // P1 0 records a granted strike and P1 1 a refused one; any higher P1 is a parameter error and
    // counts nothing.
    if (cmd.p1 > 1)
        return reply(cmd.ins, kBadParam);
    ++counters_.strikes;
    counters_.lastStrikeGranted = cmd.p1 == 0;
    // A P2 below 128 is seconds; with bit 7 set, the low seven bits are minutes, so P2 0x82 gives
    // 2 * 60 = 120.
    counters_.lastStrikeSeconds = cmd.p2 < 128 ? cmd.p2 : (cmd.p2 & 0x7F) * 60;
    return reply(cmd.ins, kOk);
}

UnitResult ReaderUnit::synchronise(const Cmd &cmd, UnitContext &)
{
    // The session itself was set up by the core before the command got here.
    return reply(cmd.ins, session_.supported() ? kOk : kStatusBadInstruction);
}

UnitResult ReaderUnit::firmwareRecord(const Cmd &cmd, UnitContext &)
{
    // Bootloader::record returns the status byte itself; D1 is passed as true and D0 as false.
    return reply(cmd.ins, boot_.record(cmd.ins == 0xD1, cmd.data));
}

UnitResult ReaderUnit::relay(const Cmd &cmd, UnitContext &ctx)
{
    if (!ctx.antenna)
        return reply(cmd.ins, kStatusBadInstruction);
    if (cmd.data.size() < 4)
        return reply(cmd.ins, kBadLength);
    // The antenna takes the inner command in plain over the reader's internal bus; the
    // reader sends its answer back as its own.
    UnitContext inner = ctx;
    // The inner context drops the antenna and module pointers, so a relayed A6 cannot recurse and
    // a relayed AC 01 reports address 0.
    inner.antenna = nullptr;
    inner.module = nullptr;
    inner.pendingModule = nullptr;
    UnitResult r = ctx.antenna->handle(cmd.data, false, inner);
    // The antenna's restart request moves to antennaRestart, so the caller does not restart the
    // reader itself.
    r.antennaRestart = r.restart;
    r.restart = RestartKind::None;
    // An answer the antenna withholds, for example when it is offline or the inner command is too
    // short, becomes kCouplerError under the A6 INS.
    if (!r.answer)
        r.answer = UnitAnswer{cmd.ins, {}, kCouplerError};
    return r;
}

UnitResult ReaderUnit::connection(const Cmd &cmd, UnitContext &ctx)
{
    // Any P1 other than 1 sends the data back unchanged.
    if (cmd.p1 != 1)
        return reply(cmd.ins, kOk, cmd.data); // echo
    QByteArray info;
    info.append(char(interfaceCode(ctx.link)));
    const quint32 ip = ctx.module ? ctx.module->ip : 0;
    appendIpPort(info, ip, ctx.tcpPort);
    appendIpPort(info, ip, ctx.udpPort);
    return reply(cmd.ins, kOk, info);
}

UnitAnswer ReaderUnit::cardEvent() const
{
    // With no card in the field the event is still built, from a default blank card.
    const Card card = field_.card().value_or(Card::blank(0x90, QByteArray::fromHex("04A15E1100000001")));
    return {0x16, card.eventData(), card.status};
}

void ReaderUnit::recordPassage(const Card &card, std::optional<bool> granted, const QDateTime &now)
{
    if (!pages_.logsPassages())
        return;
    Passage p;
    // The passage keeps the first seven bytes of the serial; the type comes from typeCode for
    // status 0x97 and otherwise from the low nibble of the status, so status 0x92 gives type 2.
    p.id = card.serial().left(7);
    p.type = card.status == 0x97 ? card.typeCode : quint8(card.status & 0x0F);
    p.time = clock_.time(now);
    // An explicit grant or refusal wins; without one, the configured centre acceptance decides
    // between state 1 and 0.
    p.state = granted.value_or(pages_.centreAccepted(card.centre())) ? 1 : 0;
    log_.record(p);
}

void ReaderUnit::beginRestart(RestartKind kind)
{
    // Every restart counts a reboot and takes the unit offline until finishRestart; this method
    // only decides the mode it comes back in.
    online_ = false;
    ++counters_.reboots;
    if (kind == RestartKind::Bootloader) {
        modeAfterRestart_ = Mode::Bootloader;
        return;
    }
    modeAfterRestart_ = Mode::Firmware;
    // A reboot from firmware comes back in firmware; leaving the bootloader depends on what the
    // transfer left behind.
    if (mode_ != Mode::Bootloader)
        return;
    switch (boot_.exitTarget()) {
    case Bootloader::Exit::OldFirmware:
        break;
    case Bootloader::Exit::NewFirmware:
        // New firmware takes the version text from its activate record, converted from CP1252;
        // without that text it takes the configured update version, and without either it keeps
        // its own.
        if (!boot_.versionText().isEmpty())
            version_ = Cp1252ToString(boot_.versionText());
        else if (!setup_.updateVersion.isEmpty())
            version_ = setup_.updateVersion;
        break;
    case Bootloader::Exit::Bootloader:
        modeAfterRestart_ = Mode::Bootloader;
        break;
    }
}

void ReaderUnit::finishRestart()
{
    // Each start of the bootloader resets the transfer, and each restart loses the session value,
    // so protected commands need a fresh E0.
    mode_ = modeAfterRestart_;
    if (mode_ == Mode::Bootloader)
        boot_.enter(); // a fresh transfer after every start of the bootloader
    session_.restart();
    online_ = true;
}

} // namespace sim
