// The module's Telnet setup port, answered by the tool's prompt table through a Telnet
// client: the module moves to its new address and the reader answers there.
#include <gtest/gtest.h>

#include <QTcpSocket>

#include <libtelnet.h>

#include "SimHarness.h"
#include "TelnetScript.h"

using namespace simtest;

namespace {

// A Telnet client (terminal type "dumb") that answers every chunk with the script, typing
// the answer one character at a time.
class TelnetClient {
public:
    // Offers its terminal type (WILL TTYPE) and accepts the module's suppress-go-ahead (DO SGA).
    // Every byte the socket receives is passed to telnet_recv, which calls onEvent.
    explicit TelnetClient(TelnetScript &script) : script_(script)
    {
        // Static, so the table outlives the telnet_t it is handed to; the {-1, 0, 0} entry ends
        // it.
        static const telnet_telopt_t options[] = {
            {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
            {TELNET_TELOPT_SGA, TELNET_WONT, TELNET_DO},
            {-1, 0, 0},
        };
        // this comes back to onEvent as its user data.
        telnet_ = telnet_init(options, &TelnetClient::onEvent, 0, this);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray b = socket.readAll();
            telnet_recv(telnet_, b.constData(), size_t(b.size()));
        });
    }
    ~TelnetClient() { telnet_free(telnet_); }

    QTcpSocket socket;
    QStringList unanswered;

private:
    // SEND events carry the bytes libtelnet wants written (negotiation replies and escaped data).
    // DATA events carry the module's text with Telnet commands removed, and each such chunk is
    // answered whole.
    static void onEvent(telnet_t *t, telnet_event_t *ev, void *self)
    {
        auto *c = static_cast<TelnetClient *>(self);
        switch (ev->type) {
        case TELNET_EV_SEND:
            c->socket.write(ev->data.buffer, qint64(ev->data.size));
            // Flushing at once sends each typed character in its own write instead of batching it
            // with the next.
            c->socket.flush();
            break;
        case TELNET_EV_TTYPE:
            // Answers the module's SB TTYPE SEND with IS "dumb".
            if (ev->ttype.cmd == TELNET_TTYPE_SEND)
                telnet_ttype_is(t, "dumb");
            break;
        case TELNET_EV_DATA: {
            const QByteArray chunk(ev->data.buffer, qsizetype(ev->data.size));
            const QByteArray answer = c->script_.answer(chunk);
            // A chunk in which the script found no prompt is kept, so the test can report it.
            if (answer.isEmpty())
                c->unanswered << QString::fromLatin1(chunk);
            // Each character goes through telnet_send on its own, so each one produces its own
            // SEND event and write.
            for (char ch : answer)
                telnet_send(t, &ch, 1);
            break;
        }
        default:
            break;
        }
    }

    TelnetScript &script_;
    telnet_t *telnet_ = nullptr;
};

// Tells whether anything accepts a TCP connection at address:port. The pump waits until the
// connect succeeds or is refused, and a connect still pending when pump stops counts as not
// listening.
bool listens(const QString &address, quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress(address), port);
    pump([&] {
        return s.state() == QAbstractSocket::ConnectedState || s.state() == QAbstractSocket::UnconnectedState;
    });
    return s.state() == QAbstractSocket::ConnectedState;
}

} // namespace

TEST(TelnetLink, SetupMenuMovesTheModuleToItsNewAddress)
{
    sim::FleetOptions o = fleetOptions("127.0.52.2");
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
    bool restarted = false;
    // reader(1) is the reader at the fleet's first address, the one the Telnet client reaches.
    QObject::connect(fleet.reader(1), &sim::ReaderHost::moduleRestarted, [&] { restarted = true; });

    TelnetScript script;
    script.network = true;
    script.serial = true;
    const quint8 ip[4] = {127, 0, 52, 20};
    std::copy(ip, ip + 4, script.octets);
    // Eight host bits, which the script types at the netmask prompt because fixed defaults to
    // true.
    script.hostBits = 8;
    script.baud = "57600";
    TelnetClient client(script);
    client.socket.connectToHost(QHostAddress("127.0.52.2"), 9999);
    // The module saves, closes the connection and restarts.
    ASSERT_TRUE(pump([&] { return restarted; }, 10000)) << script.prompts.join("|").toStdString();
    EXPECT_EQ(client.socket.state(), QAbstractSocket::UnconnectedState);
    // Three times because the script answers this prompt with 0 (network part), then with 1 once
    // the address is typed (serial part), then with 9 once the baud rate is typed.
    EXPECT_EQ(script.prompts.count("Change Setup:"), 3);
    EXPECT_TRUE(client.unanswered.isEmpty()) << client.unanswered.join("|").toStdString();

    // The reader answers on its new address, and no longer on the old one.
    TcpTool t;
    ASSERT_TRUE(t.connectTo(QHostAddress("127.0.52.20")));
    EXPECT_EQ(ToolSide::status(t.ask(0, 0x54)), 0x90);
    // 10001 is the port the menu shows as Port No, here at the old address.
    EXPECT_FALSE(listens("127.0.52.2", 10001));
    EXPECT_EQ(fleet.reader(1)->state()["address"].toString(), "127.0.52.20");
    EXPECT_TRUE(fleet.execute("list").contains("address=127.0.52.20"));
}

TEST(TelnetLink, WrongBaudRateUntilTheSerialPartIsSet)
{
    sim::FleetOptions o = fleetOptions("127.0.52.30");
    sim::Fleet fleet;
    QString error;
    ASSERT_TRUE(fleet.start(o, &error)) << error.toStdString();
    sim::ModuleConfig m = fleet.reader(1)->core().module();
    m.channel.baud = 9600;
    // The module's serial rate now differs from the one the reader side uses, so frames through it
    // are garbled until the Telnet dialogue sets 57600.
    fleet.reader(1)->core().applyModuleSettings(m);

    TcpTool t;
    ASSERT_TRUE(t.connectTo(QHostAddress("127.0.52.30")));
    EXPECT_FALSE(t.exchange(t.tool.command(0, 0x54), 300)); // the module garbles the frames
    t.socket.abort();

    bool restarted = false;
    // Connected only now, so only a restart that follows the Telnet dialogue sets the flag.
    QObject::connect(fleet.reader(1), &sim::ReaderHost::moduleRestarted, [&] { restarted = true; });
    TelnetScript script; // the "Xport 57600" shortcut: serial part only
    // With network off, the script answers 1 and then 9 at the two Change Setup prompts, and types
    // its default baud 57600.
    script.network = false;
    script.serial = true;
    TelnetClient client(script);
    client.socket.connectToHost(QHostAddress("127.0.52.30"), 9999);
    ASSERT_TRUE(pump([&] { return restarted; }, 10000));
    TcpTool again;
    ASSERT_TRUE(again.connectTo(QHostAddress("127.0.52.30")));
    EXPECT_EQ(ToolSide::status(again.ask(0, 0x54)), 0x90);
}
