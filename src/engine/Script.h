#pragma once
// Where the firmware update script stands. The script sets it; the discovery, the links
// and the dispatcher read it to know whether an answer or a rescan belongs to the script.
#include <QString>

enum ScriptStateValue : int { SCR_OFF = 0, SCR_WAITING = 1, SCR_ACK = 2, SCR_INIT = 3 };
enum ScriptStepValue : int {
    SCRP_ARRET = 0,
    SCRP_BTL = 1,
    SCRP_LISTAGE = 2,
    SCRP_SYNCHRO = 3,
    SCRP_ENVOI = 4,
    SCRP_REBOOT = 5,
    SCRP_END = 6
};

namespace engine {

struct ScriptStatus {
    int state = SCR_INIT;
    int step = SCRP_ARRET;
    // The reader number the script waits for; -1 none.
    int targetReader = -1;

    // The script waits for an acknowledgement or has just had one.
    bool running() const { return state == SCR_WAITING || state == SCR_ACK; }
    // "SCR_WAITING/SCRP_SYNCHRO".
    QString text() const;
};

} // namespace engine
