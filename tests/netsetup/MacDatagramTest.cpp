// The MAC datagrams and the texts around them: the plain reader frame and its check byte,
// the replies recognised by their byte 3 and length, the MAC address as typed, the data of
// the IP configuration frame and the connection information.
#include <gtest/gtest.h>

#include "netsetup/MacDatagram.h"
#include "protocol/Conversions.h"
#include "support/Printers.h"

namespace {

using namespace netsetup::MacDatagram;

TEST(MacDatagram, PlainFrameEndsWithTheComplementOfTheSum)
{
    // FD 01 37 00 02 00: sum 0x137, low byte 0x37, complement 0xC8.
    EXPECT_EQ(BytesToColonHex(PlainFrame(1, 0x37, 0, 2, 0, {})), QStringLiteral(":FD:01:37:00:02:00:C8"));
    // Reader 12 is the address byte 0C; P3 goes as given, whatever the data length.
    const QByteArray f = PlainFrame(12, 0xA9, 3, 0, 0x20, QByteArray(20, '\x01'));
    EXPECT_EQ(f.size(), 6 + 20 + 1);
    EXPECT_EQ(quint8(f[1]), 0x0C);
    EXPECT_EQ(quint8(f[5]), 0x20);
    EXPECT_EQ(CheckByte(f.left(f.size() - 1)), quint8(f.back()));
    EXPECT_EQ(BytesToColonHex(Request(QByteArray::fromHex("0102"))), QStringLiteral(":00:00:00:F8:01:02"));
}

TEST(MacDatagram, RepliesByByteThreeAndLength)
{
    struct Case {
        const char *hex;
        Reply::Kind kind;
    };
    const Case cases[] = {
        {"", Reply::Kind::Ignored},
        {"000000F9", Reply::Kind::Ignored},             // 4 bytes: ignored
        {"000000F900", Reply::Kind::Other},             // too short for a MAC
        {"000000F9025253000001", Reply::Kind::Reply},   // a MAC, no frame
        {"000000F7025253000001FD", Reply::Kind::Other}, // not a reply to a command
        {"FFFFFFF9025253000001FD0137009057", Reply::Kind::Reply},
    };
    for (const Case &c : cases) {
        const Reply r = ParseReply(QByteArray::fromHex(c.hex));
        EXPECT_EQ(r.kind, c.kind) << c.hex;
        if (r.kind == Reply::Kind::Reply) {
            EXPECT_EQ(r.mac, QByteArray::fromHex("025253000001")) << c.hex;
            EXPECT_EQ(r.frames, QByteArray::fromHex(c.hex).mid(10)) << c.hex;
        }
    }
}

TEST(MacDatagram, MacAsTyped)
{
    EXPECT_EQ(NormaliseMacText(QStringLiteral("00-CC-03-EA-F5-51")), QStringLiteral(":00:CC:03:EA:F5:51"));
    EXPECT_EQ(NormaliseMacText(QStringLiteral(":00:CC:03:EA:F5:51")), QStringLiteral(":00:CC:03:EA:F5:51"));
    EXPECT_EQ(NormaliseMacText(QStringLiteral("MAC")), QStringLiteral("MAC"));
    EXPECT_TRUE(MacTextUsable(QStringLiteral(":00:CC:03:EA:F5:51")));
    for (const char *bad : {"MAC", "", "                  ", ":00:CC:03:EA:F5", "00-CC-03-EA-F5-51"})
        EXPECT_FALSE(MacTextUsable(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(MacBytes(QStringLiteral(":00:cc:03:EA:F5:51")), QByteArray::fromHex("00CC03EAF551"));
    // Eighteen characters that are not six pairs of hex digits.
    EXPECT_FALSE(MacBytes(QStringLiteral(":00:CC:03:EA:F5:ZZ")));
    EXPECT_FALSE(MacBytes(QStringLiteral("-00:CC:03:EA:F5:51")));
}

TEST(MacDatagram, IpConfigurationData)
{
    const QString mac = QStringLiteral(":00:CC:03:EA:F5:51");
    EXPECT_EQ(IpConfigData(true, mac, QStringLiteral(":C0:A8:00:09"), QStringLiteral(":FF:FF:FF:00"),
                           QStringLiteral(":00:00:00:00")),
              QStringLiteral(":00:00:CC:03:EA:F5:51:C0:A8:00:09:FF:FF:FF:00:00:00:00:00:00"));
    // DHCP starts with 01; the addresses go as they are.
    EXPECT_TRUE(IpConfigData(false, mac, QStringLiteral(":0A:01:02:03"), QStringLiteral(":FF:00:00:00"),
                             QStringLiteral(":0A:01:02:FE"))
                    .startsWith(QStringLiteral(":01:00:CC")));
    // Without a MAC or an address, only the mode.
    EXPECT_EQ(IpConfigData(true, QStringLiteral("MAC"), QStringLiteral(":C0:A8:00:09"), QStringLiteral(":FF"),
                           QStringLiteral(":00")),
              QStringLiteral(":00"));
    EXPECT_EQ(IpConfigData(false, mac, QString(), QStringLiteral(":FF"), QStringLiteral(":00")),
              QStringLiteral(":01"));
}

TEST(MacDatagram, ConnectionInformation)
{
    struct Case {
        const char *hex;
        const char *text;
    };
    const Case cases[] = {
        {"04C0A800092711C0A8000977FE", "Interface : TCP, port: 10001\n\ravec ip: 192.168.0.9"},
        {"08C0A800092711C0A8000977FE", "Interface : UDP, port: 30718\n\ravec ip: 192.168.0.9"},
        {"02", "Interface : RS232"},
        {"00C0A80009", "Interface : aucune active"},
        {"", "Interface : aucune active"},
        // Short data: missing bytes count as 0, nothing is read past the data.
        {"04C0A8", "Interface : TCP, port: 0\n\ravec ip: 192.168.0.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConnectionInfoText(QByteArray::fromHex(c.hex)), QString::fromUtf8(c.text)) << c.hex;
    const ConnectionInfo info = DecodeConnectionInfo(QByteArray::fromHex("04C0A800092711C0A8000977FE"));
    EXPECT_EQ(info.interfaceName(), QStringLiteral("TCP"));
    EXPECT_EQ(info.tcpPort, 10001);
    EXPECT_EQ(info.udpAddress, QStringLiteral("192.168.0.9"));
}

} // namespace
