// readerctl fleet firmware over eight IP readers on test hosts: the package checked before
// anything is sent, every reader updated by its own tool, a reader refusing a record and one
// that never comes back reported failed with their reason while the others succeed, the
// state file next to the inventory, and --resume updating only the readers not done.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "HostCtl.h"
#include "support/FirmwarePackage.h"
#include "support/ReceivedCommands.h"
#include "support/HostFleet.h"
#include "support/Readerctl.h"
#include "support/Wait.h"
#include "support/WindowTest.h"

namespace {

using fleettest::Ctl;
using fleettest::Result;
using fleettest::Show;

constexpr int kReaders = 8;

QString Address(int index) // 1-based, as readersim numbers its readers
{
    return QStringLiteral("192.168.77.%1").arg(230 + index);
}

QString Label(int index)
{
    return QStringLiteral("IP %1 - lecteur %2").arg(Address(index)).arg(index);
}

QByteArray Package()
{
    return testsupport::SmallFirmwarePackage();
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QJsonObject ReadJson(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Every reader's state as readersim tells it (version, mode, restarts, firmware records,
// protection session...): a reader that received nothing keeps its state.
QList<QJsonObject> States(HostFleet &hosts)
{
    QList<QJsonObject> states;
    for (int i = 1; i <= kReaders; ++i)
        states << QJsonDocument::fromJson(hosts.control(QStringLiteral("state %1").arg(i)).toUtf8()).object();
    return states;
}

// The readers (1-based) whose state changed.
QSet<int> ReadersTouched(const QList<QJsonObject> &before, const QList<QJsonObject> &after)
{
    QSet<int> touched;
    for (int i = 0; i < kReaders; ++i)
        if (before.value(i) != after.value(i))
            touched << i + 1;
    return touched;
}

TEST(FleetFirmwareCli, EightReadersTwoFailThenResumeCompletesThemAlone)
{
    const QString reason = HostFleet::unavailableReason();
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    QTemporaryDir dir;
    HostFleet hosts;
    HostFleet::Options o;
    o.firstAddress = Address(1);
    o.count = kReaders;
    o.udpPort = 31041;
    QString error;
    ASSERT_TRUE(hosts.start(o, &error)) << error.toStdString();

    QJsonArray entries;
    for (int i = 1; i <= kReaders; ++i)
        entries.append(QJsonObject{{"link", "ip"}, {"address", Address(i)}, {"number", i}});
    const QString inventory = dir.filePath("site.json");
    Write(inventory, QJsonDocument(QJsonObject{{"readers", entries}}).toJson());
    const QString package = dir.filePath("new.fGovl");
    Write(package, Package());
    const QString statePath = dir.filePath("site.firmware-etat.json");

    // A malformed package is refused before any reader is touched, and no state is written.
    const QString broken = dir.filePath("broken.fGovl");
    Write(broken, QByteArray("L\x05") + "abcde" + "Z");
    QList<QJsonObject> before = States(hosts);
    ASSERT_EQ(before[0]["version"].toString(), "Reader V5.74 Mifare");
    Result r = Ctl({"fleet", "firmware", broken, "--inventory", inventory, "--yes"});
    EXPECT_EQ(r.exit, 2) << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains("Erreur format fichier")) << Show(r).toStdString();
    EXPECT_TRUE(ReadersTouched(before, States(hosts)).isEmpty());
    EXPECT_FALSE(QFile::exists(statePath));

    // Reader 3 refuses the second record; reader 6 never comes back from its restart.
    ASSERT_EQ(hosts.control("fault 3 refuse-record 2"), "ok");
    ASSERT_EQ(hosts.control("fault 6 vanish"), "ok");
    r = Ctl({"fleet", "firmware", package, "--inventory", inventory, "--parallel", "4", "--yes", "--json"});
    ASSERT_EQ(r.exit, 1) << Show(r).toStdString();
    QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(out["succeeded"].toInt(), 6) << Show(r).toStdString();
    EXPECT_EQ(out["failed"].toInt(), 2);
    QJsonArray rows = out["readers"].toArray();
    ASSERT_EQ(rows.size(), kReaders);
    for (int i = 1; i <= kReaders; ++i) {
        const QJsonObject row = rows[i - 1].toObject();
        EXPECT_EQ(row["reader"].toString(), Label(i));
        EXPECT_EQ(row["oldVersion"].toString(), "Reader V5.74 Mifare") << i;
        if (i == 3 || i == 6) {
            EXPECT_EQ(row["result"].toString(), "échec") << i;
        } else {
            EXPECT_EQ(row["result"].toString(), "mis à jour") << i << Show(r).toStdString();
            EXPECT_EQ(row["newVersion"].toString(), "Reader V5.91 Mifare") << i;
        }
        // A progress line per reader, its records and its end.
        EXPECT_TRUE(r.err.contains(Label(i) + " : [####################] 100%") || i == 3 || i == 6)
            << i << Show(r).toStdString();
        EXPECT_TRUE(r.err.contains(Label(i) + (i == 3 || i == 6 ? " : échec : " : " : terminé")))
            << i << Show(r).toStdString();
    }
    EXPECT_TRUE(rows[2].toObject()["error"].toString().startsWith(
        "programmation interrompue : enregistrement 2 refusé"))
        << Show(r).toStdString();
    EXPECT_EQ(rows[5].toObject()["error"].toString(), "plus de réponse du lecteur") << Show(r).toStdString();

    // The state file: each reader done or failed with its reason.
    QJsonObject state = ReadJson(statePath);
    EXPECT_EQ(state["package"].toString(), "new.fGovl");
    QJsonObject readers = state["readers"].toObject();
    ASSERT_EQ(readers.size(), kReaders) << QJsonDocument(state).toJson().toStdString();
    for (int i = 1; i <= kReaders; ++i)
        EXPECT_EQ(readers[Label(i)].toObject()["result"].toString(), i == 3 || i == 6 ? "failed" : "done")
            << i;
    EXPECT_TRUE(readers[Label(3)].toObject()["error"].toString().startsWith("programmation interrompue"));
    EXPECT_EQ(readers[Label(6)].toObject()["error"].toString(), "plus de réponse du lecteur");

    // The faults gone and the lost reader back: --resume updates those two and no other.
    ASSERT_EQ(hosts.control("fault 3 clear"), "ok");
    ASSERT_EQ(hosts.control("fault 6 clear"), "ok");
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return QJsonDocument::fromJson(hosts.control("state 6").toUtf8()).object()["ipOnline"].toBool();
    }));
    before = States(hosts);
    EXPECT_EQ(before[2]["mode"].toString(), "bootloader");
    r = Ctl({"fleet", "firmware", package, "--inventory", inventory, "--resume", "--yes", "--json"});
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    QList<QJsonObject> after = States(hosts);
    EXPECT_EQ(ReadersTouched(before, after), (QSet<int>{3, 6}));
    for (const QJsonObject &s : after)
        EXPECT_EQ(s["version"].toString(), "Reader V5.91 Mifare");
    out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(out["succeeded"].toInt(), 2);
    EXPECT_EQ(out["failed"].toInt(), 0);
    EXPECT_EQ(out["skipped"].toInt(), 6);
    rows = out["readers"].toArray();
    ASSERT_EQ(rows.size(), kReaders);
    for (int i = 1; i <= kReaders; ++i) {
        const QJsonObject row = rows[i - 1].toObject();
        EXPECT_EQ(row["result"].toString(), i == 3 || i == 6 ? "mis à jour" : "déjà fait") << i;
        EXPECT_EQ(row["newVersion"].toString(), "Reader V5.91 Mifare") << i;
        EXPECT_EQ(r.err.contains(Label(i)), i == 3 || i == 6) << i << Show(r).toStdString();
    }
    readers = ReadJson(statePath)["readers"].toObject();
    for (int i = 1; i <= kReaders; ++i)
        EXPECT_EQ(readers[Label(i)].toObject()["result"].toString(), "done") << i;

    // The table for the technician; a campaign already complete touches nothing.
    before = after;
    r = Ctl({"fleet", "firmware", package, "--inventory", inventory, "--resume", "--yes"});
    EXPECT_EQ(r.exit, 0) << Show(r).toStdString();
    EXPECT_TRUE(r.out.startsWith("lecteur")) << Show(r).toStdString();
    EXPECT_TRUE(r.out.contains("0 mis à jour, 0 en échec, 8 déjà faits")) << Show(r).toStdString();
    EXPECT_TRUE(ReadersTouched(before, States(hosts)).isEmpty());

    // Resuming with another package is a usage error.
    Write(package, Package().replace("V5.91", "V5.92"));
    r = Ctl({"fleet", "firmware", package, "--inventory", inventory, "--resume", "--yes"});
    EXPECT_EQ(r.exit, 2) << Show(r).toStdString();
}

// --check: each reader's version read and compared with the package's, nothing sent and no
// state written; a reader that is silent or refuses the readout, or is not there, is named
// with its reason; with --resume the readers the campaign did are left out.
TEST(FleetFirmwareCli, CheckListsTheReadersWhoseVersionDiffersAndSendsNothing)
{
    QTemporaryDir dir;
    QTemporaryDir logs;
    testsupport::Readerctl ctl(logs.path());
    struct Reader {
        const char *version;
        const char *fault; // readersim control line, or nothing
        const char *result;
        const char *error;
    };
    const Reader readers[] = {
        {"Reader V5.74 Mifare", nullptr, "à mettre à jour", nullptr},
        {"Reader V5.91 Mifare", nullptr, "à jour", nullptr},
        {"Reader V5.74 Mifare", "fault 1 noanswer on 0x15", "erreur", "ne répond pas"},
        {"Reader V5.74 Mifare", "fault 1 status53 on 0x15", "erreur", ""},
        {nullptr, nullptr, "erreur", "ne répond pas"}, // no reader at that address
    };
    const auto address = [](int i) { return QStringLiteral("127.0.234.%1").arg(i + 2); };
    std::vector<std::unique_ptr<sim::Fleet>> fleets;
    QJsonArray entries;
    for (int i = 0; i < int(std::size(readers)); ++i) {
        entries.append(QJsonObject{{"link", "ip"}, {"address", address(i)}, {"number", 1}});
        if (!readers[i].version)
            continue;
        fleets.push_back(testsupport::StartFleet(
            address(i), [&](sim::FleetOptions &o) { o.version = QString::fromLatin1(readers[i].version); }));
        if (readers[i].fault) {
            ASSERT_EQ(fleets.back()->execute(QString::fromLatin1(readers[i].fault)), "ok");
        }
    }
    const QString inventory = dir.filePath("site.json");
    Write(inventory, QJsonDocument(QJsonObject{{"readers", entries}}).toJson());
    const QString package = dir.filePath("new.fGovl");
    Write(package, Package());

    testsupport::CtlResult r =
        ctl.run({"fleet", "firmware", package, "--inventory", inventory, "--check", "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(out["check"].toBool()) << r.out.toStdString();
    EXPECT_EQ(out["packageVersion"].toString(), "Reader V5.91 Mifare");
    EXPECT_EQ(out["toUpdate"].toInt(), 1);
    EXPECT_EQ(out["failed"].toInt(), 3);
    QJsonArray rows = out["readers"].toArray();
    ASSERT_EQ(rows.size(), int(std::size(readers)));
    for (int i = 0; i < int(std::size(readers)); ++i) {
        const QJsonObject row = rows[i].toObject();
        EXPECT_EQ(row["reader"].toString(), QStringLiteral("IP %1 - lecteur 1").arg(address(i)));
        EXPECT_EQ(row["result"].toString(), readers[i].result) << i << r.out.toStdString();
        EXPECT_EQ(row["update"].toBool(), i == 0) << i;
        if (readers[i].error) {
            EXPECT_TRUE(row["error"].toString().contains(readers[i].error) &&
                        !row["error"].toString().isEmpty())
                << i << r.out.toStdString();
        }
    }
    // Nothing sent, no campaign begun.
    for (const auto &f : fleets) {
        EXPECT_EQ(f->reader(1)->state()["firmwareRecords"].toInt(), 0);
        EXPECT_EQ(f->reader(1)->state()["mode"].toString(), "firmware");
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("site.firmware-etat.json")));

    // The faults gone, and a campaign that did the first reader: with --resume, it is left out.
    for (const auto &f : fleets)
        ASSERT_EQ(f->execute("fault 1 clear"), "ok");
    Write(dir.filePath("site.firmware-etat.json"),
          QJsonDocument(
              QJsonObject{
                  {"package", "new.fGovl"},
                  {"sha256", QString::fromLatin1(
                                 QCryptographicHash::hash(Package(), QCryptographicHash::Sha256).toHex())},
                  {"readers",
                   QJsonObject{{QStringLiteral("IP %1 - lecteur 1").arg(address(0)),
                                QJsonObject{{"result", "done"}, {"newVersion", "Reader V5.91 Mifare"}}}}}})
              .toJson());
    r = ctl.run({"fleet", "firmware", package, "--inventory", inventory, "--check", "--resume"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("lecteur")) << r.out.toStdString();
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("IP %1 - lecteur 1  Reader V5.91 Mifare  déjà fait").arg(address(0))))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(
        "2 lecteur(s) à mettre à jour vers « Reader V5.91 Mifare », 1 non lu(s) ; rien n'est envoyé"))
        << r.out.toStdString();
    EXPECT_EQ(fleets[0]->reader(1)->state()["firmwareRecords"].toInt(), 0);

    // The option is in the subcommand's help.
    r = ctl.run({"help", "fleet"});
    EXPECT_TRUE(r.out.contains("--check")) << r.out.toStdString();
}

// Ctrl+C during a fleet job: the reader under way finishes, no other one starts, and
// readerctl names the readers done and those not done before it exits 130.
TEST(FleetFirmwareCli, InterruptedTheReaderUnderWayFinishesAndTheOthersAreNamed)
{
    QTemporaryDir dir;
    QTemporaryDir logs;
    testsupport::Readerctl ctl(logs.path());
    const auto address = [](int i) { return QStringLiteral("127.0.177.%1").arg(i + 2); };
    std::vector<std::unique_ptr<sim::Fleet>> fleets;
    std::vector<std::unique_ptr<ReceivedCommands>> received;
    QJsonArray entries;
    for (int i = 0; i < 3; ++i) {
        entries.append(QJsonObject{{"link", "ip"}, {"address", address(i)}, {"number", 1}});
        fleets.push_back(testsupport::StartFleet(address(i)));
        received.push_back(std::make_unique<ReceivedCommands>(*fleets.back()));
        // Each version read takes a while: the signal comes while the second reader is read.
        ASSERT_EQ(fleets.back()->execute(QStringLiteral("fault 1 delay 700 on 0x15")), "ok");
    }
    const QString inventory = dir.filePath("site.json");
    Write(inventory, QJsonDocument(QJsonObject{{"readers", entries}}).toJson());
    const QString package = dir.filePath("new.fGovl");
    Write(package, Package());

    ctl.start({"fleet", "firmware", package, "--inventory", inventory, "--check", "--parallel", "1"});
    const QString first = QStringLiteral("IP %1 - lecteur 1").arg(address(0));
    if (!ctl.waitForError(first + QStringLiteral(" : terminé")))
        FAIL() << ctl.finish().err.toStdString();
    ctl.interrupt();
    const testsupport::CtlResult r = ctl.finish();
    EXPECT_EQ(r.exitCode, 130) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("IP %1 - lecteur 1 : terminé").arg(address(1)))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : interrompu : 2 lecteur(s) traité(s) (%1, IP %2 - lecteur "
                                              "1), 1 non traité(s) (IP %3 - lecteur 1)")
                                   .arg(first, address(1), address(2))))
        << r.err.toStdString();
    // The third reader heard nothing.
    EXPECT_TRUE(received[2]->all().isEmpty());
}

} // namespace
