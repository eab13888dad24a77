#include "SimWindow.h"

#include "support/Wait.h"

void SimWindow::SetUp()
{
    savedSettings = ToolSettings::current();
    settings = savedSettings;
    settings.allowedRanges = ToolSettings::parseRanges(QStringLiteral("127.0.0.0/8,192.168.77.0/24"));
    settings.hidBridge.clear();
    settings.extraSerialPorts.clear();
}

void SimWindow::TearDown()
{
    form.reset();
    dm.reset();
    fleet.reset();
    ToolSettings::setCurrent(savedSettings);
}

std::unique_ptr<sim::Fleet> SimWindow::makeFleet(const QString &address,
                                                 const std::function<void(sim::FleetOptions &)> &configure)
{
    sim::FleetOptions o;
    o.firstAddress = QHostAddress(address);
    o.host.restartMs = 60;
    o.broadcastListener = false;
    o.keyFromSettings = true;
    if (configure)
        configure(o);
    auto f = std::make_unique<sim::Fleet>();
    QString error;
    EXPECT_TRUE(f->start(o, &error)) << error.toStdString();
    return f;
}

sim::Fleet &SimWindow::startReaders(const QString &address,
                                    const std::function<void(sim::FleetOptions &)> &configure)
{
    fleet = makeFleet(address, configure);
    return *fleet;
}

TfPrincipale &SimWindow::start()
{
    ToolSettings::setCurrent(settings);
    dm = std::make_unique<Tdm01>();
    form = std::make_unique<TfPrincipale>(*dm, dialogs, QStringList());
    form->services.semaphoreExists = [](const QString &) { return false; };
    form->services.closeOtherProgram = [](const QString &, const QString &) { return false; };
    form->services.localAddress = [] { return QStringLiteral("127.0.0.1"); };
    form->Timer1.fire();
    // A readout ends when its splash window "Lecture informations..." closes.
    dialogs.onCall = [this](const ui::DialogCall &call) {
        if (call.type == ui::DialogCall::Type::ShowSplash)
            splashText = call.text;
        if (call.type == ui::DialogCall::Type::HideSplash &&
            splashText == QLatin1String("Lecture informations..."))
            ++readouts;
    };
    return *form;
}

void SimWindow::addIpEntry(const QString &address, int number)
{
    form->AddReaderEntry(LINK_IP, number, false, false, QString(), QStringLiteral("V4/5 IP"), address);
    form->rgReader.setItemIndex(form->rgReader.count() - 1);
}

bool SimWindow::waitReadouts(int n, int timeoutMs)
{
    return testsupport::waitUntil([&] { return readouts >= n && !form->send.busy; }, timeoutMs);
}

bool SimWindow::selectAndRead(int index, int timeoutMs)
{
    const int before = readouts;
    form->rgReader.setItemIndex(index);
    form->SelectReader();
    return waitReadouts(before + 1, timeoutMs);
}

int SimWindow::debugCountStarting(const QString &prefix) const
{
    int n = 0;
    for (const QString &l : form->MemoDebug.lines())
        n += l.startsWith(prefix) ? 1 : 0;
    return n;
}

QString SimWindow::dump() const
{
    return QStringLiteral("--- main\n") + form->MainMemo.text() + QStringLiteral("\n--- debug\n") +
           form->MemoDebug.text();
}
