/*
 * Encodes and decodes the module's network settings: IP addresses as big-endian 32-bit values, the
 * 19-byte network page, the IP configuration frame and MAC text. It also holds the subnet tests
 * that decide which datagrams the module takes and which senders it answers. The IP frame is
 * applied onto a copy of a base configuration, so settings it does not carry keep the base values.
 */
#include "sim/core/ModuleConfig.h"

#include <QStringList>
#include <QtEndian>

namespace sim {

namespace {

void appendIp(QByteArray &out, quint32 ip)
{
    char b[4];
    qToBigEndian<quint32>(ip, b);
    out.append(b, 4);
}

quint32 ipAt(const QByteArray &data, int offset)
{
    return qFromBigEndian<quint32>(data.constData() + offset);
}

bool isLoopback(quint32 ip)
{
    return (ip >> 24) == 127;
}

} // namespace

QString DottedQuad(quint32 ip)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ip >> 24)
        .arg((ip >> 16) & 0xFF)
        .arg((ip >> 8) & 0xFF)
        .arg(ip & 0xFF);
}

std::optional<QByteArray> ParseMac(const QString &text)
{
    QString t = text.trimmed();
    // Colons and dashes are both stripped and may be mixed; what remains must be exactly 12 hex
    // digits, so "00-20-4a-12-34-56" gives six bytes.
    t.remove(u':').remove(u'-');
    if (t.size() != 12)
        return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return std::nullopt;
    return QByteArray::fromHex(t.toLatin1());
}

QByteArray ModuleConfig::networkPage() const
{
    QByteArray out;
    out.append(char(dhcp ? 1 : 0));
    // The MAC is cut or zero-padded to six bytes, so the page is always 1 + 6 + 3 × 4 = 19 bytes.
    out.append(mac.left(6).leftJustified(6, '\0'));
    appendIp(out, ip);
    appendIp(out, mask);
    appendIp(out, gateway);
    return out;
}

std::optional<ModuleConfig> ModuleConfig::fromIpConfigFrame(const QByteArray &data, const ModuleConfig &base)
{
    if (data.size() < 19)
        return std::nullopt;
    ModuleConfig c = base;
    c.dhcp = data[0] != 0;
    c.mac = data.mid(1, 6);
    // With DHCP on, only the mode and MAC change; address, mask, gateway and host bits keep the
    // base values.
    if (!c.dhcp) {
        c.ip = ipAt(data, 7);
        c.mask = ipAt(data, 11);
        c.gateway = ipAt(data, 15);
        c.hostBits = hostBitsForMask(c.mask);
    }
    return c;
}

quint32 ModuleConfig::maskForHostBits(quint32 ip, int hostBits)
{
    if (hostBits <= 0 || hostBits > 30) {
        const quint32 first = ip >> 24;
        hostBits = first < 128 ? 24 : first < 192 ? 16 : 8;
    }
    return ~((quint32(1) << hostBits) - 1);
}

int ModuleConfig::hostBitsForMask(quint32 mask)
{
    int bits = 0;
    while (bits < 32 && !(mask & (quint32(1) << bits)))
        ++bits;
    return bits;
}

bool ModuleConfig::receivesDestination(quint32 destination) const
{
    if (destination == ip || destination == 0xFFFFFFFFu || destination == broadcast())
        return true;
    return isLoopback(ip) && destination == 0x7FFFFFFFu;
}

bool ModuleConfig::answersSender(quint32 sender) const
{
    if (isLoopback(ip))
        return isLoopback(sender);
    return (sender & mask) == (ip & mask);
}

QString ModuleConfig::macText(char separator) const
{
    QStringList parts;
    for (char b : mac)
        parts << QStringLiteral("%1").arg(quint8(b), 2, 16, QChar(u'0')).toUpper();
    return parts.join(QChar::fromLatin1(separator));
}

} // namespace sim
