#include "engine/Command.h"

#include "engine/AnswerFrame.h"
#include "protocol/Tables.h"

namespace engine {

bool Answers(const QByteArray &frame, const Command &command)
{
    const AnswerFrame f(frame);
    if (!f.valid())
        return false;
    const bool fromReader = command.reader == 0 || f.number() == quint8(command.reader);
    if (!fromReader)
        return false;
    if (f.ins() == command.ins || IsRefusalStatus(f.status()))
        return true;
    // A command relayed to the antenna comes back as the answer to the relayed command.
    return command.ins == 0xA6 && !command.data.isEmpty() && f.ins() == quint8(command.data.at(0));
}

Answer AnswerFrom(const QByteArray &frame)
{
    const AnswerFrame f(frame);
    Answer a;
    a.received = f.valid();
    a.status = f.status();
    a.ok = a.received && IsSuccessStatus(a.status);
    a.data = f.data();
    a.frame = frame;
    return a;
}

} // namespace engine
