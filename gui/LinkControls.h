#pragma once
// The links beside the link boxes: "RefreshUSB", the LEDs "Lect. IP" and "Lect. COM" (a
// click on a LED or its label opens its connection dialog), the reader address and number,
// the synchronisation buttons and the last response time.
#include <QWidget>

namespace links {
class LinksPanel;
}

class LinkControls : public QWidget {
    Q_OBJECT
public:
    LinkControls(links::LinksPanel &links, QWidget *parent = nullptr);
};
