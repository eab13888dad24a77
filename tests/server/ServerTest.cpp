// Server mode: virtual readers that connect by themselves to the tool's server on the
// loopback; the greeting, the three buttons, two readers in turn, binary frames kept
// intact, the log of the tab, a port already taken, and clients that misbehave.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "protocol/Codec.h"

#include "support/Wait.h"
#include "support/WindowTest.h"
#include "ui/Memo.h"

namespace {

using testsupport::waitUntil;

class Server : public WindowTest {
protected:
    TfPrincipale &startServer(quint16 port)
    {
        startWindow();
        form->links.cbSynchro.setChecked(false);
        form->readers.cbVersionAuto.setChecked(false);
        form->links.server.port = port;
        form->links.cbTCPSrv.click();
        EXPECT_TRUE(form->dm.IdTCPServer1.active());
        port_ = port;
        return *form;
    }
    // Reader `index` of `readers` connects to the tool's server and is greeted.
    bool connectReader(sim::Fleet &readers, int index = 1)
    {
        const QString peer = readers.reader(index)->address().toString();
        const int greeted = greetings(peer);
        const int synchronised = synchronisations();
        if (readers.execute(QStringLiteral("server %1 connect 127.0.0.1:%2").arg(index).arg(port_)) != "ok")
            return false;
        // The greeting does not wait for its answer: the reader is ready once it came.
        return waitUntil(
            [&] {
                return greetings(peer) > greeted && !form->links.busy() &&
                       synchronisations() > synchronised;
            },
            5000);
    }
    // Lines ending so (the advanced mode puts the time in front).
    int greetings(const QString &peer) const
    {
        int n = 0;
        for (const QString &l : form->shell.MemoDebug.lines())
            n += l.endsWith(QStringLiteral(">tcp connection from ") + peer);
        return n;
    }
    // The greetings' answers (the advanced mode puts the time in front).
    int synchronisations() const
    {
        int n = 0;
        for (const QString &l : form->shell.MemoDebug.lines())
            n += l.endsWith(QStringLiteral("-Synchro OK"));
        return n;
    }
    bool debugHas(const QString &line) const { return form->shell.MemoDebug.lines().contains(line); }
    int debugCountStarting(const QString &prefix) const
    {
        int n = 0;
        for (const QString &l : form->shell.MemoDebug.lines())
            n += l.startsWith(prefix);
        return n;
    }
    QString dump() const { return form->shell.MemoDebug.text(); }
    quint16 port_ = 0;
};

TEST_F(Server, GreetingSynchronisesTheNewReaderAsReaderOne)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.145.2"));
    TfPrincipale &w = startServer(38891);
    w.links.cbSynchro.setChecked(true);
    EXPECT_TRUE(w.links.cbLogDev2.checked()); // every piece is logged while the server runs
    ASSERT_TRUE(connectReader(f)) << dump().toStdString();
    EXPECT_TRUE(waitUntil([&] { return debugHas(QStringLiteral("-Synchro OK")); })) << dump().toStdString();
    EXPECT_EQ(debugCountStarting(QStringLiteral(">> :FD:01:E0:00:00:00")), 1);
    EXPECT_TRUE(debugHas(QStringLiteral(">tcp execute from 127.0.145.2")));
    EXPECT_TRUE(f.reader(1)->state()["protection"].toBool());
    EXPECT_TRUE(w.links.ServerHasClients());

    // Stopping the server closes the connection.
    w.links.cbTCPSrv.click();
    EXPECT_FALSE(w.dm.IdTCPServer1.active());
    EXPECT_FALSE(w.links.ServerHasClients());
    EXPECT_FALSE(w.links.cbLogDev2.checked());
    EXPECT_TRUE(debugHas(QStringLiteral(">tcp disconnection from 127.0.145.2")));
}

TEST_F(Server, StatusLinesInFrench)
{
    TfPrincipale &w = startServer(38941);
    EXPECT_TRUE(debugHas(QStringLiteral(">tcp status: en écoute sur le port 38941"))) << dump().toStdString();
    w.links.cbTCPSrv.click();
    EXPECT_TRUE(debugHas(QStringLiteral(">tcp status: serveur arrêté"))) << dump().toStdString();
}

// A reader that connects while a command of the technician waits for its answer is greeted
// without waiting for that command.
TEST_F(Server, AReaderConnectingDuringAWaitIsGreeted)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.174.2"));
    TfPrincipale &w = startServer(38942);
    selectIpReader(QStringLiteral("127.0.174.2"));
    w.links.cbSynchro.setChecked(false);
    ASSERT_EQ(f.execute(QStringLiteral("fault 1 delay 400 on 0x64")), QStringLiteral("ok"));
    QTcpSocket peer;
    bool greetedDuringTheWait = false;
    QObject::connect(&peer, &QTcpSocket::readyRead, &peer, [&] {
        if (peer.peek(64).contains(QByteArray::fromHex("FD01E0")) && w.links.busy())
            greetedDuringTheWait = true;
    });
    QTimer::singleShot(0, &peer,
                       [&] { peer.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port_); });
    engine::Command query;
    query.reader = 1;
    query.ins = 0x64;
    const engine::Answer a = w.links.Send(query);
    EXPECT_TRUE(a.received) << dump().toStdString();
    EXPECT_TRUE(greetedDuringTheWait) << dump().toStdString();
}

// What a reader sends just before it closes is all read, even when the tool had not yet
// taken what came before.
TEST_F(Server, LastBytesBeforeTheCloseAreRead)
{
    TfPrincipale &w = startServer(38943);
    QSignalSpy frames(&w.links, &links::LinksPanel::serverFrameQueued);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port_);
    ASSERT_TRUE(peer.waitForConnected(5000));
    ASSERT_TRUE(waitUntil([&] { return w.links.ServerHasClients(); }));
    // 200 answers of 200 data bytes (about 41 kB), then the close, while the tool is busy
    // elsewhere (this thread writes without handing the tool the bytes already read).
    QByteArray burst;
    constexpr int kFrames = 200;
    for (int i = 0; i < kFrames; ++i) {
        QByteArray body;
        body.append('\x01').append('\x37').append(char(200)).append(QByteArray(200, char(i))).append('\x90');
        burst += EncodeFrame(body);
    }
    peer.write(burst);
    ASSERT_TRUE(peer.waitForBytesWritten(5000));
    peer.disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return !w.links.ServerHasClients(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return frames.count() == kFrames; }, 5000))
        << frames.count() << " trames sur " << kFrames;
}

TEST_F(Server, TheThreeButtons)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.146.2"));
    TfPrincipale &w = startServer(38892);
    ASSERT_TRUE(connectReader(f)) << dump().toStdString();

    EXPECT_TRUE(w.links.btnTCPBipClick());
    EXPECT_EQ(f.reader(1)->state()["beeps"].toInt(), 2);

    // "Gache" with the choice on item 2 ("nok") and 10 minutes.
    w.config.rgGache.setItemIndex(2);
    w.config.rgGacheMul.setItemIndex(1);
    w.config.strikeTime.setValue(10);
    EXPECT_TRUE(w.links.btnTCPGacheClick());
    // Logged as built and, while the server runs ("LogDev2"), as sent: the same frame here.
    EXPECT_EQ(debugCountStarting(QStringLiteral(">> :FD:01:34:01:8A:00:")), 2) << dump().toStdString();
    EXPECT_EQ(f.reader(1)->state()["strikes"].toInt(), 1);
    EXPECT_FALSE(f.reader(1)->state()["lastStrikeGranted"].toBool());
    EXPECT_EQ(f.reader(1)->state()["lastStrikeSeconds"].toInt(), 600);

    EXPECT_FALSE(w.links.btnTCPInfoCarteClick()); // no card: 71
    EXPECT_EQ(w.links.lastAnswer().status, 0x71);
    ASSERT_EQ(f.execute(QStringLiteral("card 1 present 0x92 silent")), QStringLiteral("ok"));
    EXPECT_TRUE(w.links.btnTCPInfoCarteClick());
    EXPECT_EQ(w.links.lastAnswer().status, 0x92);
    for (ui::Button *b : {&w.links.btnTCPBip, &w.links.btnTCPGache, &w.links.btnTCPInfoCarte})
        EXPECT_TRUE(b->enabled());
}

TEST_F(Server, TwoReadersInTurn)
{
    sim::Fleet &first = startReaders(QStringLiteral("127.0.147.2"));
    const auto second = testsupport::StartFleet(QStringLiteral("127.0.147.3"));
    TfPrincipale &w = startServer(38893);
    ASSERT_TRUE(connectReader(first)) << dump().toStdString();
    ASSERT_TRUE(connectReader(*second)) << dump().toStdString();

    // Commands go to the reader that connected last.
    EXPECT_TRUE(w.links.btnTCPBipClick());
    EXPECT_EQ(second->reader(1)->state()["beeps"].toInt(), 2);
    EXPECT_EQ(first.reader(1)->state()["beeps"].toInt(), 0);

    // When either leaves, no reader is addressed until the next connection.
    ASSERT_EQ(first.execute(QStringLiteral("server 1 disconnect")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return debugHas(QStringLiteral(">tcp disconnection from 127.0.147.2")); }));
    const int lines = w.shell.MemoDebug.lineCount();
    EXPECT_FALSE(w.links.btnTCPBipClick());
    EXPECT_EQ(w.shell.MemoDebug.lineCount(), lines); // nothing sent, nothing logged
    EXPECT_EQ(second->reader(1)->state()["beeps"].toInt(), 2);

    ASSERT_TRUE(connectReader(first)) << dump().toStdString();
    EXPECT_TRUE(w.links.btnTCPBipClick());
    EXPECT_EQ(first.reader(1)->state()["beeps"].toInt(), 2);
}

TEST_F(Server, OnlyTheReaderAskedAnswers)
{
    // Another reader connected first; it sends a card answer while the tool waits for the
    // answer of the reader it asked, which stays silent.
    sim::Fleet &f = startReaders(QStringLiteral("127.0.158.2"));
    TfPrincipale &w = startServer(38921);
    QTcpSocket other;
    other.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port_);
    ASSERT_TRUE(other.waitForConnected(5000));
    ASSERT_TRUE(waitUntil([&] { return debugHas(QStringLiteral(">tcp connection from 127.0.0.1")); }));
    ASSERT_TRUE(waitUntil([&] { return !w.links.busy(); }, 5000));
    ASSERT_TRUE(connectReader(f)) << dump().toStdString();
    ASSERT_EQ(f.execute(QStringLiteral("fault 1 noanswer on 0x64")), QStringLiteral("ok"));

    CipherKey key;
    SeededRandom random(1);
    const QByteArray card = BuildAnswerFrame(1, 0x64, QByteArray(4, '\x11'), 0x92, false, 0, key, random);
    QTimer::singleShot(0, &other, [&] { other.write(card); });
    const links::LinksPanel::ServerReply r =
        w.links.SendToCurrentClient(links::LinksPanel::ServerCommand::CardQuery);
    EXPECT_TRUE(r.sent);
    EXPECT_FALSE(r.ok) << dump().toStdString();
    EXPECT_FALSE(r.answer.received);
    EXPECT_EQ(r.reason, QStringLiteral("la carte présente : pas de réponse du lecteur 1"));
    // The other reader's frame did arrive: it is only not taken for the answer.
    EXPECT_TRUE(debugHas(QStringLiteral(">tcp execute from 127.0.0.1"))) << dump().toStdString();
}

TEST_F(Server, CommandVerdicts)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.159.2"));
    TfPrincipale &w = startServer(38922);
    using Command = links::LinksPanel::ServerCommand;
    // No reader yet.
    links::LinksPanel::ServerReply r = w.links.SendToCurrentClient(Command::Beep);
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.reason, QStringLiteral("les bips : aucun lecteur connecté au serveur"));
    ASSERT_TRUE(connectReader(f)) << dump().toStdString();
    r = w.links.SendToCurrentClient(Command::Beep);
    EXPECT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(r.answer.status, 0x90);
    // No card: the reader's own refusal.
    r = w.links.SendToCurrentClient(Command::CardQuery);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.answer.status, 0x71);
    EXPECT_TRUE(
        r.reason.startsWith(QStringLiteral("la carte présente : le lecteur 1 a répondu par une erreur : ")))
        << r.reason.toStdString();
    EXPECT_TRUE(r.reason.endsWith(QStringLiteral("(statut $71)"))) << r.reason.toStdString();
}

TEST_F(Server, FrameHoldingLineFeedsArrivesIntact)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.148.2"));
    TfPrincipale &w = startServer(38894);
    ASSERT_TRUE(connectReader(f)) << dump().toStdString();
    // The connection's own receive path takes the frame.
    QSignalSpy queued(&w.links, &links::LinksPanel::serverFrameQueued);
    // A card event whose serial number is all line feeds (0x0A).
    ASSERT_EQ(f.execute(QStringLiteral("card 1 present 0x93 serial=0A0A0A0A0A0A0A0A")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return !queued.isEmpty(); })) << dump().toStdString();
    const QByteArray frame = queued.first().at(1).toByteArray();
    EXPECT_EQ(quint8(frame[2]), 0x16);
    EXPECT_TRUE(frame.contains(QByteArray(3, '\x0A'))) << frame.toHex().toStdString();
    // The frame was whole: no reception error, and the event was dispatched.
    EXPECT_EQ(debugCountStarting(QStringLiteral("<< :FD:01:16:")), 1) << dump().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !w.dm.receivePath.hasFrames(); }));
}

TEST_F(Server, ButtonsWithoutReaderDoNothing)
{
    startWindow();
    const int lines = form->shell.MemoDebug.lineCount();
    EXPECT_FALSE(form->links.btnTCPBipClick()); // server off
    startServer(38895);
    const int running = form->shell.MemoDebug.lineCount();
    EXPECT_FALSE(form->links.btnTCPBipClick());
    EXPECT_FALSE(form->links.btnTCPGacheClick());
    EXPECT_FALSE(form->links.btnTCPInfoCarteClick());
    EXPECT_EQ(form->shell.MemoDebug.lineCount(), running);
    EXPECT_GE(running, lines);
}

TEST_F(Server, TabLogFollowsTheDebugLogWhileReadersAreConnected)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.149.2"));
    TfPrincipale &w = startServer(38896);
    w.shell.lblAdvancedClick();
    w.links.cbSynchro.setChecked(false);
    w.shell.LogDebug(QStringLiteral("avant"));
    EXPECT_EQ(w.links.mLogTCP.lineCount(), 0);
    ASSERT_TRUE(connectReader(f)) << dump().toStdString();
    w.shell.LogDebug(QStringLiteral("pendant"));
    EXPECT_TRUE(w.links.mLogTCP.lines().last().endsWith(QStringLiteral(" pendant")));
    ASSERT_EQ(f.execute(QStringLiteral("server 1 disconnect")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return !w.links.ServerHasClients(); }));
    const int copied = w.links.mLogTCP.lineCount();
    w.shell.LogDebug(QStringLiteral("après"));
    EXPECT_EQ(w.links.mLogTCP.lineCount(), copied);
}

TEST_F(Server, PortAlreadyTaken)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any, 38897));
    startWindow();
    form->links.server.port = 38897;
    form->links.cbTCPSrv.click();
    EXPECT_FALSE(form->links.cbTCPSrv.checked());
    EXPECT_FALSE(form->dm.IdTCPServer1.active());
    EXPECT_FALSE(form->links.cbLogDev2.checked());
    const ui::DialogCall *box = dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->message.kind, ui::MessageKind::Error);
}

TEST_F(Server, ListensOnTheAddressTheTechnicianChose)
{
    startWindow();
    form->links.server.port = 0;
    ui::Edit &address = form->links.eTCPSrvAddress;
    EXPECT_EQ(address.text(), QString());
    EXPECT_EQ(address.placeholder(), QStringLiteral("toutes les adresses"));

    // Not an address: refused before anything listens.
    address.setText(QStringLiteral("127.0.0.300"));
    form->links.cbTCPSrv.click();
    EXPECT_FALSE(form->links.cbTCPSrv.checked());
    EXPECT_FALSE(form->dm.IdTCPServer1.active());
    const ui::DialogCall *box = dialogs.last(ui::DialogCall::Type::Message);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, QStringLiteral("Adresse d'écoute invalide : 127.0.0.300"));

    // One loopback address: a peer reaching another one is not served.
    address.setText(QStringLiteral("127.0.0.1"));
    form->links.cbTCPSrv.click();
    ASSERT_TRUE(form->dm.IdTCPServer1.active());
    EXPECT_FALSE(address.enabled());
    const quint16 port = form->dm.IdTCPServer1.port();
    QTcpSocket elsewhere;
    elsewhere.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port);
    EXPECT_FALSE(elsewhere.waitForConnected(2000));
    QTcpSocket chosen;
    chosen.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    EXPECT_TRUE(chosen.waitForConnected(2000));

    form->links.cbTCPSrv.click();
    EXPECT_FALSE(form->dm.IdTCPServer1.active());
    EXPECT_TRUE(address.enabled());
}

TEST_F(Server, ClientsThatMisbehave)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.150.2"));
    TfPrincipale &w = startServer(38898);
    w.links.listageTimeout.setValue(300);
    // A client that never reads, and one that sends garbage without end of frame.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, 38898);
    QTcpSocket garbage;
    garbage.connectToHost(QHostAddress::LocalHost, 38898);
    ASSERT_TRUE(waitUntil([&] {
        return silent.state() == QAbstractSocket::ConnectedState &&
               garbage.state() == QAbstractSocket::ConnectedState;
    }));
    QByteArray junk;
    for (int i = 0; i < 256 * 1024; ++i)
        junk.append(char(i * 7 % 251)); // never 0xFD
    garbage.write(junk);
    ASSERT_TRUE(waitUntil([&] { return w.dm.IdTCPServer1.clientCount() == 2 && !w.links.busy(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return garbage.bytesToWrite() == 0; }, 10000));

    // A reader connects after them and is served.
    ASSERT_TRUE(connectReader(f)) << dump().toStdString();
    EXPECT_TRUE(w.links.btnTCPBipClick());
    EXPECT_EQ(f.reader(1)->state()["beeps"].toInt(), 2);
    // The receive buffer never holds more than a frame.
    EXPECT_LE(w.dm.receivePath.buffer().size(), ReceivePath::kLongestRawFrame);
    w.links.cbTCPSrv.click();
    EXPECT_EQ(w.dm.IdTCPServer1.clientCount(), 0);
}

} // namespace
