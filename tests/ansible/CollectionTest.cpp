// The readerdesk.readers collection driven by ansible-playbook (connection local) against
// virtual readers: the facts of a site found by the Listage, a profile brought to the
// readers in check mode (nothing written), for real (only the readers that differ written),
// again (nothing), and with readers stopped (the task fails with the reason); a firmware
// campaign in check mode, for real, and again (nothing changed). What the readers received
// is taken from their own trace and state.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "Playbook.h"
#include "support/FirmwarePackage.h"
#include "support/HostFleet.h"
#include "support/Readerctl.h"
#include "support/ReceivedCommands.h"
#include "support/ScriptTimers.h"
#include "support/WindowTest.h"

using ansibletest::Playbook;
using ansibletest::PlayResult;
using ansibletest::Show;
using ansibletest::Task;

namespace {

void Write(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

// readerctl's settings of the test (key, no settings file, network guard, logs), given to
// the play as its environment.
QJsonObject SettingsEnvironment(const QString &logDir)
{
    const QProcessEnvironment env = testsupport::ReaderctlEnvironment(logDir);
    QJsonObject o;
    for (const char *name : {"READERDESK_SETTINGS", "READERDESK_KEY", "READERDESK_SYNC", "READERDESK_ALLOW",
                             "READERDESK_LOG_DIR"})
        o[name] = env.value(name);
    o[testsupport::ScriptTimersVariable()] = testsupport::ScriptTimersValue();
    return o;
}

// Virtual IP readers on loopback, each in a fleet of its own so that what each one receives
// is told apart, and the inventory file of the site.
class Site : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Playbook::program().isEmpty())
            << "ansible-playbook introuvable (scripts/deps.sh l'installe)";
        ASSERT_TRUE(dir.isValid());
        QJsonArray entries;
        for (int i = 0; i < count_; ++i) {
            fleets.push_back(testsupport::StartFleet(address(i), [i](sim::FleetOptions &o) {
                o.firstMac = QByteArray::fromHex(QStringLiteral("02525300002%1").arg(i).toLatin1());
            }));
            received.push_back(std::make_unique<ReceivedCommands>(*fleets.back()));
            entries.append(QJsonObject{{"link", "ip"}, {"address", address(i)}, {"number", 1}});
        }
        Write(inventory(), QJsonDocument(QJsonObject{{"readers", entries}}).toJson());
    }

    QString address(int i) const { return QStringLiteral("127.0.%1.%2").arg(subnet_).arg(i + 2); }
    QString label(int i) const { return QStringLiteral("IP %1 - lecteur 1").arg(address(i)); }
    QString path(const QString &name) const { return dir.filePath(name); }
    QString inventory() const { return path("site-inventaire.json"); }
    QStringList files(const QString &folder) const { return QDir(path(folder)).entryList(QDir::Files); }
    void clearReceived()
    {
        for (auto &r : received)
            if (r)
                r->clear();
    }

    int subnet_ = 232;
    int count_ = 3;
    QTemporaryDir dir;
    QTemporaryDir logs;
    testsupport::Readerctl ctl{logs.path()};
    Playbook playbook{dir.filePath("ansible"), SettingsEnvironment(logs.path())};
    std::vector<std::unique_ptr<sim::Fleet>> fleets;
    std::vector<std::unique_ptr<ReceivedCommands>> received;
};

class AnsibleConfig : public Site {
protected:
    // The configuration writes (A9) reader i received since the last clear.
    int writes(int i) const { return int(received[size_t(i)]->withIns(0xA9).size()); }
    QJsonObject task(const QJsonObject &args = {})
    {
        QJsonObject a{{"profile", path("profil.json")},
                      {"inventory", inventory()},
                      {"backup_dir", path("sauvegardes")}};
        for (auto it = args.begin(); it != args.end(); ++it)
            a[it.key()] = it.value();
        return Task("profil du centre", "reader_config", a);
    }
};

TEST_F(AnsibleConfig, CheckModeThenRealRunThenNothingThenReadersStopped)
{
    testsupport::CtlResult c = ctl.run({"config", "save", "--ip", address(0), "--out", path("profil.json")});
    ASSERT_EQ(c.exitCode, 0) << c.err.toStdString();
    c = ctl.run({"write-config", "--ip", address(1), "--set", "Douche", "--yes"});
    ASSERT_EQ(c.exitCode, 0) << c.err.toStdString();

    // Check mode with diff: the second reader would change, by that option; nothing is written.
    clearReceived();
    PlayResult r = playbook.run(task(), {"--check", "--diff"});
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    QJsonObject t = r.task;
    EXPECT_TRUE(t["changed"].toBool()) << Show(r).toStdString();
    QJsonArray readers = t["readers"].toArray();
    ASSERT_EQ(readers.size(), 3) << Show(r).toStdString();
    for (int i = 0; i < 3; ++i) {
        const QJsonObject e = readers[i].toObject();
        EXPECT_EQ(e["reader"].toString(), label(i));
        EXPECT_EQ(e["changed"].toBool(), i == 1) << i;
        EXPECT_EQ(writes(i), 0) << i;
    }
    EXPECT_EQ(readers[1].toObject()["fields"].toArray(), QJsonArray{"options.Douche"});
    EXPECT_EQ(readers[1].toObject()["before"].toObject(), (QJsonObject{{"options.Douche", true}}));
    EXPECT_EQ(readers[1].toObject()["after"].toObject(), (QJsonObject{{"options.Douche", false}}));
    // The diff as printed: that reader, that field, before and after.
    EXPECT_TRUE(r.text.contains(QStringLiteral("--- before: %1\n+++ after: %1\n").arg(label(1))))
        << Show(r).toStdString();
    EXPECT_TRUE(r.text.contains("-options.Douche: true\n+options.Douche: false\n")) << Show(r).toStdString();
    EXPECT_EQ(r.text.count("--- before:"), 1) << Show(r).toStdString();
    EXPECT_TRUE(files("sauvegardes").isEmpty());

    // The real run writes that reader alone, after its backup.
    clearReceived();
    r = playbook.run(task());
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    t = r.task;
    EXPECT_TRUE(t["changed"].toBool());
    readers = t["readers"].toArray();
    EXPECT_EQ(writes(0), 0);
    EXPECT_GT(writes(1), 0);
    EXPECT_EQ(writes(2), 0);
    EXPECT_EQ(readers[1].toObject()["result"].toString(), "modifié");
    ASSERT_EQ(files("sauvegardes").size(), 1);
    EXPECT_EQ(readers[1].toObject()["backup"].toString(),
              QDir(path("sauvegardes")).filePath(files("sauvegardes")[0]));
    EXPECT_FALSE(r.text.contains("--- before:"));

    // Again: nothing changed, nothing written.
    clearReceived();
    r = playbook.run(task());
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    t = r.task;
    EXPECT_FALSE(t["changed"].toBool()) << Show(r).toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(t["readers"].toArray()[i].toObject()["changed"].toBool()) << i;
        EXPECT_EQ(writes(i), 0) << i;
    }

    // The first reader stopped, the second differing again: the task fails with the first
    // reader's reason, and the second is written all the same.
    c = ctl.run({"write-config", "--ip", address(1), "--set", "Douche", "--yes"});
    ASSERT_EQ(c.exitCode, 0) << c.err.toStdString();
    received[0].reset();
    fleets[0].reset();
    clearReceived();
    r = playbook.run(task());
    EXPECT_NE(r.exit, 0) << Show(r).toStdString();
    t = r.task;
    EXPECT_EQ(t["msg"].toString(),
              QStringLiteral("%1 : le lecteur ne répond pas (IP %2)").arg(label(0), address(0)))
        << Show(r).toStdString();
    EXPECT_TRUE(t["changed"].toBool());
    EXPECT_EQ(t["readers"].toArray()[1].toObject()["result"].toString(), "modifié");
    EXPECT_GT(writes(1), 0);

    // Every reader stopped: each one's reason.
    fleets.clear();
    received.clear();
    r = playbook.run(task(), {"--check"});
    EXPECT_NE(r.exit, 0) << Show(r).toStdString();
    t = r.task;
    EXPECT_FALSE(t["changed"].toBool());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(t["msg"].toString().contains(
            QStringLiteral("%1 : le lecteur ne répond pas (IP %2)").arg(label(i), address(i))))
            << i << Show(r).toStdString();
}

class AnsibleFirmware : public Site {
protected:
    AnsibleFirmware()
    {
        subnet_ = 233;
        count_ = 2;
    }
    QJsonObject task() const
    {
        return Task("firmware du site", "reader_firmware",
                    QJsonObject{{"package", path("gros-5.91.fGovl")}, {"inventory", inventory()}});
    }
    QJsonObject state(int i) const { return fleets[size_t(i)]->reader(1)->state(); }
};

TEST_F(AnsibleFirmware, CheckModeThenCampaignThenNothingChanged)
{
    Write(path("gros-5.91.fGovl"), testsupport::SmallFirmwarePackage("Reader V5.91 Mifare"));
    const QString statePath = path("site-inventaire.firmware-etat.json");

    // Check mode: both readers would be updated; none receives a record, no state is written.
    PlayResult r = playbook.run(task(), {"--check"});
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    QJsonObject t = r.task;
    EXPECT_TRUE(t["changed"].toBool()) << Show(r).toStdString();
    EXPECT_EQ(t["package_version"].toString(), "Reader V5.91 Mifare");
    for (int i = 0; i < 2; ++i) {
        const QJsonObject row = t["readers"].toArray()[i].toObject();
        EXPECT_EQ(row["reader"].toString(), label(i));
        EXPECT_EQ(row["version"].toString(), "Reader V5.74 Mifare");
        EXPECT_TRUE(row["changed"].toBool()) << i;
        EXPECT_EQ(state(i)["firmwareRecords"].toInt(), 0) << i;
        EXPECT_EQ(state(i)["version"].toString(), "Reader V5.74 Mifare") << i;
    }
    EXPECT_FALSE(QFile::exists(statePath));

    // The campaign updates both, with its state beside the inventory.
    r = playbook.run(task());
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    t = r.task;
    EXPECT_TRUE(t["changed"].toBool());
    EXPECT_EQ(t["updated"].toInt(), 2) << Show(r).toStdString();
    EXPECT_EQ(t["state"].toString(), statePath);
    EXPECT_TRUE(QFile::exists(statePath));
    QList<int> records;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t["readers"].toArray()[i].toObject()["newVersion"].toString(), "Reader V5.91 Mifare") << i;
        EXPECT_EQ(state(i)["version"].toString(), "Reader V5.91 Mifare") << i;
        records << state(i)["firmwareRecords"].toInt();
        EXPECT_GT(records.last(), 0) << i;
    }

    // Again, and in check mode: nothing changed, nothing sent.
    for (const QStringList &options : {QStringList{}, QStringList{"--check"}}) {
        r = playbook.run(task(), options);
        ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
        t = r.task;
        EXPECT_FALSE(t["changed"].toBool()) << Show(r).toStdString();
        EXPECT_FALSE(t["skipped"].toBool()) << Show(r).toStdString();
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(t["readers"].toArray()[i].toObject()["result"].toString(), "déjà fait") << i;
            EXPECT_EQ(state(i)["firmwareRecords"].toInt(), records[i]) << i;
        }
    }

    // Without the campaign's state, check mode compares the versions: nothing to update.
    QFile::remove(statePath);
    r = playbook.run(task(), {"--check"});
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    t = r.task;
    EXPECT_FALSE(t["changed"].toBool()) << Show(r).toStdString();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(t["readers"].toArray()[i].toObject()["result"].toString(), "à jour") << i;
}

// The facts of a site: the broadcast Listage on the test hosts' network, then each reader read.
TEST(AnsibleFacts, ListsTheReadersOfTheSiteAndWritesItsInventory)
{
    const QString reason = HostFleet::unavailableReason();
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    ASSERT_FALSE(Playbook::program().isEmpty())
        << "ansible-playbook introuvable (scripts/deps.sh l'installe)";
    QTemporaryDir dir;
    QTemporaryDir logs;
    HostFleet hosts;
    HostFleet::Options o;
    o.firstAddress = QStringLiteral("192.168.77.241");
    o.count = 2;
    o.udpPort = 31061;
    QString error;
    ASSERT_TRUE(hosts.start(o, &error)) << error.toStdString();

    Playbook playbook(dir.filePath("ansible"), QJsonObject{{"READERDESK_LOG_DIR", logs.path()}});
    const QString inventory = dir.filePath("site-inventaire.json");
    const PlayResult r =
        playbook.run(Task("lecteurs du site", "reader_facts",
                          QJsonObject{{"ip", true}, {"udp_port", 31061}, {"inventory_out", inventory}}));
    ASSERT_EQ(r.exit, 0) << Show(r).toStdString();
    const QJsonObject t = r.task;
    EXPECT_FALSE(t["changed"].toBool());
    EXPECT_EQ(t["count"].toInt(), 2);
    QStringList found;
    for (const QJsonValue &v : t["readers"].toArray())
        found << v.toObject()["address"].toString() + " " + v.toObject()["version"].toString() + " " +
                     v.toObject()["mac"].toString();
    found.sort();
    EXPECT_EQ(found, (QStringList{"192.168.77.241 Reader V5.74 Mifare :02:52:53:00:00:01",
                                  "192.168.77.242 Reader V5.74 Mifare :02:52:53:00:00:02"}))
        << Show(r).toStdString();
    EXPECT_EQ(t["ansible_facts"].toObject()["readerdesk_readers"].toArray(), t["readers"].toArray());
    QFile file(inventory);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object()["readers"].toArray().size(), 2);
}

// The modules compile, and ansible-doc reads each one's DOCUMENTATION, EXAMPLES and RETURN.
// (ansible-test sanity installs its requirements from the network: not here.)
TEST(AnsibleCollection, ModulesCompileAndTheirDocumentationReads)
{
    ASSERT_FALSE(Playbook::program().isEmpty())
        << "ansible-playbook introuvable (scripts/deps.sh l'installe)";
    QTemporaryDir dir;
    const QString collection =
        QStringLiteral(READERDESK_SOURCE_DIR "/ansible/ansible_collections/readerdesk/readers");
    QProcess compile;
    // Compiled in memory: nothing is written into the checkout.
    compile.start("/usr/bin/python3", {"-c",
                                       "import pathlib, sys\n"
                                       "for p in sorted(pathlib.Path(sys.argv[1]).rglob('*.py')):\n"
                                       "    compile(p.read_text(encoding='utf-8'), str(p), 'exec')\n"
                                       "    print(p.name)\n",
                                       collection});
    ASSERT_TRUE(compile.waitForFinished(60000));
    const QString compiled = QString::fromUtf8(compile.readAllStandardOutput());
    EXPECT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().toStdString();
    for (const char *file : {"reader_facts.py", "reader_config.py", "reader_firmware.py", "readerctl.py"})
        EXPECT_TRUE(compiled.contains(QLatin1String(file))) << file << compiled.toStdString();

    Playbook playbook(dir.path(), {});
    const QString doc = QFileInfo(Playbook::program()).dir().filePath("ansible-doc");
    for (const char *module : {"reader_facts", "reader_config", "reader_firmware"}) {
        QProcess p;
        p.setProcessEnvironment(playbook.environment());
        p.start(doc, {"-t", "module", "--json", QStringLiteral("readerdesk.readers.") + module});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 0) << module << err.toStdString();
        const QJsonObject entry = QJsonDocument::fromJson(p.readAllStandardOutput())
                                      .object()[QStringLiteral("readerdesk.readers.") + module]
                                      .toObject();
        EXPECT_FALSE(entry["doc"].toObject()["options"].toObject().isEmpty()) << module << err.toStdString();
        EXPECT_FALSE(entry["examples"].toString().isEmpty()) << module;
        EXPECT_TRUE(entry["return"].toObject().contains("readers")) << module;
        EXPECT_TRUE(entry["doc"].toObject()["options"].toObject().contains("readerctl")) << module;
    }
}

} // namespace
