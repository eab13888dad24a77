#pragma once
// HID devices of the virtual reader, reached over its USB bridge (a local socket; message
// format in HidBridgeProtocol.h). The devices it announces behave as plugged-in HID devices.
#include <QHash>
#include <QLocalSocket>
#include <QPointer>

#include "links/HidBackend.h"

class BridgeHidDevice;

class BridgeHidBackend : public HidBackend {
    Q_OBJECT
public:
    // Connects to the bridge socket `name` (waits briefly for the connection).
    explicit BridgeHidBackend(const QString &name, QObject *parent = nullptr);
    ~BridgeHidBackend() override;

    std::vector<HidDeviceInfo> enumerate() override;
    std::unique_ptr<HidDevice> open(const HidDeviceInfo &info) override;

    bool isConnected() const { return socket_.state() == QLocalSocket::ConnectedState; }

    // Used by the devices.
    bool send(char type, const QByteArray &payload);
    void forget(BridgeHidDevice *device);

    // Devices the bridge may announce: the announcements beyond are ignored.
    static constexpr size_t kMaxDevices = 64;

private:
    void onReadyRead();
    void onDisconnected();

    QLocalSocket socket_;
    // At most one message (HidBridge::takeMessage refuses one over 64 KiB) and one read of
    // the socket, whose buffer is bounded.
    QByteArray buffer_;
    std::vector<HidDeviceInfo> devices_;
    QHash<QString, QPointer<BridgeHidDevice>> open_;
};

class BridgeHidDevice final : public HidDevice {
    Q_OBJECT
public:
    BridgeHidDevice(BridgeHidBackend *backend, const HidDeviceInfo &info);
    ~BridgeHidDevice() override;

    HidDeviceInfo info() const override { return info_; }
    bool writeReport(const QByteArray &report) override;

    // Called by the backend.
    void deliver(const QByteArray &payload) { emit inputReport(payload); }
    void lost(const QString &reason);

private:
    QPointer<BridgeHidBackend> backend_;
    HidDeviceInfo info_;
    bool gone_ = false;
};
