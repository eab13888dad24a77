#pragma once
// Access to HID devices, behind one small interface so that the USB link runs on
// hidapi (hidraw) on a workstation and on an in-process fake in tests and the demo.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

struct HidDeviceInfo {
    QString path;           // backend-specific identity, stable while plugged in
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString productName;    // as the device reports it (may be empty)
    QString serialNumber;   // may be empty
    int outputReportLength = 65; // report number byte included
};

// One opened device. Input reports are delivered by the inputReport signal on the
// thread that owns the object (the backend moves reads off its own threads).
class HidDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HidDevice() override = default;

    virtual HidDeviceInfo info() const = 0;
    // Writes one output report: report number byte then payload, exactly
    // info().outputReportLength bytes. Returns false when the device refuses it.
    virtual bool writeReport(const QByteArray &report) = 0;

signals:
    // Payload of one input report, report number removed (padding still in).
    void inputReport(const QByteArray &payload);
    // The device went away or failed; no more reports will come.
    void failed(const QString &reason);
};

// Enumeration and change notification.
class HidBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HidBackend() override = default;

    virtual std::vector<HidDeviceInfo> enumerate() = 0;
    // Opens a device found by enumerate(); nullptr when it cannot be opened.
    virtual std::unique_ptr<HidDevice> open(const HidDeviceInfo &info) = 0;
    // After an open() that failed: the device is there but this user may not open it.
    virtual bool openDenied() const { return false; }

signals:
    // Something was plugged or unplugged (one signal per change; bursts are expected).
    void deviceArrived(const HidDeviceInfo &info);
    void deviceRemoved(const HidDeviceInfo &info);
};
