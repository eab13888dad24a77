// NormaliseColonHex on typed text: the result is colon-hex that reads back sensibly.
#include <QByteArray>
#include <QString>

#include "FuzzCheck.h"
#include "protocol/Conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &text : {QString::fromLatin1(bytes), QString::fromUtf8(bytes)}) {
        const QString out = NormaliseColonHex(text);
        FUZZ_CHECK(out.startsWith(u':'));
        qsizetype digits = 0;
        for (QChar c : out) {
            FUZZ_CHECK(c == u':' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
            digits += c != u':';
        }
        // ':' then pairs: the text is never ":" followed by a colon, never ends with ':'
        // unless nothing was kept.
        FUZZ_CHECK(!out.contains(QStringLiteral("::")));
        FUZZ_CHECK(digits == 0 || !out.endsWith(u':'));
        FUZZ_CHECK(NormaliseColonHex(out) == out);
        FUZZ_CHECK(ColonHexToBytes(out).size() == qMax<qsizetype>(1, (digits + 1) / 2));
    }
    return 0;
}
