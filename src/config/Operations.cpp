// The verdict of a step, the strike-time rule, and what the controls hold as the typed
// values of a configuration write (the presets included).
#include "config/ConfigBits.h"
#include "config/ConfigPanel.h"
#include "protocol/Conversions.h"
#include "protocol/Tables.h"

namespace config {

engine::Verdict StepVerdict(const engine::Answer &answer, const QString &step)
{
    if (answer.ok)
        return engine::Verdict::Success();
    if (!answer.refusal.isEmpty())
        return engine::Verdict::Failure(
            QStringLiteral("%1 : %2 ; rien n'est envoyé").arg(step, answer.refusal));
    // A refusal the receive path could not read as an answer (a lost protection session) still
    // carries its status; no status at all is silence.
    if (!answer.received && answer.status == 0)
        return engine::Verdict::Failure(QStringLiteral("%1 : le lecteur ne répond pas").arg(step));
    const QString message = answer.status == kStatusSessionLost
                                ? QStringLiteral("session de protection perdue")
                                : StatusMessage(answer.status);
    const QString detail = message.isEmpty() || message.startsWith(QLatin1String("code $"))
                               ? QString()
                               : QStringLiteral(" : ") + message;
    return engine::Verdict::Failure(QStringLiteral("%1 : refusé par le lecteur (statut $%2%3)")
                                        .arg(step, HexByte(answer.status), detail));
}

bool StrikeTimesUnusual(const StrikeTimes &times)
{
    return times.strike1 > 0 || times.strike2 > 5;
}

QString StrikeTimesQuestion(const StrikeTimes &times)
{
    return QStringLiteral("Corriger temps de gache ?\n\r%1s / %2s").arg(times.strike1).arg(times.strike2);
}

ConfigValues ConfigPanel::ValuesFromControls() const
{
    ConfigValues v;
    for (const ui::CheckBox *box : options)
        if (box->checked() && box->enabled() && box->tag() >= 0 && box->tag() < 16)
            v.configWord |= quint16(1u << box->tag());
    v.cardTypes = quint16(cbxgCCartes.checkedMask() & 0xFFFF);
    if (cbLocation.checked())
        v.cardTypes |= kLocationBit;
    if (cbCfgG.checked())
        v.strikeTimes = StrikeTimes{eGache1.value(), eGache2.value()};
    if (cbCfgL.checked())
        v.leds = eLeds.text();
    v.centres = mCentres.text();
    v.after = chkReboot.checked() ? AfterWrite::Reboot : AfterWrite::ReadBack;
    return v;
}

ConfigValues ConfigPanel::PresetValues(Preset preset) const
{
    // As the preset buttons leave the controls: everything cleared first, then the preset.
    const int build = readerBuild();
    const auto bitOf = [this](int n) { return quint16(1u << cbCfg(n)->tag()); };
    ConfigValues v;
    v.cardTypes = 0x0002 | 0x0008; // "PICOTAG *", "TAGIT *"
    if (build < 535)
        v.configWord |= bitOf(3);
    if (build < 557)
        v.configWord |= bitOf(4);
    v.strikeTimes = kUsualStrikeTimes;
    v.leds = eLeds.text();
    v.centres = mCentres.text();
    if (preset != Preset::Chip) {
        v.leds.reset();
        v.centres = QStringLiteral("FFFF");
        v.configWord |= bitOf(1);
    }
    if (preset == Preset::Display)
        v.configWord |= bitOf(12);
    v.after = chkReboot.checked() ? AfterWrite::Reboot : AfterWrite::ReadBack;
    return v;
}

QList<ConfigPanel::OptionBox> ConfigPanel::OptionBoxes() const
{
    QList<OptionBox> boxes;
    for (int n = 1; n <= 16; ++n) {
        const ui::CheckBox *box = cbCfg(n);
        boxes.append({n, box->tag(), box->caption(), QString::fromUtf8(kConfigBits[n - 1].caption),
                      box->name(), box->enabled()});
    }
    return boxes;
}

quint16 ConfigPanel::WithLocationRule(quint16 cardTypes) const
{
    if (cbLocation.caption() != QLatin1String("Location"))
        return cardTypes;
    // Card type 2, or any from 5 to 15.
    if (cardTypes & 0xFFE4)
        cardTypes |= kLocationBit;
    return cardTypes;
}

int ConfigPanel::readerBuild() const
{
    return selection().identity().build;
}

} // namespace config
