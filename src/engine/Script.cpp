/*
 * Turns the update script's status into its state and step names joined by a slash; a value
 * outside either name table shows as its number, e.g. state 7 with step 0 gives "7/SCRP_ARRET".
 */
#include "engine/Script.h"

#include <iterator>

namespace engine {

QString ScriptStatus::text() const
{
    static const char *const states[] = {"SCR_OFF", "SCR_WAITING", "SCR_ACK", "SCR_INIT"};
    static const char *const steps[] = {"SCRP_ARRET", "SCRP_BTL",    "SCRP_LISTAGE", "SCRP_SYNCHRO",
                                        "SCRP_ENVOI", "SCRP_REBOOT", "SCRP_END"};
    const auto name = [](const char *const *names, int count, int value) {
        return value >= 0 && value < count ? QString::fromLatin1(names[value]) : QString::number(value);
    };
    return name(states, int(std::size(states)), state) + u'/' + name(steps, int(std::size(steps)), step);
}

} // namespace engine
