/*
 * Turns the system's interfaces and resolver into the addresses the discovery uses, reading the
 * machine only through the NetworkSystem passed in. An unset interfaces or resolve function makes
 * the calls built on it return empty or false. BroadcastAddress builds on HostAddress,
 * InterfaceMask and ClassMask, parsing dotted text one octet at a time with TakeNumber; Narrow24
 * works on the text alone.
 */
#include "readers/NetworkInterfaces.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace {

// Makes one record per IPv4 address, so an interface with two addresses yields two records sharing
// its flags and name. It always returns a list, possibly empty, and never nullopt.
std::optional<QList<TInterfaceReseau>> SystemInterfaces()
{
    QList<TInterfaceReseau> records;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        const auto flags = nic.flags();
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            TInterfaceReseau r;
            r.Adresse = entry.ip().toString();
            r.Masque = entry.netmask().toString();
            r.Diffusion = entry.broadcast().isNull() ? QString() : entry.broadcast().toString();
            r.Active = flags.testFlag(QNetworkInterface::IsUp);
            r.DiffusionPossible = flags.testFlag(QNetworkInterface::CanBroadcast);
            r.HorsBouclage = !flags.testFlag(QNetworkInterface::IsLoopBack);
            r.Nom = nic.name();
            records.append(r);
        }
    }
    return records;
}

QStringList SystemResolve(const QString &host)
{
    QStringList out;
    // QHostInfo::fromName looks the name up synchronously; any lookup error gives an empty list,
    // and IPv6 results are dropped.
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError)
        return out;
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            out << a.toString();
    return out;
}

bool IsLoopbackText(const QString &address)
{
    return QHostAddress(address).isLoopback();
}

// The decimal number before the first dot of `text`, removed with its dot; nullopt when the
// piece is not a number.
std::optional<long long> TakeNumber(QString &text)
{
    const qsizetype dot = text.indexOf(u'.');
    const QString piece = dot < 0 ? text : text.left(dot);
    text = dot < 0 ? QString() : text.mid(dot + 1);
    bool ok = false;
    // Blanks around the piece are ignored, and a negative value or one above 255 is accepted here.
    // ClassMask reduces it modulo 256, and BroadcastAddress masks it with 0xFF.
    const long long value = piece.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

NetworkSystem NetworkSystem::system()
{
    return {SystemInterfaces, [] { return QHostInfo::localHostName(); }, SystemResolve};
}

bool GetInterfaceList(InterfaceList &list, const NetworkSystem &system)
{
    const auto records = system.interfaces ? system.interfaces() : std::nullopt;
    if (!records)
        return false;
    // Only the first kInterfaceRecords records are copied; slots past the system's count are not
    // written.
    for (int k = 0; k < kInterfaceRecords && k < records->size(); ++k)
        list[k] = records->at(k);
    return true;
}

QString LocalComputerName(const NetworkSystem &system)
{
    if (!system.computerName)
        return {};
    return system.computerName().left(15);
}

QString HostAddress(const QString &host, const NetworkSystem &system)
{
    if (!system.resolve)
        return {};
    if (!host.trimmed().isEmpty())
        return system.resolve(host.trimmed()).value(0);
    const QStringList own = system.resolve(system.computerName ? system.computerName() : QString());
    for (const QString &a : own)
        if (!IsLoopbackText(a))
            return a;
    // A workstation whose name resolves to the loopback only: its first real interface.
    if (system.interfaces) {
        if (const auto records = system.interfaces()) {
            for (const TInterfaceReseau &r : *records)
                if (r.Active && r.HorsBouclage && !r.Adresse.isEmpty())
                    return r.Adresse;
        }
    }
    // Reached when neither the name nor any interface gave a usable address. It returns the name's
    // first address, which is a loopback one, or empty when the name resolved to nothing.
    return own.value(0);
}

QString InterfaceMask(const QString &ip, const NetworkSystem &system)
{
    QString mask;
    if (!system.interfaces)
        return mask;
    if (const auto records = system.interfaces()) {
        // Every interface is examined; a later match replaces an earlier one.
        for (const TInterfaceReseau &r : *records)
            if (r.Adresse == ip && !r.Masque.isEmpty())
                mask = r.Masque;
    }
    return mask;
}

QString ClassMask(const QString &ip)
{
    QString rest = ip;
    const auto first = TakeNumber(rest);
    if (!first)
        return {};
    // The octet is brought into 0..255, so 300 is read as 44 (class A) and -1 as 255 (no class).
    const long long octet = ((*first % 256) + 256) % 256;
    if (octet >= 1 && octet <= 126)
        return QStringLiteral("255.0.0.0");
    if (octet >= 128 && octet <= 191)
        return QStringLiteral("255.255.0.0");
    if (octet >= 192 && octet <= 223)
        return QStringLiteral("255.255.255.0");
    return {};
}

QString BroadcastAddress(const QString &ipIn, const QString &maskIn, const NetworkSystem &system)
{
    const bool ipGiven = !ipIn.isEmpty();
    QString ip = ipGiven ? ipIn : HostAddress(QString(), system);
    QString mask = maskIn;
    if (!ip.contains(u'.'))
        return {};
    if (!ipGiven && mask.isEmpty())
        mask = InterfaceMask(ip, system);
    if (mask.isEmpty())
        mask = ClassMask(ip);
    if (mask.isEmpty())
        return {};

    // The trailing dot makes every octet, the last included, end in a dot, so TakeNumber leaves
    // the text empty after the last one.
    ip += u'.';
    mask += u'.';
    QString result;
    while (!ip.isEmpty()) {
        const auto ipOctet = TakeNumber(ip);
        if (!mask.contains(u'.'))
            break;
        const auto maskOctet = TakeNumber(mask);
        if (!ipOctet || !maskOctet)
            return {};
        result += QString::number((~*maskOctet | *ipOctet) & 0xFF) + u'.';
    }
    result.chop(1);
    return result;
}

QString Narrow24(const QString &ip)
{
    int dots = 0;
    for (qsizetype i = 0; i < ip.size(); ++i) {
        if (ip[i] == u'.' && ++dots == 3)
            return ip.left(i) + QStringLiteral(".255");
    }
    return ip + QStringLiteral(".255");
}
