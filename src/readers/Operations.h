#pragma once
// The jobs of the reader discovery that the front ends run (the window's handlers, readerctl,
// the fleet), with their typed inputs and results. Each result is a verdict: a success only
// when the readers answered the job's own commands, otherwise a failure with its French
// reason, plus what the job found.
#include <QList>
#include <QString>
#include <QStringList>

#include "engine/LinkKind.h"
#include "engine/ReaderPort.h"
#include "engine/Verdict.h"
#include "readers/TLecteur.h"

namespace readers {

// "IP 127.0.0.2", "COM3 (/dev/pts/4)" or "USB": how a link is named in the messages.
QString LinkText(int link, const QString &address);

// Nothing came back to the command (no frame before the time-out, or one that could not be
// read); otherwise the reader answered, perhaps with a refusal.
inline bool Unanswered(const engine::Answer &a)
{
    return !a.received && a.status == 0;
}

// "$53 : <the status's meaning>": a status the reader refused a command with.
QString StatusText(quint8 status);

// --- The Listage
struct ListageRequest {
    // The links searched, in the order USB, serial ports, IP.
    engine::LinkChoice links;
    // "Listage + FMI": the FMI listage (55) where the ordinary one found nobody.
    bool fmi = false;
    // The search kept to one place: the IP reader at this address (no broadcast search),
    // the serial port of this COM number. Empty or 0: every module, every port.
    QString ipAddress;
    int comPort = 0;
};

struct ListageResult : engine::Verdict {
    // The reader table the Listage made, with the label of each entry.
    QList<TLecteur> readers;
    QStringList labels;
    // Modules found by the broadcast search (IP readers that may not have answered).
    int ipCandidates = 0;
};

// --- The broadcast search of the IP readers' modules ("Scan IP")
struct FoundModule {
    QString address;
    QString mac; // "00-20-4A-01-02-03"
};

struct ModuleScan : engine::Verdict {
    // In the order they answered.
    QList<FoundModule> modules;
};

// --- Opening a reader for a job
struct LinkTarget {
    int link = LINK_IP; // LINK_IP, LINK_USB or the COM number
    QString address;    // IP readers
    // The reader number the job's commands go to; -1: 1, or whichever reader answers.
    int number = -1;
    bool fmi = false;
    QString mac;
};

struct OpenResult : engine::Verdict {
    // The reader number the job's commands now go to.
    int number = 0;
};

// --- The version and configuration readout
// "pages 3, 4 non lues" (or "page 3 non lue").
QString LostPagesText(const QList<int> &pages);

struct Readout : engine::Verdict {
    // The reader asked (its number when the readout started).
    int number = 0;
    bool versionRead = false;
    QList<int> pagesDecoded;
    // Pages whose request the link lost (no answer, a frame that did not check, the session
    // out of step): what the controls show of them is not the reader's. A page the reader
    // refuses is not among them.
    QList<int> pagesLost;
    // The "Info lecteur" lines of the readout, in order, as the main log shows them.
    QStringList infoLines;
};

} // namespace readers
