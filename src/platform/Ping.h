#pragma once
// ICMP echo. Uses a datagram ICMP socket (no privilege needed where the system's ping group
// range allows it) and falls back to a raw ICMP socket (needs root or CAP_NET_RAW). The
// network guard is checked first: a refused address sends nothing.
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

struct PingResult {
    int replies = 0; // echo replies received (0 or 1)
    int roundTripMs = -1;
    bool refused = false; // the network guard refused the address
    QString error;        // the socket could not be used (no reply was possible)
};

// One echo request, answered asynchronously by finished().
class IcmpPing : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 1500;
    static constexpr int kDefaultDataSize = 56;
    static constexpr int kDefaultTtl = 64;

    explicit IcmpPing(QObject *parent = nullptr);
    ~IcmpPing() override;

    void setTimeout(int ms) { timeoutMs_ = ms; }
    void setDataSize(int bytes) { dataSize_ = bytes; }
    void setTtl(int ttl) { ttl_ = ttl; }

    // Sends one echo request to an IPv4 address; finished() follows (at once for a refusal
    // or a socket error).
    void start(const QHostAddress &address);
    bool running() const { return fd_ >= 0; }

    // Sends one echo request and waits for the reply or the time-out in a nested event loop.
    PingResult pingOnce(const QHostAddress &address);

signals:
    void finished(const PingResult &result);

private:
    void finish(PingResult result);
    void onReadable();

    int timeoutMs_ = kDefaultTimeoutMs;
    int dataSize_ = kDefaultDataSize;
    int ttl_ = kDefaultTtl;
    int fd_ = -1;
    bool raw_ = false;
    quint16 id_ = 0;
    quint16 sequence_ = 0;
    quint32 target_ = 0;
    qint64 sentAt_ = 0;
    QSocketNotifier *notifier_ = nullptr;
    QTimer timer_;
};
