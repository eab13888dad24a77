// Writing the configuration: pages 0, 2 and 1 and the centres ("Ecrire Config", "Ecrire"),
// and the LED page alone ("LEDs").
#include <QScopeGuard>

#include "config/ConfigData.h"
#include "config/ConfigSend.h"
#include "protocol/Conversions.h"
#include "shell/TfPrincipale.h"

namespace {

const QString kError = QStringLiteral("Erreur");

QString WriteLine(const QString &data)
{
    return QStringLiteral("-write cfg:\"") + data + QLatin1Char('"');
}

} // namespace

// The LED letters of eLeds as three bytes; fewer than three letters are refused (the reader
// takes exactly three) and reported in both logs.
static std::optional<QByteArray> LedPage(TfPrincipale &form, const QString &letters)
{
    const std::optional<QByteArray> codes = config::LedCodes(letters);
    if (!codes) {
        const QString line =
            QStringLiteral("Erreur : couleurs des LEDs \"%1\" (3 lettres attendues)").arg(letters);
        form.LogMain(line);
        form.LogDebug(line);
    }
    return codes;
}

void TfPrincipale::bWriteCfgClick()
{
    if (send.busy)
        return;

    if (eGache1.value() > 0 || eGache2.value() > 5) {
        const QString question = QStringLiteral("Corriger temps de gache ?\n\r%1s / %2s")
                                     .arg(eGache1.value())
                                     .arg(eGache2.value());
        if (dialogs.warning(question, ui::DialogButton::Ok | ui::DialogButton::Cancel) ==
            ui::DialogButton::Ok) {
            eGache1.setValue(0);
            eGache2.setValue(3);
            cbCfgG.setChecked(true);
        }
    }
    if (cbCfgG.checked() && config::FirmwareBuild(*this) < 535)
        cbCfg3.setChecked(true);

    ComposeConfigData();

    JvSpecialProgress2.setPosition(0);
    JvSpecialProgress2.setMaximum(4);
    bWriteCfg.setEnabled(false);
    {
        // However the pages end, the progress bar and the button come back.
        const auto restore = qScopeGuard([this] {
            JvSpecialProgress2.setPosition(0);
            bWriteCfg.setEnabled(true);
        });

        LogMain(QStringLiteral("Ecriture de la configuration du lecteur (0)"));
        const QByteArray page0 = config::ConfigDataBytes(eDataCfg.text());
        LogDebug(WriteLine(eDataCfg.text()));
        JvSpecialProgress2.stepIt();
        if (!config::SendToReader(*this, 0xA9, 0, 0, page0))
            LogMain(kError);

        if (cbCfgL.checked()) {
            LogMain(QStringLiteral("Ecriture de la configuration des LEDs du lecteur"));
            if (const auto leds = LedPage(*this, eLeds.text())) {
                LogDebug(WriteLine(BytesToColonHex(*leds)));
                JvSpecialProgress2.stepIt();
                const bool ok = config::SendToReader(*this, 0xA9, 2, 0, *leds);
                cbCfgL.setChecked(false);
                if (!ok)
                    LogMain(kError);
            } else {
                cbCfgL.setChecked(false);
            }
        }

        if (cbCfgG.checked()) {
            LogMain(QStringLiteral("Ecriture des temps de gache du lecteur"));
            const QByteArray strikes = config::StrikeTimesPage(eGache1.value(), eGache2.value());
            LogDebug(WriteLine(BytesToColonHex(strikes)));
            JvSpecialProgress2.stepIt();
            if (!config::SendToReader(*this, 0xA9, 1, 0, strikes))
                LogMain(kError);
        }

        WriteCentres(false);
    }

    if (chkReboot.checked())
        reboot1Click();
    else
        bVersionClick();
}

void TfPrincipale::btnLEDsClick()
{
    if (send.busy)
        return;
    btnLEDs.setEnabled(false);
    const auto restore = qScopeGuard([this] { btnLEDs.setEnabled(true); });
    LogMain(QStringLiteral("Ecriture de la configuration du lecteur (2)"));

    QString value = eLeds.text().toUpper();
    if (shell.advanced) {
        const std::optional<QString> typed = dialogs.inputQuery(QStringLiteral("Configuration des LED RGB"),
                                                                QStringLiteral("valeurs:"), value);
        if (!typed)
            return;
        value = typed->toUpper();
    }
    const auto leds = LedPage(*this, value);
    if (!leds)
        return;
    LogDebug(WriteLine(BytesToColonHex(*leds)));
    config::SendToReader(*this, 0xA9, 2, 0, *leds);
    cbCfgL.setChecked(false);
}
