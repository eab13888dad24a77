#include "engine/Subsystem.h"

#include "platform/Delay.h"

namespace engine {

Subsystem::Subsystem(Services &services, const QString &name, QObject *parent)
    : QObject(parent), services_(services)
{
    setObjectName(name);
}

bool Subsystem::Delay(int ms)
{
    return ::Delay(ms);
}

} // namespace engine
