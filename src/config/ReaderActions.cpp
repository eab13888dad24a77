// Commands that make the reader act at once: beep, strike, restart, bootloader.
#include <QScopeGuard>

#include "config/ConfigData.h"
#include "config/ConfigSend.h"
#include "links/Tdm01.h"
#include "shell/TfPrincipale.h"

namespace {

// Items of rgGache whose strike is a refusal.
bool StrikeRefused(int choice)
{
    return choice == 2 || choice == 4; // "nok", "nok+aff"
}

} // namespace

void TfPrincipale::BeepReader(int count)
{
    if (!cbBip.checked())
        return;
    if (send.busy) {
        Delay(150);
        if (send.busy)
            return;
    }
    if (PrepareReaderLink())
        config::SendToReader(*this, 0x37, 0, quint8(count));
}

quint8 TfPrincipale::StrikeTimeByte(int time) const
{
    return config::EncodeStrikeTime(time, rgGacheMul.itemIndex() == 1);
}

void TfPrincipale::bBipsClick()
{
    bBips.setEnabled(false);
    const auto restore = qScopeGuard([this] { bBips.setEnabled(true); });
    BeepReader(2);
}

void TfPrincipale::bGacheClick()
{
    if (send.busy || !PrepareReaderLink())
        return;
    bGache.setEnabled(false);
    const auto restore = qScopeGuard([this] { bGache.setEnabled(true); });
    const bool refused = StrikeRefused(rgGache.itemIndex());
    LogMain(QStringLiteral("gache %1s, autorisation:%2")
                .arg(JvSpinGache.value())
                .arg(refused ? QStringLiteral("False") : QStringLiteral("True")));
    Delay(jvSpinDelaigache.value());
    config::SendToReader(*this, 0x34, refused ? 1 : 0, StrikeTimeByte(JvSpinGache.value()));
}

void TfPrincipale::JvSpinGacheChange()
{
    const QString format = rgGacheMul.itemIndex() == 1 ? QStringLiteral("Gache %1mn au passage")
                                                       : QStringLiteral("Gache %1s au passage");
    rgGache.setCaption(format.arg(JvSpinGache.value()));
}

void TfPrincipale::reboot1Click()
{
    LogDebug(QStringLiteral("reboot lecteur"));
    config::SendToReader(*this, 0x01, 0, 0);
    dm.TimerScan.setInterval(4000);
    readers.resyncOnListage = cbSynchro.checked();
    dm.TimerScan.setEnabled(true);
}

void TfPrincipale::bootloader1Click()
{
    LogDebug(QStringLiteral("lecteur en bootloader"));
    config::SendToReader(*this, 0x35, 0, 0);
}

void TfPrincipale::Bip1Click()
{
    FillCommandFields(QStringLiteral(":37:00:02:00"));
}

void TfPrincipale::Gache1sok1Click()
{
    FillCommandFields(QStringLiteral(":34:00:01:00"));
}

void TfPrincipale::Gache0snok1Click()
{
    FillCommandFields(QStringLiteral(":34:01:00:00"));
}
