#include "engine/AnswerRouter.h"

#include "engine/Logs.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"

namespace engine {

AnswerRouter::AnswerRouter(Logs &logs, QObject *parent) : QObject(parent), logs_(logs) {}

void AnswerRouter::handle(std::initializer_list<quint8> instructions, const AnswerHandler &handler,
                          Order order)
{
    for (quint8 ins : instructions) {
        QList<Registered> &list = handlers_[ins];
        auto at = list.begin();
        while (at != list.end() && at->order <= order)
            ++at;
        list.insert(at, Registered{order, handler});
    }
}

void AnswerRouter::acknowledge(std::initializer_list<quint8> instructions)
{
    handle(instructions, [](const AnswerFrame &, bool) { return Step::Next; });
}

void AnswerRouter::DispatchAnswers()
{
    if (firmwareTransfer_ || !queue_)
        return;
    // Every handler that sends a command runs the dispatcher again at the command's end; a
    // flow of card events each answered with a strike would nest runs without end (and
    // overflow the stack). Past this depth the frames are left to the runs in progress.
    if (depth_ >= kMaxNestedRuns)
        return;
    ++depth_;
    while (queue_->hasFrames()) {
        if (!handleFrame(queue_->takeFrame()))
            break;
    }
    --depth_;
    firmwareTransfer_ = false;
    if (queue_->hasFrames())
        emit framesLeft();
}

bool AnswerRouter::handleFrame(const QByteArray &frame)
{
    const AnswerFrame f(frame);
    if (!f.valid()) {
        logs_.LogDebug(QStringLiteral("-erreur reception : ") + BytesToColonHex(frame));
        return true;
    }
    // Each frame is judged by its own status.
    const quint8 s = f.status();
    const bool ok = IsSuccessStatus(s);
    if (!ok && s != kStatusNoCard && f.ins() != 0x15) {
        // The status with its meaning: the technician need not look it up.
        logs_.LogMain(QStringLiteral("erreur: $") + HexByte(s) + QStringLiteral(" (") + StatusMessage(s) + u')');
        logs_.LogDebug(QStringLiteral("-erreur:") + StatusMessage(s) + QStringLiteral(" {") +
                       BytesToColonHex(frame) + u'}');
    }
    const auto found = handlers_.constFind(f.ins());
    if (found == handlers_.constEnd()) {
        logs_.LogDebug(QStringLiteral("-**** Données non gérées. ****   INS = $") + HexByte(f.ins()));
        return true;
    }
    // A copy: a handler may register others while it runs.
    const QList<Registered> handlers = *found;
    for (const Registered &r : handlers) {
        switch (r.handler(f, ok)) {
        case Step::Next:
            return true;
        case Step::Stop:
            return false;
        case Step::Pass:
            break;
        }
    }
    return true;
}

} // namespace engine
