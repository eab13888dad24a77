#pragma once
// The response dispatcher: takes the received frames from the head of the queue one by one,
// judges each by its own status (the status rule and its log lines) and hands it to the
// handlers that the subsystems registered for its INS. It knows no subsystem: each one
// registers the instructions it sends and the events it decodes.
//
// It may be entered again from inside itself (a handler sends a command, and every command
// dispatches at its end): each run takes a frame off the queue before handling it, so every
// frame is handled exactly once, by whichever run reaches it first.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <initializer_list>

#include "engine/AnswerFrame.h"

namespace engine {

class Logs;

// The frames waiting for the dispatcher (the receive path's queue).
class FrameQueue {
public:
    virtual ~FrameQueue() = default;
    virtual bool hasFrames() const = 0;
    virtual QByteArray takeFrame() = 0;
};

// What a handler did with its frame: go on with the next frame, stop the dispatcher (the
// frames left wait for its next run), or pass the frame to the next handler of its INS.
enum class Step { Next, Stop, Pass };

// `ok`: the frame's status is a success (0x90 to 0x9F).
using AnswerHandler = std::function<Step(const AnswerFrame &frame, bool ok)>;

// Where a handler stands among the handlers of its instruction.
enum class Order { First, Middle, Last };

class AnswerRouter : public QObject {
    Q_OBJECT
public:
    explicit AnswerRouter(Logs &logs, QObject *parent = nullptr);

    void setQueue(FrameQueue *queue) { queue_ = queue; }

    // Registers a handler for these instructions. The handlers of one instruction are
    // tried by their order, then in the order they were registered, until one does not pass.
    void handle(std::initializer_list<quint8> instructions, const AnswerHandler &handler,
                Order order = Order::Middle);
    // Instructions whose answers need nothing beyond the status rule.
    void acknowledge(std::initializer_list<quint8> instructions);

    // Runs over the queued frames. Does nothing during a firmware transfer; ends it.
    void DispatchAnswers();

    // While set, the dispatcher does nothing (the firmware transfer judges its own
    // answers); the next run clears it.
    bool firmwareTransfer() const { return firmwareTransfer_; }
    void setFirmwareTransfer(bool on) { firmwareTransfer_ = on; }

    // How many runs are in progress.
    int depth() const { return depth_; }
    // Runs nested deeper than this leave the frames to the runs in progress.
    static constexpr int kMaxNestedRuns = 8;

signals:
    // A run stopped with frames still queued: they wait for the next run.
    void framesLeft();

private:
    // Handles one frame; false when the dispatcher must stop.
    bool handleFrame(const QByteArray &frame);

    Logs &logs_;
    FrameQueue *queue_ = nullptr;
    struct Registered {
        Order order;
        AnswerHandler handler;
    };
    QHash<quint8, QList<Registered>> handlers_;
    bool firmwareTransfer_ = false;
    int depth_ = 0;
};

} // namespace engine
