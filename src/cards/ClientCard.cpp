// The client card ("Lecture carte", "Ecriture carte"), the points correction, the locker
// reset, the administrator cards, and the small handlers of the "Carte Client/Admin" tab.
#include <QScopeGuard>

#include "cards/CardData.h"
#include "cards/CardsPanel.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"
#include "ui/Dialogs.h"

namespace cards {

namespace {

// Attempts at a valid code before the administrator card is given up.
constexpr int kCodeAttempts = 5;

} // namespace

// Empties every field first, so a failed or partial read never leaves a previous card's values on
// the page.
bool CardsPanel::bReadCardClick()
{
    eAcces.setText(QString());
    eNom.setText(QString());
    ePrenom.setText(QString());
    ePoints.setValue(0);
    eSeances.setValue(0);
    eDateAcces.setDateTime(QDateTime());
    ui::ProgressBar &bar = readProgress();
    bar.setMaximum(4);
    bar.setPosition(0);
    bReadCard.setEnabled(false);
    // The guard re-enables the button and resets the bar on every return path, including the early
    // one.
    const auto restore = qScopeGuard([this, &bar] {
        bReadCard.setEnabled(true);
        bar.setPosition(0);
    });
    const ClientCardRead read = ReadClientCard();
    // Without a card nothing is filled and the failure is shown right away.
    if (read.noCard) {
        ShowFailure(read);
        return false;
    }
    // The fields whose read answered are shown, also when a later one failed.
    eNom.setText(read.name);
    // On a Mifare card only the name is read, so the other boxes stay empty.
    if (!read.mifare) {
        ePrenom.setText(read.firstName);
        eAcces.setText(read.access);
        eDateAcces.setDateTime(read.endDate);
        eSeances.setValue(read.visits);
    }
    // Any failure of a later read is reported after the fields that did answer are on the page.
    ShowFailure(read);
    // A pause of 500 ms comes before the single beep; the result is the read's ok, not whether a
    // card was found.
    Delay(500);
    actions_.BeepReader(1);
    return read.ok;
}

bool CardsPanel::bWriteCardClick()
{
    ui::ProgressBar &bar = readProgress();
    // The bar's maximum is 6, while WriteClientCard steps it once per write, five times.
    bar.setMaximum(6);
    bar.setPosition(0);
    bWriteCard.setEnabled(false);
    const auto restore = qScopeGuard([&] {
        bar.setPosition(0);
        bWriteCard.setEnabled(true);
    });
    ClientCardFields fields;
    fields.points = ePoints.value();
    fields.accessIndex = eIndice.value();
    fields.accessName = eAcces.text();
    fields.endDate = eDateAcces.dateTime();
    fields.visits = eSeances.value();
    fields.name = eNom.text();
    fields.firstName = ePrenom.text();
    const ClientCardWrite written = WriteClientCard(fields);
    if (written.ok) {
        actions_.BeepReader(1);
        return true;
    }
    // An access index above 255 is the one case WriteClientCard refuses before the presence check;
    // with eIndice at 300 nothing is sent and an error dialog appears.
    if (fields.accessIndex > 255) {
        // Refused before anything is sent.
        LogMain(written.reason);
        LogDebug(QStringLiteral("-ecriture carte refusée : indice accès %1").arg(fields.accessIndex));
        dialogs().error(written.reason);
        return false;
    }
    ShowFailure(written);
    LogDebug(QStringLiteral("-erreur survenue"));
    return false;
}

void CardsPanel::TimerRWPtsTimer()
{
    // Disabled first, so the correction runs once per timer start even if it returns early.
    TimerRWPts.setEnabled(false);
    LogMain(QStringLiteral("Information 'points' non valide"));
    // With no card the correction is dropped silently, with no "Aucune carte présente" warning.
    if (!CardPresent(false).ok)
        return;
    LogDebug(QStringLiteral("-ecriture points - correction chk"));
    // Points at 65535 are written as 0, so the value 65535 itself is never written back.
    if (ePoints.value() >= 65535)
        ePoints.setValue(0);
    const bool ok = WriteCard(kPointsAddress, PointsRecord(ePoints.value())).ok;
    Delay(250);
    if (ok) {
        LogMain(QStringLiteral("Information 'points' corrigée"));
        LogDebug(QStringLiteral("-ecriture points - chk corrigé"));
    } else {
        LogMain(QStringLiteral("Information 'points' - erreur écriture"));
        LogDebug(QStringLiteral("-ecriture points - erreur écriture"));
    }
}

bool CardsPanel::RAZCasier1Click()
{
    const LockerReset reset = ResetLocker();
    if (reset.ok)
        actions_.BeepReader(1);
    else
        ShowFailure(reset);
    return reset.ok;
}

bool CardsPanel::bDoucheAdmClick(const QString &caption)
{
    // The presence check runs before the code dialog, so without a card no code is asked.
    if (!CardPresent(true).ok)
        return false;
    const QList<ui::Button *> buttons{&bDoucheAdm, &adminCupboard, &adminLocker};
    for (ui::Button *b : buttons)
        b->setEnabled(false);
    const auto restore = qScopeGuard([&buttons] {
        for (ui::Button *b : buttons)
            b->setEnabled(true);
    });

    // The code: four digits; Cancel gives the card up.
    QString code = eCentre.text();
    // Up to five tries; each dialog opens with the previous entry, and Cancel gives up at once.
    // Five invalid entries, such as "12a4", lead to the error below.
    bool valid = false;
    for (int attempt = 0; attempt < kCodeAttempts && !valid; ++attempt) {
        const std::optional<QString> answer =
            dialogs().inputQuery(QStringLiteral("carte admin"), QStringLiteral("code pin:"), code);
        if (!answer)
            return false;
        code = *answer;
        valid = ValidCentreCode(code);
    }
    if (!valid) {
        dialogs().error(QStringLiteral("code non valide (4 chiffres)"));
        return false;
    }
    const AdminCardResult written = WriteAdminCard(code, caption);
    if (written.ok) {
        dialogs().alert({QStringLiteral("Carte de configuration"), QStringLiteral("Ecriture réussie"),
                         ui::Color::rgb(0, 0x80, 0), 3000, ui::AlertPosition::CenterActiveWindow});
        actions_.BeepReader(1);
    } else {
        // A nonzero reader status is turned into its message; otherwise the job's own reason text
        // is shown.
        const QString why = written.status != 0 ? StatusMessage(written.status) : written.reason;
        dialogs().alert({QStringLiteral("Carte de configuration"), QStringLiteral("Erreur\n\r") + why,
                         ui::Color::rgb(0xFF, 0x80, 0x80), 3000, ui::AlertPosition::CenterActiveWindow});
    }
    return written.ok;
}

void CardsPanel::eCentreDblClick()
{
    const std::optional<QString> answer =
        dialogs().inputQuery(QStringLiteral("Centre"), QStringLiteral("code:"), eCentre.text());
    // Cancel keeps the current code; an invalid code is rejected with an error, and the colour is
    // refreshed in every case.
    if (answer) {
        if (ValidCentreCode(*answer))
            eCentre.setText(*answer);
        else
            dialogs().error(QStringLiteral("code non valide (4 chiffres)"));
    }
    ShowCentreColour();
}

void CardsPanel::ePointsChange()
{
    // For 300 points the label shows 300 and then 0x12C as four hex digits in brackets.
    pointsLabel.setCaption(QStringLiteral("%1 ($%2)").arg(ePoints.value()).arg(HexByte(ePoints.value(), 4)));
}

void CardsPanel::Label16MouseEnter()
{
    ePoints.setColor(ui::colors::Yellow);
}

void CardsPanel::Label16MouseLeave()
{
    ePoints.setColor(ui::colors::Default);
}

void CardsPanel::TabSheet5Show()
{
    // eCentre, eIndice and eSeances show only in advanced mode; ePoints also shows with points
    // access.
    const bool advanced = mode().advanced;
    for (ui::Control *c : std::initializer_list<ui::Control *>{&eCentre, &eIndice, &eSeances})
        c->setVisible(advanced);
    ePoints.setVisible(advanced || mode().pointsAccess);
}

} // namespace cards
