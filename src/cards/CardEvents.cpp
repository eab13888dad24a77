// Unsolicited frames of the readers: a card presented, a card removed, a barcode, a
// Bluetooth identifier, the turnstile counters.
//
// What the client-card page, the passage action and the checks do with them is filled in
// by the client-card page: AffichageInfosPassage, PassageAction, CardEventChecks,
// ClearCardPage and CardFieldRead are its entry points.
#include <exception>

#include "cards/CardsPanel.h"
#include "protocol/Conversions.h"
#include "ui/Dialogs.h"

namespace cards {

void CardsPanel::CardEvent(const AnswerFrame &frame)
{
    state.expectedIndices.clear();
    state.lockerNumber = 0;
    try {
        AffichageInfosPassage(frame);
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("Erreur $16, AffichageInfosPassage : ") + QString::fromLocal8Bit(e.what()));
    }
    PassageAction(true);
    CardEventChecks(frame);
}

void CardsPanel::BarcodeEvent(const AnswerFrame &frame)
{
    try {
        AffichageInfosPassage(frame);
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("Erreur $1B, AffichageInfosPassage : ") + QString::fromLocal8Bit(e.what()));
    }
    PassageAction(false);
}

void CardsPanel::BluetoothEvent(const AnswerFrame &frame)
{
    const QString line = QStringLiteral("<bluetooth, mac: ") + BytesToColonHex(frame.data());
    LogDebug(line);
    LogMain(line);
    PassageAction(false);
}

void CardsPanel::CardRemovedEvent(const AnswerFrame &)
{
    state.lockerNumber = 0;
    ClearCardPage();
    dialogs().alert({QStringLiteral("retrait carte"), QString(), ui::colors::Yellow, 1000,
                     ui::AlertPosition::BottomRight});
    LogMain(QStringLiteral("retrait carte"));
    LogDebug(QStringLiteral("-retrait carte"));
}

void CardsPanel::FmiCountersEvent(const AnswerFrame &f)
{
    for (int direction = 1; direction <= 2; ++direction) {
        const int count = f.dataByte(direction - 1);
        if (count == 0)
            continue;
        LogMain(QStringLiteral("FMI sens %1 :%2x").arg(direction).arg(count));
        LogDebug(QStringLiteral("-fmi sens %1 :%2x").arg(direction).arg(count));
    }
}

// --- Entry points of the client-card page and the passage action.

void CardsPanel::AffichageInfosPassage(const AnswerFrame &) {}

void CardsPanel::PassageAction(bool) {}

void CardsPanel::CardEventChecks(const AnswerFrame &) {}

void CardsPanel::ClearCardPage()
{
    state.cardFields = CardFieldValues();
}

void CardsPanel::CardFieldRead(int) {}

} // namespace cards
