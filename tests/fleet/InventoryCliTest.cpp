// readerctl inventory on test hosts: the readers found by the broadcast search read in
// parallel, the inventory file it writes, and that file driving config diff and apply.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "HostCtl.h"
#include "support/HostFleet.h"
#include "support/Wait.h"

namespace {

using fleettest::Ctl;
using fleettest::Result;
using fleettest::Show;

// Skipped where the test hosts cannot run: HostFleet gives a non-empty reason.
TEST(InventoryCli, ReadsTheReadersFoundAndItsFileDrivesTheProfiles)
{
    const QString reason = HostFleet::unavailableReason();
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    QTemporaryDir dir;
    const QString scenario = dir.filePath("site.json");
    {
        QFile f(scenario);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Three scenario entries in host order: the first keeps the defaults, the second overrides
        // the version, the third overrides page 3. The expected versions show the default is
        // "Reader V5.74 Mifare".
        f.write(R"({ "readers": [ {}, { "version": "Reader V5.70 Mifare" }, { "pages": { "3": {"text": "RRR"} } } ] })");
    }
    HostFleet hosts;
    HostFleet::Options o;
    // Hosts take consecutive addresses, .221 to .223. The UDP port must match the --udp-port given
    // to readerctl inventory.
    o.firstAddress = QStringLiteral("192.168.77.221");
    o.count = 3;
    o.udpPort = 31031;
    o.extra = {QStringLiteral("--scenario"), scenario};
    QString error;
    ASSERT_TRUE(hosts.start(o, &error)) << error.toStdString();

    const QString inventory = dir.filePath("site-inventaire.json");
    Result r = Ctl({"inventory", "--ip", "--udp-port", "31031", "--out", inventory, "--json"});
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(out["count"].toInt(), 3);
    EXPECT_EQ(out["failed"].toInt(), 0);
    QStringList versions;
    for (const QJsonValue &v : out["readers"].toArray())
        versions << v.toObject()["address"].toString() + " " + v.toObject()["version"].toString();
    // Sorted, so the comparison does not depend on the order the parallel reads return in.
    versions.sort();
    EXPECT_EQ(versions, (QStringList{"192.168.77.221 Reader V5.74 Mifare", "192.168.77.222 Reader V5.70 Mifare",
                                     "192.168.77.223 Reader V5.74 Mifare"}));
    // A line per reader on the terminal.
    for (const char *address : {"192.168.77.221", "192.168.77.222", "192.168.77.223"})
        EXPECT_TRUE(r.err.contains(QStringLiteral("IP %1 - lecteur").arg(address))) << Show(r).toStdString();
    // Reads back the file written by --out, which is then used as the inventory for diff and
    // apply.
    QFile file(inventory);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object()["readers"].toArray().size(), 3);

    // The profile of the first reader against the site: the third differs by its LEDs.
    const QString profile = dir.filePath("profil.json");
    // Profile taken from the first reader, which runs on scenario defaults.
    r = Ctl({"config", "save", "--ip", "192.168.77.221", "--out", profile});
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    r = Ctl({"config", "diff", profile, "--inventory", inventory, "--json"});
    // Exit 1 means at least one reader differs from the profile.
    EXPECT_EQ(r.exit, 1) << Show(r).toStdString();
    int differing = 0;
    for (const QJsonValue &v : QJsonDocument::fromJson(r.out.toUtf8()).object()["readers"].toArray())
        if (!v.toObject()["equal"].toBool()) {
            ++differing;
            EXPECT_EQ(v.toObject()["fields"].toArray(), QJsonArray{"leds"});
        }
    // Only the third reader differs, and only by "leds", because of its page 3 override.
    EXPECT_EQ(differing, 1);
    r = Ctl({"config", "apply", profile, "--inventory", inventory, "--yes", "--backup-dir", dir.filePath("b")});
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    // One backup, named after the third reader's MAC, 02-52-53-00-00-03, because only the
    // differing reader is backed up before being written.
    EXPECT_EQ(QDir(dir.filePath("b")).entryList({"02-52-53-00-00-03_*.json"}, QDir::Files).size(), 1);
    // After apply, every reader matches the profile, so diff exits 0.
    r = Ctl({"config", "diff", profile, "--inventory", inventory});
    EXPECT_EQ(r.exit, 0) << Show(r).toStdString();
}

} // namespace
