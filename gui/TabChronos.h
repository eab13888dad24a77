#pragma once
// The "Chronos" tab: the response times listed, exported and charted (QtCharts).
#include <QWidget>

namespace tools {
class ToolsPanel;
}

class TabChronos : public QWidget {
    Q_OBJECT
public:
    TabChronos(tools::ToolsPanel &tools, QWidget *parent = nullptr);
};
