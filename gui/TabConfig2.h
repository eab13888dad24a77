#pragma once
// The "Config2" tab: the card types the reader accepts, with its banner, the read and write
// buttons, and the notice shown for readers that have no card types.
#include <QWidget>

namespace config {
class ConfigPanel;
}
namespace readers {
class ReadersPanel;
}

class TabConfig2 : public QWidget {
    Q_OBJECT
public:
    TabConfig2(config::ConfigPanel &config, readers::ReadersPanel &readers, QWidget *parent = nullptr);
};
