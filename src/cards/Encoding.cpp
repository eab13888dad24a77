// Encoding cards: the run of "Encod. MF" that writes the centre block on blank Mifare cards
// one after the other, the reader's own encoding of "Encod. mini", and the card reset "Raz".
#include <QScopeGuard>

#include "cards/CardData.h"
#include "cards/CardsPanel.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"

namespace cards {

namespace {

const QString kIdleStatus = QStringLiteral(". . . . . . . . . . .");

} // namespace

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

void CardsPanel::btnEncodMFClick()
{
    if (btnEncodMF.tag() == 1) {
        RestoreEncodingIdle();
        return;
    }
    if (edtEncodQte.value() <= 0)
        return;
    btnEncodMF.setTag(1);
    state.encodeStop = false;
    state.encoded = 0;
    state.encodeFailures = 0;
    pcEncod.setTabsVisible(false);
    btnEncodMF.setCaption(QStringLiteral("Stop"));
    lblEncodMF_Info.setCaption(QStringLiteral("attente carte..."));
    edtEncodCentre.setEnabled(false);
    edtEncodQte.setEnabled(false);
    // However the run ends, no full read is left going on and the button is idle again.
    const auto restore = qScopeGuard([this] {
        state.card.fullReadOffset = -1;
        if (btnEncodMF.tag() == 1)
            RestoreEncodingIdle();
    });
    while (edtEncodQte.value() > 0 && !state.encodeStop) {
        if (!EncodeOneCard())
            break;
    }
}

bool CardsPanel::EncodeOneCard()
{
    // A wait ended by the application quitting stops the run.
    const auto wait = [this](int ms) {
        if (!Delay(ms))
            state.encodeStop = true;
    };
    engine::Answer presence = CardPresent(false);
    while (!presence.ok && !state.encodeStop) {
        wait(333);
        if (state.encodeStop)
            break;
        lblEncodMF_Info.setCaption(QStringLiteral("attente carte..."));
        presence = CardPresent(false);
    }
    if (state.encodeStop)
        return false;
    lblEncodMF_Info.setCaption(QStringLiteral("lecture carte..."));
    wait(25);
    if (state.encodeStop)
        return false;
    if (!MifareFamily(presence.status)) {
        lblEncodMF_Info.setCaption(QStringLiteral("carte non valide"));
        return true;
    }

    // The block at 0x10 goes into the image; then no full read is left going on, so that the
    // answers of the card events in the meantime are not taken for it.
    state.card.fullReadOffset = kEncodedAddress;
    const bool read = ReadCard(kEncodedAddress, 16).ok;
    state.card.fullReadOffset = -1;
    const QByteArray &image = state.card.image;
    const auto entry = [&image](int i) { return quint8(image[i]); };
    const QString centre = QString::number(edtEncodCentre.value());
    if (!read) {
        lblEncodMF_Info.setCaption(QStringLiteral("erreur lecture"));
    } else if ((entry(17) > 0 || entry(18) > 0) && entry(31) > 0) {
        // A warning: a click on "Stop" within the second keeps the card as it is.
        lblEncodMF_Info.setCaption(centre == CentreText(entry(17), entry(18))
                                       ? QStringLiteral("carte déjà encodée")
                                       : QStringLiteral("carte non vierge"));
        wait(1000);
    }
    if (state.encodeStop)
        return false;

    lblEncodMF_Info.setCaption(QStringLiteral("écriture carte..."));
    wait(25);
    if (state.encodeStop)
        return false;
    if (WriteCard(kEncodedAddress, EncodedBlock(centre)).ok) {
        ++state.encoded;
        lblEncodMF_Info.setCaption(QStringLiteral("carte encodée"));
        if (services().actions)
            services().actions->BeepReader(1);
        wait(500);
    } else {
        ++state.encodeFailures;
        lblEncodMF_Info.setCaption(QStringLiteral("erreur - carte non encodée"));
        if (services().actions)
            services().actions->BeepReader(3);
        wait(2000);
    }
    edtEncodQte.setValue(edtEncodQte.value() - 1);
    if (edtEncodQte.value() == 0) {
        state.encodeStop = true;
        RestoreEncodingIdle();
    }
    while (!state.encodeStop && CardPresent(false).ok) {
        wait(333);
        if (!state.encodeStop)
            lblEncodMF_Info.setCaption(QStringLiteral("retirez la carte..."));
    }
    return true;
}

bool CardsPanel::ReaderEncoding(ui::Button &button, quint8 ins)
{
    if (port().busy() || !selection().PrepareReaderLink())
        return false;
    if (!CardPresent(false).ok) {
        LogDebug(QStringLiteral("  pas de carte présente"));
        LogMain(QStringLiteral("  pas carte présente"));
        return false;
    }
    button.setEnabled(false);
    const auto restore = qScopeGuard([&] {
        encodeStatus.setCaption(QString());
        button.setEnabled(true);
    });
    const engine::Answer answer = SendToReader(ins, 0, 0);
    encodeStatus.setCaption(answer.ok ? QStringLiteral("ok")
                                      : QStringLiteral("erreur (%1)").arg(answer.status));
    encodeStatus.setHint(StatusMessage(answer.status));
    encodeStatus.setShowHint(true);
    Delay(3000);
    return answer.ok;
}

bool CardsPanel::btnEncoderClick()
{
    return ReaderEncoding(btnEncoder, 0x20);
}

bool CardsPanel::btnRestEncodClick()
{
    return ReaderEncoding(btnRestEncod, 0x21);
}

void CardsPanel::btn10Click()
{
    emit events().autoSynchronisationRequested(false);
}

void CardsPanel::btn11Click()
{
    emit events().autoSynchronisationRequested(true);
}

void CardsPanel::bRAZMFClick()
{
    if (!CardPresent(true).ok)
        return;
    ui::ProgressBar &bar = readProgress();
    bar.setMaximum(10);
    bar.setPosition(0);
    bRAZMF.setEnabled(false);
    const auto restore = qScopeGuard([&] {
        bRAZMF.setEnabled(true);
        bar.setPosition(0);
    });
    for (int address : {0x10, 0x20, 0x30}) {
        WriteCard(address, QByteArray(16, '\0'));
        bar.stepIt();
    }
    SendToReader(0x21, 0, 0);
    bar.stepIt();
    for (int i = 0; i < 7; ++i) {
        if (!Delay(500))
            return;
        bar.stepIt();
    }
}

} // namespace cards
