#pragma once
// The typed inputs and results of the diagnostics jobs that the window's handlers and
// readerctl run: test loops, playlist, response times, display commands, passage log and
// clock. A result is a success only when the reader confirmed each step from the answer to
// that step's own command; otherwise its reason says, in French, what failed.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "engine/Command.h"
#include "engine/ResponseTimes.h"
#include "engine/Verdict.h"
#include "tools/PassageRecords.h"

namespace tools {

// "pas de réponse du lecteur à <what>" when nothing answered, otherwise "le lecteur a refusé
// <what> (statut $xx : message)"; `what` with its article ("l'écriture en $30", "le texte").
QString AnswerFailure(const engine::Answer &answer, const QString &what);
// Nothing came back: neither an answer nor a status (a status frame that could not be read,
// such as a lost protection session, is the reader's refusal).
inline bool Unanswered(const engine::Answer &answer)
{
    return !answer.received && answer.status == 0;
}

// ----- Test loops

// The counters of a loop as it ended.
struct LoopResult : engine::Verdict {
    // Commands confirmed by their answer (the echo: data compared equal; "Fast": frames that
    // went out) and those that were not.
    int passed = 0;
    int errors = 0;
    // Echo answers whose data differed (lEchoErr; the other errors are shown nowhere).
    int mismatches = 0;
    // The loop ended on an error ("Arret si erreur") or a stop request.
    bool stoppedOnError = false;
    bool stopRequested = false;
    // The command last sent, as shown (":37:00:01:00"), and its data.
    QString lastCommand;
    QByteArray lastData;
    // The answers that ended a loop of "chronos": one record per command answered.
    QList<ResponseTimeRecord> times;
};

// Called after each command of a loop with the counters so far.
using LoopProgress = std::function<void(const LoopResult &)>;

struct EchoOptions {
    int count = 5;
    int length = 50; // 1 to 255 data bytes
    int delayMs = 10;
    // By UDP datagrams to the module of the target MAC address ("UDP"); forced when no link
    // is open. `mac`, when given, becomes the target MAC address first.
    bool udp = false;
    QString mac;
    bool stopOnFailure = true; // "Arret si erreur"
    bool endSound = true;      // "Son de fin"
    LoopProgress progress;
};

// The items of the command loop: "Listage", "Bip", "Gache", "Carte?", "Read", "Write".
QStringList LoopCommandNames();

struct CommandLoopOptions {
    QString command = QStringLiteral("Read"); // one of LoopCommandNames()
    int count = 3;
    int delayMs = 50;
    // "Fast": sent without waiting for the answers; the frames that went out are counted and
    // errors never end the loop.
    bool fast = false;
    bool stopOnFailure = true;
    bool endSound = true;
    // "chronos Ins": each answered command's response time goes into the dataset of the
    // "Chronos" tab (the result lists them in any case).
    bool recordTimes = false;
    LoopProgress progress;
};

// The card read/write test.
struct RwTestOptions {
    int pairs = 20;            // eNBRW, 1 to 65535
    int minimum = 0x30;        // lowest card address
    int maximum = 0xEF;        // highest card address
    bool stopOnFailure = true; // a refused write stops the test
};

struct RwTestResult : engine::Verdict {
    int writeOk = 0;
    int writeErrors = 0;
    int readOk = 0;
    int readErrors = 0;
    bool stopRequested = false;
};

// ----- Playlist

// One row of a playlist run, as it went.
struct PlaylistRow {
    int row = 0;
    QString command; // "37 00 02 0" (P3 in decimal, data in colon-hex after it)
    bool waited = false;
    // The frame went out (rows without wait); the answer was a success (rows with wait).
    bool sent = false;
    bool ok = false;
    bool received = false;
    quint8 status = 0;
    // The status the "Expect" column asks for (empty: success), and whether the answer
    // matched it.
    QString expect;
    bool matched = true;
    // The row did what it was asked: its answer a success or the status expected; a row
    // without wait, its frame out and no status expected.
    bool good = false;
    // Why the row is not good (French).
    QString failure;
};

struct PlaylistRun : engine::Verdict {
    QList<PlaylistRow> rows;
    // "Arret si erreur" ended the run before its last row.
    bool stopped = false;
};

// ----- Display readers

// A display command (text, file, picture, deletion): on failure `dialog` holds the message
// the window shows ("Fichier non trouvé", "Pas de réponse du lecteur", "Erreur survenue",
// ...), `reason` the line for readerctl.
struct DisplayResult : engine::Verdict {
    QString dialog;
    // File transfers: the chunks sent and the path the reader stored the file under.
    int chunks = 0;
    QString remotePath;
};

// Called after each chunk of a file transfer with the number of chunks sent.
using ChunkProgress = std::function<void(int sent, int total)>;

// ----- Passage log and clock

struct PassageMemory : engine::Verdict {
    // "Mode dégradé" and "avec log" as the last readout gave them.
    bool degradedMode = false;
    bool degradedLog = false;
};

struct PassageDownload : engine::Verdict {
    QList<PassageRecord> records;
    int blocks = 0;
};

struct ClockRead : engine::Verdict {
    ClockReading reading;
    // The PC time minus the reader time, in seconds.
    qint64 difference = 0;
};

struct ClockSet : engine::Verdict {
    QDateTime time;
};

} // namespace tools
