// Configuration cards against a virtual reader: "Créer carte" writes the fields with their
// check bytes and the signature over the card's serial number; the same card and controls
// give the same signature; a full read gives the fields back.
#include "cards/ConfigCard.h"
#include "CardsFixture.h"
#include "cards/CardData.h"
#include "platform/Settings.h"
#include "support/Wait.h"

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// The signature as the readers compute it: 32 rounds over (L, R), the three terms of each
// half-round added.
std::pair<quint32, quint32> Signature(quint32 l, quint32 r)
{
    const auto &k = ToolSettings::current().key.words;
    quint32 sum = 0;
    for (int i = 0; i < 32; ++i) {
        l += ((r << 4) ^ (r >> 5)) + (r ^ sum) + k[sum & 3];
        sum += 0x9E3779B9u;
        r += ((l << 4) ^ (l >> 5)) + (l ^ sum) + k[(sum >> 11) & 3];
    }
    return {l, r};
}

quint32 Word(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 |
           quint32(quint8(bytes[at + 2])) << 8 | quint8(bytes[at + 3]);
}

} // namespace

TEST_F(CardsFixture, ConfigurationCardWithItsSignature)
{
    selectReader(QStringLiteral("127.0.117.40"));
    cards::CardsPanel &c = form->cards;
    int shown = 0;
    c.ShowCardGrid = [&shown](cards::TfrmCCGrid &) { ++shown; };
    const QByteArray serial = Hex("04A1117000C0FFEE");
    present(0x90, CardImage({}, serial), QStringLiteral("silent"));
    c.eCCNumLectr.setValue(0);
    c.rgCCType.setItemIndex(0);
    c.eCentre.setText(QStringLiteral("2962"));
    c.ePoints.setValue(300);
    c.cbxgCCConfig.setChecked(1, true);
    c.eCCLibAuto.setValue(180);
    c.bCarteConfig.click();
    EXPECT_EQ(shown, 1);
    ASSERT_NE(c.grid(), nullptr);

    const QByteArray card = cardMemory();
    // Reader number 0 with the first type: FF FF and its check byte.
    EXPECT_EQ(card.mid(48, 3), Hex("FFFF01"));
    EXPECT_EQ(c.eCCNumLectr.value(), 65535);
    EXPECT_EQ(card.mid(54, 7), Hex("CA020101012962"));
    EXPECT_EQ(card[61], '\0');
    const auto [l, r] = Signature(Word(card, 58), Word(serial, 4));
    EXPECT_EQ(quint8(card[62]), quint8(l));
    EXPECT_EQ(quint8(card[63]), quint8(r));
    EXPECT_EQ(card.mid(65, 3), Hex("02012C"));
    EXPECT_EQ(quint8(card[64]), cards::CheckByte(card.mid(54, 10) + card.mid(65, 3)));
    EXPECT_EQ(card.mid(69, 3), cards::CheckedBlock(180));
    EXPECT_EQ(card.left(8), serial);
    EXPECT_EQ(card.mid(72), QByteArray(256 - 72, '\0'));
    EXPECT_EQ(c.grid()->mTEALog.lineCount(), 4);
    EXPECT_EQ(c.grid()->mTEALog.line(2), QStringLiteral(">%1").arg(l));
    EXPECT_EQ(debugLines(QStringLiteral("-lecture serial")).size(), 1);
    EXPECT_EQ(debugLines(QStringLiteral(" serial : :04:A1:11:70:00:C0:FF:EE")).size(), 1);
    EXPECT_EQ(debugLines(QStringLiteral("-ecriture carte de config ok")).size(), 1);
    const ui::DialogCall *alert = dialogs.last(ui::DialogCall::Type::Alert);
    EXPECT_EQ(alert->alert.text, QStringLiteral("Ecriture réussie"));
    EXPECT_EQ(alert->alert.position, ui::AlertPosition::CenterActiveWindow);
    EXPECT_EQ(c.state.card.fullReadOffset, -1);
    EXPECT_TRUE(c.bCarteConfig.enabled());

    // Built again from the same card and controls: the same signature.
    const QByteArray first = card.mid(62, 2);
    c.grid()->writeConfigCard.click();
    EXPECT_EQ(cardMemory().mid(62, 2), first);
    EXPECT_EQ(debugLines(QStringLiteral("-ecriture carte de config ok")).size(), 2);

    // A full read gives the fields back to the controls.
    c.eCentre.setText(QStringLiteral("0000"));
    c.ePoints.setValue(0);
    c.cbxgCCConfig.uncheckAll();
    c.eCCLibAuto.setValue(5);
    c.rgCCAppli.setItemIndex(3);
    c.grid()->bReadFullCard.click();
    EXPECT_EQ(c.eCentre.text(), QStringLiteral("2962"));
    EXPECT_EQ(c.ePoints.value(), 300);
    EXPECT_TRUE(c.cbxgCCConfig.isChecked(1));
    EXPECT_EQ(c.eCCLibAuto.value(), 180);
    EXPECT_EQ(c.rgCCAppli.itemIndex(), 1);

    // A field whose check fails is not loaded; the others are.
    control(QStringLiteral("card 1 write 64 00"));
    c.eCentre.setText(QStringLiteral("0000"));
    c.eCCLibAuto.setValue(5);
    c.grid()->bReadFullCard.click();
    EXPECT_EQ(c.eCentre.text(), QStringLiteral("0000"));
    EXPECT_EQ(c.eCCLibAuto.value(), 180);
}

TEST_F(CardsFixture, ConfigurationCardThatTheCardRefuses)
{
    selectReader(QStringLiteral("127.0.117.41"));
    cards::CardsPanel &c = form->cards;
    present(0x90, CardImage({}, Hex("04A1117000C0FFEE")), QStringLiteral("silent readonly"));
    EXPECT_FALSE(c.bCarteConfigClick());
    EXPECT_TRUE(debugLines(QStringLiteral("-ecriture carte de config ok")).isEmpty());
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::Alert)->alert.text,
              QStringLiteral("Erreur\n\rerreur protection carte"));
    EXPECT_EQ(mainLines(QStringLiteral("Ecriture carte : blocs en erreur")).size(), 1);

    // Without a card nothing is written.
    control(QStringLiteral("card 1 remove silent"));
    received->clear();
    EXPECT_FALSE(c.bCarteConfigClick());
    EXPECT_EQ(commands(), QStringList{QStringLiteral("64 00 00 0")});
}

TEST_F(CardsFixture, ConfigurationCardTypes)
{
    startWindow();
    cards::CardsPanel &c = form->cards;
    EXPECT_EQ(c.rgCCAppli.itemIndex(), 1);
    EXPECT_EQ(c.rgCCType.itemIndex(), 0);
    EXPECT_EQ(c.rgCCType.hint(), QStringLiteral("numéro à 0 ou 65535 pour réinit"));
    EXPECT_FALSE(c.cbxgCCConfig.enabled());
    c.rgCCType.click(2);
    EXPECT_EQ(c.eCCNumLectr.value(), 0);
    EXPECT_EQ(c.eCCLibAuto.value(), 0);
    c.rgCCType.click(0);
    EXPECT_EQ(c.eCCNumLectr.value(), 1);
    EXPECT_EQ(c.eCCLibAuto.value(), 180);
}
