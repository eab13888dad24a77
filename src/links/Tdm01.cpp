#include "links/Tdm01.h"

Tdm01::Tdm01(QObject *parent) : QObject(parent)
{
    usbPresent = false;
}

Tdm01::~Tdm01()
{
    StopTcpServer();
}

QStringList Tdm01::EnumerateSerialPorts() const
{
    // Filled in by the serial link.
    return {};
}

void Tdm01::OpenResponseTimes() {}

void Tdm01::CloseSerialPort() {}

void Tdm01::CloseTcpSocket() {}

void Tdm01::DeactivateUsb() {}

void Tdm01::StopTcpServer() {}
