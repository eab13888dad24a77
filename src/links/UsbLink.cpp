/*
 * Implements the HID link. The backend comes from the settings unless one is given. openDevice
 * replaces the open device and turns its input reports into received bytes, and write cuts a frame
 * into output reports. One device is open at a time; a failure or close() frees it and emits
 * openChanged(false), and write stops sending once the device is gone.
 */
#include "links/UsbLink.h"

#include "links/BridgeHidBackend.h"
#include "links/HidapiBackend.h"
#include "platform/DeviceAccess.h"
#include "platform/Settings.h"

std::unique_ptr<HidBackend> CreateHidBackend()
{
    // A non-empty bridge setting picks the bridge backend; otherwise hidapi is used.
    const QString bridge = ToolSettings::current().hidBridge;
    if (!bridge.isEmpty())
        return std::make_unique<BridgeHidBackend>(bridge);
    return std::make_unique<HidapiBackend>();
}

UsbLink::UsbLink(std::unique_ptr<HidBackend> backend, QObject *parent)
    : Link(parent), backend_(backend ? std::move(backend) : CreateHidBackend())
{
    connect(backend_.get(), &HidBackend::deviceArrived, this, &UsbLink::deviceArrived);
    connect(backend_.get(), &HidBackend::deviceRemoved, this, &UsbLink::deviceRemoved);
}

UsbLink::~UsbLink()
{
    device_.reset();
}

QString UsbLink::timeoutMessage() const
{
    return QStringLiteral("->usb : pas de réponse / aucun lecteur trouvé");
}

bool UsbLink::openDevice(const HidDeviceInfo &info)
{
    // The previous device is closed first, so a failed open leaves none open.
    close();
    std::unique_ptr<HidDevice> device = backend_->open(info);
    if (!device) {
        // A reader this user may not open says so once (each scan opens it again), with the
        // fix; it is said again after it opened once.
        refusal_ = backend_->openDenied() ? DeviceAccess::UsbRefusal(info.path) : QString();
        if (!refusal_.isEmpty() && !refused_.contains(info.path)) {
            refused_.insert(info.path);
            emit mainLine(refusal_);
        }
        return false;
    }
    // A successful open forgets the path, so a later refusal of it is logged again.
    refusal_.clear();
    refused_.remove(info.path);
    device_ = std::move(device);
    info_ = device_->info();
    HidDevice *raw = device_.get();
    connect(raw, &HidDevice::inputReport, this, [this](const QByteArray &payload) {
        const QByteArray bytes = dropPadding(payload);
        emit received(bytes);
    });
    connect(raw, &HidDevice::failed, this, [this, raw](const QString &reason) {
        // Ignores a failure from a device that is no longer the open one.
        if (device_.get() != raw)
            return;
        // Freed from the event loop: the signal comes from the device itself.
        device_.release()->deleteLater();
        raw->disconnect(this);
        emit deviceFailed(reason);
        emit openChanged(false);
    });
    emit openChanged(true);
    return true;
}

void UsbLink::close()
{
    if (!device_)
        return;
    device_->disconnect(this);
    device_.reset();
    emit openChanged(false);
}

// Each report is byte 0 followed by up to reportLength-1 frame bytes, padded with 0xFF. For
// example, a 100-byte frame with 65-byte reports gives two reports: 64 frame bytes, then 36 frame
// bytes plus 28 bytes of 0xFF. An empty frame gives no report, and lengths below 2 fall back to
// 65.
QList<QByteArray> UsbLink::cutIntoReports(const QByteArray &frame, int reportLength)
{
    if (reportLength < 2)
        reportLength = kDefaultReportLength;
    const int payload = reportLength - 1;
    QList<QByteArray> reports;
    for (qsizetype offset = 0; offset < frame.size(); offset += payload) {
        QByteArray report(1, '\0');
        report.append(frame.mid(offset, payload));
        report.append(QByteArray(reportLength - report.size(), char(0xFF)));
        reports << report;
    }
    return reports;
}

// Drops every 0xFF byte wherever it appears, not only at the end.
QByteArray UsbLink::dropPadding(const QByteArray &payload)
{
    QByteArray out;
    out.reserve(payload.size());
    for (char c : payload)
        if (quint8(c) != 0xFF)
            out.append(c);
    return out;
}

// Without an open device the default result is returned. Every report is attempted even after one
// fails, and written is true only when all of them went out. The temporary connection records the
// reason for a failure during a pause, for the debug line.
WriteResult UsbLink::write(const QByteArray &frame, const WriteContext &context)
{
    WriteResult result;
    if (!device_)
        return result;
    const QList<QByteArray> reports = cutIntoReports(frame, device_->info().outputReportLength);
    // The context's delay is used when given; otherwise LinkDelay is used.
    const DelayFn delay = context.delay ? context.delay : DelayFn(LinkDelay);
    QString gone;
    const QMetaObject::Connection watch =
        connect(this, &UsbLink::deviceFailed, this, [&gone](const QString &reason) { gone = reason; });
    bool all = true;
    for (const QByteArray &report : reports) {
        if (!device_) {
            // The reader went away during a pause: the rest of the frame is dropped.
            emit debugLine(QStringLiteral("-Hid: erreur ecriture usb - ") +
                           (gone.isEmpty() ? QStringLiteral("device closed") : gone));
            all = false;
            break;
        }
        if (!device_->writeReport(report)) {
            all = false;
            emit debugLine(QStringLiteral("-Hid: erreur ecriture usb - nbr write=0"));
            if (!context.listageRunning)
                emit mainLine(QStringLiteral("Erreur ecriture usb"));
        }
        if (context.pauseAfterEachReport > 0)
            delay(context.pauseAfterEachReport);
    }
    disconnect(watch);
    result.written = all;
    return result;
}
