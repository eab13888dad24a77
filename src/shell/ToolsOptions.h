#pragma once
// What the diagnostics tools ask of the rest of the window, done by the subsystems that own
// it: a playlist's quiet run (the reader actions' "Bip" and the cards' reads at a passage
// off), the frame protection of a file transfer (the links' "Resynchro auto"), and the
// "Tests" page shown by the reader menu's "50 read/write".
#include "engine/PageSwitcher.h"
#include "engine/RunOptions.h"

namespace cards {
class CardsPanel;
}
namespace config {
class ConfigPanel;
}
namespace links {
class LinksPanel;
}

namespace shell {

class Shell;

class ToolsOptions : public engine::RunOptions, public engine::PageSwitcher {
public:
    ToolsOptions(Shell &shell, links::LinksPanel &links, config::ConfigPanel &config,
                 cards::CardsPanel &cards)
        : shell_(shell),
          links_(links),
          config_(config),
          cards_(cards)
    {
    }

    void QuietRun() override;
    void SetProtection(bool on) override;
    void NewDebugLogFile() override;
    void ShowPage(ui::TabSheet &page) override;

private:
    Shell &shell_;
    links::LinksPanel &links_;
    config::ConfigPanel &config_;
    cards::CardsPanel &cards_;
};

} // namespace shell
