// Centres, numbering and radio settings against a virtual reader: the frames on the wire and
// what the technician reads.
#include "FirmwareFixture.h"
#include "support/Wait.h"

// Each case puts a centres list in the memo, then either writes it or clears the centres, and
// compares only the INS 0xA9 frames. The two-byte "0A0B" entry gives one two-byte frame, "0A:0B".
// An entry of three characters, "002", sends nothing.
TEST_F(FirmwareFixture, CentresWrittenAndCleared)
{
    selectReader(Via::Ip, QStringLiteral("127.0.76.1"));
    TfPrincipale &f = *form;
    struct Case {
        const char *list;
        bool clear;
        QStringList writes;
    };
    // The writes field lists the expected A9 frames as text; an empty list means the case must
    // send no A9 frame at all.
    const Case cases[] = {
        {"0001\r\n0002", false, {"A9 04 00 4 :00:01:00:02"}},
        {"0A0B", false, {"A9 04 00 2 :0A:0B"}},
        {"FFFF\r\n0001", false, {"A9 04 00 0"}},
        {"0001\r\n002\r\n0003", false, {}},
        {"0001", true, {"A9 04 00 0"}},
    };
    for (const Case &c : cases) {
        // Emptied per case, so each comparison sees only the frames that case caused.
        received->clear();
        f.config.mCentres.setText(QString::fromLatin1(c.list));
        if (c.clear)
            f.config.RazCentres1Click();
        else
            f.config.bWriteCfg3.click();
        QStringList writes;
        // Other instructions the panel may send around the write are ignored; only 0xA9 frames are
        // compared.
        for (const ReceivedCommand &r : received->all())
            if (r.ins == 0xA9)
                writes << r.text();
        EXPECT_EQ(writes, c.writes) << c.list;
    }
    // The logs are not cleared between cases, so across all five cases exactly one line of each
    // kind must have been written.
    EXPECT_EQ(mainLines(QStringLiteral("Erreur : liste de centres")).size(), 1);
    EXPECT_EQ(mainLines(QStringLiteral("11 car.")).size(), 1);
}

TEST_F(FirmwareFixture, NumberingWithAndWithoutACard)
{
    selectReader(Via::Ip, QStringLiteral("127.0.76.2"));
    TfPrincipale &f = *form;
    // Refused entries: nothing is sent.
    for (const char *entry : {"abc", "0", "253", "300"}) {
        received->clear();
        clearLogs();
        dialogs.answer(QString::fromLatin1(entry));
        EXPECT_FALSE(f.config.bNumClick()) << entry;
        EXPECT_EQ(mainLines(QStringLiteral("Numéro non valide")).size(), 1) << entry;
        EXPECT_TRUE(received->all().isEmpty()) << entry;
    }

    // No card: the technician cancels the card dialog; the Listage still runs.
    received->clear();
    clearLogs();
    dialogs.answer(QStringLiteral("5"));
    // Scripted so the progress dialog is cancelled; the title check below shows it is the card
    // wait.
    dialogs.push(ui::ScriptedAnswer::cancelProgressAt(2));
    EXPECT_FALSE(f.config.bNumClick());
    // The Listage (INS 0x64) still goes out, but the numbering frame (INS 0xD7) never does without
    // a card.
    EXPECT_FALSE(received->withIns(0x64).isEmpty());
    EXPECT_TRUE(received->withIns(0xD7).isEmpty());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::ShowProgress)->title, QStringLiteral("Attente de carte..."));
    EXPECT_EQ(mainLines(QStringLiteral(" - Listage -")).size(), 1);
    EXPECT_TRUE(f.config.bNum.enabled());

    // A card: the reader takes its new number.
    ASSERT_EQ(fleet->execute(QStringLiteral("card 1 present 0x95 silent")), QStringLiteral("ok"));
    received->clear();
    clearLogs();
    dialogs.answer(QStringLiteral("5"));
    EXPECT_TRUE(f.config.bNumClick()) << f.shell.MainMemo.text().toStdString();
    // The numbering frame goes to num 0 with the new number in p2: "5" gives p2 == 5, and the
    // simulated unit takes number 5.
    const QList<ReceivedCommand> numbering = received->withIns(0xD7);
    ASSERT_EQ(numbering.size(), 1);
    EXPECT_EQ(numbering[0].num, 0);
    EXPECT_EQ(numbering[0].p2, 5);
    EXPECT_EQ(mainLines(QStringLiteral("Lecteur numéroté.")).size(), 1);
    EXPECT_EQ(fleet->reader(1)->core().unit(0).number(), 5);
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, QStringLiteral("Lecteur numéroté."));
}

// Each slider position maps to a high and a low level, with low five below high in every case
// (174/169, 99/94, 75/70). The labels show them in uppercase hex after '$', e.g. 174 = $AE.
TEST_F(FirmwareFixture, BluetoothLevels)
{
    startWindow();
    config::ConfigPanel &c = form->config;
    struct Case {
        int position;
        int high;
        int low;
        const char *highText;
        const char *lowText;
    };
    const Case cases[] = {{1, 174, 169, "$AE", "$A9"}, {6, 99, 94, "$63", "$5E"}, {10, 75, 70, "$4B", "$46"}};
    for (const Case &k : cases) {
        // Moving to a different value first makes the following setValue a real change to
        // k.position, even when the slider already sat there.
        c.JvTrackBar1.setValue(k.position == 6 ? 5 : 6);
        c.JvTrackBar1.setValue(k.position);
        EXPECT_EQ(c.bleHigh.value(), k.high) << k.position;
        EXPECT_EQ(c.bleLow.value(), k.low) << k.position;
        EXPECT_EQ(c.Label43.caption(), QString::fromLatin1(k.highText));
        EXPECT_EQ(c.Label44.caption(), QString::fromLatin1(k.lowText));
    }
}

// The relay frame is used only for reader 3 with kind KIND_GROS_AA. There the A9 08 00 frame with
// its two bytes AE A9 is carried inside an A6 frame of six data bytes. Reader 131, or kind
// KIND_GROS, gets the plain A9 frame.
TEST_F(FirmwareFixture, BluetoothLevelsGoThroughTheRelayOfAGrosAa)
{
    selectReader(Via::Ip, QStringLiteral("127.0.76.3"), [](sim::FleetOptions &o) {
        o.firstNumber = 3;
        o.antennaVersion = QStringLiteral("Mini A 5.80");
    });
    TfPrincipale &f = *form;
    config::ConfigPanel &c = f.config;
    struct Case {
        int reader;
        int kind;
        const char *sent;
    };
    const Case cases[] = {{3, KIND_GROS_AA, "A6 00 00 6 :A9:08:00:02:AE:A9"}, {131, KIND_GROS_AA, "A9 08 00 2 :AE:A9"},
                          {3, KIND_GROS, "A9 08 00 2 :AE:A9"}};
    for (const Case &k : cases) {
        received->clear();
        c.mmoBle.clear();
        f.links.setCurrentReader(k.reader);
        ASSERT_TRUE(f.links.Synchronise(k.reader).ok);
        // The kind is overridden after Synchronise so the case chooses the path, and the received
        // list is emptied again to drop the synchronisation traffic.
        f.readers.state.identity.kind = k.kind;
        received->clear();
        // Position 2 then 1 forces a change to position 1, i.e. 174/169 ($AE/$A9).
        c.JvTrackBar1.setValue(2);
        c.JvTrackBar1.setValue(1);
        EXPECT_TRUE(c.btnSetLevelBLEAAClick()) << k.sent;
        ASSERT_FALSE(received->all().isEmpty());
        EXPECT_EQ(received->all().last().text(), QString::fromLatin1(k.sent));
        EXPECT_EQ(received->all().last().num, k.reader);
        EXPECT_EQ(c.mmoBle.lines(), QStringList({">> set values 174 ($AE) - 169 ($A9)", "< ok"}));
    }
    // Read back through the relay.
    f.links.setCurrentReader(3);
    ASSERT_TRUE(f.links.Synchronise(3).ok);
    f.readers.state.identity.kind = KIND_GROS_AA;
    // Zeroed first, so reading 174 afterwards proves the value came back from the reader through
    // the A6 relay frame.
    c.bleHigh.setValue(0);
    c.btnGetLevelBLE.click();
    EXPECT_EQ(received->all().last().text(), QStringLiteral("A6 00 00 4 :15:08:00:00"));
    EXPECT_EQ(c.bleHigh.value(), 174);
    EXPECT_EQ(c.bleLow.value(), 169);
}

TEST_F(FirmwareFixture, WifiCredentialsWithThePasswordInNoLog)
{
    selectReader(Via::Ip, QStringLiteral("127.0.76.4"));
    TfPrincipale &f = *form;
    // Both debug logs are on, so the password checks below cover the most verbose logging.
    f.links.cbLogDbg.setChecked(true);
    f.links.cbLogDev.setChecked(true);
    struct Case {
        bool protection;
    };
    for (const Case &k : {Case{true}, Case{false}}) {
        // cbSynchro selects the protected framing, which changes p3 below.
        f.links.cbSynchro.setChecked(k.protection);
        ASSERT_TRUE(f.links.Synchronise(1).ok);
        received->clear();
        clearLogs();
        // The spaces around the SSID are trimmed both in the frame data and in the field itself.
        f.config.edtSSID.setText(QStringLiteral("  maison "));
        f.config.edtPassword.setText(QStringLiteral("s3cret-Pw"));
        f.config.cbCfgL.setChecked(true);
        EXPECT_TRUE(f.config.Label39Click());
        const QList<ReceivedCommand> writes = received->withIns(0xA9);
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(writes[0].p1, 9);
        // Protected, the odd length is padded with a zero.
        EXPECT_EQ(writes[0].p3, k.protection ? 18 : 17);
        // The text "maison:s3cret-Pw" is 16 bytes and is followed by one zero byte, 17 in all.
        // Protected, p3 is 18 because the odd length is padded.
        EXPECT_EQ(writes[0].data.left(17), QByteArray("maison:s3cret-Pw", 16) + QByteArray(1, '\0'));
        EXPECT_EQ(f.config.edtSSID.text(), QStringLiteral("maison"));
        EXPECT_FALSE(f.config.cbCfgL.checked());
        EXPECT_EQ(mainLines(QStringLiteral("Ecriture de la configuration du lecteur (SSID): maison:")).size(), 1);
        // Neither the text nor its bytes in any log.
        const QString plainHex = QStringLiteral(":73:33:63:72:65:74");
        for (const ui::Memo *memo : {&f.shell.MainMemo, &f.shell.MemoDebug}) {
            EXPECT_FALSE(memo->text().contains(QStringLiteral("s3cret"))) << memo->text().toStdString();
            EXPECT_FALSE(memo->text().contains(plainHex)) << memo->text().toStdString();
        }
        // Frames were logged, so the absence checks above are not passing on an empty debug log.
        EXPECT_FALSE(debugLines(QStringLiteral(">> ")).isEmpty());
    }
    // Empty fields: nothing is sent.
    received->clear();
    // A password of spaces alone counts as an empty field.
    f.config.edtPassword.setText(QStringLiteral("  "));
    EXPECT_FALSE(f.config.Label39Click());
    EXPECT_TRUE(received->all().isEmpty());
}
