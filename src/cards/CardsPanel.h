#pragma once
// Cards: the card and passage events the readers send (a card presented, removed, a
// barcode, a Bluetooth identifier, the turnstile counters) and the card memory answers (a
// full card read, the locker number, the indices check, the client-card fields).
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "engine/Subsystem.h"
#include "ui/Controls.h"

namespace cards {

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

struct State {
    CardReadState card;
    CardFieldValues cardFields;
    // Locker number: 0 none, -1 a locker read is pending, otherwise the last locker number.
    int lockerNumber = 0;
    // Six bytes to compare with the next read of the indices, or empty.
    QByteArray expectedIndices;
};

class CardsPanel : public engine::Subsystem {
    Q_OBJECT
public:
    explicit CardsPanel(engine::Services &services, QObject *parent = nullptr);

    // "Carte Client/Admin" tab: the locker number of a locker read ("Num lecteur").
    ui::TabSheet tsClientCard{this, "tsClientCard", "Carte Client/Admin"};
    ui::SpinEdit eCCNumLectr{this, "eCCNumLectr", 1, 0, 65535};

    State state;

    // Events (CardEvents.cpp).
    void CardEvent(const AnswerFrame &frame);
    void CardRemovedEvent(const AnswerFrame &frame);
    void FmiCountersEvent(const AnswerFrame &frame);
    void BarcodeEvent(const AnswerFrame &frame);
    void BluetoothEvent(const AnswerFrame &frame);
    // What the client-card page shows of an event, the passage action (strike, display
    // message, playlist), the checks after a card event, the client-card page cleared, a
    // client-card field read.
    void AffichageInfosPassage(const AnswerFrame &frame);
    void PassageAction(bool withDisplay);
    void CardEventChecks(const AnswerFrame &frame);
    void ClearCardPage();
    void CardFieldRead(int selector);

private:
    // Memory read answers (CardMemory.cpp): the full read, the locker and the indices
    // check come first; then the field read, once the read/write test has passed on it.
    engine::Step CardReadAnswer(const AnswerFrame &f, bool ok);
    engine::Step FieldReadAnswer(const AnswerFrame &f, bool ok);
};

} // namespace cards
