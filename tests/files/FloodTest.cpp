// No list that a peer grows grows without bound: the received-frame queue, the TCP server's
// clients, the answers of the broadcast search, the pieces of Telnet text, the devices the
// HID bridge announces. A peer that floods each finds it full; what is dropped is logged.
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <memory>
#include <vector>

#include "links/BridgeHidBackend.h"
#include "links/ReceivePath.h"
#include "links/TcpServer.h"
#include "netsetup/TelnetClient.h"
#include "protocol/Codec.h"
#include "protocol/HidBridgeProtocol.h"
#include "readers/ModuleSearch.h"
#include "shell/TfPrincipale.h"
#include "support/Wait.h"
#include "support/WindowTest.h"

using testsupport::waitUntil;

namespace {

// Answer FD 01 37 01 <n> 90 CHK: unprotected, numbered by its data byte.
QByteArray NumberedAnswer(int n)
{
    QByteArray body;
    body.append(char(1)).append(char(0x37)).append(char(1)).append(char(n & 0xFF)).append(char(0x90));
    return EncodeFrame(body);
}

// A "module" that answers the search query with `count` answers (MACs numbered in their
// last two bytes), ten at every turn of the event loop so that none is lost on the way.
class FloodingModule {
public:
    explicit FloodingModule(int count) : count_(count)
    {
        bound = socket_.bind(QHostAddress::LocalHost, 0);
        pace_.setInterval(0);
        QObject::connect(&pace_, &QTimer::timeout, [this] { sendSome(); });
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
            while (socket_.hasPendingDatagrams()) {
                QByteArray query(socket_.pendingDatagramSize(), '\0');
                socket_.readDatagram(query.data(), query.size(), &to_, &toPort_);
                if (query == ModuleSearch::Query())
                    pace_.start();
            }
        });
    }
    quint16 port() const { return socket_.localPort(); }
    int sent() const { return sent_; }
    bool bound = false;

private:
    void sendSome()
    {
        for (int i = 0; i < 10 && sent_ < count_; ++i, ++sent_) {
            QByteArray answer(30, '\0');
            answer[3] = char(0xF7);
            answer[28] = char(sent_ >> 8);
            answer[29] = char(sent_ & 0xFF);
            socket_.writeDatagram(answer, to_, toPort_);
        }
        if (sent_ == count_)
            pace_.stop();
    }

    int count_;
    int sent_ = 0;
    QUdpSocket socket_;
    QTimer pace_;
    QHostAddress to_;
    quint16 toPort_ = 0;
};

} // namespace

TEST(Flood, FrameQueueKeepsTheNewestFrames)
{
    ReceivePath path;
    path.switches().protection = false;
    path.switches().logInOut = false;
    QStringList debug;
    QObject::connect(&path, &ReceivePath::debugLine, [&](const QString &l) { debug << l; });
    const int sent = int(ReceivePath::kMaxQueuedFrames) + 300;
    QByteArray flood;
    for (int i = 0; i < sent; ++i)
        flood += NumberedAnswer(i);
    // In one piece, and then more in small pieces: the queue never passes its bound.
    path.parseIncoming(flood);
    EXPECT_EQ(path.queuedCount(), ReceivePath::kMaxQueuedFrames);
    for (int i = 0; i < 10; ++i)
        path.parseIncoming(NumberedAnswer(sent + i));
    EXPECT_EQ(path.queuedCount(), ReceivePath::kMaxQueuedFrames);
    EXPECT_EQ(debug.filter(QStringLiteral("-file de réception pleine, trame ignorée : :FD:01:37:01")).size(),
              310);
    // The last frame received is at the end of the queue, the oldest ones went.
    EXPECT_EQ(quint8(path.queue().last().at(4)), quint8((sent + 9) & 0xFF));
    EXPECT_EQ(quint8(path.queue().first().at(4)), quint8(310 & 0xFF));
    EXPECT_LE(path.buffer().size(), ReceivePath::kLongestRawFrame);
}

TEST(Flood, ServerServesAtMostItsClients)
{
    TcpServer server;
    QStringList status;
    QObject::connect(&server, &TcpServer::status, [&](const QString &s) { status << s; });
    QString error;
    ASSERT_TRUE(server.start(0, &error)) << error.toStdString();
    const int extra = 5;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // Each from an address of its own: the cap per address is not what is tested here.
    for (int i = 0; i < TcpServer::kMaxClients + extra; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->bind(QHostAddress(QStringLiteral("127.0.90.%1").arg(i + 1)), 0);
        clients.back()->connectToHost(QHostAddress::LocalHost, server.port());
    }
    ASSERT_TRUE(waitUntil([&] { return status.filter(QStringLiteral("refusée")).size() == extra; }, 20000))
        << status.join(u'\n').toStdString();
    EXPECT_EQ(server.clientCount(), TcpServer::kMaxClients);
    EXPECT_EQ(status.filter(QStringLiteral("refusée : déjà 64 clients")).size(), extra);
    // The refused ones were closed; the others stay.
    EXPECT_TRUE(waitUntil([&] {
        int closed = 0;
        for (const auto &c : clients)
            closed += c->state() == QAbstractSocket::UnconnectedState;
        return closed == extra;
    }));
    // A client that leaves makes room for a new one.
    const auto served = std::find_if(clients.begin(), clients.end(), [](const auto &c) {
        return c->state() == QAbstractSocket::ConnectedState;
    });
    ASSERT_NE(served, clients.end());
    (*served)->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return server.clientCount() == TcpServer::kMaxClients - 1; }));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(waitUntil([&] { return server.clientCount() == TcpServer::kMaxClients; }));
    server.stop();
}

TEST(Flood, SearchTakesAtMostItsAnswers)
{
    const int flood = ModuleSearch::kMaxAnswers + 150;
    FloodingModule module(flood);
    ASSERT_TRUE(module.bound);
    ModuleSearch::Request request;
    request.broadcast = QStringLiteral("127.0.0.1");
    request.port = module.port();
    request.waitMs = 500;
    int handed = 0;
    int dropped = 0;
    const auto outcome = ModuleSearch::Run(
        request, [&](const ModuleSearch::Answer &) { ++handed; }, &dropped);
    EXPECT_EQ(outcome, ModuleSearch::Outcome::Done);
    EXPECT_EQ(module.sent(), flood);
    EXPECT_EQ(handed, ModuleSearch::kMaxAnswers);
    EXPECT_GT(dropped, 0);
    EXPECT_LE(handed + dropped, flood);
}

class FloodWindow : public WindowTest {};

TEST_F(FloodWindow, SearchLogsTheAnswersItDropped)
{
    startWindow();
    FloodingModule module(ModuleSearch::kMaxAnswers + 20);
    ASSERT_TRUE(module.bound);
    form->readers.state.searchPort = module.port();
    QStringList found;
    clearLogs();
    const int added = form->readers.BroadcastSearch(QStringLiteral("127.0.0.1"), found);
    EXPECT_EQ(added, ModuleSearch::kMaxAnswers);
    EXPECT_EQ(found.size(), ModuleSearch::kMaxAnswers);
    const QStringList dropped = debugLines(QStringLiteral("réponses de plus ignorées (256 au plus)"));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_TRUE(dropped.first().startsWith(QStringLiteral("-scan IP: ")));
}

TEST(Flood, TelnetTextComesInBoundedPieces)
{
    QTcpServer module;
    ASSERT_TRUE(module.listen(QHostAddress::LocalHost, 0));
    const QByteArray text = QByteArray("Enter Your Selection ? ").repeated(20000); // 460 kB of menu
    QObject::connect(&module, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = module.nextPendingConnection();
        s->write(text);
    });
    netsetup::TelnetClient client;
    client.host = QStringLiteral("127.0.0.1");
    client.port = module.serverPort();
    qsizetype total = 0;
    qsizetype largest = 0;
    QObject::connect(&client, &netsetup::TelnetClient::dataAvailable, [&](const QByteArray &piece) {
        total += piece.size();
        largest = qMax(largest, piece.size());
    });
    ASSERT_TRUE(client.connectToModule(5000)) << client.errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return total == text.size(); }, 20000)) << total;
    EXPECT_LE(largest, netsetup::TelnetClient::kMaxPieceBytes);
}

TEST(Flood, BridgeKeepsAtMostItsDevices)
{
    QLocalServer bridge;
    const QString name = QStringLiteral("readerdesk-flood-%1").arg(QCoreApplication::applicationPid());
    QLocalServer::removeServer(name);
    ASSERT_TRUE(bridge.listen(name));
    QObject::connect(&bridge, &QLocalServer::newConnection, [&] {
        QLocalSocket *s = bridge.nextPendingConnection();
        for (size_t i = 0; i < BridgeHidBackend::kMaxDevices + 50; ++i)
            s->write(HidBridge::message(
                HidBridge::kArrived,
                QStringLiteral("{\"path\":\"hid-%1\",\"vendorId\":49174}").arg(i).toUtf8()));
        s->write(HidBridge::message(HidBridge::kRemoved, "hid-last"));
        s->flush();
    });
    BridgeHidBackend backend(name);
    ASSERT_TRUE(backend.isConnected());
    QSignalSpy removed(&backend, &HidBackend::deviceRemoved);
    ASSERT_TRUE(removed.wait(5000));
    EXPECT_EQ(backend.enumerate().size(), BridgeHidBackend::kMaxDevices);
}
