// The control commands of the module: the connection a reader opens by itself to a server,
// and the faults of its replies to MAC datagrams.
#include "sim/host/ControlCommands.h"
#include "sim/host/ReaderHost.h"
#include "sim/host/ServerClient.h"

namespace sim {

std::optional<QString> ExecuteModuleCommand(ReaderHost &host, const QString &command, const QStringList &args)
{
    const QString sub = args.value(0).toLower();
    if (command == "server") {
        if (sub == "disconnect") {
            host.serverClient().close();
            return QStringLiteral("ok");
        }
        const QString target = args.value(1);
        const QHostAddress address(target.section(u':', 0, 0));
        bool ok = false;
        const int port = target.section(u':', 1).toInt(&ok);
        if (sub != "connect" || address.protocol() != QAbstractSocket::IPv4Protocol || !ok || port < 1 ||
            port > 65535)
            return QStringLiteral("error: server <r> connect <addr>:<port> | disconnect");
        host.serverClient().connectTo(address, quint16(port));
        return QStringLiteral("ok");
    }
    if (command == "udp") {
        if (sub == "foreign")
            host.udpFaults.foreignMac = true;
        else if (sub == "short")
            host.udpFaults.shortDatagram = true;
        else
            return QStringLiteral("error: udp <r> foreign|short");
        return QStringLiteral("ok");
    }
    return std::nullopt;
}

} // namespace sim
