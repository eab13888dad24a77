// Encoding cards: the run of "Encod. MF" that writes the centre block on blank Mifare cards
// one after the other, the reader's own encoding of "Encod. mini", and the card reset "Raz".
#include <QScopeGuard>

#include "cards/CardData.h"
#include "cards/CardJobs.h"
#include "cards/CardsPanel.h"
#include "engine/AutoSynchronisation.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"

namespace cards {

namespace {

// The status line shown while no encoding run is going.
const QString kIdleStatus = QStringLiteral(". . . . . . . . . . .");

} // namespace

// Returns the encoding controls to idle: tag 0, tabs shown, fields enabled, and quantity 1. It
// also sets the stop flag, so a running loop in EncodeMifareCards ends at its next check.
void CardsPanel::RestoreEncodingIdle()
{
    btnEncodMF.setTag(0);
    state.encodeStop = true;
    pcEncod.setTabsVisible(true);
    btnEncodMF.setCaption(QStringLiteral("Encoder"));
    edtEncodCentre.setEnabled(true);
    edtEncodQte.setEnabled(true);
    edtEncodQte.setValue(1);
    lblEncodMF_Info.setCaption(kIdleStatus);
}

// Tag 1 marks a run in progress, so a click then stops it instead of starting another.
void CardsPanel::btnEncodMFClick()
{
    if (btnEncodMF.tag() == 1) {
        RestoreEncodingIdle();
        return;
    }
    // A quantity of 0 or less starts nothing.
    if (edtEncodQte.value() <= 0)
        return;
    btnEncodMF.setTag(1);
    pcEncod.setTabsVisible(false);
    btnEncodMF.setCaption(QStringLiteral("Stop"));
    edtEncodCentre.setEnabled(false);
    edtEncodQte.setEnabled(false);
    const EncodeBatch batch = EncodeMifareCards(edtEncodCentre.value(), edtEncodQte.value(),
                                                [this](const QString &status, int remaining) {
                                                    // The remaining count is copied into the quantity
                                                    // box only while the run is still marked as going,
                                                    // so after a stop the box keeps the 1 set by
                                                    // RestoreEncodingIdle.
                                                    lblEncodMF_Info.setCaption(status);
                                                    if (btnEncodMF.tag() == 1)
                                                        edtEncodQte.setValue(remaining);
                                                });
    // A reader that refused the presence command or stayed silent ended the run.
    if (!batch.ok && !batch.stopped && batch.failed == 0)
        LogMain(batch.reason);
    // Tag still 1 means the run ended on its own (count reached or an error), so the controls are
    // restored here. A stop by the button has already restored them.
    if (btnEncodMF.tag() == 1)
        RestoreEncodingIdle();
}

void CardsPanel::StopEncoding()
{
    state.encodeStop = true;
}

// Resets the shared counters and stop flag, then calls EncodeOneCard until the count is handled,
// the stop flag is set, the centre is not valid, or a card step returns false. For example, with
// count 3 and a stop after 1 card encoded and none failed, the reason is "encodage interrompu : 1
// carte(s) encodée(s) sur 3".
EncodeBatch CardsPanel::EncodeMifareCards(int centre, int count, const EncodeStatus &status)
{
    EncodeBatch batch;
    batch.asked = count;
    state.encodeStop = false;
    state.encoded = 0;
    state.encodeFailures = 0;
    // The remaining count is asked − encoded − failed; for example, 5 asked, 2 encoded and 1
    // failed leaves 2.
    const auto show = [&status, &batch](const QString &text) {
        if (status)
            status(text, batch.asked - batch.encoded - batch.failed);
    };
    show(QStringLiteral("attente carte..."));
    const QString centreText = QString::number(centre);
    bool going = ValidCentreCode(centreText);
    if (!going)
        batch.fail(QStringLiteral("centre invalide : « %1 »").arg(centreText));
    while (going && batch.encoded + batch.failed < count && !state.encodeStop)
        going = EncodeOneCard(centreText, batch, show);
    batch.stopped = state.encodeStop;
    state.encoded = batch.encoded;
    state.encodeFailures = batch.failed;
    // The stop flag is left set after the run, so no later wait treats the run as still going.
    state.encodeStop = true;
    if (batch.encoded == count) {
        batch.succeed();
    } else if (batch.reason.isEmpty()) {
        batch.fail(batch.failed > 0
                       ? QStringLiteral("%1 carte(s) non encodée(s) sur %2").arg(batch.failed).arg(count)
                       : QStringLiteral("encodage interrompu : %1 carte(s) encodée(s) sur %2")
                             .arg(batch.encoded)
                             .arg(count));
    }
    // The idle text is shown only when every asked card was handled, so a stopped or broken run
    // keeps its last status on screen.
    if (batch.encoded + batch.failed >= count)
        show(kIdleStatus);
    return batch;
}

// Handles one card: it waits for a card, reads its block, writes the centre block, then waits for
// the card's removal. Returning true lets the run go on; returning false ends it.
bool CardsPanel::EncodeOneCard(const QString &centre, EncodeBatch &batch,
                               const std::function<void(const QString &)> &show)
{
    // A wait ended by the application quitting stops the run.
    const auto wait = [this](int ms) {
        // A wait that Delay ends early is treated as a stop.
        if (!Delay(ms))
            state.encodeStop = true;
    };
    CardPresence presence = CheckCardPresent();
    // Only "carte absente" is waited out: a reader that refuses the presence command or does
    // not answer it ends the run.
    while (presence.noCard && !state.encodeStop) {
        wait(333);
        if (state.encodeStop)
            break;
        show(QStringLiteral("attente carte..."));
        presence = CheckCardPresent();
    }
    if (state.encodeStop)
        return false;
    if (!presence.ok) {
        batch.fail(presence.reason);
        return false;
    }
    show(QStringLiteral("lecture carte..."));
    wait(25);
    if (state.encodeStop)
        return false;
    // A card outside the Mifare family is counted neither as encoded nor as failed; returning true
    // keeps the run going.
    if (!MifareFamily(presence.status)) {
        show(QStringLiteral("carte non valide"));
        return true;
    }

    // The block at 0x10 as the answer to its own read.
    const engine::Answer read = ReadCard(kEncodedAddress, 16);
    // Padding to 16 bytes means `entry` never reads past a short or failed answer.
    const QByteArray block = read.data.left(16).leftJustified(16, '\0');
    // Maps a card address to its offset in the block read at kEncodedAddress.
    const auto entry = [&block](int address) { return quint8(block[address - kEncodedAddress]); };
    if (!read.ok) {
        show(QStringLiteral("erreur lecture"));
    } else if ((entry(17) > 0 || entry(18) > 0) && entry(31) > 0) {
        // A warning: a click on "Stop" within the second keeps the card as it is.
        show(centre == CentreText(entry(17), entry(18)) ? QStringLiteral("carte déjà encodée")
                                                        : QStringLiteral("carte non vierge"));
        wait(1000);
    }
    if (state.encodeStop)
        return false;

    show(QStringLiteral("écriture carte..."));
    wait(25);
    if (state.encodeStop)
        return false;
    const engine::Answer written = WriteCard(kEncodedAddress, EncodedBlock(centre));
    if (written.ok) {
        ++batch.encoded;
        show(QStringLiteral("carte encodée"));
        actions_.BeepReader(1);
        wait(500);
    } else {
        ++batch.failed;
        // The failure is counted and its reason kept. The run goes on to the next card unless this
        // was the last one.
        batch.fail(StepFailure(QStringLiteral("écriture du bloc $10"), written));
        show(QStringLiteral("erreur - carte non encodée"));
        actions_.BeepReader(3);
        wait(2000);
    }
    // After the last card, the removal wait is skipped.
    if (batch.encoded + batch.failed >= batch.asked)
        return false;
    // Waits until the presence check no longer answers ok, so the same card is not written twice.
    while (!state.encodeStop && CheckCardPresent().ok) {
        wait(333);
        if (!state.encodeStop)
            show(QStringLiteral("retirez la carte..."));
    }
    return true;
}

// Shared by the two reader-encoding buttons, with `encode` choosing between them. The scope guard
// clears the status caption and enables the button again on every return.
bool CardsPanel::ReaderEncodingClick(ui::Button &button, bool encode)
{
    button.setEnabled(false);
    const auto restore = qScopeGuard([&] {
        encodeStatus.setCaption(QString());
        button.setEnabled(true);
    });
    const ReaderEncoding job = EncodeOnReader(encode);
    if (job.noCard) {
        LogDebug(QStringLiteral("  pas de carte présente"));
        LogMain(QStringLiteral("  pas carte présente"));
        return false;
    }
    // Not ok with status 0 means no card status came back, so only the reason is logged and the
    // status caption is left blank.
    if (!job.ok && job.status == 0) {
        // Nothing reached the card: the reader did not answer, or could not be asked.
        LogMain(job.reason);
        return false;
    }
    encodeStatus.setCaption(job.ok ? QStringLiteral("ok") : QStringLiteral("erreur (%1)").arg(job.status));
    encodeStatus.setHint(StatusMessage(job.status));
    encodeStatus.setShowHint(true);
    // The result stays on screen for three seconds before the scope guard clears it.
    Delay(3000);
    return job.ok;
}

bool CardsPanel::btnEncoderClick()
{
    return ReaderEncodingClick(btnEncoder, true);
}

bool CardsPanel::btnRestEncodClick()
{
    return ReaderEncodingClick(btnRestEncod, false);
}

void CardsPanel::btn10Click()
{
    autoSynchronisation_.SetAutoSynchronisation(false);
}

void CardsPanel::btn11Click()
{
    autoSynchronisation_.SetAutoSynchronisation(true);
}

// The progress bar runs to 10, but after a successful erase it steps only seven times, every 500
// ms. It stops early when a delay is cut short, and the scope guard then resets it to 0.
void CardsPanel::bRAZMFClick()
{
    ui::ProgressBar &bar = readProgress();
    bar.setMaximum(10);
    bar.setPosition(0);
    bRAZMF.setEnabled(false);
    const auto restore = qScopeGuard([&] {
        bRAZMF.setEnabled(true);
        bar.setPosition(0);
    });
    const CardErase erased = EraseCard();
    if (!erased.ok) {
        ShowFailure(erased);
        return;
    }
    for (int i = 0; i < 7; ++i) {
        if (!Delay(500))
            return;
        bar.stepIt();
    }
}

} // namespace cards
