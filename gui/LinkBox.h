#pragma once
// The link boxes "USBs", "COMs" and "IP" that open the readers' links.
#include <QGroupBox>

namespace links {
class LinksPanel;
}

class LinkBox : public QGroupBox {
    Q_OBJECT
public:
    LinkBox(links::LinksPanel &links, QWidget *parent = nullptr);
};
