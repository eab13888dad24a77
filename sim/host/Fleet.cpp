/*
 * Builds a set of virtual readers from FleetOptions and an optional scenario file, and routes
 * wildcard UDP broadcasts to them. start() checks the options and works out each reader's number,
 * versions, address, MAC and links, with scenario entries overriding the options reader by reader.
 * It then creates one ReaderHost per reader, hooks the USB ones to a HID bridge, starts them,
 * fills in the scenario's unit contents and opens the shared broadcast listener. readers_, in
 * fleet order, is what reader(), the bridge and onBroadcast walk.
 */
#include "sim/host/Fleet.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <set>

#include "platform/Settings.h"
#include "sim/host/HidBridgeServer.h"
#include "sim/host/Scenario.h"

namespace sim {

Fleet::Fleet(QObject *parent) : QObject(parent) {}

// Deleting a child QObject takes it out of the parent's child list, so ~QObject does not delete
// these readers again; clear() drops the dangling pointers.
Fleet::~Fleet()
{
    // Readers first: their USB devices leave the bridge as they go.
    for (ReaderHost *r : readers_)
        delete r;
    readers_.clear();
}

ReaderHost *Fleet::reader(int index) const
{
    // Index 1 is readers_[0]; with three readers, 0 and 4 give nullptr.
    return index >= 1 && index <= size() ? readers_[index - 1] : nullptr;
}

namespace {

// Fleet options give the defaults, and each field the scenario unit sets replaces one; version is
// a parameter because the reader and its antenna start from different texts.
UnitSetup unitSetup(const FleetOptions &o, const ScenarioUnit *s, const QString &version)
{
    UnitSetup u;
    u.version = version;
    u.bootVersion = o.bootVersion;
    u.updateVersion = o.updateVersion;
    u.protection = o.protection;
    if (s) {
        u.version = s->version.value_or(u.version);
        u.bootVersion = s->bootVersion.value_or(u.bootVersion);
        u.updateVersion = s->updateVersion.value_or(u.updateVersion);
        u.protection = s->protection.value_or(u.protection);
    }
    return u;
}

// Loads a scenario unit's contents into a live unit; entries the scenario leaves out leave the
// unit as it is, and the clock is set against now.
void applyUnitExtras(ReaderUnit &u, const ScenarioUnit &s, const QDateTime &now)
{
    for (const auto &[page, data] : s.pages)
        u.pages().setReadPage(quint8(page), data);
    if (s.card)
        u.field().put(*s.card);
    if (s.clock)
        u.clock().setTime(*s.clock, now);
    if (s.blockedIds)
        u.log().blockedIds = *s.blockedIds;
    if (s.occupiedIds)
        u.log().occupiedIds = *s.occupiedIds;
    for (const auto &[path, content] : s.files)
        u.display().putFile(path, content);
}

// Reads the MAC as a big-endian number, adds n and writes back the low six bytes, so carries cross
// bytes: a MAC ending 00:FF plus 1 ends 01:00.
QByteArray macPlus(const QByteArray &mac, int n)
{
    quint64 v = 0;
    for (char b : mac)
        v = (v << 8) | quint8(b);
    v += quint64(n);
    QByteArray out(6, '\0');
    for (int i = 5; i >= 0; --i, v >>= 8)
        out[i] = char(v & 0xFF);
    return out;
}

} // namespace

bool Fleet::start(const FleetOptions &options, QString *error)
{
    std::optional<Scenario> scenario;
    if (!options.scenarioPath.isEmpty()) {
        scenario = Scenario::load(options.scenarioPath, error);
        if (!scenario)
            return false;
    }
    // The fleet is as large as the larger of count and the scenario list: count 5 with two
    // scenario readers gives five, the last three from the options alone.
    const int count = qMax(options.count, scenario ? int(scenario->readers.size()) : 0);
    if (count < 1 || count > 128) {
        if (error)
            *error = QStringLiteral("--count: 1 to 128 readers");
        return false;
    }
    bool ok = false;
    const quint32 first = options.firstAddress.toIPv4Address(&ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("--address: IPv4 address expected");
        return false;
    }
    CoreEnvironment env = options.env;
    if (options.keyFromSettings)
        env.key = ToolSettings::current().key;

    std::set<quint32> addresses;
    for (int i = 0; i < count; ++i) {
        const ScenarioReader *s =
            scenario && i < int(scenario->readers.size()) ? &scenario->readers[i] : nullptr;
        ReaderSetup setup;
        setup.reader = unitSetup(options, s ? &s->unit : nullptr, options.version);
        // Without a scenario number, numbers run on from firstNumber: firstNumber 1 gives the
        // third reader number 3.
        const int number = s && s->number ? *s->number : options.firstNumber + i;
        if (number < 1 || number > 128) {
            if (error)
                *error = QStringLiteral("reader %1: number %2 outside 1 to 128").arg(i + 1).arg(number);
            return false;
        }
        setup.reader.number = quint8(number);
        setup.reader.fmi = s && s->fmi ? *s->fmi : options.fmi;
        // A scenario antenna starts from antennaVersion or, when that is empty, "Mini A 5.80";
        // without a scenario antenna, a non-empty antennaVersion still gives the reader an
        // antenna.
        if (s && s->antenna)
            setup.antenna = unitSetup(options, &*s->antenna,
                                      options.antennaVersion.isEmpty() ? QStringLiteral("Mini A 5.80")
                                                                       : options.antennaVersion);
        else if (!options.antennaVersion.isEmpty())
            setup.antenna = unitSetup(options, nullptr, options.antennaVersion);

        ModuleConfig &m = setup.module;
        m.ip = s && s->address ? s->address->toIPv4Address() : first + quint32(i);
        m.mask = s && s->mask ? *s->mask : options.mask;
        m.hostBits = ModuleConfig::hostBitsForMask(m.mask);
        m.gateway = s && s->gateway ? *s->gateway : 0;
        m.dhcp = s && s->dhcp ? *s->dhcp : false;
        m.channel.baud = s && s->baud ? *s->baud : ModuleConfig::kReaderBaud;
        m.mac = s && s->mac ? *s->mac : macPlus(options.firstMac, i);
        HostOptions links = options.host;
        // A scenario links list sets all three link flags, so a link it leaves out is off; the
        // other HostOptions fields stay as given.
        if (s && s->links) {
            links.ip = s->links->contains(QStringLiteral("ip"));
            links.pty = s->links->contains(QStringLiteral("serial"));
            links.usb = s->links->contains(QStringLiteral("usb"));
            if (links.usb && options.usbName.isEmpty()) {
                if (error)
                    *error = QStringLiteral("reader %1: a USB link needs --usb NAME").arg(i + 1);
                return false;
            }
        }
        if (links.ip && !addresses.insert(m.ip).second) {
            if (error)
                *error =
                    QStringLiteral("reader %1: address %2 already taken").arg(i + 1).arg(DottedQuad(m.ip));
            return false;
        }

        // On a later error return, the readers built so far stay in readers_ and are deleted with
        // the fleet.
        auto *host = new ReaderHost(i + 1, setup, links, env, this);
        connect(host, &ReaderHost::traced, this, &Fleet::traced);
        connect(host, &ReaderHost::problem, this, &Fleet::problem);
        readers_.push_back(host);
    }

    // Each USB reader is hooked to the bridge before any reader starts.
    if (!options.usbName.isEmpty()) {
        bridge_ = new HidBridgeServer(this);
        if (!bridge_->listen(options.usbName, error))
            return false;
        for (ReaderHost *r : readers_)
            if (r->options().usb)
                bridge_->addReader(r);
    }
    for (ReaderHost *r : readers_)
        if (!r->start(error))
            return false;
    if (scenario && !applyScenarioExtras(*scenario, error))
        return false;

    if (options.host.ip && options.broadcastListener) {
        listener_ = new QUdpSocket(this);
        // A failed bind is reported through problem, but start still succeeds;
        // broadcastListening() then returns false.
        if (listener_->bind(QHostAddress::AnyIPv4, options.host.udpPort,
                            QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            connect(listener_, &QUdpSocket::readyRead, this, &Fleet::onBroadcast);
        } else {
            emit problem(QStringLiteral("udp 0.0.0.0:%1: %2 (broadcasts will not be received)")
                             .arg(options.host.udpPort)
                             .arg(listener_->errorString()));
            delete listener_;
            listener_ = nullptr;
        }
    }
    return true;
}

// Walks scenario entries and readers together up to the shorter list; the error argument is never
// set.
bool Fleet::applyScenarioExtras(const Scenario &scenario, QString *)
{
    for (int i = 0; i < int(scenario.readers.size()) && i < size(); ++i) {
        const ScenarioReader &s = scenario.readers[i];
        ReaderCore &core = readers_[i]->core();
        applyUnitExtras(core.unit(ReaderCore::kReader), s.unit, core.now());
        if (s.fmi)
            core.unit(ReaderCore::kReader).pages().setConfigBit(ConfigPages::kFmiBit, *s.fmi);
        // The antenna entry applies only when the core has a second unit.
        if (s.antenna && core.unitCount() > 1)
            applyUnitExtras(core.unit(ReaderCore::kAntenna), *s.antenna, core.now());
    }
    return true;
}

void Fleet::onBroadcast()
{
    while (listener_ && listener_->hasPendingDatagrams()) {
        // Datagrams are read up to 4096 bytes each; one without a valid IPv4 destination is
        // skipped.
        const QNetworkDatagram d = listener_->receiveDatagram(4096);
        bool ok = false;
        const quint32 destination = d.destinationAddress().toIPv4Address(&ok);
        if (!d.isValid() || !ok)
            continue;
        // One broadcast can reach several readers: each online one whose module accepts its
        // destination.
        for (ReaderHost *r : readers_) {
            const ModuleConfig &m = r->core().module();
            // Datagrams for one address reach that reader's own socket; here come the others.
            if (r->ipOnline() && destination != m.ip && m.receivesDestination(destination))
                r->datagram(d.data(), d.senderAddress(), quint16(d.senderPort()), d.destinationAddress());
        }
    }
}

} // namespace sim
