/*
 * Decodes the raw bytes of the reader's configuration pages into typed values or display text.
 * Each PageN function compares the buffer size with that page's size constant and returns nullopt
 * when it is short. Otherwise it reads fields at fixed offsets through ByteAt, WordAt and
 * Count24At. Page4 never fails and yields an empty list for empty data. The functions share no
 * state and may be called in any order.
 */
#include "readers/PageData.h"

#include "protocol/ConfigPages.h"
#include "protocol/Conversions.h"
#include "protocol/Text.h"

namespace PageData {

using namespace ConfigPages;

namespace {

// Formats the four bytes at i, i+1, i+2 and i+3 as dotted decimal; the caller's length check must
// cover all four.
QString Dotted(const QByteArray &data, int i)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ByteAt(data, i))
        .arg(ByteAt(data, i + 1))
        .arg(ByteAt(data, i + 2))
        .arg(ByteAt(data, i + 3));
}

} // namespace

std::optional<ConfigWords> Page1(const QByteArray &data)
{
    if (data.size() < kWordsReadSize)
        return std::nullopt;
    // Each word is cast to 16 bits, which drops any higher bits WordAt returns.
    return ConfigWords{quint16(WordAt(data, kCardTypesAt)), quint16(WordAt(data, kConfigWordAt))};
}

std::optional<StrikeTimes> Page2(const QByteArray &data)
{
    if (data.size() < kStrikeTimes.size)
        return std::nullopt;
    return StrikeTimes{WordAt(data, kStrike1At), WordAt(data, kStrike2At)};
}

std::optional<QString> Page3(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    // Any non-empty data is decoded as code page 1252, however short it is.
    return Cp1252ToString(data).toUpper();
}

QStringList Page4(const QByteArray &data)
{
    QStringList centres;
    // Only complete chunks are read. With the header's two-byte centres, 5 bytes give two entries
    // and the fifth byte is dropped.
    for (int i = 0; i + kCentreSize <= data.size(); i += kCentreSize)
        centres << BytesToHex(data.mid(i, kCentreSize));
    return centres;
}

std::optional<QString> Page5(const QByteArray &data)
{
    if (data.size() < kMacSize)
        return std::nullopt;
    // The whole buffer is formatted, so data longer than kMacSize gives more hex groups.
    return BytesToColonHex(data);
}

QString DashedMac(const QString &colonMac)
{
    // The colon-hex input ":00:20:4A:01:02:03" has 18 characters, and mid(1, 17) drops the leading
    // colon before the dashes replace the rest.
    return colonMac.mid(1, 17).replace(u':', u'-');
}

std::optional<QString> Page6(const QByteArray &data)
{
    if (data.size() < kNetworkSize)
        return std::nullopt;
    // Any non-zero DHCP byte reads as "dhcp".
    return (ByteAt(data, kDhcpAt) != 0 ? QStringLiteral("dhcp") : QStringLiteral("ip fixe")) +
           QStringLiteral(", mac=") + BytesToColonHex(data.mid(kNetworkMacAt, kMacSize)) +
           QStringLiteral(", ip=") + Dotted(data, kIpAt) + QStringLiteral(", mask=") + Dotted(data, kMaskAt) +
           QStringLiteral(", gateway=") + Dotted(data, kGatewayAt);
}

std::optional<PassageMemory> Page7(const QByteArray &data)
{
    if (data.size() < kPassageMemorySize)
        return std::nullopt;
    return PassageMemory{Count24At(data, kTotalMemoryAt), Count24At(data, kFreeMemoryAt),
                         Count24At(data, kBlockedMemoryAt), Count24At(data, kOccupiedMemoryAt)};
}

std::optional<BlePower> Page8(const QByteArray &data)
{
    if (data.size() < kBleLevels.size)
        return std::nullopt;
    return BlePower{ByteAt(data, kBleHighAt), ByteAt(data, kBleLowAt)};
}

} // namespace PageData
