/*
 * Serves the reader's serial link on the master end of a pseudo-terminal pair and keeps the
 * raw-mode slave end open itself. Bytes read from the master go to the host, and the host's output
 * passes through an OutputQueue into pending_, which is written as fast as the master accepts it.
 * With a positive bit rate, both directions first pass through pace, which holds them until the
 * line would have carried them.
 */
#include "sim/host/PtyPort.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "sim/host/OutputQueue.h"
#include "sim/host/ReaderHost.h"

namespace sim {

namespace {

// Cap on output the master has not yet accepted.
constexpr qsizetype kMaxPending = 64 * 1024;

// Raw mode at 57600 bit/s, 8 data bits, one stop bit, no parity, no hardware or software flow
// control, receiver enabled and modem lines ignored.
bool configureRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B57600);
    ::cfsetospeed(&t, B57600);
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

PtyPort::PtyPort(ReaderHost *host, int bitsPerSecond) : QObject(host), host_(host), bitsPerSecond_(bitsPerSecond)
{
    clock_.start();
}

void PtyPort::pace(std::deque<Paced> &line, qint64 &freeAt, const QByteArray &bytes)
{
    const qint64 now = clock_.nsecsElapsed();
    // Each byte occupies the line for 10 bits, and a busy line continues from where its previous
    // chunk ends. For example, 64 bytes at 57600 bit/s take 640e9 / 57600 ≈ 11.1 ms.
    freeAt = qMax(freeAt, now) + qint64(bytes.size()) * 10 * 1000000000LL / bitsPerSecond_;
    line.push_back({freeAt, bytes});
    // The delay is rounded to the nearest millisecond. Timers may fire in any order, so deliverDue
    // releases by due time rather than by which timer fired.
    QTimer::singleShot(int((freeAt - now + 500000) / 1000000), Qt::PreciseTimer, this, [this] { deliverDue(); });
}

void PtyPort::deliverDue()
{
    // In order, whatever timer fires first: what is due within half a millisecond goes.
    const qint64 due = clock_.nsecsElapsed() + 500000;
    while (!incoming_.empty() && incoming_.front().at <= due) {
        const QByteArray bytes = incoming_.front().bytes;
        incoming_.pop_front();
        // Incoming bytes that fall due after the link is detached are dropped.
        if (link_ >= 0)
            host_->received(link_, bytes);
    }
    while (!outgoing_.empty() && outgoing_.front().at <= due) {
        const QByteArray bytes = outgoing_.front().bytes;
        outgoing_.pop_front();
        write(bytes);
    }
}

PtyPort::~PtyPort()
{
    close();
}

bool PtyPort::open(QString *error)
{
    // Reopening first releases any earlier descriptors, link and notifiers.
    close();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    char name[128] = {};
    // Any failure here closes whatever was opened so far.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        if (error)
            *error = QStringLiteral("pty: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        close();
        return false;
    }
    slavePath_ = QString::fromLocal8Bit(name);
    // Holding the slave open here keeps the master from reporting a hang-up while no tool has the
    // port.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_ < 0 || !configureRaw(slave_)) {
        if (error)
            *error = QStringLiteral("pty %1: %2").arg(slavePath_, QString::fromLocal8Bit(strerror(errno)));
        close();
        return false;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &PtyPort::onReadable);
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
    // The write notifier is enabled only while pending_ still has bytes.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &PtyPort::onWritable);
    // A serial line cannot be closed by the reader: a cut only stops the frame.
    queue_ = new OutputQueue(
        [this](const QByteArray &b) {
            if (bitsPerSecond_ <= 0) {
                write(b);
                return;
            }
            pace(outgoing_, outFreeNs_, b);
        },
        [] {}, this);
    // The link is attached last, once the notifiers and queue exist.
    link_ = host_->attachLink(LinkKind::Serial, queue_);
    return true;
}

void PtyPort::close()
{
    if (link_ >= 0) {
        // Detaching first stops the host from routing emissions to the queue that is deleted
        // below.
        host_->detachLink(link_);
        link_ = -1;
    }
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    delete queue_;
    queue_ = nullptr;
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
    pending_.clear();
}

void PtyPort::onReadable()
{
    QByteArray got;
    char buf[512];
    // Reads until the master reports no data, an error other than EINTR, or end of input.
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN, EIO (no slave), end
    }
    if (got.isEmpty() || link_ < 0)
        return;
    // Counted on arrival, even when pacing delivers the bytes later.
    bytesIn_ += got.size();
    if (bitsPerSecond_ <= 0) {
        host_->received(link_, got);
        return;
    }
    pace(incoming_, inFreeNs_, got);
}

void PtyPort::write(const QByteArray &bytes)
{
    if (master_ < 0)
        return;
    if (pending_.size() + bytes.size() > kMaxPending)
        pending_.clear(); // nobody reads the port: old output is lost, as on a real line
    pending_.append(bytes);
    bytesOut_ += bytes.size();
    onWritable();
}

void PtyPort::onWritable()
{
    while (!pending_.isEmpty()) {
        const ssize_t n = ::write(master_, pending_.constData(), size_t(pending_.size()));
        if (n > 0) {
            // A partial write removes only the bytes the master accepted.
            pending_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(!pending_.isEmpty());
}

} // namespace sim
