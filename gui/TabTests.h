#pragma once
// The "Tests" tab: the card read/write test and its grid, the echo test, the repeated UDP
// scan, the command loop and the command playlist.
#include <QWidget>

namespace tools {
class ToolsPanel;
}

class TabTests : public QWidget {
    Q_OBJECT
public:
    TabTests(tools::ToolsPanel &tools, QWidget *parent = nullptr);
};
