#pragma once
// HID access through hidapi (hidraw). Each open device reads its input reports on a thread
// of its own and hands them to the owning thread with queued calls. Devices plugged in or
// removed are noticed by watching /dev for hidraw nodes and comparing the enumeration.
#include <QFileSystemWatcher>
#include <QTimer>

#include "links/HidBackend.h"

class HidapiBackend : public HidBackend {
    Q_OBJECT
public:
    explicit HidapiBackend(QObject *parent = nullptr);
    ~HidapiBackend() override;

    std::vector<HidDeviceInfo> enumerate() override;
    std::unique_ptr<HidDevice> open(const HidDeviceInfo &info) override;
    bool openDenied() const override { return denied_; }

    // Output report length (report number included) from a HID report descriptor: the
    // longest output report it declares, plus one; 0 when it declares none.
    static int outputReportLength(const QByteArray &descriptor);

private:
    void compare();

    QFileSystemWatcher watcher_;
    QTimer debounce_;
    std::vector<HidDeviceInfo> known_;
    bool denied_ = false;
};
