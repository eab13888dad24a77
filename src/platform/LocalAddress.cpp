/*
 * Walks the interfaces in the order Qt lists them, skips those that are down, not running or
 * loopback, and returns the first IPv4 address found; IPv6 addresses are passed over.
 */
#include "platform/LocalAddress.h"

#include <QNetworkInterface>

QString LocalIPv4Address()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
    }
    return {};
}
