#pragma once
// The firmware update's buttons and menu ("Firmware" with its drop-down "Firmware lecteur",
// "Firmware antenne active"; "Firmware lecteur", "Firmware antenne") and the numbering
// ("Numéroter"), in the window's top bar.
#include <QWidget>

namespace firmware {
class FirmwarePanel;
}
namespace config {
class ConfigPanel;
}

QWidget *createFirmwareButtons(firmware::FirmwarePanel &firmware, config::ConfigPanel &config, QWidget *parent);
