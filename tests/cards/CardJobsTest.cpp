// The card jobs of the window judged on the reader's own answers: "Créer carte" over a
// serial number that could not be read or a centre that is no code, "RAZ Casier" on a card
// that refuses the write, "Raz" on a card that refuses its writes or its undo; and the
// switches "Init" and "Fin" called through their interface.
#include <QTimer>

#include "CardsFixture.h"
#include "cards/CardData.h"
#include "support/Wait.h"

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

const QByteArray kSerial = Hex("04A1117000C0FFEE");

} // namespace

TEST_F(CardsFixture, ConfigurationCardWhoseSerialNumberCannotBeRead)
{
    selectReader(QStringLiteral("127.0.117.70"));
    cards::CardsPanel &c = form->cards;
    c.ShowCardGrid = [](cards::TfrmCCGrid &) {};
    c.eCentre.setText(QStringLiteral("2962"));
    // The reader refuses the read of the serial number, or never answers it.
    const struct {
        const char *fault;
        const char *reason;
    } cases[] = {
        {"fault 1 status53 on 0x11", "lecture du numéro de série : refus du lecteur, statut $53"},
        {"fault 1 noanswer on 0x11", "lecture du numéro de série : pas de réponse du lecteur"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.fault);
        const QByteArray before = CardImage({{0x40, Hex("AABB")}}, kSerial);
        present(0x90, before, QStringLiteral("silent"));
        control(QString::fromLatin1(k.fault));
        received->clear();
        clearLogs();
        EXPECT_FALSE(c.bCarteConfigClick());
        // Nothing is written: no card signed over a serial number of zeros.
        EXPECT_TRUE(received->withIns(0xA1).isEmpty());
        EXPECT_EQ(cardMemory(), before);
        EXPECT_TRUE(debugLines(QStringLiteral("-ecriture carte de config ok")).isEmpty());
        EXPECT_TRUE(mainLines().contains(QString::fromUtf8(k.reason)))
            << mainLines().join(u'\n').toStdString();
        const ui::DialogCall *alert = dialogs.last(ui::DialogCall::Type::Alert);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->alert.text, QStringLiteral("Erreur\n\r") + QString::fromUtf8(k.reason));
        EXPECT_TRUE(c.bCarteConfig.enabled());
    }
}

TEST_F(CardsFixture, ConfigurationCardWhoseCentreIsNoCode)
{
    selectReader(QStringLiteral("127.0.117.71"));
    form->config.rgGache.setItemIndex(0);
    cards::CardsPanel &c = form->cards;
    // A Mifare card of the kind the reader reports apart (layout C): its centre is "n/a".
    present(0x97, kSerial, QStringLiteral("type=5"));
    ASSERT_TRUE(waitMain(QStringLiteral("insertion carte (mifare_1k)")));
    ASSERT_EQ(c.eCentre.text(), QStringLiteral("n/a"));
    for (const QString &centre : {QStringLiteral("n/a"), QString()}) {
        SCOPED_TRACE(centre.toStdString());
        c.eCentre.setText(centre);
        received->clear();
        clearLogs();
        EXPECT_FALSE(c.bCarteConfigClick());
        // Refused before anything is sent.
        EXPECT_TRUE(received->all().isEmpty());
        const QString reason = QStringLiteral("centre invalide : « %1 »").arg(centre);
        EXPECT_EQ(mainLines(), QStringList{reason});
        EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Alert)->alert.text,
                  QStringLiteral("Erreur\n\r") + reason);
        EXPECT_TRUE(debugLines(QStringLiteral("-ecriture carte de config ok")).isEmpty());
    }
    // The grid's "fill array /c" does not build one either.
    c.eCentre.setText(QStringLiteral("n/a"));
    clearLogs();
    c.OpenCardGrid().fillArrayFromControls.click();
    EXPECT_EQ(mainLines(), QStringList{QStringLiteral("centre invalide : « n/a »")});
    EXPECT_TRUE(received->all().isEmpty());
}

TEST_F(CardsFixture, LockerResetThatTheCardRefuses)
{
    selectReader(QStringLiteral("127.0.117.72"));
    // The card refuses the write at 0xC0: the old number would read back.
    present(0x90, CardImage({{0xC0, Hex("0007F8")}}, kSerial), QStringLiteral("silent readonly"));
    EXPECT_FALSE(form->cards.RAZCasier1Click());
    EXPECT_EQ(cardMemory().mid(0xC0, 3), Hex("0007F8"));
    EXPECT_TRUE(received->withIns(0x37).isEmpty()) << "beeped a success";
    EXPECT_EQ(mainLines(QStringLiteral("écriture du casier")),
              QStringList{QStringLiteral(
                  "écriture du casier en $C0 : refus du lecteur, statut $81 (erreur protection carte)")});

    // The operation says the same, and what the card kept when the write was taken but the
    // block reads back otherwise.
    const cards::LockerReset refused = form->cards.ResetLocker();
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.noCard);
}

TEST_F(CardsFixture, CardResetJudgesItsWritesAndItsUndo)
{
    selectReader(QStringLiteral("127.0.117.73"));
    cards::CardsPanel &c = form->cards;
    // A Mifare card that refuses the writes: nothing follows the first one.
    present(0x95, CardImage({{0x10, Hex("B11000")}}, kSerial), QStringLiteral("silent readonly"));
    const cards::CardErase refused = c.EraseCard();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason,
              QStringLiteral("effacement en $10 : refus du lecteur, statut $81 (erreur protection carte)"));
    EXPECT_EQ(received->withIns(0xA1).size(), 1);
    EXPECT_TRUE(received->withIns(0x21).isEmpty());

    // A card of another kind: the reader refuses to undo an encoding.
    present(0x90, CardImage({{0x20, Hex("AA")}}, kSerial), QStringLiteral("silent"));
    const cards::CardErase wrongCard = c.EraseCard();
    EXPECT_FALSE(wrongCard.ok);
    EXPECT_EQ(wrongCard.reason, QStringLiteral("désencodage (instruction $21) : refus du lecteur, statut $72 "
                                               "(mauvaise carte)"));
    EXPECT_EQ(cardMemory().mid(0x10, 0x30), QByteArray(0x30, '\0'));

    // The window's "Raz" says it in the main log.
    clearLogs();
    c.bRAZMF.click();
    EXPECT_TRUE(mainLines().contains(wrongCard.reason)) << mainLines().join(u'\n').toStdString();
    EXPECT_TRUE(c.bRAZMF.enabled());

    // No card.
    control(QStringLiteral("card 1 remove silent"));
    const cards::CardErase none = c.EraseCard();
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.noCard);
    EXPECT_EQ(none.reason, QStringLiteral("aucune carte présente"));
}

TEST_F(CardsFixture, JobsAgainstAReaderThatDoesNotAnswerTheirKeyCommand)
{
    selectReader(QStringLiteral("127.0.117.74"));
    cards::CardsPanel &c = form->cards;
    present(0x95, CardImage({{0xC0, Hex("0007F8")}}, kSerial), QStringLiteral("silent"));
    const QString silent = QStringLiteral(" : pas de réponse du lecteur");
    control(QStringLiteral("fault 1 noanswer on 0x64"));
    const cards::CardPresence presence = c.CheckCardPresent();
    EXPECT_FALSE(presence.ok);
    EXPECT_FALSE(presence.noCard);
    EXPECT_EQ(presence.reason, QStringLiteral("présence carte") + silent);

    control(QStringLiteral("fault 1 noanswer on 0xA1"));
    EXPECT_EQ(c.ResetLocker().reason, QStringLiteral("écriture du casier en $C0") + silent);
    control(QStringLiteral("fault 1 noanswer on 0x20"));
    EXPECT_EQ(c.EncodeOnReader(true).reason, QStringLiteral("encodage (instruction $20)") + silent);
    control(QStringLiteral("fault 1 noanswer on 0x11"));
    const cards::ClientCardRead read = c.ReadClientCard();
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, QStringLiteral("lecture du nom en $20") + silent);

    // The reader encoding of the window: no status shown, the reason in the main log.
    clearLogs();
    control(QStringLiteral("fault 1 noanswer on 0x21"));
    EXPECT_FALSE(c.btnRestEncodClick());
    EXPECT_TRUE(mainLines().contains(QStringLiteral("désencodage (instruction $21)") + silent))
        << mainLines().join(u'\n').toStdString();
    EXPECT_TRUE(c.btnRestEncod.enabled());
}

TEST_F(CardsFixture, EncodingRunEndsOnAReaderThatStopsAnswering)
{
    selectReader(QStringLiteral("127.0.117.75"));
    cards::CardsPanel &c = form->cards;
    QStringList statuses;
    // No card, and a reader that does not answer the presence command: the run ends instead
    // of waiting for a card for ever.
    control(QStringLiteral("fault 1 noanswer on 0x64 after 2"));
    const cards::EncodeBatch batch =
        c.EncodeMifareCards(2962, 2, [&statuses](const QString &status, int) { statuses << status; });
    EXPECT_FALSE(batch.ok);
    EXPECT_FALSE(batch.stopped);
    EXPECT_EQ(batch.reason, QStringLiteral("présence carte : pas de réponse du lecteur"));
    EXPECT_EQ(batch.encoded, 0);
    EXPECT_TRUE(received->withIns(0xA1).isEmpty());
    EXPECT_TRUE(statuses.contains(QStringLiteral("attente carte...")));

    // In the window: said in the main log, the button idle again.
    clearLogs();
    control(QStringLiteral("fault 1 noanswer on 0x64"));
    c.btnEncodMF.click();
    EXPECT_TRUE(mainLines().contains(QStringLiteral("présence carte : pas de réponse du lecteur")))
        << mainLines().join(u'\n').toStdString();
    EXPECT_EQ(c.btnEncodMF.tag(), 0);
    EXPECT_EQ(c.lblEncodMF_Info.caption(), QStringLiteral(". . . . . . . . . . ."));
}

TEST_F(CardsFixture, WaitingForACard)
{
    selectReader(QStringLiteral("127.0.117.76"));
    cards::CardsPanel &c = form->cards;
    // A card presented meanwhile ends the wait.
    QTimer::singleShot(300, form, [this] { fleet->execute(QStringLiteral("card 1 present 0x95 silent")); });
    const cards::CardPresence presence = c.WaitCardPresent(10);
    EXPECT_TRUE(presence.ok) << presence.reason.toStdString();
    EXPECT_EQ(presence.status, 0x95);
    EXPECT_EQ(presence.type, QStringLiteral("MF_orvel"));

    // No card until the end: "aucune carte présente".
    control(QStringLiteral("card 1 remove silent"));
    const cards::CardPresence none = c.WaitCardPresent(1);
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.noCard);
    EXPECT_EQ(none.reason, QStringLiteral("aucune carte présente"));

    // A reader that stops answering ends the wait at once.
    received->clear();
    control(QStringLiteral("fault 1 noanswer on 0x64 after 1"));
    const cards::CardPresence silent = c.WaitCardPresent(3600);
    EXPECT_FALSE(silent.ok);
    EXPECT_FALSE(silent.noCard);
    EXPECT_EQ(silent.reason, QStringLiteral("présence carte : pas de réponse du lecteur"));
    EXPECT_EQ(received->withIns(0x64).size(), 2);
}
