// The update's verdict comes from the answers to the script's own commands, from the reader
// updated: a reader that never restarts on a USB link, an active antenna that does not come
// back while its reader answers the rescans on the same link, a reader that refuses its
// bootloader, and the package confirmed being what is sent whatever happens to the file.
#include <QFile>

#include "FirmwareFixture.h"
#include "support/Wait.h"

namespace {

// Load records and an activate record with the version text, without a reboot record: the
// reader stays in its bootloader after the sending.
QByteArray PackageWithoutReboot(const QByteArray &version = "Reader V5.90 Mifare")
{
    QByteArray p = QByteArray::fromHex("4C0411223344");
    p.append('A').append(char(version.size())).append(version);
    p.append(char(0xFF));
    return p;
}

} // namespace

TEST_F(FirmwareFixture, OverUsbAReaderThatNeverRestartsFailsTheUpdate)
{
    selectReader(Via::Usb, QStringLiteral("127.0.73.1"));
    TfPrincipale &f = *form;
    ASSERT_TRUE(runUpdate(writePackage(PackageWithoutReboot()), {}, 100000))
        << f.shell.MemoDebug.text().toStdString();
    EXPECT_FALSE(success) << f.shell.MainMemo.text().toStdString();
    // Every record was acknowledged; the reader never came back from a restart.
    EXPECT_EQ(received->withIns(0xD1).size(), 1);
    EXPECT_TRUE(received->withIns(0x01).isEmpty());
    EXPECT_TRUE(mainLines(QStringLiteral("mis à jour avec succès")).isEmpty());
    EXPECT_EQ(mainLines(QStringLiteral(
                            "Echec de la mise à jour du firmware : le lecteur 1 n'est pas revenu après son "
                            "redémarrage"))
                  .size(),
              1)
        << f.shell.MainMemo.text().toStdString();
    EXPECT_FALSE(debugLines(QStringLiteral("-Script terminé, updated:True/ack:False")).isEmpty());
    EXPECT_EQ(mainLines(QStringLiteral("Fin de script.")).size(), 1);
    const firmware::UpdateResult &r = f.firmware.lastResult();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.sent);
    EXPECT_FALSE(r.rebootConfirmed);
    EXPECT_EQ(r.lastStep, QStringLiteral("SCRP_REBOOT"));
}

TEST_F(FirmwareFixture, OverUsbAReaderThatAcknowledgesItsRebootButStaysOnTheBusFailsTheUpdate)
{
    selectReader(Via::Usb, QStringLiteral("127.0.73.5"));
    TfPrincipale &f = *form;
    // The reboot record is answered; the reader stays in its bootloader, on the bus.
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 stay on 0x01")), QStringLiteral("ok"));
    ASSERT_TRUE(runUpdate(writePackage(Package(2, 16)), {}, 100000)) << f.shell.MemoDebug.text().toStdString();
    EXPECT_FALSE(success) << f.shell.MainMemo.text().toStdString();
    EXPECT_EQ(received->withIns(0x01).size(), 1);
    EXPECT_EQ(fleet->reader(1)->state()["mode"].toString(), QStringLiteral("bootloader"));
    EXPECT_TRUE(mainLines(QStringLiteral("mis à jour avec succès")).isEmpty())
        << f.shell.MainMemo.text().toStdString();
    const firmware::UpdateResult &r = f.firmware.lastResult();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.rebootConfirmed);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(mainLines(QStringLiteral("Echec de la mise à jour du firmware : ") + r.reason).size(), 1)
        << f.shell.MainMemo.text().toStdString();
}

TEST_F(FirmwareFixture, AnActiveAntennaIsConfirmedOnlyByItsOwnAnswer)
{
    selectReader(Via::Ip, QStringLiteral("127.0.73.2"),
                 [](sim::FleetOptions &o) { o.antennaVersion = QStringLiteral("Mini A 5.80"); });
    TfPrincipale &f = *form;
    const QString path = writePackage(Package(2, 16, "Antenne A 5.95"));

    // The antenna's update: every frame to 129, the antenna restarted on its new firmware,
    // its reader untouched.
    ASSERT_TRUE(runUpdate(path, [&f] { f.firmware.Firmwareantenneactive1.click(); }))
        << f.shell.MemoDebug.text().toStdString();
    EXPECT_TRUE(success) << f.shell.MainMemo.text().toStdString();
    ASSERT_EQ(received->withIns(0xD0).size(), 2);
    for (const ReceivedCommand &c :
         received->withIns(0xD0) + received->withIns(0xD1) + received->withIns(0x35))
        EXPECT_EQ(c.num, 129) << c.text().toStdString();
    EXPECT_EQ(fleet->reader(1)->core().unit(1).versionText(), QStringLiteral("Antenne A 5.95"));
    EXPECT_EQ(fleet->reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.74 Mifare"));
    EXPECT_EQ(f.firmware.lastResult().reader, 129);

    // Again, the antenna silent after its restart while its reader answers every rescan on
    // the same link: no success.
    clearLogs();
    received->clear();
    QObject::connect(fleet.get(), &sim::Fleet::traced, form, [this](const QString &line) {
        if (line.contains(QStringLiteral("<< NUM 129 INS 01 ")))
            QMetaObject::invokeMethod(
                fleet.get(),
                [this] {
                    for (int i = 0; i < 40; ++i)
                        fleet->execute(QStringLiteral("fault 1 noanswer on 0xE0"));
                },
                Qt::QueuedConnection);
    });
    f.links.setCurrentReader(1);
    ASSERT_TRUE(runUpdate(
        writePackage(Package(2, 16, "Antenne A 5.96"), QStringLiteral("again.fAovl")),
        [&f] { f.firmware.Firmwareantenneactive1.click(); }, 100000))
        << f.shell.MemoDebug.text().toStdString();
    EXPECT_FALSE(success) << f.shell.MainMemo.text().toStdString();
    EXPECT_FALSE(received->withIns(0x01).isEmpty());
    EXPECT_TRUE(mainLines(QStringLiteral("mis à jour avec succès")).isEmpty());
    EXPECT_FALSE(debugLines(QStringLiteral("-script:lecteur 129 pas encore revenu")).isEmpty())
        << f.shell.MemoDebug.text().toStdString();
    EXPECT_EQ(f.firmware.lastResult().reason,
              QStringLiteral("le lecteur 129 n'est pas revenu après son redémarrage"));
    fleet->execute(QStringLiteral("fault 1 clear"));
}

TEST_F(FirmwareFixture, AReaderThatRefusesItsBootloaderEndsTheUpdateAtOnce)
{
    selectReader(Via::Ip, QStringLiteral("127.0.73.3"));
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 status53 on 0x35")), QStringLiteral("ok"));
    ASSERT_TRUE(runUpdate(writePackage(Package(1, 8))));
    EXPECT_FALSE(success);
    EXPECT_EQ(received->withIns(0x35).size(), 1);
    EXPECT_TRUE(received->withIns(0xD0).isEmpty());
    EXPECT_EQ(mainLines(QStringLiteral("Erreur : le lecteur 1 refuse le passage en bootloader")).size(), 1)
        << form->shell.MemoDebug.text().toStdString();
    EXPECT_TRUE(
        form->firmware.lastResult().reason.startsWith(QStringLiteral("le lecteur 1 refuse le passage en "
                                                                     "bootloader")));
    EXPECT_EQ(mainLines(QStringLiteral("Fin de script.")).size(), 1);
    EXPECT_EQ(form->script.state, SCR_OFF);
    EXPECT_TRUE(form->firmware.bFirmware.enabled());
}

TEST_F(FirmwareFixture, ThePackageConfirmedIsWhatIsSent)
{
    selectReader(Via::Ip, QStringLiteral("127.0.73.4"));
    const QString path = writePackage(Package(1, 8, "Reader V5.90 Mifare"));
    dialogs.push(ui::ScriptedAnswer::withText(path));
    form->firmware.bFirmware.click();
    ASSERT_TRUE(form->shell.formTimer.enabled());
    // The file replaced by another package while the reader goes into its bootloader.
    ASSERT_TRUE(QFile::remove(path));
    writePackage(Package(3, 8, "Reader V6.00 Mifare"));
    ASSERT_TRUE(driveScript());
    EXPECT_TRUE(success) << form->shell.MainMemo.text().toStdString();
    EXPECT_EQ(received->withIns(0xD0).size(), 1);
    EXPECT_EQ(fleet->reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.90 Mifare"));
}
