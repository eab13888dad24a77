// "Configuration IP via UDP": the five steps (init, wizard, send, wait, scan), and
// "IP Config (V5)", the same configuration over the ordinary link of a V5 reader.
#include <QScopeGuard>

#include "netsetup/NetSetupPanel.h"
#include "netsetup/TfrmWizard.h"
#include "protocol/Conversions.h"
#include "ui/Dialogs.h"

namespace netsetup {

namespace {

// True only when the warning returns Ok; Cancel, or any other way of closing the box, counts as a
// refusal.
bool Confirmed(ui::Dialogs &dialogs, const QString &text)
{
    return dialogs.warning(text, ui::DialogButton::Ok | ui::DialogButton::Cancel) == ui::DialogButton::Ok;
}

} // namespace

void NetSetupPanel::bStep2Click()
{
    if (!MacCheck())
        return;
    const auto target = TabTarget();
    if (!target)
        return;
    bStep2.setEnabled(false);
    // The guard re-enables the button on every return after this point, including an exception
    // thrown by InitCom.
    const auto restore = qScopeGuard([this] { bStep2.setEnabled(true); });
    // A listage to reader 0: its answer starts the synchronisation (over UDP).
    FillCommandFields(QStringLiteral(":54:00:00:00"));
    ShowUdpReply(InitCom(*target), 0x54);
}

bool NetSetupPanel::bWizardClick()
{
    if (!MacCheck())
        return false;
    // The fields show the IP configuration frame, A9 03 00 20, whose data the wizard produces.
    FillCommandFields(QStringLiteral(":A9:03:00:20"));
    bWizard.setEnabled(false);
    const auto restore = qScopeGuard([this] { bWizard.setEnabled(true); });

    TfrmWizard wizard;
    wizard.caption = QStringLiteral("Assistant [") + port().readerAddress() + QStringLiteral(" - ") +
                     modules().targetMac() + u']';
    wizard.eWIPfixe.setText(eIPfixe.text());
    // A ping asked from the wizard puts its address in eIPfixe and runs the tab's own ping.
    wizard.onPing = [this](const QString &address) {
        eIPfixe.setText(address);
        btnPingClick();
    };
    const bool finished = ShowWizard && ShowWizard(wizard) && wizard.accepted();
    if (!finished) {
        // An emptied eData2 is how bStep4Click and IPFixe1Click learn that there is nothing to
        // send.
        eData2.setText(QString());
        return false;
    }
    cbIpFix.setChecked(wizard.fixed());
    eIPfixe.setText(wizard.eWIPfixe.text());
    eMask.setText(wizard.eWMask.text());
    eGateway.setText(wizard.eWGateway.text());
    // Runs after the four fields are copied back, as it builds eData2 from them.
    RebuildIpConfigData();
    return true;
}

engine::Answer NetSetupPanel::bStep4Click()
{
    if (eData2.text().isEmpty())
        return {};
    bStep4.setEnabled(false);
    const auto restore = qScopeGuard([this] { bStep4.setEnabled(true); });
    // Another device may already have the address.
    if (cbIpFix.checked() && port().Ping(eIPfixe.text()) &&
        !Confirmed(dialogs(), QStringLiteral("réponse ping, etes vous sur de vouloir continuer ?")))
        return {};
    if (!MacCheck())
        return {};
    const auto target = TabTarget();
    if (!target)
        return {};
    // A9 is not a listing, so the reader address is the current reader number, at least 1.
    const IpConfigResult r = SendIpConfig(*target, UdpReaderAddress(0xA9, port().currentReader()),
                                          ColonHexToBytes(eData2.text()), cbIpFix.checked(), eIPfixe.text());
    ShowIpConfig(r);
    return r.sent.answer;
}

void NetSetupPanel::btn13Click()
{
    pages_.ShowFirstPage();
    LogMain(QString());
    modules().ScanIp();
}

bool NetSetupPanel::IPFixe1Click()
{
    // Builds up to 499 are refused; the Telnet controls of the form are shown for builds below
    // 500.
    if (selection().identity().build <= 499) {
        dialogs().error(QStringLiteral("lecteur v5 seulement"));
        return false;
    }
    modules().setVersionAuto(true);
    // The reader is synchronised over the ordinary link before the wizard; on failure nothing is
    // shown or sent.
    if (!port().Synchronise(port().currentReader()).ok)
        return false;
    bWizardClick();
    // The wizard's outcome is read back through eData2, which is emptied on cancel.
    if (eData2.text().isEmpty())
        return false;
    if (cbIpFix.checked() && port().Ping(eIPfixe.text()) &&
        !Confirmed(dialogs(), QStringLiteral("réponse ping, êtes-vous sur de vouloir continuer ?")))
        return false;
    return bSendCClick();
}

} // namespace netsetup
