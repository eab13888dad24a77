/*
 * Client side of a HID bridge reached over a local socket. The backend splits the socket's bytes
 * into messages and turns them into device arrivals, removals and input reports. It keeps the
 * announced devices and a path-keyed map of opened devices, held by QPointer. Each BridgeHidDevice
 * sends open, write and close messages through the backend's send and unregisters itself with
 * forget when destroyed. When the bridge disconnects, each opened device is marked lost; a device
 * only emits failed when it is given a non-empty reason.
 */
#include "links/BridgeHidBackend.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include "protocol/HidBridgeProtocol.h"

namespace {

HidDeviceInfo infoFromJson(const QByteArray &payload)
{
    const QJsonObject o = QJsonDocument::fromJson(payload).object();
    HidDeviceInfo info;
    info.path = o.value(QStringLiteral("path")).toString();
    info.vendorId = quint16(o.value(QStringLiteral("vendorId")).toInt());
    info.productId = quint16(o.value(QStringLiteral("productId")).toInt());
    info.productName = o.value(QStringLiteral("productName")).toString();
    info.serialNumber = o.value(QStringLiteral("serialNumber")).toString();
    // A missing length defaults to 65. A value below 2 (the report number byte plus one payload
    // byte) or above 4096 is also replaced by 65.
    info.outputReportLength = o.value(QStringLiteral("outputReportLength")).toInt(65);
    if (info.outputReportLength < 2 || info.outputReportLength > 4096)
        info.outputReportLength = 65;
    return info;
}

} // namespace

BridgeHidBackend::BridgeHidBackend(const QString &name, QObject *parent) : HidBackend(parent)
{
    socket_.setReadBufferSize(128 * 1024);
    connect(&socket_, &QLocalSocket::readyRead, this, &BridgeHidBackend::onReadyRead);
    connect(&socket_, &QLocalSocket::disconnected, this, &BridgeHidBackend::onDisconnected);
    socket_.connectToServer(name);
    // Blocks for up to 1000 ms. If no connection is made, isConnected stays false, so open returns
    // nullptr and send returns false.
    socket_.waitForConnected(1000);
}

BridgeHidBackend::~BridgeHidBackend()
{
    // Cuts the socket's signals to this object first, so the socket's own teardown cannot re-enter
    // onReadyRead or onDisconnected.
    socket_.disconnect(this);
    // An empty reason marks each device gone without emitting failed, and that device's destructor
    // then sends no close message.
    for (const auto &device : std::as_const(open_))
        if (device)
            device->lost(QString());
}

std::vector<HidDeviceInfo> BridgeHidBackend::enumerate()
{
    // Announcements already received but not read yet count.
    if (socket_.bytesAvailable() > 0)
        onReadyRead();
    return devices_;
}

std::unique_ptr<HidDevice> BridgeHidBackend::open(const HidDeviceInfo &info)
{
    // Only paths the bridge has announced can be opened.
    bool known = false;
    for (const HidDeviceInfo &d : devices_)
        known = known || d.path == info.path;
    if (!known || !isConnected())
        return nullptr;
    // The announced entry replaces the caller's copy, so the device uses the report length the
    // bridge gave.
    HidDeviceInfo current = info;
    for (const HidDeviceInfo &d : devices_)
        if (d.path == info.path)
            current = d;
    auto device = std::make_unique<BridgeHidDevice>(this, current);
    // Opening the same path again replaces the map entry, and the earlier device then receives no
    // more reports.
    open_.insert(current.path, device.get());
    send(HidBridge::kOpen, current.path.toUtf8());
    return device;
}

bool BridgeHidBackend::send(char type, const QByteArray &payload)
{
    if (!isConnected())
        return false;
    const QByteArray message = HidBridge::message(type, payload);
    // A partial write counts as a failure. The flush pushes the message out without waiting for
    // the event loop.
    const bool ok = socket_.write(message) == message.size();
    socket_.flush();
    return ok;
}

void BridgeHidBackend::forget(BridgeHidDevice *device)
{
    for (auto it = open_.begin(); it != open_.end();) {
        // Also drops entries whose device has already been destroyed.
        if (it.value() == device || it.value().isNull())
            it = open_.erase(it);
        else
            ++it;
    }
}

void BridgeHidBackend::onReadyRead()
{
    buffer_.append(socket_.readAll());
    // Drains every whole message in the buffer and returns when takeMessage yields none; a partial
    // message stays in buffer_ until more bytes arrive.
    for (;;) {
        bool tooLong = false;
        const auto message = HidBridge::takeMessage(buffer_, &tooLong);
        if (tooLong) {
            socket_.abort();
            return;
        }
        if (!message)
            return;
        switch (message->type) {
        case HidBridge::kArrived: {
            const HidDeviceInfo info = infoFromJson(message->payload);
            // An announcement without a path is ignored.
            if (info.path.isEmpty())
                break;
            // A repeated announcement replaces the earlier entry and emits deviceArrived again, so
            // the same path counts only once toward kMaxDevices.
            std::erase_if(devices_, [&](const HidDeviceInfo &d) { return d.path == info.path; });
            if (devices_.size() >= kMaxDevices) {
                qWarning().noquote() << QStringLiteral("pont HID : périphérique %1 ignoré (%2 au plus)")
                                            .arg(info.path)
                                            .arg(kMaxDevices);
                break;
            }
            devices_.push_back(info);
            emit deviceArrived(info);
            break;
        }
        case HidBridge::kRemoved: {
            const QString path = QString::fromUtf8(message->payload);
            // A removal of a path never announced still emits deviceRemoved, carrying only the
            // path.
            HidDeviceInfo info;
            info.path = path;
            for (const HidDeviceInfo &d : devices_)
                if (d.path == path)
                    info = d;
            std::erase_if(devices_, [&](const HidDeviceInfo &d) { return d.path == path; });
            // The device stays in open_ until it is destroyed; it only stops accepting writes.
            if (const QPointer<BridgeHidDevice> device = open_.value(path))
                device->lost(QStringLiteral("device removed"));
            emit deviceRemoved(info);
            break;
        }
        case HidBridge::kInput: {
            // Input for a path that has no open device is dropped.
            const auto [path, report] = HidBridge::splitPath(message->payload);
            if (const QPointer<BridgeHidDevice> device = open_.value(QString::fromUtf8(path)))
                device->deliver(report);
            break;
        }
        default:
            break;
        }
    }
}

void BridgeHidBackend::onDisconnected()
{
    // The list is copied and cleared before any signal, so handlers that call enumerate see it
    // already empty.
    const std::vector<HidDeviceInfo> gone = devices_;
    devices_.clear();
    for (const auto &device : std::as_const(open_))
        if (device)
            device->lost(QStringLiteral("bridge closed"));
    for (const HidDeviceInfo &info : gone)
        emit deviceRemoved(info);
}

BridgeHidDevice::BridgeHidDevice(BridgeHidBackend *backend, const HidDeviceInfo &info)
    : backend_(backend), info_(info)
{
}

BridgeHidDevice::~BridgeHidDevice()
{
    if (backend_) {
        // A device lost to the bridge sends no close message, but it is still removed from open_.
        if (!gone_)
            backend_->send(HidBridge::kClose, info_.path.toUtf8());
        backend_->forget(this);
    }
}

bool BridgeHidDevice::writeReport(const QByteArray &report)
{
    // The report must have exactly the announced output length, report number byte included.
    if (gone_ || !backend_ || report.size() != info_.outputReportLength)
        return false;
    return backend_->send(HidBridge::kWrite, HidBridge::withPath(info_.path.toUtf8(), report));
}

void BridgeHidDevice::lost(const QString &reason)
{
    // Repeated calls do nothing, so failed is emitted at most once.
    if (gone_)
        return;
    gone_ = true;
    if (!reason.isEmpty())
        emit failed(reason);
}
