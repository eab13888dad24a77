#include "engine/Subsystem.h"

#include "platform/Delay.h"

namespace engine {

Subsystem::Subsystem(Services &services, ReaderPort &port, const QString &name, QObject *parent)
    : QObject(parent),
      services_(services),
      port_(port)
{
    setObjectName(name);
}

Answer Subsystem::SendToReader(quint8 ins, quint8 p1, quint8 p2, const QByteArray &data, int p3)
{
    Command c;
    c.reader = port().currentReader();
    c.ins = ins;
    c.p1 = p1;
    c.p2 = p2;
    c.data = data;
    c.p3 = p3;
    return port().Send(c);
}

bool Subsystem::Delay(int ms)
{
    return ::Delay(ms);
}

} // namespace engine
