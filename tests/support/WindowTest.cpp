/*
 * Helpers for window tests: StartFleet() starts in-process virtual readers with quick restarts,
 * and LinesContaining() filters a log. The WindowTest fixture saves the global tool settings in
 * SetUp() and prepares a narrower copy. startWindow() installs that copy and builds the Tool, and
 * TearDown() tears everything down before restoring the saved settings.
 */
#include "support/WindowTest.h"

#include "ui/Memo.h"

namespace testsupport {

std::unique_ptr<sim::Fleet> StartFleet(const QString &address,
                                       const std::function<void(sim::FleetOptions &)> &configure)
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(address);
    o.host.restartMs = 60;
    o.host.moduleRebootMs = 80;
    o.broadcastListener = false;
    o.keyFromSettings = true;
    // Runs after the defaults, so `configure` can override any of them.
    if (configure)
        configure(o);
    auto fleet = std::make_unique<sim::Fleet>();
    QString error;
    // EXPECT, not ASSERT: a failed start is reported but the fleet is still returned.
    EXPECT_TRUE(fleet->start(o, &error)) << error.toStdString();
    return fleet;
}

QStringList LinesContaining(const ui::Memo &memo, const QString &text)
{
    QStringList out;
    for (const QString &line : memo.lines())
        if (line.contains(text))
            out << line;
    return out;
}

} // namespace testsupport

void WindowTest::SetUp()
{
    ASSERT_TRUE(logDir.isValid());
    // Set before any window exists, so its logs go to the temporary folder.
    qputenv("READERDESK_LOG_DIR", logDir.path().toUtf8());
    savedSettings = ToolSettings::current();
    settings = savedSettings;
    // Only loopback and the test-host subnet are allowed; no HID bridge and no extra serial ports.
    settings.allowedRanges = ToolSettings::parseRanges(QStringLiteral("127.0.0.0/8,192.168.77.0/24"));
    settings.hidBridge.clear();
    settings.extraSerialPorts.clear();
}

void WindowTest::TearDown()
{
    // Pointers into `tool` are cleared first, and the window goes before the readers it talks to.
    form = nullptr;
    dm = nullptr;
    tool.reset();
    fleet.reset();
    // Restores the global settings so the next test starts from the saved ones.
    ToolSettings::setCurrent(savedSettings);
    qunsetenv("READERDESK_LOG_DIR");
}

QStringList WindowTest::mainLines(const QString &text) const
{
    return testsupport::LinesContaining(form->shell.MainMemo, text);
}

QStringList WindowTest::debugLines(const QString &text) const
{
    return testsupport::LinesContaining(form->shell.MemoDebug, text);
}

void WindowTest::selectIpReader(const QString &address, const QStringList &arguments)
{
    if (!form)
        startWindow(arguments);
    form->readers.cbVersionAuto.setChecked(false);
    form->readers.AddReaderEntry(LINK_IP, 1, false, false, QString(), QStringLiteral("V4/5 IP"), address);
    form->readers.rgReader.setItemIndex(0);
    ASSERT_TRUE(form->readers.SelectReader()) << form->shell.MemoDebug.text().toStdString();
    // Timers stopped after selection so they send nothing of their own during the test; link 1
    // must then synchronise.
    form->dm.TimerReSynch.setEnabled(false);
    form->readers.timerScan.setEnabled(false);
    ASSERT_TRUE(form->links.Synchronise(1).ok);
}

void WindowTest::clearLogs()
{
    form->shell.MainMemo.clear();
    form->shell.MemoDebug.clear();
}

sim::Fleet &WindowTest::startReaders(const QString &address,
                                     const std::function<void(sim::FleetOptions &)> &configure)
{
    fleet = testsupport::StartFleet(address, configure);
    return *fleet;
}

TfPrincipale &WindowTest::startWindow(const QStringList &arguments)
{
    // Applied only here: changes to `settings` after startWindow() do not reach the window.
    ToolSettings::setCurrent(settings);
    ToolOptions options;
    options.arguments = arguments;
    options.isolated = true;
    tool = std::make_unique<Tool>(dialogs, options);
    form = &tool->form;
    dm = &tool->dm;
    return *form;
}
