#pragma once
// What the application shell offers the subsystems besides the logs: the start mode and
// the display mode, and the maker's other programs, whose servers hold the readers.
#include <QString>

namespace engine {

struct Mode {
    // 0 normal, 1 client, 2 technician, 3 client "RIVEVE"; fixed by the command line.
    int startMode = 0;
    // Checked against the cards read in the client modes.
    QString expectedCentre;
    int expectedAccessIndex = 0;
    // Technician mode: the card points fields are available.
    bool pointsAccess = false;
    // All the pages are shown; set by "Mode avancé" for the rest of the run.
    bool advanced = false;
};

class OtherPrograms {
public:
    virtual ~OtherPrograms() = default;
    // The maker's servers run (the LED of the window shows it).
    virtual bool OtherProgramsRunning() const = 0;
    // Closes their servers ("Kill SRV" checked) before a command that needs the readers.
    virtual void KillOtherServers() = 0;
};

} // namespace engine
