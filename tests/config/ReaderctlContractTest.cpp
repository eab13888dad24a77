// The configuration subcommands of readerctl against a reader that refuses the job's key
// command (status 0x53) and one that stays silent on it: each exits 1 with a French line
// naming the step that failed, never 0. One case per subcommand and fault.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

#include "sim/host/Fleet.h"
#include "support/Readerctl.h"
#include "support/ReceivedCommands.h"
#include "support/Wait.h"

namespace {

using testsupport::CtlResult;

struct Job {
    const char *name;
    QStringList args;  // after the link options
    quint8 ins;        // the key command
    int after;         // the key command's exchanges let through before the fault
    const char *step;  // what the failure line names
    bool card = false; // a card lies on the reader
    // A profile or a backup written before the run ("profil.json"), its "Douche" option flipped.
    const char *profileSave = nullptr;
};

enum class Fault { Refuses, Silent };

struct Cell {
    Job job;
    Fault fault;
    int index; // its reader's address: 127.0.78.(10 + index)
};

std::string CellName(const ::testing::TestParamInfo<Cell> &info)
{
    return std::string(info.param.job.name) + (info.param.fault == Fault::Refuses ? "_refuses" : "_silent");
}

// The readout before a job reads pages 0 to 6.
constexpr int kReadoutPages = 7;

const Job kJobs[] = {
    {"writeconfig",
     {"write-config", "--set", "Douche", "--yes"},
     0xA9,
     0,
     "page 0 (options et types de cartes)"},
    {"writeconfig_reboot", {"write-config", "--reboot", "--yes"}, 0x01, 0, "redémarrage (01)"},
    {"centreswrite", {"centres", "write", "0001", "00FF"}, 0xA9, 0, "page 4 (centres)"},
    {"centresclear", {"centres", "clear"}, 0xA9, 0, "page 4 (centres)"},
    {"number", {"number", "7"}, 0xD7, 0, "numérotation (D7)", true},
    {"wifi", {"wifi", "Salle", "--password-file", "@secret", "--yes"}, 0xA9, 0, "identifiants Wi-Fi (page 9)"},
    {"bleget", {"ble", "get"}, 0x15, kReadoutPages, "lecture des niveaux Bluetooth (page 8)"},
    {"bleset", {"ble", "set", "120", "110"}, 0xA9, 0, "écriture des niveaux Bluetooth (page 8)"},
    {"beep", {"beep", "3"}, 0x37, 0, "bip (37)"},
    {"strike", {"strike", "--delay", "0"}, 0x34, 0, "gache (34)"},
    {"reboot", {"reboot"}, 0x01, 0, "redémarrage (01)"},
    {"bootloader", {"bootloader"}, 0x35, 0, "passage en bootloader (35)"},
    {"configapply",
     {"config", "apply", "@profil.json", "--yes", "--backup-dir", "@sauvegardes"},
     0xA9,
     0,
     "page 0 (options et types de cartes)",
     false,
     "save"},
    {"configrestore",
     {"config", "restore", "@profil.json", "--yes", "--backup-dir", "@sauvegardes"},
     0xA9,
     0,
     "page 0 (options et types de cartes)",
     false,
     "backup"},
};

std::vector<Cell> Cells()
{
    std::vector<Cell> cells;
    for (const Job &job : kJobs)
        for (Fault fault : {Fault::Refuses, Fault::Silent})
            cells.push_back({job, fault, int(cells.size())});
    return cells;
}

class CtlFixture : public ::testing::Test {
protected:
    // A reader numbered 1 on 127.0.78.(10 + index), one per test.
    void startReader(int index)
    {
        address_ = QStringLiteral("127.0.78.%1").arg(10 + index);
        sim::FleetOptions o;
        o.firstAddress = QHostAddress(address_);
        o.host.restartMs = 60;
        o.broadcastListener = false;
        QString error;
        ASSERT_TRUE(fleet_.start(o, &error)) << error.toStdString();
        received_ = std::make_unique<ReceivedCommands>(fleet_);
    }

    QString path(const QString &name) const { return dir_.filePath(name); }

    CtlResult run(const QStringList &args)
    {
        QStringList full;
        for (const QString &a : args)
            full << (a.startsWith(u'@') ? path(a.mid(1)) : a);
        return testsupport::Readerctl(dir_.path()).run(full + QStringList{"--ip", address_}, {}, 90000);
    }

    // A profile of the reader (or its backup, with its identity) whose "Douche" differs.
    void writeProfile(bool withIdentity)
    {
        QStringList args{"config", "save", "--out", "@profil.json"};
        if (withIdentity)
            args << "--with-identity";
        const CtlResult saved = run(args);
        ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
        QFile f(path("profil.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QJsonObject profile = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        QJsonObject options = profile["options"].toObject();
        ASSERT_TRUE(options.contains("Douche"));
        options["Douche"] = !options["Douche"].toBool();
        profile["options"] = options;
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(profile).toJson());
    }

    QTemporaryDir dir_;
    QString address_;
    sim::Fleet fleet_;
    std::unique_ptr<ReceivedCommands> received_;
};

class Contract : public CtlFixture, public ::testing::WithParamInterface<Cell> {};

TEST_P(Contract, FailsWithTheStepNamed)
{
    const Cell &cell = GetParam();
    const Job &job = cell.job;
    startReader(cell.index);
    {
        QFile secret(path("secret"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("motdepasse\n");
    }
    if (job.profileSave)
        writeProfile(QLatin1String(job.profileSave) == QLatin1String("backup"));
    if (job.card) {
        ASSERT_EQ(fleet_.execute(QStringLiteral("card 1 present 0x95 silent")), QStringLiteral("ok"));
    }
    const QString fault =
        cell.fault == Fault::Refuses ? QStringLiteral("status53") : QStringLiteral("noanswer");
    ASSERT_EQ(fleet_.execute(QStringLiteral("fault 1 %1 on 0x%2 after %3")
                                 .arg(fault)
                                 .arg(job.ins, 2, 16, QLatin1Char('0'))
                                 .arg(job.after)),
              QStringLiteral("ok"));
    received_->clear();

    const CtlResult r = run(job.args);

    // The key command went out, and the job says it failed.
    EXPECT_FALSE(received_->withIns(job.ins).isEmpty()) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1) << "out:\n" << r.out.toStdString() << "\nerr:\n" << r.err.toStdString();
    QStringList failures;
    for (const QString &line : r.err.split(u'\n'))
        if (line.startsWith(QLatin1String("readerctl : ")))
            failures << line;
    ASSERT_FALSE(failures.isEmpty()) << r.err.toStdString();
    const QString line = failures.last();
    EXPECT_TRUE(line.contains(QString::fromUtf8(job.step))) << line.toStdString();
    EXPECT_TRUE(line.contains(cell.fault == Fault::Refuses
                                  ? QStringLiteral("refusé par le lecteur (statut $53")
                                  : QStringLiteral("le lecteur ne répond pas")))
        << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Readerctl, Contract, ::testing::ValuesIn(Cells()), CellName);

// The reader actions and the centres answer with one JSON document on stdout, on success
// and on failure; the log stays on stderr.
using JsonResults = CtlFixture;

TEST_F(JsonResults, OneDocumentOnStdout)
{
    startReader(200);
    struct Case {
        QStringList args;
        const char *action;
        quint8 ins;
    };
    const Case cases[] = {
        {{"beep", "--json"}, "beep", 0x37},
        {{"strike", "--json", "--delay", "0"}, "strike", 0x34},
        {{"reboot", "--json"}, "reboot", 0x01},
        {{"centres", "write", "0001", "--json"}, nullptr, 0xA9},
    };
    for (const Case &c : cases) {
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(c.args.join(u' ').toStdString() + (refused ? " refused" : ""));
            ASSERT_TRUE(testsupport::waitUntil([this] { return !fleet_.reader(1)->restarting(0); }));
            if (refused) {
                ASSERT_EQ(fleet_.execute(
                              QStringLiteral("fault 1 status53 on 0x%1").arg(c.ins, 2, 16, QLatin1Char('0'))),
                          QStringLiteral("ok"));
            }
            const CtlResult r = run(c.args);
            EXPECT_EQ(r.exitCode, refused ? 1 : 0) << r.err.toStdString();
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
            const QJsonObject o = doc.object();
            EXPECT_EQ(o["ok"].toBool(), !refused) << r.out.toStdString();
            if (c.action) {
                EXPECT_EQ(o["action"].toString(), QString::fromLatin1(c.action));
            }
            // The engine's log is not on stdout.
            EXPECT_FALSE(r.out.contains(QLatin1String("Info lecteur")));
        }
    }
}

} // namespace
