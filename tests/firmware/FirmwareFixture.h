#pragma once
// A main window without widgets and one virtual reader selected in its list (over IP, a
// serial pseudo-terminal or the fake USB bridge), packages written to a temporary folder, and
// the update script driven to its end: the acknowledged steps advance at once instead of at
// the watchdog's next tick.
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "support/ReceivedCommands.h"
#include "support/WindowTest.h"

enum class Via { Ip, Serial, Usb };

class FirmwareFixture : public WindowTest {
protected:
    void TearDown() override;

    // Starts a virtual reader numbered 1 (or `number`) with what `configure` changes, on
    // `address` (127.0.7x.y, one per test), and selects it over `via`: the tool reads its
    // version and configuration. The recorded commands are cleared afterwards. The update
    // script's own timers run at a fifth of their length.
    void selectReader(Via via, const QString &address, const std::function<void(sim::FleetOptions &)> &configure = {});

    // Restarts the reader into its bootloader (its record count starts again) and reads its
    // version until the tool sees the bootloader.
    bool enterBootloader();
    // A package file in the test's folder.
    QString writePackage(const QByteArray &bytes, const QString &name = QStringLiteral("update.fGovl"));
    // A valid package: `loads` load records of `size` bytes, then an activate record with the
    // new version text and a reboot record.
    static QByteArray Package(int loads, int size, const QByteArray &version = "Reader V5.90 Mifare");

    // Chooses `path` in the package dialog, confirms, and clicks `start` (bFirmware by
    // default); then drives the script to its end. Returns whether the script ended, and
    // sets `success`.
    bool runUpdate(const QString &path, const std::function<void()> &start = {}, int timeoutMs = 90000);
    // Drives a script already armed to its end.
    bool driveScript(int timeoutMs = 90000);

    std::unique_ptr<ReceivedCommands> received;
    QTemporaryDir files;
    bool ended = false;
    bool success = false;
    QMetaObject::Connection endConnection;
};
