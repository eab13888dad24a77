/*
 * Checks a firmware package, builds the jobs that send it to readers, and keeps the campaign's
 * per-reader state. CheckPackage and the path overload of FirmwareJob both read the package
 * through ReadPackage. The job runs the panel's Update, passing progress on through say;
 * ReadVersionAfterUpdate then reads the reader again and can turn a success into a failure. The
 * state file sits beside the inventory: LoadCampaignState and ParseCampaignState rebuild it,
 * dropping entries of the wrong shape, and SaveCampaignState writes it back atomically.
 */
#include "fleet/Campaign.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "firmware/FirmwarePanel.h"
#include "fleet/Profile.h"
#include "shell/TfPrincipale.h"

namespace fleet {

QString CheckPackage(const QString &path, bool protectedFrames, QByteArray *contents)
{
    // When reading fails, the message names the package if one was read, and the path otherwise.
    const firmware::PackageRead read = firmware::ReadPackage(path, protectedFrames);
    if (!read)
        return QStringLiteral("%1 : %2").arg(read.package.name.isEmpty() ? path : read.package.name,
                                             read.reason);
    const QString name = read.package.name;
    // A readable package can still hold a malformed record; the message gives the byte offset of
    // the first bad one.
    if (!read.walk.wellFormed)
        return QStringLiteral(
                   "%1 : enregistrement invalide à l'octet %2 (Erreur format fichier) ; rien n'est "
                   "envoyé")
            .arg(name)
            .arg(read.walk.invalidAt);
    // A well-formed package with no firmware record would update nothing, so it is refused as
    // well.
    if (read.walk.loads == 0)
        return QStringLiteral("%1 : aucun enregistrement de firmware ; rien n'est envoyé").arg(name);
    // The bytes are handed back only when every check passed; after a refusal, contents is left as
    // it was.
    if (contents)
        *contents = read.package.bytes;
    return {};
}

void ReadVersionAfterUpdate(TfPrincipale &f, firmware::UpdateResult &result)
{
    // A failed update is left as it is, so its own reason is what gets reported.
    if (!result.ok)
        return;
    // The reader restarted on its new firmware: its version as it now tells it.
    if (f.links.ReaderNumber() != result.reader)
        f.links.setCurrentReader(result.reader);
    // The links are pointed at the updated reader, and synchronised when protection is on, before
    // ReadConfiguration reads it.
    if (f.links.protectionOn())
        f.links.Synchronise(result.reader);
    const readers::Readout readout = f.readers.ReadConfiguration();
    // A version that cannot be read fails the update, even though the whole package was sent.
    if (!readout.versionRead) {
        result.fail(QStringLiteral("la version du lecteur %1 n'a pas pu être lue après la mise à jour")
                        .arg(result.reader));
        return;
    }
    // Only a version enclosed on both sides loses its brackets: "[5.02]" becomes "5.02", while a
    // single bracket is kept.
    QString version = f.readers.identity().version;
    // The first version read after a bootloader is shown in brackets.
    if (version.startsWith(u'[') && version.endsWith(u']'))
        version = version.mid(1, version.size() - 2);
    result.versionAfter = version;
    // versionAfter is set before this check, so a reader left in its bootloader still reports the
    // version it showed.
    if (f.readers.IsBootloader())
        result.fail(QStringLiteral("le lecteur %1 est resté dans son bootloader (%2)")
                        .arg(result.reader)
                        .arg(version));
}

Job FirmwareJob(const QString &packagePath)
{
    // Read once, here: every reader gets the same bytes.
    const firmware::PackageRead read = firmware::ReadPackage(packagePath, false);
    // An unreadable package still gives a job, one that records "échec" with the same reason on
    // each reader, so that every reader gets a record.
    if (!read) {
        const QString why = read.reason;
        return [why](ReaderTool &tool, const std::function<void(const QString &)> &) {
            Outcome out;
            out.error = why;
            out.record = QJsonObject{
                {"reader", tool.target().label()}, {"result", QStringLiteral("échec")}, {"error", why}};
            return out;
        };
    }
    return FirmwareJob(read.package);
}

Job FirmwareJob(const firmware::Package &package)
{
    return [package](ReaderTool &tool, const std::function<void(const QString &)> &say) {
        Outcome out;
        TfPrincipale &f = tool.form();
        firmware::FirmwarePanel &fw = f.firmware;
        // The reader (or active antenna, numbered above 128) of the inventory's entry.
        const int target = tool.target().number;
        // The version the update starts from (and the reader's kind).
        if (f.readers.identity().version.isEmpty())
            f.readers.ReadConfiguration();
        // The configuration is read first only when no version is known yet, so that oldVersion
        // can be filled in.
        QJsonObject report{{"reader", tool.target().label()}, {"oldVersion", f.readers.identity().version}};

        QString step;
        int lastTenth = -1;
        // A step is logged only when its name changes; the name is also quoted in the progress
        // lines.
        QObject::connect(&fw, &firmware::FirmwarePanel::stepStarted, &fw, [&](const QString &name) {
            if (name != step)
                say(QStringLiteral("étape %1").arg(name));
            step = name;
        });
        // Bytes sent over the total give tenths: 4500 of 10000 gives 4, capped at 10, and a zero
        // total stays at 0. A line is printed only when the tenth changes.
        QObject::connect(&fw, &firmware::FirmwarePanel::recordsProgress, &fw,
                         [&](qint64 b, int r, int total) {
                             // A line per tenth of the package: enough to follow eight readers at once.
                             const int tenth = total > 0 ? int(qMin<qint64>(10, b * 10 / total)) : 0;
                             if (tenth == lastTenth)
                                 return;
                             lastTenth = tenth;
                             // The bar is 20 characters, two per tenth: at 4 it is eight '#' then
                             // twelve '.', followed by "40%".
                             say(QStringLiteral("[%1%2] %3% %4/%5 octets, %6 enregistrements, étape %7")
                                     .arg(QString(tenth * 2, u'#'), QString((10 - tenth) * 2, u'.'))
                                     .arg(tenth * 10)
                                     .arg(b)
                                     .arg(total)
                                     .arg(r)
                                     .arg(step));
                         });

        // target is the inventory entry's number; result.reader is the number that was actually
        // updated, and it goes into the report.
        firmware::UpdateResult result = fw.Update(target, package);
        ReadVersionAfterUpdate(f, result);
        report["records"] = result.recordsSent;
        // bytesSent is converted to double to be stored as a JSON number.
        report["bytes"] = double(result.bytesSent);
        report["target"] = result.reader;
        // newVersion is written only on success, as the record's description states.
        if (result.ok)
            report["newVersion"] = result.versionAfter;
        out.ok = result.ok;
        if (result.ok) {
            report["result"] = QStringLiteral("mis à jour");
        } else {
            out.error = result.reason;
            report["result"] = QStringLiteral("échec");
            report["error"] = out.error;
        }
        out.record = report;
        return out;
    };
}

QString CampaignStatePath(const QString &inventoryPath)
{
    const QFileInfo info(inventoryPath);
    // "/x/site.json" gives "/x/site.firmware-etat.json"; completeBaseName keeps inner dots, so
    // "a.b.json" gives "a.b.firmware-etat.json".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".firmware-etat.json"));
}

bool LoadCampaignState(const QString &path, CampaignState &state, QString *error)
{
    // The state is cleared first, so a missing file returns true with an empty state, and a
    // failure also leaves it empty.
    state = CampaignState();
    if (!QFileInfo::exists(path))
        return true;
    // The read is bounded by kCampaignStateLimit, and ReadLimitedFile's error is passed on as it
    // is.
    const LimitedRead read = ReadLimitedFile(path, kCampaignStateLimit);
    if (!read.bytes) {
        if (error)
            *error = read.error;
        return false;
    }
    return ParseCampaignState(*read.bytes, path, state, error);
}

bool ParseCampaignState(const QByteArray &text, const QString &path, CampaignState &state, QString *error)
{
    state = CampaignState();
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1 : %2").arg(path, why);
        return false;
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("état de campagne illisible (JSON invalide)"));
    const QJsonObject o = doc.object();
    // If any of the three top-level fields has the wrong type, the whole file is refused.
    if (!o["package"].isString() || !o["sha256"].isString() || !o["readers"].isObject())
        return fail(QStringLiteral("état de campagne illisible (package, sha256 et readers attendus)"));
    state.package = o["package"].toString();
    state.sha256 = o["sha256"].toString();
    const QJsonObject readers = o["readers"].toObject();
    // An entry is kept only when it is an object with a string "result"; other entries are
    // dropped, so their readers count as not done.
    for (auto it = readers.begin(); it != readers.end(); ++it)
        if (it.value().isObject() && it.value().toObject()["result"].isString())
            state.readers.insert(it.key(), it.value().toObject());
    return true;
}

bool SaveCampaignState(const QString &path, const CampaignState &state, QString *error)
{
    QJsonObject readers;
    for (auto it = state.readers.begin(); it != state.readers.end(); ++it)
        readers[it.key()] = it.value();
    // readers is rebuilt from the map; both containers keep their keys sorted, so the file lists
    // readers by label.
    const QJsonObject o{{"package", state.package}, {"sha256", state.sha256}, {"readers", readers}};
    return WriteFileAtomically(path, QJsonDocument(o).toJson(QJsonDocument::Indented), error);
}

} // namespace fleet
