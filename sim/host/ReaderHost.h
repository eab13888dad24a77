#pragma once
// One virtual reader on the event loop: its core (firmware, antenna, module) and its
// transports - TCP data port, UDP module port, Telnet setup port, pseudo-terminal, and its
// USB device on the fleet's HID bridge. Carries out what the core asks for: writing answers
// (with the faults' delays, splits and cuts) and restarts (the reader goes quiet, its USB
// device disappears and comes back, its IP ports close and reopen, on a new address when the
// module's settings changed).
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

#include "sim/core/ReaderCore.h"

namespace sim {

class OutputQueue;
class TcpDataPort;
class TelnetPort;
class UdpPort;
class PtyPort;
class ServerClient;

struct HostOptions {
    quint16 tcpPort = 10001;
    quint16 udpPort = 30718;
    quint16 telnetPort = 9999;
    bool ip = true;
    bool pty = false;
    bool usb = false;
    bool usbPluggedAtStart = true;
    // The pseudo-terminal carries bytes at this rate, 10 bits a byte (0: at once).
    int ptyBitsPerSecond = 0;
    int restartMs = 1500;      // reader restart (reboot, bootloader, new firmware)
    int moduleRebootMs = 3000; // module restart after its Telnet setup
    bool trace = true;         // describe every frame in and out (signal traced)
};

struct UsbDeviceInfo {
    static constexpr quint16 kVendorId = 0xC016;
    QString path;
    quint16 productId = 0;
    QString productName;
    QString serialNumber;
    int outputReportLength = 65;
    QJsonObject json() const;
};

class ReaderHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kReportPayload = 64;

    ReaderHost(int index, const ReaderSetup &setup, const HostOptions &options, CoreEnvironment env,
               QObject *parent = nullptr);
    ~ReaderHost() override;

    bool start(QString *error);
    int index() const { return index_; }
    ReaderCore &core() { return core_; }
    const ReaderCore &core() const { return core_; }
    const HostOptions &options() const { return opts_; }
    QHostAddress address() const { return core_.module().address(); }
    QString ptyPath() const;
    // The pseudo-terminal's traffic (nullptr without one).
    const PtyPort *pty() const { return pty_; }
    bool ipOnline() const { return ipOnline_; }
    bool restarting(int unit) const;
    // The next restart of the reader never ends: it stays silent, its IP ports closed and its
    // USB device gone (a reader that does not come back).
    void vanishOnNextRestart() { vanishNext_ = true; }
    // A reader that vanished comes back (its restart ends now); false when none had.
    bool comeBack();
    bool moduleRestarting() const { return moduleRestarting_; }
    // The network module reboots now: its TCP, UDP and Telnet ports close (connections drop)
    // and come back after `ms` (0: --module-reboot-ms); the reader keeps running.
    void rebootModule(int ms);
    quint16 tcpPort() const;
    quint16 udpPort() const;
    quint16 telnetPort() const;

    // From the transports.
    int attachLink(LinkKind kind, OutputQueue *queue);
    void detachLink(int link);
    void received(int link, const QByteArray &bytes);
    void datagram(const QByteArray &payload, const QHostAddress &sender, quint16 senderPort,
                  const QHostAddress &local);
    void moduleSaved(const ModuleConfig &config);
    void traceLine(const QString &line);

    // Writes what the core produced and starts the restarts it asked for.
    void apply(CoreOutput &&out);

    // USB device on the bridge.
    bool usbEnabled() const { return opts_.usb; }
    bool usbPlugged() const { return usbPlugged_; }
    UsbDeviceInfo usbInfo() const;
    void setUsbPlugged(bool plugged);
    // An output report written by the tool (report number first).
    void usbReport(const QByteArray &report);

    // The connection the reader opens by itself to a server (the tool's server mode).
    ServerClient &serverClient();
    // Faults of the module's next reply to a MAC datagram: it carries another module's MAC
    // address, or a 4-byte datagram goes before it.
    struct UdpFaults {
        bool foreignMac = false;
        bool shortDatagram = false;
    };
    UdpFaults udpFaults;

    // A one-line description (address, MAC, number, ports, pty, usb).
    QString describe() const;
    // The reader's observable state, for the control channel and tests.
    QJsonObject state() const;

signals:
    void traced(const QString &line);
    void usbArrived(const sim::UsbDeviceInfo &info);
    void usbRemoved(const QString &path);
    void usbInput(const QString &path, const QByteArray &payload);
    void restartFinished(int unit);
    void moduleRestarted();
    void problem(const QString &message);

private:
    bool startIp(QString *error);
    void stopIp();
    void holdIp();
    void releaseIp();
    void restartUnit(int unit);
    void endRestart(int unit, bool replug);
    void whenDrained(std::function<void()> action);
    void checkDrained();
    void usbWrite(const QByteArray &bytes);

    int index_;
    HostOptions opts_;
    ReaderCore core_;
    TcpDataPort *tcp_ = nullptr;
    TelnetPort *telnet_ = nullptr;
    UdpPort *udp_ = nullptr;
    PtyPort *pty_ = nullptr;
    ServerClient *server_ = nullptr;
    std::map<int, OutputQueue *> queues_;
    int udpLink_ = -1;
    bool ipOnline_ = false;
    int ipHolds_ = 0;
    bool moduleRestarting_ = false;
    bool vanishNext_ = false;
    bool vanished_ = false;
    bool vanishedReplug_ = false;
    std::map<int, bool> restarting_;
    std::vector<std::function<void()>> afterDrain_;

    bool usbPlugged_ = false;
    int usbGeneration_ = 0;
    int usbLink_ = -1;
    OutputQueue *usbQueue_ = nullptr;
    QString usbPath_;
};

} // namespace sim
