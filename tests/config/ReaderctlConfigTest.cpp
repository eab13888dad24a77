// readerctl write-config, beep, strike, reboot and bootloader against a virtual reader of
// this test process: output, exit codes and the frames on the wire.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "ConfigFixture.h"
#include "platform/Settings.h"
#include "support/Readerctl.h"
#include "support/Wait.h"

namespace {

using testsupport::CtlResult;

// Starts a simulated fleet inside this process and runs readerctl as a separate process against
// it, logging into a temporary directory.
class Readerctl : public ::testing::Test {
protected:
    // A reader numbered 1 on `address` (one per test).
    void startReader(const QString &address)
    {
        sim::FleetOptions o;
        o.firstAddress = QHostAddress(address);
        // Restarts take 60 ms so that reboot cases finish quickly, and no broadcast listener is
        // started.
        o.host.restartMs = 60;
        o.broadcastListener = false;
        QString error;
        ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
        // The recorder is built on the fleet, so it is created only once the fleet has started.
        received = std::make_unique<ReceivedCommands>(fleet);
    }

    // Runs readerctl with `input` on its standard input while this process serves the reader.
    CtlResult run(const QStringList &args, const QByteArray &input = {})
    {
        // A fresh runner on each call, logging into logDir.
        return testsupport::Readerctl(logDir.path()).run(args, input);
    }

    QTemporaryDir logDir;
    sim::Fleet fleet;
    // Stays null until startReader runs; NoReaderThere never starts a reader and never touches it.
    std::unique_ptr<ReceivedCommands> received;
};

QStringList Lines(const QString &text)
{
    // Text ending in a newline leaves an empty last element, which the contains() checks simply
    // ignore.
    return text.split(QLatin1Char('\n'));
}

} // namespace

TEST_F(Readerctl, WriteConfigWithoutQuestions)
{
    startReader(QStringLiteral("127.0.77.50"));
    // "--set" names two options and one bit number. Page 0 then carries 00:8A for the card types
    // and 05:01 for the options: bits 0, 8 and 10 give 0x0501.
    const CtlResult r =
        run({"write-config", "--ip", "127.0.77.50", "--set", "Coupleur,Douche,8", "--clear", "LCD (minidin)",
             "--cards", "PICOTAG,tagit,7", "--leds", "vbr", "--centres", "0001,00ff", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The plan and the result on stdout; the question and the engine's log on stderr.
    const QStringList out = Lines(r.out);
    // Each expected line must appear whole on stdout, where the plan is printed page by page; the
    // final "\t4" matches the four 0xA9 writes checked below.
    for (const char *line :
         {"Ecriture prévue - lecteur 1 (IP 127.0.77.50) : Reader V5.74 Mifare",
          "  Page 0 : 00:8A:05:01:00:00", "    types de cartes : PICOTAG, TAGIT, MIFARE_1K",
          "    options : Coupleur (bit 0), Petite Antenne (bit 8), Douche (bit 10)", "  Page 2 (LEDs) : VBR",
          "  Page 1 (temps de gache) : 0 s / 3 s", "  Centres : 0001, 00FF",
          "  Ensuite : relecture de la configuration", "configuration écrite\t4"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << "\n" << r.out.toStdString();
    const QStringList err = Lines(r.err);
    // Even with --yes, the question is printed and answered "o" on stderr, between the readout log
    // and the write log.
    for (const char *line :
         {"Info lecteur, version : Reader V5.74 Mifare", "Ecrire la configuration dans le lecteur ? [o/N] o",
          "Ecriture de la configuration du lecteur (0)", "Ecriture de la configuration des centres autorisés",
          "Info lecteur, centres :  c0001 c00FF"})
        EXPECT_TRUE(err.contains(QString::fromUtf8(line))) << line << "\n" << r.err.toStdString();
    // The engine's log never reaches stdout.
    EXPECT_FALSE(r.out.contains(QLatin1String("Info lecteur")));
    // Pages 0, 2, 1 and the centres, after the readout and before the read-back.
    QStringList writes;
    // Only 0xA9 writes are kept, because the readout and the read-back also send commands.
    for (const QString &w : received->writes())
        if (w.startsWith(QLatin1String("A9")))
            writes << w;
    EXPECT_EQ(writes,
              QStringList(
                  {QStringLiteral("A9 00 00 6 :00:8A:05:01:00:00"), QStringLiteral("A9 02 00 4 :56:42:52:00"),
                   QStringLiteral("A9 01 00 4 :00:00:00:03"), QStringLiteral("A9 04 00 4 :00:01:00:FF")}));
}

TEST_F(Readerctl, WriteConfigAsksFirst)
{
    startReader(QStringLiteral("127.0.77.51"));
    // "n": nothing is written.
    CtlResult r = run({"write-config", "--ip", "127.0.77.51", "--location", "on"}, "n\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : écriture annulée"))) << r.err.toStdString();
    EXPECT_TRUE(received->withIns(0xA9).isEmpty());

    // Then the strike-time question, answered in the terminal before the plan is confirmed.
    received->clear();
    // "Annuler" turns down the strike-time correction, so 1 s / 3 s are kept, and "o" confirms the
    // plan. Page 1 is the second of three 0xA9 writes.
    r = run({"write-config", "--ip", "127.0.77.51", "--strike1", "1", "--strike2", "3"}, "Annuler\no\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Corriger temps de gache ?\n\r1s / 3s\n[OK/Annuler] ")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("  Page 1 (temps de gache) : 1 s / 3 s")))
        << r.out.toStdString();
    ASSERT_EQ(received->withIns(0xA9).size(), 3);
    EXPECT_EQ(received->withIns(0xA9)[1].text(), QStringLiteral("A9 01 00 4 :00:01:00:03"));

    // No answer at all (end of input) counts as no.
    received->clear();
    // With no input at all the prompt meets end of input, which counts as no: exit code 1.
    r = run({"write-config", "--ip", "127.0.77.51"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(received->withIns(0xA9).isEmpty());
}

TEST_F(Readerctl, WriteConfigWithYesCorrectsStrikeTimesUnlessKept)
{
    startReader(QStringLiteral("127.0.77.52"));
    // With --yes the correction question is answered OK automatically, so strike times 0 / 10 go
    // out as 0 / 3.
    CtlResult r = run({"write-config", "--ip", "127.0.77.52", "--strike2", "10", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Corriger temps de gache ?\n\r0s / 10s\n-> OK")))
        << r.err.toStdString();
    EXPECT_EQ(received->withIns(0xA9)[1].text(), QStringLiteral("A9 01 00 4 :00:00:00:03"));
    received->clear();
    // Kept: no question, the times written as given.
    r = run({"write-config", "--ip", "127.0.77.52", "--strike2", "10", "--yes", "--keep-strike"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Corriger temps de gache")));
    EXPECT_EQ(received->withIns(0xA9)[1].text(), QStringLiteral("A9 01 00 4 :00:00:00:0A"));
}

TEST_F(Readerctl, WriteConfigBadInput)
{
    startReader(QStringLiteral("127.0.77.53"));
    struct Case {
        QStringList args;
        const char *message;
    };
    const Case cases[] = {
        {{"--centres", "0001,002,0003"},
         "--centres : centre invalide : 002 (4 chiffres hexadécimaux), rien n'est écrit"},
        {{"--strike1", "abc"}, "--strike1 : temps de gache invalide : abc (0 à 65535 s)"},
        {{"--strike2", "70000"}, "--strike2 : temps de gache invalide : 70000 (0 à 65535 s)"},
        {{"--cards", "PICOTAG,FOO"}, "--cards : type de carte inconnu : FOO"},
        {{"--leds", "VB"}, "--leds : trois lettres attendues (VB)"},
        {{"--location", "maybe"}, "--location : on ou off (maybe)"},
        {{"--set", "Turbo"}, "--set : option inconnue : Turbo"},
        {{"--bogus"}, "write-config : option inconnue : --bogus"},
    };
    for (const Case &c : cases) {
        // Each bad value exits with code 2 and a stderr line "readerctl : " followed by the
        // message, printed after the reader's readout log.
        const CtlResult r = run(QStringList{"write-config", "--ip", "127.0.77.53", "--yes"} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        // The option names are checked once the reader is read: its log comes first on stderr.
        EXPECT_TRUE(Lines(r.err).contains(QStringLiteral("readerctl : ") + QString::fromUtf8(c.message)))
            << r.err.toStdString();
    }
    // Without --ip or any other link option, the command stops with code 2 before reaching a
    // reader.
    const CtlResult r = run({"write-config", "--yes"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("une liaison est nécessaire")));
    // None of the bad-input runs wrote a page.
    EXPECT_TRUE(received->withIns(0xA9).isEmpty());
}

TEST_F(Readerctl, NoReaderThere)
{
    // No reader was started at this address, so the run exits with code 1 and names the address.
    const CtlResult r = run({"write-config", "--ip", "127.0.77.59", "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : le lecteur ne répond pas (IP 127.0.77.59)")))
        << r.err.toStdString();
}

TEST_F(Readerctl, ReaderActions)
{
    startReader(QStringLiteral("127.0.77.54"));
    struct Case {
        QStringList args;
        const char *command;
        const char *log; // nullptr: none expected
    };
    // The strike encoding matches the window: 2 s by default, 200 s as 0x83, and 5 minutes refused
    // as 01 85. The beep count is 2 unless it is given.
    const Case cases[] = {
        {{"beep"}, "37 00 02 0", nullptr},
        {{"beep", "5"}, "37 00 05 0", nullptr},
        {{"strike", "--delay", "0"}, "34 00 02 0", "gache 2s, autorisation:True"},
        {{"strike", "--time", "200", "--delay", "0"}, "34 00 83 0", "gache 200s, autorisation:True"},
        {{"strike", "--time", "5", "--minutes", "--refuse", "--delay", "0"},
         "34 01 85 0",
         "gache 5s, autorisation:False"},
        {{"bootloader"}, "35 00 00 0", nullptr},
        {{"reboot"}, "01 00 00 0", nullptr},
    };
    // stdout holds the result alone: "<action>\tok".
    for (const Case &c : cases) {
        received->clear();
        // The reboot case restarts the simulated reader, so every run first waits until it is
        // back.
        ASSERT_TRUE(testsupport::waitUntil([this] { return !fleet.reader(1)->restarting(0); }));
        const CtlResult r = run(c.args + QStringList{"--ip", "127.0.77.54"});
        EXPECT_EQ(r.exitCode, 0) << c.command << r.err.toStdString();
        // The listage, then the action: no readout (and no readout beep) before it.
        EXPECT_EQ(received->writes(),
                  QStringList({QStringLiteral("54 00 00 0"), QString::fromLatin1(c.command)}));
        // stdout holds only the subcommand name, a tab and "ok".
        EXPECT_EQ(r.out, c.args.first() + QStringLiteral("\tok\n"));
        if (c.log) {
            EXPECT_TRUE(Lines(r.err).contains(QString::fromLatin1(c.log))) << r.err.toStdString();
        }
    }
    // A count of 0 lies outside 1 to 255, so the run exits with code 2 and that single line on
    // stderr.
    const CtlResult r = run({"beep", "0", "--ip", "127.0.77.54"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("readerctl : nombre de bips invalide : 0 (1 à 255)"));
}
