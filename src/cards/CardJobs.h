#pragma once
// The card jobs a front end runs (the window's buttons, readerctl card ...): their typed
// inputs and results. A result is a success only when the reader confirmed each step of
// the job with the answer to that step's own command; otherwise it carries the French
// reason a technician reads ("écriture en $C0 : refus du lecteur, statut $81 (erreur
// protection carte)").
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "cards/ConfigCard.h"
#include "engine/Command.h"
#include "engine/ReaderActions.h"
#include "engine/Verdict.h"

namespace cards {

// What every card job shares: whether it stopped because no card lay on the reader (the
// presence command answered "carte absente"), which the window tells with its warning box.
struct CardJob : engine::Verdict {
    bool noCard = false;
};

// The presence command: the card's kind is the answer's status.
struct CardPresence : CardJob {
    quint8 status = 0;
    // The kind's name ("sht", "mifare_1k"), empty when unknown.
    QString type;
};

// The full read or write of the sixteen blocks.
struct FullCardResult : CardJob {
    bool present = false;
    // The blocks (0 to 15) whose command failed, and the status of the first of them after
    // the serial number's block.
    QList<int> failedBlocks;
    quint8 failedStatus = 0;
    qint64 ms = 0;
    // The card image: what was read (blocks not read are zeros), or what was written.
    QByteArray image;
};

// "RAZ Casier": the locker block at 0xC0 written with zeros and read back.
struct LockerReset : CardJob {
    // The locker block read back after the write (00 00 00 when the reset held).
    QByteArray lockerBlock;
    int lockerAfter = 0;
};

// "Raz": the three blocks at 0x10, 0x20 and 0x30 zeroed, then the reader's undo of its
// encoding (INS 21).
struct CardErase : CardJob {};

// "Encoder carte" (INS 20) and "Désencoder" (INS 21): the reader's own encoding.
struct ReaderEncoding : CardJob {
    // The status the reader gave to the encoding command (0: no answer).
    quint8 status = 0;
};

// The client card's fields as written by "Ecriture carte".
struct ClientCardFields {
    int points = 0;
    int accessIndex = 1;
    QString accessName;
    QDateTime endDate;
    int visits = 0;
    QString name;
    QString firstName;
};

// "Lecture carte": the name, and on the other kinds the first name, access, end date and
// visits, each from the answer to its own read.
struct ClientCardRead : CardJob {
    bool mifare = false;
    QString name;
    QString firstName;
    QString access;
    QDateTime endDate;
    int visits = 0;
};

// "Ecriture carte": the five writes; the number that the card took.
struct ClientCardWrite : CardJob {
    int written = 0;
};

// "Douches", "Placard", "Armoire".
struct AdminCardResult : CardJob {
    // The status the card gave to the write (0: none).
    quint8 status = 0;
};

// "Créer carte": the configuration card, built over the serial number read from the card.
struct ConfigCardResult : CardJob {
    // The fields as written (a reader number 0 of the first type becomes 65535).
    ConfigCardFields fields;
    QByteArray image;
    QStringList cipherLog;
    QList<int> failedBlocks;
    quint8 failedStatus = 0;
};

// "Encod. MF": blank Mifare cards encoded for a centre one after the other.
struct EncodeBatch : engine::Verdict {
    int asked = 0;
    int encoded = 0;
    int failed = 0;
    // Ended by "Stop" (or Ctrl+C, or the application quitting) before its count.
    bool stopped = false;
};
// Each status of the run ("attente carte...", "carte encodée", ...) with the number of cards
// still to encode.
using EncodeStatus = std::function<void(const QString &status, int remaining)>;

// What a front end without the window's boxes asks of the card events it watches (the
// boxes "ID carte", "Verification indices", "Num Casier", "Correction CHK points" and the
// answer to a passage).
struct PassageOptions {
    bool cardId = false;
    bool checkIndices = false;
    bool locker = false;
    bool fixPoints = false;
    engine::PassageChoice answer = engine::PassageChoice::None;
};

// The French reason of a step whose answer is no success: "<step> : pas de réponse du
// lecteur", or "<step> : refus du lecteur, statut $81 (erreur protection carte)".
QString StepFailure(const QString &step, const engine::Answer &answer);
// "$40 $50": the addresses of blocks (0 to 15); without the serial number's block when the
// cards refuse it anyway (a write).
QString FailedBlocksText(const QList<int> &blocks, bool serialRefused);

} // namespace cards
