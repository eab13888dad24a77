// Card memory access: the presence command ("Carte?"), the commands the manual command menu
// prepares, and the full read and write of the card (the jobs, and the grid window's buttons
// that show them).
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStringList>

#include "cards/CardData.h"
#include "cards/CardsPanel.h"
#include "engine/CardWait.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "ui/Dialogs.h"

namespace cards {

namespace {

// 256 bytes in 16-byte blocks: 16 blocks, at 0x00, 0x10 ... 0xF0.
constexpr int kBlocks = kCardSize / 16;

// ", statut $81 (erreur protection carte)"; ", pas de réponse du lecteur" for 0.
QString StatusDetail(quint8 status)
{
    if (status == 0)
        return QStringLiteral(", pas de réponse du lecteur");
    // A status with no message, or only a generic "code ..." one, is shown as its hex alone;
    // otherwise the message follows in parentheses.
    const QString message = StatusMessage(status);
    return message.isEmpty() || message.startsWith(QStringLiteral("code "))
               ? QStringLiteral(", statut $%1").arg(HexByte(status))
               : QStringLiteral(", statut $%1 (%2)").arg(HexByte(status), message);
}

} // namespace

// The same object is the job that gets the failure reason and the record of status and type; it is
// marked successful only when the reader answered the presence command.
CardPresence CardsPanel::CheckCardPresent()
{
    CardPresence presence;
    if (CardThere(presence, &presence))
        presence.succeed();
    return presence;
}

// Status is recorded even without an answer, the card type only on success. A failure counts as
// "no card" only when the reader really replied with kStatusNoCard; silence or any other status
// gives a step failure reason, and callers stop on the result.
bool CardsPanel::CardThere(CardJob &job, CardPresence *presence)
{
    const engine::Answer answer = SendToReader(0x64, 0, 0);
    if (presence) {
        presence->status = answer.status;
        if (answer.ok)
            presence->type = CardTypeName(AnswerFrame(answer.frame)).name;
    }
    if (answer.ok)
        return true;
    job.noCard = answer.received && answer.status == kStatusNoCard;
    return job.fail(job.noCard ? QStringLiteral("aucune carte présente")
                               : StepFailure(QStringLiteral("présence carte"), answer));
}

// Polls every 200 ms; 1000LL keeps seconds * 1000 in 64 bits. With 3 seconds there are at most
// about 15 more checks, fewer since each takes time, and a false Delay ends the wait early.
CardPresence CardsPanel::WaitCardPresent(int seconds)
{
    QElapsedTimer clock;
    clock.start();
    CardPresence presence = CheckCardPresent();
    // Only "carte absente" is waited out: a reader that refuses or stays silent ends it.
    while (presence.noCard && clock.elapsed() < seconds * 1000LL) {
        if (!Delay(200))
            break;
        presence = CheckCardPresent();
    }
    return presence;
}

// Unlike CheckCardPresent, returns the raw answer without telling a missing card from a silent
// reader; the warning covers every failure.
engine::Answer CardsPanel::CardPresent(bool message)
{
    const engine::Answer answer = SendToReader(0x64, 0, 0);
    if (message && !answer.ok)
        dialogs().warning(QStringLiteral("Aucune carte présente"));
    return answer;
}

// A missing card gets a dialog, any other failure goes to the main log, and a successful job shows
// nothing.
void CardsPanel::ShowFailure(const CardJob &job)
{
    if (job.noCard)
        dialogs().warning(QStringLiteral("Aucune carte présente"));
    else if (!job.ok)
        LogMain(job.reason);
}

// The button stays disabled during the check; the scope guard enables it again on every way out.
void CardsPanel::bCartePresClick()
{
    bCartePres.setEnabled(false);
    const auto restore = qScopeGuard([this] { bCartePres.setEnabled(true); });
    if (CheckCardPresent().ok) {
        LogDebug(QStringLiteral("  carte présente"));
        LogMain(QStringLiteral("  carte présente"));
    } else {
        LogDebug(QStringLiteral("  pas de carte présente"));
        LogMain(QStringLiteral("  pas carte présente"));
    }
}

// Checks once before showing the wait dialog, then polls every 200 ms until a card answers, the
// dialog stops running or Delay fails. The dialog is closed on every path after it opens; the last
// answer is returned, not ok when the wait was stopped.
engine::Answer CardsPanel::WaitForCard(int ticks)
{
    engine::Answer answer = CardPresent(false);
    if (answer.ok)
        return answer;
    dialogs().showProgress(engine::CardWaitRequest(ticks));
    while (dialogs().progressRunning()) {
        if (!Delay(200))
            break;
        answer = CardPresent(false);
        if (answer.ok)
            break;
    }
    dialogs().closeProgress();
    return answer;
}

// Only puts the command text in the manual command menu; nothing is sent here.
void CardsPanel::Carte1Click()
{
    emit events().commandPrepared(QStringLiteral(":64:00:00:00"));
}

void CardsPanel::Read8o01Click()
{
    emit events().commandPrepared(QStringLiteral(":11:00:00:08"));
}

FullCardResult CardsPanel::ReadWholeCard()
{
    return FullCardTransfer(false, {});
}

// The image is cut or zero-padded to the card size: 10 bytes get 246 zeros, 300 bytes lose the
// last 44.
FullCardResult CardsPanel::WriteWholeCard(const QByteArray &image)
{
    return FullCardTransfer(true, image.left(kCardSize).leftJustified(kCardSize, '\0'));
}

// The grid is refreshed whenever a card was present, even if blocks failed, which stay 00;
// ImageToGrid shows state.card.image, just replaced by ReadWholeCard, before UseArray and the
// check indicator.
FullCardResult CardsPanel::bReadFullCardClick()
{
    TfrmCCGrid &g = OpenCardGrid();
    g.bReadFullCard.setEnabled(false);
    const auto restore = qScopeGuard([&g] { g.bReadFullCard.setEnabled(true); });
    const FullCardResult result = ReadWholeCard();
    ShowFullTransfer(result, false);
    if (result.present) {
        g.GreyLabels();
        g.ResetGrid();
        ImageToGrid();
        UseArray();
        UpdateCheckIndicator();
    }
    return result;
}

FullCardResult CardsPanel::bWriteFullCardClick()
{
    TfrmCCGrid &g = OpenCardGrid();
    g.bReadFullCard.setEnabled(false);
    const auto restore = qScopeGuard([&g] { g.bReadFullCard.setEnabled(true); });
    const FullCardResult result = WriteWholeCard(g.GridImage());
    ShowFullTransfer(result, true);
    return result;
}

// An absent card is reported through ShowFailure alone; otherwise the time, one beep and, when any
// block failed, the list of failed blocks.
void CardsPanel::ShowFullTransfer(const FullCardResult &result, bool write)
{
    if (!result.present) {
        ShowFailure(result);
        return;
    }
    if (grid_)
        grid_->lTimer.setCaption(QStringLiteral("%1ms").arg(result.ms));
    actions_.BeepReader(1);
    const QString failed = FailedBlocksText(result.failedBlocks, write);
    if (!failed.isEmpty())
        LogMain((write ? QStringLiteral("Ecriture carte : blocs en erreur ")
                       : QStringLiteral("Lecture carte : blocs en erreur ")) +
                failed);
}

// Presence is checked first, so a missing card ends before any block is touched. A read starts
// from 256 zeros that each answered block overwrites; fullReadOffset holds the current block's
// address during the loop and returns to -1, with the bar at 0, on every later way out.
FullCardResult CardsPanel::FullCardTransfer(bool write, const QByteArray &image)
{
    FullCardResult result;
    if (!CardThere(result))
        return result;
    result.present = true;
    result.image = write ? image : QByteArray(kCardSize, '\0');

    ui::ProgressBar &bar = write ? writeProgress() : readProgress();
    bar.setMaximum(kBlocks);
    bar.setPosition(0);
    QElapsedTimer chrono;
    chrono.start();
    // Every way out leaves no full read going on.
    const auto restore = qScopeGuard([&] {
        state.card.fullReadOffset = -1;
        bar.setPosition(0);
    });
    LogDebug(write ? QStringLiteral("-ecriture carte") : QStringLiteral("-lecture carte"));
    // Stays true unless block 0 of a write fails in silence: nothing received and status 0.
    bool serialAnswered = true;
    for (int block = 0; block < kBlocks; ++block) {
        const int offset = block * 16;
        state.card.fullReadOffset = offset;
        // Block 0x00 is written like every other: the cards refuse their serial number.
        const engine::Answer answer = write ? WriteCard(offset, image.mid(offset, 16)) : ReadCard(offset, 16);
        // The block is the data of the answer to this read: a frame left over from an earlier
        // read (sent twice by the reader, or late) that the dispatcher met first does not count.
        if (!write && answer.ok && answer.data.size() >= 16)
            result.image.replace(offset, 16, answer.data.left(16));
        // A read needs an ok answer with at least 16 data bytes; a write only an ok answer.
        const bool done = answer.ok && (write || answer.data.size() >= 16);
        if (!done) {
            // Keeps the first failure's status for the message, skipping a write's block 0, whose
            // refusal is expected: a read with block 3 refused ($81) then block 7 silent reports
            // $81.
            if (result.failedStatus == 0 && (offset > 0 || !write))
                result.failedStatus = answer.status;
            result.failedBlocks << block;
            if (block == 0 && write)
                serialAnswered = answer.received || answer.status != 0;
        }
        bar.stepIt();
    }
    result.ms = chrono.elapsed();
    // Only a read replaces the stored image, failed blocks included as zeros.
    if (!write)
        state.card.image = result.image;

    // A write: the serial number's block refused says nothing, every other block counts.
    QList<int> failed = result.failedBlocks;
    // Block 0 leaves a write's failures only when the reader answered it; a silent reader still
    // counts. Block 0 refused and block 5 silent leave failed = [5], giving "1 bloc(s) refusé(s)
    // ou sans réponse : ...".
    if (write && serialAnswered)
        failed.removeAll(0);
    if (failed.isEmpty()) {
        result.succeed();
        return result;
    }
    const QString blocks = FailedBlocksText(failed, false);
    result.fail(write ? QStringLiteral("%1 bloc(s) refusé(s) ou sans réponse : %2%3")
                            .arg(failed.size())
                            .arg(blocks, StatusDetail(result.failedStatus))
                      : QStringLiteral("%1 bloc(s) non lu(s) : %2%3")
                            .arg(failed.size())
                            .arg(blocks, StatusDetail(result.failedStatus)));
    return result;
}

void CardsPanel::ResetImage()
{
    // fill() with a size resizes to 256 zero bytes, whatever the length before.
    state.card.image.fill('\0', kCardSize);
    if (grid_)
        grid_->GreyLabels();
}

void CardsPanel::ImageToGrid()
{
    if (grid_)
        grid_->ShowImage(state.card.image);
}

// GridImage lists the cells it could not read; the log shows at most the first 16 indexes as $xx,
// then "...".
void CardsPanel::GridToImage()
{
    TfrmCCGrid &g = OpenCardGrid();
    QList<int> bad;
    state.card.image = g.GridImage(&bad);
    if (bad.isEmpty())
        return;
    QStringList addresses;
    for (int i : bad.mid(0, 16))
        addresses << u'$' + HexByte(i);
    if (bad.size() > 16)
        addresses << QStringLiteral("...");
    LogMain(QStringLiteral("Grille : cellules non hexadécimales comptées 00 : ") + addresses.join(u' '));
}

void CardsPanel::UpdateCheckIndicator()
{
    if (!grid_)
        return;
    const CheckVerdict verdict = CheckIndicator(state.card.image);
    grid_->checkLabel.setCaption(verdict.text);
    grid_->checkLabel.setHint(verdict.hint);
    grid_->checkLabel.setShowHint(!verdict.hint.isEmpty());
}

} // namespace cards
