// The window's close handler.
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"
#include "ui/Dialogs.h"

namespace {
// Shutdown goes on whatever fails.
template <typename Step> void ignoringFailure(Step step)
{
    try {
        step();
    } catch (...) {
    }
}
} // namespace

void TfPrincipale::FormClose()
{
    // A second close returns at once. The flag is set before any step, so code running during
    // shutdown already sees the window as closing.
    if (shell.state.closing)
        return;
    shell.state.closing = true;
    dialogs.showSplash(QStringLiteral("Fermeture en cours, libération usb..."));
    // Nothing pending may reopen a link once it is closed.
    ignoringFailure([this] {
        links.StopResynchronisation();
        dm.TimerPing.setEnabled(false);
        readers.StopRescan();
    });
    ignoringFailure([this] { shell.formTimer.setEnabled(false); });
    ignoringFailure([this] { dm.CloseSerialPort(); });
    ignoringFailure([this] { dm.CloseTcpSocket(); });
    ignoringFailure([this] { dm.receivePath.clearQueue(); });
    ignoringFailure([this] {
        for (QStringList &list : shell.state.settingsLists)
            list.clear();
    });
    ignoringFailure([this] { links.ActivateUsb(false); });
    // Every step, including this short delay after USB deactivation, runs even if an earlier one
    // threw.
    ignoringFailure([] { engine::Subsystem::Delay(100); });
    dialogs.hideSplash();
}
