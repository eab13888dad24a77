// The card event layouts and the card data without the window: layouts A, B, C, the index
// values, the type names, the barcode digits, frames shorter than their layout, the check
// byte and the client-card blocks.
#include <gtest/gtest.h>

#include "cards/CardData.h"
#include "cards/PassageLayouts.h"
#include "protocol/Conversions.h"
#include "support/Printers.h"

using namespace cards;

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// FD NUM INS LEN DATA STATUS CHK.
AnswerFrame Frame(quint8 ins, const QByteArray &data, quint8 status)
{
    QByteArray f;
    f.append(char(0xFD)).append(char(1)).append(char(ins)).append(char(data.size()));
    f += data;
    f.append(char(status)).append('\0');
    return AnswerFrame(f);
}

// Layout A data: identifier, centre, 16 bytes of card data (card bytes 0x30..0x3F).
QByteArray LayoutA(const QByteArray &cardData, const QByteArray &centre = Hex("1000"))
{
    return Hex("04A111") + centre + cardData.leftJustified(16, '\0');
}

} // namespace

TEST(CardLayouts, LayoutsByStatus)
{
    for (int s = 0; s < 256; ++s) {
        const Layout expected = s >= 0x90 && s <= 0x93                ? Layout::A
                                : s == 0x94 || s == 0x95 || s == 0x98 ? Layout::B
                                : s == 0x97                           ? Layout::C
                                                                      : Layout::None;
        EXPECT_EQ(LayoutFor(quint8(s)), expected) << s;
    }
}

TEST(CardLayouts, BarcodeDigitsAreTheLowNibblesFollowedBySpaces)
{
    EXPECT_EQ(BarcodeDigits(Hex("040109")), QStringLiteral("4 1 9 "));
    EXPECT_EQ(BarcodeDigits(Hex("3FF0")), QStringLiteral("15 0 "));
    EXPECT_EQ(BarcodeDigits({}), QString());
}

TEST(CardLayouts, CardTypeNames)
{
    const struct {
        quint8 status;
        QByteArray data;
        const char *name;
        const char *invalid;
    } cases[] = {
        {0x90, {}, "sht", ""},
        {0x93, {}, "tsp", ""},
        {0x94, {}, "ul/cb", ""},
        {0x95, {}, "MF_orvel", ""},
        {0x96, {}, "nfc", ""},
        {0x91, {}, "", ""},
        {0x98, {}, "", ""},
        {0x97, Hex("04A1000000005E1105"), "mifare_1k", ""},
        {0x97, Hex("00"), "picotag/MF_orvel", ""},
        {0x97, Hex("0C"), "ntag216", ""},
        {0x97, Hex("65"), "Bluetooth", ""},
        {0x97, Hex("63"), "125kHz", ""},
        {0x97, Hex("04A1000000005E1120"), "(unknown)", " CardType invalide: 20"},
        {0x97, Hex("0D"), "(unknown)", " CardType invalide: 0D"},
    };
    for (const auto &c : cases) {
        const CardType type = CardTypeName(Frame(0x16, c.data, c.status));
        EXPECT_EQ(type.name, QString::fromLatin1(c.name)) << int(c.status);
        EXPECT_EQ(type.invalid, QString::fromLatin1(c.invalid)) << int(c.status);
    }
    // A type code that is not there at all.
    EXPECT_EQ(CardTypeName(Frame(0x16, {}, 0x97)).name, QStringLiteral("(unknown)"));
}

TEST(CardLayouts, IndexValuesOfLayoutsAAndB)
{
    // Layout A: low bytes at F[9..14], high bytes at F[24], F[23], F[22], F[21], F[20], F[16].
    QByteArray a = LayoutA(Hex("01020304050600000000000000000000"));
    a[20] = 1; // F[24]: high byte of the first value
    a[12] = 2; // F[16]: high byte of the sixth value
    const AnswerFrame fa = Frame(0x16, a, 0x90);
    ASSERT_TRUE(ParseIndexValues(fa).has_value());
    EXPECT_EQ(IndicesText(ParseIndexValues(fa)), QStringLiteral("257 2 3 4 5 518"));
    EXPECT_EQ(ExpectedIndices(fa), Hex("010203040506"));

    // Layout B: (F[16], F[17]), (F[18], F[19]) ... (F[26], F[15]).
    QByteArray b = Hex("04A1117000005E11") + Hex("00") + Hex("2962");
    b += Hex("0A0B0C0D0E0F101112131415");
    const AnswerFrame fb = Frame(0x16, b, 0x94);
    EXPECT_EQ(IndicesText(ParseIndexValues(fb)), QStringLiteral("3083 3597 4111 4625 5139 2581"));
    // Only layout A carries the card's indices block as one.
    EXPECT_FALSE(ExpectedIndices(fb).has_value());

    // Other layouts, and frames too short for theirs: "n/a".
    EXPECT_EQ(IndicesText(ParseIndexValues(Frame(0x16, b, 0x97))), QStringLiteral("n/a"));
    EXPECT_EQ(IndicesText(ParseIndexValues(Frame(0x16, a.left(20), 0x90))), QStringLiteral("n/a"));
    EXPECT_FALSE(ExpectedIndices(Frame(0x16, a.left(20), 0x90)).has_value());
}

TEST(CardLayouts, PointsOfLayoutA)
{
    // The points record at card 0x38 is F[17..19].
    const Passage valid = DecodePassage(Frame(0x16, LayoutA(Hex("0100000000000000012CD2")), 0x90), 0);
    EXPECT_EQ(valid.points, 300);
    EXPECT_EQ(valid.pointsBlockValid, std::optional<bool>(true));
    EXPECT_EQ(valid.centre, QStringLiteral("1000"));
    EXPECT_EQ(valid.identifier, QStringLiteral("04 A1 11"));
    // The data text keeps the separator before its first byte.
    EXPECT_EQ(valid.data, QStringLiteral(" 01 00 00 00 00 00 00 00 01 2C D2 00 00 00 00 00"));

    const Passage broken = DecodePassage(Frame(0x16, LayoutA(Hex("0100000000000000012C00")), 0x90), 0);
    EXPECT_EQ(broken.points, 0);
    EXPECT_EQ(broken.pointsBlockValid, std::optional<bool>(false));

    // Points already shown at 65535 or more are not taken from the card.
    EXPECT_EQ(DecodePassage(Frame(0x16, LayoutA(Hex("0100000000000000012CD2")), 0x90), 65535).points, 0);
}

TEST(CardLayouts, LockerOfLayoutsAAndB)
{
    // A locker card: F[15] (card 0x36) is CA, its number F[9..10] with F[11] its check byte,
    // F[18] (card 0x39) its function.
    const Passage locker = DecodePassage(Frame(0x16, LayoutA(Hex("0007F8000000CA000002")), 0x90), 0);
    EXPECT_TRUE(locker.lockerCard);
    EXPECT_EQ(locker.lockerNumber, 7);
    EXPECT_EQ(locker.lockerText, QStringLiteral("7"));
    EXPECT_EQ(locker.lockerFunction, 2);

    // Not a locker card: no number; the text from the block's check.
    const Passage client = DecodePassage(Frame(0x16, LayoutA(Hex("000000")), 0x90), 0);
    EXPECT_FALSE(client.lockerCard);
    EXPECT_EQ(client.lockerNumber, 0);
    EXPECT_EQ(client.lockerText, QStringLiteral("libre"));

    // Layout B: the number at F[21..22], its check byte F[23], no marker needed.
    QByteArray b = Hex("04A1117000005E11") + Hex("00") + Hex("1000") + Hex("010000") + Hex("012CD2") +
                   Hex("000500") + Hex("000000");
    const Passage pb = DecodePassage(Frame(0x16, b, 0x94), 0);
    EXPECT_EQ(pb.points, 300);
    EXPECT_EQ(pb.lockerNumber, 5);
    EXPECT_EQ(pb.lockerText, QStringLiteral("5 #chk"));
    EXPECT_EQ(pb.identifier, QStringLiteral("04 A1 11 70 00 00 5E 11"));
}

TEST(CardLayouts, BarcodeAndLayoutCAndUnknownStatuses)
{
    const Passage barcode = DecodePassage(Frame(0x1B, Hex("040109"), 0x90), 0);
    EXPECT_TRUE(barcode.barcodeEvent);
    EXPECT_EQ(barcode.barcode, QStringLiteral("4 1 9 "));
    EXPECT_EQ(barcode.centre, QStringLiteral("n/a"));
    EXPECT_EQ(PassageSummary(barcode, QStringLiteral("n/a")), QString());

    const Passage c = DecodePassage(Frame(0x16, Hex("04A1117000005E1105"), 0x97), 0);
    EXPECT_EQ(c.identifier, QStringLiteral("04 A1 11 70 00 00 5E 11"));
    EXPECT_EQ(PassageSummary(c, QStringLiteral("n/a")),
              QStringLiteral("insertion carte (mifare_1k) - id 04 A1 11 70 00 00 5E 11"));

    const Passage unknown = DecodePassage(Frame(0x16, Hex("04A111"), 0x99), 0);
    EXPECT_EQ(unknown.layout, Layout::None);
    EXPECT_EQ(unknown.data, QStringLiteral("n/a"));
    EXPECT_EQ(unknown.points, 0);
}

TEST(CardLayouts, FramesOfAnyLengthAreReadWithinTheirData)
{
    // Every status, every length up to the longest layout and past it: fields that are not
    // all there stay empty or 0, and nothing is read past the data (the sanitizer run
    // checks the reads).
    const QByteArray full =
        Hex("04A1117000005E11") + Hex("0010") + Hex("00") + Hex("012CD20007F8CA0002000000000000");
    for (int status = 0; status < 256; ++status) {
        for (int len = 0; len <= full.size(); ++len) {
            const AnswerFrame f = Frame(0x16, full.left(len), quint8(status));
            const Passage p = DecodePassage(f, 0);
            const Layout layout = LayoutFor(quint8(status));
            EXPECT_EQ(p.complete, len >= LayoutSize(layout)) << status << " " << len;
            if (layout == Layout::A && len < 21) {
                EXPECT_TRUE(p.data.isEmpty()) << len;
            }
            if (layout == Layout::A && len < 5) {
                EXPECT_TRUE(p.centre.isEmpty()) << len;
            }
            if (len < 16) {
                EXPECT_FALSE(p.pointsBlockValid.has_value()) << len;
            }
            (void)ParseIndexValues(f);
            (void)CardTypeName(f);
        }
    }
    // A frame cut before its status byte: no status, no layout.
    QByteArray cut = Hex("FD0116");
    EXPECT_EQ(DecodePassage(AnswerFrame(cut), 0).layout, Layout::None);
}

TEST(CardData, CheckByteAndCheckedBlocks)
{
    EXPECT_EQ(CheckByte(Hex("012C")), 0xD2);
    EXPECT_EQ(CheckByte(0x00, 0x07), 0xF8);
    EXPECT_EQ(PointsRecord(300), Hex("012CD2"));
    EXPECT_EQ(PointsRecord(0), Hex("0000FF"));
    EXPECT_EQ(CheckedValue(Hex("0005FA"), 0), std::optional<int>(5));
    EXPECT_EQ(CheckedValue(Hex("000000"), 0), std::nullopt);
    EXPECT_EQ(CheckedValue(Hex("0005"), 0), std::nullopt);
}

TEST(CardData, CentreCodes)
{
    EXPECT_TRUE(ValidCentreCode(QStringLiteral("1234")));
    for (const char *bad : {"123", "12345", "12a4", "-123", "", " 123", "１２３４"})
        EXPECT_FALSE(ValidCentreCode(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(CentreBytes(QStringLiteral("1234")), Hex("1234"));
    EXPECT_EQ(CentreText(0x29, 0x62), QStringLiteral("2962"));
}

TEST(CardData, ClientBlocks)
{
    // The access name is cut at 14 characters, in upper case; then the packed date, 00,
    // the visits.
    const QDateTime end(QDate(2025, 6, 30), QTime(18, 0));
    const QByteArray access = AccessBlock(QStringLiteral("piscine et sauna longue"), end, 12);
    ASSERT_EQ(access.size(), 16);
    EXPECT_EQ(Unpack6Bit(access.left(11)), QStringLiteral("PISCINE ET SAU"));
    const quint32 packed =
        quint32(quint8(access[11])) << 16 | quint32(quint8(access[12])) << 8 | quint8(access[13]);
    EXPECT_EQ(DecodePackedDateTime(packed), end);
    EXPECT_EQ(access[14], '\0');
    EXPECT_EQ(access[15], char(12));

    // Names are cut at 21 characters.
    const QByteArray name = NameBlock(QStringLiteral("de la fontaine-dupont-martin"));
    ASSERT_EQ(name.size(), 16);
    EXPECT_EQ(Unpack6Bit(name).trimmed(), QStringLiteral("DE LA FONTAINE-DUPONT"));
    EXPECT_EQ(NameBlock(QString()), QByteArray(16, '\0'));

    EXPECT_EQ(AdminBlock(QStringLiteral("1234"), QStringLiteral("Placard")),
              Hex("1234B91234B9") + QByteArray("PLACARD") + Hex("31FFFF"));
    const QByteArray encoded = EncodedBlock(QStringLiteral("2962"));
    EXPECT_EQ(encoded.left(3), Hex("B12962"));
    EXPECT_EQ(encoded.mid(3, 12), QByteArray(12, '\0'));
    EXPECT_EQ(quint8(encoded[15]), CheckByte(encoded.left(15)));
}

TEST(CardData, GridCells)
{
    EXPECT_EQ(CellByte(QStringLiteral("0A")), std::optional<quint8>(0x0A));
    EXPECT_EQ(CellByte(QStringLiteral("$ff")), std::optional<quint8>(0xFF));
    EXPECT_EQ(CellByte(QStringLiteral(" 7 ")), std::optional<quint8>(0x07));
    for (const char *bad : {"", "1FF", "G1", "+1", "-1", "$", "0x1", "٣"})
        EXPECT_FALSE(CellByte(QString::fromUtf8(bad)).has_value()) << bad;
}
