#pragma once
// Devices this user may not open: a serial port whose group the user is not in, a USB
// reader's HID node that no udev rule opened to the user. Such a refusal is told apart from
// other failures (a missing device, a port busy) and reported with the way to fix it.
#include <QString>

namespace DeviceAccess {

// The device exists and this user is refused reading and writing it (its mode, owner and
// group). False for a device that is missing or that the user may open.
bool Denied(const QString &path);
// The line for a serial port the user may not open: the port and the group to join.
QString SerialRefusal(const QString &path);
// The line for a USB reader the user may not open: the package's udev rule, and re-plugging
// a reader plugged in before the rule was installed.
QString UsbRefusal(const QString &path);

} // namespace DeviceAccess
