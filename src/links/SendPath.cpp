// The send path: Send (frame, write, wait for the answer to that command, response time,
// pauses, dispatch), SendNoWait and the response-time measurement.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopedValueRollback>

#include "links/AutoAdjust.h"
#include "links/LinksPanel.h"
#include "links/Tdm01.h"
#include "platform/Delay.h"
#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"

namespace links {

qint64 LinksPanel::Chrono()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1000000;
}

void LinksPanel::RecordChrono(quint8 ins, qint64 ms)
{
    if (cbLogChrono.checked())
        dm.JvMemoryData1.record(send.linkKind, ins, ms);
}

void LinksPanel::EndWait(const engine::Answer &answer)
{
    dm.TimerTimeOut.setEnabled(false);
    waiting_ = false;
    lastAnswer_ = answer;
    send.answerReceived = true;
    emit dm.answerReceivedSet();
}

void LinksPanel::FrameQueued(const QByteArray &frame)
{
    // Only the answer to the command ends its wait; other frames (card events, passages)
    // wait in the queue and are dispatched on their own.
    if (waiting_ && engine::Answers(frame, pending_))
        EndWait(engine::AnswerFrom(frame));
}

void LinksPanel::FrameDropped(quint8 status)
{
    // A frame that cannot be read may be the answer: the command has failed.
    if (!waiting_)
        return;
    engine::Answer failed;
    failed.status = status;
    EndWait(failed);
}

bool LinksPanel::WaitForAnswer()
{
    if (send.answerReceived)
        return true;
    // Sleeps in the event loop until the answer, an unreadable frame or the time-out.
    NestedWaitScope scope;
    constexpr int kRaised = 1;
    QEventLoop loop;
    const auto raised = connect(&dm, &Tdm01::answerReceivedSet, &loop, [&loop] { loop.exit(kRaised); });
    bool quit = false;
    while (!send.answerReceived && !quit)
        quit = loop.exec() != kRaised;
    disconnect(raised);
    return !quit;
}

void LinksPanel::setAnswerTimeout(int ms)
{
    dm.TimerTimeOut.setInterval(ms);
}

WriteContext LinksPanel::LinkWriteContext(bool withPauses)
{
    WriteContext c;
    c.delay = [](int ms) { Delay(ms); };
    c.pauseAfterStartByte = eWait1.value();
    if (withPauses) {
        c.pauseAfterEachReport = eWait2.value();
        c.pauseAfterWrite = eWait2.value();
    }
    c.listageRunning = selection().listageRunning();
    // A socket that is not connected connects to the reader address field.
    c.address = eAddrIpLect.text();
    c.connect = [this, address = c.address] { return ConnectSocket(address); };
    return c;
}

namespace {

// Reader address, then INS P1 P2 P3 and the data.
QByteArray PlainBody(const engine::Command &command)
{
    QByteArray plain;
    plain.reserve(5 + command.data.size());
    plain.append(char(quint8(command.reader)))
        .append(char(command.ins))
        .append(char(command.p1))
        .append(char(command.p2))
        .append(char(command.P3()))
        .append(command.data);
    return plain;
}

// What the logs show of the plain frame, a secret's bytes as '*'.
QByteArray ShownPlainFrame(const engine::Command &command, const QByteArray &plain)
{
    return command.secret ? EncodeFrame(plain.left(5) + QByteArray(command.data.size(), '*'))
                          : EncodeFrame(plain);
}

} // namespace

bool LinksPanel::Protects(const engine::Command &command) const
{
    return cbSynchro.checked() && (command.P3() != 0 || command.ins == kInsSync);
}

QString LinksPanel::RefuseTooLong(const engine::Command &command)
{
    constexpr int kMaxP3 = 255;
    const qsizetype size = command.data.size();
    QString why;
    // Data whose length P3 cannot count (it wraps to 0) would go protected all the same.
    const bool protect = Protects(command) || (cbSynchro.checked() && size > 0);
    if (protect && size > kMaxProtectedCommandData)
        why = QStringLiteral("%1 octets de données, une trame protégée en porte %2 au plus")
                  .arg(size)
                  .arg(kMaxProtectedCommandData);
    else if (command.p3 < 0 && size > kMaxP3)
        why = QStringLiteral("%1 octets de données, une trame en porte %2 au plus").arg(size).arg(kMaxP3);
    if (why.isEmpty())
        return why;
    const QString line = QStringLiteral("Commande %1 non envoyée : %2").arg(HexByte(command.ins), why);
    LogMain(line);
    LogDebug(line);
    LogDebug(ColonHexLine(u"erreur envoi (", ShownPlainFrame(command, PlainBody(command))) + u')');
    return why;
}

LinksPanel::OutgoingFrame LinksPanel::BuildOutgoingFrame(const engine::Command &command, quint16 &session)
{
    const QByteArray plain = PlainBody(command);
    const bool protect = Protects(command);
    OutgoingFrame out;
    // Encoded only when a log line or an error shows it.
    const auto showPlain = [&] {
        if (out.shownPlain.isEmpty())
            out.shownPlain = ShownPlainFrame(command, plain);
    };
    if (cbLogDbg.checked()) {
        showPlain();
        LogDebug(ColonHexLine(u">> ", out.shownPlain));
    }

    if (!protect) {
        out.frame = EncodeFrame(plain);
        if (command.secret) {
            showPlain();
            out.shownFrame = out.shownPlain;
        } else {
            out.shownFrame = out.frame;
        }
        if (cbLogDev.checked()) {
            showPlain();
            LogDebug(ColonHexLine(QStringLiteral("->%1> ").arg(session), out.shownPlain));
        }
        return out;
    }
    const QByteArray body = ProtectCommand(plain.mid(1), session, ToolSettings::current().key, dm.random());
    if (body.isEmpty()) {
        showPlain(); // for the error line of the caller
        return out;
    }
    out.frame = EncodeFrame(plain.left(1) + body);
    // Of a secret's protected frame, only INS P1 P2 P3 are shown.
    constexpr qsizetype kHeader = 4;
    out.shownFrame =
        command.secret
            ? EncodeFrame(plain.left(1) + body.left(kHeader) + QByteArray(body.size() - kHeader, '*'))
            : out.frame;
    if (cbLogDev.checked())
        LogDebug(ColonHexLine(QStringLiteral("->%1> ").arg(session), out.shownFrame));
    else if (cbLogDbg.checked())
        LogDebug(ColonHexLine(u">#> ", out.shownFrame));
    return out;
}

engine::Answer LinksPanel::Send(const engine::Command &command)
{
    // Data that no frame can carry are refused at once, before the link is touched: the
    // reader would never see the command and the technician would wait for a time-out.
    if (const QString why = RefuseTooLong(command); !why.isEmpty()) {
        lastAnswer_ = {};
        lastAnswer_.refusal = why;
        return lastAnswer_;
    }
    // The connection dropped since the last command (a cut, the reader or its module
    // restarting): the reader may have counted a frame that never arrived whole, or lost the
    // session, and a command protected with a session value out of step can be deciphered
    // into other bytes without the reader noticing. The session is set up again over the new
    // connection before the next command to the reader. That synchronisation belongs to the
    // command: it starts no other job (the readout that follows a synchronisation would
    // refill the window in the middle of the job that sent the command).
    // A connection attempt that failed here is not made again by the link: the command
    // waits for its time-out ("ip non connecté").
    // The links are lent to another tool's job: nothing goes out.
    if (links.lent) {
        LogMain(QStringLiteral("commande non envoyée : liaison occupée (%1)").arg(links.lentTo));
        lastAnswer_ = {};
        return lastAnswer_;
    }
    // Another tool spoke to the reader while the links were lent: its session is set up
    // again the same way.
    bool connectionFailed = false;
    const bool reconnect = send.linkKind == LINK_IP && !IpSocketConnected();
    if ((reconnect || links.resyncBeforeNext) && cbSynchro.checked() && command.ins != 0xE0 &&
        command.reader != 0 && !send.busy) {
        if (!reconnect || ConnectSocket(eAddrIpLect.text())) {
            links.resyncBeforeNext = false;
            const QScopedValueRollback quiet(synchronisingForCommand_, true);
            Synchronise(command.reader);
        } else {
            connectionFailed = true;
        }
    }

    send.udpMode = false;
    dm.receivePath.setLastStatus(0);
    send.answerReceived = false;
    lastAnswer_ = {};
    dm.TimerTimeOut.setEnabled(false);
    send.busy = true;
    if (router().firmwareTransfer())
        Delay(100);

    if (!command.invalid.isEmpty()) {
        LogDebug(command.invalid);
        send.busy = false;
        return lastAnswer_;
    }

    quint16 session = dm.receivePath.rx();
    const OutgoingFrame out = BuildOutgoingFrame(command, session);
    dm.receivePath.setRx(session);

    pending_ = command;
    waiting_ = true;
    send.chronoStart = Chrono();
    dm.TimerTimeOut.setEnabled(true);
    if (out.frame.isEmpty())
        // Too much data for a protected frame: nothing can be sent.
        LogDebug(ColonHexLine(u"erreur envoi (", out.shownPlain) + u')');
    else if (Link *link = dm.linkFor(send.linkKind)) {
        WriteContext context = LinkWriteContext(true);
        context.shownFrame = out.shownFrame;
        if (connectionFailed)
            context.connect = [] { return false; };
        link->write(out.frame, context);
    }

    const bool quitting = !WaitForAnswer();
    waiting_ = false;
    send.busy = false;
    send.chrono = Chrono() - send.chronoStart;
    lChrono.setCaption(QString::number(send.chrono) + QStringLiteral(" ms"));
    // Only an answer gives a response time: a time-out, or a frame that never went out, none.
    if (lastAnswer_.received)
        RecordChrono(command.ins, send.chrono);
    if (quitting)
        return lastAnswer_;

    if (cbAutoAdj.checked()) {
        const AutoAdjustResult r = AutoAdjust(send.chrono, send.chronoMax);
        send.chronoMax = r.maximum;
        eWait2.setValue(r.wait2);
        eWait3.setValue(r.wait3);
        if (mode().advanced)
            LogDebug(QStringLiteral("Chrono:%1;max:%2;wait2:%3;wait3:%4")
                         .arg(send.chrono)
                         .arg(send.chronoMax)
                         .arg(eWait2.value())
                         .arg(eWait3.value()),
                     true);
    }
    if (eWait3.value() > 0)
        Delay(eWait3.value());
    // The answer is copied: a command sent by a handler of the dispatcher has its own.
    const engine::Answer answer = lastAnswer_;
    if (!router().firmwareTransfer() && dm.receivePath.hasFrames())
        router().DispatchAnswers();
    lastAnswer_ = answer;
    return answer;
}

bool LinksPanel::SendNoWait(const engine::Command &command)
{
    if (links.lent) {
        LogMain(QStringLiteral("commande non envoyée : liaison occupée (%1)").arg(links.lentTo));
        return false;
    }
    if (!RefuseTooLong(command).isEmpty())
        return false;
    send.udpMode = false;
    send.answerReceived = false;
    lastAnswer_ = {};
    dm.TimerTimeOut.setEnabled(false);
    send.busy = true;

    // Consecutive sends stay one session value apart even when no answer came in between.
    ReceivePath &path = dm.receivePath;
    quint16 session = qMax(path.rx(), path.tx());
    const OutgoingFrame out = BuildOutgoingFrame(command, session);

    WriteResult written;
    if (out.frame.isEmpty()) {
        // Too much data for a protected frame: nothing can be sent.
        LogDebug(ColonHexLine(u"erreur envoi (", out.shownPlain) + u')');
    } else if (Link *link = dm.linkFor(send.linkKind)) {
        WriteContext context = LinkWriteContext(false);
        context.reportSendErrorToCaller = true;
        context.shownFrame = out.shownFrame;
        written = link->write(out.frame, context);
    }
    send.busy = false;
    // The reader moves its session on only for a frame it received.
    if (written.written)
        path.setTx(quint16(session + 1));
    if (!written.error.isEmpty())
        LogDebug(QStringLiteral("erreur tcp ") + written.error);
    return written.written;
}

} // namespace links
