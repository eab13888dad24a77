#pragma once
// The "Bluetooth" page of the lower page control: its log and the power levels of the
// radio, with their readout.
class QWidget;

namespace config {
class ConfigPanel;
}

QWidget *createBluetoothPage(config::ConfigPanel &config, QWidget *parent);
