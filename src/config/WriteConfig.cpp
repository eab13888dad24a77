// Writing the configuration: pages 0, 2 and 1 and the centres ("Ecrire Config", "Ecrire"),
// and the LED page alone ("LEDs").
#include <QScopeGuard>

#include "config/ConfigData.h"
#include "config/ConfigPanel.h"
#include "protocol/ConfigPages.h"
#include "protocol/Conversions.h"
#include "ui/Dialogs.h"

namespace config {

namespace {

// Logged once for each step whose answer fails.
const QString kError = QStringLiteral("Erreur");

// For example, "AB" gives `-write cfg:"AB"`.
QString WriteLine(const QString &data)
{
    return QStringLiteral("-write cfg:\"") + data + QLatin1Char('"');
}

// The words page: card types word, configuration word, two zero bytes.
QByteArray WordsPage(quint16 cardTypes, quint16 configWord)
{
    // The page is zero-filled, so every byte the two words do not cover stays zero.
    QByteArray page(ConfigPages::kWords.size, '\0');
    ConfigPages::PutWord(page, ConfigPages::kCardTypesAt, cardTypes);
    ConfigPages::PutWord(page, ConfigPages::kConfigWordAt, configWord);
    return page;
}

} // namespace

// The reader takes exactly three letters.
std::optional<QByteArray> ConfigPanel::LedPage(const QString &letters)
{
    // Returns LedCodes' result unchanged. A failure is logged to both logs, and callers then skip
    // the LED write.
    const std::optional<QByteArray> codes = LedCodes(letters);
    if (!codes) {
        const QString line =
            QStringLiteral("Erreur : couleurs des LEDs \"%1\" (3 lettres attendues)").arg(letters);
        LogMain(line);
        LogDebug(line);
    }
    return codes;
}

// A failed step does not stop the later ones: every requested page is still sent. Order: page 0,
// LEDs (page 2), strike times (page 1), then centres. `step` sorts each answer into `confirmed`
// names or `failures` reasons.
ConfigWrite ConfigPanel::WriteConfiguration(const ConfigValues &values)
{
    ConfigWrite result;
    const auto step = [&](const engine::Answer &answer, const QString &what) {
        const engine::Verdict v = StepVerdict(answer, what);
        if (v.ok) {
            result.confirmed << what;
        } else {
            LogMain(kError);
            result.failures << v.reason;
        }
    };

    quint16 configWord = values.configWord;
    // The strike times of an older firmware need bit 2.
    if (values.strikeTimes && selection().identity().build < 535)
        configWord |= quint16(1u << cbCfg(3)->tag());
    const QString dataText = ConfigDataText(values.cardTypes, configWord);
    LogDebug(QStringLiteral("->cfg=") + dataText);

    writeProgress().setPosition(0);
    // The progress advances just before each page send; the centres never advance it. The guard
    // resets it once the pages are done, before any reboot or read-back.
    writeProgress().setMaximum(4);
    {
        const auto restore = qScopeGuard([this] { writeProgress().setPosition(0); });

        LogMain(QStringLiteral("Ecriture de la configuration du lecteur (0)"));
        LogDebug(WriteLine(dataText));
        writeProgress().stepIt();
        step(SendToReader(ConfigPages::kWriteIns, ConfigPages::kWords.written, 0,
                          WordsPage(values.cardTypes, configWord)),
             QStringLiteral("page 0 (options et types de cartes)"));

        if (values.leds) {
            LogMain(QStringLiteral("Ecriture de la configuration des LEDs du lecteur"));
            if (const auto leds = LedPage(*values.leds)) {
                LogDebug(WriteLine(BytesToColonHex(*leds)));
                writeProgress().stepIt();
                step(SendToReader(ConfigPages::kWriteIns, ConfigPages::kLeds.written, 0, *leds),
                     QStringLiteral("page 2 (LEDs)"));
            } else {
                // Letters that are not valid become a failure with no send and no progress step.
                result.failures << QStringLiteral("page 2 (LEDs) : couleurs \"%1\", 3 lettres attendues")
                                       .arg(*values.leds);
            }
        }

        if (values.strikeTimes) {
            LogMain(QStringLiteral("Ecriture des temps de gache du lecteur"));
            const QByteArray strikes =
                StrikeTimesPage(values.strikeTimes->strike1, values.strikeTimes->strike2);
            LogDebug(WriteLine(BytesToColonHex(strikes)));
            writeProgress().stepIt();
            step(SendToReader(ConfigPages::kWriteIns, ConfigPages::kStrikeTimes.written, 0, strikes),
                 QStringLiteral("page 1 (temps de gache)"));
        }

        if (values.centres) {
            // A failed centres write adds its reason. A successful write that sent nothing adds no
            // confirmation.
            const CentresWrite centres = WriteCentresList(ParseCentres(*values.centres));
            if (!centres.ok)
                result.failures << centres.reason;
            else if (centres.sent)
                result.confirmed << QStringLiteral("page 4 (centres)");
        }
    }

    // A failed reboot counts as a failure of the whole write. Read-back runs the version click.
    if (values.after == AfterWrite::Reboot) {
        const ReaderCommand reboot = Reboot();
        if (!reboot.ok)
            result.failures << reboot.reason;
    } else if (values.after == AfterWrite::ReadBack) {
        selection().bVersionClick();
    }

    // The result is ok only with no failures; otherwise the reasons are joined with " ; ".
    if (result.failures.isEmpty())
        result.succeed();
    else
        result.fail(result.failures.join(QStringLiteral(" ; ")));
    return result;
}

bool ConfigPanel::bWriteCfgClick()
{
    if (port().busy())
        return false;
    const engine::JobScope job(jobs(), QStringLiteral("écriture de la configuration"));
    if (JobRefused(job))
        return false;

    // Choosing OK swaps in the usual times and ticks `cbCfgG`. Cancel writes the unusual times as
    // they are.
    const StrikeTimes times{eGache1.value(), eGache2.value()};
    if (StrikeTimesUnusual(times) &&
        dialogs().warning(StrikeTimesQuestion(times), ui::DialogButton::Ok | ui::DialogButton::Cancel) ==
            ui::DialogButton::Ok) {
        eGache1.setValue(kUsualStrikeTimes.strike1);
        eGache2.setValue(kUsualStrikeTimes.strike2);
        cbCfgG.setChecked(true);
    }
    // For builds before 535, ticks the box whose bit WriteConfiguration adds, so the controls
    // match what is written.
    if (cbCfgG.checked() && selection().identity().build < 535)
        cbCfg(3)->setChecked(true);

    // Page 0 as eDataCfg shows it (the write logs it).
    ConfigValues values = ValuesFromControls();
    eDataCfg.setText(ConfigDataText(values.cardTypes, values.configWord));
    // The list as it is written: trimmed, and emptied when it clears the reader's.
    const CentresList centres = ParseCentres(mCentres.text());
    mCentres.setText(centres.kind == CentresList::Kind::Clear ? QString() : centres.trimmed);

    // The restart or the read-back comes once the button is back.
    const AfterWrite after = values.after;
    // WriteConfiguration is told to do nothing afterwards; the restart or read-back is run below,
    // once EnableReaderButtons has run.
    values.after = AfterWrite::Nothing;
    bWriteCfg.setEnabled(false);
    ConfigWrite result;
    {
        const auto restore = qScopeGuard([this] { EnableReaderButtons(); });
        result = WriteConfiguration(values);
        if (values.leds)
            cbCfgL.setChecked(false);
    }
    // reboot1Click runs before `result.ok` is tested, so the reader restarts even after a failed
    // write. The return is true only if both succeed.
    if (after == AfterWrite::Reboot)
        return reboot1Click() && result.ok;
    // The read-back's words, as the reader gives them.
    std::optional<std::pair<quint16, quint16>> readBack;
    // Only words emitted during bVersionClick are caught, since the connection is removed right
    // after it. If none arrive, `readBack` stays empty and the verdict says the configuration was
    // not read back.
    const QMetaObject::Connection words = connect(
        &events(), &engine::Events::configWordsRead, this,
        [&readBack](quint16 cardTypes, quint16 configWord) { readBack = {cardTypes, configWord}; });
    selection().bVersionClick();
    disconnect(words);
    LogMain(WriteVerdictLine(result, values, readBack));
    return result.ok;
}

// Each bit where the read-back differs from what was written (found by XOR) is named with its
// read-back state. For example, written 0x0005 and read 0x0001 give 0x0004, so the option box with
// tag 2 is reported "désactivé". Only boxes tagged 0..15 are checked. A card bit without a
// non-blank item is named "bit i".
QString ConfigPanel::WriteVerdictLine(const ConfigWrite &result, const ConfigValues &written,
                                      const std::optional<std::pair<quint16, quint16>> &readBack) const
{
    if (!result.ok)
        return QStringLiteral("Configuration non écrite : %1 erreur(s)").arg(result.failed());
    if (!readBack)
        return QStringLiteral("Configuration écrite, non relue (la relecture n'a pas lu la page 0)");
    QStringList changed;
    const quint16 options = readBack->second ^ written.configWord;
    for (const ui::CheckBox *box : this->options)
        if (box->tag() >= 0 && box->tag() < 16 && (options >> box->tag() & 1))
            changed << QStringLiteral("%1 %2").arg(box->caption().trimmed(),
                                                   readBack->second >> box->tag() & 1 ? QStringLiteral("activé")
                                                                                      : QStringLiteral("désactivé"));
    const quint16 cards = readBack->first ^ written.cardTypes;
    for (int i = 0; i < 16; ++i)
        if (cards >> i & 1)
            changed << QStringLiteral("%1 %2").arg(
                i < cbxgCCartes.count() && !cbxgCCartes.item(i).trimmed().isEmpty() ? cbxgCCartes.item(i).trimmed()
                                                                                    : QStringLiteral("bit %1").arg(i),
                readBack->first >> i & 1 ? QStringLiteral("activé") : QStringLiteral("désactivé"));
    if (changed.isEmpty())
        return QStringLiteral("Configuration écrite et relue identique");
    return QStringLiteral("Configuration écrite ; le lecteur a changé de lui-même : ") +
           changed.join(QStringLiteral(", "));
}

// Letters are upper-cased. In advanced mode a dialog lets the user edit them, and cancelling sends
// nothing. Invalid letters stop here after LedPage logs them. The send's answer is not checked,
// and `cbCfgL` is unticked after any send.
void ConfigPanel::btnLEDsClick()
{
    if (port().busy())
        return;
    btnLEDs.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnLEDs.setEnabled(true); });
    LogMain(QStringLiteral("Ecriture de la configuration du lecteur (2)"));

    QString value = eLeds.text().toUpper();
    if (mode().advanced) {
        const std::optional<QString> typed = dialogs().inputQuery(QStringLiteral("Configuration des LED RGB"),
                                                                  QStringLiteral("valeurs:"), value);
        if (!typed)
            return;
        value = typed->toUpper();
    }
    const auto leds = LedPage(value);
    if (!leds)
        return;
    LogDebug(WriteLine(BytesToColonHex(*leds)));
    SendToReader(ConfigPages::kWriteIns, ConfigPages::kLeds.written, 0, *leds);
    cbCfgL.setChecked(false);
}

} // namespace config
