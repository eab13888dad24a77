#include "fleet/Campaign.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "firmware/FirmwarePanel.h"
#include "fleet/Profile.h"
#include "platform/Delay.h"
#include "shell/TfPrincipale.h"

namespace fleet {

namespace {

// Longest a reader's update may take before it is given up.
constexpr int kUpdateMs = 60 * 60 * 1000;

// Why the update failed, from the main-log lines it wrote: the first error, as the
// technician reads it in the window.
QString ReasonFrom(const QStringList &errors, const QString &failure)
{
    if (!errors.isEmpty()) {
        QString line = errors.first();
        if (line.startsWith(u'*') && line.endsWith(u'*'))
            line = line.mid(1, line.size() - 2).trimmed();
        return line;
    }
    return failure.isEmpty() ? QStringLiteral("la mise à jour n'a pas abouti") : failure;
}

} // namespace

QString CheckPackage(const QString &path, bool protectedFrames, QByteArray *contents)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 : fichier de firmware illisible").arg(path);
    // One byte more than the buffer tells a package that is too large (or grew meanwhile).
    const QByteArray package = file.read(qint64(firmware::kFirmwareBufferSize) + 1);
    if (file.size() > firmware::kFirmwareBufferSize || package.size() > firmware::kFirmwareBufferSize)
        return QStringLiteral("%1 : le firmware fait %2 octets, plus que les %3 octets de la mémoire de "
                              "programmation ; rien n'est envoyé")
            .arg(name)
            .arg(qMax(file.size(), qint64(package.size())))
            .arg(firmware::kFirmwareBufferSize);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("%1 : %2").arg(path, file.errorString());
    if (const QString refusal = firmware::PackageRefusal(package, protectedFrames); !refusal.isEmpty())
        return QStringLiteral("%1 : %2").arg(name, refusal);
    firmware::FirmwareBuffer buffer;
    buffer.load(package);
    firmware::RecordWalk walk(buffer.bytes());
    int loads = 0;
    for (;;) {
        const firmware::PackageRecord r = walk.next();
        if (r.kind == firmware::PackageRecord::Kind::Invalid)
            return QStringLiteral("%1 : enregistrement invalide à l'octet %2 (Erreur format fichier) ; rien n'est "
                                  "envoyé")
                .arg(name)
                .arg(r.offset);
        if (r.kind == firmware::PackageRecord::Kind::End)
            break;
        if (r.kind == firmware::PackageRecord::Kind::Load)
            ++loads;
    }
    if (loads == 0)
        return QStringLiteral("%1 : aucun enregistrement de firmware ; rien n'est envoyé").arg(name);
    if (contents)
        *contents = package;
    return {};
}

Job FirmwareJob(const QString &packagePath)
{
    return [packagePath](ReaderTool &tool, const std::function<void(const QString &)> &say) {
        Outcome out;
        TfPrincipale &f = tool.form();
        firmware::FirmwarePanel &fw = f.firmware;
        // The version the update starts from (and the reader's kind, for the package dialog).
        if (f.readers.identity().version.isEmpty())
            f.readers.bVersionClick();
        QJsonObject report{{"reader", tool.target().label()}, {"oldVersion", f.readers.identity().version}};

        bool ended = false;
        bool success = false;
        QString step;
        qint64 bytes = 0;
        int records = 0;
        int lastTenth = -1;
        QStringList errors;
        QObject::connect(&f.shell.MainMemo, &ui::Memo::lineAppended, &fw, [&errors](const QString &line) {
            const QString t = line.trimmed();
            if (t.startsWith(QLatin1String("Erreur")) || (t.size() > 2 && t.startsWith(u'*') && t.endsWith(u'*')))
                errors << t;
        });
        QObject::connect(&fw, &firmware::FirmwarePanel::scriptEnded, &fw, [&](bool ok) {
            ended = true;
            success = ok;
        });
        QObject::connect(&fw, &firmware::FirmwarePanel::stepStarted, &fw, [&](const QString &name) {
            if (name != step)
                say(QStringLiteral("étape %1").arg(name));
            step = name;
        });
        QObject::connect(&fw, &firmware::FirmwarePanel::recordsProgress, &fw, [&](qint64 b, int r, int total) {
            bytes = b;
            records = r;
            // A line per tenth of the package: enough to follow eight readers at once.
            const int tenth = total > 0 ? int(qMin<qint64>(10, b * 10 / total)) : 0;
            if (tenth == lastTenth)
                return;
            lastTenth = tenth;
            say(QStringLiteral("[%1%2] %3% %4/%5 octets, %6 enregistrements, étape %7")
                    .arg(QString(tenth * 2, u'#'), QString((10 - tenth) * 2, u'.'))
                    .arg(tenth * 10)
                    .arg(b)
                    .arg(total)
                    .arg(r)
                    .arg(step));
        });

        tool.dialogs().push(ui::ScriptedAnswer::withText(packagePath));
        fw.Firmwarelecteur1Click();
        const bool armed = ended || f.shell.formTimer.enabled();
        QDeadlineTimer deadline(kUpdateMs);
        while (armed && !ended && !deadline.hasExpired())
            if (!Delay(50))
                break;

        report["records"] = records;
        report["bytes"] = double(bytes);
        if (success) {
            // The reader restarted on its new firmware: its version as it now tells it.
            if (f.links.protectionOn())
                f.links.Synchronise(f.links.ReaderNumber());
            f.readers.bVersionClick();
            QString version = f.readers.identity().version;
            // The first version read after a bootloader is shown in brackets.
            if (version.startsWith(u'[') && version.endsWith(u']'))
                version = version.mid(1, version.size() - 2);
            report["newVersion"] = version;
            out.ok = !f.readers.IsBootloader();
        }
        if (success && !out.ok) {
            // The script went through but the reader did not start its new firmware.
            out.error = QStringLiteral("le lecteur est resté dans son bootloader");
            report["result"] = QStringLiteral("échec");
            report["error"] = out.error;
        } else if (success) {
            report["result"] = QStringLiteral("mis à jour");
        } else {
            if (!armed)
                out.error = ReasonFrom(errors, QStringLiteral("mise à jour refusée ou annulée"));
            else if (!ended)
                out.error = QuitRequested() ? QStringLiteral("mise à jour interrompue")
                                            : QStringLiteral("le script ne s'est pas terminé");
            else
                out.error = ReasonFrom(errors, fw.state.failure);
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
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".firmware-etat.json"));
}

bool LoadCampaignState(const QString &path, CampaignState &state, QString *error)
{
    state = CampaignState();
    if (!QFileInfo::exists(path))
        return true;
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
    if (!o["package"].isString() || !o["sha256"].isString() || !o["readers"].isObject())
        return fail(QStringLiteral("état de campagne illisible (package, sha256 et readers attendus)"));
    state.package = o["package"].toString();
    state.sha256 = o["sha256"].toString();
    const QJsonObject readers = o["readers"].toObject();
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
    const QJsonObject o{{"package", state.package}, {"sha256", state.sha256}, {"readers", readers}};
    return WriteFileAtomically(path, QJsonDocument(o).toJson(QJsonDocument::Indented), error);
}

} // namespace fleet
