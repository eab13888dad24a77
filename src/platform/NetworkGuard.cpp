#include "platform/NetworkGuard.h"

namespace NetworkGuard {

bool allows(const QHostAddress &address, const ToolSettings &settings)
{
    // Settings that could not be read let nothing out: a typing error never widens the guard.
    if (!settings.errors.isEmpty())
        return false;
    if (settings.allowedRanges.isEmpty())
        return true;
    if (address.isNull())
        return false;
    // An IPv4-mapped IPv6 address counts as its IPv4 form.
    QHostAddress probe = address;
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (ok)
        probe = QHostAddress(v4);
    for (const auto &range : settings.allowedRanges)
        if (probe.isInSubnet(range))
            return true;
    return false;
}

bool allows(const QString &address, const ToolSettings &settings)
{
    return allows(QHostAddress(address.trimmed()), settings);
}

bool allowsInterface(const QString &interfaceName, const ToolSettings &settings)
{
    if (!settings.errors.isEmpty())
        return false;
    return settings.searchInterfaces.isEmpty() || settings.searchInterfaces.contains(interfaceName);
}

QString refusalText(const QString &address)
{
    return QStringLiteral("cible réseau refusée : ") + address;
}

} // namespace NetworkGuard
