#pragma once
// The card-wait dialog: a progress dialog "Attente de carte..." / "Passez une carte" whose
// bar advances by one on each tick until its maximum; the caller polls it while it waits
// for a card (the numbering of a reader, a command that needs a card).
#include "ui/Dialogs.h"

namespace engine {

inline ui::ProgressRequest CardWaitRequest(int maximum = 100, int intervalMs = 200, bool cancelButton = true)
{
    return {QStringLiteral("Attente de carte..."), QStringLiteral("Passez une carte"), maximum, intervalMs,
            cancelButton};
}

} // namespace engine
