// Unpack6Bit of card bytes, and the Pack6Bit round trip.
#include <QByteArray>
#include <QString>

#include "FuzzCheck.h"
#include "protocol/Conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString text = Unpack6Bit(bytes);
    const qsizetype groups = bytes.size() * 8 / 6;
    FUZZ_CHECK(text.size() == groups || text.size() == groups - 1);
    for (QChar c : text)
        FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() <= 0x5F);

    // Packing what was unpacked gives the same leading bits back.
    const QByteArray repacked = Pack6Bit(text);
    FUZZ_CHECK(repacked.size() == (text.size() * 6 + 7) / 8);
    // Unpacking gives the text, plus a space when the last byte holds a whole spare group,
    // less the one trailing space that is always removed.
    QString expected = text;
    if (repacked.size() * 8 / 6 > text.size())
        expected += u' ';
    if (expected.endsWith(u' '))
        expected.chop(1);
    FUZZ_CHECK(Unpack6Bit(repacked) == expected);

    // Any 8-bit text packs into ceil(6n / 8) bytes; a 6-bit text not ending with a
    // space comes back whole.
    FUZZ_CHECK(Pack6Bit(bytes).size() == (bytes.size() * 6 + 7) / 8);
    QByteArray sixBit;
    for (char c : bytes)
        sixBit.append(char(0x20 + (quint8(c) & 0x3F)));
    if (!sixBit.endsWith(' '))
        FUZZ_CHECK(Unpack6Bit(Pack6Bit(sixBit)) == QString::fromLatin1(sixBit));
    // Upper-casing: lower-case letters pack like their capitals.
    FUZZ_CHECK(Pack6Bit(QString::fromLatin1(sixBit).toLower()) == Pack6Bit(sixBit));
    return 0;
}
