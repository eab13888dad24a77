/*
 * Builds the byte image of a configuration card from its fields, reads those fields back from an
 * image, and judges the check byte shown under the grid. BuildConfigCard first pads or cuts the
 * image to kCardSize. It then writes the single-byte fields. Next it enciphers two 32-bit words:
 * one taken from the serial number, one from entries 58 to 61. It keeps one byte of each word as
 * the signature, and only then writes the main check byte at 64, which covers the signature.
 * LoadConfigCard returns only the fields whose check bytes hold.
 */
#include "cards/ConfigCard.h"

#include "cards/CardData.h"
#include "protocol/Conversions.h"

namespace cards {

namespace {

// An index outside the image reads as 0, so a short image gives zero bytes instead of reading past
// its end.
quint8 At(const QByteArray &image, int i)
{
    return i >= 0 && i < image.size() ? quint8(image[i]) : 0;
}

// The low 32 bits of the big-endian number of entries from..from + 7: entries from + 4
// (most significant) to from + 7.
quint32 Low32(const QByteArray &image, int from)
{
    quint32 value = 0;
    // The loop folds four bytes, most significant first. From 0 it takes entries 4 to 7, the low
    // half of the serial number; from kCcMarker (54) it takes entries 58 to 61.
    for (int i = from + 4; i < from + 8; ++i)
        value = value << 8 | At(image, i);
    return value;
}

// The check byte of entries 54..63 and 65..67.
quint8 MainCheck(const QByteArray &image)
{
    // Ten bytes from 54 are entries 54 to 63 and three from 65 are 65 to 67, so the byte at 64 is
    // left out of its own check.
    return CheckByte(image.mid(kCcMarker, 10) + image.mid(kCcOptions, 3));
}

} // namespace

void SignConfigCard(quint32 &left, quint32 &right, const CipherKey &key)
{
    EncipherBlock(left, right, key);
}

QStringList BuildConfigCard(QByteArray &image, ConfigCardFields &f, const CipherKey &key)
{
    // With truncation on, a longer image is cut to kCardSize and a shorter one is padded with zero
    // bytes.
    image = image.leftJustified(kCardSize, '\0', true);
    const auto put = [&image](int at, int value) { image[at] = char(quint8(value)); };
    // The type index 0 with reader 0 is written as 65535. Because `f` is a reference, the caller's
    // fields change too.
    if (f.readerNumber == 0 && f.type == 0)
        f.readerNumber = 65535;
    image.replace(kCcReaderNumber, 3, CheckedBlock(f.readerNumber));

    put(kCcMarker, 0xCA);
    // Application and type are stored as index + 1, so a zero byte on the card reads back as -1 in
    // LoadConfigCard.
    put(kCcApplication, f.application + 1);
    put(kCcMappingVersion, f.mappingVersion);
    put(kCcType, f.type + 1);
    put(kCcCardVersion, f.cardVersion);
    image.replace(kCcCentre, 2, CentreBytes(f.centre));

    // These words must be read after the card version and centre bytes (58 to 60) are written,
    // since the left word is taken from entries 58 to 61.
    quint32 right = Low32(image, 0);
    quint32 left = Low32(image, kCcMarker);
    QStringList log{QStringLiteral(">%1").arg(left), QStringLiteral(">%1").arg(right)};
    SignConfigCard(left, right, key);
    log << QStringLiteral(">%1").arg(left) << QStringLiteral(">%1").arg(right);
    // Only the low byte of each enciphered word is kept: left goes to 62 and right to 63.
    put(kCcSignature, int(left & 0xFF));
    put(kCcSignature + 1, int(right & 0xFF));

    // Only option bits 0 to 7 fit in the byte.
    put(kCcOptions, int(f.options & 0xFF));
    put(kCcPoints, f.points >> 8);
    put(kCcPoints + 1, f.points);
    // This must come after the signature, options and points are written, because the check byte
    // covers 62, 63 and 65 to 67.
    put(kCcCheck, MainCheck(image));
    image.replace(kCcRelease, 3, CheckedBlock(f.releaseMinutes));
    return log;
}

LoadedConfigCard LoadConfigCard(const QByteArray &image)
{
    LoadedConfigCard loaded;
    // An image shorter than a card leaves every field empty, even the blocks that carry their own
    // check bytes.
    if (image.size() < kCardSize)
        return loaded;
    // The release time and reader number are taken before the main check is tested, because each
    // block is guarded by its own check byte.
    loaded.releaseMinutes = CheckedValue(image, kCcRelease);
    loaded.readerNumber = CheckedValue(image, kCcReaderNumber);
    // A wrong check byte at 64 leaves `main` empty. The release time and reader number may still
    // be set.
    if (At(image, kCcCheck) != MainCheck(image))
        return loaded;
    ConfigCardFields f;
    f.application = At(image, kCcApplication) - 1;
    f.mappingVersion = At(image, kCcMappingVersion);
    f.type = At(image, kCcType) - 1;
    f.cardVersion = At(image, kCcCardVersion);
    f.centre = CentreText(At(image, kCcCentre), At(image, kCcCentre + 1));
    f.options = At(image, kCcOptions);
    f.points = At(image, kCcPoints) * 256 + At(image, kCcPoints + 1);
    loaded.main = f;
    return loaded;
}

// An entry of 0xCC at 15 or 47 gives an empty verdict. Otherwise the check byte of entries 16 to
// 30 is compared with entry 31. On a mismatch, the hint is "$" followed by the expected byte in
// hex.
CheckVerdict CheckIndicator(const QByteArray &image)
{
    CheckVerdict verdict;
    if (At(image, 15) == 0xCC || At(image, 47) == 0xCC)
        return verdict;
    const quint8 expected = CheckByte(image.mid(16, 15));
    if (expected == At(image, 31)) {
        verdict.text = QStringLiteral("chk ok");
    } else {
        verdict.text = QStringLiteral("err chk");
        verdict.hint = u'$' + HexByte(expected);
    }
    return verdict;
}

} // namespace cards
