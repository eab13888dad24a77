#pragma once
// The setup menu the serial-to-Ethernet module serves on its Telnet port, as plain text in
// and out (the Telnet option layer is TelnetSession's). Each prompt is printed on its own,
// and the next one only once the answer has come in, so every chunk the client receives
// holds one prompt. Answers may be typed ahead: an address question takes four lines (an
// empty first line keeps the whole address), "DisConnTime" two.
//
// Menu: 0 server settings (IP address, gateway, netmask host bits, DNS, Telnet password,
// DHCP name, DHCP FQDN), 1 channel settings (baud rate ... SendChar 2), 7 defaults,
// 8 exit without save, 9 save and exit (the module then restarts with the new settings).
// Anything else prints "unrecognized" and waits for Enter.
#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <vector>

#include "sim/core/ModuleConfig.h"

namespace sim {

class TelnetMenu {
public:
    struct Result {
        QByteArray output;
        bool close = false;
        std::optional<ModuleConfig> saved; // set by "9": apply and restart
    };

    explicit TelnetMenu(const ModuleConfig &config);

    QByteArray greeting() const;
    // Typed characters (Telnet options already removed).
    Result input(const QByteArray &text);
    const ModuleConfig &edited() const { return cfg_; }
    bool closed() const { return step_ == Step::Closed; }

private:
    enum class Step {
        WaitEnter,
        Menu,
        Unrecognized,
        ServerIp,
        ServerGateway,
        ServerGatewayIp,
        ServerNetmask,
        ServerDns,
        ServerDnsIp,
        ServerPassword,
        ServerPasswordText,
        ServerDhcpName,
        ServerDhcpNameText,
        ServerFqdn,
        ChBaud,
        ChIfMode,
        ChFlow,
        ChPort,
        ChConnect,
        ChModem,
        ChRing,
        ChAutoIncrement,
        ChRemoteIp,
        ChRemotePort,
        ChDisconnMode,
        ChFlush,
        ChDisconnTime,
        ChSendChar1,
        ChSendChar2,
        Closed
    };

    void line(const QByteArray &text, Result &r);
    void serverLine(const QByteArray &text, Result &r);
    void channelLine(const QByteArray &text, Result &r);
    void go(Step step, Result &r);
    QByteArray prompt(Step step) const;
    QByteArray menuText() const;
    // Collects an address answer (four lines, an empty or invalid one keeping its octet);
    // true once complete. With emptyKeepsAll an empty first line keeps the whole address.
    bool collectAddress(const QByteArray &text, quint32 &ip, bool emptyKeepsAll = true);

    ModuleConfig cfg_;
    ModuleConfig original_;
    Step step_ = Step::WaitEnter;
    QByteArray partial_;
    std::vector<QByteArray> collected_;
};

} // namespace sim
