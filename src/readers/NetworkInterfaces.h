#pragma once
// The workstation's own network configuration as the discovery needs it: the interface
// list, the computer's name and address, and the broadcast address of an interface.
//
// The system's answers come through NetworkSystem so that tests can stand in for the
// machine's interfaces; NetworkSystem::system() reads the real ones (QNetworkInterface,
// QHostInfo).
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// One local network interface.
struct TInterfaceReseau {
    QString Adresse;                // IPv4 address, dotted
    QString Masque;                 // subnet mask, dotted
    QString Diffusion;              // broadcast address as the system reports it, dotted
    bool Active = false;            // the interface is up
    bool DiffusionPossible = false; // it can broadcast
    bool HorsBouclage = false;      // it is not a loopback interface
    // The system's name of the interface (lo, eth0, vt0...): the network guard decides by it
    // which interfaces the broadcast search may use.
    QString Nom;
};

inline constexpr int kInterfaceRecords = 21;
using InterfaceList = std::array<TInterfaceReseau, kInterfaceRecords>;

struct NetworkSystem {
    // One record per IPv4 address of each interface, in the system's order; nullopt when the
    // network layer cannot be queried.
    std::function<std::optional<QList<TInterfaceReseau>>()> interfaces;
    // The computer's name.
    std::function<QString()> computerName;
    // The IPv4 addresses of a host name, in the resolver's order.
    std::function<QStringList(const QString &host)> resolve;

    // The machine's own interfaces and resolver.
    static NetworkSystem system();
};

// Fills the records in order from the system's list (at most 21; the others stay empty).
// False only when the system's list cannot be had.
bool GetInterfaceList(InterfaceList &list, const NetworkSystem &system = NetworkSystem::system());

// The computer's name (at most 15 characters); empty on failure.
QString LocalComputerName(const NetworkSystem &system = NetworkSystem::system());

// The first IPv4 address of `host`, dotted; empty on failure. With an empty or blank name,
// this computer's own address: the first address of its own name that is not a loopback
// address, else the first address of an interface that is up and not a loopback, else the
// first address of its own name.
QString HostAddress(const QString &host, const NetworkSystem &system = NetworkSystem::system());

// The mask of the interface that holds `ip` (the last one when several do); empty when none.
QString InterfaceMask(const QString &ip, const NetworkSystem &system = NetworkSystem::system());

// The broadcast address of `ip` under `mask`, or empty when it cannot be computed. An empty
// ip means this computer's own address, whose mask then comes from its interface when none
// is given; otherwise a missing mask comes from the address class (A, B, C).
QString BroadcastAddress(const QString &ip, const QString &mask,
                         const NetworkSystem &system = NetworkSystem::system());

// The mask of the address class of `ip` ("255.0.0.0", "255.255.0.0", "255.255.255.0"), or
// empty for addresses outside the classes A to C (0, 127, 224 to 255) or not a number.
QString ClassMask(const QString &ip);

// The text of `ip` up to its third dot, followed by ".255": the /24 broadcast address.
QString Narrow24(const QString &ip);
