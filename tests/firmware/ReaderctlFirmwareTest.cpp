// readerctl firmware, number, centres, wifi and ble against a virtual reader of this test
// process: exit codes, results, the frames on the wire, the password in no output.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "platform/Settings.h"
#include "sim/host/Fleet.h"
#include "support/FirmwarePackage.h"
#include "support/Readerctl.h"
#include "support/ReceivedCommands.h"
#include "support/ScriptTimers.h"
#include "support/Wait.h"

namespace {

using testsupport::CtlResult;

// Each test starts one simulated reader in the fleet at a chosen address, then runs the readerctl
// process against it. The process gets the temporary directory as its log directory and the
// scripted-timers variable in its environment. received records the frames the fleet gets, and is
// built only once the fleet has started.
class ReaderctlFirmware : public ::testing::Test {
protected:
    // The short restart delay (60 ms) keeps bootloader entries and reboots quick. A failed ASSERT
    // here returns only from this helper, so the test goes on with received still null.
    void startReader(const QString &address)
    {
        sim::FleetOptions o;
        o.firstAddress = QHostAddress(address);
        o.host.restartMs = 60;
        o.broadcastListener = false;
        QString error;
        ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
        received = std::make_unique<ReceivedCommands>(fleet);
    }

    // A fresh Readerctl per call, so no environment or state carries over between runs. input is
    // fed to its standard input, and the default timeout is 100000 ms.
    CtlResult run(const QStringList &args, const QByteArray &input = {}, int timeoutMs = 100000)
    {
        testsupport::Readerctl readerctl(logDir.path());
        readerctl.extraEnvironment.insert(testsupport::ScriptTimersVariable(),
                                          testsupport::ScriptTimersValue());
        return readerctl.run(args, input, timeoutMs);
    }

    // Writes the bytes into the temporary directory and returns the path. An open failure is
    // recorded, but the path is still returned.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = logDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    static QByteArray Package() { return testsupport::SmallFirmwarePackage(); }

    // Holds both the package files and readerctl's logs; QTemporaryDir removes it with the
    // fixture.
    QTemporaryDir logDir;
    sim::Fleet fleet;
    // Null until startReader succeeds.
    std::unique_ptr<ReceivedCommands> received;
};

} // namespace

TEST_F(ReaderctlFirmware, FirmwareSucceedsThenFailsOnARefusedRecord)
{
    startReader(QStringLiteral("127.0.74.1"));
    const QString package = file(QStringLiteral("new.fGovl"), Package());
    // With --json the result is a single JSON object on standard output. The progress and the log
    // lines go to the error output.
    CtlResult r = run({"firmware", "--ip", "127.0.74.1", package, "--yes", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"success\":true"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"records\":6"))) << r.out.toStdString();
    for (const char *text :
         {"étape : SCRP_BTL", "étape : SCRP_ENVOI", "100% 431/431 octets, 6 enregistrements"})
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(text))) << text << "\n" << r.err.toStdString();
    // The log on the error output; the result alone on the standard output, with the version
    // the reader tells after its restart.
    EXPECT_TRUE(r.err.contains(QStringLiteral("-Firmware lecteur mis à jour avec succès.")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"newVersion\":\"Reader V5.91 Mifare\"")))
        << r.out.toStdString();
    // After trimming no newline is left, so the result is exactly one line.
    EXPECT_EQ(r.out.trimmed().count(u'\n'), 0) << r.out.toStdString();
    EXPECT_EQ(fleet.reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.91 Mifare"));

    // The reader refuses the third record: exit code 1, the reader left in its bootloader.
    ASSERT_EQ(fleet.execute(QStringLiteral("fault 1 refuse-record 3")), QStringLiteral("ok"));
    // This run is without --json, so only the exit code and the error output are checked.
    r = run({"firmware", "--ip", "127.0.74.1", package, "--yes"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Erreur lors de la programmation"))) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("firmware : la mise à jour du lecteur 1 a échoué : programmation "
                                      "interrompue : enregistrement 3 refusé")))
        << r.err.toStdString();
    // The refusal leaves the unit on its bootloader version, not on the old or the new firmware.
    EXPECT_EQ(fleet.reader(1)->core().unit(0).versionText(), QStringLiteral("Boot 1.2"));
}

// The reader refuses the key command (its bootloader, or a record), or stays silent: exit 1
// and a French line naming what failed; never exit 0.
TEST_F(ReaderctlFirmware, RefusedOrSilentReadersFail)
{
    startReader(QStringLiteral("127.0.74.4"));
    const QString package = file(QStringLiteral("new.fGovl"), Package());
    struct Case {
        const char *what;
        QStringList faults;
        const char *reason;
    };
    // Each case injects its faults, then expects exit 1 and the given reason after the common
    // readerctl prefix. Faults are cleared at the end of each case.
    const Case cases[] = {
        {"bootloader refused", {"fault 1 status53 on 0x35"}, "le lecteur 1 refuse le passage en bootloader"},
        {"silent after the bootloader", {"fault 1 vanish"}, "plus de réponse du lecteur"},
        // Back in its bootloader: the update starts at the sending.
        {"record refused",
         {"fault 1 status53 on 0xD0 after 1"},
         "programmation interrompue : enregistrement 2"},
    };
    for (const Case &c : cases) {
        for (const QString &fault : c.faults)
            ASSERT_EQ(fleet.execute(fault), QStringLiteral("ok")) << c.what;
        const CtlResult r = run({"firmware", "--ip", "127.0.74.4", package, "--yes"});
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.err.toStdString();
        EXPECT_TRUE(
            r.err.contains(QStringLiteral("readerctl : firmware : la mise à jour du lecteur 1 a échoué : ") +
                           QString::fromUtf8(c.reason)))
            << c.what << "\n"
            << r.err.toStdString();
        // Even without --json, standard output begins with the failure text.
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("échec de la mise à jour")))
            << c.what << r.out.toStdString();
        // The reader that vanished comes back.
        ASSERT_EQ(fleet.execute(QStringLiteral("fault 1 clear")), QStringLiteral("ok"));
        // The next case must not start while the reader that vanished is still restarting.
        ASSERT_TRUE(testsupport::waitUntil([this] { return !fleet.reader(1)->restarting(0); }));
    }
}

// A reader still in its bootloader after the update (a package without a reboot record), or
// whose version cannot be read after it: the update is not a success.
TEST_F(ReaderctlFirmware, AnUpdateIsASuccessOnlyWithTheNewVersionRead)
{
    startReader(QStringLiteral("127.0.74.5"));
    QByteArray noReboot = Package();
    // Dropping the last two bytes leaves the package without its reboot record, so the reader ends
    // the run still in its bootloader.
    noReboot.chop(2);
    const QString stays = file(QStringLiteral("sans-redemarrage.fGovl"), noReboot);
    CtlResult r = run({"firmware", "--ip", "127.0.74.5", stays, "--yes", "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("le lecteur 1 est resté dans son bootloader")))
        << r.err.toStdString();
    // With --json the failure still prints a result, marked as not a success.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"success\":false"))) << r.out.toStdString();
    EXPECT_EQ(fleet.reader(1)->core().unit(0).versionText(), QStringLiteral("Boot 1.2"));

    // The version pages unanswered once the reader restarted on its new firmware.
    fleet.execute(QStringLiteral("reboot 1"));
    // The reboot brings the reader back on firmware before the second update.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !fleet.reader(1)->restarting(0); }));
    // Whenever the fleet traces a frame with INS 01 for reader 1, forty "noanswer on 0x15" faults
    // are queued. Queued means they run after the trace handler returns rather than inside it.
    QObject::connect(&fleet, &sim::Fleet::traced, &fleet, [this](const QString &line) {
        if (line.contains(QStringLiteral("<< NUM 1 INS 01 ")))
            QMetaObject::invokeMethod(
                &fleet,
                [this] {
                    for (int i = 0; i < 40; ++i)
                        fleet.execute(QStringLiteral("fault 1 noanswer on 0x15"));
                },
                Qt::QueuedConnection);
    });
    const QString package = file(QStringLiteral("new.fGovl"), Package());
    r = run({"firmware", "--ip", "127.0.74.5", package, "--yes", "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("la version du lecteur 1 n'a pas pu être lue après la mise à jour")))
        << r.err.toStdString();
    // The result keeps the newVersion key, but as an empty string.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"newVersion\":\"\""))) << r.out.toStdString();
}

// Each command is refused as a usage error with exit 2. This covers a missing or unreadable
// package, an invalid package, bad numbers or levels, a short centre, a wrong subcommand and extra
// arguments. No frame from any of them reaches the reader.
TEST_F(ReaderctlFirmware, UsageErrors)
{
    startReader(QStringLiteral("127.0.74.2"));
    // A package whose third record is invalid: refused whole, the reader never touched.
    const QString broken = file(QStringLiteral("broken.fGovl"), QByteArray::fromHex("4C01AA4101BB4101CC"));
    const QStringList cases[] = {
        {"firmware", "--ip", "127.0.74.2"},
        {"firmware", "--ip", "127.0.74.2", "/nonexistent/file.fovl"},
        {"firmware", "--ip", "127.0.74.2", broken, "--yes"},
        {"number", "--ip", "127.0.74.2", "abc"},
        {"number", "--ip", "127.0.74.2", "253"},
        {"centres", "--ip", "127.0.74.2", "write", "12"},
        {"centres", "--ip", "127.0.74.2", "erase"},
        {"wifi", "--ip", "127.0.74.2", "ssid", "password"},
        {"ble", "--ip", "127.0.74.2", "set", "300"},
        {"ble", "--ip", "127.0.74.2", "set", "--range", "11"},
    };
    for (const QStringList &args : cases) {
        const CtlResult r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString() << "\n" << r.err.toStdString();
    }
    // Checked once after all cases: none of the ten runs sent anything.
    EXPECT_TRUE(received->all().isEmpty());
}

TEST_F(ReaderctlFirmware, CentresWifiAndBluetooth)
{
    startReader(QStringLiteral("127.0.74.3"));
    // The centre "00ff" is written as the bytes 00:FF, after 00:01, in one four-byte frame.
    CtlResult r = run({"centres", "--ip", "127.0.74.3", "write", "0001", "00ff"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(received->withIns(0xA9).value(0).text(), QStringLiteral("A9 04 00 4 :00:01:00:FF"));
    // Clearing sends the same instruction with no data.
    r = run({"centres", "--ip", "127.0.74.3", "clear"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(received->withIns(0xA9).last().text(), QStringLiteral("A9 04 00 0"));

    // Over IP the technician is told that the network can read the password, and says no...
    received->clear();
    // The password comes first on standard input. The "n" answers the warning about IP links, so
    // the run ends with exit 1 and no A9 frame.
    r = run({"wifi", "--ip", "127.0.74.3", "maison"}, "t0p-s3cret\nn\n");
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("ne protège pas les identifiants Wi-Fi"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("identifiants non envoyés"))) << r.err.toStdString();
    EXPECT_TRUE(received->withIns(0xA9).isEmpty());
    // ...or yes: the password from standard input, in no output.
    r = run({"wifi", "--ip", "127.0.74.3", "maison", "--log", "both"}, "t0p-s3cret\no\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The frame data is "maison:t0p-s3cret" (17 bytes) followed by one zero byte.
    EXPECT_EQ(received->withIns(0xA9).value(0).data,
              QByteArray("maison:t0p-s3cret", 17) + QByteArray(1, '\0'));
    EXPECT_FALSE(r.out.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(r.err.contains(QStringLiteral("s3cret")));
    // And from a file.
    const QString secret = file(QStringLiteral("pw.txt"), "autre-pw\n");
    // --yes skips the warning. The file's trailing newline does not reach the frame:
    // "bureau:autre-pw" is 15 bytes followed by one zero byte.
    r = run({"wifi", "--ip", "127.0.74.3", "bureau", "--password-file", secret, "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(received->withIns(0xA9).last().data, QByteArray("bureau:autre-pw", 15) + QByteArray(1, '\0'));

    // Range 1 gives the same 174/169 (AE/A9) that slider position 1 gives in the panel.
    r = run({"ble", "--ip", "127.0.74.3", "set", "--range", "1", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(received->withIns(0xA9).last().text(), QStringLiteral("A9 08 00 2 :AE:A9"));
    r = run({"ble", "--ip", "127.0.74.3", "get", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("{\"high\":174,\"low\":169}"))) << r.out.toStdString();
}

// Ctrl+C while the records are sent: exit 130, the interruption said with the reader left in
// its bootloader; the same command run again finishes the update.
TEST_F(ReaderctlFirmware, AnInterruptedUpdateIsFinishedByTheSameCommand)
{
    startReader(QStringLiteral("127.0.74.9"));
    const QString package = file(QStringLiteral("new.fGovl"), Package());
    // From the third record on, the bootloader takes its time to acknowledge.
    ASSERT_EQ(fleet.execute(QStringLiteral("fault 1 delay 2000 on 0xD0 after 2 always")), QStringLiteral("ok"));
    // Started directly rather than through run(), so the test can act while the process is still
    // running.
    testsupport::Readerctl readerctl(logDir.path());
    readerctl.extraEnvironment.insert(testsupport::ScriptTimersVariable(), testsupport::ScriptTimersValue());
    const QStringList args{"firmware", "--ip", "127.0.74.9", package, "--yes"};
    readerctl.start(args);
    // The progress line for two records shows the sending has started, so the interrupt lands
    // mid-transfer.
    ASSERT_TRUE(readerctl.waitForError(QStringLiteral(" 2 enregistrements"), 60000));
    readerctl.interrupt();
    const CtlResult r = readerctl.finish(60000);
    // Exit code 130 marks the interruption, distinct from 1 for a failure.
    EXPECT_EQ(r.exitCode, 130) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : firmware : mise à jour interrompue"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : firmware : le lecteur 1 est dans son bootloader ; relancer "
                                              "la même commande termine la mise à jour")))
        << r.err.toStdString();
    EXPECT_EQ(fleet.reader(1)->core().unit(0).versionText(), QStringLiteral("Boot 1.2"));

    // With the delay fault cleared, the same arguments start again from the bootloader and finish
    // the update.
    ASSERT_EQ(fleet.execute(QStringLiteral("fault 1 clear")), QStringLiteral("ok"));
    const CtlResult again = run(args);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("firmware mis à jour"))) << again.out.toStdString();
    EXPECT_EQ(fleet.reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.91 Mifare"));
}
