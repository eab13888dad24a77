// readerctl as scripts use it, against virtual readers of this test process: with --json the
// standard output of every subcommand is one JSON document (one per line for the streams);
// Ctrl+C and SIGTERM stop a loop with its counters printed and exit 130; options that
// cannot work are refused (exit 2) before the reader hears anything; a global link option
// keeps the search to that link; without --reader the reader's own number is found; every
// subcommand's help lists its options, its exit codes and one example.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include "sim/host/Fleet.h"
#include "support/FirmwarePackage.h"
#include "support/Readerctl.h"
#include "support/ReceivedCommands.h"
#include "support/ScriptTimers.h"
#include "support/Wait.h"

namespace {

using testsupport::CtlResult;

QString Show(const CtlResult &r)
{
    return QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exitCode).arg(r.out, r.err);
}

class ReaderctlBehaviour : public ::testing::Test {
protected:
    void startReader(const QString &address, int number = 1)
    {
        sim::FleetOptions o;
        o.firstAddress = QHostAddress(address);
        o.firstNumber = number;
        o.host.restartMs = 60;
        o.broadcastListener = false;
        QString error;
        ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
        received = std::make_unique<ReceivedCommands>(fleet);
        address_ = address;
    }

    std::unique_ptr<testsupport::Readerctl> ctl()
    {
        auto readerctl = std::make_unique<testsupport::Readerctl>(dir.path());
        readerctl->extraEnvironment.insert(testsupport::ScriptTimersVariable(), testsupport::ScriptTimersValue());
        return readerctl;
    }

    CtlResult run(QStringList args, const QByteArray &input = {})
    {
        for (QString &a : args)
            a.replace(QStringLiteral("{ADDRESS}"), address_).replace(QStringLiteral("{DIR}"), dir.path());
        return ctl()->run(args, input, 100000);
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    sim::Fleet fleet;
    std::unique_ptr<ReceivedCommands> received;
    QString address_;
};

// Every subcommand that talks to a reader, with --json: its standard output parsed whole as
// one JSON document (or, for the streams, one document per line); the log and the questions
// are on the error output.
TEST_F(ReaderctlBehaviour, WithJsonTheStandardOutputIsJsonOnly)
{
    startReader(QStringLiteral("127.0.89.2"));
    file(QStringLiteral("firmware.fGovl"), testsupport::SmallFirmwarePackage());
    file(QStringLiteral("liste.csv"), "Wait;Ins;P1;P2;P3;Data\n100;37;00;02;00;\n");
    file(QStringLiteral("secret.txt"), "motdepasse\n");
    struct Case {
        QStringList args;
        bool stream = false;
        QByteArray input = {};
    };
    const Case cases[] = {
        {{"beep", "--ip", "{ADDRESS}", "--count", "1"}},
        {{"beep", "--ip", "{ADDRESS}", "3"}},
        {{"strike", "--ip", "{ADDRESS}", "--time", "1", "--delay", "0"}},
        {{"version", "--ip", "{ADDRESS}"}},
        {{"--ip", "{ADDRESS}", "listage"}},
        {{"--ip", "{ADDRESS}", "inventory"}},
        {{"send", "--ip", "{ADDRESS}", ":37:00:02:00"}},
        {{"ble", "get", "--ip", "{ADDRESS}"}},
        {{"centres", "write", "1000", "2962", "--ip", "{ADDRESS}"}},
        {{"wifi", "--ip", "{ADDRESS}", "Reseau", "--password-file", "{DIR}/secret.txt", "--yes"}},
        {{"write-config", "--ip", "{ADDRESS}", "--no-strike", "--yes"}},
        {{"card", "present", "--ip", "{ADDRESS}"}},
        {{"card", "client-read", "--ip", "{ADDRESS}"}},
        {{"test", "loop", "--ip", "{ADDRESS}", "--command", "Bip", "--count", "2", "--delay", "0"}},
        {{"test", "echo", "--ip", "{ADDRESS}", "--count", "2"}},
        {{"playlist", "{DIR}/liste.csv", "--ip", "{ADDRESS}"}},
        {{"chronos", "--ip", "{ADDRESS}", "--command", "Bip", "--count", "2"}},
        {{"chronos", "--ip", "{ADDRESS}", "--command", "Carte?", "--count", "2"}},
        {{"display", "text", "Bonjour", "--ip", "{ADDRESS}"}},
        {{"passages", "--ip", "{ADDRESS}"}},
        {{"clock", "get", "--ip", "{ADDRESS}"}},
        {{"config", "save", "--ip", "{ADDRESS}"}},
        {{"frame", "encode", "0111000008"}},
        {{"card", "watch", "--ip", "{ADDRESS}", "--count", "1"}, true},
        {{"firmware", "--ip", "{ADDRESS}", "{DIR}/firmware.fGovl", "--yes"}},
        {{"reboot", "--ip", "{ADDRESS}"}},
    };
    for (const Case &c : cases) {
        QStringList args = c.args;
        args << QStringLiteral("--json");
        if (c.stream) {
            // One card event, then the watch ends on its count.
            const auto watch = ctl();
            for (QString &a : args)
                a.replace(QStringLiteral("{ADDRESS}"), address_);
            watch->start(args);
            ASSERT_TRUE(watch->waitForError(QStringLiteral("en attente des événements de carte")));
            ASSERT_EQ(fleet.execute(QStringLiteral("card 1 present 0x97 type=5 memory=04A1117000005E11")),
                      QStringLiteral("ok"));
            const CtlResult r = watch->finish();
            ASSERT_EQ(fleet.execute(QStringLiteral("card 1 remove silent")), QStringLiteral("ok"));
            EXPECT_EQ(r.exitCode, 0) << Show(r).toStdString();
            const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
            EXPECT_FALSE(lines.isEmpty()) << Show(r).toStdString();
            for (const QString &line : lines) {
                QJsonParseError error;
                QJsonDocument::fromJson(line.toUtf8(), &error);
                EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            }
            continue;
        }
        const CtlResult r = run(args, c.input);
        const std::string what = args.join(u' ').toStdString() + "\n" + Show(r).toStdString();
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << what;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << what;
        EXPECT_TRUE(doc.isObject() || doc.isArray()) << what;
    }
}

// A job that fails, with --json: still one JSON document on the standard output, that says
// so and why (the same French reason as on the error output).
TEST_F(ReaderctlBehaviour, WithJsonAFailureIsOneDocumentThatSaysWhy)
{
    startReader(QStringLiteral("127.0.89.6"));
    ASSERT_EQ(fleet.execute(QStringLiteral("fault 1 status53 on 0x37")), QStringLiteral("ok"));
    // 127.0.89.7: no reader there.
    const QStringList cases[] = {
        {"beep", "--ip", "{ADDRESS}"},
        {"version", "--ip", "127.0.89.7"},
        {"config", "save", "--ip", "127.0.89.7"},
        {"clock", "get", "--ip", "127.0.89.7"},
        {"passages", "--ip", "127.0.89.7"},
        {"card", "present", "--ip", "127.0.89.7"},
        {"display", "text", "Bonjour", "--ip", "127.0.89.7"},
    };
    for (QStringList args : cases) {
        args << QStringLiteral("--json");
        const CtlResult r = run(args);
        const std::string what = args.join(u' ').toStdString() + "\n" + Show(r).toStdString();
        EXPECT_EQ(r.exitCode, 1) << what;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << what;
        const QJsonObject o = doc.object();
        EXPECT_FALSE(o.contains(QStringLiteral("ok")) ? o[QStringLiteral("ok")].toBool(true)
                                                      : o[QStringLiteral("success")].toBool(true))
            << what;
        const QString reason = o[QStringLiteral("error")].toString();
        EXPECT_FALSE(reason.isEmpty()) << what;
        EXPECT_TRUE(r.err.contains(reason)) << what;
    }
}

// Ctrl+C or SIGTERM in the middle of a loop: the loop ends after the command under way, its
// counters are printed, and readerctl exits 130. A loop that a script started in the
// background (SIGINT ignored from the start) stops all the same on the script's SIGINT.
TEST_F(ReaderctlBehaviour, AnInterruptedLoopPrintsItsCountersAndExits130)
{
    startReader(QStringLiteral("127.0.89.3"));
    const struct {
        int signal;
        bool background;
    } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGINT, true}};
    for (const auto &[signal, background] : cases) {
        const auto loop = ctl();
        if (background)
            loop->childSetup = [] { ::signal(SIGINT, SIG_IGN); };
        received->clear();
        loop->start({QStringLiteral("test"), QStringLiteral("loop"), QStringLiteral("--ip"), address_,
                    QStringLiteral("--command"), QStringLiteral("Bip"), QStringLiteral("--count"),
                    QStringLiteral("100000"), QStringLiteral("--delay"), QStringLiteral("20")});
        ASSERT_TRUE(testsupport::waitUntil([&] { return received->withIns(0x37).size() >= 3; }));
        loop->interrupt(signal);
        const CtlResult r = loop->finish();
        EXPECT_EQ(r.exitCode, 130) << signal << (background ? " background " : " ") << Show(r).toStdString();
        const QRegularExpressionMatch counters =
            QRegularExpression(QStringLiteral("^ok (\\d+) erreurs 0$"), QRegularExpression::MultilineOption)
                .match(r.out);
        ASSERT_TRUE(counters.hasMatch()) << Show(r).toStdString();
        // Every command sent was counted; none was cut short.
        EXPECT_EQ(counters.captured(1).toInt(), received->withIns(0x37).size()) << Show(r).toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("arrêté (Stop) après"))) << Show(r).toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : test : interrompu"))) << Show(r).toStdString();
    }
}

// What cannot work is refused with exit 2 and a line naming the option and the cause, before
// the reader hears a single command.
TEST_F(ReaderctlBehaviour, OptionsThatCannotWorkAreRefusedBeforeTheReaderIsTouched)
{
    startReader(QStringLiteral("127.0.89.4"));
    file(QStringLiteral("profil.json"), "{}");
    QDir(dir.path()).mkdir(QStringLiteral("dossier"));
    struct Case {
        QStringList args;
        const char *message;
    };
    const Case cases[] = {
        {{"inventory", "--ip", "--out", "/proc/x.json"},
         "inventory : impossible d'écrire « /proc/x.json » : fichier ou dossier introuvable"},
        {{"--ip", "{ADDRESS}", "inventory", "--out", "{DIR}/manque/parc.json"},
         "inventory : impossible d'écrire « {DIR}/manque/parc.json » : le dossier « {DIR}/manque » n'existe pas"},
        {{"config", "save", "--ip", "{ADDRESS}", "--out", "{DIR}/dossier"},
         "config save : impossible d'écrire « {DIR}/dossier » : c'est un dossier, pas un fichier"},
        {{"config", "apply", "{DIR}/profil.json", "--ip", "{ADDRESS}", "--backup-dir", "{DIR}/profil.json/b"},
         "config apply : impossible de créer le dossier « {DIR}/profil.json/b » : « {DIR}/profil.json » n'est "
         "pas un dossier"},
        {{"card", "dump", "--ip", "{ADDRESS}", "--out", "/proc/carte.txt"},
         "card dump : impossible d'écrire « /proc/carte.txt »"},
        {{"chronos", "--ip", "{ADDRESS}", "--out", "{DIR}/manque/c.csv"},
         "chronos : impossible d'écrire « {DIR}/manque/c.csv » : le dossier « {DIR}/manque » n'existe pas"},
        {{"chronos", "--ip", "{ADDRESS}", "--export", "{DIR}/dossier"},
         "chronos : impossible d'écrire « {DIR}/dossier » : c'est un dossier, pas un fichier"},
        {{"test", "loop", "--ip", "{ADDRESS}", "--command", "Foo"},
         "commande inconnue : Foo (Listage|Bip|Gache|Carte?|Read|Write)"},
        {{"udp", "info"}, "udp info : option --mac MAC manquante"},
        {{"playlist", "{DIR}/dossier", "--ip", "{ADDRESS}"},
         "playlist : impossible de lire « {DIR}/dossier » : c'est un dossier, pas un fichier"},
        {{"playlist", "{DIR}/absente.csv", "--ip", "{ADDRESS}"},
         "playlist : impossible de lire « {DIR}/absente.csv » : fichier ou dossier introuvable"},
        {{"firmware", "--ip", "{ADDRESS}", "{DIR}/absent.fGovl", "--yes"},
         "firmware : impossible de lire « {DIR}/absent.fGovl » : fichier ou dossier introuvable"},
        {{"beep", "--ip", "{ADDRESS}", "--count", "2", "3"}, "beep : un seul nombre de bips"},
        {{"--com", "/dev/ttyS99", "beep"}, "port série inconnu : /dev/ttyS99"},
    };
    for (const Case &c : cases) {
        received->clear();
        const CtlResult r = run(c.args);
        const QString message = QString::fromUtf8(c.message).replace(QStringLiteral("{DIR}"), dir.path());
        const std::string what = c.args.join(u' ').toStdString() + "\n" + Show(r).toStdString();
        EXPECT_EQ(r.exitCode, 2) << what;
        EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : ") + message)) << message.toStdString() << "\n"
                                                                              << what;
        EXPECT_TRUE(received->all().isEmpty()) << what;
        EXPECT_TRUE(r.out.isEmpty()) << what;
    }
}

// A global --ip ADDRESS keeps the listage and the inventory to the reader at that address (no
// broadcast search: this reader does not answer one); without --reader, the jobs find the
// number of the reader there, and --reader is honoured before or after the subcommand.
TEST_F(ReaderctlBehaviour, TheGlobalLinkAndTheReaderNumberMeanTheSameEverywhere)
{
    startReader(QStringLiteral("127.0.89.5"), 3);
    CtlResult r = run({"--ip", "{ADDRESS}", "listage", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Show(r).toStdString();
    QJsonArray readers = QJsonDocument::fromJson(r.out.toUtf8()).object()[QStringLiteral("readers")].toArray();
    ASSERT_EQ(readers.size(), 1) << Show(r).toStdString();
    EXPECT_EQ(readers[0].toObject()[QStringLiteral("number")].toInt(), 3);

    r = run({"inventory", "--json", "--ip", "{ADDRESS}"});
    ASSERT_EQ(r.exitCode, 0) << Show(r).toStdString();
    readers = QJsonDocument::fromJson(r.out.toUtf8()).object()[QStringLiteral("readers")].toArray();
    ASSERT_EQ(readers.size(), 1) << Show(r).toStdString();
    EXPECT_EQ(readers[0].toObject()[QStringLiteral("address")].toString(), address_);

    // The reader numbered 3, found at its address without --reader.
    for (const QStringList &args : {QStringList{"config", "save", "--json", "--ip", "{ADDRESS}"},
                                    QStringList{"--reader", "3", "config", "save", "--json", "--ip", "{ADDRESS}"},
                                    QStringList{"config", "save", "--json", "--ip", "{ADDRESS}", "--reader", "3"},
                                    QStringList{"beep", "--ip", "{ADDRESS}", "--json"},
                                    QStringList{"test", "loop", "--command", "Bip", "--ip", "{ADDRESS}"}}) {
        received->clear();
        r = run(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(u' ').toStdString() << Show(r).toStdString();
        for (const ReceivedCommand &c : received->all())
            if (c.ins != 0x54)
                EXPECT_EQ(c.num, 3) << args.join(u' ').toStdString() << " " << c.text().toStdString();
    }
    // Another number asked for is the one the commands go to (no reader 5 answers there).
    r = run({"beep", "--ip", "{ADDRESS}", "--reader", "5"});
    EXPECT_EQ(r.exitCode, 1) << Show(r).toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : le lecteur 5 ne répond pas"))) << Show(r).toStdString();
}

// Every subcommand's help lists its options, its exit codes (with 130) and one example of
// its own; old option names still work (the tests of each subcommand use them).
TEST_F(ReaderctlBehaviour, EverySubcommandsHelpListsOptionsExitCodesAndAnExample)
{
    const CtlResult list = run({"--help"});
    ASSERT_EQ(list.exitCode, 0);
    const QString table = list.out.section(QStringLiteral("Sous-commandes :"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QStringList names;
    for (const QString &line : table.split(u'\n', Qt::SkipEmptyParts))
        names << line.trimmed().section(u' ', 0, 0);
    ASSERT_GE(names.size(), 20) << list.out.toStdString();
    for (const QString &name : names) {
        const CtlResult r = run({"help", name});
        EXPECT_EQ(r.exitCode, 0) << name.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("--"))) << name.toStdString();
        EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("Codes? de sortie")))) << name.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("130"))) << name.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Exemple : readerctl ") + name) ||
                    r.out.contains(QRegularExpression(QStringLiteral("Exemple : readerctl .*") + name)))
            << name.toStdString() << "\n"
            << r.out.toStdString();
        EXPECT_EQ(run({name, "--help"}).out, r.out) << name.toStdString();
    }
}

} // namespace
