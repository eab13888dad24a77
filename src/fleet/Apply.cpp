#include "fleet/Apply.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "config/ConfigData.h"
#include "fleet/Profile.h"
#include "platform/Clock.h"
#include "shell/TfPrincipale.h"

namespace fleet {

namespace {

// The profile into the configuration controls, as a technician would set them before
// "Ecrire Config".
void SetControls(config::ConfigPanel &c, const QJsonObject &profile, const QJsonObject &record)
{
    c.cbxgCCartes.uncheckAll();
    for (const QJsonValue &v : profile["cardTypes"].toArray())
        if (const std::optional<int> card = config::FindCardType(v.toString()))
            c.cbxgCCartes.setChecked(*card, true);
    c.cbxgCCartesClick();
    const QJsonObject options = profile["options"].toObject();
    for (ui::CheckBox *box : c.options)
        if (options.contains(box->caption()))
            box->setChecked(options[box->caption()].toBool());
    c.cbCfg1Click();
    if (options.contains(c.cbLocation.caption()))
        c.cbLocation.setChecked(options[c.cbLocation.caption()].toBool());
    if (profile.contains("strikeTimes")) {
        const QJsonArray s = profile["strikeTimes"].toArray();
        c.eGache1.setValue(s[0].toInt());
        c.eGache2.setValue(s[1].toInt());
        c.cbCfgG.setChecked(true);
    } else {
        c.cbCfgG.setChecked(false);
    }
    if (profile.contains("leds")) {
        c.eLeds.setText(profile["leds"].toString().toUpper());
        c.cbCfgL.setChecked(true);
    } else {
        c.cbCfgL.setChecked(false);
    }
    if (profile.contains("centres")) {
        QStringList centres;
        for (const QJsonValue &v : profile["centres"].toArray())
            centres << v.toString().toUpper();
        // An empty list clears the reader's list ("FFFF").
        const bool clear = centres.isEmpty() && !record["centres"].toArray().isEmpty();
        c.mCentres.setText(clear ? QStringLiteral("FFFF") : centres.join(QStringLiteral("\r\n")));
    }
    c.chkReboot.setChecked(false);
}

QJsonArray Fields(const QList<Difference> &differences)
{
    QJsonArray fields;
    for (const Difference &d : differences)
        fields.append(d.field);
    return fields;
}

QJsonArray Lines(const QList<Difference> &differences)
{
    QJsonArray lines;
    for (const Difference &d : differences)
        lines.append(DescribeDifference(d));
    return lines;
}

} // namespace

QString BackupPath(const QString &dir, const QJsonObject &record, const Target &target)
{
    QString name = MacForFileName(record["mac"].toString());
    if (name.isEmpty())
        name = QString(target.label()).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]+")), QStringLiteral("-"));
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    return QDir(dir).filePath(QStringLiteral("%1_%2.json").arg(name, stamp));
}

Job ApplyJob(const QJsonObject &profile, const ApplyOptions &options)
{
    return [profile, options](ReaderTool &tool, const std::function<void(const QString &)> &say) {
        Outcome out;
        QJsonObject report{{"reader", tool.target().label()}, {"changed", false}};
        const auto finish = [&](const QString &result, bool ok, const QString &error = QString()) {
            report["result"] = result;
            if (!error.isEmpty())
                report["error"] = error;
            out.ok = ok;
            out.error = error;
            out.record = report;
            return out;
        };
        QJsonObject before;
        QString error;
        if (!tool.read(before, &error))
            return finish(QStringLiteral("erreur"), false, error);
        report["mac"] = before["mac"];
        if (options.restore && !options.force &&
            MacForFileName(profile["mac"].toString()) != MacForFileName(before["mac"].toString()))
            return finish(QStringLiteral("refusé"), false,
                          QStringLiteral("mac : la sauvegarde est celle du lecteur %1, ce lecteur est %2 (--force pour "
                                         "restaurer quand même)")
                              .arg(profile["mac"].toString(), before["mac"].toString()));
        if (!Fits(profile, before, &error))
            return finish(QStringLiteral("refusé"), false, error);
        const QList<Difference> differences = Compare(before, profile);
        report["fields"] = Fields(differences);
        report["differences"] = Lines(differences);
        if (differences.isEmpty())
            return finish(QStringLiteral("inchangé"), true);
        if (options.checkOnly)
            return finish(QStringLiteral("différent"), true);

        // The backup first: without it nothing is written.
        QJsonObject backup = ProfileOf(before, true);
        backup["savedAt"] = Clock::now().toString(Qt::ISODate);
        const QString path = BackupPath(options.backupDir, before, tool.target());
        if (!QDir().mkpath(options.backupDir) ||
            !WriteFileAtomically(path, QJsonDocument(backup).toJson(QJsonDocument::Indented), &error))
            return finish(QStringLiteral("erreur"), false,
                          QStringLiteral("sauvegarde impossible, rien n'est écrit : %1").arg(error));
        report["backup"] = path;
        say(QStringLiteral("sauvegarde %1").arg(path));

        TfPrincipale &f = tool.form();
        SetControls(f.config, profile, before);
        // The values are the profile's: the strike times are written as they are.
        const bool unusualStrike = f.config.eGache1.value() > 0 || f.config.eGache2.value() > 5;
        if (unusualStrike)
            tool.dialogs().push(ui::ScriptedAnswer::withButton(ui::DialogButton::Cancel));
        QStringList fieldNames;
        for (const Difference &d : differences)
            fieldNames << d.field;
        say(QStringLiteral("écriture : %1").arg(fieldNames.join(QStringLiteral(", "))));
        const int failures = f.config.bWriteCfgClick();
        report["changed"] = true;
        if (failures != 0)
            return finish(QStringLiteral("erreur"), false,
                          QStringLiteral("écriture : %1 erreur(s)").arg(failures < 0 ? 1 : failures));
        QJsonObject after;
        if (!tool.read(after, &error))
            return finish(QStringLiteral("erreur"), false, QStringLiteral("relecture : %1").arg(error));
        const QList<Difference> left = Compare(after, profile);
        if (!left.isEmpty()) {
            QStringList lines;
            for (const Difference &d : left)
                lines << DescribeDifference(d);
            return finish(QStringLiteral("erreur"), false,
                          QStringLiteral("le lecteur n'a pas pris : %1").arg(lines.join(QStringLiteral(" ; "))));
        }
        return finish(QStringLiteral("modifié"), true);
    };
}

} // namespace fleet
