#pragma once
// A whole virtual reader as its links see it: the reader unit, its optional linked active
// antenna (number + 128, reached on the same links), its serial-to-Ethernet module settings,
// and the faults it is told to commit. Pure state machine: bytes in, bytes out plus restart
// orders; no event loop, no sockets (the host layer owns those and the timers).
//
// Links: every transport attaches a link and feeds it the bytes it receives. The answer to
// a command goes back on the link it came from. Events (card presented, removed, passage,
// barcode, FMI counters, Bluetooth) go to the link that carried the last command while it is
// attached, otherwise to the most recently attached TCP or USB link; with no such link they
// are not sent.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "protocol/Cipher.h"
#include "sim/core/CommandParser.h"
#include "sim/core/Faults.h"
#include "sim/core/ModuleConfig.h"
#include "sim/core/ReaderUnit.h"

namespace sim {

struct Emission {
    int link = -1;
    QByteArray bytes;
    int delayMs = 0;
    bool byteByByte = false; // write one byte at a time
    bool closeAfter = false; // close the link once written (the reader cut it)
};

struct CoreOutput {
    std::vector<Emission> emissions;
    std::vector<int> restartedUnits; // units that went offline to restart (0 reader, 1 antenna)
    std::optional<int> moduleRebootMs; // the network module reboots (0: its usual time)
    bool unplugUsb = false;            // the USB device leaves

    void append(CoreOutput &&other);
};

struct ReaderSetup {
    UnitSetup reader;
    std::optional<UnitSetup> antenna; // its number is forced to reader number + 128
    ModuleConfig module;
};

struct CoreEnvironment {
    CipherKey key;
    std::shared_ptr<RandomSource> random; // SystemRandom when null
    std::function<QDateTime()> now;       // QDateTime::currentDateTime when null
};

class ReaderCore {
public:
    static constexpr int kReader = 0;
    static constexpr int kAntenna = 1;

    ReaderCore(const ReaderSetup &setup, CoreEnvironment env);

    int attachLink(LinkKind kind);
    void detachLink(int link);
    bool linkAttached(int link) const { return links_.count(link) > 0; }
    // Bytes received on a stream link (TCP, serial, USB).
    CoreOutput receive(int link, const QByteArray &bytes);
    // One frame received whole (a MAC datagram's reader frame).
    CoreOutput receiveFrame(int link, const ParsedCommand &command);

    // Control.
    void injectFault(const Fault &fault) { faults_.push_back(fault); }
    void clearFaults() { faults_.clear(); }
    // Faults still waiting to strike (lasting ones once they struck do not count), and how
    // many times a fault struck.
    int pendingFaults() const;
    int faultsStruck() const { return faultsStruck_; }
    CoreOutput presentCard(int unit, const Card &card, bool announce);
    CoreOutput removeCard(int unit, bool announce);
    CoreOutput passage(int unit, std::optional<bool> granted);
    CoreOutput barcode(int unit, const QByteArray &digits, quint8 status);
    CoreOutput fmiCounters(int unit, quint8 direction1, quint8 direction2);
    CoreOutput bluetooth(int unit, const QByteArray &mac);
    // Restart ordered from outside (the control channel).
    CoreOutput restart(int unit, RestartKind kind);
    // The host calls this when a restart's time is over.
    void finishRestart(int unit);

    // The module: running settings, and those written by A9 03 for the next restart.
    const ModuleConfig &module() const { return module_; }
    const ModuleConfig &pendingModule() const { return pendingModule_; }
    // New settings saved from the Telnet menu (the module restarts; the reader does not).
    void applyModuleSettings(const ModuleConfig &config);
    void setPorts(quint16 tcpPort, quint16 udpPort);

    int unitCount() const { return int(units_.size()); }
    ReaderUnit &unit(int index) { return *units_.at(index); }
    const ReaderUnit &unit(int index) const { return *units_.at(index); }
    // Last link a command came from (-1 none).
    int activeLink() const { return activeLink_; }
    LinkKind linkKind(int link) const;

    // Receives one human-readable line per frame in and out (the --trace option).
    void setTrace(std::function<void(const QString &)> trace) { trace_ = std::move(trace); }
    QDateTime now() const { return env_.now(); }

private:
    struct Link {
        LinkKind kind;
        CommandReceiver receiver;
        qint64 serial;
    };

    void handleFrame(int link, const ParsedCommand &command, CoreOutput &out);
    void serveUnit(int index, int link, const ParsedCommand &command, CoreOutput &out);
    void emitAnswer(int unit, int link, const UnitAnswer &answer, bool useFault, CoreOutput &out);
    CoreOutput emitEvent(int unit, const UnitAnswer &event);
    QByteArray encode(ReaderUnit &unit, const UnitAnswer &answer, std::optional<quint8> number = {});
    // The first pending fault for an exchange of `ins` (faults_.end() when none).
    std::deque<Fault>::iterator faultFor(quint8 ins);
    // The fault `it` strikes: a passing one is used up, a lasting one stays; its copy.
    Fault strike(std::deque<Fault>::iterator it);
    void countExchange(quint8 ins);
    void beginRestart(int unit, RestartKind kind, CoreOutput &out);
    std::optional<int> eventLink() const;
    bool linkUsable(int link) const;
    QString linkName(int link) const;
    void trace(const QString &line) const;
    bool tracing() const { return bool(trace_); }
    ReaderUnit *unitPtr(int index);

    CoreEnvironment env_;
    std::vector<std::unique_ptr<ReaderUnit>> units_;
    ModuleConfig module_;
    ModuleConfig pendingModule_;
    quint16 tcpPort_ = 10001;
    quint16 udpPort_ = 30718;
    std::map<int, Link> links_;
    int nextLink_ = 1;
    qint64 attachCounter_ = 0;
    int activeLink_ = -1;
    std::deque<Fault> faults_;
    int faultsStruck_ = 0;
    std::function<void(const QString &)> trace_;
};

} // namespace sim
