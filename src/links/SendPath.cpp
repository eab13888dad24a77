// The send path: SendCommand (frame, write, wait for the answer, response time, pauses,
// dispatch), SendCommandNoWait, FillCommandFields and the response-time measurement.
#include <QElapsedTimer>
#include <QEventLoop>

#include "links/AutoAdjust.h"
#include "links/Tdm01.h"
#include "platform/Delay.h"
#include "platform/Settings.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"
#include "shell/TfPrincipale.h"

namespace {

// A decimal text as a byte: its value modulo 256, however long the text.
quint8 DecimalByte(const QString &digits)
{
    quint32 value = 0;
    for (QChar c : digits)
        if (c.isDigit())
            value = (value * 10 + quint32(c.digitValue())) % 256;
    return quint8(value);
}

} // namespace

qint64 TfPrincipale::Chrono()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1000000;
}

void TfPrincipale::RecordChrono(quint8 ins, qint64 ms)
{
    if (cbLogChrono.checked())
        dm.JvMemoryData1.record(send.linkKind, ins, ms);
}

void TfPrincipale::SetAnswerReceived()
{
    send.answerReceived = true;
    emit dm.answerReceivedSet();
}

bool TfPrincipale::WaitForAnswer()
{
    if (send.answerReceived)
        return true;
    // Sleeps in the event loop until the receive path or the time-out raises the flag.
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

WriteContext TfPrincipale::LinkWriteContext(bool withPauses)
{
    WriteContext c;
    c.delay = [this](int ms) { Delay(ms); };
    c.pauseAfterStartByte = eWait1.value();
    if (withPauses) {
        c.pauseAfterEachReport = eWait2.value();
        c.pauseAfterWrite = eWait2.value();
    }
    c.listageRunning = links.listageRunning;
    c.address = eAddrIpLect.text();
    c.connect = [this, address = c.address] { return ConnectSocket(address); };
    return c;
}

TfPrincipale::OutgoingFrame TfPrincipale::BuildOutgoingFrame(const QString &num, const QString &ins,
                                                            const QString &P1, const QString &P2,
                                                            const QString &P3, bool noData, quint16 &session)
{
    const QByteArray address(1, char(DecimalByte(num)));
    QByteArray command;
    command.append(char(HexToByte(ins)))
        .append(char(HexToByte(P1)))
        .append(char(HexToByte(P2)))
        .append(char(DecimalByte(P3)));
    if (!noData)
        command.append(ColonHexToBytes(eData.text()));
    OutgoingFrame out;
    out.plain = EncodeFrame(address + command);
    if (cbLogDbg.checked())
        LogDebug(QStringLiteral(">> ") + BytesToColonHex(out.plain));

    const bool protect = cbSynchro.checked() && (command.at(3) != 0 || ins == QLatin1String("E0"));
    if (protect) {
        command = ProtectCommand(command, session, ToolSettings::current().key, dm.random());
        if (command.isEmpty())
            return out;
    }
    out.frame = EncodeFrame(address + command);
    if (cbLogDev.checked())
        LogDebug(QStringLiteral("->") + QString::number(session) + QStringLiteral("> ") +
                 BytesToColonHex(out.frame));
    else if (cbLogDbg.checked() && protect)
        LogDebug(QStringLiteral(">#> ") + BytesToColonHex(out.frame));
    return out;
}

void TfPrincipale::SendCommand(const QString &num, const QString &start, const QString &ins,
                               const QString &p1, const QString &p2, const QString &p3, bool noData)
{
    send.answerOk = false;
    send.udpMode = false;
    send.lastStatus = 0;
    send.answerReceived = false;
    dm.TimerTimeOut.setEnabled(false);
    send.busy = true;
    if (send.firmwareTransfer)
        Delay(100);

    const QString P1 = FilterDigits(p1, true);
    const QString P2 = FilterDigits(p2, true);
    const QString P3 = FilterDigits(p3, false);
    if (num.isEmpty() || start.isEmpty() || ins.isEmpty() || P1.isEmpty() || P2.isEmpty() || P3.isEmpty()) {
        LogDebug(QStringLiteral("P1 P2 P3 empty ") + P1 + u'.' + P2 + u'.' + P3);
        send.busy = false;
        return;
    }

    const quint8 insByte = HexToByte(ins);
    const OutgoingFrame out = BuildOutgoingFrame(num, ins, P1, P2, P3, noData, send.rx);

    send.chronoStart = Chrono();
    dm.TimerTimeOut.setEnabled(true);
    if (out.frame.isEmpty())
        // Too much data for a protected frame: nothing can be sent.
        LogDebug(QStringLiteral("erreur envoi (") + BytesToColonHex(out.plain) + u')');
    else if (Link *link = dm.linkFor(send.linkKind))
        link->write(out.frame, LinkWriteContext(true));

    const bool quitting = !WaitForAnswer();
    send.busy = false;
    send.chrono = Chrono() - send.chronoStart;
    lChrono.setCaption(QString::number(send.chrono) + QStringLiteral(" ms"));
    RecordChrono(insByte, send.chrono);
    if (quitting)
        return;

    if (cbAutoAdj.checked()) {
        const AutoAdjustResult r = AutoAdjust(send.chrono, send.chronoMax);
        send.chronoMax = r.maximum;
        eWait2.setValue(r.wait2);
        eWait3.setValue(r.wait3);
        if (shell.advanced)
            MemoDebug.append(QStringLiteral("Chrono:%1;max:%2;wait2:%3;wait3:%4")
                                 .arg(send.chrono)
                                 .arg(send.chronoMax)
                                 .arg(eWait2.value())
                                 .arg(eWait3.value()));
    }
    if (eWait3.value() > 0)
        Delay(eWait3.value());
    if (!send.firmwareTransfer && !recv.queue.isEmpty())
        DispatchAnswers();
}

bool TfPrincipale::SendCommandNoWait(const QString &num, const QString &start, const QString &ins,
                                     const QString &p1, const QString &p2, const QString &p3, bool noData)
{
    Q_UNUSED(start);
    send.answerOk = false;
    send.udpMode = false;
    send.answerReceived = false;
    dm.TimerTimeOut.setEnabled(false);
    send.busy = true;

    const QString P1 = FilterDigits(p1, true);
    const QString P2 = FilterDigits(p2, true);
    const QString P3 = FilterDigits(p3, false);
    // Consecutive sends stay one session value apart even when no answer came in between.
    quint16 session = qMax(send.rx, send.tx);
    const OutgoingFrame out = BuildOutgoingFrame(num, ins, P1, P2, P3, noData, session);

    WriteResult written;
    if (out.frame.isEmpty()) {
        // Too much data for a protected frame: nothing can be sent.
        LogDebug(QStringLiteral("erreur envoi (") + BytesToColonHex(out.plain) + u')');
    } else if (Link *link = dm.linkFor(send.linkKind)) {
        WriteContext context = LinkWriteContext(false);
        context.reportSendErrorToCaller = true;
        written = link->write(out.frame, context);
    }
    send.tx = quint16(session + 1);
    send.busy = false;
    if (!written.error.isEmpty()) {
        LogDebug(QStringLiteral("erreur tcp ") + written.error);
        return false;
    }
    return true;
}

void TfPrincipale::FillCommandFields(const QString &colonHex)
{
    const QByteArray bytes = ColonHexToBytes(colonHex);
    const auto byteText = [&](int i) { return i < bytes.size() ? BytesToHex(bytes.mid(i, 1)) : QString(); };
    ui::Edit *fields[] = {&eIns, &eP1, &eP2, &eP3};
    for (int i = 0; i < 4; ++i)
        fields[i]->setText(byteText(i));
    eData2.setText(BytesToColonHex(bytes.mid(4)));
}
