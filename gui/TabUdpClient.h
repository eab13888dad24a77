#pragma once
// The "UDP client" tab: the MAC of the target reader and the MACs found by the search, the
// frame input help with its command presets, the fixed address.
#include <QWidget>

namespace netsetup {
class NetSetupPanel;
}
namespace readers {
class ReadersPanel;
}

class TabUdpClient : public QWidget {
    Q_OBJECT
public:
    TabUdpClient(netsetup::NetSetupPanel &netsetup, readers::ReadersPanel &readers,
                 QWidget *parent = nullptr);
};
