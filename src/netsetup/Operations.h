#pragma once
// The jobs of the network setup as the window and readerctl run them: typed inputs, and a
// result that is a success only when the reader (or its module) confirmed each step of the
// job, with the French reason of a failure and the job's data.
#include <QByteArray>
#include <QString>

#include "engine/Command.h"
#include "engine/Verdict.h"
#include "netsetup/MacDatagram.h"

namespace netsetup {

// Where the datagrams of a command go: the module named by its MAC address, on a broadcast
// address.
struct UdpTarget {
    QByteArray mac; // six bytes
    // The broadcast address the datagrams go to; empty: this computer's (confirmed by the
    // technician when "Verif BroadCast" is checked).
    QString broadcast;
    // The modules' UDP port; 0: the usual one (ModuleDirectory::modulePort).
    quint16 port = 0;
};

// One command to a reader by the MAC address of its module, and its answer.
struct UdpReply : engine::Verdict {
    engine::Answer answer;
};

// The IP settings given to a reader: a fixed address with its mask and gateway, or DHCP.
struct IpSettings {
    bool fixed = true;
    QString address; // dotted decimal
    QString mask;
    QString gateway;
};

// The IP configuration by MAC address: the configuration frame (A9 03 00 20), then the
// reader's restart that applies it, then the ping of a fixed address.
struct IpConfigResult : engine::Verdict {
    QString config;      // the data sent, colon-hex
    UdpReply init;       // "2. Init Com°" (when the job ran it)
    UdpReply sent;       // the configuration frame
    UdpReply reboot;     // the restart
    bool pinged = false; // the new fixed address answered the ping after the restart
};

// The connection information (AC 01) after "2. Init Com°".
struct ConnectionInfoResult : engine::Verdict {
    UdpReply init;
    UdpReply info;
    MacDatagram::ConnectionInfo decoded;
    // "Interface : TCP, port: 10001\n\ravec ip: 192.168.0.9"
    QString text;
};

// The Telnet setup of the module of an older IP reader ("Config Xport").
struct XportRequest {
    QString current;      // the module's address now
    bool network = false; // the network part: a new address (newAddress) or automatic addressing
    bool fixed = false;
    QString newAddress; // with `fixed`
    int hostBits = 8;   // with `fixed`: 24, 16 or 8 (class A, B, C)
    QString baud;       // the serial speed to set; empty: unchanged
    quint16 telnetPort = 9999;
};

struct XportResult : engine::Verdict {
    // The module's address after the setup (the new fixed one, or the current one).
    QString address;
    bool networkDone = false; // the network answers were typed
    bool serialDone = false;  // the baud rate was typed
    bool saved = false;       // "9" (save and exit) was typed and the module closed the session
    bool reached = false;     // the module answered at `address` after its restart
};

} // namespace netsetup
