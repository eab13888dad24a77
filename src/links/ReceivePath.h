#pragma once
// The receive path: gathers the pieces of bytes that the links deliver, cuts them into
// answer frames, checks them, removes the protection and queues every good frame for the
// response dispatcher. It owns the receive buffer, the received-frame queue and the
// protection session values RX and TX; it knows nothing about the window.
//
// Every well-formed frame the reader sent reaches the queue, in order: when one piece holds
// several frames they are all taken, and bytes that cannot start a frame are skipped up to
// the next start byte (logged as a reception error). The buffer holds at most one partial
// frame, so it never grows without bound.
//
// Single-threaded: call parseIncoming() on the thread that owns the object (links that read
// on their own threads hand their bytes over with queued signals).
#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

#include "protocol/Cipher.h"

// The log and protection switches the receive path reads (window check boxes).
struct ReceiveSwitches {
    bool logPieces = false;   // "LogDev2": every raw piece
    bool logDetailed = false; // "LogDev1": each complete frame with the session counter
    bool logInOut = true;     // "log in/out": frames in
    bool protection = true;   // "Resynchro auto": answers are unprotected
};

class ReceivePath : public QObject {
    Q_OBJECT
public:
    explicit ReceivePath(QObject *parent = nullptr);

    void setKey(const CipherKey &key) { key_ = key; }
    ReceiveSwitches &switches() { return switches_; }
    const ReceiveSwitches &switches() const { return switches_; }

    // One piece of received bytes, in arrival order (may be empty).
    void parseIncoming(const QByteArray &piece);

    // Protection session values.
    quint16 rx() const { return rx_; }
    quint16 tx() const { return tx_; }
    void setRx(quint16 value) { rx_ = value; }
    void setTx(quint16 value) { tx_ = value; }
    // Status byte of the last complete, well-formed frame (cleared by the send path).
    quint8 lastStatus() const { return lastStatus_; }
    void setLastStatus(quint8 status) { lastStatus_ = status; }

    // The received-frame queue: unstuffed answer frames FD NUM INS LEN DATA STATUS CHK,
    // protection removed and LEN corrected. The dispatcher takes frames from its head.
    bool hasFrames() const { return !queue_.empty(); }
    qsizetype queuedCount() const { return qsizetype(queue_.size()); }
    QByteArray takeFrame();
    const std::deque<QByteArray> &queue() const { return queue_; }
    void clearQueue() { queue_.clear(); }

    // Raw bytes still waiting to become a frame.
    const QByteArray &buffer() const { return buffer_; }
    void clearBuffer() { buffer_.clear(); }

    // Longest raw frame: LEN 255 gives 261 bytes unstuffed, every byte after the start byte
    // possibly stuffed into two.
    static constexpr int kLongestRawFrame = 1 + 2 * 260;

signals:
    void debugLine(const QString &line);
    // A complete frame arrived (well formed or with a checksum error): the answer time-out
    // stops and the send path's wait ends.
    void answerReceived();
    // The reader or the tool lost the protection session: resynchronise.
    void sessionLost();
    // The number of the reader that sent a complete, well-formed frame.
    void readerNumberSeen(quint8 number);
    // A frame was appended to the queue.
    void frameQueued();

private:
    // Takes what it can from the head of the buffer; false when it must wait for bytes.
    bool takeOne();
    void completeFrame(const QByteArray &raw, const QByteArray &frame, bool wellFormed);
    void dropBytes(qsizetype count);

    CipherKey key_;
    ReceiveSwitches switches_;
    QByteArray buffer_;
    std::deque<QByteArray> queue_;
    quint16 rx_ = 0;
    quint16 tx_ = 0;
    quint8 lastStatus_ = 0;
    bool parsing_ = false;
};
