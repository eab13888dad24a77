#pragma once
// Alerts updated in place: the alerts of one key share one window. While it shows, a new
// alert of that key replaces its header, text and colour and starts its duration again,
// instead of opening another window (a reader that sends events without end keeps one
// window up to date). The window's dialogs and the scripted ones implement it next to
// Dialogs; a caller finds it with dynamic_cast on its Dialogs and falls back to alert().
#include <QString>

#include "ui/Dialogs.h"

namespace ui {

class KeyedAlerts {
public:
    virtual ~KeyedAlerts() = default;
    virtual void updateAlert(const QString &key, const DesktopAlert &alert) = 0;
};

} // namespace ui
