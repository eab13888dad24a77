#pragma once
// The pages that show one log of their own: the "Bluetooth" page (with the power levels
// of the active antenna's radio), the "Passage" page of the offline passage log, the
// "IP Server" tab, and the "Carte Client/Admin" tab.
class QWidget;

namespace cards {
class CardsPanel;
}
namespace config {
class ConfigPanel;
}
namespace links {
class LinksPanel;
}
namespace tools {
class ToolsPanel;
}

QWidget *createBluetoothPage(config::ConfigPanel &config, QWidget *parent);
QWidget *createPassagePage(tools::ToolsPanel &tools, QWidget *parent);
QWidget *createIpServerTab(links::LinksPanel &links, QWidget *parent);
QWidget *createClientCardTab(cards::CardsPanel &cards, QWidget *parent);
