// ColonHexToBytes on typed or logged text, and its round trip with BytesToColonHex.
#include <QByteArray>
#include <QString>

#include "FuzzCheck.h"
#include "protocol/Conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &text : {QString::fromLatin1(bytes), QString::fromUtf8(bytes)}) {
        const QByteArray out = ColonHexToBytes(text);
        FUZZ_CHECK(out.size() == text.count(u':'));
        HexToByte(text);
        HexToInt(text);
        const QString filtered = FilterDigits(text, true);
        for (QChar c : filtered)
            FUZZ_CHECK((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
    }
    // Any bytes written in colon-hex read back the same.
    const QString colon = BytesToColonHex(bytes);
    FUZZ_CHECK(colon.size() == 3 * bytes.size());
    FUZZ_CHECK(ColonHexToBytes(colon) == bytes);
    FUZZ_CHECK(ColonHexToBytes(colon.toLower()) == bytes);
    FUZZ_CHECK(QByteArray::fromHex(BytesToHex(bytes).toLatin1()) == bytes);
    return 0;
}
