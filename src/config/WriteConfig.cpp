// Writing the configuration: pages 0, 2 and 1 and the centres ("Ecrire Config", "Ecrire"),
// and the LED page alone ("LEDs").
#include <QScopeGuard>

#include "config/ConfigData.h"
#include "config/ConfigPanel.h"
#include "protocol/Conversions.h"
#include "ui/Dialogs.h"

namespace config {

namespace {

const QString kError = QStringLiteral("Erreur");

QString WriteLine(const QString &data)
{
    return QStringLiteral("-write cfg:\"") + data + QLatin1Char('"');
}

} // namespace

// The reader takes exactly three letters.
std::optional<QByteArray> ConfigPanel::LedPage(const QString &letters)
{
    const std::optional<QByteArray> codes = LedCodes(letters);
    if (!codes) {
        const QString line =
            QStringLiteral("Erreur : couleurs des LEDs \"%1\" (3 lettres attendues)").arg(letters);
        LogMain(line);
        LogDebug(line);
    }
    return codes;
}

int ConfigPanel::bWriteCfgClick()
{
    if (port().busy())
        return -1;

    if (eGache1.value() > 0 || eGache2.value() > 5) {
        const QString question = QStringLiteral("Corriger temps de gache ?\n\r%1s / %2s")
                                     .arg(eGache1.value())
                                     .arg(eGache2.value());
        if (dialogs().warning(question, ui::DialogButton::Ok | ui::DialogButton::Cancel) ==
            ui::DialogButton::Ok) {
            eGache1.setValue(0);
            eGache2.setValue(3);
            cbCfgG.setChecked(true);
        }
    }
    if (cbCfgG.checked() && selection().identity().build < 535)
        cbCfg(3)->setChecked(true);

    ComposeConfigData();

    writeProgress().setPosition(0);
    writeProgress().setMaximum(4);
    bWriteCfg.setEnabled(false);
    int failures = 0;
    const auto failed = [&] {
        LogMain(kError);
        ++failures;
    };
    {
        // However the pages end, the progress bar and the button come back.
        const auto restore = qScopeGuard([this] {
            writeProgress().setPosition(0);
            bWriteCfg.setEnabled(true);
        });

        LogMain(QStringLiteral("Ecriture de la configuration du lecteur (0)"));
        const QByteArray page0 = ConfigDataBytes(eDataCfg.text());
        LogDebug(WriteLine(eDataCfg.text()));
        writeProgress().stepIt();
        if (!SendToReader(0xA9, 0, 0, page0).ok)
            failed();

        if (cbCfgL.checked()) {
            LogMain(QStringLiteral("Ecriture de la configuration des LEDs du lecteur"));
            if (const auto leds = LedPage(eLeds.text())) {
                LogDebug(WriteLine(BytesToColonHex(*leds)));
                writeProgress().stepIt();
                const bool ok = SendToReader(0xA9, 2, 0, *leds).ok;
                cbCfgL.setChecked(false);
                if (!ok)
                    failed();
            } else {
                cbCfgL.setChecked(false);
                ++failures;
            }
        }

        if (cbCfgG.checked()) {
            LogMain(QStringLiteral("Ecriture des temps de gache du lecteur"));
            const QByteArray strikes = StrikeTimesPage(eGache1.value(), eGache2.value());
            LogDebug(WriteLine(BytesToColonHex(strikes)));
            writeProgress().stepIt();
            if (!SendToReader(0xA9, 1, 0, strikes).ok)
                failed();
        }

        if (!WriteCentres(false))
            ++failures;
    }

    if (chkReboot.checked())
        reboot1Click();
    else
        selection().bVersionClick();
    return failures;
}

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
    SendToReader(0xA9, 2, 0, *leds);
    cbCfgL.setChecked(false);
}

} // namespace config
