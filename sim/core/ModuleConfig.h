#pragma once
// Settings of the serial-to-Ethernet module built into an IP reader: its MAC and IP
// parameters (set by the IP configuration frame or the Telnet setup menu) and the channel
// parameters of its serial side (shown and changed only through the Telnet menu).
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace sim {

// The serial side of the module (the reader speaks 57600 bit/s; any other baud rate
// garbles every frame between the network and the reader).
struct ChannelSettings {
    int baud = 57600;
    // The data port as the module shows it in its menu (the simulator may listen elsewhere).
    int port = 10001;
    QString ifMode = "4C";
    QString flow = "00";
    QString connectMode = "C0";
    QString modemEscape = "Y";
    QString showRingAddress = "Y";
    QString autoIncrement = "N";
    quint32 remoteIp = 0;
    int remotePort = 0;
    QString disconnMode = "00";
    QString flushMode = "00";
    QString disconnTime = "00:00";
    QString sendChar1 = "00";
    QString sendChar2 = "00";
};

struct ModuleConfig {
    static constexpr int kReaderBaud = 57600;

    QByteArray mac = QByteArray(6, '\0');
    quint32 ip = 0;
    quint32 mask = 0xFFFFFF00u;
    quint32 gateway = 0;
    quint32 dns = 0;
    bool dhcp = false;
    // Host-part bits as the Telnet menu shows them (0 = the class default).
    int hostBits = 8;
    bool telnetPasswordSet = false;
    QString dhcpName;
    bool dhcpFqdn = false;
    ChannelSettings channel;

    // Configuration page 6: mode, MAC, IP, mask, gateway (19 bytes).
    QByteArray networkPage() const;
    // Applies the 20 data bytes of the IP configuration frame (mode, MAC, IP, mask, gateway,
    // 0x00); nullopt when fewer than 19 bytes are given.
    static std::optional<ModuleConfig> fromIpConfigFrame(const QByteArray &data, const ModuleConfig &base);

    // Mask for a host-bit count (0: the class default of `ip`).
    static quint32 maskForHostBits(quint32 ip, int hostBits);
    static int hostBitsForMask(quint32 mask);
    quint32 broadcast() const { return ip | ~mask; }
    // Whether a datagram addressed to `destination` reaches this module: its own address,
    // its subnet broadcast, the limited broadcast, or (on loopback) 127.255.255.255.
    bool receivesDestination(quint32 destination) const;
    // Whether the module answers a sender: on its own subnet, or any loopback sender for a
    // module on loopback. Keeps answers away from any network the module is not on.
    bool answersSender(quint32 sender) const;
    bool linkUsable() const { return channel.baud == kReaderBaud; }

    QHostAddress address() const { return QHostAddress(ip); }
    QString macText(char separator = ':') const;
};

QString DottedQuad(quint32 ip);
std::optional<QByteArray> ParseMac(const QString &text);

} // namespace sim
