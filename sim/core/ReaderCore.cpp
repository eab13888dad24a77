/*
 * Routes frames from attached links to the reader unit and its optional antenna unit. Answers and
 * spontaneous events become byte emissions collected in a CoreOutput. Each valid frame passes
 * through the unit's session and then the unit's handler. Queued faults can intercept an exchange
 * before handling or alter the answer after encoding. Restarts begin here and end with a later
 * finishRestart call. When the reader finishes, the pending module settings take effect and every
 * link's receiver is reset.
 */
#include "sim/core/ReaderCore.h"

#include <QScopeGuard>

#include <algorithm>

#include "protocol/Codec.h"
#include "protocol/Tables.h"
#include "sim/core/FrameTrace.h"

namespace sim {

namespace {

const QByteArray kStrayBytes = QByteArray::fromHex("001337");

// Adds one to the last byte of the unstuffed body, the checksum, and stuffs it again, so the frame
// stays well-formed but fails its check.
QByteArray corruptChecksum(const QByteArray &frame)
{
    QByteArray body = UnstuffBytes(frame.mid(1));
    if (body.isEmpty())
        return frame;
    body[body.size() - 1] = char(quint8(body.back()) + 1);
    return QByteArray(1, char(kFrameStart)) + StuffBytes(body);
}

} // namespace

void CoreOutput::append(CoreOutput &&other)
{
    // Emissions and restarted units are appended in order, a nonzero module reboot delay replaces
    // this one, and an unplug request from either side stays set.
    for (auto &e : other.emissions)
        emissions.push_back(std::move(e));
    for (int u : other.restartedUnits)
        restartedUnits.push_back(u);
    if (other.moduleRebootMs)
        moduleRebootMs = other.moduleRebootMs;
    unplugUsb = unplugUsb || other.unplugUsb;
}

std::deque<Fault>::iterator ReaderCore::faultFor(quint8 ins)
{
    // Only a fault whose skip count has run down can strike; the first matching one in queue order
    // is chosen.
    return std::find_if(faults_.begin(), faults_.end(),
                        [ins](const Fault &f) { return f.skip == 0 && f.appliesTo(ins); });
}

Fault ReaderCore::strike(std::deque<Fault>::iterator it)
{
    Fault fault = *it;
    ++faultsStruck_;
    // A lasting fault stays queued and keeps striking, but once marked struck it is no longer
    // counted by pendingFaults; any other fault is used once.
    if (fault.lasting)
        it->struck = true;
    else
        faults_.erase(it);
    return fault;
}

int ReaderCore::pendingFaults() const
{
    return int(std::count_if(faults_.begin(), faults_.end(), [](const Fault &f) { return !f.struck; }));
}

void ReaderCore::countExchange(quint8 ins)
{
    // A skip of 2 lets two matching exchanges pass and strikes on the third, because the count
    // drops only after each exchange ends.
    for (Fault &f : faults_)
        if (f.skip > 0 && f.appliesTo(ins))
            --f.skip;
}

ReaderCore::ReaderCore(const ReaderSetup &setup, CoreEnvironment env)
    : env_(std::move(env)),
      module_(setup.module),
      pendingModule_(setup.module)
{
    // A missing random source or clock falls back to the system's, so later calls can use both
    // without checking.
    if (!env_.random)
        env_.random = std::make_shared<SystemRandom>();
    if (!env_.now)
        env_.now = [] { return QDateTime::currentDateTime(); };
    units_.push_back(std::make_unique<ReaderUnit>(setup.reader, false));
    if (setup.antenna) {
        UnitSetup a = *setup.antenna;
        // The antenna's number is the reader's plus 128, modulo 256, and the antenna never has fmi
        // set.
        a.number = quint8(setup.reader.number + 128);
        a.fmi = false;
        units_.push_back(std::make_unique<ReaderUnit>(a, true));
    }
}

int ReaderCore::attachLink(LinkKind kind)
{
    const int id = nextLink_++;
    // Each link gets a fresh id and a rising serial, which eventLink uses to prefer the most
    // recently attached link.
    links_.emplace(id, Link{kind, CommandReceiver(), ++attachCounter_});
    return id;
}

void ReaderCore::detachLink(int link)
{
    links_.erase(link);
    // Events stop going to a detached link, and eventLink picks another one.
    if (activeLink_ == link)
        activeLink_ = -1;
}

LinkKind ReaderCore::linkKind(int link) const
{
    const auto it = links_.find(link);
    // An unknown link counts as TCP.
    return it == links_.end() ? LinkKind::Tcp : it->second.kind;
}

bool ReaderCore::linkUsable(int link) const
{
    const LinkKind kind = linkKind(link);
    // Behind a module on the wrong baud rate the reader hears only noise, and so do we.
    return !(kind == LinkKind::Tcp || kind == LinkKind::Udp) || module_.linkUsable();
}

QString ReaderCore::linkName(int link) const
{
    switch (linkKind(link)) {
    case LinkKind::Usb:
        return QStringLiteral("usb");
    case LinkKind::Serial:
        return QStringLiteral("com");
    case LinkKind::Tcp:
        return QStringLiteral("tcp");
    case LinkKind::Udp:
        return QStringLiteral("udp");
    }
    return {};
}

void ReaderCore::trace(const QString &line) const
{
    if (trace_)
        trace_(line);
}

ReaderUnit *ReaderCore::unitPtr(int index)
{
    // units_ holds the reader first and the antenna, if any, second; an index out of range gives
    // null.
    return index >= 0 && index < int(units_.size()) ? units_[index].get() : nullptr;
}

CoreOutput ReaderCore::receive(int link, const QByteArray &bytes)
{
    CoreOutput out;
    auto it = links_.find(link);
    if (it == links_.end() || !linkUsable(link))
        return out;
    // Every complete command the link's receiver yields from these bytes is handled in order.
    for (const ParsedCommand &command : it->second.receiver.feed(bytes))
        handleFrame(link, command, out);
    return out;
}

CoreOutput ReaderCore::receiveFrame(int link, const ParsedCommand &command)
{
    CoreOutput out;
    if (links_.count(link) && linkUsable(link))
        handleFrame(link, command, out);
    return out;
}

void ReaderCore::handleFrame(int link, const ParsedCommand &command, CoreOutput &out)
{
    // A frame too short to hold NUM and INS gets no answer.
    if (command.frame.size() < 2)
        return;
    const quint8 num = command.num();
    const quint8 ins = command.ins();
    // Number 0 reaches the reader itself (never its antenna) for the listage and the numbering.
    const bool toAll = num == 0 && (ins == 0x54 || ins == 0x55 || ins == 0xD7);
    for (int i = 0; i < unitCount(); ++i) {
        ReaderUnit &u = *units_[i];
        // A unit that is not online hears nothing.
        if (!u.online() || (num != u.number() && !(toAll && !u.isAntenna())))
            continue;
        if (linkKind(link) != LinkKind::Udp)
            activeLink_ = link; // events never go out as datagrams
        serveUnit(i, link, command, out);
    }
}

void ReaderCore::serveUnit(int index, int link, const ParsedCommand &command, CoreOutput &out)
{
    // Faults waiting for a later exchange of this instruction count this one when it is over.
    const auto counted = qScopeGuard([this, ins = command.ins()] { countExchange(ins); });
    ReaderUnit &u = *units_[index];
    // Trace lines are only built when somebody reads them: they cost more than serving the frame.
    const QString linkPrefix =
        tracing() ? QStringLiteral("[%1 %2] ").arg(linkName(link)).arg(u.number()) : QString();
    if (!command.valid) {
        if (tracing())
            trace(linkPrefix + DescribeCommand(command, {}, false));
        // A frame cut short by the next start byte is dropped silently (the next one is being
        // received); a whole frame with a wrong checksum is answered 0x51.
        if (command.num() != 0 && !command.truncated)
            emitAnswer(index, link, {command.ins(), {}, kStatusBadChecksum}, true, out);
        return;
    }
    const auto pending = faultFor(command.ins());
    // A session-loss fault drops the session before deciphering and answers loss without a second,
    // answer-side fault lookup.
    if (pending != faults_.end() && pending->kind == Fault::Kind::SessionLost) {
        strike(pending);
        u.session().lose();
        if (tracing())
            trace(linkPrefix + DescribeCommand(command, command.command(), false));
        emitAnswer(index, link, {command.ins(), {}, kStatusSessionLost}, false, out);
        return;
    }
    if (pending != faults_.end() && pending->kind == Fault::Kind::Restart) {
        strike(pending);
        if (tracing())
            trace(linkPrefix + DescribeCommand(command, command.command(), false) +
                  QStringLiteral(" (fault: restart)"));
        // The frame is not handled; the unit restarts instead of answering.
        beginRestart(index, RestartKind::Reboot, out);
        return;
    }
    QByteArray plain = command.command();
    // The session's verdict decides the trace marker and whether the frame reaches the unit at
    // all.
    const auto outcome = u.session().accept(plain, env_.key);
    if (tracing())
        trace(linkPrefix + DescribeCommand(command, plain,
                                           outcome == ReaderSession::Outcome::Deciphered ||
                                               outcome == ReaderSession::Outcome::SyncProtected));
    if (outcome == ReaderSession::Outcome::Lost) {
        // A frame sent to number 0 never gets a session-loss answer.
        if (command.num() != 0)
            emitAnswer(index, link, {command.ins(), {}, kStatusSessionLost}, true, out);
        return;
    }

    if (pending != faults_.end() && pending->kind == Fault::Kind::Refuse) {
        // Deciphered (the session stays in step), then refused without being carried out.
        const Fault refusal = strike(pending);
        if (tracing())
            trace(linkPrefix + QStringLiteral("(fault: refuse)"));
        // The refusal status is the fault's value, or 0x61 when no positive value is set.
        emitAnswer(index, link, {command.ins(), {}, quint8(refusal.value > 0 ? refusal.value : 0x61)}, false, out);
        return;
    }

    // Carried out and answered, but whatever restart it asks for does not happen.
    bool stays = false;
    if (pending != faults_.end() && pending->kind == Fault::Kind::Stay) {
        strike(pending);
        stays = true;
        if (tracing())
            trace(linkPrefix + QStringLiteral("(fault: stay)"));
    }

    UnitContext ctx;
    ctx.now = env_.now;
    ctx.link = linkKind(link);
    ctx.tcpPort = tcpPort_;
    ctx.udpPort = udpPort_;
    // Only the reader is given the antenna and the module settings; the antenna's handler gets
    // none of them.
    if (index == kReader) {
        ctx.antenna = unitPtr(kAntenna);
        ctx.module = &module_;
        ctx.pendingModule = &pendingModule_;
    }
    // The second argument tells the unit the frame was addressed to number 0.
    const UnitResult result = u.handle(plain, command.num() == 0, ctx);
    if (index == kReader)
        if (ReaderUnit *a = unitPtr(kAntenna))
            a->setNumber(quint8(u.number() + 128)); // the antenna follows a renumbered reader
    if (result.answer)
        emitAnswer(index, link, *result.answer, true, out);
    // The answer is queued before any restart begins, and a Stay fault suppresses both the unit's
    // restart and the antenna's.
    if (result.restart != RestartKind::None && !stays)
        beginRestart(index, result.restart, out);
    if (result.antennaRestart != RestartKind::None && unitPtr(kAntenna) && !stays)
        beginRestart(kAntenna, result.antennaRestart, out);
}

QByteArray ReaderCore::encode(ReaderUnit &unit, const UnitAnswer &answer, std::optional<quint8> number)
{
    // Each encode asks the session for its next frame value, so TwoFrames, which encodes twice,
    // takes two values.
    const quint16 value = unit.session().nextFrame();
    const bool protect = unit.session().protects(answer.ins, answer.data);
    return BuildAnswerFrame(number.value_or(unit.number()), answer.ins, answer.data, answer.status, protect, value,
                            env_.key, *env_.random);
}

void ReaderCore::emitAnswer(int index, int link, const UnitAnswer &answer, bool useFault, CoreOutput &out)
{
    ReaderUnit &u = *units_[index];
    std::optional<Fault> fault;
    if (useFault) {
        const auto it = faultFor(answer.ins);
        // Refuse faults act before the unit runs, so they are never applied to an answer.
        if (it != faults_.end() && it->kind != Fault::Kind::Refuse) {
            fault = strike(it);
        }
    }
    if (tracing()) {
        const QString prefix = QStringLiteral("[%1 %2] ").arg(linkName(link)).arg(u.number());
        const bool protectedForm = u.session().protects(answer.ins, answer.data);
        if (fault && fault->kind == Fault::Kind::NoAnswer)
            trace(prefix + QStringLiteral("(fault: no answer) ") +
                  DescribeAnswer(u.number(), answer, protectedForm));
        else
            trace(prefix + DescribeAnswer(u.number(), answer, protectedForm) +
                  (fault ? QStringLiteral(" (fault: %1)").arg(Fault::name(fault->kind)) : QString()));
    }
    // A NoAnswer fault is traced but never encoded, so the session's frame value is not advanced.
    if (fault && fault->kind == Fault::Kind::NoAnswer)
        return;
    // Unplug takes effect only on a USB link; on any other link the answer goes out unchanged.
    if (fault && fault->kind == Fault::Kind::Unplug && linkKind(link) == LinkKind::Usb) {
        out.unplugUsb = true;
        return;
    }
    if (fault && fault->kind == Fault::Kind::ModuleReboot) {
        // A negative reboot delay counts as 0; serial and USB links still get the answer.
        out.moduleRebootMs = qMax(0, fault->value);
        // The module goes down with the answer in it; the other links still carry it.
        if (linkKind(link) == LinkKind::Tcp || linkKind(link) == LinkKind::Udp)
            return;
    }

    std::optional<quint8> number;
    if (fault && fault->kind == Fault::Kind::WrongNumber)
        number = quint8(fault->value > 0 ? fault->value : u.number() + 1);
    Emission e;
    e.link = link;
    e.bytes = encode(u, answer, number);
    if (!fault) {
        out.emissions.push_back(std::move(e));
        return;
    }
    switch (fault->kind) {
    case Fault::Kind::Delay:
        e.delayMs = qMax(0, fault->value);
        break;
    case Fault::Kind::BadChecksum:
        e.bytes = corruptChecksum(e.bytes);
        break;
    case Fault::Kind::Split:
        e.byteByByte = true;
        break;
    case Fault::Kind::TwoFrames:
        e.bytes += encode(u, answer);
        break;
    case Fault::Kind::Stray:
        e.bytes.prepend(kStrayBytes);
        break;
    case Fault::Kind::Cut:
        // Cut sends the first half, at least one byte, and then closes the link: a 9-byte frame
        // sends 4 bytes.
        e.bytes = e.bytes.left(qMax<qsizetype>(1, e.bytes.size() / 2));
        e.closeAfter = true;
        break;
    case Fault::Kind::WrongNumber:
    case Fault::Kind::NoAnswer:
    case Fault::Kind::SessionLost:
    case Fault::Kind::Restart:
    case Fault::Kind::Refuse:
    case Fault::Kind::ModuleReboot:
    case Fault::Kind::Unplug:
    case Fault::Kind::Stay:
        break;
    }
    out.emissions.push_back(std::move(e));
}

std::optional<int> ReaderCore::eventLink() const
{
    // The active link wins while it is still attached; otherwise the most recently attached TCP or
    // USB link is used, never a serial or UDP one.
    if (activeLink_ >= 0 && links_.count(activeLink_))
        return activeLink_;
    std::optional<int> best;
    qint64 bestSerial = -1;
    for (const auto &[id, link] : links_) {
        if ((link.kind == LinkKind::Tcp || link.kind == LinkKind::Usb) && link.serial > bestSerial) {
            best = id;
            bestSerial = link.serial;
        }
    }
    return best;
}

CoreOutput ReaderCore::emitEvent(int index, const UnitAnswer &event)
{
    CoreOutput out;
    ReaderUnit *u = unitPtr(index);
    const auto link = eventLink();
    // The event is dropped when the unit is missing or offline, when there is no link, or when the
    // link sits behind a module at the wrong baud rate.
    if (!u || !u->online() || !link || !linkUsable(*link))
        return out;
    if (tracing())
        trace(QStringLiteral("[%1 %2] ").arg(linkName(*link)).arg(u->number()) +
              DescribeAnswer(u->number(), event, u->session().protects(event.ins, event.data)));
    Emission e;
    e.link = *link;
    e.bytes = encode(*u, event);
    out.emissions.push_back(std::move(e));
    return out;
}

CoreOutput ReaderCore::presentCard(int index, const Card &card, bool announce)
{
    ReaderUnit *u = unitPtr(index);
    if (!u)
        return {};
    u->field().put(card);
    // Without announce the card only sits in the field; with it, the passage is recorded and the
    // card event is sent.
    if (!announce)
        return {};
    u->recordPassage(card, std::nullopt, env_.now());
    return emitEvent(index, u->cardEvent());
}

CoreOutput ReaderCore::removeCard(int index, bool announce)
{
    ReaderUnit *u = unitPtr(index);
    if (!u)
        return {};
    u->field().remove();
    return announce ? emitEvent(index, u->removalEvent()) : CoreOutput{};
}

CoreOutput ReaderCore::passage(int index, std::optional<bool> granted)
{
    ReaderUnit *u = unitPtr(index);
    if (!u)
        return {};
    const UnitAnswer event = u->cardEvent();
    // With no card in the field, a fixed blank card is recorded, while the event is still built
    // from the field's state.
    const Card card = u->field().card().value_or(Card::blank(0x90, QByteArray::fromHex("04A15E1100000001")));
    u->recordPassage(card, granted, env_.now());
    return emitEvent(index, event);
}

CoreOutput ReaderCore::barcode(int index, const QByteArray &digits, quint8 status)
{
    return emitEvent(index, {0x1B, digits, status});
}

CoreOutput ReaderCore::fmiCounters(int index, quint8 direction1, quint8 direction2)
{
    QByteArray data;
    data.append(char(direction1)).append(char(direction2));
    return emitEvent(index, {0x18, data, 0x90});
}

CoreOutput ReaderCore::bluetooth(int index, const QByteArray &mac)
{
    return emitEvent(index, {0x1C, mac, 0x90});
}

CoreOutput ReaderCore::restart(int index, RestartKind kind)
{
    CoreOutput out;
    // A unit that is already restarting is left alone.
    if (unitPtr(index) && unitPtr(index)->online())
        beginRestart(index, kind, out);
    return out;
}

void ReaderCore::beginRestart(int index, RestartKind kind, CoreOutput &out)
{
    units_[index]->beginRestart(kind);
    out.restartedUnits.push_back(index);
    trace(QStringLiteral("[%1] restart%2")
              .arg(units_[index]->number())
              .arg(kind == RestartKind::Bootloader ? QStringLiteral(" into the bootloader") : QString()));
}

void ReaderCore::finishRestart(int index)
{
    ReaderUnit *u = unitPtr(index);
    // An unknown unit, or one that is already online, is left as it is.
    if (!u || u->online())
        return;
    u->finishRestart();
    if (index == kReader) {
        // The module restarts with the reader and takes the settings written meanwhile.
        module_ = pendingModule_;
        // Every link's receiver is reset, whichever unit it last talked to.
        for (auto &[id, link] : links_)
            link.receiver.reset();
        if (ReaderUnit *a = unitPtr(kAntenna))
            a->setNumber(quint8(u->number() + 128));
    }
}

void ReaderCore::applyModuleSettings(const ModuleConfig &config)
{
    // Both copies are set, so a later reader restart does not bring back older pending settings.
    module_ = config;
    pendingModule_ = config;
}

void ReaderCore::setPorts(quint16 tcpPort, quint16 udpPort)
{
    // These ports are passed to the unit in each UnitContext.
    tcpPort_ = tcpPort;
    udpPort_ = udpPort;
}

} // namespace sim
