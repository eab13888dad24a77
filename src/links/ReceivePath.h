#pragma once
// The receive path: gathers the pieces of bytes that the links deliver, cuts them into
// answer frames, checks them, removes the protection and queues every good frame for the
// response dispatcher. It owns the receive buffer, the received-frame queue, the protection
// session values RX and TX and the last status; it knows nothing about the window.
//
// Every well-formed frame the reader sent reaches the queue (kMaxQueuedFrames at most), in
// order: when one piece holds several frames they are all taken, and bytes that cannot
// start a frame are skipped up to the next start byte (logged as a reception error). The
// buffer holds at most one partial frame, so it never grows without bound.
//
// Bytes come from sources: the links (source 0) and the connections of the server, each
// with its own partial frame, so that the bytes of one connection never complete or cut
// the frame of another; complete frames from all of them join the one queue in order.
//
// Single-threaded: call parseIncoming() on the thread that owns the object (links that read
// on their own threads hand their bytes over with queued signals).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <set>

#include "engine/AnswerRouter.h"
#include "protocol/Cipher.h"

// The log and protection switches the receive path reads (window check boxes).
struct ReceiveSwitches {
    bool logPieces = false;   // "LogDev2": every raw piece
    bool logDetailed = false; // "LogDev1": each complete frame with the session counter
    bool logInOut = true;     // "log in/out": frames in
    bool protection = true;   // "Resynchro auto": answers are unprotected
};

class ReceivePath : public QObject, public engine::FrameQueue {
    Q_OBJECT
public:
    explicit ReceivePath(QObject *parent = nullptr);

    void setKey(const CipherKey &key) { key_ = key; }
    ReceiveSwitches &switches() { return switches_; }
    const ReceiveSwitches &switches() const { return switches_; }
    // Reads the switches afresh for every piece (the window's check boxes); replaces
    // switches() while set.
    void setSwitchSource(std::function<ReceiveSwitches()> source) { switchSource_ = std::move(source); }

    // One piece of received bytes, in arrival order (may be empty), from the links or from
    // another source (a server connection, its number).
    void parseIncoming(const QByteArray &piece) { parseIncomingFrom(piece, kLinks); }
    void parseIncomingFrom(const QByteArray &piece, int source);
    // The source is gone: its partial frame is dropped.
    void forgetSource(int source);
    static constexpr int kLinks = 0;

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
    bool hasFrames() const override { return !queue_.isEmpty(); }
    qsizetype queuedCount() const { return queue_.size(); }
    QByteArray takeFrame() override;
    const QList<QByteArray> &queue() const { return queue_; }
    void clearQueue() { queue_.clear(); }
    // Queues a frame as if it had just been received and checked (the server's messages,
    // the tests of the dispatcher).
    void queueFrame(const QByteArray &frame);

    // Raw bytes of the links still waiting to become a frame; of another source.
    const QByteArray &buffer() const { return buffer_; }
    QByteArray sourceBuffer(int source) const;
    void clearBuffer();

    // Longest raw frame: LEN 255 gives 261 bytes unstuffed, every byte after the start byte
    // possibly stuffed into two.
    static constexpr int kLongestRawFrame = 1 + 2 * 260;
    // Most frames the queue holds. The dispatcher takes them at every answer and when the
    // program is idle, so it holds a handful; a peer that floods frames faster than they
    // are taken finds it full: the oldest frame is then dropped (and logged), the newest,
    // which may answer the command that waits, is kept.
    static constexpr qsizetype kMaxQueuedFrames = 1024;

signals:
    void debugLine(const QString &line);
    // A complete frame arrived, well formed or not.
    void answerReceived();
    // A complete frame that is not queued: a checksum error, a lost protection session
    // (status 0x53, or an answer that does not decipher). `status` is 0 when unknown.
    void frameDropped(quint8 status);
    // The reader or the tool lost the protection session: resynchronise.
    void sessionLost();
    // The number of the reader that sent a complete, well-formed frame.
    void readerNumberSeen(quint8 number);
    // A frame was appended to the queue.
    void frameQueued(const QByteArray &frame);

private:
    // Takes what it can from the head of the buffer; false when it must wait for bytes.
    bool takeOne();
    void completeFrame(const QByteArray &raw, const QByteArray &frame, bool wellFormed);
    // Appends to the queue within kMaxQueuedFrames.
    void enqueue(const QByteArray &frame);
    void dropBytes(qsizetype count);

    CipherKey key_;
    ReceiveSwitches switches_;
    std::function<ReceiveSwitches()> switchSource_;
    ReceiveSwitches current_; // the switches of the piece being parsed
    QByteArray buffer_;
    // The other sources' partial frames (node-based: a buffer stays where it is while
    // another source is added during a parse), those with bytes to parse, and the buffer
    // being parsed.
    std::map<int, QByteArray> sourceBuffers_;
    std::set<int> toParse_;
    std::set<int> forgotten_;
    QByteArray *parsed_ = &buffer_;
    QList<QByteArray> queue_;
    quint16 rx_ = 0;
    quint16 tx_ = 0;
    quint8 lastStatus_ = 0;
    bool parsing_ = false;
};
