/*
 * Waits by running a nested event loop that quits on the socket's readyRead signal or on a
 * single-shot timer, whichever comes first.
 */
#include "platform/DatagramWait.h"

#include <QEventLoop>
#include <QTimer>
#include <QUdpSocket>

#include "platform/Delay.h"

bool WaitForDatagram(QUdpSocket &socket, int ms)
{
    if (socket.hasPendingDatagrams())
        return true;
    if (ms <= 0)
        return false;
    // Counts as a wait in progress, so held idle work runs only after it ends.
    NestedWaitScope scope;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
    return socket.hasPendingDatagrams();
}
