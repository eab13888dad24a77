// The decoder of the card and passage events on arbitrary frames: any instruction, status
// and LEN, with the frame as long or as short as the fuzzer makes it. Nothing is read past
// the frame's data; a field is decoded only whole; the texts keep their shapes.
//
// Input: byte 0 = INS (its low bit chooses 0x16 or 0x1B, other values are taken as they
// are when bit 7 is set), byte 1 = STATUS, byte 2 = LEN as sent, byte 3 = points shown
// before (x 257), then the bytes that follow LEN in the frame (data, status, checksum, or
// fewer).
#include <QByteArray>
#include <QString>

#include "FuzzCheck.h"
#include "cards/PassageLayouts.h"

using namespace cards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const quint8 ins = (data[0] & 0x80) ? data[0] : ((data[0] & 1) ? 0x1B : 0x16);
    const quint8 status = data[1];
    const quint8 len = data[2];
    const int pointsShown = data[3] * 257;
    QByteArray frame;
    frame.append(char(0xFD)).append(char(1)).append(char(ins)).append(char(len));
    const QByteArray rest(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    frame += rest;
    // Half the inputs carry their status where LEN puts it.
    if (rest.size() <= len && (data[0] & 2))
        frame += QByteArray(len - rest.size(), '\0') + QByteArray(1, char(status)) + QByteArray(1, '\0');
    const AnswerFrame f(frame);
    const QByteArray payload = f.data();
    FUZZ_CHECK(payload.size() <= len);

    const Passage p = DecodePassage(f, pointsShown);
    FUZZ_CHECK(p.layout == LayoutFor(f.status()));
    FUZZ_CHECK(p.complete == (payload.size() >= LayoutSize(p.layout)));
    FUZZ_CHECK(p.points >= 0 && p.points <= 65535);
    FUZZ_CHECK(p.lockerNumber >= 0 && p.lockerNumber <= 65535);
    FUZZ_CHECK(p.identifier.size() <= 3 * 8);
    FUZZ_CHECK(p.identifier == p.identifier.trimmed());
    FUZZ_CHECK(p.centre.isEmpty() || p.centre.size() == 4 || p.centre == QStringLiteral("n/a"));
    FUZZ_CHECK(!p.pointsBlockValid.has_value() || payload.size() >= 16);
    if (pointsShown >= 65535)
        FUZZ_CHECK(p.points == 0);
    if (p.barcodeEvent) {
        FUZZ_CHECK(ins == 0x1B);
        FUZZ_CHECK(p.barcode.count(u' ') == payload.size());
    }
    if (p.layout == Layout::None)
        FUZZ_CHECK(p.points == 0 && p.lockerNumber == 0);

    const std::optional<IndexValues> indices = ParseIndexValues(f);
    FUZZ_CHECK(!indices || p.complete);
    if (indices)
        for (int v : *indices)
            FUZZ_CHECK(v >= 0 && v <= 65535);
    const QString text = IndicesText(indices);
    FUZZ_CHECK(indices ? text.count(u' ') == 5 : text == QStringLiteral("n/a"));
    const std::optional<QByteArray> expected = ExpectedIndices(f);
    FUZZ_CHECK(!expected || (expected->size() == 6 && p.layout == Layout::A));
    const CardType type = CardTypeName(f);
    FUZZ_CHECK(type.invalid.isEmpty() || f.status() == 0x97);
    PassageSummary(p, text);
    return 0;
}
