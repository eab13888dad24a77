#pragma once
// The main window without widgets as the tests drive it: scripted dialogs, logs written to a
// temporary folder, no other program of the maker around, the loopback as local address.
// startWindow() applies `settings` (the network guard: loopback and test hosts) and runs
// the deferred initialisation; virtual readers run in-process (StartFleet, kept in `fleet`).
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "platform/Settings.h"
#include "shell/Tool.h"
#include "sim/host/Fleet.h"
#include "support/Printers.h"
#include "ui/ScriptedDialogs.h"

namespace ui {
class Memo;
}

namespace testsupport {

// Virtual readers from `address` on, with what `configure` changes: quick restarts, no
// broadcast listener, the protection key of the settings. Started, or a test failure.
std::unique_ptr<sim::Fleet> StartFleet(const QString &address,
                                       const std::function<void(sim::FleetOptions &)> &configure = {});

// Lines of a log that contain `text` (all of them for an empty text).
QStringList LinesContaining(const ui::Memo &memo, const QString &text = {});

} // namespace testsupport

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window after its deferred initialisation; the serial port list and the HID bridge
    // are taken from `settings` at this point.
    TfPrincipale &startWindow(const QStringList &arguments = {});
    // Virtual readers from `address` on (TCP data port 10001), with what `configure`
    // changes; kept in `fleet`.
    sim::Fleet &startReaders(const QString &address,
                             const std::function<void(sim::FleetOptions &)> &configure = {});

    // Starts the window (with `arguments`) when it is not, selects reader 1 at `address`
    // over IP and synchronises it, without the readout and with the rescans and the
    // automatic resynchronisation stopped.
    void selectIpReader(const QString &address, const QStringList &arguments = {});

    // Lines of the window's logs (main, debug) that contain `text`; both logs emptied.
    QStringList mainLines(const QString &text = {}) const;
    QStringList debugLines(const QString &text = {}) const;
    void clearLogs();

    QTemporaryDir logDir;
    ToolSettings savedSettings;
    ToolSettings settings; // applied by startWindow()
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<Tool> tool;
    TfPrincipale *form = nullptr; // the window of `tool`
    Tdm01 *dm = nullptr;
    std::unique_ptr<sim::Fleet> fleet; // goes after the window
};
