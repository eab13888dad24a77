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

void Beep(engine::ReaderActions *actions, int count)
{
    if (actions)
        actions->BeepReader(count);
}

} // namespace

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
    const auto restore = qScopeGuard([this, &bar] {
        bReadCard.setEnabled(true);
        bar.setPosition(0);
    });
    const engine::Answer presence = CardPresent(true);
    if (!presence.ok)
        return false;

    const auto read = [&](const char *log, int address) {
        LogDebug(QString::fromUtf8(log));
        state.card.fieldReadSelector = address;
        const bool ok = ReadCard(address, 16).ok;
        bar.stepIt();
        return ok;
    };
    bool ok = true;
    if (MifareFamily(presence.status)) {
        ok = read("-lecture nom", kMifareNameAddress);
    } else {
        ok = read("-lecture nom", kNameAddress) && ok;
        Delay(500);
        ok = read("-lecture prenom", kFirstNameAddress) && ok;
        Delay(500);
        ok = read("-lecture abont 1", kAccessAddress) && ok;
    }
    // An answer that never came leaves no field waiting for it.
    state.card.fieldReadSelector = 0;
    Delay(500);
    Beep(services().actions, 1);
    return ok;
}

bool CardsPanel::bWriteCardClick()
{
    // The card keeps one byte of the access index.
    if (eIndice.value() > 255) {
        const QString text =
            QStringLiteral("Indice accès %1 trop grand : la carte n'en garde qu'un octet (255 au plus)")
                .arg(eIndice.value());
        LogMain(text);
        LogDebug(QStringLiteral("-ecriture carte refusée : indice accès %1").arg(eIndice.value()));
        dialogs().error(text);
        return false;
    }
    ui::ProgressBar &bar = readProgress();
    bar.setMaximum(6);
    bar.setPosition(0);
    bWriteCard.setEnabled(false);
    bool ok = false;
    const auto restore = qScopeGuard([&] {
        bar.setPosition(0);
        if (!ok)
            LogDebug(QStringLiteral("-erreur survenue"));
        bWriteCard.setEnabled(true);
    });
    if (!CardPresent(true).ok)
        return false;
    const auto write = [&](const char *log, int address, const QByteArray &bytes) {
        if (log)
            LogDebug(QString::fromUtf8(log));
        ok = WriteCard(address, bytes).ok;
        bar.stepIt();
        return ok;
    };
    ok =
        write("-ecriture points", kPointsAddress, PointsRecord(ePoints.value())) &&
        write("-ecriture acces", kAccessIndexAddress, QByteArray(1, char(eIndice.value()))) &&
        write(nullptr, kAccessAddress, AccessBlock(eAcces.text(), eDateAcces.dateTime(), eSeances.value())) &&
        write("-ecriture nom", kNameAddress, NameBlock(eNom.text())) &&
        write("-ecriture prénom", kFirstNameAddress, NameBlock(ePrenom.text()));
    if (ok)
        Beep(services().actions, 1);
    return ok;
}

void CardsPanel::TimerRWPtsTimer()
{
    TimerRWPts.setEnabled(false);
    LogMain(QStringLiteral("Information 'points' non valide"));
    if (!CardPresent(false).ok)
        return;
    LogDebug(QStringLiteral("-ecriture points - correction chk"));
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
    if (port().busy()) {
        Delay(250);
        if (port().busy())
            return false;
    }
    if (!selection().PrepareReaderLink() || !CardPresent(true).ok)
        return false;
    WriteCard(kLockerAddress, QByteArray(3, '\0'));
    Delay(150);
    state.lockerNumber = -1;
    const bool ok = ReadCard(kLockerAddress, 3).ok;
    Delay(150);
    if (ok)
        Beep(services().actions, 1);
    return ok;
}

bool CardsPanel::bDoucheAdmClick(const QString &caption)
{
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
    LogDebug(QStringLiteral("-ecriture centre, pin et texte \"") + caption + QStringLiteral("1\""));
    const engine::Answer answer = WriteCard(kAccessIndexAddress, AdminBlock(code, caption));
    if (answer.ok) {
        dialogs().alert({QStringLiteral("Carte de configuration"), QStringLiteral("Ecriture réussie"),
                         ui::Color::rgb(0, 0x80, 0), 3000, ui::AlertPosition::CenterActiveWindow});
        Beep(services().actions, 1);
    } else {
        dialogs().alert({QStringLiteral("Carte de configuration"),
                         QStringLiteral("Erreur\n\r") + StatusMessage(answer.status),
                         ui::Color::rgb(0xFF, 0x80, 0x80), 3000, ui::AlertPosition::CenterActiveWindow});
    }
    return answer.ok;
}

void CardsPanel::eCentreDblClick()
{
    const std::optional<QString> answer =
        dialogs().inputQuery(QStringLiteral("Centre"), QStringLiteral("code:"), eCentre.text());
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
    const bool advanced = mode().advanced;
    for (ui::Control *c : std::initializer_list<ui::Control *>{&eCentre, &eIndice, &eSeances})
        c->setVisible(advanced);
    ePoints.setVisible(advanced || mode().pointsAccess);
}

} // namespace cards
