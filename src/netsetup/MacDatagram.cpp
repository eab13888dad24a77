/*
 * Builds and reads the datagrams that name a module by its MAC address, and formats the tab's
 * texts around them; nothing here keeps state. PlainFrame closes a reader frame with CheckByte,
 * Request puts the four-byte header before the MAC and frame, and ParseReply with IsReplyOf
 * decides whether a received datagram is the target's answer. NormaliseMacText, MacTextUsable and
 * MacBytes turn the eMac text into six bytes. IpConfigData assembles the configuration data, and
 * DecodeConnectionInfo feeds ConnectionInfoText.
 */
#include "netsetup/MacDatagram.h"

#include <QStringList>

#include "protocol/Conversions.h"

namespace netsetup::MacDatagram {

// The sum wraps at 256 before it is complemented: FD and 05 sum to 102, kept as 02, whose
// complement is FD.
quint8 CheckByte(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char b : bytes)
        sum = quint8(sum + quint8(b));
    return quint8(~sum);
}

QByteArray PlainFrame(quint8 address, quint8 ins, quint8 p1, quint8 p2, quint8 p3, const QByteArray &data)
{
    QByteArray f;
    f.append(char(0xFD))
        .append(char(address))
        .append(char(ins))
        .append(char(p1))
        .append(char(p2))
        .append(char(p3));
    f.append(data);
    // The check covers every byte appended so far, FD and the address included, so it must come
    // after the data.
    f.append(char(CheckByte(f)));
    return f;
}

QByteArray Request(const QByteArray &payload)
{
    // Bytes 0 to 2 of the header stay zero; only byte 3 marks a request.
    QByteArray d(kHeaderSize, '\0');
    d[3] = char(kRequest);
    return d + payload;
}

Reply ParseReply(const QByteArray &datagram)
{
    Reply r;
    // Four bytes or fewer stay Ignored; five to nine bytes are Other even with F9, as the MAC is
    // incomplete; exactly ten bytes make a Reply with empty frames.
    if (datagram.size() <= kHeaderSize)
        return r;
    r.kind = Reply::Kind::Other;
    if (quint8(datagram[3]) != kReply || datagram.size() < kHeaderSize + kMacSize)
        return r;
    r.kind = Reply::Kind::Reply;
    r.mac = datagram.mid(kHeaderSize, kMacSize);
    r.frames = datagram.mid(kHeaderSize + kMacSize);
    return r;
}

bool IsReplyOf(const Reply &reply, const QByteArray &mac)
{
    return reply.kind == Reply::Kind::Reply && mac.size() == kMacSize && reply.mac == mac;
}

QString NormaliseMacText(const QString &text)
{
    // Only the 17-character dash form is converted: "00-CC-03-EA-F5-51" becomes
    // ":00:CC:03:EA:F5:51", the 18 characters MacTextUsable demands.
    if (text.size() != 17)
        return text;
    return u':' + QString(text).replace(u'-', u':');
}

bool MacTextUsable(const QString &text)
{
    return text != QLatin1String("MAC") && !text.trimmed().isEmpty() && text.size() == 18;
}

std::optional<QByteArray> MacBytes(const QString &text)
{
    if (!MacTextUsable(text))
        return std::nullopt;
    QByteArray mac;
    for (int i = 0; i < kMacSize; ++i) {
        // Pair i spans characters 3i to 3i+2, a colon and two hex digits; the last pair, i = 5,
        // ends at character 17.
        const QString pair = text.mid(3 * i, 3);
        bool ok = false;
        const int value = pair.mid(1).toInt(&ok, 16);
        // The trimmed-length test rejects a pair such as ": A" that toInt could still read.
        if (pair.size() != 3 || pair[0] != u':' || !ok || pair.mid(1).trimmed().size() != 2)
            return std::nullopt;
        mac.append(char(value));
    }
    return mac;
}

QString IpConfigData(bool fixed, const QString &mac, const QString &ipHex, const QString &maskHex,
                     const QString &gatewayHex)
{
    QString data = fixed ? QStringLiteral(":00") : QStringLiteral(":01");
    // The colon-form MAC is 18 characters, so it passes; as the mode ends with "00" and the MAC
    // starts with ':', the join first holds "::".
    if (mac.size() > 16 && !ipHex.isEmpty() && !maskHex.isEmpty() && !gatewayHex.isEmpty())
        data += u':' + mac + ipHex + maskHex + gatewayHex + QStringLiteral(":00");
    // One replace pass turns ":::" into "::", so the loop repeats until no doubled colon is left.
    while (data.contains(QLatin1String("::")))
        data.replace(QLatin1String("::"), QLatin1String(":"));
    return data;
}

namespace {

QString Dotted(const QByteArray &data, int at)
{
    QStringList octets;
    for (int i = at; i < at + 4; ++i)
        octets << QString::number(i < data.size() ? quint8(data[i]) : 0);
    return octets.join(u'.');
}

int Port(const QByteArray &data, int at)
{
    const int high = at < data.size() ? quint8(data[at]) : 0;
    const int low = at + 1 < data.size() ? quint8(data[at + 1]) : 0;
    // Big-endian: bytes 27 11 give 0x2711, which is 10001.
    return high << 8 | low;
}

} // namespace

QString ConnectionInfo::interfaceName() const
{
    switch (interface) {
    case 2:
        return QStringLiteral("RS232");
    case 4:
        return QStringLiteral("TCP");
    case 8:
        return QStringLiteral("UDP");
    default:
        return {};
    }
}

ConnectionInfo DecodeConnectionInfo(const QByteArray &data)
{
    ConnectionInfo c;
    // Layout: byte 0 is the interface, bytes 1-4 and 5-6 the TCP address and port, bytes 7-10 and
    // 11-12 the UDP ones.
    c.interface = data.isEmpty() ? 0 : quint8(data[0]);
    c.tcpAddress = Dotted(data, 1);
    c.tcpPort = Port(data, 5);
    c.udpAddress = Dotted(data, 7);
    c.udpPort = Port(data, 11);
    return c;
}

QString ConnectionInfoText(const QByteArray &data)
{
    const ConnectionInfo c = DecodeConnectionInfo(data);
    const QString name = c.interfaceName();
    if (name.isEmpty())
        return QStringLiteral("Interface : aucune active");
    // A serial interface is shown without a port or an address.
    if (c.interface == 2)
        return QStringLiteral("Interface : RS232");
    const bool tcp = c.interface == 4;
    return QStringLiteral("Interface : ") + name + QStringLiteral(", port: ") +
           QString::number(tcp ? c.tcpPort : c.udpPort) + QStringLiteral("\n\ravec ip: ") +
           (tcp ? c.tcpAddress : c.udpAddress);
}

} // namespace netsetup::MacDatagram
