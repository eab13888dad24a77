#pragma once
// What the reader discovery asks of the links besides the reader port: the USB link switched
// on for a job (its devices scanned, a reader found opened), and a link a job used closed at
// its end. The discovery is given it as a constructor reference.
namespace engine {

class LinkSwitches {
public:
    virtual ~LinkSwitches() = default;
    // Switches the USB link on ("USBs") and waits up to `waitMs` for the scan of its
    // devices; whether a USB reader is open. No rescan is left scheduled.
    virtual bool StartUsb(int waitMs) = 0;
    // Closes the link of a link kind (LINK_IP: the socket, LINK_USB: the USB link is switched
    // off, a COM number: the serial port); nothing about the other links.
    virtual void CloseLink(int linkKind) = 0;
    // A pending automatic resynchronisation is dropped.
    virtual void StopResynchronisation() = 0;
};

} // namespace engine
