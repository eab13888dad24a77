#include "WindowFixture.h"

#include "support/Wait.h"

void WindowFixture::SetUp()
{
    ASSERT_TRUE(logDir.isValid());
    qputenv("READERDESK_LOG_DIR", logDir.path().toUtf8());
    savedSettings = ToolSettings::current();
    settings = savedSettings;
    settings.allowedRanges = ToolSettings::parseRanges(QStringLiteral("127.0.0.0/8"));
    settings.hidBridge.clear();
    settings.extraSerialPorts.clear();
}

void WindowFixture::TearDown()
{
    form.reset();
    dm.reset();
    fleet.reset();
    ToolSettings::setCurrent(savedSettings);
    qunsetenv("READERDESK_LOG_DIR");
}

sim::Fleet &WindowFixture::startReader(const QString &address,
                                       const std::function<void(sim::FleetOptions &)> &configure)
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(address);
    o.host.restartMs = 60;
    o.host.moduleRebootMs = 80;
    o.broadcastListener = false;
    o.keyFromSettings = true;
    if (configure)
        configure(o);
    fleet = std::make_unique<sim::Fleet>();
    QString error;
    EXPECT_TRUE(fleet->start(o, &error)) << error.toStdString();
    return *fleet;
}

TfPrincipale &WindowFixture::start()
{
    ToolSettings::setCurrent(settings);
    dm = std::make_unique<Tdm01>();
    form = std::make_unique<TfPrincipale>(*dm, dialogs, QStringList());
    form->services.semaphoreExists = [](const QString &) { return false; };
    form->services.closeOtherProgram = [](const QString &, const QString &) { return false; };
    form->services.localAddress = [] { return QStringLiteral("127.0.0.1"); };
    form->Timer1.fire();
    // No automatic version readout after each synchronisation: the tests look at one command.
    form->cbVersionAuto.setChecked(false);
    return *form;
}

int WindowFixture::waitForDebug(const QString &line, int from, int timeoutMs)
{
    int at = -1;
    testsupport::waitUntil(
        [&] {
            at = int(form->MemoDebug.lines().indexOf(line, from));
            return at >= 0;
        },
        timeoutMs);
    return at;
}

int WindowFixture::waitForMain(const QString &line, int from, int timeoutMs)
{
    int at = -1;
    testsupport::waitUntil(
        [&] {
            at = int(form->MainMemo.lines().indexOf(line, from));
            return at >= 0;
        },
        timeoutMs);
    return at;
}

QStringList WindowFixture::debugFrom(int from) const
{
    return form->MemoDebug.lines().mid(from);
}

QStringList WindowFixture::mainFrom(int from) const
{
    return form->MainMemo.lines().mid(from);
}

void WindowFixture::synchronised()
{
    form->Synchronise(1);
    ASSERT_EQ(form->send.lastStatus, 0x90) << debugFrom(0).join('\n').toStdString();
    form->recv.queue.clear();
    form->MemoDebug.clear();
    form->MainMemo.clear();
}
