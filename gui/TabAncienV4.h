#pragma once
// The "ancien - v4" tab: the Telnet setup of the module of an older IP reader (new address
// and its octets, class, automatic or fixed address, what is to configure, baud rate, the
// manual typing shown while connected).
#include <QWidget>

namespace netsetup {
class NetSetupPanel;
}

class TabAncienV4 : public QWidget {
    Q_OBJECT
public:
    explicit TabAncienV4(netsetup::NetSetupPanel &netsetup, QWidget *parent = nullptr);
};
