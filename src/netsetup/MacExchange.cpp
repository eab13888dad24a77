// The exchange by MAC address: a reader frame in a datagram to the modules' UDP port of the
// local broadcast address, naming the target module by its MAC address, and the reply of
// that module handed to the receive path.
//
// Only a reply that carries the target MAC is taken: every module of the network hears the
// broadcast, and a reply from another one (or any other datagram on the socket) must never
// be taken for the answer. Those are only logged ("log retour UDP inconnus").
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>

#include "netsetup/MacDatagram.h"
#include "netsetup/NetSetupPanel.h"
#include "platform/DatagramWait.h"
#include "platform/NetworkGuard.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"

namespace netsetup {

namespace {

QString SenderText(const QNetworkDatagram &d)
{
    bool ok = false;
    const quint32 v4 = d.senderAddress().toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : d.senderAddress().toString();
}

} // namespace

engine::Answer NetSetupPanel::ExchangeByMac(const QByteArray &mac, const engine::Command &command,
                                            const QString &broadcastGiven, quint16 portGiven)
{
    engine::ReaderPort &p = port();
    // Another command waits for its answer (a click during its wait): it keeps the port.
    if (p.busy()) {
        LogDebug(QStringLiteral("udp> : une commande attend sa réponse, rien n'est envoyé"));
        return {};
    }
    // The address first: without one (none found, or the technician cancelled its check)
    // nothing changes, the ordinary link stays the active one.
    const QString broadcast = broadcastGiven.isEmpty() ? modules().ModuleBroadcastAddress() : broadcastGiven;
    if (broadcast.isEmpty())
        return {};
    if (!NetworkGuard::allows(broadcast)) {
        LogDebug(NetworkGuard::refusalText(broadcast));
        return {};
    }
    p.BeginCarriedCommand(command);
    const auto stop = [&p] { return p.EndCarriedCommand(0); };
    // A synchronisation in UDP mode goes to this module too.
    state.lastUdpTarget = {mac, broadcastGiven, portGiven};

    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, 0)) {
        LogDebug(QStringLiteral("* err bind socket"));
        return stop();
    }

    // A command the protection applies to but cannot carry (too much data) is not sent at
    // all: in plain it would go to the whole network unprotected.
    const bool protects = p.protectionOn() && command.ins >= 0x80 && command.P3() != 0;
    if (protects && command.data.size() > kMaxProtectedCommandData) {
        LogMain(QStringLiteral("udp> : commande trop longue pour être protégée (%1 octets, %2 au plus) : rien "
                               "n'est envoyé")
                    .arg(command.data.size())
                    .arg(kMaxProtectedCommandData));
        return stop();
    }
    QByteArray frame = p.ProtectedFrame(command);
    if (frame.isEmpty())
        frame = MacDatagram::PlainFrame(quint8(command.reader), command.ins, command.p1, command.p2,
                                        command.P3(), command.data);
    const QByteArray payload = mac + frame;
    const QByteArray datagram = MacDatagram::Request(payload);
    QElapsedTimer clock;
    clock.start();
    const qint64 sent = socket.writeDatagram(datagram, QHostAddress(broadcast),
                                             portGiven ? portGiven : modules().modulePort());
    if (sent != datagram.size()) {
        socket.close();
        LogDebug(QStringLiteral("udp> : echec (") + QString::number(sent) + u')');
        return stop();
    }
    LogDebug(QStringLiteral("udp>") + BytesToColonHex(payload));

    // "timeout udp (s)" lengthens the exchange past its usual window, never shortens it.
    const qint64 window = std::max<qint64>(MacDatagram::kExchangeWindowMs, port().udpWaitMs());
    while (!p.carriedAnswered() && clock.elapsed() <= window) {
        const int left = int(window + 1 - clock.elapsed());
        if (!WaitForDatagram(socket, std::min(port().udpWaitMs(), left)))
            continue;
        const QNetworkDatagram d = socket.receiveDatagram(MacDatagram::kReceiveSize);
        const QByteArray data = d.data();
        const MacDatagram::Reply reply = MacDatagram::ParseReply(data);
        if (reply.kind == MacDatagram::Reply::Kind::Ignored)
            continue;
        const QString sender = SenderText(d);
        if (MacDatagram::IsReplyOf(reply, mac)) {
            LogDebug(QStringLiteral("<udp de ") + sender + QStringLiteral(" = ") +
                     BytesToColonHex(data.mid(4)));
            LogMain(QStringLiteral("-réponse udp de ") + sender);
            p.CarriedBytes(reply.frames);
            continue;
        }
        if (cbLogUdpAll.checked())
            LogDebug(QStringLiteral("?<udp de ") + sender + QStringLiteral(" = ") + BytesToColonHex(data));
    }
    socket.close();
    return p.EndCarriedCommand(clock.elapsed());
}

engine::Answer NetSetupPanel::SendByMac(const engine::Command &command)
{
    const auto mac = MacDatagram::MacBytes(modules().targetMac());
    if (!mac) {
        LogDebug(QStringLiteral("Pas d'adresse MAC"));
        port().BeginCarriedCommand(command);
        return port().EndCarriedCommand(0);
    }
    return ExchangeByMac(*mac, command);
}

} // namespace netsetup
