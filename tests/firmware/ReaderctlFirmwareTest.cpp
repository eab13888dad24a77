// readerctl firmware, number, centres, wifi and ble against a virtual reader of this test
// process: exit codes, results, the frames on the wire, the password in no output.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "platform/Settings.h"
#include "sim/host/Fleet.h"
#include "support/FirmwarePackage.h"
#include "support/ReceivedCommands.h"
#include "support/Readerctl.h"
#include "support/ScriptTimers.h"

namespace {

using testsupport::CtlResult;

class ReaderctlFirmware : public ::testing::Test {
protected:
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

    CtlResult run(const QStringList &args, const QByteArray &input = {}, int timeoutMs = 100000)
    {
        testsupport::Readerctl readerctl(logDir.path());
        readerctl.extraEnvironment.insert(testsupport::ScriptTimersVariable(), testsupport::ScriptTimersValue());
        return readerctl.run(args, input, timeoutMs);
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = logDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    static QByteArray Package()
    {
        return testsupport::SmallFirmwarePackage();
    }

    QTemporaryDir logDir;
    sim::Fleet fleet;
    std::unique_ptr<ReceivedCommands> received;
};

} // namespace

TEST_F(ReaderctlFirmware, FirmwareSucceedsThenFailsOnARefusedRecord)
{
    startReader(QStringLiteral("127.0.74.1"));
    const QString package = file(QStringLiteral("new.fGovl"), Package());
    CtlResult r = run({"firmware", "--ip", "127.0.74.1", package, "--yes", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"success\":true"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"records\":6"))) << r.out.toStdString();
    for (const char *text : {"étape : SCRP_BTL", "étape : SCRP_ENVOI", "100% 431/431 octets, 6 enregistrements"})
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(text))) << text << "\n" << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("-Firmware lecteur mis à jour avec succès."))) << r.out.toStdString();
    EXPECT_EQ(fleet.reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.91 Mifare"));

    // The reader refuses the third record: exit code 1, the reader left in its bootloader.
    ASSERT_EQ(fleet.execute(QStringLiteral("fault 1 refuse-record 3")), QStringLiteral("ok"));
    r = run({"firmware", "--ip", "127.0.74.1", package, "--yes"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Erreur lors de la programmation"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("la mise à jour n'a pas abouti")));
    EXPECT_EQ(fleet.reader(1)->core().unit(0).versionText(), QStringLiteral("Boot 1.2"));
}

TEST_F(ReaderctlFirmware, UsageErrors)
{
    startReader(QStringLiteral("127.0.74.2"));
    const QStringList cases[] = {
        {"firmware", "--ip", "127.0.74.2"},
        {"firmware", "--ip", "127.0.74.2", "/nonexistent/file.fovl"},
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
    EXPECT_TRUE(received->all().isEmpty());
}

TEST_F(ReaderctlFirmware, CentresWifiAndBluetooth)
{
    startReader(QStringLiteral("127.0.74.3"));
    CtlResult r = run({"centres", "--ip", "127.0.74.3", "write", "0001", "00ff"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(received->withIns(0xA9).value(0).text(), QStringLiteral("A9 04 00 4 :00:01:00:FF"));
    r = run({"centres", "--ip", "127.0.74.3", "clear"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(received->withIns(0xA9).last().text(), QStringLiteral("A9 04 00 0"));

    // Over IP the technician is told that the network can read the password, and says no...
    received->clear();
    r = run({"wifi", "--ip", "127.0.74.3", "maison"}, "t0p-s3cret\nn\n");
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("ne protège pas les identifiants Wi-Fi"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("identifiants non envoyés"))) << r.err.toStdString();
    EXPECT_TRUE(received->withIns(0xA9).isEmpty());
    // ...or yes: the password from standard input, in no output.
    r = run({"wifi", "--ip", "127.0.74.3", "maison", "--log", "both"}, "t0p-s3cret\no\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(received->withIns(0xA9).value(0).data, QByteArray("maison:t0p-s3cret", 17) + QByteArray(1, '\0'));
    EXPECT_FALSE(r.out.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(r.err.contains(QStringLiteral("s3cret")));
    // And from a file.
    const QString secret = file(QStringLiteral("pw.txt"), "autre-pw\n");
    r = run({"wifi", "--ip", "127.0.74.3", "bureau", "--password-file", secret, "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(received->withIns(0xA9).last().data, QByteArray("bureau:autre-pw", 15) + QByteArray(1, '\0'));

    r = run({"ble", "--ip", "127.0.74.3", "set", "--range", "1", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(received->withIns(0xA9).last().text(), QStringLiteral("A9 08 00 2 :AE:A9"));
    r = run({"ble", "--ip", "127.0.74.3", "get", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("{\"high\":174,\"low\":169}"))) << r.out.toStdString();
}
