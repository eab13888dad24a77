/*
 * Implements HID access through hidapi on hidraw nodes. enumerate converts hidapi's list and reads
 * each node's report descriptor from sysfs to get its output report length. open wraps the handle
 * in a device whose own thread polls for input every 100 ms and posts reports or an error to the
 * object's thread through queued calls. The backend keeps the last enumeration. Each change in
 * /dev restarts a 100 ms single-shot timer, and when it fires compare diffs the old and new lists
 * by path. hid_init runs in the constructor, before the first enumeration.
 */
#include "links/HidapiBackend.h"

#include "platform/DeviceAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>

#include <atomic>
#include <hidapi/hidapi.h>
#include <thread>

namespace {

QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

// Output report length of a hidraw node, from the descriptor the kernel exposes.
int reportLengthOf(const QString &path)
{
    // Example: the path /dev/hidraw3 gives the node name hidraw3.
    const QString node = QFileInfo(path).fileName();
    QFile file(QStringLiteral("/sys/class/hidraw/") + node + QStringLiteral("/device/report_descriptor"));
    // An unreadable descriptor gives 0, and enumerate then keeps the default length of 65.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The kernel keeps at most 4096 bytes of a report descriptor; nothing beyond is read.
    return HidapiBackend::outputReportLength(file.read(4096));
}

class HidapiDevice final : public HidDevice {
public:
    HidapiDevice(hid_device *handle, const HidDeviceInfo &info) : handle_(handle), info_(info)
    {
        // The reader thread starts with the object and captures this, so it must be joined before
        // any member goes away.
        reader_ = std::thread([this] { readLoop(); });
    }

    ~HidapiDevice() override
    {
        // The flag is set and the thread joined before hid_close, so the reader never uses a
        // closed handle. The join waits at most about one 100 ms read timeout.
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        hid_close(handle_);
    }

    HidDeviceInfo info() const override { return info_; }

    bool writeReport(const QByteArray &report) override
    {
        const int n = hid_write(handle_, reinterpret_cast<const unsigned char *>(report.constData()),
                                size_t(report.size()));
        // hid_write returns -1 on error. That return, or any short count, gives false.
        return n == report.size();
    }

private:
    void readLoop()
    {
        unsigned char buffer[1024];
        while (!stop_) {
            // A return of 0 is a timeout and just loops again. The 100 ms timeout bounds how long
            // a stop request waits.
            const int n = hid_read_timeout(handle_, buffer, sizeof buffer, 100);
            if (n > 0) {
                const QByteArray payload(reinterpret_cast<const char *>(buffer), n);
                // Queued to this object, so the signal is emitted on the thread that owns the
                // device rather than on the reader thread. The payload is copied into the lambda.
                QMetaObject::invokeMethod(
                    this, [this, payload] { emit inputReport(payload); }, Qt::QueuedConnection);
            } else if (n < 0) {
                // A read error ends the reader thread after one failed signal; the object stays
                // usable only for destruction.
                const QString reason = fromWide(hid_error(handle_));
                QMetaObject::invokeMethod(
                    this, [this, reason] { emit failed(reason); }, Qt::QueuedConnection);
                return;
            }
        }
    }

    hid_device *handle_;
    HidDeviceInfo info_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace

HidapiBackend::HidapiBackend(QObject *parent) : HidBackend(parent)
{
    hid_init();
    // The baseline is taken now, so the first compare reports only changes made after
    // construction.
    known_ = enumerate();
    debounce_.setSingleShot(true);
    debounce_.setInterval(100);
    connect(&debounce_, &QTimer::timeout, this, &HidapiBackend::compare);
    watcher_.addPath(QStringLiteral("/dev"));
    // A burst of directory changes keeps restarting the single-shot timer, so compare runs once,
    // 100 ms after the last change.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { debounce_.start(); });
}

HidapiBackend::~HidapiBackend() = default;

int HidapiBackend::outputReportLength(const QByteArray &descriptor)
{
    struct Globals {
        quint32 size = 0;
        quint32 count = 0;
        quint32 id = 0;
    };
    Globals g;
    QList<Globals> stack;
    QHash<quint32, quint64> bits; // per report id
    const auto *d = reinterpret_cast<const quint8 *>(descriptor.constData());
    const qsizetype n = descriptor.size();
    qsizetype i = 0;
    while (i < n) {
        const quint8 prefix = d[i];
        // Parses the HID report descriptor format. The low two bits of a short item's prefix give
        // its data size (3 means 4 bytes), bits 2-3 give its type, and bits 4-7 give its tag.
        // Global tags 7, 8 and 9 are report size, report ID and report count; tags 10 and 11 push
        // and pop these globals; main tag 9 is an Output item.
        if (prefix == 0xFE) { // long item: size byte, tag byte, data
            if (i + 1 >= n)
                break;
            // A long item skips its prefix, size and tag bytes plus its data. If this skip runs
            // past the end, the while test stops the loop.
            i += 3 + d[i + 1];
            continue;
        }
        const int size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        // A truncated short item ends parsing, and whatever was counted so far is kept.
        if (i + 1 + size > n)
            break;
        quint32 value = 0;
        for (int k = 0; k < size; ++k)
            value |= quint32(d[i + 1 + k]) << (8 * k);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == 1) { // global
            if (tag == 7)
                g.size = value;
            else if (tag == 8)
                g.id = value;
            else if (tag == 9)
                g.count = value;
            else if (tag == 10)
                stack << g;
            else if (tag == 11 && !stack.isEmpty())
                g = stack.takeLast();
        } else if (type == 0 && tag == 9) { // main: Output
            // Output items add up per report ID. Example: report size 8 with count 64 under ID 0
            // gives 512 bits.
            bits[g.id] += quint64(g.size) * g.count;
        }
        i += 1 + size;
    }
    quint64 longest = 0;
    for (auto it = bits.cbegin(); it != bits.cend(); ++it)
        longest = qMax(longest, (it.value() + 7) / 8);
    // Adds the report number byte and caps the result at 4096. Example: 512 bits give 64 bytes, so
    // the result is 65.
    return longest ? int(qMin<quint64>(longest + 1, 4096)) : 0;
}

std::vector<HidDeviceInfo> HidapiBackend::enumerate()
{
    std::vector<HidDeviceInfo> out;
    // A vendor and product of 0 list every HID device.
    hid_device_info *list = hid_enumerate(0, 0);
    for (hid_device_info *p = list; p; p = p->next) {
        HidDeviceInfo info;
        info.path = QString::fromLocal8Bit(p->path);
        info.vendorId = p->vendor_id;
        info.productId = p->product_id;
        info.productName = fromWide(p->product_string);
        info.serialNumber = fromWide(p->serial_number);
        const int length = reportLengthOf(info.path);
        // A length of 0 or 1 keeps the default of 65.
        if (length > 1)
            info.outputReportLength = length;
        out.push_back(info);
    }
    hid_free_enumeration(list);
    return out;
}

std::unique_ptr<HidDevice> HidapiBackend::open(const HidDeviceInfo &info)
{
    hid_device *handle = hid_open_path(info.path.toLocal8Bit().constData());
    // The node's mode refuses this user (no udev rule gave it access).
    denied_ = !handle && DeviceAccess::Denied(info.path);
    if (!handle)
        return nullptr;
    return std::make_unique<HidapiDevice>(handle, info);
}

void HidapiBackend::compare()
{
    const std::vector<HidDeviceInfo> now = enumerate();
    const auto has = [](const std::vector<HidDeviceInfo> &list, const HidDeviceInfo &info) {
        for (const HidDeviceInfo &x : list)
            if (x.path == info.path)
                return true;
        return false;
    };
    // Devices are matched by path only, so a different device appearing under the same path emits
    // nothing. Removals are emitted before arrivals.
    const std::vector<HidDeviceInfo> before = known_;
    known_ = now;
    for (const HidDeviceInfo &info : before)
        if (!has(now, info))
            emit deviceRemoved(info);
    for (const HidDeviceInfo &info : now)
        if (!has(before, info))
            emit deviceArrived(info);
}
