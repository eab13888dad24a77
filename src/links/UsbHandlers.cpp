// The USB link seen from the window: the "USBs" box, the HID controller's events, the scan
// that finds and opens the reader (250 ms after the last device change), "RefreshUSB".
#include <QDeadlineTimer>

#include "links/LinksPanel.h"
#include "links/Tdm01.h"
#include "protocol/Conversions.h"

namespace links {

namespace {

// The vendor id the scan treats as the reader's.
constexpr quint16 kReaderVendor = 0xC016;

// Falls back to the ids when the product name is empty or only spaces. For example, vendor 0xC016
// and product 0x0001 give "Device VID=c016 PID=0001", in lower-case hex with at least four digits.
QString DeviceName(const HidDeviceInfo &info)
{
    const QString name = info.productName.trimmed();
    if (!name.isEmpty())
        return name;
    return QString::asprintf("Device VID=%.4x PID=%.4x", info.vendorId, info.productId);
}

} // namespace

bool LinksPanel::UsbReaderAttached() const
{
    return dm.usbPresent;
}

void LinksPanel::ForgetUsbReader()
{
    dm.usbPresent = false;
}

// For USB this is the controller's refusal, asked only once the controller exists, so asking never
// creates it. For serial it is given only when the open port's COM number equals the kind.
// Otherwise the result is empty.
QString LinksPanel::AccessRefusal(int linkKind) const
{
    if (linkKind == LINK_USB)
        return dm.UsbCreated() ? dm.Usb().openRefusal() : QString();
    if (linkKind > 0 && dm.ACom1.comNumber() == linkKind)
        return dm.ACom1.openRefusal();
    return {};
}

QString LinksPanel::Tick()
{
    // Milliseconds since the system started, like the system's tick count.
    return QString::number(QDeadlineTimer::current().deadline());
}

void LinksPanel::cbUSBClick()
{
    LogMain(QString());
    EnableUsb(cbUSB.checked());
}

// Programs holding the links are killed before the controller is activated. The connect buttons
// are enabled whichever way the box goes.
void LinksPanel::EnableUsb(bool on)
{
    cbUSB.setChecked(on);
    if (services().otherPrograms->OtherProgramsRunning())
        services().otherPrograms->KillOtherServers();
    ActivateUsb(on);
    connectReader.setEnabled(true);
    connectAntenna.setEnabled(true);
}

// An empty usbEvents means the handlers are not connected yet, so the box is checked and the
// controller activated. It then waits in 20 ms steps while a scan is pending or running, up to
// waitMs, or until Delay returns false. The result is whether that scan found a reader.
bool LinksPanel::StartUsb(int waitMs)
{
    if (links.usbEvents.isEmpty()) {
        LogMain(QString());
        EnableUsb(true);
    }
    // The scan runs shortly after the devices are reported.
    QDeadlineTimer deadline(waitMs);
    while ((dm.TimerHidChange.enabled() || links.scanRunning) && !deadline.hasExpired())
        if (!Delay(20))
            break;
    // The job lists the reader itself: no rescan of the table.
    selection().StopRescan();
    return UsbReaderAttached();
}

// usbEvents also serves as the activated flag: a second activation only resets the rescan interval
// and does not connect the handlers twice. Deactivating disconnects them and closes the device
// only if the controller exists, so it is never created just to be closed.
void LinksPanel::ActivateUsb(bool on)
{
    if (on) {
        LogMain(QString());
        LogMain(QStringLiteral("Initialisation de l'usb"));
        UsbLink &usb = dm.Usb();
        selection().setRescanInterval(100);
        if (!links.usbEvents.isEmpty())
            return;
        links.usbEvents << connect(&usb, &UsbLink::deviceArrived, this, &LinksPanel::HidDeviceArrival);
        links.usbEvents << connect(&usb, &UsbLink::deviceRemoved, this, &LinksPanel::HidDeviceRemoval);
        links.usbEvents << connect(&usb, &UsbLink::deviceFailed, this, &LinksPanel::HidDeviceUnplug);
        // The controller reports the devices present as a first change.
        HidDeviceChange();
    } else {
        LogMain(QStringLiteral("Désactivation de l'usb"));
        for (const QMetaObject::Connection &c : std::as_const(links.usbEvents))
            disconnect(c);
        links.usbEvents.clear();
        if (dm.UsbCreated())
            dm.Usb().close();
    }
}

// Disabling and then enabling restarts the 250 ms countdown, so a burst of changes gives one scan
// after the last one. The handler disables the timer when it fires.
void LinksPanel::HidDeviceChange()
{
    LogDebug(QStringLiteral("--JvHidDeviceChange  tick:") + Tick());
    dm.TimerHidChange.setEnabled(false);
    dm.TimerHidChange.setEnabled(true);
}

void LinksPanel::HidDeviceArrival(const HidDeviceInfo &)
{
    LogDebug(QStringLiteral("--JvHidDeviceController1Arrival  tick:") + Tick());
    LogMain(QStringLiteral("->branchement usb détecté"));
    dm.TimerHidChange.setEnabled(false);
    dm.TimerHidChange.setEnabled(true);
    // After an arrival the rescan interval becomes 1500 ms, against 100 ms at activation.
    selection().setRescanInterval(1500);
    HidDeviceChange();
}

void LinksPanel::HidDeviceRemoval(const HidDeviceInfo &info)
{
    LogDebug(QStringLiteral("--JvHidDeviceController1Removal  tick:") + Tick());
    LogMain(QStringLiteral("->débranchement usb détecté"));
    // Usb() creates the controller if needed. A removal that is not the open device only schedules
    // a scan.
    UsbLink &usb = dm.Usb();
    // Two devices without a serial number count as the same.
    if (usb.isOpen() && usb.deviceInfo().serialNumber == info.serialNumber)
        usb.close();
    HidDeviceChange();
}

void LinksPanel::HidDeviceUnplug(const QString &)
{
    LogDebug(QStringLiteral("--JvHidDeviceUnplug  tick:") + Tick());
    // The link has freed the device already.
}

void LinksPanel::bRefreshUSBClick()
{
    if (!cbUSB.checked())
        return;
    LogDebug(QStringLiteral("-Refreshing USB..."));
    HidDeviceChange();
}

// Runs once per debounced change. A scan already running re-arms the timer instead of overlapping,
// while lent links skip the scan without re-arming it. The state is cleared first, so a scan that
// finds no reader leaves usbPresent false and the list empty.
void LinksPanel::TimerHidChangeTimer()
{
    dm.TimerHidChange.setEnabled(false);
    // The devices are another tool's while the links are lent.
    if (links.lent)
        return;
    if (links.scanRunning) {
        dm.TimerHidChange.setEnabled(true);
        return;
    }
    UsbLink &usb = dm.Usb();
    LogDebug(QStringLiteral(">>>HidChange  tick:") + Tick());
    selection().StopRescan();
    links.scanRunning = true;
    emit events().readerDisplayReset();
    usbDevices.clearItems();
    dm.usbPresent = false;
    if (!selection().listageRunning() && !links.holdReaderNumber)
        eNumLect.setText(QStringLiteral("0"));
    // A change during an update script: whatever answered before is void.
    if (script().running())
        lastAnswer_ = {};

    const std::vector<HidDeviceInfo> devices = usb.enumerate();
    if (cbLogDev.checked()) {
        LogDebug(QStringLiteral(">NumCheckedInDevices:") + QString::number(devices.size()));
        LogDebug(QStringLiteral(">NumCheckedOutDevices:") + QString::number(usb.isOpen() ? 1 : 0));
    }
    std::optional<HidDeviceInfo> reader;
    for (const HidDeviceInfo &d : devices) {
        const QString name = DeviceName(d);
        if (cbLogDev.checked() && !name.isEmpty())
            LogDebug(QStringLiteral("Device %1 : ").arg(usbDevices.count() - 1) + name +
                     QStringLiteral(" ViD:") + HexByte(d.vendorId, 4) + QStringLiteral("-PiD:") +
                     HexByte(d.productId, 4));
        // Every device is logged, but only the first one with the reader's vendor id is listed and
        // flagged present. Finding it closes the serial port.
        if (reader || d.vendorId != kReaderVendor)
            continue;
        reader = d;
        usbDevices.addItem(name + QStringLiteral(" Vid") + HexByte(d.vendorId, 4) + QStringLiteral(" Pid") +
                           HexByte(d.productId, 4));
        dm.usbPresent = true;
        dm.ACom1.close();
        const QString version = selection().UsbReaderVersion(name);
        if (cbUSB.checked())
            LogMain(QStringLiteral("->Lecteur Orvel détecté : ") + version);
    }

    // Opening happens only while the box is checked. When no reader is found during a listing,
    // only a debug line is written; otherwise the USB entries are removed from the selection.
    if (cbUSB.checked()) {
        if (reader) {
            usbDevices.setItemIndex(0);
            if (usb.openDevice(*reader)) {
                LogDebug(QStringLiteral("-Lecteur Orvel détecté #0"));
                // An open during the script's synchronisation step moves the script on to listing.
                if (script().running() && script().step == SCRP_SYNCHRO)
                    script().step = SCRP_LISTAGE;
            } else {
                LogDebug(QStringLiteral(" # usb error #") + reader->path);
            }
        } else if (selection().listageRunning()) {
            LogDebug(QStringLiteral("pas de lecteur Orvel"));
        } else {
            selection().RemoveUsbEntries();
            LogMain(QStringLiteral("->pas de lecteur Orvel détecté"));
        }
    }
    links.scanRunning = false;
    LogDebug(QStringLiteral("<<<HidChange  tick:") + Tick());
    // The update script lists the reader again after each change (it restarts twice).
    if (selection().listageRunning() || (cbUSB.checked() && reader) || script().running())
        selection().StartRescan();
}

} // namespace links
