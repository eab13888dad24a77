// The reader's side of the protection session, driven by the tool's bookkeeping.
#include "CoreFixture.h"

#include "protocol/Codec.h"

using namespace simtest;

class CoreSession : public CoreFixture {};

TEST_F(CoreSession, ThousandProtectedExchangesStayInStep)
{
    ASSERT_TRUE(sync());
    SeededRandom r(3);
    for (int i = 0; i < 1000; ++i) {
        QByteArray echo;
        for (int k = 0; k < 2 + i % 40; ++k)
            echo.append(char(r.next()));
        switch (i % 5) {
        case 0: { // echo (protected command, protected answer)
            const QByteArray a = write(1, 0xAC, 0, 0, echo);
            ASSERT_EQ(status(a), 0x90) << i;
            ASSERT_EQ(data(a).left(echo.size()), echo) << i;
            break;
        }
        case 1: // page read (plain command, protected answer)
            ASSERT_EQ(data(ask(1, 0x15, 0)), QByteArray("Reader V5.74 Mifare")) << i;
            break;
        case 2: // beep (plain command, answer without data)
            ASSERT_EQ(status(ask(1, 0x37, 0, 1)), 0x90) << i;
            break;
        case 3: // write then an unsolicited event, as a card passes
            ASSERT_EQ(status(write(1, 0xA9, 1, 0, hex("00010002"))), 0x90) << i;
            deliver(core->passage(0, true));
            ASSERT_EQ(tool->queue.size(), 1u) << i;
            tool->queue.clear();
            break;
        case 4: // FMI counters are never protected
            deliver(core->fmiCounters(0, 1, 2));
            ASSERT_EQ(data(tool->queue.back()), hex("0102")) << i;
            tool->queue.clear();
            break;
        }
    }
    EXPECT_TRUE(tool->events.isEmpty()) << tool->events.join(",").toStdString();
    EXPECT_EQ(core->unit(0).counters().beeps, 200);
}

TEST_F(CoreSession, LostSessionFailsUntilANewSynchronisation)
{
    ASSERT_TRUE(sync());
    ASSERT_EQ(status(write(1, 0xA9, 1, 0, hex("00000003"))), 0x90);
    core->injectFault({sim::Fault::Kind::SessionLost});
    EXPECT_TRUE(ask(1, 0x15, 2).isEmpty());
    EXPECT_EQ(tool->events, QStringList{"sync-reader"});
    // The next protected exchange fails as well: the reader has no session any more.
    EXPECT_TRUE(write(1, 0xA9, 1, 0, hex("00000004")).isEmpty());
    EXPECT_EQ(tool->events.size(), 2);
    ASSERT_TRUE(sync());
    const QByteArray a = write(1, 0xA9, 1, 0, hex("00000005"));
    EXPECT_EQ(status(a), 0x90);
    EXPECT_EQ(data(ask(1, 0x15, 2)), hex("00000005"));
    EXPECT_EQ(tool->events.size(), 2);
}

TEST_F(CoreSession, CommandWithAStaleSessionValueIsAnsweredLost)
{
    ASSERT_TRUE(sync());
    tool->rx += 5; // the tool missed frames
    EXPECT_TRUE(write(1, 0xA9, 1, 0, hex("00000003")).isEmpty());
    EXPECT_EQ(tool->events, QStringList{"sync-reader"});
    EXPECT_EQ(data(ask(1, 0x15, 2)), QByteArray()); // plain command; the answer no longer deciphers
    EXPECT_EQ(tool->events, (QStringList{"sync-reader", "sync-pc"}));
}

TEST_F(CoreSession, PlainSynchronisationTurnsProtectionOff)
{
    ASSERT_TRUE(sync());
    EXPECT_TRUE(core->unit(0).session().protectionOn());
    tool->protect = false; // "Resynchro auto" unchecked: E0 goes out plain
    EXPECT_EQ(status(ask(1, 0xE0)), 0x90);
    EXPECT_FALSE(core->unit(0).session().protectionOn());
    EXPECT_EQ(status(write(1, 0xA9, 2, 0, QByteArray("RGB"))), 0x90);
    EXPECT_EQ(data(ask(1, 0x15, 3)), QByteArray("RGB"));
}

TEST_F(CoreSession, RestartLosesTheSession)
{
    ASSERT_TRUE(sync());
    EXPECT_EQ(status(ask(1, 0x01)), 0x90);
    ASSERT_EQ(last.restartedUnits, std::vector<int>{0});
    EXPECT_TRUE(ask(1, 0x15).isEmpty()); // restarting: silent
    core->finishRestart(0);
    EXPECT_TRUE(write(1, 0xA9, 1, 0, hex("00000003")).isEmpty());
    EXPECT_EQ(tool->events, QStringList{"sync-reader"});
    EXPECT_TRUE(sync());
    EXPECT_EQ(status(write(1, 0xA9, 1, 0, hex("00000003"))), 0x90);
}

TEST_F(CoreSession, ReaderWithoutProtectionRefusesSynchronisation)
{
    sim::ReaderSetup s;
    s.reader.protection = false;
    build(s);
    EXPECT_FALSE(sync()); // the tool retries, then offers to stop protecting
    tool->protect = false;
    EXPECT_EQ(status(write(1, 0xA9, 1, 0, hex("00000003"))), 0x90);
}

TEST_F(CoreSession, ChecksumErrorsAreAnsweredCutFramesDropped)
{
    QByteArray bad = tool->command(1, 0x37, 0, 2);
    bad[bad.size() - 1] = char(bad.back() + 1);
    send(bad);
    ASSERT_EQ(tool->queue.size(), 1u);
    EXPECT_EQ(status(tool->queue.back()), 0x51);
    const QByteArray good = tool->command(1, 0x37, 0, 2);
    send(good.left(4) + good);
    ASSERT_EQ(tool->queue.size(), 2u); // the cut frame is dropped, the whole one answered
    EXPECT_EQ(status(tool->queue[1]), 0x90);
    EXPECT_EQ(core->unit(0).counters().beeps, 2);
}

TEST_F(CoreSession, SendsWithoutWaitStayInStep)
{
    ASSERT_TRUE(sync());
    // The fast test loop: commands written back to back, answers counted as they come.
    std::vector<sim::CoreOutput> outputs;
    for (int i = 0; i < 50; ++i)
        outputs.push_back(
            core->receive(link, tool->commandNoWait(1, 0xAC, 0, 0, QByteArray::number(i).leftJustified(4))));
    for (auto &o : outputs)
        deliver(std::move(o));
    ASSERT_EQ(tool->queue.size(), 50u);
    EXPECT_EQ(data(tool->queue.back()), QByteArray("49  "));
    EXPECT_TRUE(tool->events.isEmpty()) << tool->events.join(",").toStdString();
}

TEST_F(CoreSession, FaultWaitsForAnExchangeOfItsOwn)
{
    core->injectFault({sim::Fault::Kind::NoAnswer});
    EXPECT_TRUE(ask(9, 0x37, 0, 1).isEmpty()); // another reader's command
    EXPECT_TRUE(ask(0, 0x37, 0, 1).isEmpty()); // not a command for everyone
    EXPECT_EQ(core->pendingFaults(), 1);
    EXPECT_TRUE(ask(1, 0x37, 0, 1).isEmpty());
    EXPECT_EQ(core->pendingFaults(), 0);
    EXPECT_EQ(status(ask(1, 0x37, 0, 1)), 0x90);
}
