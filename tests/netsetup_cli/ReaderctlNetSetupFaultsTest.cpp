// readerctl udp, xport and server against a reader that refuses the job's key command and
// one that stays silent, and against modules whose Telnet dialogue never ends as it should:
// every such run exits 1 with a French line naming what failed, and prints no success.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

#include "support/Wait.h"
#include "support/WindowTest.h"

namespace {

using testsupport::waitUntil;

struct Result {
    int exit = -1;
    QString out;
    QString err;
};

// Runs readerctl while this process's event loop keeps the virtual readers answering.
Result Readerctl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(READERDESK_BIN_DIR "/readerctl"), args);
    Result r;
    if (!waitUntil([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("readerctl did not end");
        return r;
    }
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

std::string Show(const Result &r)
{
    return QStringLiteral("exit %1\n--- out\n%2\n--- err\n%3").arg(r.exit).arg(r.out, r.err).toStdString();
}

// --- UDP jobs: the reader refuses (status 53) or ignores their key command.
struct UdpCase {
    const char *name;
    QStringList args;   // after "udp"
    const char *ins;    // the key command's instruction, as the fault and the reason name it
    const char *fault;  // status53 or noanswer
    const char *reason; // in the French line on stderr
};

TEST(ReaderctlNetSetupFaults, UdpJobsFailOnTheirKeyCommand)
{
    const UdpCase cases[] = {
        {"send refused",
         {"send", ":37:00:02:00"},
         "0x37",
         "status53",
         "le lecteur a répondu par une erreur : "},
        {"send silent", {"send", ":37:00:02:00"}, "0x37", "noanswer", "pas de réponse udp de "},
        {"ipconfig refused",
         {"ipconfig", "--dhcp"},
         "0xA9",
         "status53",
         "configuration IP : le lecteur a répondu par une erreur : "},
        {"ipconfig silent",
         {"ipconfig", "--dhcp"},
         "0xA9",
         "noanswer",
         "configuration IP : pas de réponse udp de "},
        {"info refused",
         {"info"},
         "0xAC",
         "status53",
         "info connexion : le lecteur a répondu par une erreur : "},
        {"info silent", {"info"}, "0xAC", "noanswer", "info connexion : pas de réponse udp de "},
    };
    quint16 port = 32171;
    int net = 171;
    for (const UdpCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = QStringLiteral("127.0.%1.2").arg(net);
        const auto fleet = testsupport::StartFleet(first, [port](sim::FleetOptions &o) {
            o.host.udpPort = port;
            o.broadcastListener = true;
        });
        ASSERT_EQ(fleet->execute(
                      QStringLiteral("fault 1 %1 on %2").arg(QLatin1String(c.fault), QLatin1String(c.ins))),
                  QStringLiteral("ok"));
        QStringList args = QStringList{QStringLiteral("udp")} + c.args;
        args << "--mac"
             << "02-52-53-00-00-01"
             << "--udp-port" << QString::number(port) << "--broadcast"
             << QStringLiteral("127.0.%1.255").arg(net);
        const Result r = Readerctl(args);
        EXPECT_EQ(r.exit, 1) << Show(r);
        EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : ") + QString::fromUtf8(c.reason))) << Show(r);
        // The reason names the command that failed.
        const QString ins = QString::fromLatin1(c.ins).mid(2).toUpper();
        EXPECT_TRUE(r.err.contains(QStringLiteral("à la commande $") + ins)) << Show(r);
        EXPECT_FALSE(r.out.contains(QStringLiteral("Interface :"))) << Show(r);
        ++port;
        ++net;
    }
}

// --- The Telnet setup against a module that does not go through its dialogue.

// A module's setup port as a test peer: it prints its first prompt, then behaves as
// `onAnswer` says each time the tool types a line.
class FakeModule {
public:
    // What the module does on the tool's n-th line (from 1).
    using Behaviour = std::function<void(QTcpSocket &, int line)>;

    bool listen(const QString &address, Behaviour onLine, bool greet = true)
    {
        onLine_ = std::move(onLine);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, greet] {
            QTcpSocket *s = server_.nextPendingConnection();
            if (!s)
                return;
            if (greet)
                s->write("\r\nSerial-to-Ethernet module\r\nPress Enter for Setup Mode ");
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                const QByteArray bytes = s->readAll();
                for (char ch : bytes)
                    if (ch == '\r' && s->state() == QAbstractSocket::ConnectedState)
                        onLine_(*s, ++lines_);
            });
        });
        return server_.listen(QHostAddress(address), 0);
    }
    quint16 port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
    Behaviour onLine_;
    int lines_ = 0;
};

const QByteArray kMenu =
    "\r\nChange Setup:\r\n  0 Server\r\n  1 Channel 1\r\n  9 Save and exit    Your choice ? ";

struct XportCase {
    const char *name;
    QStringList options; // what to configure
    bool greet;
    FakeModule::Behaviour behaviour;
    const char *reason;
};

TEST(ReaderctlNetSetupFaults, XportFailsUnlessTheDialogueEnds)
{
    const XportCase cases[] = {
        // The session drops in the middle: the baud rate was never typed, nothing was saved
        // (the module still answers on its data port afterwards).
        {"dropped",
         {"--baud", "57600"},
         true,
         [](QTcpSocket &s, int line) {
             if (line == 1)
                 s.write(kMenu);
             else
                 s.abort();
         },
         "le module a coupé la session Telnet avant la fin du dialogue (vitesse non tapée)"},
        // Prompts the table does not know, then the module hangs up.
        {"unexpected then closed",
         {"--dhcp"},
         true,
         [](QTcpSocket &s, int) {
             s.write("\r\nWelcome to the new firmware, type HELP > ");
             s.disconnectFromHost();
         },
         "après un texte inattendu : « Welcome to the new firmware, type HELP > »"},
        // Prompts the table does not know, and the module waits.
        {"unexpected and waiting",
         {"--new-ip", "127.0.190.9"},
         true,
         [](QTcpSocket &s, int) { s.write("\r\nWelcome to the new firmware, type HELP > "); },
         "le module a posé une question inattendue (« Welcome to the new firmware, type HELP > »)"},
        // The module takes the connection and never says a word.
        {"silent",
         {"--new-ip", "127.0.190.9", "--baud", "9600"},
         false,
         [](QTcpSocket &, int) {},
         "le module ne répond plus dans le menu Telnet"},
    };
    int net = 181;
    for (const XportCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString address = QStringLiteral("127.0.%1.2").arg(net++);
        // The reader behind the module answers on its data port all along.
        const auto fleet = testsupport::StartFleet(address);
        FakeModule module;
        ASSERT_TRUE(module.listen(address, c.behaviour, c.greet));
        const Result r =
            Readerctl(QStringList{"--ip", address, "xport", "--telnet-port", QString::number(module.port())} +
                      c.options);
        EXPECT_EQ(r.exit, 1) << Show(r);
        EXPECT_TRUE(r.err.contains(QStringLiteral("readerctl : configuration xport : "))) << Show(r);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << Show(r);
        EXPECT_FALSE(r.out.contains(QStringLiteral("joignable"))) << Show(r);
        EXPECT_FALSE(r.err.contains(QStringLiteral("Configuration xport terminée."))) << Show(r);
        // The module was not reconfigured.
        EXPECT_EQ(fleet->reader(1)->address().toString(), address);
    }

    // No module at all.
    const Result refused = Readerctl({"--ip", "127.0.189.77", "xport", "--baud", "57600"});
    EXPECT_EQ(refused.exit, 1) << Show(refused);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("connexion Telnet impossible à 127.0.189.77")))
        << Show(refused);
    EXPECT_TRUE(refused.out.isEmpty()) << Show(refused);
}

// --- Server mode: a command to the connected reader that refuses or ignores it.
struct ServerCase {
    const char *name;
    const char *fault; // nullptr: no reader connects
    const char *reason;
};

TEST(ReaderctlNetSetupFaults, ServerCommandsThatFailEndWithExitOne)
{
    const ServerCase cases[] = {
        {"refused", "status53", "les bips : le lecteur 1 a répondu par une erreur : "},
        {"silent", "noanswer", "les bips : pas de réponse du lecteur 1"},
        {"no reader", nullptr, "les bips : aucun lecteur connecté au serveur"},
    };
    int net = 191;
    quint16 port = 38911;
    for (const ServerCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto fleet = testsupport::StartFleet(QStringLiteral("127.0.%1.2").arg(net++));
        QProcess p;
        p.start(QStringLiteral(READERDESK_BIN_DIR "/readerctl"),
                {"server", "--port", QString::number(port), "--json", "--no-sync"});
        QByteArray out;
        const auto lines = [&] {
            out += p.readAllStandardOutput();
            return QString::fromUtf8(out);
        };
        ASSERT_TRUE(waitUntil([&] { return lines().contains(QStringLiteral("\"listening\"")); }, 10000))
            << lines().toStdString();
        if (c.fault) {
            ASSERT_EQ(fleet->execute(QStringLiteral("server 1 connect 127.0.0.1:%1").arg(port)),
                      QStringLiteral("ok"));
            // The greeting's answer first, then the fault for the beep.
            ASSERT_TRUE(
                waitUntil([&] { return lines().contains(QStringLiteral("\"frame\":\":FD:01:E0:")); }, 10000))
                << lines().toStdString();
            ASSERT_EQ(fleet->execute(QStringLiteral("fault 1 %1 on 0x37").arg(QLatin1String(c.fault))),
                      QStringLiteral("ok"));
        }
        p.write("bip\n");
        ASSERT_TRUE(waitUntil([&] { return lines().contains(QStringLiteral("\"command\":\"bip\"")); }, 10000))
            << lines().toStdString();
        EXPECT_FALSE(lines().contains(QStringLiteral("\"success\":true"))) << lines().toStdString();
        p.write("quit\n");
        ASSERT_TRUE(waitUntil([&] { return p.state() == QProcess::NotRunning; }, 10000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.reason))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("readerctl : server : 1 commande(s) sans succès")))
            << err.toStdString();
        ++port;
    }
}

} // namespace
