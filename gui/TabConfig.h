#pragma once
// The "Config" tab: the option boxes of the configuration word, the strike times and LED
// letters, the write and read buttons, the presets, the centres panel and the reader
// actions (beep, strike, bootloader).
#include <QWidget>

class QGroupBox;
namespace config {
class ConfigPanel;
}

class TabConfig : public QWidget {
    Q_OBJECT
public:
    TabConfig(config::ConfigPanel &config, QWidget *parent = nullptr);

private:
    QGroupBox *createOptions();
    QGroupBox *createPages();
    QGroupBox *createPresets();
    QGroupBox *createCentres();
    QGroupBox *createActions();
    config::ConfigPanel &config_;
};
