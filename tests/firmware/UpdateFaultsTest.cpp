// An update that does not go through: refused records, invalid and oversized packages, a
// reader that never comes back. Each ends with a French message
// and without the success branch; the reader stays in its bootloader or its old firmware,
// and a new run completes.
#include <QFile>

#include "FirmwareFixture.h"
#include "firmware/Update.h"
#include "support/FirmwarePackage.h"
#include "support/Wait.h"

TEST_F(FirmwareFixture, ARefusedRecordLeavesTheBootloaderAndANewRunCompletes)
{
    selectReader(Via::Ip, QStringLiteral("127.0.72.1"));
    TfPrincipale &f = *form;
    const QString path = writePackage(Package(3, 32));
    struct Case {
        int record;
        const char *debug;
    };
    // The second load record, then the activate record (the fourth record).
    const Case cases[] = {{2, "-send fovl error (L): "}, {4, "-send fovl error (A): "}};
    for (const Case &c : cases) {
        if (f.script.state == SCR_OFF && fleet->reader(1)->core().unit(0).versionText() == QStringLiteral("Boot 1.2")) {
            // The bootloader counts the records since it started: a fresh start for this run.
            ASSERT_TRUE(enterBootloader());
        }
        clearLogs();
        received->clear();
        ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 refuse-record %1").arg(c.record)), QStringLiteral("ok"));
        ASSERT_TRUE(runUpdate(path)) << f.shell.MemoDebug.text().toStdString();
        EXPECT_FALSE(success);
        EXPECT_EQ(mainLines(QStringLiteral("Erreur lors de la programmation")).size(), 1);
        EXPECT_EQ(debugLines(QString::fromLatin1(c.debug)).size(), 1) << c.debug;
        EXPECT_TRUE(mainLines(QStringLiteral("mis à jour avec succès")).isEmpty());
        EXPECT_EQ(mainLines(QStringLiteral("Echec de la mise à jour du firmware")).size(), 1);
        EXPECT_EQ(mainLines(QStringLiteral("Fin de script.")).size(), 1);
        EXPECT_FALSE(debugLines(QStringLiteral("-Script terminé, updated:False")).isEmpty());
        // Nothing after the refused record.
        EXPECT_EQ(received->withIns(0xD0).size() + received->withIns(0xD1).size(), c.record);
        EXPECT_TRUE(received->withIns(0x01).isEmpty());
        EXPECT_EQ(fleet->reader(1)->core().unit(0).versionText(), QStringLiteral("Boot 1.2"));
    }

    // A new run starts at the sending, the reader being in its bootloader, and completes.
    ASSERT_TRUE(enterBootloader());
    clearLogs();
    received->clear();
    ASSERT_TRUE(runUpdate(path));
    EXPECT_TRUE(success) << f.shell.MainMemo.text().toStdString();
    EXPECT_TRUE(received->withIns(0x35).isEmpty());
    EXPECT_EQ(fleet->reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.90 Mifare"));
}

// An invalid record sequence is found by walking the whole package before the reader is
// touched: nothing is sent, the reader never enters its bootloader for a package that would
// stop half way and leave it half programmed.
TEST_F(FirmwareFixture, InvalidPackagesAreRefusedBeforeAnythingIsSent)
{
    selectReader(Via::Ip, QStringLiteral("127.0.72.2"));
    struct Case {
        const char *what;
        QByteArray bytes;
        int invalidAt;
    };
    const Case cases[] = {
        {"empty file", QByteArray(), 0},
        {"starts with an activate record", QByteArray::fromHex("4101AA"), 0},
        {"starts with a reboot record", QByteArray::fromHex("5200"), 0},
        {"starts with the end marker", QByteArray::fromHex("FF"), 0},
        {"second activate record", QByteArray::fromHex("4C01AA4101BB4101CC"), 6},
        {"unknown record after a group", QByteArray::fromHex("4C01AA5200"
                                                             "33"),
         5},
    };
    for (const Case &c : cases) {
        clearLogs();
        received->clear();
        // Refused at the confirmation: the update script never starts.
        EXPECT_FALSE(runUpdate(writePackage(c.bytes))) << c.what;
        EXPECT_FALSE(form->firmware.lastResult().ok) << c.what;
        EXPECT_EQ(mainLines(QStringLiteral("enregistrement invalide à l'octet %1 (Erreur format fichier) ; rien n'est "
                                           "envoyé")
                                .arg(c.invalidAt))
                      .size(),
                  1)
            << c.what << "\n" << form->shell.MainMemo.text().toStdString();
        EXPECT_TRUE(received->all().isEmpty()) << c.what << "\n" << received->all().first().text().toStdString();
        EXPECT_EQ(fleet->reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.74 Mifare")) << c.what;
    }
}

// A last record that runs past the end of the file is completed by the buffer's 0xFF, as
// packages that leave trailing 0xFF out rely on, and the log says so.
TEST_F(FirmwareFixture, ARecordCompletedByTheBuffersBytesIsNamed)
{
    EXPECT_EQ(firmware::WalkPackage(QByteArray::fromHex("4C04AABB")).padded, 2);
    EXPECT_TRUE(firmware::WalkPackage(QByteArray::fromHex("4C04AABB")).wellFormed);
    EXPECT_EQ(firmware::WalkPackage(QByteArray::fromHex("4C02AABB")).padded, 0);
    EXPECT_EQ(firmware::PaddingText(firmware::WalkPackage(QByteArray::fromHex("4C04AABB"))),
              QStringLiteral("enregistrement complété par 2 octets 0xFF"));
}

// The version a package brings is the text of its last activation record; none when that
// record holds other bytes or there is none.
TEST(PackageVersion, IsTheTextOfTheLastActivationRecord)
{
    const struct {
        const char *what;
        QByteArray bytes;
        const char *version;
    } cases[] = {
        {"one group", testsupport::SmallFirmwarePackage("Reader V5.91 Mifare"), "Reader V5.91 Mifare"},
        {"two groups: the last", QByteArray("L\x01xA\x04V5.1L\x01yA\x04V5.2R\x00", 20), "V5.2"},
        {"binary activation data", QByteArray::fromHex("4C01AA41020102"), ""},
        {"no activation record", QByteArray::fromHex("4C02AABB"), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(firmware::WalkPackage(c.bytes).version, QString::fromLatin1(c.version)) << c.what;
}

TEST_F(FirmwareFixture, PackagesThatCannotBeSentWholeAreRefusedBeforeAnythingIsSent)
{
    selectReader(Via::Ip, QStringLiteral("127.0.72.3"));
    struct Case {
        const char *what;
        QByteArray bytes;
        bool protection;
        const char *message;
    };
    QByteArray large = Package(1, 16);
    large.append(QByteArray(1048576, char(0xFF)));
    QByteArray longRecord("L");
    longRecord.append(char(250)).append(QByteArray(250, 'x')).append(char(0xFF));
    const Case cases[] = {
        {"larger than the buffer", large, false, "plus que les 1048576 octets de la mémoire de programmation"},
        {"a record too long for a protected frame", longRecord, true, "plus que les 248 d'une trame protégée"},
    };
    for (const Case &c : cases) {
        clearLogs();
        received->clear();
        form->links.cbSynchro.setChecked(c.protection);
        EXPECT_FALSE(runUpdate(writePackage(c.bytes))) << c.what;
        EXPECT_EQ(mainLines(QString::fromUtf8(c.message)).size(), 1) << c.what;
        EXPECT_TRUE(received->all().isEmpty()) << c.what;
        EXPECT_EQ(fleet->reader(1)->core().unit(0).versionText(), QStringLiteral("Reader V5.74 Mifare"));
        EXPECT_TRUE(form->firmware.state.firmwarePath.isEmpty());
        EXPECT_FALSE(form->router.firmwareTransfer());
    }
    // Without the protection the long record goes.
    form->links.cbSynchro.setChecked(false);
    ASSERT_TRUE(runUpdate(writePackage(longRecord)));
    EXPECT_EQ(received->withIns(0xD0).value(0).p3, 250);
}

TEST_F(FirmwareFixture, AReaderThatNeverComesBackEndsTheScriptAfterItsTimeOut)
{
    selectReader(Via::Ip, QStringLiteral("127.0.72.5"));
    ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 vanish")), QStringLiteral("ok"));
    ASSERT_TRUE(runUpdate(writePackage(Package(1, 8)), {}, 100000));
    EXPECT_FALSE(success);
    EXPECT_EQ(mainLines(QStringLiteral("* plus de réponse du lecteur *")).size(), 1);
    EXPECT_EQ(debugLines(QStringLiteral("-Pas de réponse en script (6000)")).size(), 1);
    EXPECT_EQ(debugLines(QStringLiteral("-Erreur pendant le script")).size(), 1);
    EXPECT_EQ(mainLines(QStringLiteral("Fin de script.")).size(), 1);
    EXPECT_TRUE(received->withIns(0xD0).isEmpty());
}

TEST_F(FirmwareFixture, ARestartInTheMiddleLeavesTheBootloader)
{
    selectReader(Via::Ip, QStringLiteral("127.0.72.6"));
    // The reader restarts by itself after the second record: the third finds no reader.
    int loads = 0;
    QObject::connect(fleet.get(), &sim::Fleet::traced, form, [&](const QString &line) {
        if (line.contains(QStringLiteral("<< NUM")) && line.contains(QStringLiteral(" INS D0 ")) && ++loads == 2)
            QMetaObject::invokeMethod(fleet.get(), [this] { fleet->execute(QStringLiteral("reboot 1")); },
                                      Qt::QueuedConnection);
    });
    ASSERT_TRUE(runUpdate(writePackage(Package(6, 64))));
    EXPECT_FALSE(success);
    EXPECT_EQ(mainLines(QStringLiteral("Erreur lors de la programmation")).size(), 1);
    EXPECT_EQ(mainLines(QStringLiteral("Fin de script.")).size(), 1);
    EXPECT_TRUE(mainLines(QStringLiteral("mis à jour avec succès")).isEmpty());
    EXPECT_TRUE(testsupport::waitUntil([this] { return !fleet->reader(1)->restarting(0); }));
    EXPECT_EQ(fleet->reader(1)->core().unit(0).versionText(), QStringLiteral("Boot 1.2"));
}
