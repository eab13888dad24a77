/*
 * Builds the job that brings one reader in line with a profile or a backup. The job reads the
 * reader and refuses a backup of another MAC unless forced. It asks Fits whether the profile can
 * apply and Compare what differs, and it stops there when nothing differs or checkOnly is set.
 * Otherwise it saves the current configuration through BackupPath and WriteFileAtomically, turns
 * the profile into the panel's values with ValuesFor, sends them with WriteConfiguration, and
 * reads again, expecting no difference left. Every exit after the first read goes through one
 * finish lambda, so the report carries a result word that matches out.ok.
 */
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

// The configuration to write: the reader's as it was just read, with what the profile sets.
config::ConfigValues ValuesFor(const config::ConfigPanel &c, const QJsonObject &profile,
                               const QJsonObject &record)
{
    // Fields the profile does not set keep the values the controls hold after the read in
    // ApplyJob, which runs just before this call.
    config::ConfigValues v = c.ValuesFromControls();
    // The card types are the profile's; "Location" follows them as in the window.
    quint16 cards = 0;
    // The card-type word is rebuilt from the profile alone, replacing the reader's list. Each name
    // FindCardType knows sets its bit, so a name at bit 3 adds 0x0008. Unknown names are skipped,
    // and a repeated name sets the same bit again.
    for (const QJsonValue &card : profile["cardTypes"].toArray())
        if (const std::optional<int> bit = config::FindCardType(card.toString()))
            cards |= quint16(1u << *bit);
    // Location stays on if the reader already had it or if the panel's rule turns it on for these
    // cards; an explicit Location option below overrides both.
    bool location =
        (v.cardTypes & config::kLocationBit) || (c.WithLocationRule(cards) & config::kLocationBit);
    // The options by the captions the reader's boxes show.
    const QJsonObject options = profile["options"].toObject();
    // Only captions that match one of the panel's boxes are applied; Fits has already refused
    // options missing from the reader's record.
    for (const config::ConfigPanel::OptionBox &box : c.OptionBoxes()) {
        if (!options.contains(box.caption))
            continue;
        // For box.bit 4 the mask is 0x0010: true ORs it into configWord and false clears it with
        // AND NOT, leaving the other bits as read.
        const quint16 mask = quint16(1u << box.bit);
        v.configWord =
            options[box.caption].toBool() ? quint16(v.configWord | mask) : quint16(v.configWord & ~mask);
    }
    if (options.contains(c.LocationCaption()))
        location = options[c.LocationCaption()].toBool();
    // The location bit is added last, so the Location decision wins over whatever the card names
    // set.
    v.cardTypes = cards | (location ? config::kLocationBit : 0);

    // The values are the profile's: the strike times are written as they are.
    v.strikeTimes.reset();
    if (profile.contains("strikeTimes")) {
        const QJsonArray s = profile["strikeTimes"].toArray();
        // CheckProfile requires exactly two integers here, so indexes 0 and 1 exist for any
        // profile that passed it.
        v.strikeTimes = config::StrikeTimes{s[0].toInt(), s[1].toInt()};
    }
    // As with the strike times, leds and centres are reset first, so the write carries only what
    // the profile sets for these three groups and not what the controls held.
    v.leds.reset();
    // Upper-cased, so "vbr" is sent as "VBR", in line with Compare's case-insensitive check.
    if (profile.contains("leds"))
        v.leds = profile["leds"].toString().toUpper();
    v.centres.reset();
    if (profile.contains("centres")) {
        QStringList centres;
        for (const QJsonValue &centre : profile["centres"].toArray())
            centres << centre.toString().toUpper();
        // An empty list clears the reader's list ("FFFF").
        const bool clear = centres.isEmpty() && !record["centres"].toArray().isEmpty();
        // Clearing is used only when the reader currently has centres; otherwise the list is
        // joined with CRLF, so ["0a1b","C2D3"] becomes "0A1B\r\nC2D3".
        v.centres = clear ? QStringLiteral("FFFF") : centres.join(QStringLiteral("\r\n"));
    }
    // The job reads the reader again itself.
    v.after = config::AfterWrite::Nothing;
    return v;
}

// The names of the differing fields, in Compare's order, for the report's "fields".
QJsonArray Fields(const QList<Difference> &differences)
{
    QJsonArray fields;
    for (const Difference &d : differences)
        fields.append(d.field);
    return fields;
}

// {"leds": "VBR", "options.Douche": true}: each differing field's value on the reader
// (`profileSide` false) or in the profile.
QJsonObject Values(const QList<Difference> &differences, bool profileSide)
{
    QJsonObject values;
    // A field the reader lacks is undefined, and assigning undefined would remove the key from a
    // QJsonObject; storing null keeps it in "before".
    for (const Difference &d : differences)
        values[d.field] = profileSide ? d.profile : (d.reader.isUndefined() ? QJsonValue() : d.reader);
    return values;
}

// One readable line per difference, from DescribeDifference, for the report's "differences".
QJsonArray Lines(const QList<Difference> &differences)
{
    QJsonArray lines;
    for (const Difference &d : differences)
        lines.append(DescribeDifference(d));
    return lines;
}

} // namespace

// The MAC as MacForFileName normalises it names the file. With no MAC, the target's label is used,
// with each run of characters other than letters, digits and dots turned into one hyphen: "COM 3"
// gives "COM-3". The millisecond stamp keeps two backups of one reader apart.
QString BackupPath(const QString &dir, const QJsonObject &record, const Target &target)
{
    QString name = MacForFileName(record["mac"].toString());
    if (name.isEmpty())
        name = QString(target.label())
                   .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]+")), QStringLiteral("-"));
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    return QDir(dir).filePath(QStringLiteral("%1_%2.json").arg(name, stamp));
}

Job ApplyJob(const QJsonObject &profile, const ApplyOptions &options)
{
    // The profile and options are captured by value, so one job can run on many readers after the
    // caller's copies are gone.
    return [profile, options](ReaderTool &tool, const std::function<void(const QString &)> &say) {
        Outcome out;
        QJsonObject report{{"reader", tool.target().label()}, {"changed", false}};
        // finish sets "result" (and "error" when given), copies ok and error to the outcome, and
        // returns it.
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
        // Only a restore compares MACs, both normalised by MacForFileName; force skips the check.
        if (options.restore && !options.force &&
            MacForFileName(profile["mac"].toString()) != MacForFileName(before["mac"].toString()))
            return finish(
                QStringLiteral("refusé"), false,
                QStringLiteral("mac : la sauvegarde est celle du lecteur %1, ce lecteur est %2 (--force pour "
                               "restaurer quand même)")
                    .arg(profile["mac"].toString(), before["mac"].toString()));
        // Fits refuses a reader in its bootloader, a reader of another kind, and a profile setting
        // options, strike times or LEDs this reader lacks.
        if (!Fits(profile, before, &error))
            return finish(QStringLiteral("refusé"), false, error);
        const QList<Difference> differences = Compare(before, profile);
        report["fields"] = Fields(differences);
        report["differences"] = Lines(differences);
        // before and after hold only the differing fields, keyed as in "fields", for example
        // "options.Douche".
        report["before"] = Values(differences, false);
        report["after"] = Values(differences, true);
        // When nothing differs, no backup is made and nothing is written, so a second run on a
        // reader that was already applied leaves it untouched.
        if (differences.isEmpty())
            return finish(QStringLiteral("inchangé"), true);
        if (options.checkOnly)
            return finish(QStringLiteral("différent"), true);

        // The backup first: without it nothing is written.
        QJsonObject backup = ProfileOf(before, true);
        // The backup holds the configuration and identity, so that a restore can check the MAC.
        // CheckProfile accepts savedAt, so the file loads back as a profile.
        backup["savedAt"] = Clock::now().toString(Qt::ISODate);
        const QString path = BackupPath(options.backupDir, before, tool.target());
        // If either the folder or the backup cannot be made, the job stops before
        // WriteConfiguration, with the backup's error in the message.
        if (!QDir().mkpath(options.backupDir) ||
            !WriteFileAtomically(path, QJsonDocument(backup).toJson(QJsonDocument::Indented), &error))
            return finish(QStringLiteral("erreur"), false,
                          QStringLiteral("sauvegarde impossible, rien n'est écrit : %1").arg(error));
        report["backup"] = path;
        say(QStringLiteral("sauvegarde %1").arg(path));

        // The values are built from the panel as it stands after the read, and from before, so
        // that an empty centres list knows whether the reader had any.
        const config::ConfigValues values = ValuesFor(tool.form().config, profile, before);
        QStringList fieldNames;
        for (const Difference &d : differences)
            fieldNames << d.field;
        say(QStringLiteral("écriture : %1").arg(fieldNames.join(QStringLiteral(", "))));
        const config::ConfigWrite written = tool.form().config.WriteConfiguration(values);
        // changed is set before written.ok is checked, so a failed write is still reported as
        // having touched the reader.
        report["changed"] = true;
        if (!written.ok)
            return finish(QStringLiteral("erreur"), false, QStringLiteral("écriture : ") + written.reason);
        QJsonObject after;
        // A second read checks what the reader kept.
        if (!tool.read(after, &error))
            return finish(QStringLiteral("erreur"), false, QStringLiteral("relecture : %1").arg(error));
        // Any field still differing from the profile makes the result an error that lists those
        // lines, joined by " ; ".
        const QList<Difference> left = Compare(after, profile);
        if (!left.isEmpty()) {
            QStringList lines;
            for (const Difference &d : left)
                lines << DescribeDifference(d);
            return finish(
                QStringLiteral("erreur"), false,
                QStringLiteral("le lecteur n'a pas pris : %1").arg(lines.join(QStringLiteral(" ; "))));
        }
        // Reached only when the write succeeded and the read-back matches the profile on every
        // field it sets.
        return finish(QStringLiteral("modifié"), true);
    };
}

} // namespace fleet
