/*
 * Builds the search query, recognises answers, renders their MAC text and runs one search. Run
 * binds an IPv4 socket on a port the system picks and broadcasts Query() once. It then alternates
 * waits and drains of the socket until a wait brings nothing or the window ends. Each datagram
 * that passes IsAnswer is counted against kMaxAnswers and, while under it, reaches the callback
 * with its sender and MacText.
 */
#include "readers/ModuleSearch.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "platform/DatagramWait.h"
#include "protocol/Conversions.h"

namespace ModuleSearch {

QByteArray Query()
{
    return QByteArray::fromHex("000000F6");
}

bool IsAnswer(const QByteArray &datagram)
{
    return datagram.size() > 4 && quint8(datagram[3]) == 0xF7;
}

QString MacText(const QByteArray &datagram)
{
    QStringList pairs;
    for (int i = kMacOffset; i < kMacOffset + kMacLength; ++i) {
        const quint8 byte = i < datagram.size() ? quint8(datagram[i]) : 0;
        pairs << HexByte(byte);
    }
    return pairs.join(u'-');
}

Outcome Run(const Request &request, const std::function<void(const Answer &)> &onAnswer, int *dropped)
{
    // Only accepted answers are counted; datagrams that fail IsAnswer neither count nor reach the
    // callback. With 300 answers, 256 are handed on and dropped ends at 44.
    int taken = 0;
    if (dropped)
        *dropped = 0;
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, 0))
        return Outcome::BindFailed;
    const QByteArray query = Query();
    if (socket.writeDatagram(query, QHostAddress(request.broadcast), request.port) != query.size())
        return Outcome::SendFailed;

    QElapsedTimer window;
    window.start();
    while (window.elapsed() < request.windowMs) {
        // Each wait is cut to what remains of the window. With waitMs 1000 and a window of 2000, a
        // wait starting at 1500 ms elapsed may last only 500 ms.
        const int left = int(request.windowMs - window.elapsed());
        if (!WaitForDatagram(socket, std::min(request.waitMs, left)))
            break;
        // A peer that keeps the socket full does not hold the search past its window.
        while (socket.hasPendingDatagrams() && window.elapsed() < request.windowMs) {
            const QNetworkDatagram d = socket.receiveDatagram(kReceiveSize);
            const QByteArray data = d.data();
            if (!IsAnswer(data))
                continue;
            if (taken == kMaxAnswers) {
                if (dropped)
                    ++*dropped;
                continue;
            }
            ++taken;
            bool ok = false;
            const quint32 sender = d.senderAddress().toIPv4Address(&ok);
            const QString address = ok ? QHostAddress(sender).toString() : d.senderAddress().toString();
            if (onAnswer)
                onAnswer({address, MacText(data), int(data.size())});
        }
    }
    return Outcome::Done;
}

} // namespace ModuleSearch
