// Card and passage events from a virtual reader: what the client-card page, the logs and
// the notifications show, the answer to the passage, the locker and indices reads, the
// points correction, the client modes, and frames shorter than their layouts.
#include <QSignalSpy>

#include "CardsFixture.h"
#include "cards/CardData.h"
#include "links/Tdm01.h"
#include "support/Wait.h"

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// The page shows the first three bytes as "cardID: 04 A1 11", and the Mifare line shows all eight.
const QByteArray kSerial = Hex("04A1117000005E11");

// A client card of centre `centre` with its points record and locker block.
QByteArray ClientCard(const char *points = "0000FF", const char *centre = "1000",
                      const char *locker = "000000")
{
    // Each pair is an address and its bytes. The default points "0000FF" are the very bytes the
    // correction writes for 0 points, so by default the points hold. The default locker "000000"
    // reads back as " casier #libre".
    return CardImage(
        {{0x10, Hex("B1") + Hex(centre)}, {0x30, Hex("01")}, {0x38, Hex(points)}, {0xC0, Hex(locker)}},
        kSerial);
}

// The font colour expected for the centre of a client card in the first test.
const ui::Color kBlue = ui::Color::fromRgb(0x0000FF);

} // namespace

TEST_F(CardsFixture, ClientCardEventShowsThePageLogsAndNotifies)
{
    selectReader(QStringLiteral("127.0.117.1"));
    cards::CardsPanel &c = form->cards;
    // With the card-id box checked, the page label and the debug log both carry the serial's first
    // three bytes.
    c.cbCardId.setChecked(true);
    // The record "012CD2" shows as 300, which the label spells as $012C.
    present(0x90, ClientCard("012CD2"));
    ASSERT_TRUE(waitMain(QStringLiteral("insertion carte (sht) - centre 1000 - indices 1 0 0 0 0 0")))
        << form->shell.MainMemo.text().toStdString();
    EXPECT_EQ(c.eCentre.text(), QStringLiteral("1000"));
    EXPECT_EQ(c.eCentre.fontColor(), kBlue);
    EXPECT_EQ(c.eIndice.value(), 1);
    EXPECT_EQ(c.ePoints.value(), 300);
    EXPECT_EQ(c.pointsLabel.caption(), QStringLiteral("300 ($012C)"));
    EXPECT_EQ(c.cardIdLabel.caption(), QStringLiteral("cardID: 04 A1 11"));
    EXPECT_EQ(debugLines(QStringLiteral("cardID: ")), QStringList{QStringLiteral("cardID: 04 A1 11")});
    const ui::DialogCall *alert = dialogs.last(ui::DialogCall::Type::Alert);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alert.header, QStringLiteral("insertion carte sht"));
    EXPECT_EQ(alert->alert.text, QStringLiteral("centre 1000"));
    EXPECT_EQ(alert->alert.color, ui::colors::Green);
    EXPECT_EQ(alert->alert.durationMs, 2000);
    // "ok", the default answer to a passage: the strike of 2 s, granted.
    ASSERT_TRUE(testsupport::waitUntil([&] { return commands().contains(QStringLiteral("34 00 02 0")); }));
    // Nothing else: no locker read, no indices read, no correction.
    EXPECT_TRUE(received->withIns(0x11).isEmpty());
    // The points hold and the correction box is unchecked, so the rewrite timer never starts.
    EXPECT_FALSE(c.TimerRWPts.enabled());
    // In advanced mode the write-card button is always usable.
    EXPECT_EQ(c.state.rwMin, QStringLiteral("$30"));
    EXPECT_EQ(c.state.rwMax, QStringLiteral("$EF"));
}

TEST_F(CardsFixture, CardTakenAwayClearsThePage)
{
    selectReader(QStringLiteral("127.0.117.2"));
    cards::CardsPanel &c = form->cards;
    // Choice 0 sends no strike command (see PassageAnswers), so the removal is not mixed with a
    // passage answer.
    form->config.rgGache.setItemIndex(0);
    // A name is filled in first, so the check at the end shows that removal clears it.
    c.eNom.setText(QStringLiteral("DUPONT"));
    present(0x90, ClientCard("012CD2"));
    ASSERT_TRUE(waitMain(QStringLiteral("insertion carte")));
    control(QStringLiteral("card 1 remove"));
    ASSERT_TRUE(waitMain(QStringLiteral("retrait carte")));
    EXPECT_EQ(debugLines(QStringLiteral("-retrait carte")).size(), 1);
    EXPECT_EQ(c.eCentre.text(), QStringLiteral("0000"));
    EXPECT_EQ(c.eCentre.fontColor(), ui::colors::Red);
    EXPECT_EQ(c.ePoints.value(), 0);
    // The removal resets centre and points but leaves the index at 1.
    EXPECT_EQ(c.eIndice.value(), 1);
    EXPECT_TRUE(c.eNom.text().isEmpty());
    // Removal sets the access date to today.
    EXPECT_EQ(c.eDateAcces.dateTime().date(), QDate::currentDate());
    const ui::DialogCall *alert = dialogs.last(ui::DialogCall::Type::Alert);
    EXPECT_EQ(alert->alert.header, QStringLiteral("retrait carte"));
    EXPECT_EQ(alert->alert.color, ui::colors::Yellow);
    EXPECT_EQ(alert->alert.durationMs, 1000);
}

TEST_F(CardsFixture, PointsThatFailTheirCheckAreCorrected)
{
    selectReader(QStringLiteral("127.0.117.3"));
    cards::CardsPanel &c = form->cards;
    form->config.rgGache.setItemIndex(0);
    c.cbCorrPts.setChecked(true);
    const struct {
        const char *points;
        int shown;
    } cases[] = {{"012C00", 0}, {"FFFF01", 65535}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.points);
        // Logs and received commands are cleared on every pass, so the "exactly one" counts below
        // apply to this card alone.
        clearLogs();
        received->clear();
        present(0x90, ClientCard(k.points));
        ASSERT_TRUE(waitMain(QStringLiteral("insertion carte")));
        EXPECT_EQ(c.ePoints.value(), k.shown);
        EXPECT_TRUE(c.TimerRWPts.enabled());
        // The rewrite comes later through TimerRWPts, hence the wait of up to 4000 ms.
        ASSERT_TRUE(waitMain(QStringLiteral("Information 'points' corrigée"), 4000));
        EXPECT_EQ(mainLines(QStringLiteral("Information 'points' non valide")).size(), 1);
        EXPECT_EQ(debugLines(QStringLiteral("-ecriture points - chk corrigé")).size(), 1);
        // 0 points, the bytes 00 00 FF (the protection pads an odd length with 00).
        const QList<ReceivedCommand> writes = received->withIns(0xA1);
        ASSERT_EQ(writes.size(), 1);
        // The single write goes to 0x38, the address where ClientCard puts its points record.
        EXPECT_EQ(writes[0].p2, 0x38);
        EXPECT_EQ(writes[0].data.left(3), Hex("0000FF"));
        // The card's memory is checked too, to show that the virtual card took the write.
        EXPECT_EQ(cardMemory().mid(0x38, 3), Hex("0000FF"));
        // Once the rewrite is done the timer stops.
        EXPECT_FALSE(c.TimerRWPts.enabled());
        // Reset the points shown, so the next card's points are taken from it.
        c.ePoints.setValue(0);
    }

    // A Mifare card is not corrected, nor a client card whose points hold.
    for (const auto &[status, points] : {std::pair{0x95, "012C00"}, std::pair{0x90, "012CD2"}}) {
        clearLogs();
        present(status, ClientCard(points));
        ASSERT_TRUE(waitMain(QStringLiteral("insertion carte")));
        // Status 0x95 with a failing record and status 0x90 with a valid one both leave the timer
        // off.
        EXPECT_FALSE(c.TimerRWPts.enabled()) << status;
    }
}

TEST_F(CardsFixture, LockerCardsAndLockerReads)
{
    selectReader(QStringLiteral("127.0.117.4"));
    cards::CardsPanel &c = form->cards;
    form->config.rgGache.setItemIndex(0);
    // The locker box is what turns on the locker reads and lines below.
    c.cbCasier.setChecked(true);
    // A locker card (CA at 0x36), locker 7, function 2 (administrator).
    present(0x90, CardImage({{0x30, Hex("0007F8000000CA0000")}, {0x39, Hex("02")}}, kSerial));
    ASSERT_TRUE(waitMain(QStringLiteral(" admin casier Admin, dernier #7")));
    EXPECT_EQ(debugLines(QStringLiteral(" admin casier Admin, dernier #7")).size(), 1);
    // The locker number 7 on the card reaches the page's reader-locker field.
    EXPECT_EQ(c.eCCNumLectr.value(), 7);
    // The locker card itself causes no read instruction 0x11.
    EXPECT_TRUE(received->withIns(0x11).isEmpty());

    // Another card: the locker block at 0xC0 is read.
    clearLogs();
    present(0x90, ClientCard());
    ASSERT_TRUE(waitMain(QStringLiteral(" casier #")));
    // The read names address C0, where ClientCard puts its locker block.
    EXPECT_TRUE(commands().contains(QStringLiteral("11 00 C0 3")));
    EXPECT_EQ(mainLines(QStringLiteral(" casier #")), QStringList{QStringLiteral(" casier #libre")});
    // The default locker bytes 000000 give "libre" and a locker number of 0.
    EXPECT_EQ(c.state.lockerNumber, 0);
}

TEST_F(CardsFixture, CardTypesBarcodesCountersAndBluetooth)
{
    selectReader(QStringLiteral("127.0.117.5"));
    form->config.rgGache.setItemIndex(0);
    // With status 0x97 the kind comes from "type=": 5 is named mifare_1k, and the centre shows as
    // "n/a".
    present(0x97, kSerial, QStringLiteral("type=5"));
    ASSERT_TRUE(waitMain(QStringLiteral("insertion carte (mifare_1k) - id 04 A1 11 70 00 00 5E 11")));
    EXPECT_EQ(form->cards.eCentre.text(), QStringLiteral("n/a"));
    present(0x97, kSerial, QStringLiteral("type=0x20"));
    // Type 0x20 is named "(unknown)" and also logged as an invalid CardType.
    ASSERT_TRUE(waitMain(QStringLiteral("insertion carte ((unknown)) - id")));
    EXPECT_EQ(debugLines(QStringLiteral(" CardType invalide: 20")).size(), 1);

    control(QStringLiteral("barcode 1 419"));
    // The barcode "419" is logged digit by digit.
    ASSERT_TRUE(waitMain(QStringLiteral("-code Barre 4 1 9 ")));
    EXPECT_EQ(debugLines(QStringLiteral("Code Barre 4 1 9 ")).size(), 1);

    control(QStringLiteral("fmi 1 0 3"));
    // With 0 as its second argument, the counter is logged as direction 2, and nothing is logged
    // for direction 1.
    ASSERT_TRUE(waitMain(QStringLiteral("FMI sens 2 :3x")));
    EXPECT_EQ(debugLines(QStringLiteral("-fmi sens 2 :3x")).size(), 1);
    EXPECT_TRUE(mainLines(QStringLiteral("FMI sens 1")).isEmpty());

    control(QStringLiteral("bluetooth 1 AABBCCDDEEFF"));
    // The MAC is shown as colon-separated pairs with a leading colon.
    ASSERT_TRUE(waitMain(QStringLiteral("<bluetooth, mac: :AA:BB:CC:DD:EE:FF")));
    EXPECT_EQ(debugLines(QStringLiteral("<bluetooth, mac: :AA:BB:CC:DD:EE:FF")).size(), 1);
}

TEST_F(CardsFixture, PassageAnswers)
{
    selectReader(QStringLiteral("127.0.117.6"));
    // Choices 1 and 3 strike with "34 00", choices 2 and 4 with "34 01", and choice 0 sends none.
    // Choices 3 and 4 also send a text to the screen. With choice 4, barcode and bluetooth events
    // get the same strike as a card.
    const struct {
        int choice; // rgGache
        const char *event;
        const char *strike;
        const char *line;
    } cases[] = {
        {0, "card", nullptr, nullptr},
        {1, "card", "34 00 02 0", nullptr},
        {2, "card", "34 01 02 0", nullptr},
        {3, "card", "34 00 02 0", "Envoi de texte à afficher sur l'ecran : \"Passage autorisé\""},
        {4, "card", "34 01 02 0", "Envoi de texte à afficher sur l'ecran : \"Passage refusé\""},
        {4, "barcode", "34 01 02 0", nullptr},
        {4, "bluetooth", "34 01 02 0", nullptr},
        // The playlist of the "Tests" tab is empty: its alert.
        {5, "card", nullptr, nullptr},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.choice) + " " + k.event);
        form->config.rgGache.setItemIndex(k.choice);
        clearLogs();
        // Received commands are cleared so that the strike count below covers only this event.
        received->clear();
        const QString event = QString::fromLatin1(k.event);
        if (event == u"card")
            present(0x90, ClientCard());
        else if (event == u"barcode")
            control(QStringLiteral("barcode 1 12"));
        else
            control(QStringLiteral("bluetooth 1 0102"));
        ASSERT_TRUE(waitMain(event == u"card"      ? QStringLiteral("insertion carte")
                             : event == u"barcode" ? QStringLiteral("-code Barre")
                                                   : QStringLiteral("<bluetooth")));
        // The handling is over once the strike was answered, or the last line written.
        if (k.strike) {
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return !received->withIns(0x34).isEmpty() && !form->links.busy(); }));
        }
        if (k.line) {
            ASSERT_TRUE(waitMain(QString::fromUtf8(k.line)));
        }
        const QList<ReceivedCommand> strikes = received->withIns(0x34);
        if (k.strike) {
            // A single strike per event: the answer is not repeated.
            ASSERT_EQ(strikes.size(), 1);
            EXPECT_EQ(strikes[0].text(), QString::fromLatin1(k.strike));
        } else {
            EXPECT_TRUE(strikes.isEmpty());
        }
        // The screen text appears exactly once when expected and not at all otherwise.
        EXPECT_EQ(mainLines(QStringLiteral("Envoi de texte")),
                  k.line ? QStringList{QString::fromUtf8(k.line)} : QStringList());
        // Choice 5 plays the "Tests" tab's playlist, which is empty here, so the alert may come
        // after the insertion line and is waited for.
        if (k.choice == 5) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return dialogs.count(ui::DialogCall::Type::Alert) > 0; }));
            EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Alert)->text, QStringLiteral("Aucune commande configurée"));
        }
    }
}

TEST_F(CardsFixture, IndicesCheck)
{
    selectReader(QStringLiteral("127.0.117.7"));
    form->config.rgGache.setItemIndex(0);
    form->cards.cbChkInd.setChecked(true);
    present(0x90, ClientCard());
    ASSERT_TRUE(waitMain(QStringLiteral("Vérification indices ok")));
    // The indices are read at 0x30, the address where ClientCard puts them.
    EXPECT_TRUE(commands().contains(QStringLiteral("11 00 30 8")));
    // A check that succeeds leaves no expected indices pending.
    EXPECT_TRUE(form->cards.state.expectedIndices.isEmpty());

    // The card changed behind the event's back: the read gives other indices.
    clearLogs();
    present(0x90, ClientCard());
    // The byte at 0x31 changes after the insertion, so the read gives 01 05 where 01 00 was
    // expected, and the error line shows the bytes that were read.
    control(QStringLiteral("card 1 write 0x31 05"));
    ASSERT_TRUE(waitMain(QStringLiteral("Erreur vérification indices")));
    EXPECT_EQ(mainLines(QStringLiteral("Erreur vérification indices")),
              QStringList{QStringLiteral("Erreur vérification indices  01 05 00 00 00 00")});

    // Layout B carries no indices block: no read.
    clearLogs();
    received->clear();
    // Status 0x94 is the "ul/cb" kind with layout B: the check is logged as impossible and nothing
    // is read.
    present(0x94, ClientCard());
    ASSERT_TRUE(waitMain(QStringLiteral("insertion carte (ul/cb)")));
    EXPECT_EQ(debugLines(QStringLiteral("-vérification indices impossible")).size(), 1);
    EXPECT_TRUE(received->withIns(0x11).isEmpty());
}

TEST_F(CardsFixture, ClientModesCheckTheCentreAndTheAccessIndex)
{
    // The "RIVEVE" mode expects centre 2962, as the assert below checks.
    selectReader(QStringLiteral("127.0.117.8"), {QStringLiteral("RIVEVE")});
    cards::CardsPanel &c = form->cards;
    form->config.rgGache.setItemIndex(0);
    ASSERT_EQ(form->shell.mode.expectedCentre, QStringLiteral("2962"));
    present(0x90, ClientCard("0000FF", "1000"));
    ASSERT_TRUE(waitMain(QStringLiteral("insertion carte")));
    // Centre 1000 differs from the expected 2962: the centre turns red and the write button is
    // disabled, while the index keeps its default colour.
    EXPECT_EQ(c.eCentre.color(), ui::colors::Red);
    EXPECT_EQ(c.eIndice.color(), ui::colors::Default);
    EXPECT_FALSE(c.bWriteCard.enabled());

    clearLogs();
    present(0x90, ClientCard("0000FF", "2962"));
    ASSERT_TRUE(waitMain(QStringLiteral("insertion carte (sht) - centre 2962")));
    // The matching centre restores the default colour and enables the button.
    EXPECT_EQ(c.eCentre.color(), ui::colors::Default);
    EXPECT_TRUE(c.bWriteCard.enabled());

    // Advanced mode: always usable.
    form->shell.lblAdvancedClick();
    clearLogs();
    present(0x90, ClientCard("0000FF", "1000"));
    ASSERT_TRUE(waitMain(QStringLiteral("insertion carte")));
    EXPECT_TRUE(c.bWriteCard.enabled());
}

TEST_F(CardsFixture, FramesShorterThanTheirLayouts)
{
    // No reader is selected: frames go straight into the receive path and are dispatched by hand.
    startWindow();
    form->config.rgGache.setItemIndex(0);
    QSignalSpy range(&form->events, &engine::Events::cardAddressRangeShown);
    // 3 + 2 + 17 = 22 bytes, so each status is tried with payloads of 0 to 22 bytes, 23 frames in
    // all.
    const QByteArray full = Hex("04A111") + Hex("1000") + Hex("0007F8000000CA00012CD2000000000000");
    for (int status : {0x90, 0x93, 0x94, 0x95, 0x97, 0x98, 0x99, 0x62}) {
        for (int len = 0; len <= full.size(); ++len) {
            SCOPED_TRACE(std::to_string(status) + " " + std::to_string(len));
            clearLogs();
            // A fixed header, the length byte, the first len payload bytes, then the status byte
            // and a zero byte.
            QByteArray frame = Hex("FD0116") + QByteArray(1, char(len)) + full.left(len);
            frame.append(char(status)).append('\0');
            form->dm.receivePath.queueFrame(frame);
            form->router.DispatchAnswers();
            // Each frame, even one with no payload, gives exactly one insertion line.
            EXPECT_EQ(mainLines(QStringLiteral("insertion carte (")).size(), 1)
                << form->shell.MainMemo.text().toStdString();
            const QString centre = form->cards.eCentre.text();
            // A short frame never leaves a partial centre: it is empty, four characters long or
            // "n/a".
            EXPECT_TRUE(centre.isEmpty() || centre.size() == 4 || centre == QStringLiteral("n/a"));
            EXPECT_FALSE(form->cards.TimerRWPts.enabled());
        }
    }
    // One range signal per frame: 8 statuses × 23 lengths = 184.
    EXPECT_EQ(range.count(), 8 * (full.size() + 1));
    EXPECT_EQ(range.first().at(0).toString(), QStringLiteral("$30"));
    // The kinds of cards choose the range of the read/write test.
    EXPECT_EQ(range.at((full.size() + 1) * 2).at(0).toString(), QStringLiteral("$10"));
    EXPECT_EQ(range.last().at(1).toString(), QStringLiteral("$3F"));
}
