/*
 * Builds the communications module: the socket and serial links, and later the HID controller, are
 * wired so their bytes reach the receive path and their log lines are re-emitted by the module.
 * linkFor and timeoutMessage map a link kind to the link the send path uses and to its time-out
 * line.
 */
#include "links/Tdm01.h"

Tdm01::Tdm01(QObject *parent) : QObject(parent)
{
    usbPresent = false;
    adopt(WSocket1);
    adopt(ACom1);
}

Tdm01::~Tdm01()
{
    StopTcpServer();
}

void Tdm01::adopt(Link &link)
{
    connect(&link, &Link::received, this, &Tdm01::ParseIncoming);
    connect(&link, &Link::debugLine, this, &Tdm01::debugLine);
    connect(&link, &Link::mainLine, this, &Tdm01::mainLine);
}

QStringList Tdm01::EnumerateSerialPorts() const
{
    return SerialPorts::EnumerateSerialPorts();
}

void Tdm01::OpenResponseTimes()
{
    JvMemoryData1.clear();
}

void Tdm01::CloseSerialPort()
{
    ACom1.close();
}

void Tdm01::CloseTcpSocket()
{
    WSocket1.close();
}

void Tdm01::StopTcpServer()
{
    IdTCPServer1.stop();
}

UsbLink &Tdm01::Usb()
{
    if (!usb_) {
        // Made only on the first call. hidBackendFactory supplies the backend when set; otherwise
        // the settings choose it.
        usb_ = std::make_unique<UsbLink>(hidBackendFactory ? hidBackendFactory() : CreateHidBackend());
        adopt(*usb_);
        emit usbCreated();
    }
    return *usb_;
}

Link *Tdm01::linkFor(int linkKind)
{
    if (linkKind == -1)
        return &WSocket1;
    // Kind 0 gives null until a reader is present and the controller exists.
    if (linkKind == 0)
        return usbPresent && usb_ ? usb_.get() : nullptr;
    return &ACom1;
}

QString Tdm01::timeoutMessage(int linkKind) const
{
    if (linkKind == -1)
        return WSocket1.timeoutMessage();
    if (linkKind == 0)
        return QStringLiteral("->usb : pas de réponse / aucun lecteur trouvé");
    return ACom1.timeoutMessage();
}
