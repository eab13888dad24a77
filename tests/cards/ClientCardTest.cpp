// The client card, the locker reset, the administrator cards and the small handlers of the
// "Carte Client/Admin" tab against a virtual reader.
#include "CardsFixture.h"
#include "cards/CardData.h"
#include "protocol/Conversions.h"
#include "support/Wait.h"

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// The same serial as CardImage's default; it is passed explicitly so each presented image starts
// with it.
const QByteArray kSerial = Hex("04A1117000005E11");

} // namespace

TEST_F(CardsFixture, ClientCardWrittenThenRead)
{
    selectReader(QStringLiteral("127.0.117.30"));
    cards::CardsPanel &c = form->cards;
    // An empty list gives the serial followed by 248 zero bytes.
    present(0x90, CardImage({}, kSerial), QStringLiteral("silent"));
    const QDateTime end(QDate(2026, 3, 31), QTime(20, 30));
    c.ePoints.setValue(300);
    c.eIndice.setValue(7);
    c.eAcces.setText(QStringLiteral("piscine et sauna longue"));
    c.eDateAcces.setDateTime(end);
    c.eSeances.setValue(12);
    c.eNom.setText(QStringLiteral("de la fontaine-dupont-martin"));
    c.ePrenom.setText(QStringLiteral("jean"));
    c.bWriteCard.click();
    EXPECT_TRUE(c.bWriteCard.enabled());
    const QByteArray memory = cardMemory();
    // 300 is 0x012C, found big-endian at 0x38 and followed by one more byte that the panel writes
    // after it.
    EXPECT_EQ(memory.mid(0x38, 3), Hex("012CD2"));
    EXPECT_EQ(memory[0x30], char(7));
    EXPECT_EQ(memory.mid(0x40, 16), cards::AccessBlock(QStringLiteral("piscine et sauna longue"), end, 12));
    EXPECT_EQ(memory.mid(0xB0, 16), cards::NameBlock(QStringLiteral("de la fontaine-dupont-martin")));
    EXPECT_EQ(memory.mid(0xA0, 16), cards::NameBlock(QStringLiteral("jean")));
    for (const char *line : {"-ecriture points", "-ecriture acces", "-ecriture nom", "-ecriture prénom"})
        EXPECT_EQ(debugLines(QString::fromUtf8(line)).size(), 1) << line;
    EXPECT_TRUE(debugLines(QStringLiteral("-erreur survenue")).isEmpty());
    // A command with INS 37 follows the writes here, and is absent in the refusing-card test
    // below.
    EXPECT_TRUE(commands().contains(QStringLiteral("37 00 01 0")));
    EXPECT_EQ(form->shell.readProgress.position(), 0);

    // Read back into emptied fields: names cut at 21 characters and access names at 14, in
    // upper case.
    c.eNom.setText(QString());
    // Cleared so that only the reads made by bReadCard are compared below.
    received->clear();
    c.bReadCard.click();
    // The 28-character name comes back as its first 21 characters, "DE LA FONTAINE-DUPONT";
    // trimmed drops any padding.
    EXPECT_EQ(c.eNom.text().trimmed(), QStringLiteral("DE LA FONTAINE-DUPONT"));
    EXPECT_EQ(c.ePrenom.text().trimmed(), QStringLiteral("JEAN"));
    EXPECT_EQ(c.eAcces.text().trimmed(), QStringLiteral("PISCINE ET SAU"));
    EXPECT_EQ(c.eDateAcces.dateTime(), end);
    EXPECT_EQ(c.eSeances.value(), 12);
    // Points stay 0 because the only reads are at B0, A0 and 40, and none of them covers 0x38
    // where the points were written.
    EXPECT_EQ(c.ePoints.value(), 0);
    EXPECT_EQ(c.state.card.fieldReadSelector, 0);
    QStringList reads;
    for (const ReceivedCommand &r : received->withIns(0x11))
        reads << r.text();
    EXPECT_EQ(reads, QStringList({QStringLiteral("11 00 B0 16"), QStringLiteral("11 00 A0 16"),
                                  QStringLiteral("11 00 40 16")}));
    for (const char *line : {"-lecture nom", "-lecture prenom", "-lecture abont 1"})
        EXPECT_EQ(debugLines(QString::fromUtf8(line)).size(), 1) << line;
    EXPECT_TRUE(c.bReadCard.enabled());
}

TEST_F(CardsFixture, MifareCardsReadTheNameOnly)
{
    selectReader(QStringLiteral("127.0.117.31"));
    cards::CardsPanel &c = form->cards;
    // With status 0x95 the name is expected at 0x20 and a single 16-byte read is made, as checked
    // below.
    present(0x95, CardImage({{0x20, cards::NameBlock(QStringLiteral("Martin"))}}, kSerial),
            QStringLiteral("silent"));
    c.bReadCard.click();
    EXPECT_EQ(c.eNom.text().trimmed(), QStringLiteral("MARTIN"));
    QStringList reads;
    for (const ReceivedCommand &r : received->withIns(0x11))
        reads << r.text();
    EXPECT_EQ(reads, QStringList{QStringLiteral("11 00 20 16")});
}

TEST_F(CardsFixture, ClientCardWriteRefusesAndStops)
{
    selectReader(QStringLiteral("127.0.117.32"));
    cards::CardsPanel &c = form->cards;
    // The card keeps one byte of the access index.
    c.eIndice.setValue(300);
    // 300 does not fit in one byte, so the write is refused before any command reaches the reader.
    EXPECT_FALSE(c.bWriteCardClick());
    EXPECT_TRUE(received->all().isEmpty());
    const QString text =
        QStringLiteral("Indice accès 300 trop grand : la carte n'en garde qu'un octet (255 au plus)");
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, text);
    EXPECT_EQ(mainLines(), QStringList{text});
    EXPECT_TRUE(c.bWriteCard.enabled());

    // No card.
    c.eIndice.setValue(1);
    clearLogs();
    EXPECT_FALSE(c.bWriteCardClick());
    // Without a card only the presence check is sent; no write is attempted.
    EXPECT_EQ(commands(), QStringList{QStringLiteral("64 00 00 0")});
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text, QStringLiteral("Aucune carte présente"));
    EXPECT_EQ(debugLines(QStringLiteral("-erreur survenue")).size(), 1);

    // A card that refuses: the first write fails, nothing follows, no beep.
    received->clear();
    // "readonly" makes the card refuse writes while still answering presence and reads.
    present(0x90, CardImage({}, kSerial), QStringLiteral("silent readonly"));
    EXPECT_FALSE(c.bWriteCardClick());
    EXPECT_EQ(received->withIns(0xA1).size(), 1);
    EXPECT_TRUE(received->withIns(0x37).isEmpty());
    // The count is 2 because the logs were not cleared after the no-card case, which logged the
    // first one.
    EXPECT_EQ(debugLines(QStringLiteral("-erreur survenue")).size(), 2);
    EXPECT_TRUE(c.bWriteCard.enabled());
}

TEST_F(CardsFixture, LockerReset)
{
    selectReader(QStringLiteral("127.0.117.33"));
    // The locker bytes 00 07 F8 sit at 0xC0; the reset should leave three zeros there.
    present(0x90, CardImage({{0xC0, Hex("0007F8")}}, kSerial), QStringLiteral("silent"));
    form->readers.pmReaderActions.item(QStringLiteral("RAZCasier1"))->click();
    EXPECT_EQ(cardMemory().mid(0xC0, 3), Hex("000000"));
    EXPECT_EQ(received->withIns(0xA1).size(), 1);
    // The block address travels in P2, so the single write targets 0xC0.
    EXPECT_EQ(received->withIns(0xA1)[0].p2, 0xC0);
    // The three locker bytes are also read at 0xC0, which produces the " casier #libre" line
    // checked next.
    EXPECT_TRUE(commands().contains(QStringLiteral("11 00 C0 3")));
    EXPECT_EQ(mainLines(QStringLiteral(" casier #")), QStringList{QStringLiteral(" casier #libre")});
    EXPECT_TRUE(commands().contains(QStringLiteral("37 00 01 0")));
    EXPECT_EQ(form->cards.state.lockerNumber, 0);
}

TEST_F(CardsFixture, AdministratorCards)
{
    selectReader(QStringLiteral("127.0.117.34"));
    cards::CardsPanel &c = form->cards;
    present(0x90, CardImage({}, kSerial), QStringLiteral("silent"));
    // Wrong codes are asked again; the code then goes on the card with the button's caption.
    dialogs.answer(QStringLiteral("123")).answer(QStringLiteral("12a4")).answer(QStringLiteral("4321"));
    c.adminCupboard.click();
    EXPECT_EQ(cardMemory().mid(0x30, 16),
              cards::AdminBlock(QStringLiteral("4321"), QStringLiteral("Placard")));
    EXPECT_EQ(dialogs.count(ui::DialogCall::Type::InputQuery), 3);
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::InputQuery)->title, QStringLiteral("carte admin"));
    EXPECT_EQ(debugLines(QStringLiteral("-ecriture centre, pin et texte \"Placard1\"")).size(), 1);
    const ui::DialogCall *alert = dialogs.last(ui::DialogCall::Type::Alert);
    EXPECT_EQ(alert->alert.header, QStringLiteral("Carte de configuration"));
    EXPECT_EQ(alert->alert.text, QStringLiteral("Ecriture réussie"));
    // Success is shown in green (0, 0x80, 0) for 3000 ms; the refusal below uses a pink (0xFF,
    // 0x80, 0x80).
    EXPECT_EQ(alert->alert.color, ui::Color::rgb(0, 0x80, 0));
    EXPECT_EQ(alert->alert.durationMs, 3000);
    EXPECT_TRUE(c.bDoucheAdm.enabled() && c.adminCupboard.enabled());

    // Cancel gives the card up.
    received->clear();
    // Cancelling the code prompt must send no write.
    dialogs.answerCancel();
    c.bDoucheAdm.click();
    EXPECT_TRUE(received->withIns(0xA1).isEmpty());

    // A card that refuses: the error and the status message.
    present(0x90, CardImage({}, kSerial), QStringLiteral("silent readonly"));
    dialogs.answer(QStringLiteral("1234"));
    c.adminLocker.click();
    alert = dialogs.last(ui::DialogCall::Type::Alert);
    // The alert text joins "Erreur" and the card's protection message with "\n\r".
    EXPECT_EQ(alert->alert.text, QStringLiteral("Erreur\n\rerreur protection carte"));
    EXPECT_EQ(alert->alert.color, ui::Color::rgb(0xFF, 0x80, 0x80));
}

TEST_F(CardsFixture, CentreCodePointsLabelAndFieldsShown)
{
    startWindow({QStringLiteral("tech")});
    cards::CardsPanel &c = form->cards;
    // Each case gives a typed answer and the code eCentre must show afterwards; a refused answer
    // leaves the previous code in place.
    const struct {
        const char *answer;
        const char *code;
        bool refused;
    } cases[] = {
        {"1234", "1234", false}, {"123", "1234", true}, {"12345", "1234", true}, {"0000", "0000", false}};
    for (const auto &k : cases) {
        dialogs.answer(QString::fromLatin1(k.answer));
        const int errors = dialogs.count(ui::DialogCall::Type::Message);
        c.eCentre.click();
        EXPECT_EQ(c.eCentre.text(), QString::fromLatin1(k.code)) << k.answer;
        EXPECT_EQ(dialogs.count(ui::DialogCall::Type::Message), errors + (k.refused ? 1 : 0)) << k.answer;
        if (k.refused) {
            EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Message)->text,
                      QStringLiteral("code non valide (4 chiffres)"));
        }
    }
    // After "0000" the code shows in red, while "0001" switches it to blue.
    EXPECT_EQ(c.eCentre.fontColor(), ui::colors::Red);
    dialogs.answer(QStringLiteral("0001"));
    c.eCentre.click();
    EXPECT_EQ(c.eCentre.fontColor(), ui::Color::fromRgb(0x0000FF));

    c.ePoints.setValue(300);
    // The label shows the value in decimal and in four hex digits: 300 gives "300 ($012C)".
    EXPECT_EQ(c.pointsLabel.caption(), QStringLiteral("300 ($012C)"));
    // Entering the label highlights the points field in yellow, and leaving it restores the
    // default colour.
    c.Label16MouseEnter();
    EXPECT_EQ(c.ePoints.color(), ui::colors::Yellow);
    c.Label16MouseLeave();
    EXPECT_EQ(c.ePoints.color(), ui::colors::Default);

    // Technician mode: the points, not the centre, index and visits; all in advanced mode.
    form->shell.mainPages.setActivePage(&c.tsClientCard);
    EXPECT_TRUE(c.ePoints.visible());
    // The window was started with the "tech" argument, which shows the points only until advanced
    // mode is switched on.
    EXPECT_FALSE(c.eCentre.visible() || c.eIndice.visible() || c.eSeances.visible());
    form->shell.lblAdvancedClick();
    EXPECT_TRUE(c.eCentre.visible() && c.eIndice.visible() && c.eSeances.visible() && c.ePoints.visible());
}
