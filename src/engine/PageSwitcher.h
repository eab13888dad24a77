#pragma once
// Brings a page of the window's main page control to the front (a menu item that runs a
// job of another tab shows that tab). Implemented by the composition root.
namespace ui {
class TabSheet;
}

namespace engine {

class PageSwitcher {
public:
    virtual ~PageSwitcher() = default;
    virtual void ShowPage(ui::TabSheet &page) = 0;
};

} // namespace engine
