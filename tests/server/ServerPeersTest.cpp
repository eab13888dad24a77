// The peers of the server kept apart from the technician's links: a peer on the site's
// network that connects to the server and forges frames opens no door on the reader
// selected on another link, does not end or answer the technician's command, does not move
// the links' session, cannot cover the screen with alerts, and is refused outside the
// allowed ranges, beyond a few connections of its address, and when it stays silent.
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>

#include "protocol/Codec.h"
#include "support/ReceivedCommands.h"
#include "support/Wait.h"
#include "support/WindowTest.h"

namespace {

using testsupport::waitUntil;

QByteArray Answer(quint8 num, quint8 ins, const QByteArray &data, quint8 status)
{
    QByteArray body;
    body.append(char(num)).append(char(ins)).append(char(data.size())).append(data).append(char(status));
    return EncodeFrame(body);
}

class ServerPeers : public WindowTest {
protected:
    void startServer(quint16 port)
    {
        form->links.server.port = port;
        form->links.cbTCPSrv.click();
        ASSERT_TRUE(form->dm.IdTCPServer1.active());
        port_ = port;
    }
    // A raw peer from `from` (a loopback address), connected and greeted.
    std::unique_ptr<QTcpSocket> peer(const QString &from = QStringLiteral("127.0.0.1"),
                                     const QString &to = QStringLiteral("127.0.0.1"))
    {
        auto s = std::make_unique<QTcpSocket>();
        EXPECT_TRUE(s->bind(QHostAddress(from)));
        s->connectToHost(QHostAddress(to), port_);
        EXPECT_TRUE(s->waitForConnected(5000));
        // The greeting (E0) comes first.
        EXPECT_TRUE(waitUntil([&] { return received(*s).contains(QByteArray::fromHex("FD01E0")); }, 5000));
        return s;
    }
    // What a peer has received so far (kept per socket).
    QByteArray &received(QTcpSocket &s)
    {
        QByteArray &bytes = peerBytes_[&s];
        bytes += s.readAll();
        return bytes;
    }
    QString dump() const { return form->shell.MemoDebug.text(); }
    quint16 port_ = 0;
    std::map<QTcpSocket *, QByteArray> peerBytes_;
};

TEST_F(ServerPeers, AForgedCardEventOpensNoDoorOnTheSelectedReader)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.166.2"));
    selectIpReader(QStringLiteral("127.0.166.2"));
    TfPrincipale &w = *form;
    ReceivedCommands commands(f);
    startServer(38931);
    const auto p = peer();
    // The choice at a passage: "ok", the strike.
    w.config.rgGache.setItemIndex(1);
    commands.clear();
    QSignalSpy frames(&w.links, &links::LinksPanel::serverFrameQueued);

    const QByteArray event = QByteArray::fromHex("FD011600905B");
    ASSERT_EQ(event, Answer(1, 0x16, {}, 0x90));
    p->write(event);
    ASSERT_TRUE(waitUntil([&] { return frames.count() == 1; })) << dump().toStdString();
    // The passage is answered on the peer's own connection, to the reader that sent it...
    EXPECT_TRUE(waitUntil([&] { return received(*p).contains(QByteArray::fromHex("FD0134000200")); }))
        << dump().toStdString();
    // ...never on the technician's link.
    EXPECT_TRUE(commands.withIns(0x34).isEmpty()) << commands.writes().join(u'\n').toStdString();

    // "playlist": the loaded playlist is not run for a peer.
    w.tools.sgCommandes.setCell(1, 1, QStringLiteral("37"));
    w.tools.sgCommandes.setCell(1, 2, QStringLiteral("00"));
    w.tools.sgCommandes.setCell(1, 3, QStringLiteral("02"));
    w.tools.sgCommandes.setCell(1, 4, QStringLiteral("0"));
    w.config.rgGache.setItemIndex(5);
    p->write(event);
    ASSERT_TRUE(waitUntil([&] { return frames.count() == 2; })) << dump().toStdString();
    EXPECT_TRUE(w.shell.MemoDebug.lines().contains(
        QStringLiteral("-tcp 127.0.0.1 : playlist non lancée pour un lecteur du serveur")))
        << dump().toStdString();
    EXPECT_TRUE(commands.all().isEmpty()) << commands.writes().join(u'\n').toStdString();
    EXPECT_EQ(f.reader(1)->state()["strikes"].toInt(), 0);
    EXPECT_EQ(f.reader(1)->state()["beeps"].toInt(), 0);
}

TEST_F(ServerPeers, PeerFramesNeitherEndNorAnswerTheTechniciansCommand)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.167.2"));
    selectIpReader(QStringLiteral("127.0.167.2"));
    TfPrincipale &w = *form;
    ASSERT_TRUE(w.links.cbSynchro.checked());
    const quint16 rx = w.dm.receivePath.rx();
    const quint16 tx = w.dm.receivePath.tx();
    startServer(38932);
    // The peer is greeted on a session of its own: the links' one stays.
    const auto p = peer();
    EXPECT_EQ(w.dm.receivePath.rx(), rx);
    EXPECT_EQ(w.dm.receivePath.tx(), tx);

    // While the card query waits for the reader (which takes its time), the peer sends a
    // frame with a bad checksum, a synchronisation answer, and an answer to the card query
    // saying a card is there.
    ASSERT_EQ(f.execute(QStringLiteral("fault 1 delay 600 on 0x64")), QStringLiteral("ok"));
    // A beep answer with one data byte changed after its checksum was made.
    QByteArray bad = Answer(1, 0x37, QByteArray(1, '\x01'), 0x90);
    ASSERT_EQ(quint8(bad.at(4)), 0x01);
    bad[4] = char(0x02);
    const QByteArray forged = bad + Answer(1, 0xE0, {}, 0x90) + Answer(1, 0x64, {}, 0x92);
    QSignalSpy frames(&w.links, &links::LinksPanel::serverFrameQueued);
    QTimer::singleShot(0, p.get(), [&] { p->write(forged); });
    engine::Command query;
    query.reader = 1;
    query.ins = 0x64;
    const engine::Answer a = w.links.Send(query);
    // The peer's frames did come while the command waited.
    ASSERT_EQ(frames.count(), 2) << dump().toStdString();
    EXPECT_TRUE(w.shell.MemoDebug.lines().contains(QStringLiteral("---- ERREUR CHECKSUM ---")));
    // The command got its own reader's answer: no card.
    EXPECT_TRUE(a.received) << dump().toStdString();
    EXPECT_EQ(a.status, 0x71);
    EXPECT_FALSE(a.ok);
    // The links' session moved by the reader's one answer only.
    EXPECT_EQ(w.dm.receivePath.rx(), quint16(rx + 1));
    // And the link still works, protected.
    ASSERT_EQ(f.execute(QStringLiteral("fault 1 clear")), QStringLiteral("ok"));
    EXPECT_TRUE(w.links.Synchronise(1).ok) << dump().toStdString();
}

TEST_F(ServerPeers, AFloodOfEventsOpensOneAlertPerReader)
{
    startWindow();
    form->config.rgGache.setItemIndex(0); // no answer to the passages
    startServer(38933);
    const auto p = peer();
    const auto second = peer(QStringLiteral("127.0.168.3"));
    dialogs.clearCalls();
    QSignalSpy frames(&form->links, &links::LinksPanel::serverFrameQueued);
    QByteArray flood;
    for (int i = 0; i < 40; ++i)
        flood += Answer(1, 0x16, {}, 0x90) + Answer(1, 0x17, {}, 0x90);
    p->write(flood);
    second->write(flood);
    ASSERT_TRUE(waitUntil([&] { return frames.count() == 160; })) << dump().toStdString();
    // One window for each of the two readers, updated in place by their later events.
    EXPECT_EQ(dialogs.alertWindowsOpened(), 2);
    const std::vector<ui::DialogCall> alerts = dialogs.calls(ui::DialogCall::Type::Alert);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().title, QStringLiteral("retrait carte"));
    EXPECT_TRUE(alerts.back().alertUpdated);
}

TEST_F(ServerPeers, PeersOutsideTheAllowedRangesOrTooManyOrSilentAreRefused)
{
    settings.allowedRanges = ToolSettings::parseRanges(QStringLiteral("127.0.0.1/32,127.0.169.0/24"));
    startWindow();
    TfPrincipale &w = *form;
    startServer(38934);
    const auto statusLine = [&](const QString &text) {
        return waitUntil(
            [&] { return w.shell.MemoDebug.lines().contains(QStringLiteral(">tcp status: ") + text); });
    };

    // From outside the ranges: closed at once, never greeted.
    QTcpSocket outside;
    ASSERT_TRUE(outside.bind(QHostAddress(QStringLiteral("127.0.170.5"))));
    outside.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port_);
    EXPECT_TRUE(
        statusLine(QStringLiteral("connexion de 127.0.170.5 refusée : adresse hors des plages autorisées")))
        << dump().toStdString();
    EXPECT_TRUE(waitUntil([&] { return outside.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(outside.readAll().isEmpty());
    EXPECT_FALSE(w.shell.MemoDebug.lines().contains(QStringLiteral(">tcp connection from 127.0.170.5")));
    EXPECT_FALSE(w.links.ServerHasClients());

    // Inside: served, up to four connections from one address.
    std::vector<std::unique_ptr<QTcpSocket>> inside;
    for (int i = 0; i < TcpServer::kMaxPerAddress; ++i)
        inside.push_back(peer(QStringLiteral("127.0.169.5")));
    EXPECT_EQ(w.dm.IdTCPServer1.clientCount(), TcpServer::kMaxPerAddress);
    QTcpSocket fifth;
    ASSERT_TRUE(fifth.bind(QHostAddress(QStringLiteral("127.0.169.5"))));
    fifth.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port_);
    EXPECT_TRUE(
        statusLine(QStringLiteral("connexion de 127.0.169.5 refusée : déjà 4 connexions de cette adresse")))
        << dump().toStdString();
    EXPECT_TRUE(waitUntil([&] { return fifth.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(w.dm.IdTCPServer1.clientCount(), TcpServer::kMaxPerAddress);

    // A peer that sends nothing is closed after the idle time-out.
    w.dm.IdTCPServer1.setIdleTimeoutMs(300);
    const auto silent = peer(QStringLiteral("127.0.169.6"));
    EXPECT_TRUE(waitUntil([&] { return silent->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(statusLine(QStringLiteral("connexion de 127.0.169.6 fermée : rien reçu depuis 0.3 s")))
        << dump().toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return w.shell.MemoDebug.lines().contains(QStringLiteral(">tcp disconnection from 127.0.169.6"));
    }));
}

TEST_F(ServerPeers, ListensOnTheChosenAddressOnly)
{
    startWindow();
    form->links.eTCPSrvAddress.setText(QStringLiteral("127.0.171.1"));
    startServer(38935);
    QTcpSocket elsewhere;
    elsewhere.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port_);
    EXPECT_FALSE(elsewhere.waitForConnected(3000));
    const auto there = peer(QStringLiteral("127.0.171.2"), QStringLiteral("127.0.171.1"));
    EXPECT_TRUE(form->links.ServerHasClients());
}

} // namespace
