// readerctl fleet firmware against virtual readers of this test process: an inventory entry
// numbered above 128 updates that active antenna, a version that cannot be read after the
// update fails the reader, the package is read once whatever happens to the file during the
// campaign, and a reader that refuses its bootloader or stays silent fails with its reason.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

#include "sim/host/Fleet.h"
#include "support/FirmwarePackage.h"
#include "support/Readerctl.h"
#include "support/ReceivedCommands.h"
#include "support/ScriptTimers.h"
#include "support/Wait.h"
#include "support/WindowTest.h"

namespace {

using testsupport::CtlResult;

// Fixture for one campaign per test: a virtual fleet at its own loopback address, and the package,
// the inventory and the state file in one temporary directory; readerctl runs as a separate
// program against them. `start` must run before `received` or `onReboot` are used, since both
// dereference `fleet`.
class CampaignVerdict : public ::testing::Test {
protected:
    // Starts `count` virtual readers from `address`. An empty `antenna` is passed on as an empty
    // antennaVersion. The commands recorder is built only after the ASSERT has seen a fleet, so it
    // always wraps the fleet of this test.
    void start(const QString &address, int count = 1, const QString &antenna = {})
    {
        fleet = testsupport::StartFleet(address, [&](sim::FleetOptions &o) {
            o.count = count;
            o.antennaVersion = antenna;
        });
        ASSERT_TRUE(fleet);
        received = std::make_unique<ReceivedCommands>(*fleet);
    }

    // An inventory of IP entries (address, number).
    QString inventory(const QList<QPair<QString, int>> &entries)
    {
        QJsonArray a;
        for (const auto &[address, number] : entries)
            a.append(QJsonObject{{"link", "ip"}, {"address", address}, {"number", number}});
        // Always the same file name, so a second call replaces the first inventory rather than
        // adding to it.
        const QString path = dir.filePath(QStringLiteral("site.json"));
        write(path, QJsonDocument(QJsonObject{{"readers", a}}).toJson());
        return path;
    }

    // Truncates, so a rewrite replaces the whole file. This is how
    // ThePackageIsReadOnceForTheWholeCampaign swaps the package for different bytes in the middle
    // of a run.
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // --yes skips the confirmation and --json puts the per-reader rows on stdout for `Row`. The
    // ScriptTimers variable is added to readerctl's environment so the update script's timers are
    // shortened for the test.
    CtlResult campaign(const QString &package, const QString &inventoryPath, const QStringList &more = {})
    {
        testsupport::Readerctl readerctl(dir.path());
        readerctl.extraEnvironment.insert(testsupport::ScriptTimersVariable(),
                                          testsupport::ScriptTimersValue());
        return readerctl.run(
            QStringList{"fleet", "firmware", package, "--inventory", inventoryPath, "--yes", "--json"} + more,
            {}, 200000);
    }

    // The state file readerctl leaves beside the inventory. It is keyed by reader label under
    // "readers" and also holds the package's "sha256". If it cannot be opened, the EXPECT records
    // a failure and an empty object comes back, so later lookups compare empty strings.
    QJsonObject state()
    {
        QFile f(dir.filePath(QStringLiteral("site.firmware-etat.json")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // When reader `number` receives its reboot record, `action` runs.
    void onReboot(int number, const std::function<void()> &action)
    {
        // The trace line is matched in decimal, e.g. reader 1 needs "<< NUM 1 INS 01 ". The action
        // is queued rather than called, so it runs from the event loop after the trace handler
        // returns. The connection stays for the whole test, so the action runs again on every
        // later matching line. Using fleet.get() as the context object drops the connection when
        // the fleet is destroyed.
        QObject::connect(fleet.get(), &sim::Fleet::traced, fleet.get(),
                         [this, number, action](const QString &line) {
                             if (line.contains(QStringLiteral("<< NUM %1 INS 01 ").arg(number)))
                                 QMetaObject::invokeMethod(fleet.get(), action, Qt::QueuedConnection);
                         });
    }

    // Members are destroyed in reverse order: `received` first, then `fleet`, then `dir`. So the
    // recorder never outlives the fleet it reads.
    QTemporaryDir dir;
    std::unique_ptr<sim::Fleet> fleet;
    std::unique_ptr<ReceivedCommands> received;
};

// Exit code, stdout and stderr in one text, streamed after failed assertions so the whole
// readerctl output shows.
QString Show(const CtlResult &r)
{
    return QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exitCode).arg(r.out, r.err);
}

// Parses readerctl's --json stdout and takes the row at `index` under "readers"; rows follow the
// inventory's order. Stdout that is not JSON gives an empty object, so field checks fail on empty
// values.
QJsonObject Row(const CtlResult &r, int index = 0)
{
    return QJsonDocument::fromJson(r.out.toUtf8()).object()["readers"].toArray()[index].toObject();
}

} // namespace

// The antenna version is set as "Mini A 5.80" and the package carries "Antenne A 5.95". Inventory
// number 129 must route every update frame to that number, change unit 1's version, and leave unit
// 0 on the reader's default version.
TEST_F(CampaignVerdict, AnEntryAbove128UpdatesThatActiveAntenna)
{
    const QString address = QStringLiteral("127.0.75.1");
    start(address, 1, QStringLiteral("Mini A 5.80"));
    const QString package = dir.filePath(QStringLiteral("antenne.fAovl"));
    write(package, testsupport::SmallFirmwarePackage("Antenne A 5.95"));
    const CtlResult r = campaign(package, inventory({{address, 129}}));
    ASSERT_EQ(r.exitCode, 0) << Show(r).toStdString();
    // Every frame of the update to the antenna; the antenna on its new firmware, the reader
    // untouched.
    EXPECT_FALSE(received->withIns(0xD0).isEmpty());
    for (const ReceivedCommand &c : received->withIns(0xD0) + received->withIns(0xD1) +
                                        received->withIns(0x35) + received->withIns(0x01))
        EXPECT_EQ(c.num, 129) << c.text().toStdString();
    // Only unit 1 moves to the package version; unit 0 keeps "Reader V5.74 Mifare", the fleet's
    // default.
    EXPECT_EQ(fleet->reader(1)->core().unit(1).versionText(), QStringLiteral("Antenne A 5.95"));
    EXPECT_EQ(fleet->reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.74 Mifare"));
    const QJsonObject row = Row(r);
    // The label "IP <address> - lecteur <number>" is the row's "reader" value and also the key in
    // the state file.
    EXPECT_EQ(row["reader"].toString(), QStringLiteral("IP 127.0.75.1 - lecteur 129"));
    EXPECT_EQ(row["oldVersion"].toString(), QStringLiteral("Mini A 5.80"));
    // startsWith, so text after the version in newVersion still passes.
    EXPECT_TRUE(row["newVersion"].toString().startsWith(QStringLiteral("Antenne A 5.95")))
        << Show(r).toStdString();
    // The state file records "done" and "failed" in English, while the stdout rows use French
    // wording such as "échec".
    EXPECT_EQ(state()["readers"].toObject()["IP 127.0.75.1 - lecteur 129"].toObject()["result"].toString(),
              QStringLiteral("done"));
}

// The update itself goes through; only the reading of the version after the reboot is made to
// fail. That alone must turn the reader's verdict into a failure.
TEST_F(CampaignVerdict, AVersionUnreadAfterTheUpdateFailsTheReader)
{
    const QString address = QStringLiteral("127.0.75.2");
    start(address);
    // Once the reader restarts on its new firmware, its version pages go unanswered.
    onReboot(1, [this] {
        for (int i = 0; i < 40; ++i)
            fleet->execute(QStringLiteral("fault 1 noanswer on 0x15"));
    });
    const QString package = dir.filePath(QStringLiteral("new.fGovl"));
    write(package, testsupport::SmallFirmwarePackage());
    const CtlResult r = campaign(package, inventory({{address, 1}}));
    // Exit code 1 marks a campaign in which a reader failed.
    EXPECT_EQ(r.exitCode, 1) << Show(r).toStdString();
    const QJsonObject row = Row(r);
    EXPECT_EQ(row["result"].toString(), QStringLiteral("échec")) << Show(r).toStdString();
    EXPECT_EQ(row["error"].toString(),
              QStringLiteral("la version du lecteur 1 n'a pas pu être lue après la mise à jour"));
    // No version claimed: the old one is not shown as the new one.
    EXPECT_TRUE(row["newVersion"].toString().isEmpty()) << Show(r).toStdString();
    EXPECT_EQ(state()["readers"].toObject()["IP 127.0.75.2 - lecteur 1"].toObject()["result"].toString(),
              QStringLiteral("failed"));
}

// Two readers updated one after the other. The package is rewritten while the first one reboots,
// yet both must end on the first package's version. The state file's hash must be that of the
// original bytes.
TEST_F(CampaignVerdict, ThePackageIsReadOnceForTheWholeCampaign)
{
    const QString first = QStringLiteral("127.0.75.3");
    start(first, 2);
    // The second reader's address is taken from the fleet rather than assumed from the first.
    const QString second = fleet->reader(2)->address().toString();
    const QString package = dir.filePath(QStringLiteral("new.fGovl"));
    const QByteArray bytes = testsupport::SmallFirmwarePackage("Reader V5.91 Mifare");
    write(package, bytes);
    // The file replaced while the first reader restarts on its new firmware.
    onReboot(1,
             [this, package] { write(package, testsupport::SmallFirmwarePackage("Reader V6.00 Mifare")); });
    // --parallel 1 forces reader 2 to be updated after reader 1's reboot, so it starts after the
    // file has already been replaced.
    const CtlResult r = campaign(package, inventory({{first, 1}, {second, 2}}), {"--parallel", "1"});
    ASSERT_EQ(r.exitCode, 0) << Show(r).toStdString();
    EXPECT_EQ(fleet->reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.91 Mifare"));
    EXPECT_EQ(fleet->reader(2)->core().unit(0).versionText(), QStringLiteral("Reader V5.91 Mifare"));
    EXPECT_EQ(Row(r, 1)["newVersion"].toString(), QStringLiteral("Reader V5.91 Mifare"));
    // Hex SHA-256 of the bytes first written, not of the file as it is on disk after the campaign.
    EXPECT_EQ(state()["sha256"].toString(),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

// Both fault cases reuse one fleet, package and inventory. Each case injects its fault, runs a
// campaign and checks that the reason appears in the JSON row and on stderr. It then clears the
// fault before the next case.
TEST_F(CampaignVerdict, RefusedOrSilentReadersFailWithTheirReason)
{
    const QString address = QStringLiteral("127.0.75.5");
    start(address);
    const QString package = dir.filePath(QStringLiteral("new.fGovl"));
    write(package, testsupport::SmallFirmwarePackage());
    const QString inv = inventory({{address, 1}});
    struct Case {
        const char *fault;
        const char *reason;
    };
    const Case cases[] = {
        {"fault 1 status53 on 0x35", "le lecteur 1 refuse le passage en bootloader"},
        {"fault 1 vanish", "plus de réponse du lecteur"},
    };
    for (const Case &c : cases) {
        // The fault is injected before the campaign starts, and the fleet must answer "ok" to the
        // command.
        ASSERT_EQ(fleet->execute(QString::fromLatin1(c.fault)), QStringLiteral("ok"));
        const CtlResult r = campaign(package, inv);
        EXPECT_EQ(r.exitCode, 1) << c.fault << Show(r).toStdString();
        EXPECT_TRUE(Row(r)["error"].toString().startsWith(QString::fromUtf8(c.reason)))
            << c.fault << Show(r).toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("IP 127.0.75.5 - lecteur 1 : échec : ") +
                                   QString::fromUtf8(c.reason)))
            << c.fault << Show(r).toStdString();
        // Clears the fault and waits until restarting(0) is false, so the next case's campaign
        // does not meet reader 1 mid-restart from the previous one.
        ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 clear")), QStringLiteral("ok"));
        ASSERT_TRUE(testsupport::waitUntil([this] { return !fleet->reader(1)->restarting(0); }));
    }
}
