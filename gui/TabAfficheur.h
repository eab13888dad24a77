#pragma once
// The "Afficheur" tab: texts, files and pictures of display readers.
#include <QWidget>

namespace tools {
class ToolsPanel;
}

class TabAfficheur : public QWidget {
    Q_OBJECT
public:
    TabAfficheur(tools::ToolsPanel &tools, QWidget *parent = nullptr);
};
