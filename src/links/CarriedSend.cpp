// Commands carried by another transport than the links (the UDP datagrams by MAC address):
// the answer state, the protected form of the frame, the bytes received and the end of the
// command, as Send does them around its own write and wait.
#include "links/LinksPanel.h"
#include "links/Tdm01.h"
#include "platform/Settings.h"
#include "protocol/Codec.h"

namespace links {

void LinksPanel::BeginCarriedCommand(const engine::Command &command)
{
    send.udpMode = true;
    send.linkKind = LINK_NONE;
    dm.receivePath.setLastStatus(0);
    send.answerReceived = false;
    lastAnswer_ = {};
    dm.TimerTimeOut.setEnabled(false);
    send.busy = true;
    pending_ = command;
    waiting_ = true;
    send.chronoStart = Chrono();
}

QByteArray LinksPanel::ProtectedFrame(const engine::Command &command)
{
    if (!Protects(command))
        return {};
    QByteArray body;
    body.append(char(command.ins))
        .append(char(command.p1))
        .append(char(command.p2))
        .append(char(command.P3()))
        .append(command.data);
    quint16 session = dm.receivePath.rx();
    body = ProtectCommand(body, session, ToolSettings::current().key, dm.random());
    if (body.isEmpty())
        return {}; // too long to be protected: the plain form goes
    dm.receivePath.setRx(session);
    return EncodeFrame(QByteArray(1, char(quint8(command.reader))) + body);
}

void LinksPanel::CarriedBytes(const QByteArray &bytes)
{
    dm.ParseIncoming(bytes);
}

engine::Answer LinksPanel::EndCarriedCommand(qint64 elapsedMs)
{
    waiting_ = false;
    send.busy = false;
    send.chrono = elapsedMs;
    lChrono.setCaption(QString::number(send.chrono) + QStringLiteral(" ms"));
    // The response time of the instruction that answered.
    const quint8 ins = lastAnswer_.frame.size() > 2 ? quint8(lastAnswer_.frame[2]) : pending_.ins;
    if (lastAnswer_.received)
        RecordChrono(ins, elapsedMs);
    const engine::Answer answer = lastAnswer_;
    if (!router().firmwareTransfer() && dm.receivePath.hasFrames())
        router().DispatchAnswers();
    lastAnswer_ = answer;
    return answer;
}

void LinksPanel::StopPingSupervision()
{
    dm.TimerPing.setEnabled(false);
}

} // namespace links
