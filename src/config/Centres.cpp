// The authorised centres list (page 4): writing it from mCentres, clearing it.
#include "config/ConfigData.h"
#include "config/ConfigPanel.h"
#include "protocol/Conversions.h"

namespace config {

bool ConfigPanel::WriteCentres(bool clear)
{
    QByteArray data;
    if (clear) {
        mCentres.clear();
    } else {
        const CentresList list = ParseCentres(mCentres.text());
        mCentres.setText(list.trimmed);
        switch (list.kind) {
        case CentresList::Kind::Clear:
            mCentres.clear();
            clear = true;
            break;
        case CentresList::Kind::BadCount: {
            const QString line = QStringLiteral("Erreur : liste de centres\n\r%1 car.").arg(list.characters);
            LogMain(line);
            LogDebug(line);
            return false;
        }
        case CentresList::Kind::TooMany: {
            const QString line = QStringLiteral("Erreur : liste de centres, %1 centres (%2 au plus)")
                                     .arg(list.centres)
                                     .arg(kMaxCentres);
            LogMain(line);
            LogDebug(line);
            return false;
        }
        case CentresList::Kind::Write:
        case CentresList::Kind::Empty:
            data = list.data;
            if (!mCentres.isEmpty())
                LogDebug(QStringLiteral("-write centers:\"") + BytesToColonHex(data) + QLatin1Char('"'));
            break;
        }
    }

    // Nothing to write fails nothing.
    bool ok = true;
    if (!data.isEmpty()) {
        LogMain(QStringLiteral("Ecriture de la configuration des centres autorisés"));
        writeProgress().stepIt();
        ok = SendToReader(0xA9, 4, 0, data).ok;
    }
    if (clear) {
        writeProgress().stepIt();
        LogMain(QStringLiteral("Ecriture de la configuration - effacement  des centres autorisés"));
        ok = SendToReader(0xA9, 4, 0).ok;
    }
    if (!ok)
        LogMain(QStringLiteral("Erreur"));
    return ok;
}

void ConfigPanel::bWriteCfg3Click()
{
    WriteCentres(false);
    selection().bVersionClick();
}

void ConfigPanel::bRazCentresClick()
{
    LogDebug(QStringLiteral("-init centers"));
    WriteCentres(true);
    selection().bVersionClick();
}

void ConfigPanel::RazCentres1Click()
{
    bRazCentres.click();
}

} // namespace config
