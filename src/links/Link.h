#pragma once
// One interface for the three ways of reaching a reader (USB HID, a serial port, TCP).
// The send path and the window talk to whichever link is current through this interface
// and never test which kind it is; an operation that means nothing for a link is a
// do-nothing in that link (a serial port has no pause between reports, a socket has no
// pause after the start byte).
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

// Waits `ms` milliseconds while the event loop keeps running (the window's Delay).
using DelayFn = std::function<void(int ms)>;

// A nested event loop that quits on a single-shot timer: events are handled meanwhile and
// the thread sleeps. Used when the caller gives no Delay of its own.
void LinkDelay(int ms);

// How one frame is written. Each link uses the parts that apply to it.
struct WriteContext {
    DelayFn delay;                // pauses; empty: LinkDelay
    int pauseAfterStartByte = 0;  // serial: pause between the start byte and the rest (eWait1)
    int pauseAfterEachReport = 0; // USB: pause after each output report (eWait2)
    int pauseAfterWrite = 0;      // IP: pause after the write (eWait2)
    bool listageRunning = false;  // USB: a refused report is not reported in the main log
    // IP: the socket is not connected; connect it to `address` (the window's ConnectSocket)
    // and say whether it worked.
    std::function<bool()> connect;
    QString address;
    // IP: a send failure ends the routine and is handed back instead of being logged
    // ("erreur tcp "); used by the send without wait.
    bool reportSendErrorToCaller = false;
    // The frame as an error line may show it (a secret masked); empty: the frame itself.
    QByteArray shownFrame;
};

// Outcome of a write, for callers that want it (the send without wait).
struct WriteResult {
    bool written = false; // the whole frame went to the link
    QString error;        // IP only, with reportSendErrorToCaller: the send failure
};

class Link : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Link() override = default;

    // The link can carry a frame right now (port open, reader present, socket connected).
    virtual bool isOpen() const = 0;
    // Closes the port, frees the device, closes the socket.
    virtual void close() = 0;
    virtual WriteResult write(const QByteArray &frame, const WriteContext &context) = 0;
    // The main-log line of the answer time-out for this link.
    virtual QString timeoutMessage() const = 0;

signals:
    // Received bytes, in arrival order, ready for the receive path.
    void received(const QByteArray &piece);
    void debugLine(const QString &line);
    void mainLine(const QString &line);
    // The port opened or closed, the socket connected or closed, the reader came or went.
    void openChanged(bool open);
};
