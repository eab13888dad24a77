// Card memory access: the presence command ("Carte?"), the commands the manual command menu
// prepares, and the full read and write of the card through the grid window.
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStringList>

#include "cards/CardData.h"
#include "cards/CardsPanel.h"
#include "engine/CardWait.h"
#include "protocol/Conversions.h"
#include "ui/Dialogs.h"

namespace cards {

namespace {

constexpr int kBlocks = kCardSize / 16;

// "$40 $50": the addresses of the failed blocks; without the serial number's block when
// the cards refuse it anyway (a write).
QString FailedBlocksText(const QList<int> &blocks, bool serialRefused)
{
    QStringList texts;
    for (int b : blocks)
        if (b != 0 || !serialRefused)
            texts << u'$' + HexByte(b * 16);
    return texts.join(u' ');
}

} // namespace

engine::Answer CardsPanel::CardPresent(bool message)
{
    const engine::Answer answer = SendToReader(0x64, 0, 0);
    if (message && !answer.ok)
        dialogs().warning(QStringLiteral("Aucune carte présente"));
    return answer;
}

void CardsPanel::bCartePresClick()
{
    bCartePres.setEnabled(false);
    const auto restore = qScopeGuard([this] { bCartePres.setEnabled(true); });
    if (CardPresent(false).ok) {
        LogDebug(QStringLiteral("  carte présente"));
        LogMain(QStringLiteral("  carte présente"));
    } else {
        LogDebug(QStringLiteral("  pas de carte présente"));
        LogMain(QStringLiteral("  pas carte présente"));
    }
}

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

void CardsPanel::Carte1Click()
{
    emit events().commandPrepared(QStringLiteral(":64:00:00:00"));
}

void CardsPanel::Read8o01Click()
{
    emit events().commandPrepared(QStringLiteral(":11:00:00:08"));
}

FullCardResult CardsPanel::bReadFullCardClick()
{
    const FullCardResult result = FullCardTransfer(false);
    if (result.present) {
        ImageToGrid();
        UseArray();
        UpdateCheckIndicator();
    }
    return result;
}

FullCardResult CardsPanel::bWriteFullCardClick()
{
    return FullCardTransfer(true);
}

FullCardResult CardsPanel::FullCardTransfer(bool write)
{
    FullCardResult result;
    TfrmCCGrid &g = OpenCardGrid();
    if (!CardPresent(true).ok)
        return result;
    result.present = true;
    if (!write) {
        ResetImage();
        g.ResetGrid();
    }

    ui::ProgressBar &bar = write ? writeProgress() : readProgress();
    bar.setMaximum(kBlocks);
    bar.setPosition(0);
    g.bReadFullCard.setEnabled(false);
    g.bWriteFullCard.setEnabled(false);
    QElapsedTimer chrono;
    chrono.start();
    // Every way out leaves no full read going on, the time shown and the buttons usable.
    const auto restore = qScopeGuard([&] {
        state.card.fullReadOffset = -1;
        bar.setPosition(0);
        g.lTimer.setCaption(QStringLiteral("%1ms").arg(chrono.elapsed()));
        g.bReadFullCard.setEnabled(true);
        g.bWriteFullCard.setEnabled(true);
    });
    LogDebug(write ? QStringLiteral("-ecriture carte") : QStringLiteral("-lecture carte"));
    state.card.fullReadOffset = 0;
    while (state.card.fullReadOffset <= 240) {
        const int offset = state.card.fullReadOffset;
        // Block 0x00 is written like every other: whether the card takes it is the reader's
        // affair (the cards refuse their serial number).
        const engine::Answer answer =
            write ? WriteCard(offset, g.BlockBytes(offset / 16)) : ReadCard(offset, 16);
        // The block is the data of the answer to this read: a frame left over from an earlier
        // read (sent twice by the reader, or late) that the dispatcher met first does not count.
        if (!write && answer.ok)
            state.card.image.replace(offset, qMin<qsizetype>(16, answer.data.size()), answer.data.left(16));
        if (!answer.ok) {
            if (result.failedStatus == 0 && (offset > 0 || !write))
                result.failedStatus = answer.status;
            result.failedBlocks << offset / 16;
        }
        state.card.fullReadOffset = offset + 16;
        bar.stepIt();
    }
    if (services().actions)
        services().actions->BeepReader(1);
    result.ms = chrono.elapsed();
    const QString failed = FailedBlocksText(result.failedBlocks, write);
    if (!failed.isEmpty())
        LogMain((write ? QStringLiteral("Ecriture carte : blocs en erreur ")
                       : QStringLiteral("Lecture carte : blocs en erreur ")) +
                failed);
    return result;
}

void CardsPanel::ResetImage()
{
    state.card.image.fill('\0', kCardSize);
    if (grid_)
        grid_->GreyLabels();
}

void CardsPanel::ImageToGrid()
{
    if (grid_)
        grid_->ShowImage(state.card.image);
}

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
