// Scenario files: what they set, and how a malformed one is refused.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "SimHarness.h"
#include "sim/host/Scenario.h"

using namespace simtest;

TEST(Scenario, SyntaxErrorsGiveFileLineColumnAndReason)
{
    const QByteArray text = "{\n  \"readers\": [\n    { \"number\": 3, }\n  ]\n}\n";
    QString error;
    EXPECT_FALSE(sim::Scenario::parse(text, "fleet.json", &error));
    EXPECT_TRUE(error.startsWith("fleet.json:3:")) << error.toStdString();
    EXPECT_TRUE(error.size() > QString("fleet.json:3:18: ").size()) << error.toStdString();
}

TEST(Scenario, RefusedValuesPointAtTheirLine)
{
    struct Case {
        const char *text;
        const char *where;
    } cases[] = {
        {"{\"readers\": [\n {},\n {\"number\": 300}\n]}", "fleet.json:3: readers[1].number:"},
        {"{\"readers\": [\n {\n  \"card\": {\"status\": \"0x42\"}\n }\n]}",
         "fleet.json:3: readers[0].card.status:"},
        {"{\"readers\": [\n {\"mac\": \"hello\"}\n]}", "fleet.json:2: readers[0].mac:"},
        {"{\"readers\": [\n {\"pages\": {\n   \"5\": \"00\"}}\n]}", "fleet.json:3: readers[0].pages.5:"},
        {"{\"readers\": [\n {\"verison\": \"x\"}\n]}", "fleet.json:2: readers[0].verison: unknown key"},
        {"{\"readers\": 5}", "fleet.json:1: readers:"},
        {"{\"readers\": [\n {\"links\": [\"ip\", \"wifi\"]}\n]}", "fleet.json:2: readers[0].links:"},
        {"{\"readers\": [\n {\"links\": []}\n]}", "fleet.json:2: readers[0].links:"},
        {"{\"readers\": [\n {\"links\": \"ip\"}\n]}", "fleet.json:2: readers[0].links:"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(sim::Scenario::parse(c.text, "fleet.json", &error)) << c.text;
        EXPECT_TRUE(error.startsWith(c.where)) << error.toStdString() << " / " << c.where;
    }
}

// The first reader gets number 4, protected mode, pages, a card, a clock, a display file and an
// antenna. The second gets only an address, a MAC and a baud rate.
TEST(Scenario, SetsReadersTheirKindsPagesCardsAndAntennas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fleet.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({
  "readers": [
    { "number": 4, "version": "Reader A 5.85", "fmi": true,
      "pages": { "2": "012C0005", "3": {"text": "RRR"}, "4": "12340000" },
      "card": { "status": "0x95", "memory": "0411223344556677" },
      "clock": "2031-01-05T08:00:00",
      "files": { "custom\\pub1.jpg": "FFD8FFE0" },
      "antenna": { "version": "Mini A 5.80", "card": { "status": 151, "type": 9 } } },
    { "address": "127.0.55.9", "mac": "02:52:53:AA:00:09", "baud": 9600 }
  ]
})");
    f.close();
    sim::FleetOptions o = fleetOptions("127.0.55.2");
    o.scenarioPath = path;
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
    ASSERT_EQ(fleet.size(), 2);
    sim::ReaderCore &r1 = fleet.reader(1)->core();
    EXPECT_EQ(r1.unit(0).number(), 4);
    EXPECT_TRUE(r1.unit(0).fmi());
    EXPECT_EQ(r1.unit(0).pages().read(2).value(), QByteArray::fromHex("012C0005"));
    // A page given as {"text": ...} stores the text as is. A page given as a string stores the
    // hex-decoded bytes.
    EXPECT_EQ(r1.unit(0).pages().read(3).value(), QByteArray("RRR"));
    EXPECT_EQ(r1.unit(0).field().card()->status, 0x95);
    EXPECT_EQ(r1.unit(0).field().card()->serial(), QByteArray::fromHex("0411223344556677"));
    EXPECT_EQ(r1.unit(0).display().files().count("custom\\pub1.jpg"), 1u);
    // The antenna becomes a second unit of reader 1, numbered 132, with its own card given as
    // plain numbers.
    ASSERT_EQ(r1.unitCount(), 2);
    EXPECT_EQ(r1.unit(1).number(), 132);
    EXPECT_EQ(r1.unit(1).field().card()->typeCode, 9);
    EXPECT_EQ(fleet.reader(2)->address().toString(), "127.0.55.9");
    EXPECT_EQ(fleet.reader(2)->core().module().channel.baud, 9600);
    // The second reader has no number, so it gets 2, its position in the list.
    EXPECT_EQ(fleet.reader(2)->core().unit(0).number(), 2);

    // The same settings are checked from the tool's side over TCP, with NUM 132 reaching the
    // antenna unit.
    TcpTool t(testKey(), false);
    ASSERT_TRUE(t.connectTo(QHostAddress("127.0.55.2")));
    EXPECT_EQ(ToolSide::status(t.ask(0, 0x55)), 0x90);
    EXPECT_EQ(ToolSide::data(t.ask(4, 0x28)).left(3), QByteArray::fromHex("1F0105"));
    EXPECT_EQ(ToolSide::data(t.ask(132, 0x15)), QByteArray("Mini A 5.80"));
}

// Without "links" a reader is on IP only with no pty. ["serial"] gives a pty only, and ["ip",
// "serial"] gives both.
TEST(Scenario, GivesEachReaderItsOwnLinks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("parc.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({ "readers": [
      { "version": "Reader V5.74 Mifare" },
      { "version": "Mini N 5.24", "links": ["serial"] },
      { "version": "Reader A 5.85", "links": ["ip", "serial"] } ] })");
    f.close();
    sim::FleetOptions o = fleetOptions("127.0.205.2");
    o.scenarioPath = path;
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
    ASSERT_EQ(fleet.size(), 3);
    EXPECT_TRUE(fleet.reader(1)->ipOnline());
    EXPECT_TRUE(fleet.reader(1)->ptyPath().isEmpty());
    EXPECT_FALSE(fleet.reader(2)->ipOnline());
    EXPECT_FALSE(fleet.reader(2)->ptyPath().isEmpty());
    EXPECT_TRUE(fleet.reader(3)->ipOnline());
    EXPECT_FALSE(fleet.reader(3)->ptyPath().isEmpty());

    // A USB reader needs the HID bridge.
    QFile g(path);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(R"({ "readers": [ { "links": ["usb"] } ] })");
    g.close();
    sim::Fleet noBridge;
    EXPECT_FALSE(noBridge.start(o, &error));
    EXPECT_TRUE(error.contains("USB")) << error.toStdString();
}
