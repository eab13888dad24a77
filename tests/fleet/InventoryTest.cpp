// The inventory of a mixed fleet: IP readers on test hosts (found by the broadcast search,
// read in parallel), a serial reader on a pseudo-terminal and a USB reader (read one after
// the other), the virtual readers given their links, versions and pages by scenario files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>

#include "fleet/Inventory.h"
#include "fleet/Profile.h"
#include "support/HostFleet.h"
#include "support/WindowTest.h"

namespace {

// Uses EXPECT rather than ASSERT, so the path is returned even when the open fails.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// WindowTest supplies `startReaders`, `fleet` and `settings`, which this fixture's tests use.
class Inventory : public WindowTest {};

// Two IP readers on test hosts, plus one serial-only and one USB-only local reader. Discovery with
// no link named must find all four. Each must be read on its own link, and the records must
// round-trip through the inventory JSON and CSV.
TEST_F(Inventory, OfAMixedFleetReadsEveryReaderOnItsLink)
{
    const QString reason = HostFleet::unavailableReason();
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    QTemporaryDir dir;
    HostFleet hosts;
    HostFleet::Options h;
    h.firstAddress = QStringLiteral("192.168.77.121");
    h.count = 2;
    h.udpPort = 31021;
    // The second host reader gets a different version and page 3, so its build and leds differ
    // from the first.
    h.extra = {QStringLiteral("--scenario"),
               WriteFile(dir, "ip.json", R"({ "readers": [
                   { "version": "Reader V5.74 Mifare" },
                   { "version": "Reader V5.91 Mifare", "pages": { "3": {"text": "RRV"} } } ] })")};
    QString error;
    ASSERT_TRUE(hosts.start(h, &error)) << error.toStdString();

    // The process id keeps the USB bridge name apart from other test processes running at the same
    // time.
    const QString bridge = QStringLiteral("fleet-inventory-usb-%1").arg(QCoreApplication::applicationPid());
    // IP is switched off for these local readers, so they are only reachable as the serial and USB
    // targets the scenario names, numbers 5 and 7.
    startReaders("127.0.202.2", [&](sim::FleetOptions &o) {
        o.usbName = bridge;
        o.host.ip = false;
        o.scenarioPath = WriteFile(dir, "local.json", R"({ "readers": [
            { "number": 5, "version": "Mini N 5.24", "links": ["serial"], "mac": "02:52:53:00:05:05" },
            { "number": 7, "version": "Reader A 5.85", "links": ["usb"], "mac": "02:52:53:00:07:07",
              "pages": { "2": "00050003" } } ] })");
    });
    // Reader 1 of the local fleet is the serial one, number 5; its pseudo-terminal path is handed
    // to the settings as an extra serial port.
    const QString pty = fleet->reader(1)->ptyPath();
    ASSERT_FALSE(pty.isEmpty());
    settings.extraSerialPorts = {pty};
    settings.hidBridge = bridge;
    settings.searchInterfaces = {QStringLiteral("vt0")};
    ToolSettings::setCurrent(settings);

    fleet::ListageChoice choice;
    choice.udpPort = 31021; // no link named: USB, serial and IP
    const QList<fleet::Target> targets = fleet::Discover(choice);
    // Four targets: the two host IP readers, the serial one and the USB one.
    ASSERT_EQ(targets.size(), 4);

    fleet::Runner runner;
    QStringList progress;
    QObject::connect(&runner, &fleet::Runner::progress, &runner,
                     [&](int i, const QString &line) { progress << targets[i].label() + " : " + line; });
    const std::vector<fleet::Outcome> outcomes = runner.run(targets, fleet::ReadoutJob());
    QList<QJsonObject> records = fleet::Records(targets, outcomes);
    for (const fleet::Outcome &o : outcomes)
        EXPECT_TRUE(o.ok) << o.error.toStdString();
    // Sorting by number gives 1, 2, 5, 7, the order of the `expected` table.
    std::sort(records.begin(), records.end(),
              [](const QJsonObject &a, const QJsonObject &b) { return a["number"].toInt() < b["number"].toInt(); });

    // Per-reader expectations. `address` is null for serial and USB, and that check is skipped.
    // `build` follows the version in each row, e.g. "Reader V5.74 Mifare" with 574.
    struct Expected {
        const char *link, *address, *kind, *version, *mac;
        int number, build;
        const char *leds;
    } expected[] = {
        {"ip", "192.168.77.121", "gros", "Reader V5.74 Mifare", ":02:52:53:00:00:01", 1, 574, "VBR"},
        {"ip", "192.168.77.122", "gros", "Reader V5.91 Mifare", ":02:52:53:00:00:02", 2, 591, "RRV"},
        {"serial", nullptr, "mini", "Mini N 5.24", ":02:52:53:00:05:05", 5, 524, "VBR"},
        {"usb", nullptr, "gros/aa", "Reader A 5.85", ":02:52:53:00:07:07", 7, 585, "VBR"},
    };
    ASSERT_EQ(records.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject &r = records[i];
        const Expected &e = expected[i];
        SCOPED_TRACE(e.version);
        EXPECT_EQ(r["link"].toString(), e.link);
        if (e.address) {
            EXPECT_EQ(r["address"].toString(), e.address);
        }
        EXPECT_EQ(r["number"].toInt(), e.number);
        EXPECT_EQ(r["kind"].toString(), e.kind);
        EXPECT_EQ(r["version"].toString(), e.version);
        EXPECT_EQ(r["build"].toInt(), e.build);
        EXPECT_EQ(r["mac"].toString(), e.mac);
        EXPECT_EQ(r["leds"].toString(), e.leds);
        EXPECT_TRUE(r["options"].isObject());
        EXPECT_TRUE(r["cardTypes"].isArray());
        EXPECT_TRUE(r.contains("network"));
    }
    // Only the serial record names a port, and it is the pseudo-terminal given in the settings.
    EXPECT_EQ(records[2]["port"].toString(), pty);
    EXPECT_EQ(records[3]["strikeTimes"].toArray(), (QJsonArray{5, 3}));
    // A progress line per page of each reader.
    for (const fleet::Target &t : targets)
        EXPECT_FALSE(progress.filter(t.label() + " : lecture ").isEmpty()) << t.label().toStdString();

    // The inventory file names the readers again.
    QList<fleet::Target> again;
    // Round trip: the records serialised by InventoryJson parse back into four targets that keep
    // the serial port and the USB link.
    ASSERT_TRUE(fleet::ParseInventory(fleet::InventoryJson(records), "inventaire.json", again, &error))
        << error.toStdString();
    ASSERT_EQ(again.size(), 4);
    EXPECT_EQ(again[2].port, pty);
    EXPECT_EQ(again[3].link, LINK_USB);
    const QStringList csv = QString::fromUtf8(fleet::InventoryCsv(records)).split(u'\n', Qt::SkipEmptyParts);
    // One header line plus one row per record.
    ASSERT_EQ(csv.size(), 5);
    EXPECT_TRUE(csv[0].startsWith("link;address;port;number;mac;kind;version;build"));
    EXPECT_TRUE(csv[1].startsWith("ip;192.168.77.121;;1;:02:52:53:00:00:01;gros;Reader V5.74 Mifare;574;non;"))
        << csv[1].toStdString();
}

// A target with no reader behind it (.9) sits between two answering readers. Its outcome fails
// with a reason naming the address, while the readers on either side still read. Outcomes and
// records follow the order of `targets`.
TEST_F(Inventory, AReaderThatDoesNotAnswerIsRecordedWithItsReasonAndTheOthersAreRead)
{
    startReaders("127.0.203.2", [](sim::FleetOptions &o) { o.count = 2; });
    ToolSettings::setCurrent(settings);
    fleet::Target a, b, gone;
    a.address = "127.0.203.2";
    b.address = "127.0.203.3";
    b.number = 2;
    gone.address = "127.0.203.9";
    const QList<fleet::Target> targets{a, gone, b};
    fleet::Runner runner;
    const std::vector<fleet::Outcome> outcomes = runner.run(targets, fleet::ReadoutJob());
    const QList<QJsonObject> records = fleet::Records(targets, outcomes);
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_FALSE(outcomes[1].ok);
    EXPECT_TRUE(outcomes[2].ok);
    // The failed record still carries the target's address, so a later report can name it.
    EXPECT_EQ(records[1]["error"].toString(), "le lecteur ne répond pas (IP 127.0.203.9)");
    EXPECT_EQ(records[1]["address"].toString(), "127.0.203.9");
    EXPECT_EQ(records[2]["mac"].toString(), ":02:52:53:00:00:02");
}

} // namespace
