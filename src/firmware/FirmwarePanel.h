#pragma once
// Firmware update: the transfer records' answers. The update script comes with the
// firmware update itself; the script status it drives is the engine's (engine/Script.h).
#include "engine/Subsystem.h"

namespace firmware {

class FirmwarePanel : public engine::Subsystem {
    Q_OBJECT
public:
    explicit FirmwarePanel(engine::Services &services, QObject *parent = nullptr);
};

} // namespace firmware
