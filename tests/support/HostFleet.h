#pragma once
// Virtual readers on test hosts of the "rdhosts" network namespace (192.168.77.0/24, reached
// through vt0): a readersim process started there with its own addresses, so that the
// broadcast search sees real broadcasts on a veth pair and never a real network.
//
// readersim is taken from the folder of the test program (bin/).
// Usable only when the suite runs under scripts/netns.sh (READERDESK_TEST_NETNS set);
// tests call HostFleet::unavailableReason() and skip with it otherwise.
#include <QProcess>
#include <QString>
#include <QStringList>

class HostFleet {
public:
    struct Options {
        QString firstAddress; // 192.168.77.x
        int count = 1;
        int firstNumber = 1;
        quint16 udpPort = 30718;
        QString version = QStringLiteral("Reader V5.74 Mifare");
        QString antenna;
        bool fmi = false;
        QStringList extra; // more readersim options
    };

    // Empty when test hosts can be started, otherwise why not.
    static QString unavailableReason();

    HostFleet() = default;
    ~HostFleet();
    HostFleet(const HostFleet &) = delete;
    HostFleet &operator=(const HostFleet &) = delete;

    // Adds the addresses in the namespace and starts the readers; false with `error`.
    bool start(const Options &options, QString *error);
    // One control line (readersim syntax); the reply line.
    QString control(const QString &line);
    QStringList addresses() const { return addresses_; }
    // As if the reader's network cable were pulled: the address leaves the test host, the
    // reader's connections stay open but nothing reaches it any more.
    bool pullCable(const QString &address);
    // Another address on the test host (where a reader given a new address comes back);
    // removed with the others when the fleet stops.
    bool addAddress(const QString &address);
    // Everything readersim printed since the last call (with --trace: every frame and datagram),
    // up to its answer to a control line sent now.
    QString takeOutput();

private:
    void stop();
    QProcess process_;
    QStringList addresses_;
    QStringList extraAddresses_;
    QByteArray out_;
};
