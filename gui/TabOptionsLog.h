#pragma once
// The "Options - Log" tab: the switches of the logs, the maker's other programs, the
// Listage options and the links' options.
#include <QWidget>

namespace shell {
class Shell;
}
namespace links {
class LinksPanel;
}
namespace readers {
class ReadersPanel;
}
namespace netsetup {
class NetSetupPanel;
}

class TabOptionsLog : public QWidget {
    Q_OBJECT
public:
    TabOptionsLog(shell::Shell &shell, links::LinksPanel &links, readers::ReadersPanel &readers,
                  netsetup::NetSetupPanel &netsetup, QWidget *parent = nullptr);
};
