#pragma once
// The tests that update readers run the firmware update script's own timers (step tick, step
// time-outs, rescans) at a fifth of their length: the virtual readers restart in
// milliseconds, well within the shortened step time-outs.
#include <QString>

namespace testsupport {

constexpr int kScriptTimerPercent = 20;

// The same for a readerctl child: its environment variable and value.
inline QString ScriptTimersVariable()
{
    return QStringLiteral("READERDESK_SCRIPT_TIMERS");
}
inline QString ScriptTimersValue()
{
    return QString::number(kScriptTimerPercent);
}

} // namespace testsupport
