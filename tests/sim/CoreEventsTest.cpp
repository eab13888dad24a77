// Events the reader sends on its own, the bootloader, and how faults shape an answer.
#include "CoreFixture.h"

#include "sim/core/CardField.h"

using namespace simtest;

class CoreEvents : public CoreFixture {
protected:
    // Takes the two bytes at `at` and checks the third byte against sim::CardCheckByte of those
    // two. For example, at = 17 compares byte 19 with the check byte of bytes 17 and 18.
    static bool checkBlockValid(const QByteArray &f, int at)
    {
        return sim::CardCheckByte(f.mid(at, 2)) == quint8(f[at + 2]);
    }
};

TEST_F(CoreEvents, CardEventLayoutsFollowTheStatus)
{
    ASSERT_TRUE(sync());
    // A card with status 0x90 and an 8-byte identifier; the event layout that follows depends on
    // this status.
    sim::Card a = sim::Card::blank(0x90, hex("0411223344556677"));
    a.memory.replace(0x38, 3, hex("012CD2")); // 300 points
    // deliver() passes only the TCP link's emissions to the tool, so exactly one queued frame
    // means the event went out on that link alone.
    deliver(core->presentCard(0, a, true));
    ASSERT_EQ(tool->queue.size(), 1u);
    QByteArray f = tool->queue.back();
    EXPECT_EQ(quint8(f[2]), 0x16);
    EXPECT_EQ(status(f), 0x90);
    // With status 0x90 the identifier is cut to its first three bytes. The full eight appear only
    // in the 0x95 layout below.
    ASSERT_EQ(data(f).size(), 21);
    EXPECT_EQ(f.mid(4, 3), hex("041122"));  // identifier
    EXPECT_EQ(f.mid(7, 2), hex("1000"));    // centre 1000
    EXPECT_EQ(f.mid(17, 3), hex("012CD2")); // points check block
    // Checks that byte 19 matches the check byte of bytes 17 and 18, not just that the bytes were
    // copied.
    EXPECT_TRUE(checkBlockValid(f, 17));

    sim::Card b = sim::Card::blank(0x95, hex("0411223344556677"));
    b.memory.replace(0xC0, 3, hex("0007F8")); // locker 7
    deliver(core->presentCard(0, b, true));
    f = tool->queue.back();
    // The 0x95 layout is 23 bytes: the identifier at 4, the centre at 13, the points block at 18
    // and the locker block at 21. Each block is three bytes.
    ASSERT_EQ(data(f).size(), 23);
    EXPECT_EQ(f.mid(4, 8), hex("0411223344556677"));
    EXPECT_EQ(f.mid(13, 2), hex("1000"));
    // The points memory of card b was never written, so only the block's check byte is tested, not
    // its value.
    EXPECT_TRUE(checkBlockValid(f, 18));    // points
    EXPECT_EQ(f.mid(21, 3), hex("0007F8")); // locker
    EXPECT_TRUE(checkBlockValid(f, 21));

    sim::Card c = sim::Card::blank(0x97, hex("0411223344556677"));
    c.typeCode = 5;
    deliver(core->presentCard(0, c, true));
    f = tool->queue.back();
    // With status 0x97 the data is the 8-byte identifier followed by the card's typeCode, 9 bytes
    // in all.
    EXPECT_EQ(data(f), hex("0411223344556677"
                           "05"));

    deliver(core->removeCard(0, true));
    EXPECT_EQ(quint8(tool->queue.back()[2]), 0x17);
    EXPECT_EQ(core->unit(0).field().present(), false);
    // Empty events means the tool's receive path reported nothing wrong for any of the four
    // frames.
    EXPECT_TRUE(tool->events.isEmpty());
}

TEST_F(CoreEvents, BarcodeBluetoothAndFmiEvents)
{
    ASSERT_TRUE(sync());
    deliver(core->barcode(0, hex("040109"), 0x90));
    EXPECT_EQ(quint8(tool->queue.back()[2]), 0x1B);
    EXPECT_EQ(data(tool->queue.back()), hex("040109"));
    deliver(core->bluetooth(0, hex("A0B1C2D3E4F5")));
    EXPECT_EQ(data(tool->queue.back()), hex("A0B1C2D3E4F5"));
    // The return value is kept so the raw bytes can be inspected, since the queued frame alone
    // cannot show whether protection was applied.
    const auto fmi = deliver(core->fmiCounters(0, 0, 3));
    // Sent in clear even with protection on: LEN 2, data 00 03.
    EXPECT_TRUE(fmi.emissions[0].bytes.contains(hex("1802"
                                                    "0003"
                                                    "90")));
    EXPECT_EQ(data(tool->queue.back()), hex("0003"));
    EXPECT_TRUE(tool->events.isEmpty());
}

TEST_F(CoreEvents, EventsGoToTheLastCommandsLink)
{
    deliver(core->receive(serial, tool->command(1, 0x37, 0, 1)), serial);
    // The last command came in on the serial link, so the unsolicited passage event is sent there
    // and not on the TCP link.
    auto out = core->passage(0, true);
    ASSERT_EQ(out.emissions.size(), 1u);
    EXPECT_EQ(out.emissions[0].link, serial);
    // Once the serial link is detached, events fall back to the most recent remaining link.
    core->detachLink(serial);
    out = core->passage(0, true);
    ASSERT_EQ(out.emissions.size(), 1u);
    EXPECT_EQ(out.emissions[0].link, link); // the most recent TCP/USB link
}

TEST_F(CoreEvents, BootloaderTakesAPackageAndStartsTheNewFirmware)
{
    ASSERT_TRUE(sync());
    // Instruction 0x35 is answered before the restart. The unit does not answer again until
    // finishRestart() is called.
    EXPECT_EQ(status(ask(1, 0x35)), 0x90);
    ASSERT_EQ(last.restartedUnits, std::vector<int>{0});
    core->finishRestart(0);
    ASSERT_TRUE(sync()); // the script synchronises with the bootloader
    EXPECT_EQ(data(ask(1, 0x15, 0)), QByteArray("Boot 1.2"));
    EXPECT_EQ(status(ask(0, 0x54)), 0x90);
    EXPECT_EQ(status(ask(1, 0x37, 0, 1)), 0x52); // the bootloader knows its few commands only
    EXPECT_EQ(status(write(1, 0xD0, 0, 0, hex("112233"))), 0x90);
    EXPECT_EQ(status(write(1, 0xD0, 0, 0, QByteArray(200, '\x5A'))), 0x90);
    // The D1 record's text becomes the version reported once the new firmware starts.
    EXPECT_EQ(status(write(1, 0xD1, 0, 0, QByteArray("Reader V5.80 Mifare"))), 0x90);
    EXPECT_EQ(status(ask(1, 0x01)), 0x90);
    core->finishRestart(0);
    ASSERT_TRUE(sync()); // a restart loses the session
    EXPECT_EQ(data(ask(1, 0x15, 0)), QByteArray("Reader V5.80 Mifare"));
    EXPECT_EQ(core->unit(0).mode(), sim::ReaderUnit::Mode::Firmware);
}

TEST_F(CoreEvents, RefusedRecordLeavesTheReaderInItsBootloader)
{
    ask(1, 0x35);
    core->finishRestart(0);
    // Record 2 is refused with status 0x75, so the second D0 write below fails.
    core->unit(0).bootloader().refuseRecord(2, 0x75);
    EXPECT_EQ(status(write(1, 0xD0, 0, 0, hex("0102"))), 0x90);
    EXPECT_EQ(status(write(1, 0xD0, 0, 0, hex("0304"))), 0x75);
    ask(1, 0x01);
    core->finishRestart(0);
    EXPECT_EQ(data(ask(1, 0x15, 0)), QByteArray("Boot 1.2"));
    // Nothing sent this time: the bootloader gives way to the old firmware.
    ask(1, 0x01);
    core->finishRestart(0);
    EXPECT_EQ(data(ask(1, 0x15, 0)), QByteArray("Reader V5.74 Mifare"));
}

TEST_F(CoreEvents, UpdateVersionWhenTheActivateRecordCarriesNoText)
{
    sim::ReaderSetup s;
    s.reader.updateVersion = "Reader V5.91 Mifare";
    // build() also replaces the tool, which starts unprotected, so these exchanges run without
    // sync().
    build(s);
    ask(1, 0x35);
    core->finishRestart(0);
    write(1, 0xD0, 0, 0, hex("0102"));
    // The D1 payload here carries no text, so the version after restart comes from the setup's
    // updateVersion.
    write(1, 0xD1, 0, 0, hex("00FF10"));
    ask(1, 0x01);
    core->finishRestart(0);
    EXPECT_EQ(data(ask(1, 0x15, 0)), QByteArray("Reader V5.91 Mifare"));
}

TEST_F(CoreEvents, FaultsShapeTheNextAnswer)
{
    struct Case {
        sim::Fault fault;
        QString toolEvent; // what the tool's receive path reports ("" = answer queued)
    } cases[] = {
        {{sim::Fault::Kind::BadChecksum}, "checksum"}, {{sim::Fault::Kind::TwoFrames}, "flush"},
        {{sim::Fault::Kind::Stray}, "reception"},      {{sim::Fault::Kind::Split}, ""},
        {{sim::Fault::Kind::Delay, 250}, ""},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh core and tool, so no state from the earlier case can
        // affect this one.
        build(sim::ReaderSetup{});
        core->injectFault(c.fault);
        const QByteArray a = ask(1, 0x15, 0);
        // Exactly one emission in every case: these faults change the answer's bytes or timing but
        // never suppress it.
        ASSERT_EQ(last.emissions.size(), 1u);
        if (c.toolEvent.isEmpty()) {
            EXPECT_EQ(data(a), QByteArray("Reader V5.74 Mifare"));
            EXPECT_TRUE(tool->events.isEmpty());
        } else {
            EXPECT_TRUE(a.isEmpty());
            EXPECT_EQ(tool->events, QStringList{c.toolEvent});
        }
        EXPECT_EQ(last.emissions[0].byteByByte, c.fault.kind == sim::Fault::Kind::Split);
        EXPECT_EQ(last.emissions[0].delayMs, c.fault.kind == sim::Fault::Kind::Delay ? 250 : 0);
        // The fault is used once: the next exchange is normal.
        EXPECT_EQ(status(ask(1, 0x37, 0, 1)), 0x90);
    }

    build(sim::ReaderSetup{});
    core->injectFault({sim::Fault::Kind::NoAnswer});
    // NoAnswer yields no emission at all, unlike the faults in the loop, yet the beep is still
    // carried out.
    EXPECT_TRUE(ask(1, 0x37, 0, 1).isEmpty());
    EXPECT_TRUE(last.emissions.empty());
    EXPECT_EQ(core->unit(0).counters().beeps, 1); // carried out all the same

    core->injectFault({sim::Fault::Kind::Cut});
    ask(1, 0x15, 0);
    ASSERT_EQ(last.emissions.size(), 1u);
    // Cut sends one emission and then closes the link. The tool gets only part of a frame, so
    // nothing is queued.
    EXPECT_TRUE(last.emissions[0].closeAfter);
    EXPECT_TRUE(tool->queue.empty());
    EXPECT_FALSE(tool->buffer.isEmpty()); // half a frame waits in vain
}
