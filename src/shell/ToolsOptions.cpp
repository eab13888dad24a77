/*
 * Carries out the engine's run-option and page-switch requests by setting checkboxes on the panels
 * that own them and the shell's active page. It holds only references, so the shell and the panels
 * must outlive it.
 */
#include "shell/ToolsOptions.h"

#include "cards/CardsPanel.h"
#include "config/ConfigPanel.h"
#include "links/LinksPanel.h"
#include "shell/Shell.h"

namespace shell {

void ToolsOptions::QuietRun()
{
    config_.cbBip.setChecked(false);
    for (ui::CheckBox *box : {&cards_.cbCardId, &cards_.cbChkInd, &cards_.cbCasier, &cards_.cbCorrPts})
        box->setChecked(false);
}

void ToolsOptions::SetProtection(bool on)
{
    links_.cbSynchro.setChecked(on);
}

void ToolsOptions::NewDebugLogFile()
{
    shell_.RenewDebugLogFileName();
}

void ToolsOptions::ShowPage(ui::TabSheet &page)
{
    shell_.mainPages.setActivePage(&page);
}

} // namespace shell
