// Encoding cards against a virtual reader: the run of "Encod. MF" over blank, encoded and
// foreign cards with its warning and its stop, the reader's own encoding of "Encod. mini",
// "Init" and "Fin", and the card reset "Raz".
#include <QTimer>

#include "CardsFixture.h"
#include "cards/CardData.h"
#include "support/Wait.h"

namespace {

// Turns a hex literal into its bytes for card images and expected blocks.
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// An 8-byte identifier given to the cards placed with present().
const QByteArray kSerial = Hex("04A1117000005E11");

} // namespace

class Encoding : public CardsFixture {
protected:
    // Records the statuses of the run; `onStatus` may act on one.
    void watchStatuses(const std::function<void(const QString &)> &onStatus = {})
    {
        // Every caption of lblEncodMF_Info is recorded in order. tabsHidden latches to true if the
        // encoding tab was hidden at any status, so a tab that is hidden and later shown again is
        // still seen.
        QObject::connect(&form->cards.lblEncodMF_Info, &ui::Control::captionChanged, form,
                         [this, onStatus](const QString &status) {
                             statuses << status;
                             tabsHidden = tabsHidden || !form->cards.tsEncodMF.tabVisible();
                             if (onStatus)
                                 onStatus(status);
                         });
    }
    // Clicks "Stop" in a moment, once.
    void stopSoon()
    {
        // A status such as waiting can repeat, so only the first request schedules a click.
        // stopAsked is never reset, so each test can stop only once.
        if (stopAsked)
            return;
        stopAsked = true;
        // The click is queued 50 ms ahead rather than sent from inside the status handler. This
        // way it reaches the button through the event loop while the run is still going.
        QTimer::singleShot(50, form, [this] { form->cards.btnEncodMF.click(); });
    }
    void expectIdle()
    {
        // Back at rest: tag 0, the "Encoder" caption, enabled fields, the quantity reset to 1,
        // both tabs shown, the dotted status, and no full read pending.
        cards::CardsPanel &c = form->cards;
        EXPECT_EQ(c.btnEncodMF.tag(), 0);
        EXPECT_EQ(c.btnEncodMF.caption(), QStringLiteral("Encoder"));
        EXPECT_TRUE(c.edtEncodCentre.enabled() && c.edtEncodQte.enabled());
        EXPECT_EQ(c.edtEncodQte.value(), 1);
        EXPECT_TRUE(c.tsEncodMF.tabVisible() && c.tsEncodMini.tabVisible());
        EXPECT_EQ(c.lblEncodMF_Info.caption(), QStringLiteral(". . . . . . . . . . ."));
        EXPECT_EQ(c.state.card.fullReadOffset, -1);
    }
    QStringList statuses;
    bool tabsHidden = false;
    bool stopAsked = false;
};

TEST_F(Encoding, BlankCardsAreEncodedForTheCentre)
{
    // Each test uses its own reader address.
    selectReader(QStringLiteral("127.0.117.50"));
    cards::CardsPanel &c = form->cards;
    watchStatuses();
    control(QStringLiteral("card 1 present 0x95 factory silent"));
    c.edtEncodCentre.setValue(2962);
    c.edtEncodQte.setValue(1);
    // The click returns only when the run is over, so its results can be checked right after.
    c.btnEncodMF.click();
    // The block at card address 0x10 must hold exactly the encoded block for the chosen centre.
    EXPECT_EQ(cardMemory().mid(0x10, 16), cards::EncodedBlock(QStringLiteral("2962")));
    EXPECT_EQ(statuses, QStringList({QStringLiteral("attente carte..."), QStringLiteral("lecture carte..."),
                                     QStringLiteral("écriture carte..."), QStringLiteral("carte encodée"),
                                     QStringLiteral(". . . . . . . . . . .")}));
    EXPECT_TRUE(tabsHidden);
    EXPECT_EQ(c.state.encoded, 1);
    EXPECT_TRUE(commands().contains(QStringLiteral("37 00 01 0")));
    expectIdle();
}

TEST_F(Encoding, AlreadyEncodedIsRewrittenUnlessStopped)
{
    selectReader(QStringLiteral("127.0.117.51"));
    cards::CardsPanel &c = form->cards;
    // A card of centre 1000: for centre 1000 it is already encoded, and rewritten.
    present(0x95, CardImage({{0x10, cards::EncodedBlock(QStringLiteral("1000"))}}, kSerial),
            QStringLiteral("silent"));
    watchStatuses();
    c.edtEncodCentre.setValue(1000);
    c.btnEncodMF.click();
    EXPECT_TRUE(statuses.contains(QStringLiteral("carte déjà encodée")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("carte encodée")));
    // A card already encoded for the same centre is still written, with exactly one 0xA1 command.
    EXPECT_EQ(received->withIns(0xA1).size(), 1);
    expectIdle();

    // For another centre it is not blank; "Stop" within the second keeps it as it is.
    received->clear();
    statuses.clear();
    // The earlier handler is removed first, so each status is recorded once and the new handler is
    // the only one that acts.
    QObject::disconnect(&c.lblEncodMF_Info, nullptr, form, nullptr);
    watchStatuses([this](const QString &status) {
        // The stop arrives while the run waits after the status for a card that is not blank. No
        // write is sent, the centre 1000 block stays on the card, and nothing is counted.
        if (status == QStringLiteral("carte non vierge"))
            stopSoon();
    });
    c.edtEncodCentre.setValue(2962);
    c.btnEncodMF.click();
    EXPECT_TRUE(statuses.contains(QStringLiteral("carte non vierge")));
    EXPECT_FALSE(statuses.contains(QStringLiteral("carte encodée")));
    EXPECT_TRUE(received->withIns(0xA1).isEmpty());
    EXPECT_EQ(cardMemory().mid(0x10, 16), cards::EncodedBlock(QStringLiteral("1000")));
    EXPECT_EQ(c.state.encoded, 0);
    expectIdle();
}

TEST_F(Encoding, CardsThatCannotBeEncoded)
{
    selectReader(QStringLiteral("127.0.117.52"));
    cards::CardsPanel &c = form->cards;
    // Not a Mifare card: said, and the run goes on waiting until stopped.
    control(QStringLiteral("card 1 present 0x90 silent"));
    watchStatuses([this](const QString &status) {
        // The check on tag 1 limits the stop to the time while the run is going.
        if (status == QStringLiteral("carte non valide") && form->cards.btnEncodMF.tag() == 1)
            stopSoon();
    });
    c.btnEncodMF.click();
    EXPECT_TRUE(statuses.contains(QStringLiteral("carte non valide")));
    EXPECT_TRUE(received->withIns(0xA1).isEmpty());
    expectIdle();

    // A Mifare card that refuses the write.
    statuses.clear();
    received->clear();
    // Here the run ends on its own after the failed write. stopAsked is already set, so the first
    // handler schedules no click.
    control(QStringLiteral("card 1 present 0x97 factory readonly silent"));
    c.btnEncodMF.click();
    EXPECT_TRUE(statuses.contains(QStringLiteral("erreur - carte non encodée")));
    EXPECT_TRUE(commands().contains(QStringLiteral("37 00 03 0")));
    EXPECT_EQ(c.state.encodeFailures, 1);
    expectIdle();
}

TEST_F(Encoding, ReaderEncodingAndSynchronisationSwitches)
{
    selectReader(QStringLiteral("127.0.117.53"));
    cards::CardsPanel &c = form->cards;
    // No card: said, nothing sent.
    EXPECT_FALSE(c.btnEncoderClick());
    EXPECT_EQ(mainLines(), QStringList{QStringLiteral("  pas carte présente")});
    EXPECT_TRUE(received->withIns(0x20).isEmpty());

    control(QStringLiteral("card 1 present 0x95 factory silent"));
    QStringList labels;
    QObject::connect(&c.encodeStatus, &ui::Control::captionChanged, form,
                     [&](const QString &t) { labels << t; });
    EXPECT_TRUE(c.btnEncoderClick());
    // The label shows "ok" and is then cleared.
    EXPECT_EQ(labels, QStringList({QStringLiteral("ok"), QString()}));
    EXPECT_TRUE(c.btnEncoder.enabled());
    EXPECT_TRUE(commands().contains(QStringLiteral("20 00 00 0")));
    EXPECT_EQ(debugLines(QStringLiteral("carte encodée ($90)")).size(), 1);

    // Encoded twice: the reader refuses; the status in decimal, its message as the hint.
    labels.clear();
    EXPECT_FALSE(c.btnEncoderClick());
    // The reader's status appears in decimal in the label, and its message becomes the hint.
    EXPECT_EQ(labels.first(), QStringLiteral("erreur (119)"));
    EXPECT_EQ(c.encodeStatus.hint(), QStringLiteral("carte non vierge"));

    // Each switch sets both the link synchronisation box and the automatic version box.
    c.syncOff.click();
    EXPECT_FALSE(form->links.cbSynchro.checked());
    EXPECT_FALSE(form->readers.cbVersionAuto.checked());
    c.syncOn.click();
    EXPECT_TRUE(form->links.cbSynchro.checked());
    EXPECT_TRUE(form->readers.cbVersionAuto.checked());
}

TEST_F(Encoding, CardReset)
{
    selectReader(QStringLiteral("127.0.117.54"));
    cards::CardsPanel &c = form->cards;
    // Data is placed at 0x10, 0x20 and 0x3F so that the reset must clear every block from 0x10
    // through 0x3F.
    present(0x95, CardImage({{0x10, Hex("B11000")}, {0x20, Hex("AA")}, {0x3F, Hex("BB")}}, kSerial),
            QStringLiteral("silent"));
    c.bRAZMF.click();
    EXPECT_EQ(cardMemory().mid(0x10, 0x30), QByteArray(0x30, '\0'));
    QStringList sent;
    for (const ReceivedCommand &r : received->all())
        if (r.ins == 0xA1 || r.ins == 0x21)
            sent << QStringLiteral("%1 %2").arg(r.ins, 2, 16).arg(r.p2, 2, 16);
    EXPECT_EQ(sent, QStringList({QStringLiteral("a1 10"), QStringLiteral("a1 20"), QStringLiteral("a1 30"),
                                 QStringLiteral("21  0")}));
    // After the reset the button is enabled again and the progress bar is back at 0.
    EXPECT_TRUE(c.bRAZMF.enabled());
    EXPECT_EQ(form->shell.readProgress.position(), 0);
}
