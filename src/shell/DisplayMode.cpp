// Basic and advanced display mode, and the window's keyboard shortcuts.
#include "shell/TfPrincipale.h"

void TfPrincipale::lblAdvancedClick()
{
    shell.advanced = true;
    lblAdvanced.setVisible(false);
    LogDebug(QStringLiteral("* h u *"));
    cbLogDbg.setChecked(true);
    UpdateCommandButtons();
}

bool TfPrincipale::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_F6:
        if (bDetect.enabled())
            bDetect.click();
        return true;
    case Qt::Key_F8:
        if (bProgXport.enabled() && bProgXport.visible())
            bProgXport.click();
        return true;
    default:
        return false;
    }
}
