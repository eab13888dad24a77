#pragma once
// The jobs of the reader configuration as the front ends run them (the window's handlers,
// readerctl, the fleet): typed inputs in, a typed result out. A result is a success only
// when the reader confirmed each step of the job by its answer to that step's own command.
#include <QString>
#include <QStringList>

#include <optional>

#include "engine/Command.h"
#include "engine/Verdict.h"

namespace config {

// --- Configuration write ("Ecrire Config")

// What comes after the pages are written.
enum class AfterWrite {
    Nothing,  // the caller reads the reader itself
    ReadBack, // the version and configuration readout ("Lire Config")
    Reboot    // the restart command (its answer is a step of the job)
};

struct StrikeTimes {
    int strike1 = 0;
    int strike2 = 3;
};

// The whole configuration a write sends. A page whose value is absent is not written.
struct ConfigValues {
    quint16 cardTypes = 0;  // the card types word, the "Location" bit included
    quint16 configWord = 0; // the configuration word
    std::optional<StrikeTimes> strikeTimes;
    std::optional<QString> leds;    // the LED letters (three)
    std::optional<QString> centres; // the centres list as typed, one centre per line
    AfterWrite after = AfterWrite::ReadBack;
};

// The write of the configuration: one line per step that failed (the page named, the
// reason), the steps the reader confirmed.
struct ConfigWrite : engine::Verdict {
    QStringList confirmed;
    QStringList failures;
    int failed() const { return int(failures.size()); }
};

// The strike times a technician is asked to correct ("Corriger temps de gache ?").
bool StrikeTimesUnusual(const StrikeTimes &times);
// The question's text.
QString StrikeTimesQuestion(const StrikeTimes &times);
// The times it proposes.
inline constexpr StrikeTimes kUsualStrikeTimes{0, 3};

// --- Centres
struct CentresWrite : engine::Verdict {
    int centres = 0;      // centres written
    bool cleared = false; // the reader's list was cleared
    bool sent = false;    // a command went out (an empty list sends nothing)
};

// --- Numbering
struct Numbering : engine::Verdict {
    int number = 0;
    bool cardSeen = false;
};

// --- Radio settings
struct BleLevels : engine::Verdict {
    int high = 0;
    int low = 0;
    bool relayed = false; // through the gros/aa reader's relay to its antenna (A6)
};

struct WifiWrite : engine::Verdict {
    QString ssid;
};

// What a technician is told before Wi-Fi credentials go to a reader over IP: the link
// protection keeps them from the logs, not from the network (its keystream repeats, and
// the SSID that comes first is known).
inline const QString kWifiOverIpWarning =
    QStringLiteral("Sur une liaison IP, la protection des trames ne protège pas les identifiants Wi-Fi : "
                   "le mot de passe peut être lu sur le réseau du site.");

// --- Reader actions
struct StrikeRequest {
    int time = 2;         // in the unit below
    bool minutes = false; // "Mn" instead of "Sec"
    bool refused = false; // a refused passage ("nok")
    int delayMs = 200;    // pause before the command
};

struct ReaderCommand : engine::Verdict {
    int reader = 0; // the reader number the command went to
};

struct StrikeResult : ReaderCommand {
    quint8 p1 = 0;
    quint8 timeByte = 0;
};

// The verdict of one step from the answer to its command: "<step> : le lecteur ne répond pas"
// or "<step> : refusé par le lecteur (statut $53 : ...)".
engine::Verdict StepVerdict(const engine::Answer &answer, const QString &step);
// A job of one step takes that step's verdict.
inline void Adopt(engine::Verdict &job, const engine::Verdict &step)
{
    job = step;
}

} // namespace config
