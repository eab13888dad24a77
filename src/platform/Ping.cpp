/*
 * Sends one ICMP echo request to an IPv4 address and reports the outcome through the finished
 * signal. start checks the network guard, opens a non-blocking ICMP socket, sends the packet, then
 * arms a socket notifier and a single-shot timer. A matching reply in onReadable, or the timer,
 * calls finish, which tears both down, closes the socket and emits the result. fd_ >= 0 marks a
 * request in flight. pingOnce wraps all this in a nested event loop for callers that want to
 * block.
 */
#include "platform/Ping.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/NetworkGuard.h"

namespace {

// Adds the data as big-endian 16-bit words, with an odd last byte as the high half of a word,
// folds the carries back into 16 bits and complements. Example: bytes FF FF 00 01 sum to 0x10000,
// which folds to 0x0001 and gives 0xFFFE. The result is in host order, so the caller stores it
// with htons.
quint16 internetChecksum(const unsigned char *data, size_t length)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += quint32(data[i] << 8 | data[i + 1]);
    if (length & 1)
        sum += quint32(data[length - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

IcmpPing::IcmpPing(QObject *parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    // A time-out finishes with a default PingResult: no reply, roundTripMs -1 and no error text,
    // which is how silence differs from a socket failure.
    connect(&timer_, &QTimer::timeout, this, [this] { finish(PingResult{}); });
}

IcmpPing::~IcmpPing()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

// Everything is released before the emit, so running() is already false in slots connected to
// finished, and they may call start again.
void IcmpPing::finish(PingResult result)
{
    timer_.stop();
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    emit finished(result);
}

void IcmpPing::start(const QHostAddress &address)
{
    if (fd_ >= 0)
        finish(PingResult{});
    if (!NetworkGuard::allows(address)) {
        PingResult r;
        r.refused = true;
        r.error = NetworkGuard::refusalText(address.toString());
        // Queued rather than emitted here, so the result arrives after start returns; pingOnce,
        // which enters its loop after start, still receives it.
        QMetaObject::invokeMethod(
            this, [this, r] { emit finished(r); }, Qt::QueuedConnection);
        return;
    }
    bool ok = false;
    target_ = address.toIPv4Address(&ok);
    PingResult failure;
    if (!ok) {
        failure.error = QStringLiteral("adresse IPv4 attendue");
        QMetaObject::invokeMethod(
            this, [this, failure] { emit finished(failure); }, Qt::QueuedConnection);
        return;
    }

    raw_ = false;
    // raw_ records the raw fallback, because onReadable must then skip the IP header and check the
    // identifier itself.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd_ < 0) {
        raw_ = true;
        fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    }
    if (fd_ < 0) {
        failure.error = QString::fromLocal8Bit(std::strerror(errno));
        QMetaObject::invokeMethod(
            this, [this, failure] { emit finished(failure); }, Qt::QueuedConnection);
        return;
    }
    ::setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl_, sizeof ttl_);

    // The random identifier and the incremented sequence number let onReadable pick this request's
    // reply out of other echo traffic.
    id_ = quint16(QRandomGenerator::global()->generate());
    ++sequence_;
    // Header plus payload, with a negative data size counted as none: the default 56 gives 8 + 56
    // = 64 bytes.
    QByteArray packet(int(sizeof(icmphdr)) + qMax(0, dataSize_), '\0');
    auto *icmp = reinterpret_cast<icmphdr *>(packet.data());
    icmp->type = ICMP_ECHO;
    icmp->code = 0;
    icmp->un.echo.id = htons(id_);
    icmp->un.echo.sequence = htons(sequence_);
    for (int i = int(sizeof(icmphdr)); i < packet.size(); ++i)
        packet[i] = char(i);
    icmp->checksum = htons(
        internetChecksum(reinterpret_cast<const unsigned char *>(packet.constData()), size_t(packet.size())));

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(target_);
    sentAt_ = nowMs();
    if (::sendto(fd_, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr *>(&to),
                 sizeof to) < 0) {
        failure.error = QString::fromLocal8Bit(std::strerror(errno));
        QMetaObject::invokeMethod(
            this, [this, failure] { finish(failure); }, Qt::QueuedConnection);
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &IcmpPing::onReadable);
    timer_.start(timeoutMs_);
}

void IcmpPing::onReadable()
{
    unsigned char buffer[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n < 0)
            return; // nothing more for now
        if (ntohl(from.sin_addr.s_addr) != target_)
            continue;
        const unsigned char *p = buffer;
        ssize_t length = n;
        if (raw_) {
            // A raw socket gets the IP header too.
            const size_t headerLength = size_t(buffer[0] & 0x0F) * 4;
            if (size_t(n) < headerLength + sizeof(icmphdr))
                continue;
            p += headerLength;
            length -= ssize_t(headerLength);
        }
        if (size_t(length) < sizeof(icmphdr))
            continue;
        const auto *icmp = reinterpret_cast<const icmphdr *>(p);
        // A late reply to an earlier request carries an older sequence number and is skipped.
        if (icmp->type != ICMP_ECHOREPLY || ntohs(icmp->un.echo.sequence) != sequence_)
            continue;
        // A datagram socket's kernel puts its own identifier in; only a raw socket checks ours.
        if (raw_ && ntohs(icmp->un.echo.id) != id_)
            continue;
        PingResult r;
        r.replies = 1;
        r.roundTripMs = int(nowMs() - sentAt_);
        finish(r);
        return;
    }
}

// The connection is made before start, so a result that start queues for a refusal or a socket
// error is still caught. It is removed afterwards so that later results do not reach the destroyed
// loop.
PingResult IcmpPing::pingOnce(const QHostAddress &address)
{
    PingResult result;
    QEventLoop loop;
    const auto c = connect(this, &IcmpPing::finished, &loop, [&](const PingResult &r) {
        result = r;
        loop.quit();
    });
    start(address);
    loop.exec();
    disconnect(c);
    return result;
}
