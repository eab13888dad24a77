// The authorised centres list (page 4): writing it from mCentres, clearing it.
#include "config/ConfigData.h"
#include "config/ConfigSend.h"
#include "protocol/Conversions.h"
#include "shell/TfPrincipale.h"

bool TfPrincipale::WriteCentres(bool clear)
{
    QByteArray data;
    if (clear) {
        mCentres.clear();
    } else {
        const config::CentresList list = config::ParseCentres(mCentres.text());
        mCentres.setText(list.trimmed);
        switch (list.kind) {
        case config::CentresList::Kind::Clear:
            mCentres.clear();
            clear = true;
            break;
        case config::CentresList::Kind::BadCount: {
            const QString line = QStringLiteral("Erreur : liste de centres\n\r%1 car.").arg(list.characters);
            LogMain(line);
            LogDebug(line);
            return false;
        }
        case config::CentresList::Kind::TooMany: {
            const QString line = QStringLiteral("Erreur : liste de centres, %1 centres (%2 au plus)")
                                     .arg(list.centres)
                                     .arg(config::kMaxCentres);
            LogMain(line);
            LogDebug(line);
            return false;
        }
        case config::CentresList::Kind::Write:
        case config::CentresList::Kind::Empty:
            data = list.data;
            if (!mCentres.isEmpty())
                LogDebug(QStringLiteral("-write centers:\"") + BytesToColonHex(data) + QLatin1Char('"'));
            break;
        }
    }

    if (!data.isEmpty()) {
        LogMain(QStringLiteral("Ecriture de la configuration des centres autorisés"));
        JvSpecialProgress2.stepIt();
        config::SendToReader(*this, 0xA9, 4, 0, data);
    }
    if (clear) {
        JvSpecialProgress2.stepIt();
        LogMain(QStringLiteral("Ecriture de la configuration - effacement  des centres autorisés"));
        config::SendToReader(*this, 0xA9, 4, 0);
    }
    if (!send.answerOk)
        LogMain(QStringLiteral("Erreur"));
    return send.answerOk;
}

void TfPrincipale::bWriteCfg3Click()
{
    WriteCentres(false);
    bVersionClick();
}

void TfPrincipale::bRazCentresClick()
{
    LogDebug(QStringLiteral("-init centers"));
    WriteCentres(true);
    bVersionClick();
}

void TfPrincipale::RazCentres1Click()
{
    bRazCentres.click();
}
