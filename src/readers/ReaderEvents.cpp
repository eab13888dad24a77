// Unsolicited frames of the readers (card presented, card removed, barcode, Bluetooth
// identifier, turnstile counters) and the follow-ups of card reads and of the card
// read/write test, as the dispatcher hands them over.
//
// What the client-card page, the passage action and the read/write test do with them is
// filled in by those features: AffichageInfosPassage, PassageAction, CardEventChecks,
// ClearCardPage, CardFieldRead, ScheduleRwTestPhase and RwTestReport are their entry points.
#include <exception>

#include "protocol/Conversions.h"
#include "readers/AnswerFrame.h"
#include "shell/TfPrincipale.h"

void TfPrincipale::CardEvent(const QByteArray &frame, quint8 status)
{
    readers.expectedIndices.clear();
    readers.lockerNumber = 0;
    try {
        AffichageInfosPassage(frame, status);
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("Erreur $16, AffichageInfosPassage : ") + QString::fromLocal8Bit(e.what()));
    }
    PassageAction(true);
    CardEventChecks(frame, status);
}

void TfPrincipale::BarcodeEvent(const QByteArray &frame, quint8 status)
{
    try {
        AffichageInfosPassage(frame, status);
    } catch (const std::exception &e) {
        LogDebug(QStringLiteral("Erreur $1B, AffichageInfosPassage : ") + QString::fromLocal8Bit(e.what()));
    }
    PassageAction(false);
}

void TfPrincipale::BluetoothEvent(const QByteArray &frame, quint8)
{
    const QString line = QStringLiteral("<bluetooth, mac: ") + BytesToColonHex(AnswerFrame(frame).data());
    LogDebug(line);
    LogMain(line);
    PassageAction(false);
}

void TfPrincipale::CardRemovedEvent(const QByteArray &)
{
    readers.lockerNumber = 0;
    ClearCardPage();
    dialogs.alert({QStringLiteral("retrait carte"), QString(), ui::colors::Yellow, 1000,
                   ui::AlertPosition::BottomRight});
    LogMain(QStringLiteral("retrait carte"));
    LogDebug(QStringLiteral("-retrait carte"));
}

void TfPrincipale::FmiCountersEvent(const QByteArray &frame)
{
    const AnswerFrame f(frame);
    for (int direction = 1; direction <= 2; ++direction) {
        const int count = f.dataByte(direction - 1);
        if (count == 0)
            continue;
        LogMain(QStringLiteral("FMI sens %1 :%2x").arg(direction).arg(count));
        LogDebug(QStringLiteral("-fmi sens %1 :%2x").arg(direction).arg(count));
    }
}

// --- Entry points of the client-card page, the passage action and the read/write test.

void TfPrincipale::AffichageInfosPassage(const QByteArray &, quint8) {}

void TfPrincipale::PassageAction(bool) {}

void TfPrincipale::CardEventChecks(const QByteArray &, quint8) {}

void TfPrincipale::ClearCardPage()
{
    readers.cardFields = CardFieldValues();
}

void TfPrincipale::CardFieldRead(int) {}

void TfPrincipale::ScheduleRwTestPhase(int phase)
{
    readers.rwTest.scheduledPhase = phase;
}

void TfPrincipale::RwTestReport(const ui::Color &color)
{
    readers.rwTest.lastReport = color;
}
