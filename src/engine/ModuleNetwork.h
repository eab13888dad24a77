#pragma once
// The serial-to-Ethernet modules of the IP readers between the reader discovery and the
// network setup.
//
// ModuleDirectory: what the discovery knows and shows of them (the MAC address the UDP
// configuration goes to, the MACs its search found, this computer's broadcast and own
// addresses, the modules' UDP port, the IP addresses of the reader table), implemented by
// the reader discovery.
//
// MacExchange: a command sent to the module of that MAC address by a UDP datagram and
// answered the same way, implemented by the network setup (the version readout over UDP and
// the echo test use it).
#include <QString>

#include "engine/Command.h"

namespace engine {

class ModuleDirectory {
public:
    virtual ~ModuleDirectory() = default;

    // The MAC address the UDP configuration goes to (eMac), as shown.
    virtual QString targetMac() const = 0;
    // Shows the MAC address and whether it can be used (an unusable one is light red).
    virtual void showTargetMac(const QString &mac, bool usable) = 0;
    // How many MAC addresses the last search found (lbMacs).
    virtual int macsFound() const = 0;
    // "scan": the search of the modules (bScanMac); "Scan IP" (bScanIP).
    virtual void ScanMacs() = 0;
    virtual void ScanIp() = 0;
    // The broadcast address the MAC datagrams go to: this computer's, narrowed to its own
    // /24 network when it is wider, confirmed by the technician when "Verif BroadCast" is
    // checked. Empty when there is none or the technician cancelled (the reason is logged).
    virtual QString ModuleBroadcastAddress() = 0;
    // This computer's own address.
    virtual QString LocalAddress() const = 0;
    // The UDP port of the modules (30718; tests and readerctl may use another).
    virtual quint16 modulePort() const = 0;
    // The IP reader at `oldAddress` is now at `newAddress`: the reader table and the
    // selected entry's label follow.
    virtual void ReaderAddressChanged(const QString &oldAddress, const QString &newAddress) = 0;
    // "Version auto": the readout after each synchronisation.
    virtual void setVersionAuto(bool on) = 0;
    virtual bool versionAuto() const = 0;
    // "Listage" (bDetect).
    virtual void Listage() = 0;
};

class MacExchange {
public:
    virtual ~MacExchange() = default;
    // Sends `command` in its plain reader frame (or protected, when the protection applies)
    // to the module of the target MAC address and returns the answer to it.
    virtual Answer SendByMac(const Command &command) = 0;
};

} // namespace engine
