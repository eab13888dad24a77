// The card jobs that change a card in one go: "Raz" (the card reset), "RAZ Casier" (the
// locker reset) and the reader's own encoding ("Encoder carte", "Désencoder"); and the
// reason of a step the reader did not confirm.
#include <QStringList>

#include "cards/CardData.h"
#include "cards/CardJobs.h"
#include "cards/CardsPanel.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"

namespace cards {

// A time-out arrives as not received with status 0. Any other answer is a refusal and shows its
// status in hex, for example 0x81 as "$81". The status message is appended only when it is not
// empty and does not start with "code ".
QString StepFailure(const QString &step, const engine::Answer &answer)
{
    // An unreadable frame (a lost protection session) has a status, a time-out none.
    if (!answer.received && answer.status == 0)
        return step + QStringLiteral(" : pas de réponse du lecteur");
    const QString message = StatusMessage(answer.status);
    QString text = step + QStringLiteral(" : refus du lecteur, statut $") + HexByte(answer.status);
    if (!message.isEmpty() && !message.startsWith(QStringLiteral("code ")))
        text += QStringLiteral(" (%1)").arg(message);
    return text;
}

// Each block number times 16 gives its address in hex: blocks [0, 4, 5] with serialRefused give
// "$40 $50", and without it "$00 $40 $50". An empty list gives an empty text.
QString FailedBlocksText(const QList<int> &blocks, bool serialRefused)
{
    QStringList texts;
    for (int b : blocks)
        if (b != 0 || !serialRefused)
            texts << u'$' + HexByte(b * 16);
    return texts.join(u' ');
}

// The three zero writes stop at the first refusal, so later blocks and the undo are not attempted.
// The progress is stepped after each command, even a failed one, which gives four steps on
// success. The undo is INS 0x21 with both parameters 0.
CardErase CardsPanel::EraseCard()
{
    CardErase job;
    if (!CardThere(job))
        return job;
    for (int address : {0x10, 0x20, 0x30}) {
        const engine::Answer answer = WriteCard(address, QByteArray(16, '\0'));
        readProgress().stepIt();
        if (!answer.ok) {
            job.fail(StepFailure(QStringLiteral("effacement en $%1").arg(HexByte(address)), answer));
            return job;
        }
    }
    const engine::Answer undo = SendToReader(0x21, 0, 0);
    readProgress().stepIt();
    if (undo.ok)
        job.succeed();
    else
        job.fail(StepFailure(QStringLiteral("désencodage (instruction $21)"), undo));
    return job;
}

LockerReset CardsPanel::ResetLocker()
{
    LockerReset job;
    // A busy port gets one more chance after Delay(250) before the job is refused.
    if (port().busy()) {
        Delay(250);
        if (port().busy()) {
            job.fail(QStringLiteral("une commande est déjà en cours"));
            return job;
        }
    }
    if (!selection().PrepareReaderLink()) {
        job.fail(QStringLiteral("liaison avec le lecteur impossible"));
        return job;
    }
    if (!CardThere(job))
        return job;
    const engine::Answer written = WriteCard(kLockerAddress, QByteArray(3, '\0'));
    if (!written.ok) {
        job.fail(StepFailure(QStringLiteral("écriture du casier en $C0"), written));
        return job;
    }
    Delay(150);
    // The answer is shown by the memory read answers (" casier #libre").
    state.lockerNumber = -1;
    const engine::Answer read = ReadCard(kLockerAddress, 3);
    Delay(150);
    if (!read.ok || read.data.size() < 3) {
        job.fail(StepFailure(QStringLiteral("relecture du casier en $C0"), read));
        return job;
    }
    job.lockerBlock = read.data.left(3);
    // The first two bytes are read as a big-endian number: 0x01 0x2C gives 300.
    job.lockerAfter = quint8(job.lockerBlock[0]) * 256 + quint8(job.lockerBlock[1]);
    // Success needs all three bytes read back as zero, not only a confirmed write.
    if (job.lockerBlock != QByteArray(3, '\0')) {
        job.fail(QStringLiteral("casier non remis à zéro : la carte garde %1")
                     .arg(BytesToSeparatedHex(job.lockerBlock, u' ')));
        return job;
    }
    job.succeed();
    return job;
}

ReaderEncoding CardsPanel::EncodeOnReader(bool encode)
{
    ReaderEncoding job;
    // A busy port refuses this job at once, without the retry of ResetLocker.
    if (port().busy()) {
        job.fail(QStringLiteral("une commande est déjà en cours"));
        return job;
    }
    if (!selection().PrepareReaderLink()) {
        job.fail(QStringLiteral("liaison avec le lecteur impossible"));
        return job;
    }
    if (!CardThere(job))
        return job;
    const quint8 ins = encode ? 0x20 : 0x21;
    const engine::Answer answer = SendToReader(ins, 0, 0);
    // The status is kept whether or not the answer is a success, so a refusal still carries it.
    job.status = answer.status;
    if (answer.ok)
        job.succeed();
    else
        job.fail(StepFailure(encode ? QStringLiteral("encodage (instruction $20)")
                                    : QStringLiteral("désencodage (instruction $21)"),
                             answer));
    return job;
}

} // namespace cards
