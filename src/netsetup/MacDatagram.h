#pragma once
// The datagrams of the modules' UDP port that name a module by its MAC address, and the
// texts of the "UDP client" tab around them. Pure functions.
//
//   request  00 00 00 F8, the target MAC (6 bytes), the reader frame
//   reply    any 3 bytes, F9, the MAC of the answering module, the reader's answer frame(s)
//
// The reader frame of a request is in its plain form: FD, the reader address, INS, P1, P2,
// P3, the data and a check byte that complements the 8-bit sum of all the bytes before it
// (no byte stuffing; P3 need not be the data length).
#include <QByteArray>
#include <QString>

#include <optional>

namespace netsetup::MacDatagram {

inline constexpr quint16 kModulePort = 30718;
inline constexpr int kHeaderSize = 4;
inline constexpr int kMacSize = 6;
inline constexpr int kReceiveSize = 2048;
// The exchange waits for its answer until this many milliseconds have passed since the send.
inline constexpr int kExchangeWindowMs = 1999;
inline constexpr quint8 kRequest = 0xF8;
inline constexpr quint8 kReply = 0xF9;

// The complement of the 8-bit sum of the bytes.
quint8 CheckByte(const QByteArray &bytes);
// FD, address, INS, P1, P2, P3, data, check byte.
QByteArray PlainFrame(quint8 address, quint8 ins, quint8 p1, quint8 p2, quint8 p3, const QByteArray &data);
// 00 00 00 F8 followed by the payload (the MAC, then the reader frame).
QByteArray Request(const QByteArray &payload);

struct Reply {
    enum class Kind {
        Ignored, // 4 bytes or fewer: nothing to say about it
        Reply,   // byte 3 is F9 and a whole MAC follows
        Other    // anything else: not a reply to a command
    };
    Kind kind = Kind::Ignored;
    QByteArray mac;    // Reply: bytes 4 to 9
    QByteArray frames; // Reply: from byte 10 on
};
// Reads a received datagram; never reads past it.
Reply ParseReply(const QByteArray &datagram);
// The datagram is the reply of the module of `mac` (six bytes) to a command: its answer
// frames may be taken. Any other datagram must not be.
bool IsReplyOf(const Reply &reply, const QByteArray &mac);

// --- The MAC address as typed in eMac
// A 17-character text in the dash form (00-CC-03-EA-F5-51) becomes the colon form with a
// leading colon (:00:CC:03:EA:F5:51); any other text is kept.
QString NormaliseMacText(const QString &text);
// A MAC text can be used when it is not "MAC", not blank and has exactly 18 characters.
bool MacTextUsable(const QString &text);
// The six bytes of a usable colon-form MAC text; nothing when it does not hold six pairs of
// hex digits.
std::optional<QByteArray> MacBytes(const QString &text);

// The data of the IP configuration frame (A9 03 00 20) as colon-hex: ":00" for a fixed
// address or ":01" for DHCP, then, when the MAC is longer than 16 characters and the three
// address texts are not empty, the MAC, the address, the mask, the gateway and ":00";
// doubled colons made single.
QString IpConfigData(bool fixed, const QString &mac, const QString &ipHex, const QString &maskHex,
                     const QString &gatewayHex);

// The connection information (answer data of AC 01): the active interface (2 serial, 4 TCP,
// 8 UDP, anything else none) and the TCP and UDP addresses with their ports.
struct ConnectionInfo {
    int interface = 0;
    QString tcpAddress;
    int tcpPort = 0;
    QString udpAddress;
    int udpPort = 0;
    // "RS232", "TCP", "UDP" or "" (none active).
    QString interfaceName() const;
};
ConnectionInfo DecodeConnectionInfo(const QByteArray &data);

// The text of the connection information: the active interface with
// its port and address ("Interface : TCP, port: 10001\n\ravec ip: 192.168.0.9").
QString ConnectionInfoText(const QByteArray &data);

} // namespace netsetup::MacDatagram
