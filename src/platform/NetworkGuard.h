#pragma once
// The network guard: the address ranges the tool may send to and the interfaces the
// broadcast search may use. Every link checks it before it sends; a refused target is
// logged as refusalText(address) and nothing leaves the machine.
#include <QHostAddress>
#include <QString>

#include "platform/Settings.h"

namespace NetworkGuard {

// True when the settings allow sending to `address` (no ranges configured: anywhere).
bool allows(const QHostAddress &address, const ToolSettings &settings = ToolSettings::current());
bool allows(const QString &address, const ToolSettings &settings = ToolSettings::current());
// True when the broadcast search may use the interface (no list configured: any).
bool allowsInterface(const QString &interfaceName, const ToolSettings &settings = ToolSettings::current());

// "cible réseau refusée : " + address
QString refusalText(const QString &address);

} // namespace NetworkGuard
