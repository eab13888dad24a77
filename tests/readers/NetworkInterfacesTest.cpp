// The workstation's interfaces as the discovery sees them: broadcast addresses, the class
// rule and the mask of the computer's own interface, the computer's own address.
#include <gtest/gtest.h>

#include "readers/NetworkInterfaces.h"

namespace {

// Returns an active record; `loopback` clears both DiffusionPossible and HorsBouclage, and
// otherwise both are set.
TInterfaceReseau Nic(const QString &name, const QString &address, const QString &mask, bool loopback = false)
{
    TInterfaceReseau r;
    r.Nom = name;
    r.Adresse = address;
    r.Masque = mask;
    r.Active = true;
    r.DiffusionPossible = !loopback;
    r.HorsBouclage = !loopback;
    return r;
}

// A workstation whose name resolves to `own` and whose interfaces are `nics`.
NetworkSystem Machine(const QStringList &own, const QList<TInterfaceReseau> &nics)
{
    NetworkSystem s;
    // Always returns an engaged optional, so GetInterfaceList sees a working network layer.
    // FailsWithoutNetworkLayer swaps in an empty one.
    s.interfaces = [nics] { return std::optional<QList<TInterfaceReseau>>(nics); };
    // The 24-character name lets CutTo15Characters check the truncation.
    s.computerName = [] { return QStringLiteral("POSTE-TECHNICIEN-ATELIER"); };
    // Only two names resolve: the computer's own name gives `own`, and "lecteur-accueil" gives
    // 10.1.2.3. Every other name gives an empty list, which HostAddress turns into an empty
    // string.
    s.resolve = [own](const QString &host) {
        if (host == QLatin1String("POSTE-TECHNICIEN-ATELIER"))
            return own;
        if (host == QLatin1String("lecteur-accueil"))
            return QStringList{QStringLiteral("10.1.2.3")};
        return QStringList();
    };
    return s;
}

// An empty `mask` means the class rule decides; an empty `expected` means no broadcast address
// comes out.
struct BroadcastCase {
    const char *ip;
    const char *mask;
    const char *expected;
};

class BroadcastAddressTest : public ::testing::TestWithParam<BroadcastCase> {};

TEST_P(BroadcastAddressTest, FromAddressAndMask)
{
    const BroadcastCase c = GetParam();
    // No own address and no interfaces, so only the given address and mask count.
    const NetworkSystem machine = Machine({}, {});
    EXPECT_EQ(BroadcastAddress(QString::fromLatin1(c.ip), QString::fromLatin1(c.mask), machine),
              QString::fromLatin1(c.expected))
        << c.ip << " / " << c.mask;
}

INSTANTIATE_TEST_SUITE_P(Cases, BroadcastAddressTest,
                         ::testing::Values(BroadcastCase{"192.168.1.20", "", "192.168.1.255"},
                                           BroadcastCase{"10.1.2.3", "", "10.255.255.255"},
                                           BroadcastCase{"172.16.5.9", "255.255.255.0", "172.16.5.255"},
                                           BroadcastCase{"172.20.3.4", "", "172.20.255.255"},
                                           BroadcastCase{"8.8.8.8", "255.255.0.0", "8.8.255.255"},
                                           BroadcastCase{"127.0.0.5", "", ""},
                                           BroadcastCase{"0.1.2.3", "", ""},
                                           BroadcastCase{"224.0.0.1", "", ""},
                                           BroadcastCase{"240.1.1.1", "", ""},
                                           BroadcastCase{"126.1.1.1", "", "126.255.255.255"},
                                           BroadcastCase{"128.1.1.1", "", "128.1.255.255"},
                                           BroadcastCase{"223.1.1.1", "", "223.1.1.255"},
                                           // The first octet is taken modulo 256.
                                           BroadcastCase{"448.1.1.1", "", "192.1.1.255"},
                                           BroadcastCase{"nodots", "", ""}, BroadcastCase{"a.b.c.d", "", ""},
                                           // The mask running out of octets ends the result.
                                           BroadcastCase{"10.1.2.3", "255.255", "10.1"}));

TEST(BroadcastAddress, OwnAddressTakesTheMaskOfItsInterface)
{
    const NetworkSystem machine =
        Machine({QStringLiteral("172.20.3.4")},
                {Nic("eth0", "172.20.3.4", "255.255.252.0"), Nic("eth1", "192.168.1.7", "255.255.255.0")});
    EXPECT_EQ(BroadcastAddress(QString(), QString(), machine), QStringLiteral("172.20.3.255"));
    // A given mask wins; an address given explicitly never looks at the interfaces.
    EXPECT_EQ(BroadcastAddress(QString(), QStringLiteral("255.255.0.0"), machine),
              QStringLiteral("172.20.255.255"));
    // The same address given explicitly falls back to class B, although eth0 carries a narrower
    // mask.
    EXPECT_EQ(BroadcastAddress(QStringLiteral("172.20.3.4"), QString(), machine),
              QStringLiteral("172.20.255.255"));
}

TEST(BroadcastAddress, OwnAddressWithoutInterfaceMaskFallsBackToTheClass)
{
    const NetworkSystem machine = Machine({QStringLiteral("10.0.5.1")}, {});
    EXPECT_EQ(BroadcastAddress(QString(), QString(), machine), QStringLiteral("10.255.255.255"));
}

TEST(BroadcastAddress, LaterInterfaceWithTheSameAddressWins)
{
    const NetworkSystem machine =
        Machine({}, {Nic("a", "192.168.4.2", "255.255.0.0"), Nic("b", "192.168.4.2", "255.255.255.128")});
    // Both records match the address and the later mask is expected, so the lookup goes on past
    // the first match.
    EXPECT_EQ(InterfaceMask(QStringLiteral("192.168.4.2"), machine), QStringLiteral("255.255.255.128"));
}

TEST(HostAddress, NamedHostAndOwnAddress)
{
    // The own name resolves to a loopback address first and a real one second.
    const NetworkSystem machine = Machine({QStringLiteral("127.0.1.1"), QStringLiteral("192.168.10.7")},
                                          {Nic("eth0", "192.168.10.7", "255.255.255.0")});
    EXPECT_EQ(HostAddress(QStringLiteral("lecteur-accueil"), machine), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(HostAddress(QStringLiteral("inconnu"), machine), QString());
    // The own name: the first address that is not the loopback.
    EXPECT_EQ(HostAddress(QString(), machine), QStringLiteral("192.168.10.7"));
    // A name made only of spaces counts as no name, so it means the own computer.
    EXPECT_EQ(HostAddress(QStringLiteral("   "), machine), QStringLiteral("192.168.10.7"));
}

TEST(HostAddress, OwnNameOnTheLoopbackOnlyTakesTheFirstRealInterface)
{
    const NetworkSystem machine =
        Machine({QStringLiteral("127.0.1.1")},
                {Nic("lo", "127.0.0.1", "255.0.0.0", true), Nic("eth0", "192.168.10.7", "255.255.255.0")});
    // The only resolved address is on the loopback, so the address of the first interface that is
    // not the loopback is taken instead.
    EXPECT_EQ(HostAddress(QString(), machine), QStringLiteral("192.168.10.7"));
    const NetworkSystem isolated =
        Machine({QStringLiteral("127.0.1.1")}, {Nic("lo", "127.0.0.1", "255.0.0.0", true)});
    // With no such interface, the loopback address that the name resolved to is returned as it is.
    EXPECT_EQ(HostAddress(QString(), isolated), QStringLiteral("127.0.1.1"));
}

TEST(ComputerName, CutTo15Characters)
{
    // Keeps the first 15 characters of "POSTE-TECHNICIEN-ATELIER".
    EXPECT_EQ(LocalComputerName(Machine({}, {})), QStringLiteral("POSTE-TECHNICIE"));
}

TEST(InterfaceList, FillsRecordsInOrderAndAtMost21)
{
    QList<TInterfaceReseau> nics;
    // 25 interfaces are offered; list[20] is the last one checked and is expected to be the 21st
    // offered, eth20.
    for (int i = 0; i < 25; ++i)
        nics << Nic(QStringLiteral("eth%1").arg(i), QStringLiteral("10.0.%1.1").arg(i),
                    QStringLiteral("255.255.255.0"));
    InterfaceList list;
    ASSERT_TRUE(GetInterfaceList(list, Machine({}, nics)));
    EXPECT_EQ(list[0].Adresse, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(list[20].Adresse, QStringLiteral("10.0.20.1"));

    InterfaceList few;
    ASSERT_TRUE(GetInterfaceList(few, Machine({}, {nics[3]})));
    EXPECT_EQ(few[0].Nom, QStringLiteral("eth3"));
    // Records after the ones filled stay blank.
    EXPECT_TRUE(few[1].Adresse.isEmpty());
}

TEST(InterfaceList, FailsWithoutNetworkLayer)
{
    NetworkSystem none = Machine({}, {});
    none.interfaces = [] { return std::optional<QList<TInterfaceReseau>>(); };
    InterfaceList list;
    EXPECT_FALSE(GetInterfaceList(list, none));
}

TEST(InterfaceList, SystemListHasTheLoopback)
{
    InterfaceList list;
    ASSERT_TRUE(GetInterfaceList(list));
    bool loopback = false;
    for (const TInterfaceReseau &r : list)
        if (r.Adresse == QLatin1String("127.0.0.1")) {
            loopback = true;
            EXPECT_FALSE(r.HorsBouclage);
            EXPECT_TRUE(r.Active);
            EXPECT_EQ(r.Masque, QStringLiteral("255.0.0.0"));
        }
    EXPECT_TRUE(loopback);
}

TEST(Narrow24, KeepsThreeOctets)
{
    EXPECT_EQ(Narrow24(QStringLiteral("10.0.5.1")), QStringLiteral("10.0.5.255"));
    EXPECT_EQ(Narrow24(QStringLiteral("172.20.3.4")), QStringLiteral("172.20.3.255"));
}

} // namespace
