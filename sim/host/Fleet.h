#pragma once
// A fleet of virtual readers: what readersim runs, and what tests start in-process.
//
//   sim::FleetOptions o;
//   o.firstAddress = QHostAddress("127.0.50.2");
//   o.count = 3;
//   o.host.restartMs = 50;
//   sim::Fleet fleet;
//   QString error;
//   if (!fleet.start(o, &error)) ...
//   fleet.reader(1)->address();                  // 127.0.50.2 (readers count from 1)
//   fleet.execute("card 1 present 0x90");        // the control syntax of readersim --help
//   fleet.reader(1)->core().injectFault({sim::Fault::Kind::Split});
//   fleet.reader(1)->state();                    // JSON: number, version, counters, card...
//
// Readers take consecutive addresses, numbers and MACs from the first ones given; a scenario
// file overrides them reader by reader. Every reader has its own TCP data port, UDP port and
// Telnet port on its address; one shared UDP listener on the wildcard address hands
// broadcasts to every reader whose subnet they are for. With `usbName`, the readers are also
// USB devices on a HID bridge of that name; with `pty`, each has a pseudo-terminal.
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "sim/core/ReaderCore.h"
#include "sim/host/ReaderHost.h"

class QUdpSocket;

namespace sim {

class HidBridgeServer;
struct Scenario;

struct FleetOptions {
    QHostAddress firstAddress = QHostAddress(QStringLiteral("127.0.0.2"));
    int count = 1;
    int firstNumber = 1;
    QString version = QStringLiteral("Reader V5.74 Mifare");
    QString bootVersion = QStringLiteral("Boot 1.2");
    QString updateVersion;
    QString antennaVersion; // non-empty: every reader has a linked active antenna
    QByteArray firstMac = QByteArray::fromHex("025253000001");
    quint32 mask = 0xFFFFFF00u;
    bool fmi = false;
    bool protection = true;
    HostOptions host;
    QString usbName; // HID bridge socket name (empty: no USB)
    QString scenarioPath;
    bool broadcastListener = true;
    CoreEnvironment env;
    // Take the protection key and synchronisation constant from the tool's settings
    // (READERDESK_KEY / READERDESK_SYNC or the settings file) instead of env.key.
    bool keyFromSettings = true;
};

class Fleet : public QObject {
    Q_OBJECT
public:
    explicit Fleet(QObject *parent = nullptr);
    ~Fleet() override;

    bool start(const FleetOptions &options, QString *error);
    int size() const { return int(readers_.size()); }
    // Readers count from 1, as in the control syntax.
    ReaderHost *reader(int index) const;
    const std::vector<ReaderHost *> &readers() const { return readers_; }
    HidBridgeServer *usbBridge() const { return bridge_; }
    bool broadcastListening() const { return listener_ != nullptr; }

    // One control line (see readersim --help); returns the reply, "ok" or "error: ...".
    QString execute(const QString &line);

signals:
    void traced(const QString &line);
    void problem(const QString &message);
    void quitRequested();

private:
    void onBroadcast();
    bool applyScenarioExtras(const Scenario &scenario, QString *error);

    std::vector<ReaderHost *> readers_;
    QUdpSocket *listener_ = nullptr;
    HidBridgeServer *bridge_ = nullptr;
};

} // namespace sim
