// What a reader answers: listage, pages, cards, numbering, relay, connection, clock, display.
#include "CoreFixture.h"

#include "sim/core/CardField.h"

using namespace simtest;

// Runs each test against a built reader core, talking to it through the fixture's helpers.
class CoreCommands : public CoreFixture {};

TEST_F(CoreCommands, ListageAnswersTheFormOfItsKind)
{
    // The default reader answers listage 0x54 and ignores 0x55. An FMI reader does the opposite
    // and puts its number, 7, in byte 1 of the answer.
    EXPECT_EQ(status(ask(0, 0x54)), 0x90);
    EXPECT_TRUE(ask(0, 0x55).isEmpty());

    sim::ReaderSetup fmi;
    fmi.reader.number = 7;
    fmi.reader.fmi = true;
    fmi.antenna = sim::UnitSetup{};
    build(fmi);
    EXPECT_TRUE(ask(0, 0x54).isEmpty());
    const QByteArray a = ask(0, 0x55);
    EXPECT_EQ(status(a), 0x90);
    EXPECT_EQ(quint8(a[1]), 7); // the antenna (135) keeps quiet on number 0
    EXPECT_EQ(tool->pieces, 1);
    EXPECT_EQ(status(ask(135, 0x15)), 0x90); // but answers its own number
}

// Pages 0, 1 and 2 are read back from pages 1, 2 and 3. From page 4 up, writing and reading use
// the same number. For page 9, only the text before ':' is read back.
TEST_F(CoreCommands, PagesReadBackWhatWasWritten)
{
    ASSERT_TRUE(sync());
    struct Case {
        quint8 writePage;
        QByteArray data;
        quint8 readPage;
        QByteArray expected;
    } cases[] = {
        {0,
         hex("FFFF8001"
             "0000"),
         1, hex("FFFF80010000")},
        {1, hex("012C0005"), 2, hex("012C0005")},
        {2, QByteArray("VBR"), 3, QByteArray("VBR")}, // odd length: the pad byte is not kept
        {4, hex("00010002"), 4, hex("00010002")},
        {8, hex("AEA9"), 8, hex("AEA9")},
        {9, QByteArray("club:secret") + '\0', 9, QByteArray("club")}, // the password stays inside
    };
    for (const Case &c : cases) {
        EXPECT_EQ(status(write(1, 0xA9, c.writePage, 0, c.data)), 0x90) << int(c.writePage);
        EXPECT_EQ(data(ask(1, 0x15, c.readPage)), c.expected) << int(c.readPage);
    }
    // Clearing the centres: P3 0, no data.
    EXPECT_EQ(status(ask(1, 0xA9, 4, 0, 0)), 0x90);
    EXPECT_EQ(data(ask(1, 0x15, 4)), QByteArray());
    // Unknown pages and a bad sub-function.
    EXPECT_EQ(status(ask(1, 0x15, 12)), 0x61);
    EXPECT_EQ(status(write(1, 0xA9, 5, 0, hex("0102"))), 0x61);
    EXPECT_EQ(status(write(1, 0xA9, 0, 1, hex("01020304"))), 0x61);
    EXPECT_EQ(data(ask(1, 0x15, 5)), hex("025253000001"));
    EXPECT_TRUE(tool->events.isEmpty());
}

TEST_F(CoreCommands, FmiFollowsTheConfigurationWord)
{
    // Configuration word 0x0002 sets bit 1, and the reader then behaves like the FMI setup above.
    EXPECT_EQ(status(write(1, 0xA9, 0, 0, hex("000A00020000"))), 0x90); // bit 1 "FMI"
    EXPECT_TRUE(ask(0, 0x54).isEmpty());
    EXPECT_EQ(status(ask(0, 0x55)), 0x90);
}

TEST_F(CoreCommands, IpConfigurationFrameIsAppliedAtTheNextRestart)
{
    ASSERT_TRUE(sync());
    // The tool's frame: A9 03 00 20 and 20 bytes (fixed address, MAC, IP, mask, gateway, 00).
    const QByteArray cfg = hex("00"
                               "025253000001"
                               "7F003309"
                               "FFFFFF00"
                               "7F003301"
                               "00");
    // The 20-byte frame reads back from page 6 as its first 19 bytes. The address changes only
    // once restart 0x01 has finished.
    EXPECT_EQ(status(ask(1, 0xA9, 3, 0, 0x20, cfg)), 0x90);
    EXPECT_EQ(data(ask(1, 0x15, 6)), cfg.left(19));
    EXPECT_EQ(core->module().ip, 0x7F003201u); // still the old address
    ask(1, 0x01);
    core->finishRestart(0);
    EXPECT_EQ(core->module().ip, 0x7F003309u);
    EXPECT_EQ(core->module().gateway, 0x7F003301u);
}

TEST_F(CoreCommands, PlainIpConfigurationFrameOverTheStream)
{
    const QByteArray cfg = hex("01"
                               "025253000001"
                               "00000000"
                               "00000000"
                               "00000000"
                               "00");
    // The first byte, 01, asks for DHCP. After the restart the reader keeps its old address, and
    // the zero address in the frame is not used.
    EXPECT_EQ(status(ask(1, 0xA9, 3, 0, 0x20, cfg)), 0x90); // P3 0x20, 20 bytes follow
    EXPECT_EQ(quint8(data(ask(1, 0x15, 6))[0]), 1);         // DHCP
    ask(1, 0x01);
    core->finishRestart(0);
    EXPECT_TRUE(core->module().dhcp);
    EXPECT_EQ(core->module().ip, 0x7F003201u); // DHCP keeps the address it has
}

TEST_F(CoreCommands, CardMemoryPresenceAndEncoding)
{
    ASSERT_TRUE(sync());
    // Without a card, both the presence query and a read answer 0x71. With a card, the presence
    // query answers the card's first argument, 0x95.
    EXPECT_EQ(status(ask(1, 0x64)), 0x71);
    EXPECT_EQ(status(ask(1, 0x11, 0, 0, 8)), 0x71);
    core->presentCard(0, sim::Card::blank(0x95, hex("0411223344556677")), false);
    EXPECT_EQ(status(ask(1, 0x64)), 0x95);
    EXPECT_EQ(data(ask(1, 0x11, 0, 0x00, 8)), hex("0411223344556677"));
    EXPECT_EQ(status(write(1, 0xA1, 0, 0x40, hex("00112233445566778899AABBCCDDEEFF"))), 0x90);
    EXPECT_EQ(data(ask(1, 0x11, 0, 0x40, 16)), hex("00112233445566778899AABBCCDDEEFF"));
    // Writing the serial number block at 0x00 is refused with 0x81.
    EXPECT_EQ(status(write(1, 0xA1, 0, 0x00, QByteArray(16, '\0'))), 0x81); // serial number
    EXPECT_EQ(status(ask(1, 0x11, 0, 0xF8, 16)), 0x62);                     // past the end
    // A second 0x20 without a 0x21 in between answers 0x77. A card made with 0x90 answers 0x72.
    EXPECT_EQ(status(ask(1, 0x20)), 0x90);
    EXPECT_EQ(status(ask(1, 0x20)), 0x77);
    EXPECT_EQ(status(ask(1, 0x21)), 0x90);
    core->presentCard(0, sim::Card::blank(0x90, hex("0411223344556677")), false);
    EXPECT_EQ(status(ask(1, 0x20)), 0x72); // not a Mifare card
}

TEST_F(CoreCommands, NumberingNeedsACard)
{
    ASSERT_TRUE(sync());
    // Without a card, number 0 stays silent and number 1 answers 0x71. With a card, number 0 takes
    // the new number 5 from P2. The reader then answers as 5, no longer as 1, and refuses 200 with
    // 0x61.
    EXPECT_TRUE(ask(0, 0xD7, 0, 5).isEmpty()); // nobody with a card: silence
    EXPECT_EQ(status(ask(1, 0xD7, 0, 5)), 0x71);
    core->presentCard(0, sim::Card::blank(0x90, hex("0401020304050607")), false);
    const QByteArray a = ask(0, 0xD7, 0, 5);
    EXPECT_EQ(status(a), 0x90);
    EXPECT_EQ(quint8(a[1]), 5);
    EXPECT_EQ(data(a), hex("05"));
    EXPECT_EQ(status(ask(5, 0x37, 0, 1)), 0x90);
    EXPECT_TRUE(ask(1, 0x37, 0, 1).isEmpty());
    EXPECT_EQ(status(ask(5, 0xD7, 0, 200)), 0x61);
}

TEST_F(CoreCommands, RelayReachesTheLinkedAntenna)
{
    sim::ReaderSetup s;
    s.reader.number = 3;
    s.reader.version = "Reader A 5.85";
    s.antenna = sim::UnitSetup{};
    s.antenna->version = "Mini A 5.80";
    build(s);
    ASSERT_TRUE(sync(3));
    // Bluetooth levels of the antenna: A9 08 00 02 H L inside A6, then read back by 15 08.
    EXPECT_EQ(status(write(3, 0xA6, 0, 0, hex("A9080002AEA9"))), 0x90);
    const QByteArray a = write(3, 0xA6, 0, 0, hex("15080000"));
    EXPECT_EQ(quint8(a[2]), 0x15); // the relayed answer comes back as a page answer
    EXPECT_EQ(quint8(a[1]), 3);
    EXPECT_EQ(data(a), hex("AEA9"));
    EXPECT_EQ(data(write(3, 0xA6, 0, 0, hex("15000000"))), QByteArray("Mini A 5.80"));
    EXPECT_EQ(data(ask(3, 0x15, 8)), hex("635E")); // the reader's own levels are untouched
    // Relayed restart: the antenna restarts, the reader does not.
    EXPECT_EQ(status(write(3, 0xA6, 0, 0, hex("01000000"))), 0x90);
    // Only unit 1, the antenna, restarts. Until finishRestart(1) a relayed command answers 0x86.
    EXPECT_EQ(last.restartedUnits, std::vector<int>{1});
    EXPECT_EQ(status(write(3, 0xA6, 0, 0, hex("15000000"))), 0x86); // antenna silent meanwhile
    core->finishRestart(1);
    EXPECT_EQ(status(write(3, 0xA6, 0, 0, hex("15000000"))), 0x90);

    build(sim::ReaderSetup{});
    // A reader built without an antenna refuses A6 with 0x52.
    EXPECT_EQ(status(ask(1, 0xA6, 0, 0, 4, hex("15000000"))), 0x52); // no antenna
}

TEST_F(CoreCommands, ConnectionInformationAndEcho)
{
    // Byte 0 of the connection information names the link: 04 here, and 2 when asked over serial.
    // AC with data echoes the first five data bytes.
    const QByteArray info = data(ask(1, 0xAC, 1));
    EXPECT_EQ(info, hex("04"
                        "7F003201"
                        "2711"
                        "7F003201"
                        "77FE"));
    deliver(core->receive(serial, tool->command(1, 0xAC, 1)), serial);
    EXPECT_EQ(quint8(data(tool->queue.back())[0]), 2); // the serial link
    EXPECT_EQ(data(write(1, 0xAC, 0, 0, hex("0102030405"))).left(5), hex("0102030405"));
}

TEST_F(CoreCommands, ClockReadAndSet)
{
    // The bytes are year, month, day, weekday, hours, minutes, seconds: 0x18 0x03 0x0F 0x05 reads
    // as 24, March, the 15th, Friday.
    EXPECT_EQ(data(ask(1, 0x28)), hex("18030F05"
                                      "0A1E00")); // Friday 15 March 2024 10:30:00
    const QByteArray sunday = hex("1F0C0707"
                                  "173B37"
                                  "00"); // Sunday 7 December 2031 23:59:55
    EXPECT_EQ(data(write(1, 0xA8, 0, 0, sunday)), sunday.left(7));
    now = now.addSecs(10); // the reader's clock runs on
    // Ten seconds after Sunday 23:59:55 the clock rolls over to Monday the 8th, weekday 1, at
    // 00:00:05.
    EXPECT_EQ(data(ask(1, 0x28)), hex("1F0C0801"
                                      "000005"));
    // Month byte 0x0D, which is 13, is refused with 0x62.
    EXPECT_EQ(status(write(1, 0xA8, 0, 0,
                           hex("18020F05"
                               "0A1E00"
                               "00")
                               .replace(1, 1, "\x0D"))),
              0x62);
}

// Configuration 0xC000 sets bits 14 and 15. Seven passages are logged, and the fourth (i = 3) is
// refused.
TEST_F(CoreCommands, PassageMemoryDownload)
{
    // Degraded mode with log (bits 14 and 15) records the passages.
    EXPECT_EQ(status(write(1, 0xA9, 0, 0, hex("000AC0000000"))), 0x90);
    core->presentCard(0, sim::Card::blank(0x90, hex("0411223344556677")), false);
    for (int i = 0; i < 7; ++i)
        deliver(core->passage(0, i != 3));
    EXPECT_EQ(data(ask(1, 0x15, 7)), hex("0007D0"
                                         "0007C9"
                                         "000000"
                                         "000000"));
    EXPECT_EQ(data(ask(1, 0x15, 7, 2)), hex("000007"));
    // 80 bytes hold five 16-byte records. The seven records then leave 2 × 16 = 32 bytes, then
    // none. A9 page 7 with P1 1 makes the header start again at 0007D0.
    const QByteArray block = data(ask(1, 0x15, 7, 3, 80));
    ASSERT_EQ(block.size(), 80);
    EXPECT_EQ(block.left(16), hex("04112233445566"
                                  "00"
                                  "18030F0A1E00"
                                  "01"
                                  "00"));
    EXPECT_EQ(quint8(block[3 * 16 + 14]), 0); // the refused one
    EXPECT_EQ(data(ask(1, 0x15, 7, 3, 80)).size(), 32);
    EXPECT_EQ(data(ask(1, 0x15, 7, 3, 80)).size(), 0);
    EXPECT_EQ(status(ask(1, 0xA9, 7, 1)), 0x90);
    EXPECT_EQ(data(ask(1, 0x15, 7)).mid(3, 3), hex("0007D0"));
}

TEST_F(CoreCommands, DisplayTextFilesAndPictures)
{
    ASSERT_TRUE(sync());
    // "Hello world !" shown 3 s on green: P3 = data length - 1 (13), data 14 bytes.
    EXPECT_EQ(status(ask(1, 0xC1, 0xC1, 0x56, 13, QByteArray("\x03Hello world !"))), 0x90);
    EXPECT_EQ(core->unit(0).display().lastMessage()->text, QByteArray("Hello world !"));
    EXPECT_EQ(status(write(1, 0xC1, 0xC2, 'C', QByteArray("early"))), 0x82);
    EXPECT_EQ(status(ask(1, 0xC1, 0xC2, 'D')), 0x90);
    EXPECT_EQ(status(write(1, 0xC1, 0xC2, 'C', QByteArray(200, 'x'))), 0x90);
    EXPECT_EQ(status(write(1, 0xC1, 0xC2, 'C', QByteArray(50, 'y'))), 0x90);
    EXPECT_EQ(status(write(1, 0xC1, 0xC2, 'F', QByteArray("custom\\logo.jpg"))), 0x90);
    EXPECT_EQ(core->unit(0).display().files().at("custom\\logo.jpg").size(), 250);
    // C3 accepts a stored file and answers 0x61 for an unknown one. A second 'S' of the same file
    // answers 0x61.
    EXPECT_EQ(status(write(1, 0xC1, 0xC3, 3, QByteArray("custom\\logo.jpg"))), 0x90);
    EXPECT_EQ(status(write(1, 0xC1, 0xC3, 3, QByteArray("custom\\pub1.jpg"))), 0x61);
    EXPECT_EQ(status(write(1, 0xC1, 0xC2, 'S', QByteArray("custom\\logo.jpg"))), 0x90);
    EXPECT_EQ(status(write(1, 0xC1, 0xC2, 'S', QByteArray("custom\\logo.jpg"))), 0x61);
}

TEST_F(CoreCommands, BeepStrikeAndUnknownInstructions)
{
    // 0x37 with 2 counts two beeps. 0x34 with 0x83 gives a refused strike of 3 minutes, which is
    // 180 s. P1 2 answers 0x61, and unknown 0x42 answers 0x52.
    EXPECT_EQ(status(ask(1, 0x37, 0, 2)), 0x90);
    EXPECT_EQ(status(ask(1, 0x34, 1, 0x83)), 0x90); // refused, 3 minutes
    EXPECT_EQ(status(ask(1, 0x34, 2, 1)), 0x61);
    EXPECT_EQ(status(ask(1, 0x42)), 0x52);
    const sim::UnitCounters &c = core->unit(0).counters();
    EXPECT_EQ(c.beeps, 2);
    EXPECT_EQ(c.strikes, 1);
    EXPECT_FALSE(c.lastStrikeGranted);
    EXPECT_EQ(c.lastStrikeSeconds, 180);
}

TEST_F(CoreCommands, WrongModuleBaudRateSilencesTheNetworkSide)
{
    // With the module's serial side at 9600 baud, the network listage gets no answer. A listage
    // over serial is answered once, on serial only.
    sim::ReaderSetup s;
    s.module.channel.baud = 9600;
    build(s);
    EXPECT_TRUE(ask(0, 0x54).isEmpty());
    deliver(core->receive(serial, tool->command(0, 0x54)));
    EXPECT_TRUE(tool->queue.empty()); // the serial answer went to the serial link
    EXPECT_EQ(last.emissions.size(), 1u);
    EXPECT_EQ(last.emissions[0].link, serial);
}
