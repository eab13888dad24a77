// The receive path with several sources (the links and the server's connections): each
// keeps its own partial frame, so that the bytes of one connection never complete or cut
// the frame of another; and the server with a client that leaves a frame begun.
#include <QSignalSpy>
#include <QTcpSocket>

#include "links/ReceivePath.h"
#include "protocol/Codec.h"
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

QByteArray Plain(const QByteArray &wire)
{
    return QByteArray(1, char(0xFD)) + UnstuffBytes(wire.mid(1));
}

TEST(ReceivePathSources, FramesOfTwoConnectionsDoNotMix)
{
    ReceivePath path;
    path.switches().protection = false;
    QStringList debug;
    QObject::connect(&path, &ReceivePath::debugLine, [&](const QString &l) { debug << l; });
    const QByteArray beep = Answer(1, 0x37, {}, 0x90);
    const QByteArray card = Answer(3, 0x16, QByteArray::fromHex("0A0A0A0A"), 0x90);

    path.parseIncomingFrom(beep.left(3), 1);
    path.parseIncomingFrom(card, 2);
    EXPECT_EQ(path.sourceBuffer(1), beep.left(3));
    path.parseIncomingFrom(beep.mid(3), 1);
    EXPECT_EQ(path.queue(), (QList<QByteArray>{Plain(card), Plain(beep)}));
    EXPECT_TRUE(debug.filter(QStringLiteral("erreur")).isEmpty()) << debug.join(u'\n').toStdString();

    // A connection that left with a frame begun: its bytes go with it.
    path.parseIncomingFrom(QByteArray::fromHex("FD0137"), 3);
    path.forgetSource(3);
    EXPECT_TRUE(path.sourceBuffer(3).isEmpty());
    path.parseIncomingFrom(beep, 4);
    EXPECT_EQ(path.queuedCount(), 3);
    EXPECT_TRUE(path.buffer().isEmpty());
    EXPECT_TRUE(debug.filter(QStringLiteral("erreur")).isEmpty());
}

class ServerSources : public WindowTest {};

TEST_F(ServerSources, AFrameBegunByAnotherClientDoesNotSpoilTheAnswer)
{
    sim::Fleet &f = startReaders(QStringLiteral("127.0.155.2"));
    startWindow();
    TfPrincipale &w = *form;
    w.links.cbSynchro.setChecked(false);
    w.links.server.port = 38899;
    w.links.cbTCPSrv.click();
    w.links.setAnswerTimeout(200);
    QTcpSocket first;
    QTcpSocket second;
    for (QTcpSocket *s : {&first, &second})
        s->connectToHost(QHostAddress::LocalHost, 38899);
    ASSERT_TRUE(waitUntil([&] { return w.dm.IdTCPServer1.clientCount() == 2 && !w.links.busy(); }, 5000));
    QSignalSpy queued(&w.links, &links::LinksPanel::serverFrameQueued);
    // One client begins a beep answer, another sends what would end it: no frame is made
    // of the two.
    const QByteArray beep = Answer(1, 0x37, {}, 0x90);
    first.write(beep.left(3));
    ASSERT_TRUE(waitUntil([&] { return w.links.serverBuffer(1) == beep.left(3); }));
    second.write(beep.mid(3));
    ASSERT_TRUE(waitUntil([&] { return w.links.serverBuffer(2) == beep.mid(3); }));
    EXPECT_TRUE(queued.isEmpty());

    // A reader then connects and answers its commands.
    w.links.setAnswerTimeout(1000);
    ASSERT_EQ(f.execute(QStringLiteral("server 1 connect 127.0.0.1:38899")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return w.dm.IdTCPServer1.clientCount() == 3 && !w.links.busy(); }, 5000));
    EXPECT_TRUE(w.links.btnTCPBipClick()) << w.shell.MemoDebug.text().toStdString();
    EXPECT_EQ(f.reader(1)->state()["beeps"].toInt(), 2);
}

} // namespace
