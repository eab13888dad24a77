#pragma once
// State of the reader discovery and identification, owned by the main window: the reader
// table, the identity of the reader last analysed, the answer data kept by the dispatcher,
// and what the requesters of card reads and tests set before sending so that the
// dispatcher knows where an answer goes.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "readers/ReaderIdentity.h"
#include "readers/TLecteur.h"
#include "ui/Color.h"

// The card memory being read in full (256 bytes), and where the next read goes.
struct CardReadState {
    QByteArray image = QByteArray(256, '\0');
    // -1 no full read; 0 to 240: offset of the next 16 bytes; 255: the next read is the
    // 8-byte serial number.
    int fullReadOffset = -1;
    // 0 none; 32, 64, 160, 176: the card field whose read answer fills the client-card boxes.
    int fieldReadSelector = 0;
};

// The client-card fields decoded from a field read, for the client-card page.
struct CardFieldValues {
    QString nom;
    QString prenom;
    QString acces;
    QDateTime dateAcces;
    int seances = 0;
};

// The card read/write test: how many answers it still expects, its counters and what the
// dispatcher asked of it last.
struct RwTestState {
    int counter = 0;
    int readOk = 0;          // cROk
    int readErrors = 0;      // cRErr
    int writeOk = 0;         // cWOk
    int writeErrors = 0;     // cWErr
    int scheduledPhase = -1; // 0 stop, 1 write, 2 read; -1 nothing scheduled
    ui::Color lastReport;
    // "Arret si erreur": a failed write stops the test.
    bool stopOnFailure = false;
};

struct ReadersState {
    // The reader table, item for item with rgReader.
    QList<TLecteur> Lecteurs;
    // A listage answer starts a resynchronisation instead of adding an entry.
    bool resyncOnListage = false;
    ReaderIdentity identity;
    // Page 0 of the linked active antenna is being decoded: the selected entry is the
    // reader's, not the antenna's, so its name and kind stay.
    bool decodingAntenna = false;
    // The network settings of page 6 as the readout showed them last.
    QString networkText;
    // DATA of the last answer to 15, 28, A8 and AC (the read/write test keeps its expected
    // pattern text here too).
    QByteArray answerData;
    int syncFailures = 0;
    // Locker number: 0 none, -1 a locker read is pending, otherwise the last locker number.
    int lockerNumber = 0;
    // Six bytes to compare with the next read of the indices, or empty.
    QByteArray expectedIndices;
    CardReadState card;
    CardFieldValues cardFields;
    RwTestState rwTest;
    // How many times the dispatcher is running (it may be entered again from inside itself).
    int dispatchDepth = 0;
    // The reader number the firmware script waits for (set by the script).
    int scriptTargetReader = -1;
    // Height of the reader list in pixels, as the Listage lays it out.
    int listHeight = 30;
    // Port of the modules' UDP search (tests and readerctl may use another).
    quint16 searchPort = 30718;
};
