// The UDP search for the modules of IP readers, against stand-in modules on the loopback:
// accepted and refused answers, answers of any length, duplicates.
#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <memory>
#include <vector>

#include "readers/ModuleSearch.h"

namespace {

// Modules listening on the wildcard address of a test port, each answering from its own
// loopback address with the datagrams it was given.
class FakeModules {
public:
    explicit FakeModules(quint16 port)
    {
        listener_.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress);
        // The lambda holds `this`, so the object must stay where it is while a search runs;
        // queries are only answered while Run lets Qt deliver readyRead.
        QObject::connect(&listener_, &QUdpSocket::readyRead, [this] { onQuery(); });
    }
    // Nothing is sent here: the module only stores its answers and sends them when a query comes
    // in, from a socket bound to `address` on a port the system picks (0), so the search sees that
    // address as the sender.
    void add(const QString &address, const std::vector<QByteArray> &answers)
    {
        auto socket = std::make_unique<QUdpSocket>();
        // A failed bind is reported with the address, and the module is kept either way.
        EXPECT_TRUE(socket->bind(QHostAddress(address), 0)) << address.toStdString();
        modules_.push_back({std::move(socket), answers});
    }
    int queries = 0;
    QByteArray lastQuery;

private:
    struct Module {
        std::unique_ptr<QUdpSocket> socket;
        std::vector<QByteArray> answers;
    };
    // Drains every pending query. For each one, each module sends all of its answers in order back
    // to the sender's address and port. With the single query of a search, the second module's two
    // identical answers therefore arrive as two datagrams.
    void onQuery()
    {
        while (listener_.hasPendingDatagrams()) {
            const QNetworkDatagram d = listener_.receiveDatagram();
            ++queries;
            lastQuery = d.data();
            for (Module &m : modules_)
                for (const QByteArray &a : m.answers)
                    m.socket->writeDatagram(a, d.senderAddress(), quint16(d.senderPort()));
        }
    }
    QUdpSocket listener_;
    std::vector<Module> modules_;
};

// Builds a zero-filled datagram of `length` bytes with byte 3 set to 0xF7 and the MAC copied into
// bytes 24 onward, stopping at the end of the datagram. With length 27 only bytes 24..26 get MAC
// octets; with length 5 no MAC byte fits. `length` must be at least 4, because byte 3 is always
// written.
QByteArray Answer(const QByteArray &mac, int length = 30)
{
    QByteArray a(length, '\0');
    a[3] = char(0xF7);
    for (int i = 0; i < mac.size() && 24 + i < length; ++i)
        a[24 + i] = mac[i];
    return a;
}

// Runs one search with a 1000 ms wait and keeps every answer passed to the callback. Run must
// return Done even when nothing answers.
std::vector<ModuleSearch::Answer> Search(quint16 port,
                                         const QString &broadcast = QStringLiteral("127.0.71.255"))
{
    std::vector<ModuleSearch::Answer> found;
    ModuleSearch::Request r;
    r.broadcast = broadcast;
    r.port = port;
    r.waitMs = 1000;
    EXPECT_EQ(ModuleSearch::Run(r, [&](const ModuleSearch::Answer &a) { found.push_back(a); }),
              ModuleSearch::Outcome::Done);
    return found;
}

// The expectations here are: exactly four bytes is refused, five is accepted, byte 3 must be 0xF7,
// and an empty datagram is refused. The query itself is four bytes with 0xF6 at byte 3.
TEST(ModuleSearch, AnswersAreRecognisedByByteThreeAndLength)
{
    EXPECT_FALSE(ModuleSearch::IsAnswer(QByteArray::fromHex("000000F7")));
    EXPECT_TRUE(ModuleSearch::IsAnswer(QByteArray::fromHex("000000F700")));
    EXPECT_FALSE(ModuleSearch::IsAnswer(QByteArray::fromHex("000000F600")));
    EXPECT_FALSE(ModuleSearch::IsAnswer(QByteArray()));
    EXPECT_EQ(ModuleSearch::Query(), QByteArray::fromHex("000000F6"));
}

TEST(ModuleSearch, MacFromBytes24To29WithoutReadingPastTheAnswer)
{
    const QByteArray mac = QByteArray::fromHex("00204A123456");
    EXPECT_EQ(ModuleSearch::MacText(Answer(mac)), QStringLiteral("00-20-4A-12-34-56"));
    EXPECT_EQ(ModuleSearch::MacText(Answer(mac, 40)), QStringLiteral("00-20-4A-12-34-56"));
    // Length 27 holds only bytes 24, 25 and 26, so the last three octets read as zero.
    EXPECT_EQ(ModuleSearch::MacText(Answer(mac, 27)), QStringLiteral("00-20-4A-00-00-00"));
    EXPECT_EQ(ModuleSearch::MacText(Answer(mac, 5)), QStringLiteral("00-00-00-00-00-00"));
    // Only the bytes held by the datagram itself are read, whatever lies after them.
    const QByteArray big = Answer(mac, 64);
    // The copy keeps 26 of the 64 bytes, so only MAC bytes 24 and 25 are visible, even though the
    // buffer behind them holds the full MAC.
    EXPECT_EQ(ModuleSearch::MacText(QByteArray(big.constData(), 26)), QStringLiteral("00-20-00-00-00-00"));
}

TEST(ModuleSearch, CollectsEveryModuleAndKeepsDuplicates)
{
    // Each test uses its own port (30971, 30972, 30973), so datagrams from one test cannot reach
    // another.
    const quint16 port = 30971;
    FakeModules modules(port);
    modules.add(QStringLiteral("127.0.250.4"), {Answer(QByteArray::fromHex("0220AA000001"))});
    modules.add(QStringLiteral("127.0.250.5"),
                {Answer(QByteArray::fromHex("0220AA000002")), Answer(QByteArray::fromHex("0220AA000002"))});
    // Refused: exactly four bytes, and a byte 3 that is not F7.
    modules.add(QStringLiteral("127.0.71.12"),
                {QByteArray::fromHex("000000F7"), QByteArray::fromHex("000000F60000")});
    // Short answers, of every length from 5 to 29 bytes.
    std::vector<QByteArray> shorts;
    for (int n = 5; n < 30; ++n)
        shorts.push_back(Answer(QByteArray::fromHex("0220AA0000FF"), n));
    modules.add(QStringLiteral("127.0.71.13"), shorts);

    const auto found = Search(port);
    EXPECT_EQ(modules.queries, 1);
    EXPECT_EQ(modules.lastQuery, QByteArray::fromHex("000000F6"));
    ASSERT_EQ(found.size(), 3u + shorts.size());
    int fromFirst = 0, fromSecond = 0, fromShort = 0;
    for (const auto &a : found) {
        if (a.address == QLatin1String("127.0.250.4")) {
            ++fromFirst;
            EXPECT_EQ(a.mac, QStringLiteral("02-20-AA-00-00-01"));
        } else if (a.address == QLatin1String("127.0.250.5")) {
            ++fromSecond;
            EXPECT_EQ(a.mac, QStringLiteral("02-20-AA-00-00-02"));
        } else if (a.address == QLatin1String("127.0.71.13")) {
            ++fromShort;
            // Keeps only the MAC octets whose offset 24+i lies inside the received length, then
            // formats them through a full-length Answer so the rest read as zero. A 26-byte answer
            // gives 02-20-00-00-00-00.
            QByteArray expected(6, '\0');
            for (int i = 0; i < 6 && 24 + i < a.length; ++i)
                expected[i] = QByteArray::fromHex("0220AA0000FF")[i];
            EXPECT_EQ(a.mac, ModuleSearch::MacText(Answer(expected))) << a.length;
        } else {
            // Any other sender fails the test, including the refused datagrams from 127.0.71.12.
            ADD_FAILURE() << "answer from " << a.address.toStdString();
        }
    }
    EXPECT_EQ(fromFirst, 1);
    EXPECT_EQ(fromSecond, 2);
    EXPECT_EQ(fromShort, int(shorts.size()));
}

TEST(ModuleSearch, NothingAnswersEndsWithNothing)
{
    // No fake modules listen on 30972, so nothing answers, and Search still expects Done.
    EXPECT_TRUE(Search(30972).empty());
}

TEST(ModuleSearch, LongAnswersAreTakenUpToTheReceiveSize)
{
    const quint16 port = 30973;
    FakeModules modules(port);
    modules.add(QStringLiteral("127.0.71.20"), {Answer(QByteArray::fromHex("0220AA000020"), 4000)});
    const auto found = Search(port);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].mac, QStringLiteral("02-20-AA-00-00-20"));
    // The 4000-byte answer is reported with length kReceiveSize, while its MAC is still read from
    // bytes 24 to 29.
    EXPECT_EQ(found[0].length, ModuleSearch::kReceiveSize);
}

} // namespace
