// Commands that make the reader act at once: beep, strike, restart, bootloader.
#include <QScopeGuard>

#include "config/ConfigData.h"
#include "config/ConfigPanel.h"
#include "protocol/Conversions.h"

namespace config {

namespace {

// Items of rgGache whose strike is a refusal.
bool StrikeRefused(int choice)
{
    return choice == 2 || choice == 4; // "nok", "nok+aff"
}

} // namespace

bool ConfigPanel::BeepReader(int count)
{
    if (!cbBip.checked())
        return false;
    if (port().busy()) {
        Delay(150);
        if (port().busy())
            return false;
    }
    return selection().PrepareReaderLink() && SendToReader(0x37, 0, quint8(count)).ok;
}

bool ConfigPanel::Strike(bool refused)
{
    return SendToReader(0x34, refused ? 1 : 0, StrikeTimeByte(strikeTime.value())).ok;
}

engine::PassageChoice ConfigPanel::passageChoice() const
{
    const int choice = rgGache.itemIndex();
    if (choice < 0 || choice > int(engine::PassageChoice::Playlist))
        return engine::PassageChoice::None;
    return engine::PassageChoice(choice);
}

quint8 ConfigPanel::StrikeTimeByte(int time) const
{
    return EncodeStrikeTime(time, rgGacheMul.itemIndex() == 1);
}

void ConfigPanel::bBipsClick()
{
    bBips.setEnabled(false);
    const auto restore = qScopeGuard([this] { bBips.setEnabled(true); });
    BeepReader(2);
}

bool ConfigPanel::bGacheClick()
{
    if (port().busy() || !selection().PrepareReaderLink())
        return false;
    bGache.setEnabled(false);
    const auto restore = qScopeGuard([this] { bGache.setEnabled(true); });
    const bool refused = StrikeRefused(rgGache.itemIndex());
    LogMain(QStringLiteral("gache %1s, autorisation:%2")
                .arg(strikeTime.value())
                .arg(refused ? QStringLiteral("False") : QStringLiteral("True")));
    Delay(strikeDelay.value());
    return SendToReader(0x34, refused ? 1 : 0, StrikeTimeByte(strikeTime.value())).ok;
}

void ConfigPanel::ShowStrikeChoice()
{
    emit events().strikeChosen(StrikeRefused(rgGache.itemIndex()) ? 1 : 0,
                               StrikeTimeByte(strikeTime.value()));
}

void ConfigPanel::JvSpinGacheChange()
{
    const QString format = rgGacheMul.itemIndex() == 1 ? QStringLiteral("Gache %1mn au passage")
                                                       : QStringLiteral("Gache %1s au passage");
    rgGache.setCaption(format.arg(strikeTime.value()));
}

bool ConfigPanel::reboot1Click()
{
    LogDebug(QStringLiteral("reboot lecteur"));
    const bool ok = SendToReader(0x01, 0, 0).ok;
    selection().setResyncOnListage(port().protectionOn());
    selection().StartRescan(4000);
    return ok;
}

bool ConfigPanel::bootloader1Click()
{
    LogDebug(QStringLiteral("lecteur en bootloader"));
    return SendToReader(0x35, 0, 0).ok;
}

void ConfigPanel::Bip1Click()
{
    emit events().commandPrepared(QStringLiteral(":37:00:02:00"));
}

void ConfigPanel::Gache1sok1Click()
{
    emit events().commandPrepared(QStringLiteral(":34:00:01:00"));
}

void ConfigPanel::Gache0snok1Click()
{
    emit events().commandPrepared(QStringLiteral(":34:01:00:00"));
}

} // namespace config
