// The response dispatcher: takes the received frames from the head of the queue one by one
// and acts on each by its INS. It may be entered again from inside itself (a handler it
// starts sends commands, and every command dispatches at its end): each run takes a frame
// off the queue before handling it, so every frame is handled exactly once, by whichever
// run reaches it first.
#include "readers/AnswerFrame.h"
#include "shell/TfPrincipale.h"

#include "protocol/Conversions.h"
#include "protocol/Tables.h"

QString readers::HexByte(int value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

using readers::HexByte;

void TfPrincipale::DispatchAnswers()
{
    if (send.firmwareTransfer)
        return;
    ++readers.dispatchDepth;
    while (!recv.queue.isEmpty()) {
        const QByteArray frame = recv.queue.takeFirst();
        if (!HandleAnswer(frame))
            break;
    }
    --readers.dispatchDepth;
    send.firmwareTransfer = false;
}

bool TfPrincipale::HandleAnswer(const QByteArray &frame)
{
    const AnswerFrame f(frame);
    if (!f.valid()) {
        LogDebug(QStringLiteral("-erreur reception : ") + BytesToColonHex(frame));
        return true;
    }
    const quint8 s = f.status();
    send.answerOk = IsSuccessStatus(s);
    if (!send.answerOk && s != kStatusNoCard && f.ins() != 0x15) {
        LogMain(QStringLiteral("erreur: $") + HexByte(s));
        LogDebug(QStringLiteral("-erreur:") + StatusMessage(s) + QStringLiteral(" {") +
                 BytesToColonHex(frame) + u'}');
    }
    const bool ok = send.answerOk;

    switch (f.ins()) {
    case 0x01:
    case 0x14:
    case 0x34:
    case 0x37:
    case 0x64:
    case 0xA4:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xD0:
    case 0xD1:
        return true;
    case 0x11:
        return MemoryReadAnswer(f);
    case 0x15:
        if (!ok)
            return false;
        readers.answerData = f.data();
        return true;
    case 0x16:
        CardEvent(frame, s);
        return true;
    case 0x17:
        CardRemovedEvent(frame);
        return true;
    case 0x18:
        FmiCountersEvent(frame);
        return true;
    case 0x1B:
        if (!ok)
            return false;
        BarcodeEvent(frame, s);
        return true;
    case 0x1C:
        if (!ok)
            return false;
        BluetoothEvent(frame, s);
        return true;
    case 0x20:
        LogDebug(QStringLiteral("carte encodée ($") + HexByte(s) + u')');
        return true;
    case 0x28:
        if (readers.identity.kind == KIND_MINI)
            LogDebug(QStringLiteral("-infos rf : ") + BytesToColonHex(f.data()));
        readers.answerData = f.data();
        return true;
    case 0x35:
        BootloaderAnswer(f);
        return true;
    case 0x54:
    case 0x55:
        return ListageAnswer(f);
    case 0xA1:
        MemoryWriteTestAnswer(f);
        return true;
    case 0xA8:
    case 0xAC:
        readers.answerData = f.data();
        return true;
    case 0xA9:
        if (!ok)
            LogMain(QStringLiteral("Erreur écriture configuration"));
        return true;
    case 0xD7:
        if (!ok)
            return false;
        LogDebug(QStringLiteral("-Numérotation lecteur ") + BytesToColonHex(f.data()));
        return true;
    case 0xE0:
        SynchronisationAnswer(f);
        return true;
    default:
        LogDebug(QStringLiteral("-**** Données non gérées. ****   INS = $") + HexByte(f.ins()));
        return true;
    }
}
