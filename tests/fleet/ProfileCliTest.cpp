// readerctl config save, diff, apply and restore over virtual IP readers: the profile file,
// the field-by-field comparison, the writes each reader receives, the backups and their
// restore, and the refusals of bad files. readerctl runs as a program; the readers run here,
// each in a fleet of its own so that the frames each one receives are told apart.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "support/ReceivedCommands.h"
#include "support/Readerctl.h"
#include "support/WindowTest.h"

using testsupport::CtlResult;

namespace {

// Exit code, stdout and stderr in one text, streamed after failed assertions.
QString Show(const CtlResult &r)
{
    return QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exitCode).arg(r.out, r.err);
}

// Empty object when the text is not a JSON object, so field lookups yield defaults.
QJsonObject Json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// A failed open is recorded, and the returned object is then empty.
QJsonObject ReadJson(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(f.readAll()).object();
}

void Write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Four fleets of one reader each, at 127.0.<subnet_>.2 to .5, so the frames each reader receives
// are counted apart. Indexes 0 to 2 are alike "gros" readers listed in the inventory. Index 3 is a
// mini reader kept out of the inventory and only reached with --ip.
class ProfileCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Three readers alike, and a mini reader.
        const char *versions[] = {"Reader V5.74 Mifare", "Reader V5.74 Mifare", "Reader V5.74 Mifare", "Mini N 5.24"};
        for (int i = 0; i < 4; ++i) {
            // MAC built from hex with the index as its last digit, e.g. i = 1 gives 025253000011,
            // which shows up in backup names as "02-52-53-00-00-11_".
            fleets.push_back(testsupport::StartFleet(address(i), [i, &versions](sim::FleetOptions &o) {
                o.version = QString::fromLatin1(versions[i]);
                o.firstMac = QByteArray::fromHex(QStringLiteral("02525300001%1").arg(i).toLatin1());
            }));
            // Pushed in step with `fleets`, so `received[i]` is reader i's recorder.
            received.push_back(std::make_unique<ReceivedCommands>(*fleets.back()));
        }
        Write(inventory(), QJsonDocument(QJsonObject{{"readers", QJsonArray{entry(0), entry(1), entry(2)}}})
                               .toJson());
    }

    QString address(int i) const { return QStringLiteral("127.0.%1.%2").arg(subnet_).arg(i + 2); }
    QJsonObject entry(int i) const
    {
        // Each fleet holds one reader, so every entry uses number 1.
        return QJsonObject{{"link", "ip"}, {"address", address(i)}, {"number", 1}};
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QString inventory() const { return path("inventaire.json"); }
    QString backups() const { return path("sauvegardes"); }
    // Name order; only files directly in the backup folder are listed.
    QStringList backupFiles() const { return QDir(backups()).entryList({"*.json"}, QDir::Files, QDir::Name); }

    CtlResult run(const QStringList &args) { return ctl.run(args, {}, 90000); }
    // The configuration writes (A9) a reader received since the last clear.
    int writes(int i) const { return int(received[size_t(i)]->withIns(0xA9).size()); }
    void clearReceived()
    {
        for (auto &r : received)
            r->clear();
    }

    // Declared before `dir`, `logs` and `ctl`. `ctl` is declared after `logs` because it takes
    // logs.path() at construction.
    int subnet_ = 200; // the readers' addresses: 127.0.<subnet>.2 and on
    QTemporaryDir dir;
    QTemporaryDir logs;
    testsupport::Readerctl ctl{logs.path()};
    std::vector<std::unique_ptr<sim::Fleet>> fleets;
    std::vector<std::unique_ptr<ReceivedCommands>> received;
};

// Each test its own addresses: ctest runs them side by side.
class ProfileCycle : public ProfileCli {};
class ProfileRefusals : public ProfileCli {
protected:
    ProfileRefusals() { subnet_ = 201; }
};

// One profile goes through its whole cycle. It is saved from reader 0, and diff then finds the
// fleet equal. One option is changed on reader 1, and diff names it. Apply writes and backs up
// only reader 1, and a second apply writes nothing. Restore is refused on a reader with another
// MAC, then brings the old value back.
TEST_F(ProfileCycle, SaveDiffApplyTwiceAndRestore)
{
    // save: the configuration without what names the reader.
    CtlResult r = run({"config", "save", "--ip", address(0), "--out", path("profil.json")});
    ASSERT_EQ(r.exitCode, 0) << Show(r).toStdString();
    const QJsonObject profile = ReadJson(path("profil.json"));
    EXPECT_EQ(profile["kind"].toString(), "gros");
    for (const char *field : {"cardTypes", "options", "strikeTimes", "leds", "centres"})
        EXPECT_TRUE(profile.contains(field)) << field;
    for (const char *field : {"mac", "address", "number", "reader", "network", "version"})
        EXPECT_FALSE(profile.contains(field)) << field;
    // Douche starts false on every reader; the next steps rely on that.
    EXPECT_FALSE(profile["options"].toObject()["Douche"].toBool());

    // diff: every reader equal.
    r = run({"config", "diff", path("profil.json"), "--inventory", inventory(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << Show(r).toStdString();
    for (const QJsonValue &v : Json(r.out)["readers"].toArray())
        EXPECT_TRUE(v.toObject()["equal"].toBool()) << Show(r).toStdString();

    // One option changed on the second reader: the diff names exactly that field.
    r = run({"write-config", "--ip", address(1), "--set", "Douche", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << Show(r).toStdString();
    r = run({"config", "diff", path("profil.json"), "--inventory", inventory(), "--json"});
    ASSERT_EQ(r.exitCode, 1) << Show(r).toStdString();
    QJsonArray readers = Json(r.out)["readers"].toArray();
    ASSERT_EQ(readers.size(), 3);
    EXPECT_TRUE(readers[0].toObject()["equal"].toBool());
    EXPECT_FALSE(readers[1].toObject()["equal"].toBool());
    EXPECT_EQ(readers[1].toObject()["fields"].toArray(), QJsonArray{"options.Douche"});
    // Each differing field's value on the reader and in the profile.
    EXPECT_EQ(readers[1].toObject()["before"].toObject(), (QJsonObject{{"options.Douche", true}}));
    EXPECT_EQ(readers[1].toObject()["after"].toObject(), (QJsonObject{{"options.Douche", false}}));
    EXPECT_TRUE(readers[0].toObject()["before"].toObject().isEmpty());
    EXPECT_TRUE(readers[2].toObject()["equal"].toBool());
    // The text form of the same difference, without --json.
    r = run({"config", "diff", path("profil.json"), "--ip", address(1)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("options.Douche : lecteur oui, profil non")) << Show(r).toStdString();

    // apply: only that reader is written, after its backup.
    clearReceived();
    r = run({"config", "apply", path("profil.json"), "--inventory", inventory(), "--yes", "--json", "--backup-dir",
             backups()});
    ASSERT_EQ(r.exitCode, 0) << Show(r).toStdString();
    readers = Json(r.out)["readers"].toArray();
    ASSERT_EQ(readers.size(), 3);
    EXPECT_EQ(readers[0].toObject()["result"].toString(), "inchangé");
    EXPECT_FALSE(readers[0].toObject()["changed"].toBool());
    EXPECT_EQ(readers[1].toObject()["result"].toString(), "modifié");
    EXPECT_TRUE(readers[1].toObject()["changed"].toBool());
    EXPECT_EQ(readers[2].toObject()["result"].toString(), "inchangé");
    EXPECT_EQ(writes(0), 0);
    EXPECT_GT(writes(1), 0);
    EXPECT_EQ(writes(2), 0);
    // Only the changed reader is backed up, and the backup's name starts with its MAC.
    ASSERT_EQ(backupFiles().size(), 1);
    const QString backup = QDir(backups()).filePath(backupFiles().first());
    EXPECT_TRUE(backupFiles().first().startsWith("02-52-53-00-00-11_")) << backup.toStdString();
    EXPECT_EQ(readers[1].toObject()["backup"].toString(), backup);
    const QJsonObject saved = ReadJson(backup);
    EXPECT_TRUE(saved["options"].toObject()["Douche"].toBool());
    // Unlike the profile, the backup keeps the reader's address, which lets the later restore run
    // without --ip.
    EXPECT_EQ(saved["address"].toString(), address(1));

    // Run again: nothing to write, no new backup.
    clearReceived();
    r = run({"config", "apply", path("profil.json"), "--inventory", inventory(), "--yes", "--json", "--backup-dir",
             backups()});
    ASSERT_EQ(r.exitCode, 0) << Show(r).toStdString();
    for (const QJsonValue &v : Json(r.out)["readers"].toArray()) {
        EXPECT_EQ(v.toObject()["result"].toString(), "inchangé");
        EXPECT_FALSE(v.toObject()["changed"].toBool());
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(writes(i), 0) << i;
    EXPECT_EQ(backupFiles().size(), 1);

    // A backup is refused on another reader unless forced.
    clearReceived();
    // Reader 0's MAC is not the one in the backup, so restore exits 1, names "mac :" and writes
    // nothing.
    r = run({"config", "restore", backup, "--ip", address(0), "--yes", "--backup-dir", backups()});
    EXPECT_EQ(r.exitCode, 1) << Show(r).toStdString();
    EXPECT_TRUE(r.out.contains("mac :")) << Show(r).toStdString();
    EXPECT_EQ(writes(0), 0);

    // restore: the old configuration comes back (the backup's own address is the reader).
    r = run({"config", "restore", backup, "--yes", "--backup-dir", backups()});
    ASSERT_EQ(r.exitCode, 0) << Show(r).toStdString();
    EXPECT_GT(writes(1), 0);
    r = run({"config", "diff", path("profil.json"), "--ip", address(1), "--json"});
    EXPECT_EQ(r.exitCode, 1);
    // Douche is back to true on reader 1, so it differs from the profile again, by that one field.
    EXPECT_EQ(Json(r.out)["readers"].toArray()[0].toObject()["fields"].toArray(), QJsonArray{"options.Douche"});
}

// Each case changes one field in a copy of a good profile. Apply must then exit 2 and name the
// field on stderr. Broken JSON and bad inventory files are refused the same way. A wrong kind and
// a backup without a MAC are refused without writing anything.
TEST_F(ProfileRefusals, RefuseBadFilesAndOtherKindsWithTheFieldNamed)
{
    CtlResult r = run({"config", "save", "--ip", address(0), "--out", path("profil.json")});
    ASSERT_EQ(r.exitCode, 0) << Show(r).toStdString();
    const QJsonObject good = ReadJson(path("profil.json"));

    struct Case {
        const char *name;
        std::function<void(QJsonObject &)> change;
        const char *field;
    };
    const Case cases[] = {
        {"missing", [](QJsonObject &p) { p.remove("options"); }, "options : champ manquant"},
        {"unknown", [](QJsonObject &p) { p["couleur"] = "bleu"; }, "couleur : champ inconnu"},
        {"type", [](QJsonObject &p) { p["leds"] = 7; }, "leds :"},
        {"option", [](QJsonObject &p) {
             QJsonObject o = p["options"].toObject();
             o["Douche"] = "oui";
             p["options"] = o;
         }, "options.Douche :"},
        {"card", [](QJsonObject &p) { p["cardTypes"] = QJsonArray{"PLASTIQUE"}; }, "cardTypes[0] :"},
        {"strike", [](QJsonObject &p) { p["strikeTimes"] = QJsonArray{1, 70000}; }, "strikeTimes :"},
        {"centre", [](QJsonObject &p) { p["centres"] = QJsonArray{"12G4"}; }, "centres[0] :"},
        {"kind", [](QJsonObject &p) { p["kind"] = "géant"; }, "kind :"},
        {"bit 12", [](QJsonObject &p) {
             QJsonObject o = p["options"].toObject();
             o["Encodage mifare"] = !o["Encodage mifare"].toBool();
             p["options"] = o;
         }, "options.Encodage mifare :"},
        {"huge", [](QJsonObject &p) { p["strikeTimes"] = QJsonArray{1e300, 3}; }, "strikeTimes :"},
        {"identity", [](QJsonObject &p) { p["number"] = -1e300; }, "number :"},
    };
    for (const Case &c : cases) {
        QJsonObject p = good;
        // Each case starts from a fresh copy of the saved profile, so only its own change is
        // present.
        c.change(p);
        const QString file = path(QStringLiteral("%1.json").arg(c.name));
        Write(file, QJsonDocument(p).toJson());
        r = run({"config", "apply", file, "--ip", address(0), "--yes", "--backup-dir", backups()});
        // Exit 2 marks a bad input file, apart from 1, which marks a reader that differs or is
        // refused.
        EXPECT_EQ(r.exitCode, 2) << c.name << Show(r).toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.field))) << c.name << Show(r).toStdString();
    }
    // JSON cut off after its first member.
    Write(path("broken.json"), "{\"kind\": \"gros\",");
    r = run({"config", "diff", path("broken.json"), "--ip", address(0)});
    EXPECT_EQ(r.exitCode, 2) << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains("JSON invalide")) << Show(r).toStdString();

    // Inventory files.
    const struct {
        const char *text;
        const char *field;
    } inventories[] = {
        {R"({"readers": [{"link": "ip", "number": 1}]})", "readers[0].address"},
        {R"({"readers": [{"link": "ip", "address": "127.0.250.2", "number": "1"}]})", "readers[0].number"},
        {R"({"readers": [{"link": "radio", "number": 1}]})", "readers[0].link"},
        {R"({"readers": [{"link": "ip", "address": "127.0.250.2", "number": 1, "couleur": 1}]})",
         "readers[0].couleur"},
        {R"({"lecteurs": []})", "lecteurs : champ inconnu"},
        {R"({"readers": {}})", "readers :"},
    };
    // Each bad inventory must be refused naming the path of the bad member, e.g. readers[0].number
    // when the number is given as a string.
    for (const auto &c : inventories) {
        Write(path("inv.json"), c.text);
        r = run({"config", "diff", path("profil.json"), "--inventory", path("inv.json")});
        EXPECT_EQ(r.exitCode, 2) << c.text << Show(r).toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.field))) << c.text << Show(r).toStdString();
    }

    // A profile of a gros reader on a mini reader: refused, nothing written, no backup.
    clearReceived();
    // Reader 3 is the mini one, outside the inventory, reached with --ip.
    r = run({"config", "apply", path("profil.json"), "--ip", address(3), "--yes", "--backup-dir", backups(), "--json"});
    // A kind mismatch is a refusal on that reader, exit 1, not a bad file.
    EXPECT_EQ(r.exitCode, 1) << Show(r).toStdString();
    const QJsonObject refused = Json(r.out)["readers"].toArray()[0].toObject();
    EXPECT_EQ(refused["result"].toString(), "refusé");
    EXPECT_TRUE(refused["error"].toString().startsWith("kind : profil « gros », lecteur « mini »"))
        << Show(r).toStdString();
    EXPECT_EQ(writes(3), 0);
    // Empty backup folder: the kind check refuses before any backup is taken.
    EXPECT_TRUE(backupFiles().isEmpty());

    // A backup without its reader's MAC is not a backup.
    Write(path("sans-mac.json"), QJsonDocument(good).toJson());
    r = run({"config", "restore", path("sans-mac.json"), "--ip", address(0), "--yes"});
    EXPECT_EQ(r.exitCode, 2) << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains("mac :")) << Show(r).toStdString();
}

} // namespace
