#pragma once
// The USB link: the reader is a HID device. A frame goes out as output reports (report
// number 0, then the payload, the last one filled with 0xFF); input reports come in with
// their 0xFF padding dropped (a real 0xFF is always stuffed, so none is lost).
// Device access goes through a HidBackend: hidapi on a workstation, the virtual reader's
// bridge or an in-process fake elsewhere.
#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

#include "links/HidBackend.h"
#include "links/Link.h"

class UsbLink : public Link {
    Q_OBJECT
public:
    static constexpr int kDefaultReportLength = 65;

    // Takes the backend; without one, the backend the settings choose is created.
    explicit UsbLink(std::unique_ptr<HidBackend> backend = {}, QObject *parent = nullptr);
    ~UsbLink() override;

    bool isOpen() const override { return device_ != nullptr; }
    // Removes the data handler of the open device and frees it.
    void close() override;
    WriteResult write(const QByteArray &frame, const WriteContext &context) override;
    QString timeoutMessage() const override;

    HidBackend *backend() const { return backend_.get(); }
    std::vector<HidDeviceInfo> enumerate() { return backend_->enumerate(); }
    // Opens the device and makes it the open device (the previous one is freed). A device
    // this user may not open gives a main-log line naming it and the fix (the package's udev
    // rule, re-plugging), once per device until it opens; openRefusal() then says it.
    bool openDevice(const HidDeviceInfo &info);
    // Why the last openDevice() failed when the user may not open the device; empty otherwise.
    QString openRefusal() const { return refusal_; }
    const HidDeviceInfo &deviceInfo() const { return info_; }

    // The output reports of a frame for a device whose reports are `reportLength` bytes.
    static QList<QByteArray> cutIntoReports(const QByteArray &frame, int reportLength);
    // The bytes of an input report that are not padding.
    static QByteArray dropPadding(const QByteArray &payload);

signals:
    void deviceArrived(const HidDeviceInfo &info);
    void deviceRemoved(const HidDeviceInfo &info);
    // The open device failed (unplugged); it has been freed.
    void deviceFailed(const QString &reason);

private:
    std::unique_ptr<HidBackend> backend_;
    std::unique_ptr<HidDevice> device_;
    HidDeviceInfo info_;
    QString refusal_;
    QSet<QString> refused_; // devices whose refusal the main log has shown
};

// The HID backend of this process: the virtual reader's bridge when the settings name one,
// hidapi otherwise.
std::unique_ptr<HidBackend> CreateHidBackend();
