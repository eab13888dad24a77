// One job at a time: while the firmware update sends its records, no way of starting a
// job is offered (the buttons and menu items are disabled), and a job asked to start anyway
// (a shortcut, a handler run inside the update's waits, Timer1) refuses with a French line
// and sends nothing.
#include <functional>

#include "FirmwareFixture.h"
#include "support/Wait.h"

TEST_F(FirmwareFixture, NoJobStartsWhileTheUpdateSendsItsRecords)
{
    selectReader(Via::Ip, QStringLiteral("127.0.250.8"));
    TfPrincipale &f = *form;
    const int packageDialogs = dialogs.count(ui::DialogCall::Type::OpenFile);
    const QString refused = QStringLiteral("Commande refusée (mise à jour du firmware en cours) : ");
    struct Attempt {
        const char *job;
        std::function<void()> start;
    };
    const Attempt attempts[] = {
        {"firmware lecteur", [&] { f.firmware.Firmwarelecteur1Click(); }},
        {"firmware antenne active", [&] { f.firmware.Firmwareantenneactive1Click(); }},
        {"mise à jour du firmware", [&] { f.firmware.bFirmwareClick(); }},
        {"lecture des niveaux Bluetooth", [&] { f.config.btnGetLevelBLEClick(); }},
        {"écriture des niveaux Bluetooth", [&] { f.config.btnSetLevelBLEAAClick(); }},
        {"écriture des centres autorisés", [&] { f.config.bWriteCfg3Click(); }},
        {"Listage (F6)", [&] { f.FormKeyDown(Qt::Key_F6); }},
        {"Lire Config (F5)", [&] { f.FormKeyDown(Qt::Key_F5); }},
        {"Ecrire Config (F9)", [&] { f.FormKeyDown(Qt::Key_F9); }},
        // A card presented starts the playlist; the read/write test and the module's setup
        // run on timers beyond their handlers.
        {"playlist", [&] { f.tools.RunPlaylist(); }},
        {"test lecture/écriture", [&] { f.tools.bTestRWClick(); }},
        {"configuration xport", [&] { f.netsetup.bWTelnetClick(); }},
    };
    // Every job's button, in every tab.
    const std::initializer_list<const ui::Control *> otherJobs{
        &f.readers.bDetect,      &f.readers.bVersion,     &f.cards.bReadCard,        &f.cards.bWriteCard,
        &f.cards.bCarteConfig,   &f.cards.btnEncoder,     &f.cards.btnRestEncod,     &f.cards.bRAZMF,
        &f.cards.bDoucheAdm,     &f.tools.btstEcho,       &f.tools.btstUDP,          &f.tools.btnTestsBcl,
        &f.tools.btnFastTestsBcl, &f.tools.btnCmdPlayList, &f.tools.bSendMsg,        &f.tools.bSendFile,
        &f.tools.btnPassGet,     &f.tools.btnPassReadRTC, &f.netsetup.bSendUDP,      &f.netsetup.bSendC,
        &f.netsetup.bInfoCnx,    &f.netsetup.bWTelnet,    &f.netsetup.bProgXport};
    QStringList stillEnabled;
    QStringList notRefused;
    int receivedBefore = -1;
    int receivedAfter = -1;
    bool tried = false;
    QObject::connect(
        &f.firmware, &firmware::FirmwarePanel::recordsProgress, form, [&](qint64, int records, int) {
            if (tried || records < 1)
                return;
            tried = true;
            for (const ui::Control *c : std::initializer_list<const ui::Control *>{
                     &f.firmware.bFirmware, &f.firmware.btn5, &f.firmware.btn6, &f.firmware.Firmwarelecteur1,
                     &f.firmware.Firmwareantenneactive1, &f.config.btnGetLevelBLE, &f.config.btnSetLevelBLEAA,
                     &f.config.bWriteCfg3, &f.config.bRazCentres, &f.config.bNum, &f.config.bWriteCfg})
                if (c->enabled())
                    stillEnabled << c->name();
            for (const ui::Control *c : otherJobs)
                if (!c->held())
                    stillEnabled << c->name();
            for (const ui::MenuItem *item : f.readers.pmReaderActions.items())
                if (item->enabled())
                    stillEnabled << item->name();
            receivedBefore = int(received->all().size());
            for (const Attempt &a : attempts) {
                const QString line = refused + QString::fromUtf8(a.job);
                const int before = int(mainLines(line).size());
                a.start();
                if (mainLines(line).size() != before + 1)
                    notRefused << QString::fromUtf8(a.job);
            }
            receivedAfter = int(received->all().size());
            // Timer1 ticks again: the script that runs keeps its own steps.
            const int step = f.script.step;
            f.firmware.state.armed = true;
            f.firmware.Timer1Timer();
            EXPECT_EQ(f.script.step, step);
            EXPECT_EQ(
                mainLines(QStringLiteral("Commande refusée (script de mise à jour en cours) : mise à jour du "
                                         "firmware"))
                    .size(),
                1);
        });

    ASSERT_TRUE(runUpdate(writePackage(Package(4, 64)), [&] { f.firmware.btn5.click(); }))
        << f.shell.MemoDebug.text().toStdString();
    ASSERT_TRUE(tried);
    EXPECT_TRUE(success) << f.shell.MainMemo.text().toStdString();
    EXPECT_TRUE(stillEnabled.isEmpty()) << stillEnabled.join(u' ').toStdString();
    EXPECT_TRUE(notRefused.isEmpty()) << notRefused.join(u' ').toStdString();
    // Nothing went to the reader for the jobs refused, and no second package was asked for.
    EXPECT_EQ(receivedAfter, receivedBefore);
    EXPECT_EQ(dialogs.count(ui::DialogCall::Type::OpenFile), packageDialogs + 1);
    EXPECT_EQ(received->withIns(0xD0).size(), 4);

    // Once the update ended, everything can start again.
    for (const ui::Control *c : std::initializer_list<const ui::Control *>{
             &f.firmware.bFirmware, &f.firmware.btn5, &f.firmware.btn6, &f.firmware.Firmwarelecteur1,
             &f.firmware.Firmwareantenneactive1, &f.config.btnGetLevelBLE, &f.config.btnSetLevelBLEAA,
             &f.config.bWriteCfg3, &f.config.bNum})
        EXPECT_TRUE(c->enabled()) << c->name().toStdString();
    for (const ui::Control *c : otherJobs)
        EXPECT_FALSE(c->held()) << c->name().toStdString();
    EXPECT_FALSE(f.jobs.held());
}
