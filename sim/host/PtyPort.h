#pragma once
// The reader's serial link: a pseudo-terminal in raw mode at 57600 bit/s 8N1. The tool opens
// the slave side (its path is printed at start); the reader reads and writes the master.
// The simulator keeps the slave open itself, so the master never reports a hang-up while
// no program holds the port.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <deque>

class QSocketNotifier;

namespace sim {

class ReaderHost;
class OutputQueue;

class PtyPort : public QObject {
    Q_OBJECT
public:
    explicit PtyPort(ReaderHost *host, int bitsPerSecond = 0);
    ~PtyPort() override;

    bool open(QString *error);
    void close();
    QString slavePath() const { return slavePath_; }
    // Bytes read from the tool and written to it since the port opened.
    qint64 bytesIn() const { return bytesIn_; }
    qint64 bytesOut() const { return bytesOut_; }

private:
    void onReadable();
    void onWritable();
    void write(const QByteArray &bytes);

    ReaderHost *host_;
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    // Bytes as a line of `bitsPerSecond` carries them: each direction is busy for 10 bits a
    // byte; what comes in is handed over, what goes out is written, when its last bit is through.
    struct Paced {
        qint64 at;
        QByteArray bytes;
    };
    void pace(std::deque<Paced> &line, qint64 &freeAt, const QByteArray &bytes);
    void deliverDue();
    std::deque<Paced> incoming_;
    std::deque<Paced> outgoing_;
    int bitsPerSecond_ = 0;
    qint64 bytesIn_ = 0;
    qint64 bytesOut_ = 0;
    QElapsedTimer clock_;
    qint64 inFreeNs_ = 0;
    qint64 outFreeNs_ = 0;
    QByteArray pending_;
    OutputQueue *queue_ = nullptr;
    int link_ = -1;
};

} // namespace sim
