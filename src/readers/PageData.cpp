#include "readers/PageData.h"

#include "protocol/Conversions.h"
#include "protocol/Text.h"

namespace PageData {

namespace {

int Byte(const QByteArray &data, int i)
{
    return quint8(data[i]);
}

int Word(const QByteArray &data, int i)
{
    return Byte(data, i) * 256 + Byte(data, i + 1);
}

int Count24(const QByteArray &data, int i)
{
    return Byte(data, i) * 65536 + Byte(data, i + 1) * 256 + Byte(data, i + 2);
}

QString Dotted(const QByteArray &data, int i)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(Byte(data, i))
        .arg(Byte(data, i + 1))
        .arg(Byte(data, i + 2))
        .arg(Byte(data, i + 3));
}

} // namespace

std::optional<ConfigWords> Page1(const QByteArray &data)
{
    if (data.size() < 4)
        return std::nullopt;
    return ConfigWords{quint16(Word(data, 0)), quint16(Word(data, 2))};
}

std::optional<StrikeTimes> Page2(const QByteArray &data)
{
    if (data.size() < 4)
        return std::nullopt;
    return StrikeTimes{Word(data, 0), Word(data, 2)};
}

std::optional<QString> Page3(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    return Cp1252ToString(data).toUpper();
}

QStringList Page4(const QByteArray &data)
{
    QStringList centres;
    for (int i = 0; i + 1 < data.size(); i += 2)
        centres << BytesToHex(data.mid(i, 2));
    return centres;
}

std::optional<QString> Page5(const QByteArray &data)
{
    if (data.size() < 6)
        return std::nullopt;
    return BytesToColonHex(data);
}

QString DashedMac(const QString &colonMac)
{
    return colonMac.mid(1, 17).replace(u':', u'-');
}

std::optional<QString> Page6(const QByteArray &data)
{
    if (data.size() < 19)
        return std::nullopt;
    return (Byte(data, 0) != 0 ? QStringLiteral("dhcp") : QStringLiteral("ip fixe")) +
           QStringLiteral(", mac=") + BytesToColonHex(data.mid(1, 6)) + QStringLiteral(", ip=") +
           Dotted(data, 7) + QStringLiteral(", mask=") + Dotted(data, 11) + QStringLiteral(", gateway=") +
           Dotted(data, 15);
}

std::optional<PassageMemory> Page7(const QByteArray &data)
{
    if (data.size() < 12)
        return std::nullopt;
    return PassageMemory{Count24(data, 0), Count24(data, 3), Count24(data, 6), Count24(data, 9)};
}

std::optional<BlePower> Page8(const QByteArray &data)
{
    if (data.size() < 2)
        return std::nullopt;
    return BlePower{Byte(data, 0), Byte(data, 1)};
}

} // namespace PageData
