// The window's close handler.
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"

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
    if (shell.closing)
        return;
    shell.closing = true;
    dialogs.showSplash(QStringLiteral("Fermeture en cours, libération usb..."));
    ignoringFailure([this] { Timer1.setEnabled(false); });
    ignoringFailure([this] { dm.CloseSerialPort(); });
    ignoringFailure([this] { dm.CloseTcpSocket(); });
    ignoringFailure([this] { recv.queue.clear(); });
    ignoringFailure([this] {
        for (QStringList &list : shell.settingsLists)
            list.clear();
    });
    ignoringFailure([this] { ActivateUsb(false); });
    ignoringFailure([this] { Delay(100); });
    dialogs.hideSplash();
}
