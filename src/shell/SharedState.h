#pragma once
// Process-wide state held by the main window and shared by its subsystems. Each struct
// says who sets it; TfPrincipale owns one of each.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// Start-up, modes, display mode and logs (src/shell/).
struct ShellState {
    // 0 normal, 1 client, 2 technician, 3 client "RIVEVE"; fixed by the command line.
    int startMode = 0;
    // Checked against the cards read in the client modes.
    QString expectedCentre;
    int expectedAccessIndex = 0;
    // Technician mode: the card points fields are available.
    bool pointsAccess = false;
    // All the pages are shown; set by "Mode avancé" for the rest of the run.
    bool advanced = false;
    // The deferred initialisation has run.
    bool initDone = false;
    // "log" + hhnnss + ".txt", renewed after each trim of the logs.
    QString debugLogFileName;
    // Where the debug log is saved, ending with '/'.
    QString logFolder;
    // The four lists read from the settings file, in the order of kSettingsSections.
    std::array<QStringList, 4> settingsLists;
    // The TCP server is running and how many readers are connected to it; kept up to date
    // by the server (src/links/). Debug lines are copied to its log while it has clients.
    bool tcpServerActive = false;
    int tcpServerClients = 0;
    // The window is closing.
    bool closing = false;
};

inline constexpr std::array<const char *, 4> kSettingsSections = {"GrosV4S", "GrosV4T", "MiniV4S", "MiniV4T"};

// Link kinds of SendState::linkKind.
enum LinkKind : int { LINK_NONE = -2, LINK_IP = -1, LINK_USB = 0 /* > 0: serial, the COM number */ };

// The send and answer state (send path, receive path and dispatcher: src/links/, src/readers/).
struct SendState {
    int linkKind = LINK_NONE;
    bool busy = false;
    bool answerReceived = false;
    quint8 lastStatus = 0;
    bool answerOk = false;
    bool udpMode = false;
    bool firmwareTransfer = false;
    quint16 rx = 0;
    quint16 tx = 0;
    qint64 chronoStart = 0;
    qint64 chrono = 0;
    qint64 chronoMax = 0;
};

// Bytes received and not yet made into a frame, and the complete frames waiting for the
// dispatcher. After queueing a frame the receive path calls TfPrincipale::ScheduleIdle().
struct ReceiveState {
    QByteArray buffer;
    QList<QByteArray> queue;
};

// The firmware update script (src/firmware/); the discovery and the dispatcher read it.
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

struct ScriptState {
    int state = SCR_INIT;
    int step = SCRP_ARRET;
};
