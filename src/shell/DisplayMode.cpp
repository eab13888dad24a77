// Basic and advanced display mode.
#include "shell/Shell.h"

namespace shell {

// Nothing here switches back to basic mode: the label hides and every main page tab shows.
void Shell::lblAdvancedClick()
{
    mode.advanced = true;
    lblAdvanced.setVisible(false);
    LogDebug(QStringLiteral("* h u *"));
    ShowPages();
    emit events_.advancedModeEntered();
}

// The tabs and the advanced label are always shown opposite to each other.
void Shell::ShowPages()
{
    for (ui::TabSheet *page : mainPages.pages())
        page->setTabVisible(mode.advanced);
    lblAdvanced.setVisible(!mode.advanced);
}

} // namespace shell
