#pragma once
// The "IP Server" tab: the log of the readers connected to the tool's server.
class QWidget;

namespace links {
class LinksPanel;
}

QWidget *createIpServerTab(links::LinksPanel &links, QWidget *parent);
