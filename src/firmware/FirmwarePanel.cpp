#include "firmware/FirmwarePanel.h"

namespace firmware {

FirmwarePanel::FirmwarePanel(engine::Services &services, QObject *parent)
    : engine::Subsystem(services, QStringLiteral("firmware"), parent)
{
    // The transfer judges its own answers (load, activate).
    router().acknowledge({0xD0, 0xD1});
}

} // namespace firmware
