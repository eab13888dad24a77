/*
 * Hosts one ReaderCore on the event loop. Transports attach links with their OutputQueues and feed
 * received bytes into the core through received, and apply routes each resulting emission to its
 * link's queue. A restart the core reports waits until every queue is idle; for the whole reader
 * it then closes the IP ports through a hold count, unplugs USB, and reopens both after restartMs
 * unless the reader is set to vanish. MAC datagrams are answered here directly, USB traffic
 * travels as 64-byte reports, and describe and state report the reader.
 */
#include "sim/host/ReaderHost.h"

#include <QJsonArray>
#include <QNetworkDatagram>
#include <QTimer>

#include "protocol/Text.h"
#include "sim/core/ModuleDatagram.h"
#include "sim/host/OutputQueue.h"
#include "sim/host/PtyPort.h"
#include "sim/host/ServerClient.h"
#include "sim/host/TcpDataPort.h"
#include "sim/host/TelnetPort.h"
#include "sim/host/UdpPort.h"

namespace sim {

QJsonObject UsbDeviceInfo::json() const
{
    return QJsonObject{{"path", path},
                       {"vendorId", int(kVendorId)},
                       {"productId", int(productId)},
                       {"productName", productName},
                       {"serialNumber", serialNumber},
                       {"outputReportLength", outputReportLength}};
}

ReaderHost::ReaderHost(int index, const ReaderSetup &setup, const HostOptions &options, CoreEnvironment env,
                       QObject *parent)
    : QObject(parent), index_(index), opts_(options), core_(setup, std::move(env))
{
    core_.setPorts(options.tcpPort, options.udpPort);
    if (opts_.trace)
        core_.setTrace([this](const QString &line) { traceLine(line); });
    // The UDP link gets no queue, so apply drops its emissions; datagram sends those replies
    // itself.
    udpLink_ = core_.attachLink(LinkKind::Udp);
}

ReaderHost::~ReaderHost()
{
    // Clears the trace callback, which captures this, before the host is torn down.
    core_.setTrace({});
    // Transports detach their links from the core: they go while it still exists.
    delete tcp_;
    delete telnet_;
    delete udp_;
    delete pty_;
    delete server_;
    server_ = nullptr;
    tcp_ = nullptr;
    telnet_ = nullptr;
    udp_ = nullptr;
    pty_ = nullptr;
    // Unplugging detaches the USB link and emits usbRemoved while the core still exists.
    if (usbPlugged_)
        setUsbPlugged(false);
}

bool ReaderHost::start(QString *error)
{
    // Start order is IP, then pty, then USB. A failure returns false and leaves the transports
    // already started in place.
    if (opts_.ip && !startIp(error))
        return false;
    if (opts_.pty) {
        pty_ = new PtyPort(this, opts_.ptyBitsPerSecond);
        if (!pty_->open(error))
            return false;
    }
    if (opts_.usb && opts_.usbPluggedAtStart)
        setUsbPlugged(true);
    return true;
}

QString ReaderHost::ptyPath() const
{
    return pty_ ? pty_->slavePath() : QString();
}

bool ReaderHost::restarting(int unit) const
{
    const auto it = restarting_.find(unit);
    // A unit never restarted reads as false.
    return it != restarting_.end() && it->second;
}

quint16 ReaderHost::tcpPort() const
{
    return opts_.tcpPort;
}

quint16 ReaderHost::udpPort() const
{
    return opts_.udpPort;
}

quint16 ReaderHost::telnetPort() const
{
    return opts_.telnetPort;
}

bool ReaderHost::startIp(QString *error)
{
    const QHostAddress a = address();
    // The transports are created once and reused by later startIp calls after stopIp. A failure of
    // any listen or bind closes all three.
    if (!tcp_)
        tcp_ = new TcpDataPort(this);
    if (!telnet_)
        telnet_ = new TelnetPort(this);
    if (!udp_)
        udp_ = new UdpPort(this);
    if (!tcp_->listen(a, opts_.tcpPort, error) || !udp_->bind(a, opts_.udpPort, error) ||
        !telnet_->listen(a, opts_.telnetPort, error)) {
        stopIp();
        return false;
    }
    ipOnline_ = true;
    return true;
}

void ReaderHost::stopIp()
{
    // Only closes the ports; the objects are kept for the next startIp.
    ipOnline_ = false;
    if (tcp_)
        tcp_->close();
    if (telnet_)
        telnet_->close();
    if (udp_)
        udp_->close();
}

void ReaderHost::holdIp()
{
    if (!opts_.ip)
        return;
    // Hold count: the first hold closes the ports and the last release reopens them. For example,
    // a module reboot holds (1), a reader restart holds (2), the reboot timer releases (1, ports
    // stay closed), and the restart's end releases (0, ports reopen).
    if (ipHolds_++ == 0)
        stopIp();
}

void ReaderHost::releaseIp()
{
    // A release without a matching hold is ignored.
    if (!opts_.ip || ipHolds_ == 0)
        return;
    if (--ipHolds_ == 0) {
        QString error;
        // A failed reopen is reported through problem, and ipOnline_ stays false.
        if (!startIp(&error))
            emit problem(QStringLiteral("reader %1: %2").arg(index_).arg(error));
    }
}

int ReaderHost::attachLink(LinkKind kind, OutputQueue *queue)
{
    const int link = core_.attachLink(kind);
    queues_[link] = queue;
    // Each time the queue drains, the pending after-drain actions are checked again.
    connect(queue, &OutputQueue::drained, this, &ReaderHost::checkDrained);
    return link;
}

void ReaderHost::detachLink(int link)
{
    core_.detachLink(link);
    queues_.erase(link);
    // Detaching can leave all remaining queues idle, so pending actions may run here.
    checkDrained();
}

void ReaderHost::received(int link, const QByteArray &bytes)
{
    apply(core_.receive(link, bytes));
}

void ReaderHost::traceLine(const QString &line)
{
    emit traced(QStringLiteral("[reader %1] %2").arg(index_).arg(line));
}

void ReaderHost::apply(CoreOutput &&out)
{
    for (const Emission &e : out.emissions) {
        // Emissions for links without a queue, such as the UDP link or a detached one, are
        // dropped.
        const auto it = queues_.find(e.link);
        if (it != queues_.end())
            it->second->push(e);
    }
    for (int unit : out.restartedUnits) {
        restarting_[unit] = true;
        // The unit counts as restarting at once, but the restart itself waits until every queue is
        // idle, so output queued before it is written first.
        whenDrained([this, unit] { restartUnit(unit); });
    }
    if (out.moduleRebootMs)
        rebootModule(*out.moduleRebootMs);
    if (out.unplugUsb)
        setUsbPlugged(false);
}

void ReaderHost::whenDrained(std::function<void()> action)
{
    afterDrain_.push_back(std::move(action));
    checkDrained();
}

void ReaderHost::checkDrained()
{
    if (afterDrain_.empty())
        return;
    // With no queues at all, the actions run at once.
    for (const auto &[link, queue] : queues_)
        if (!queue->idle())
            return;
    // The list is moved out before running, so an action that calls whenDrained queues for a later
    // round. Actions run in the order they were added.
    auto actions = std::move(afterDrain_);
    afterDrain_.clear();
    for (auto &a : actions)
        a();
}

void ReaderHost::restartUnit(int unit)
{
    // Only the whole reader touches the IP ports and USB; other units only wait restartMs.
    const bool whole = unit == ReaderCore::kReader;
    const bool replug = whole && usbPlugged_;
    if (whole) {
        holdIp();
        if (replug)
            setUsbPlugged(false);
    }
    // Vanishing schedules no end: IP stays held and USB unplugged until comeBack, which replugs
    // only if USB was plugged here.
    if (whole && vanishNext_) {
        vanishNext_ = false;
        vanished_ = true;
        vanishedReplug_ = replug;
        traceLine(QStringLiteral("[%1] never comes back").arg(unit));
        return;
    }
    QTimer::singleShot(opts_.restartMs, this, [this, unit, replug] { endRestart(unit, replug); });
}

void ReaderHost::endRestart(int unit, bool replug)
{
    // The core ends the restart before IP is released and USB replugged.
    core_.finishRestart(unit);
    restarting_[unit] = false;
    if (unit == ReaderCore::kReader) {
        releaseIp();
        if (replug)
            setUsbPlugged(true);
    }
    emit restartFinished(unit);
}

bool ReaderHost::comeBack()
{
    // Also cancels a vanish that has not yet happened.
    vanishNext_ = false;
    if (!vanished_)
        return false;
    vanished_ = false;
    traceLine(QStringLiteral("[%1] comes back").arg(ReaderCore::kReader));
    endRestart(ReaderCore::kReader, vanishedReplug_);
    return true;
}

void ReaderHost::moduleSaved(const ModuleConfig &config)
{
    traceLine(QStringLiteral("[telnet] settings saved, module restarting (%1)").arg(DottedQuad(config.ip)));
    // The settings reach the core before the reboot, so the ports reopen on the address the core's
    // module now reports.
    core_.applyModuleSettings(config);
    rebootModule(0);
}

void ReaderHost::rebootModule(int ms)
{
    // Ignored without IP or while a module reboot is already running.
    if (!opts_.ip || moduleRestarting_)
        return;
    traceLine(QStringLiteral("[module] reboot"));
    moduleRestarting_ = true;
    holdIp();
    // A value of ms that is zero or below falls back to moduleRebootMs.
    QTimer::singleShot(ms > 0 ? ms : opts_.moduleRebootMs, this, [this] {
        moduleRestarting_ = false;
        releaseIp();
        traceLine(QStringLiteral("[module] back"));
        emit moduleRestarted();
    });
}

void ReaderHost::datagram(const QByteArray &payload, const QHostAddress &sender, quint16 senderPort,
                          const QHostAddress &)
{
    bool ok = false;
    const quint32 from = sender.toIPv4Address(&ok);
    const ModuleConfig &m = core_.module();
    // Dropped while offline, for a non-IPv4 sender, or when the module does not answer that
    // sender.
    if (!ipOnline_ || !udp_ || !ok || !m.answersSender(from))
        return;
    const ModuleRequest req = ParseModuleDatagram(payload);
    if (req.kind == ModuleRequest::Kind::Search) {
        traceLine(QStringLiteral("[udp] search from %1").arg(sender.toString()));
        udp_->send(SearchAnswer(m.mac, m.ip), sender, senderPort);
        return;
    }
    // Beyond a search, only MAC commands addressed to this module's MAC are handled.
    if (req.kind != ModuleRequest::Kind::MacCommand || req.targetMac != m.mac)
        return;
    const MacFrame f = DecodeMacFrame(req.frame);
    if (f.frame.size() < 7)
        return;
    ParsedCommand command;
    command.raw = req.frame;
    command.frame = f.frame;
    command.valid = f.valid;
    CoreOutput out = core_.receiveFrame(udpLink_, command);
    QByteArray replyMac = m.mac;
    // std::exchange reads and resets each fault, so it hits one reply only. The foreign MAC flips
    // every bit of the last byte; for example, 0x12 becomes 0xED.
    if (std::exchange(udpFaults.foreignMac, false))
        replyMac[5] = char(quint8(replyMac[5]) ^ 0xFF);
    if (std::exchange(udpFaults.shortDatagram, false))
        udp_->send(QByteArray::fromHex("000000F9"), sender, senderPort);
    // rest keeps everything but the UDP emissions, which are wrapped in MacReply and sent here, at
    // once or after their delay. apply then handles the other links and the restarts.
    CoreOutput rest;
    rest.restartedUnits = out.restartedUnits;
    rest.moduleRebootMs = out.moduleRebootMs;
    rest.unplugUsb = out.unplugUsb;
    for (Emission &e : out.emissions) {
        if (e.link != udpLink_) {
            rest.emissions.push_back(std::move(e));
            continue;
        }
        const QByteArray reply = MacReply(replyMac, e.bytes);
        if (e.delayMs <= 0) {
            udp_->send(reply, sender, senderPort); // before a restart closes the port
            continue;
        }
        QTimer::singleShot(e.delayMs, this, [this, reply, sender, senderPort] {
            if (udp_)
                udp_->send(reply, sender, senderPort);
        });
    }
    apply(std::move(rest));
}

ServerClient &ReaderHost::serverClient()
{
    // Created on first use.
    if (!server_)
        server_ = new ServerClient(this);
    return *server_;
}

UsbDeviceInfo ReaderHost::usbInfo() const
{
    UsbDeviceInfo info;
    info.path = usbPath_;
    const ReaderUnit &u = core_.unit(ReaderCore::kReader);
    const bool boot = u.mode() == ReaderUnit::Mode::Bootloader;
    // Bootloader mode and firmware mode report different product IDs; the serial number is the
    // module MAC in upper-case hex.
    info.productId = boot ? 0x0B00 : 0x0100;
    info.productName = u.versionText();
    info.serialNumber = QString::fromLatin1(core_.module().mac.toHex().toUpper());
    return info;
}

void ReaderHost::setUsbPlugged(bool plugged)
{
    // A no-op when USB is disabled or already in the requested state.
    if (!opts_.usb || plugged == usbPlugged_)
        return;
    usbPlugged_ = plugged;
    if (plugged) {
        // The generation grows with every plug, so each plug gets a new path; for example, reader
        // 2's second plug is "readersim/2/2".
        usbPath_ = QStringLiteral("readersim/%1/%2").arg(index_).arg(++usbGeneration_);
        usbQueue_ = new OutputQueue([this](const QByteArray &b) { usbWrite(b); },
                                    [this] {
                                        // A cut on USB: the device resets, gone for a restart's time.
                                        QTimer::singleShot(0, this, [this] {
                                            // Deferred to the event loop, so the unplug does not
                                            // run inside the queue's own pump; the device returns
                                            // after restartMs.
                                            setUsbPlugged(false);
                                            QTimer::singleShot(opts_.restartMs, this,
                                                               [this] { setUsbPlugged(true); });
                                        });
                                    },
                                    this);
        usbLink_ = attachLink(LinkKind::Usb, usbQueue_);
        emit usbArrived(usbInfo());
    } else {
        detachLink(usbLink_);
        usbLink_ = -1;
        usbQueue_->clear();
        // deleteLater rather than delete, since this can run from a callback of this very queue.
        usbQueue_->deleteLater();
        usbQueue_ = nullptr;
        emit usbRemoved(usbPath_);
    }
}

void ReaderHost::usbWrite(const QByteArray &bytes)
{
    // Output is cut into 64-byte payloads, with the last one padded with 0xFF. For example, 70
    // bytes become one full payload plus 6 bytes and 58 padding bytes.
    for (qsizetype at = 0; at < bytes.size(); at += kReportPayload) {
        QByteArray payload = bytes.mid(at, kReportPayload);
        payload.append(QByteArray(kReportPayload - payload.size(), char(0xFF)));
        emit usbInput(usbPath_, payload);
    }
}

void ReaderHost::usbReport(const QByteArray &report)
{
    // A report shorter than 2 bytes carries no payload after its number.
    if (!usbPlugged_ || usbLink_ < 0 || report.size() < 2)
        return;
    // Report number first; 0xFF bytes are padding (a real 0xFF is always stuffed).
    QByteArray bytes = report.mid(1);
    bytes.removeIf([](char c) { return quint8(c) == 0xFF; });
    if (!bytes.isEmpty())
        received(usbLink_, bytes);
}

QString ReaderHost::describe() const
{
    const ReaderUnit &u = core_.unit(ReaderCore::kReader);
    // The two-string arg fills %2 and %3 in one call.
    QString line = QStringLiteral("reader %1 address=%2 mac=%3 number=%4 version=\"%5\"")
                       .arg(index_)
                       .arg(address().toString(), core_.module().macText())
                       .arg(u.number())
                       .arg(u.versionText());
    if (opts_.ip)
        line += QStringLiteral(" tcp=%1 udp=%2 telnet=%3")
                    .arg(opts_.tcpPort)
                    .arg(opts_.udpPort)
                    .arg(opts_.telnetPort);
    if (core_.unitCount() > 1)
        line += QStringLiteral(" antenna=%1").arg(core_.unit(ReaderCore::kAntenna).number());
    if (pty_)
        line += QStringLiteral(" pty=%1").arg(pty_->slavePath());
    if (opts_.usb)
        line += QStringLiteral(" usb=%1").arg(usbPlugged_ ? usbPath_ : QStringLiteral("-"));
    return line;
}

namespace {

QJsonObject unitState(const ReaderUnit &u)
{
    // Snapshot of one unit: card details appear only when a card is present, and display file
    // names and texts are converted from CP1252.
    QJsonObject o{{"number", u.number()},
                  {"version", u.versionText()},
                  {"mode", u.mode() == ReaderUnit::Mode::Bootloader ? "bootloader" : "firmware"},
                  {"online", u.online()},
                  {"fmi", u.fmi()},
                  {"protection", u.session().protectionOn()},
                  {"session", u.session().valid()},
                  {"beeps", u.counters().beeps},
                  {"strikes", u.counters().strikes},
                  {"lastStrikeGranted", u.counters().lastStrikeGranted},
                  {"lastStrikeSeconds", u.counters().lastStrikeSeconds},
                  {"restarts", u.counters().reboots},
                  {"passages", int(u.log().passages().size())},
                  {"firmwareRecords", u.bootloader().recordsReceived()}};
    if (const auto &card = u.field().card())
        o["card"] = QJsonObject{{"status", card->status},
                                {"type", card->typeCode},
                                {"encoded", card->encoded},
                                {"serial", QString::fromLatin1(card->serial().toHex().toUpper())}};
    const DisplayStore &d = u.display();
    QJsonArray files;
    for (const auto &[path, content] : d.files())
        files.append(Cp1252ToString(path));
    QJsonObject display{{"files", files}};
    if (const auto &m = d.lastMessage())
        display["message"] = Cp1252ToString(m->text);
    if (const auto &p = d.shownPicture())
        display["picture"] = Cp1252ToString(*p);
    o["display"] = display;
    return o;
}

} // namespace

QJsonObject ReaderHost::state() const
{
    // The reader unit's fields plus the host's own, with the antenna unit nested when the core has
    // more than one unit.
    QJsonObject o = unitState(core_.unit(ReaderCore::kReader));
    o["index"] = index_;
    o["address"] = address().toString();
    o["mac"] = core_.module().macText();
    o["ipOnline"] = ipOnline_;
    o["baud"] = core_.module().channel.baud;
    o["dhcp"] = core_.module().dhcp;
    o["pendingFaults"] = core_.pendingFaults();
    o["faultsStruck"] = core_.faultsStruck();
    if (pty_)
        o["pty"] = pty_->slavePath();
    if (opts_.usb)
        o["usb"] = usbPlugged_ ? usbPath_ : QString();
    if (core_.unitCount() > 1)
        o["antenna"] = unitState(core_.unit(ReaderCore::kAntenna));
    return o;
}

} // namespace sim
