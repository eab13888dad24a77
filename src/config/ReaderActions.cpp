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
    // Only items 2 and 4 make a refused strike (P1 = 1). Every other item gives P1 = 0.
    return choice == 2 || choice == 4; // "nok", "nok+aff"
}

} // namespace

// A busy port gets one 150 ms wait before the beep gives up. The reader number is read again after
// link preparation, so the result names the reader the command went to. The count is cast to a
// byte for P2, so 258 becomes 2.
ReaderCommand ConfigPanel::Beep(int count)
{
    ReaderCommand result;
    result.reader = port().currentReader();
    if (port().busy()) {
        Delay(150);
        if (port().busy()) {
            result.fail(QStringLiteral("bip : une commande est en cours"));
            return result;
        }
    }
    if (!selection().PrepareReaderLink()) {
        result.fail(QStringLiteral("bip : liaison du lecteur indisponible"));
        return result;
    }
    result.reader = port().currentReader();
    const engine::Verdict step =
        StepVerdict(SendToReader(0x37, 0, quint8(count)), QStringLiteral("bip (37)"));
    Adopt(result, step);
    return result;
}

// Sends nothing and returns false while `cbBip` is unticked; QuietRun unticks it.
bool ConfigPanel::BeepReader(int count)
{
    if (!cbBip.checked())
        return false;
    return Beep(count).ok;
}

// P1 is 1 for a refusal and 0 otherwise. The time byte is encoded from the spin value and the unit
// choice.
bool ConfigPanel::Strike(bool refused)
{
    return SendToReader(0x34, refused ? 1 : 0, StrikeTimeByte(strikeTime.value())).ok;
}

// The item index maps directly onto the enum. Any index outside 0..Playlist, such as -1, gives
// None.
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

// The scope guard re-enables the button on every path out.
void ConfigPanel::bBipsClick()
{
    bBips.setEnabled(false);
    const auto restore = qScopeGuard([this] { bBips.setEnabled(true); });
    BeepReader(2);
}

// Unlike Beep, a busy port fails at once. The requested delay comes after link preparation and the
// log line, just before the send. The log's "autorisation" is True when the strike is not refused.
StrikeResult ConfigPanel::StrikeDoor(const StrikeRequest &request)
{
    StrikeResult result;
    if (port().busy()) {
        result.fail(QStringLiteral("gache : une commande est en cours"));
        return result;
    }
    if (!selection().PrepareReaderLink()) {
        result.fail(QStringLiteral("gache : liaison du lecteur indisponible"));
        return result;
    }
    result.reader = port().currentReader();
    result.p1 = request.refused ? 1 : 0;
    result.timeByte = EncodeStrikeTime(request.time, request.minutes);
    LogMain(QStringLiteral("gache %1s, autorisation:%2")
                .arg(request.time)
                .arg(request.refused ? QStringLiteral("False") : QStringLiteral("True")));
    Delay(request.delayMs);
    const engine::Verdict step =
        StepVerdict(SendToReader(0x34, result.p1, result.timeByte), QStringLiteral("gache (34)"));
    Adopt(result, step);
    return result;
}

// The busy check comes before the button is disabled, so a busy port leaves the button untouched.
bool ConfigPanel::bGacheClick()
{
    if (port().busy())
        return false;
    bGache.setEnabled(false);
    const auto restore = qScopeGuard([this] { bGache.setEnabled(true); });
    StrikeRequest request;
    request.time = strikeTime.value();
    request.minutes = rgGacheMul.itemIndex() == 1;
    request.refused = StrikeRefused(rgGache.itemIndex());
    request.delayMs = strikeDelay.value();
    return StrikeDoor(request).ok;
}

// Emits the same P1 and time byte that Strike would send for the current controls.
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

ReaderCommand ConfigPanel::Reboot()
{
    ReaderCommand result;
    result.reader = port().currentReader();
    LogDebug(QStringLiteral("reboot lecteur"));
    const engine::Verdict step = StepVerdict(SendToReader(0x01, 0, 0), QStringLiteral("redémarrage (01)"));
    Adopt(result, step);
    return result;
}

// The rescan is scheduled whatever the reboot's outcome. The resync flag follows the port's
// protection state.
bool ConfigPanel::reboot1Click()
{
    const bool ok = Reboot().ok;
    // The reader is listed again four seconds later.
    selection().setResyncOnListage(port().protectionOn());
    selection().StartRescan(4000);
    return ok;
}

ReaderCommand ConfigPanel::EnterBootloader()
{
    ReaderCommand result;
    result.reader = port().currentReader();
    LogDebug(QStringLiteral("lecteur en bootloader"));
    const engine::Verdict step =
        StepVerdict(SendToReader(0x35, 0, 0), QStringLiteral("passage en bootloader (35)"));
    Adopt(result, step);
    return result;
}

bool ConfigPanel::bootloader1Click()
{
    return EnterBootloader().ok;
}

void ConfigPanel::QuietRun()
{
    cbBip.setChecked(false);
}

// These three only emit a prepared command string; nothing is sent from here.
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
