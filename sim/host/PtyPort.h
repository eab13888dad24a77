#pragma once
// The reader's serial link: a pseudo-terminal in raw mode at 57600 bit/s 8N1. The tool opens
// the slave side (its path is printed at start); the reader reads and writes the master.
// The simulator keeps the slave open itself, so the master never reports a hang-up while
// no program holds the port.
#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace sim {

class ReaderHost;
class OutputQueue;

class PtyPort : public QObject {
    Q_OBJECT
public:
    explicit PtyPort(ReaderHost *host);
    ~PtyPort() override;

    bool open(QString *error);
    void close();
    QString slavePath() const { return slavePath_; }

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
    QByteArray pending_;
    OutputQueue *queue_ = nullptr;
    int link_ = -1;
};

} // namespace sim
