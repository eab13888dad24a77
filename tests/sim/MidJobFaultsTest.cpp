// Faults that land in the middle of a job: a fault kept for one instruction, the reader
// restarting on a command, the network module rebooting, an answer under another reader
// number, the USB device leaving instead of answering; and their control syntax.
#include <gtest/gtest.h>

#include <QTcpSocket>

#include "CoreFixture.h"
#include "SimHarness.h"
#include "sim/host/Fleet.h"

using namespace simtest;

namespace {

quint8 status(const QByteArray &f)
{
    return ToolSide::status(f);
}

class MidJobFaults : public CoreFixture {
protected:
    using CoreFixture::status;
};

TEST_F(MidJobFaults, FaultKeptForAnInstructionLetsTheOthersThrough)
{
    core->injectFault({sim::Fault::Kind::NoAnswer, 0, quint8(0x37)});
    ASSERT_EQ(status(ask(1, 0x15, 0)), 0x90); // not the instruction: answered
    ASSERT_EQ(core->pendingFaults(), 1);
    EXPECT_TRUE(ask(1, 0x37, 0, 1).isEmpty()); // the beep: carried out, never answered
    EXPECT_EQ(core->unit(0).counters().beeps, 1);
    EXPECT_EQ(core->pendingFaults(), 0);
    EXPECT_EQ(status(ask(1, 0x37, 0, 1)), 0x90);

    // The third beep: two go through first, other instructions do not count.
    sim::Fault third{sim::Fault::Kind::NoAnswer, 0, quint8(0x37)};
    third.skip = 2;
    core->injectFault(third);
    EXPECT_EQ(status(ask(1, 0x37, 0, 1)), 0x90);
    EXPECT_EQ(status(ask(1, 0x15, 0)), 0x90);
    EXPECT_EQ(status(ask(1, 0x37, 0, 1)), 0x90);
    EXPECT_TRUE(ask(1, 0x37, 0, 1).isEmpty());
    EXPECT_EQ(core->pendingFaults(), 0);
}

TEST_F(MidJobFaults, RestartOnTheCommandLosesItAndTheSession)
{
    ASSERT_TRUE(sync());
    core->injectFault({sim::Fault::Kind::Restart, 0, quint8(0xA9)});
    EXPECT_TRUE(write(1, 0xA9, 1, 0, hex("00000003")).isEmpty());
    EXPECT_EQ(last.restartedUnits, std::vector<int>{0});
    EXPECT_FALSE(core->unit(0).online());
    finishRestarts();
    EXPECT_EQ(core->unit(0).counters().reboots, 1);
    // Not written, and the session is gone until the next synchronisation.
    EXPECT_TRUE(write(1, 0xA9, 1, 0, hex("00000004")).isEmpty());
    EXPECT_EQ(tool->events, QStringList{"sync-reader"});
    ASSERT_TRUE(sync());
    EXPECT_NE(data(ask(1, 0x15, 1)), hex("00000003"));
    EXPECT_NE(data(ask(1, 0x15, 1)), hex("00000004"));
}

TEST_F(MidJobFaults, WrongNumberAnswersUnderAnotherNumber)
{
    core->injectFault({sim::Fault::Kind::WrongNumber, 0, {}});
    QByteArray answer = ask(1, 0x15, 0);
    ASSERT_FALSE(answer.isEmpty());
    EXPECT_EQ(quint8(answer[1]), 2);
    core->injectFault({sim::Fault::Kind::WrongNumber, 77, {}});
    answer = ask(1, 0x15, 0);
    ASSERT_FALSE(answer.isEmpty());
    EXPECT_EQ(quint8(answer[1]), 77);
    EXPECT_EQ(quint8(ask(1, 0x15, 0)[1]), 1);
}

TEST_F(MidJobFaults, ModuleRebootAndUnplugAreOrderedToTheHost)
{
    core->injectFault({sim::Fault::Kind::ModuleReboot, 250, {}});
    EXPECT_TRUE(ask(1, 0x37, 0, 1).isEmpty()); // lost with the module on TCP
    EXPECT_EQ(core->unit(0).counters().beeps, 1);
    ASSERT_TRUE(last.moduleRebootMs.has_value());
    EXPECT_EQ(*last.moduleRebootMs, 250);
    // On a serial link the module is not in the way.
    core->injectFault({sim::Fault::Kind::ModuleReboot, 0, {}});
    tool->queue.clear();
    deliver(core->receive(serial, tool->command(1, 0x15, 0)), serial);
    EXPECT_EQ(tool->queue.size(), 1u);
    // Unplug concerns the USB link only: elsewhere the answer goes out.
    core->injectFault({sim::Fault::Kind::Unplug, 0, {}});
    EXPECT_EQ(status(ask(1, 0x15, 0)), 0x90);
    EXPECT_FALSE(last.unplugUsb);
    const int usb = core->attachLink(sim::LinkKind::Usb);
    core->injectFault({sim::Fault::Kind::Unplug, 0, {}});
    const sim::CoreOutput out = core->receive(usb, tool->command(1, 0x15, 0));
    EXPECT_TRUE(out.emissions.empty());
    EXPECT_TRUE(out.unplugUsb);
}

// One virtual reader on its own loopback address and a tool connected to it.
class MidJobFaultsHost : public ::testing::Test {
protected:
    // Starts the reader (its saved module restart time `moduleRebootMs` when not 0), then
    // connects and synchronises the tool.
    void start(const QString &ip, int moduleRebootMs = 0)
    {
        sim::FleetOptions o = fleetOptions(ip);
        if (moduleRebootMs > 0)
            o.host.moduleRebootMs = moduleRebootMs;
        QString error;
        ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
        a = QHostAddress(ip);
        ASSERT_TRUE(t.connectTo(a));
        ASSERT_TRUE(t.synchronise(1));
    }

    sim::Fleet fleet;
    QHostAddress a;
    TcpTool t;
};

TEST_F(MidJobFaultsHost, ModuleRebootClosesThePortsForAWhile)
{
    start("127.0.58.2", 5000);
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(fleet.execute("fault 1 module-reboot 150 on 0x37"), "ok");
    EXPECT_EQ(status(t.ask(1, 0x15, 0)), 0x90);
    t.sendUrgent(t.tool.command(1, 0x37, 0, 1));
    ASSERT_TRUE(pump([&] { return !t.connected(); }));
    EXPECT_TRUE(fleet.reader(1)->moduleRestarting());
    EXPECT_FALSE(fleet.reader(1)->ipOnline());
    QTcpSocket refused;
    refused.connectToHost(a, 10001);
    EXPECT_FALSE(refused.waitForConnected(1000));
    // Back after 150 ms (not the 5 s of a saved setup); the reader kept its session.
    ASSERT_TRUE(pump([&] { return fleet.reader(1)->ipOnline(); }));
    EXPECT_EQ(fleet.reader(1)->state()["beeps"].toInt(), 1);
    EXPECT_TRUE(fleet.reader(1)->state()["session"].toBool());
    TcpTool again;
    ASSERT_TRUE(again.connectTo(a));

    // The same, ordered at once.
    ASSERT_EQ(fleet.execute("reboot 1 module 100"), "ok");
    ASSERT_TRUE(pump([&] { return !again.connected(); }));
    ASSERT_TRUE(pump([&] { return fleet.reader(1)->ipOnline(); }));
}

TEST_F(MidJobFaultsHost, RestartFaultDropsTheConnectionAndComesBack)
{
    start("127.0.58.3");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(fleet.execute("fault 1 restart on 0x37"), "ok");
    EXPECT_EQ(status(t.ask(1, 0x15, 0)), 0x90);
    t.tool.queue.clear();
    t.sendUrgent(t.tool.command(1, 0x37, 0, 1));
    ASSERT_TRUE(pump([&] { return !t.connected(); }));
    EXPECT_TRUE(t.tool.queue.empty());
    ASSERT_TRUE(pump([&] { return fleet.reader(1)->ipOnline(); }));
    EXPECT_EQ(fleet.reader(1)->state()["restarts"].toInt(), 1);
    EXPECT_EQ(fleet.reader(1)->state()["beeps"].toInt(), 0);
    EXPECT_FALSE(fleet.reader(1)->state()["session"].toBool());
}

TEST_F(MidJobFaultsHost, ControlSyntax)
{
    QString error;
    ASSERT_TRUE(fleet.start(fleetOptions("127.0.58.4"), &error)) << error.toStdString();
    const struct {
        const char *line;
        bool ok;
    } cases[] = {
        {"fault 1 restart", true},
        {"fault 1 restart on 0xD0", true},
        {"fault 1 module-reboot", true},
        {"fault 1 module-reboot 300 on 21", true},
        {"fault 1 wrongnum", true},
        {"fault 1 wrongnum 9 on 0x15", true},
        {"fault 1 delay 1100 on 0x37", true},
        {"fault 1 noanswer on 0x15", true},
        {"fault 1 noanswer on 0x11 after 15", true},
        {"fault 1 delay 1100 on 0x11 after 3", true},
        {"fault 1 noanswer on 0x11 after", false},
        {"fault 1 noanswer on 0x11 before 3", false},
        {"fault 1 delay on 0x37", false},
        {"fault 1 noanswer 5", false},
        {"fault 1 restart on", false},
        {"fault 1 restart on 0x100", false},
        {"fault 1 wrongnum 256", false},
        {"fault 1 unplug", false}, // no USB
        {"reboot 1 module", true},
        {"reboot 1 module 0", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fleet.execute(QString::fromLatin1(c.line)) == "ok", c.ok) << c.line;
    EXPECT_TRUE(fleet.execute("help").contains("module-reboot [ms]"));
    EXPECT_TRUE(fleet.execute("help").contains("wrongnum [n]"));
    EXPECT_TRUE(fleet.execute("help").contains("reboot <r> module [ms]"));
}

} // namespace
