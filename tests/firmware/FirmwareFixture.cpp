/*
 * Builds on WindowTest to bring up a simulated reader fleet and a main window with that reader
 * selected, then runs firmware update scripts against it. selectReader must come first: it creates
 * the fleet, the ReceivedCommands recorder built on it and the window that enterBootloader,
 * runUpdate and driveScript all use. runUpdate answers the package dialog and starts the script,
 * then hands over to driveScript. driveScript waits for the panel's scriptEnded signal, recorded
 * in ended and success. TearDown releases the recorder before the base class tears down.
 */
#include "FirmwareFixture.h"

#include <QCoreApplication>
#include <QFile>

#include "platform/SerialPorts.h"
#include "support/Wait.h"
#include "support/ScriptTimers.h"

// received holds a reference into *fleet, so it is released before the base TearDown runs.
void FirmwareFixture::TearDown()
{
    received.reset();
    WindowTest::TearDown();
}

void FirmwareFixture::selectReader(Via via, const QString &address,
                                   const std::function<void(sim::FleetOptions &)> &configure)
{
    const QString bridge = QStringLiteral("fw-usb-%1-%2").arg(QCoreApplication::applicationPid()).arg(address);
    // Exactly one of ip, pty and usb is set from via. configure runs last, so a test can still
    // override them.
    startReaders(address, [&](sim::FleetOptions &o) {
        o.host.ip = via == Via::Ip;
        o.host.pty = via == Via::Serial;
        o.host.usb = via == Via::Usb;
        if (via == Via::Usb)
            o.usbName = bridge;
        if (configure)
            configure(o);
    });
    ASSERT_FALSE(fleet->readers().empty());
    // The recorder and these settings are set up before startWindow is called.
    received = std::make_unique<ReceivedCommands>(*fleet);
    if (via == Via::Serial)
        settings.extraSerialPorts = {fleet->reader(1)->ptyPath()};
    if (via == Via::Usb)
        settings.hidBridge = bridge;
    settings.scriptTimerPercent = testsupport::kScriptTimerPercent;
    startWindow();
    form->links.cbSynchro.setChecked(true);
    // The simulated reader's unit 0 number is the reader number given to the list entry.
    const int number = fleet->reader(1)->core().unit(0).number();
    if (via == Via::Ip) {
        form->readers.AddReaderEntry(LINK_IP, number, false, false, QString(), QStringLiteral("V4/5 IP"), address);
    } else if (via == Via::Serial) {
        // The COM number is derived from the pseudo-terminal path, and the port list is refreshed
        // before the entry that uses it is added.
        const int com = SerialPorts::numberFor(fleet->reader(1)->ptyPath());
        form->links.EnumerateSerialPorts();
        form->readers.AddReaderEntry(com, number, false, false, QString(), QStringLiteral("V4/5 COM"), QString());
    } else {
        // Over USB the entry is added only once the tool reports the bridged reader attached.
        form->links.cbUSB.click();
        ASSERT_TRUE(testsupport::waitUntil([this] { return form->links.UsbReaderAttached(); }));
        form->readers.AddReaderEntry(LINK_USB, number, false, false, QString(), QStringLiteral("V4/5 USB"), QString());
    }
    // Selecting row 0 makes the tool read the version; up to 15000 ms are allowed, and on timeout
    // both memos are printed.
    form->readers.rgReader.click(0);
    ASSERT_TRUE(testsupport::waitUntil([this] { return !mainLines(QStringLiteral("Info lecteur, version")).isEmpty(); },
                                       15000))
        << form->shell.MainMemo.text().toStdString() << "\n"
        << form->shell.MemoDebug.text().toStdString();
    // Cleared so that tests count only the commands sent after selection.
    received->clear();
}

// Fails at the first stage that fails: the simulator must answer "ok", the restart must finish,
// then the version is asked again until the tool reports the bootloader.
bool FirmwareFixture::enterBootloader()
{
    if (fleet->execute(QStringLiteral("reboot 1 bootloader")) != QStringLiteral("ok"))
        return false;
    if (!testsupport::waitUntil([this] { return !fleet->reader(1)->restarting(0); }))
        return false;
    return testsupport::waitUntil([this] {
        // The restart lost the protection session.
        form->links.Synchronise(1);
        form->readers.bVersionClick();
        return form->readers.IsBootloader();
    });
}

// EXPECT rather than ASSERT, so the path is still returned if opening fails. Truncate replaces an
// earlier package of the same name.
QString FirmwareFixture::writePackage(const QByteArray &bytes, const QString &name)
{
    const QString path = files.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

// Load data bytes follow (i*7 + j) & 0xFF, so each record differs. For example, Package(1, 2, "V")
// gives 4C 02 00 01 41 01 56 52 00 FF, and the final FF is what the record walk reads as the end.
QByteArray FirmwareFixture::Package(int loads, int size, const QByteArray &version)
{
    QByteArray p;
    for (int i = 0; i < loads; ++i) {
        p.append('L').append(char(size));
        for (int j = 0; j < size; ++j)
            p.append(char((i * 7 + j) & 0xFF));
    }
    p.append('A').append(char(version.size())).append(version);
    p.append('R').append('\0');
    p.append(char(0xFF));
    return p;
}

// The path is queued before the click so that the package dialog receives it. If formTimer is not
// running afterwards the script never armed, and there is nothing to drive.
bool FirmwareFixture::runUpdate(const QString &path, const std::function<void()> &start, int timeoutMs)
{
    dialogs.push(ui::ScriptedAnswer::withText(path));
    if (start)
        start();
    else
        form->firmware.bFirmware.click();
    if (!form->shell.formTimer.enabled())
        return false;
    return driveScript(timeoutMs);
}

// The previous connection is dropped, so a handler left from an earlier run cannot set ended or
// success for this one.
bool FirmwareFixture::driveScript(int timeoutMs)
{
    ended = false;
    success = false;
    QObject::disconnect(endConnection);
    endConnection = QObject::connect(&form->firmware, &firmware::FirmwarePanel::scriptEnded, &form->firmware,
                                     [this](bool ok) {
                                         ended = true;
                                         success = ok;
                                     });
    return testsupport::waitUntil(
        [this] {
            // While the script waits for an acknowledgement with TimerCmd armed, the timer is
            // fired at once instead of at its next tick.
            if (!ended && form->script.state == SCR_ACK && form->firmware.TimerCmd.enabled())
                form->firmware.TimerCmd.fire();
            return ended;
        },
        timeoutMs);
}
