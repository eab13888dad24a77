#pragma once
// State of the links kept by the main window besides the shared send state: the USB scan
// and the HID controller's event connections.
#include <QList>
#include <QMetaObject>

struct LinksState {
    // A USB scan is running (two scans never overlap when a wait pumps events).
    bool scanRunning = false;
    // A Listage is running; set by the discovery for its duration (the USB scan and the
    // report writes behave differently during a Listage).
    bool listageRunning = false;
    // The reader-number field keeps its number instead of following the reader that
    // answered; set by the firmware update while a firmware file is loaded.
    bool holdReaderNumber = false;
    // The HID controller's events are connected to the window ("USBs" checked).
    QList<QMetaObject::Connection> usbEvents;
};
