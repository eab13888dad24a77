// The test loops against a virtual reader: the card read/write test, the echo test, the
// command loop and "Fast", their stop rules; readerctl test.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "ToolsFixture.h"
#include "sim/core/ReaderUnit.h"
#include "support/Wait.h"

namespace {

// The same 256-byte card memory as in the contract test: zero except the first eight bytes.
QByteArray Blank()
{
    QByteArray image(256, '\0');
    image.replace(0, 8, QByteArray::fromHex("04A1117000005E11"));
    return image;
}

class Loops : public ToolsFixture {
protected:
    void presentCard()
    {
        // Puts a card holding Blank() in slot 1 of reader 1 through the simulator's control
        // channel.
        control("card 1 present 0x94 silent memory=" + QString::fromLatin1(Blank().toHex()));
    }
    bool waitRwEnd()
    {
        // The read/write test runs on timers, so its end has to be polled. Gives up after 20000
        // ms.
        return testsupport::waitUntil([this] { return !form->tools.rwTestRunning(); }, 20000);
    }
};

} // namespace

TEST_F(Loops, ReadWriteTestOnePair)
{
    selectReader(QStringLiteral("127.0.118.30"));
    tools::ToolsPanel &t = form->tools;
    presentCard();
    // Gache index 1 is set before the start. The test forces index 0 while it runs and restores 1
    // when it ends.
    form->config.rgGache.setItemIndex(1);
    t.eNBRW.setValue(1);
    t.edtRWMin.setText("$30");
    t.edtRWMax.setText("$38");
    t.bTestRW.click();
    ASSERT_TRUE(t.rwTestRunning());
    EXPECT_EQ(form->config.rgGache.itemIndex(), 0);
    EXPECT_TRUE(t.rwGrid.visible());
    ASSERT_TRUE(waitRwEnd());
    // One pair from $30 to $38 sends three frames: the opening frame, a write of 8 bytes at 0x30
    // and a read of 8 bytes at 0x30.
    const QStringList sent = commands();
    ASSERT_EQ(sent.size(), 3) << sent.join('\n').toStdString();
    EXPECT_EQ(sent[0], "64 00 00 0");
    EXPECT_TRUE(sent[1].startsWith("A1 00 30 8 :")) << sent[1].toStdString();
    EXPECT_EQ(sent[2], "11 00 30 8");
    EXPECT_EQ(debugLines("---- Test carte #1, écriture").size(), 1);
    EXPECT_EQ(debugLines("Test carte, comparaison ok").size(), 1);
    EXPECT_EQ(t.cWOk.caption(), "1");
    EXPECT_EQ(t.cROk.caption(), "1");
    EXPECT_EQ(t.cRErr.caption(), "0");
    // Cells (3,0) to (3,7) are the eight bytes written from $30. Cell (3,8), at $38, is not
    // written.
    EXPECT_EQ(t.rwGrid.cell(3, 0), "G");
    EXPECT_EQ(t.rwGrid.cell(3, 7), "G");
    EXPECT_EQ(t.rwGrid.cell(3, 8), "");
    EXPECT_FALSE(t.rwGrid.visible());
    EXPECT_EQ(form->config.rgGache.itemIndex(), 1);
    EXPECT_TRUE(form->readers.cbVersionAuto.checked());
}

// The read/write test runs on timers: from its start to its end no other job starts, and its
// own button still stops it.
TEST_F(Loops, WhileTheReadWriteTestRunsNoOtherJobStarts)
{
    selectReader(QStringLiteral("127.0.118.66"));
    tools::ToolsPanel &t = form->tools;
    presentCard();
    t.eNBRW.setValue(20);
    t.bTestRW.click();
    ASSERT_TRUE(t.rwTestRunning());
    // The job lock names the read/write test as its holder, and every control listed below is
    // disabled while it is held.
    EXPECT_TRUE(form->jobs.held());
    EXPECT_EQ(form->jobs.holder(), QStringLiteral("test lecture/écriture"));
    for (const ui::Control *c : std::initializer_list<const ui::Control *>{
             &form->config.bWriteCfg, &form->readers.bDetect, &form->readers.bVersion, &t.btstEcho,
             &t.btnCmdPlayList, &form->cards.bReadCard, &form->netsetup.bSendUDP})
        EXPECT_FALSE(c->enabled()) << c->name().toStdString();
    // Only the test's own button stays enabled, so it can stop the test.
    EXPECT_TRUE(t.bTestRW.enabled());
    // Keyboard shortcuts are refused through the lock too, each with a log line naming the holder
    // and the key.
    form->FormKeyDown(Qt::Key_F9);
    form->FormKeyDown(Qt::Key_F5);
    EXPECT_EQ(mainLines(QStringLiteral("Commande refusée (test lecture/écriture en cours) : Ecrire Config (F9)")).size(), 1);
    EXPECT_EQ(mainLines(QStringLiteral("Commande refusée (test lecture/écriture en cours) : Lire Config (F5)")).size(), 1);
    // A card presented meanwhile starts no playlist.
    t.RunPlaylist();
    EXPECT_EQ(mainLines(QStringLiteral("Commande refusée (test lecture/écriture en cours) : playlist")).size(), 1);

    t.bTestRW.click(); // stop
    ASSERT_TRUE(waitRwEnd());
    // The stop comes before all 20 pairs are done, and releasing the lock enables the other
    // controls again.
    EXPECT_LT(t.cWOk.caption().toInt(), 20);
    EXPECT_FALSE(form->jobs.held());
    EXPECT_TRUE(form->config.bWriteCfg.enabled());
    // Only the test's own commands reached the reader.
    for (const QString &c : commands())
        EXPECT_TRUE(c.startsWith("64 ") || c.startsWith("A1 ") || c.startsWith("11 ")) << c.toStdString();
}

TEST_F(Loops, ReadWriteTestAddressesAndNoCard)
{
    selectReader(QStringLiteral("127.0.118.31"));
    tools::ToolsPanel &t = form->tools;
    // No card present: a dialog, and the test never starts.
    t.bTestRW.click();
    EXPECT_FALSE(t.rwTestRunning());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, "Aucune carte présente");

    presentCard();
    received->clear();
    t.eNBRW.setValue(4);
    // Text that is not an address falls back to $30 and $3F, and every write then goes to 0x30.
    t.edtRWMin.setText("zz");
    t.edtRWMax.setText("?");
    t.bTestRW.click();
    ASSERT_TRUE(waitRwEnd());
    EXPECT_EQ(t.edtRWMin.text(), "$30");
    EXPECT_EQ(t.edtRWMax.text(), "$3F");
    for (const ReceivedCommand &c : received->withIns(0xA1))
        EXPECT_EQ(c.p2, 0x30);
    EXPECT_EQ(received->withIns(0xA1).size(), 4);
    EXPECT_EQ(t.cROk.caption(), "4");

    // Into the serial number: every write refused; "Arret si erreur" stops at the first.
    received->clear();
    t.edtRWMin.setText("$00");
    t.edtRWMax.setText("$08");
    t.bTestRW.click();
    ASSERT_TRUE(waitRwEnd());
    // With "Arret si erreur" the first refused write ends the test: one write frame, one write
    // error, cell (0,0) marked 'R'.
    EXPECT_EQ(received->withIns(0xA1).size(), 1);
    EXPECT_EQ(t.cWErr.caption(), "1");
    EXPECT_EQ(t.rwGrid.cell(0, 0), "R");
}

TEST_F(Loops, EchoCountsAndStops)
{
    selectReader(QStringLiteral("127.0.118.32"));
    tools::ToolsPanel &t = form->tools;
    // Under the protection an odd length reaches the reader with its pad byte, which comes
    // back with the echo: the comparison fails (the length shows in red).
    t.spnEchoCnt.setValue(1);
    t.spnEchoLen.setValue(1);
    EXPECT_EQ(t.btstEchoClick().errors, 1);
    EXPECT_EQ(debugLines("erreur comparaison").size(), 1);
    EXPECT_EQ(t.lEchoErr.caption(), "1");

    // The protection is dropped before the next runs, so an odd length echoes intact.
    form->links.cbSynchro.setChecked(false);
    ASSERT_TRUE(form->links.Synchronise(1).ok);
    received->clear();
    clearLogs();
    t.spnEchoCnt.setValue(3);
    t.spnEchoLen.setValue(1);
    // An odd length is shown in red; 50 turns it back to black.
    EXPECT_EQ(t.spnEchoLen.fontColor(), ui::Color::fromRgb(0xFF0000));
    t.spnEchoDelay.setValue(0);
    const tools::LoopResult r = t.btstEchoClick();
    EXPECT_EQ(r.passed, 3);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(t.lEchoOk.caption(), "3");
    // The count field counts down to 0 as echoes pass.
    EXPECT_EQ(t.spnEchoCnt.value(), 0);
    const auto echoes = received->withIns(0xAC);
    ASSERT_EQ(echoes.size(), 3);
    EXPECT_EQ(echoes[0].p3, 1);
    EXPECT_EQ(debugLines("comparaison ok").size(), 3);
    EXPECT_TRUE(t.pEcho.enabled());

    // "Stop" during the loop: it ends after the current echo.
    t.spnEchoLen.setValue(50);
    EXPECT_EQ(t.spnEchoLen.fontColor(), ui::Color::fromRgb(0x000000));
    t.spnEchoCnt.setValue(100);
    t.spnEchoDelay.setValue(20);
    // The single shot fires only while btstEchoClick processes events between echoes. The stop
    // therefore lands mid-loop: at least one echo passed and fewer than 100.
    QTimer::singleShot(0, form, [&t] { t.btnTestsStop.click(); });
    const tools::LoopResult stopped = t.btstEchoClick();
    EXPECT_TRUE(stopped.stopRequested);
    EXPECT_GE(stopped.passed, 1);
    EXPECT_LT(stopped.passed, 100);

    // An unanswered echo ends the loop ("Arret si erreur").
    fleet->reader(1)->core().injectFault({sim::Fault::Kind::NoAnswer});
    t.spnEchoCnt.setValue(5);
    const tools::LoopResult failed = t.btstEchoClick();
    EXPECT_TRUE(failed.stoppedOnError);
    EXPECT_EQ(debugLines("erreur commande").size(), 1);
    EXPECT_EQ(t.lEchoErr.caption(), "0");
}

TEST_F(Loops, CommandLoopAndFast)
{
    selectReader(QStringLiteral("127.0.118.33"));
    tools::ToolsPanel &t = form->tools;
    t.cbTestsBclCde.setItemIndex(t.cbTestsBclCde.indexOf("Bip"));
    t.spnTestsBclDelay.setValue(0);
    // With the count field at 0 the loop runs 3 times.
    const tools::LoopResult r = t.btnTestsBclClick(); // 0 means 3
    EXPECT_EQ(r.passed, 3);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(t.lblBcl1.caption(), "3");
    EXPECT_EQ(t.lTestsCommande.caption(), ":37:00:01:00");
    EXPECT_EQ(commands(), QStringList({"37 00 01 0", "37 00 01 0", "37 00 01 0"}));
    // After the loop, automatic version reading is off.
    EXPECT_FALSE(form->readers.cbVersionAuto.checked());

    // Card reads without a card fail: the loop stops at the first.
    received->clear();
    // No card is present, so "Carte?" fails and the loop stops after one frame, with one error
    // counted.
    t.cbTestsBclCde.setItemIndex(t.cbTestsBclCde.indexOf("Carte?"));
    t.spnTestsBcl.setValue(10);
    const tools::LoopResult failed = t.btnTestsBclClick();
    EXPECT_TRUE(failed.stoppedOnError);
    EXPECT_EQ(t.lblBcl2.caption(), "1");
    EXPECT_EQ(commands().size(), 1);

    // "Fast": 100 frames without waiting, counters "-".
    received->clear();
    t.cbTestsBclCde.setItemIndex(t.cbTestsBclCde.indexOf("Write"));
    t.spnTestsBcl.setValue(100);
    // "Fast" returns before all frames have reached the reader, so the 100 writes are waited for
    // separately. The counters show "-" instead of numbers.
    const tools::LoopResult fast = t.btnFastTestsBclClick();
    EXPECT_EQ(fast.passed, 100);
    EXPECT_TRUE(fast.ok);
    EXPECT_EQ(t.lblBcl1.caption(), "-");
    ASSERT_TRUE(testsupport::waitUntil([this] { return received->withIns(0xA1).size() == 100; }, 10000))
        << received->withIns(0xA1).size();
    EXPECT_EQ(t.lTestsDatas.caption().size(), 24);
}

TEST_F(Loops, EndSoundAfterMoreThanTwentyFive)
{
    selectReader(QStringLiteral("127.0.118.34"));
    tools::ToolsPanel &t = form->tools;
    t.cbTestsBclCde.setItemIndex(t.cbTestsBclCde.indexOf("Bip"));
    t.spnTestsBclDelay.setValue(0);
    // 25 runs give no end sound and 26 give one, so the sound needs more than 25.
    for (const auto &[count, sounds] : {std::pair{25, 0}, std::pair{26, 1}}) {
        clearLogs();
        t.spnTestsBcl.setValue(count);
        t.btnFastTestsBclClick();
        // No speaker in the test machine: the log says so.
        EXPECT_EQ(debugLines("Son de fin : 2 bips 440 Hz").size(), sounds) << count;
    }
}

TEST_F(Loops, Readerctl)
{
    startReader(QStringLiteral("127.0.118.35"));
    testsupport::CtlResult r =
        ctl({"test", "echo", "--count", "4", "--length", "10", "--delay", "0", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The JSON "ok" field holds the number of successful echoes.
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object()["ok"].toInt(), 4);
    EXPECT_TRUE(r.err.isEmpty() || !r.err.contains("readerctl : ")) << r.err.toStdString();

    // --continue keeps going after the first error: both card reads fail and the exit code is 1.
    r = ctl({"test", "loop", "--command", "Carte?", "--count", "2", "--continue"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.trimmed(), "ok 0 erreurs 2");

    control("card 1 present 0x94 silent memory=" + QString::fromLatin1(Blank().toHex()));
    r = ctl({"test", "rw", "--count", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "écritures ok 3 erreurs 0 ; lectures ok 3 erreurs 0");
    // A range from $00 to $08 gets its writes refused, so the run exits 1.
    r = ctl({"test", "rw", "--count", "2", "--min", "$00", "--max", "$08"});
    EXPECT_EQ(r.exitCode, 1);

    // An unknown command, an unknown subcommand and a length of 256 are usage errors (exit 2).
    EXPECT_EQ(ctl({"test", "loop", "--command", "Danse"}).exitCode, 2);
    EXPECT_EQ(ctl({"test", "fly"}).exitCode, 2);
    EXPECT_EQ(ctl({"test", "echo", "--length", "256"}).exitCode, 2);
}

TEST_F(Loops, FiftyReadWriteShowsTheTestsPageAndASecondClickStops)
{
    selectReader(QStringLiteral("127.0.118.36"));
    tools::ToolsPanel &t = form->tools;
    presentCard();
    form->shell.mainPages.setActivePageIndex(0);
    // Starts 50 pairs and switches to the Tests page.
    t.N50readwrite1Click(); // "Lancer 50 tests ?": Ok
    EXPECT_EQ(form->shell.mainPages.activePageIndex(), form->shell.mainPages.indexOf(&t.tsTests));
    ASSERT_TRUE(t.rwTestRunning());
    // Waits for two reads (0x11) so the stop lands mid-test, then the second click stops it.
    ASSERT_TRUE(testsupport::waitUntil([this] { return received->withIns(0x11).size() >= 2; }, 20000));
    t.bTestRW.click();
    ASSERT_TRUE(waitRwEnd());
    EXPECT_LT(received->withIns(0xA1).size(), 50);
    EXPECT_FALSE(t.rwTest.result.ok);
    EXPECT_TRUE(t.rwTest.result.stopRequested);
    EXPECT_TRUE(t.rwTest.result.reason.startsWith(QStringLiteral("test arrêté avant la fin")))
        << t.rwTest.result.reason.toStdString();
    // A stopped test is not ok, yet counts no write or read error.
    EXPECT_EQ(t.rwTest.result.writeErrors + t.rwTest.result.readErrors, 0);
}

TEST_F(Loops, MoreThanTwentyPairsStartANewDebugLogFile)
{
    selectReader(QStringLiteral("127.0.118.37"));
    tools::ToolsPanel &t = form->tools;
    struct Case {
        int pairs;
        bool renewed;
    } cases[] = {{20, false}, {21, true}, {65535, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pairs);
        t.eNBRW.setValue(c.pairs);
        const QString before = form->shell.state.debugLogFileName;
        // Cancel is queued for the confirmation, which is asked only above 20. The renewal happens
        // even though the confirmation is cancelled.
        dialogs.answer(ui::DialogButton::Cancel); // "Lancer ... tests ?" (asked above 20 only)
        t.bTestRWClick();
        EXPECT_EQ(form->shell.state.debugLogFileName != before, c.renewed)
            << before.toStdString() << " -> " << form->shell.state.debugLogFileName.toStdString();
        EXPECT_FALSE(t.rwTestRunning());
    }
}

TEST_F(Loops, ReaderMenuTestsNeedAReaderInTheList)
{
    startReader(QStringLiteral("127.0.118.38"));
    presentCard();
    // The window starts after the reader, so its reader list is still empty.
    startWindow();
    tools::ToolsPanel &t = form->tools;
    ASSERT_TRUE(form->readers.state.Lecteurs.isEmpty());
    form->shell.mainPages.setActivePageIndex(0);
    struct Case {
        const char *item;
        void (tools::ToolsPanel::*click)();
    } cases[] = {{"10 read/write", &tools::ToolsPanel::N10readwrite1Click},
                 {"50 read/write", &tools::ToolsPanel::N50readwrite1Click}};
    // Each menu item does nothing without a reader in the list: no dialog, the count stays 20, the
    // page stays 0 and no frame goes out.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        const qsizetype calls = dialogs.calls().size();
        (t.*c.click)();
        EXPECT_FALSE(t.rwTestRunning());
        EXPECT_EQ(t.eNBRW.value(), 20);
        EXPECT_EQ(form->shell.mainPages.activePageIndex(), 0);
        EXPECT_EQ(dialogs.calls().size(), calls);
        EXPECT_TRUE(commands().isEmpty()) << commands().join(" | ").toStdString();
    }
}
