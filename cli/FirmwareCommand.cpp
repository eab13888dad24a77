// readerctl firmware: the update of a reader's (or its active antenna's) firmware from a
// package file, through the same update script as the window's "Firmware" button, with its
// progress on the terminal.
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "Args.h"
#include "Cli.h"
#include "Interruption.h"
#include "ReaderSession.h"
#include "fleet/Campaign.h"
#include "platform/UserFiles.h"
#include "shell/TfPrincipale.h"

namespace cli {

namespace {

// Arguments are checked and the package is read before any reader is opened, so a bad file is a
// usage error with no link made. Then a session is opened, the target number is chosen, and
// confirmation is asked. Two panel signals are hooked to print the script step and a throttled
// progress bar while FirmwarePanel::Update runs. Its result goes to fleet::ReadVersionAfterUpdate
// and is printed as one line or compact JSON. An interruption is told apart from a plain failure,
// with a hint for resuming when the reader was left in its bootloader.
const char kFirmwareUsage[] =
    R"(Usage : readerctl firmware (--ip ADRESSE | --com PORT | --usb) [--reader N] FICHIER [--antenna] [--yes] [--json]

Met à jour le firmware du lecteur (ou, avec --antenna, de son antenne active, numéro N + 128)
avec le paquet FICHIER (.fovl, .fMovl, .fGovl, .fAovl), comme le bouton « Firmware » :
passage en bootloader, listage, synchronisation, envoi des enregistrements, redémarrage.
La progression (barre, octets et enregistrements envoyés, étape du script) s'affiche sur la
sortie d'erreur ; un lecteur déjà en bootloader reçoit directement le firmware.
  --antenna   firmware de l'antenne active (« Firmware antenne active »)
  --yes       ne pas demander la confirmation
  --json      résultat en JSON
Code de sortie : 0 firmware mis à jour, 1 échec ou interruption, 2 erreur de saisie.
)";

// Draws a 30-character bar, '#' for the part done and '.' for the rest. For example 512 of 2048
// bytes gives 512*30/2048 = 7 '#' and 23 '.'. The qMin keeps a done count above total from
// overflowing the width, and a total of 0 gives an empty bar instead of a division by zero.
QString Bar(qint64 done, qint64 total)
{
    constexpr int kWidth = 30;
    const int filled = total > 0 ? int(qMin<qint64>(kWidth, done * kWidth / total)) : 0;
    return u'[' + QString(filled, u'#') + QString(kWidth - filled, u'.') + u']';
}

int RunFirmware(Context &ctx)
{
    QString error;
    // Only --antenna and --yes are this command's own flags, neither taking a value; the link
    // options and --json are read from ctx.global.
    const auto a = ParseOptions(ctx.args, {{"--antenna", false}, {"--yes", false}}, error);
    if (!a)
        return ctx.usageError(QStringLiteral("firmware : ") + error);
    // Exactly one positional, the package path: zero or two are both usage errors.
    if (a->positionals.size() != 1)
        return ctx.usageError(QStringLiteral("firmware : un fichier de firmware, et un seul"));
    // Made absolute so the path written in the JSON result does not depend on the current
    // directory.
    const QString path = QFileInfo(a->positionals.first()).absoluteFilePath();
    // A missing path or a directory stops here with the reason from FileReadProblem, before the
    // package parser ever sees it.
    if (!QFileInfo(path).isFile())
        return ctx.usageError(QStringLiteral("firmware : impossible de lire « %1 » : %2")
                                  .arg(a->positionals.first(), FileReadProblem(path)));
    // The package, read once: what is confirmed is what is sent.
    const firmware::PackageRead read = firmware::ReadPackage(path, !ctx.global.noSync);
    // A package that does not parse is a usage error (exit 2), and still no reader has been
    // contacted.
    if (!read)
        return ctx.usageError(QStringLiteral("firmware : ") + read.reason);
    // The 0xFF that completes a last record cut short is sent as the buffer holds it, and said.
    if (const QString padding = firmware::PaddingText(read.walk); !padding.isEmpty())
        ctx.note(QStringLiteral("firmware : « %1 » : %2").arg(read.package.name, padding));

    // The session is given --yes, and the confirmation below goes through the session's dialogs.
    ReaderSession session(ctx, a->has("--yes"));
    // Any code other than kExitOk from opening the link is returned unchanged, so link failures
    // keep the session's own exit code.
    if (const int opened = session.open(ReaderSession::Need::Readout); opened != kExitOk)
        return opened;
    TfPrincipale &f = session.form();
    firmware::FirmwarePanel &fw = f.firmware;

    // The reader asked for, or with --antenna its active antenna (reader + 128).
    int target = f.links.ReaderNumber();
    if (a->has("--antenna") && target < 128)
        target += 128;
    // Refusing the prompt is a failure exit and nothing has been sent. The prompt shows the target
    // number, the version the reader reported and the package name.
    if (!session.dialogs().confirm(
            QStringLiteral("Mettre à jour le firmware du lecteur %1 (%2) avec « %3 » ?")
                .arg(target)
                .arg(f.readers.identity().version, read.package.name)))
        return ctx.failure(QStringLiteral("firmware : mise à jour annulée"));

    // step and lastPercent are captured by reference in the two handlers below, which update them
    // while Update runs.
    QString step;
    int lastPercent = -1;
    // The context object &fw ties each connection to the panel's lifetime.
    QObject::connect(&fw, &firmware::FirmwarePanel::stepStarted, &fw, [&](const QString &name) {
        // The step the update was in when interrupted is the one the reader is left in.
        if (!Interrupted())
            step = name;
        ctx.err << "étape : " << name << Qt::endl;
    });
    QObject::connect(&fw, &firmware::FirmwarePanel::recordsProgress, &fw, [&](qint64 b, int r, int total) {
        // One line per change of the whole percentage rather than one per record batch; for
        // example 300 of 1200 bytes is 300*100/1200 = 25%.
        const int percent = total > 0 ? int(qMin<qint64>(100, b * 100 / total)) : 0;
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        ctx.err << Bar(b, total) << ' ' << percent << "% " << b << '/' << total << " octets, " << r
                << " enregistrements, étape " << step << Qt::endl;
    });

    // Update returns the outcome of the whole script, and the messages below name result.reader.
    firmware::UpdateResult result = fw.Update(target, read.package);
    fleet::ReadVersionAfterUpdate(f, result);

    // The JSON result is a single compact line on stdout, with "error" present only on failure.
    if (ctx.global.json) {
        QJsonObject o;
        o[QStringLiteral("success")] = result.ok;
        o[QStringLiteral("file")] = path;
        o[QStringLiteral("reader")] = result.reader;
        o[QStringLiteral("bytes")] = double(result.bytesSent);
        o[QStringLiteral("records")] = result.recordsSent;
        o[QStringLiteral("packageSize")] = result.packageSize;
        o[QStringLiteral("oldVersion")] = result.versionBefore;
        o[QStringLiteral("newVersion")] = result.versionAfter;
        o[QStringLiteral("paddedBytes")] = read.walk.padded;
        if (!result.ok)
            o[QStringLiteral("error")] = result.reason;
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
    } else {
        ctx.out << (result.ok ? "firmware mis à jour" : "échec de la mise à jour") << '\t' << result.bytesSent
                << " octets\t" << result.recordsSent << " enregistrements";
        if (result.ok)
            ctx.out << '\t' << result.versionAfter;
        if (read.walk.padded > 0)
            ctx.out << '\t' << firmware::PaddingText(read.walk);
        ctx.out << Qt::endl;
    }
    // Interruption is checked before plain failure, so it gets kExitInterrupted instead of the
    // failure message.
    if (!result.ok && Interrupted()) {
        ctx.note(QStringLiteral("firmware : mise à jour interrompue"));
        // Once asked to enter its bootloader the reader stays there until it has a firmware;
        // the script finds a reader in its bootloader and sends the package straight away.
        if (!step.isEmpty() && step != QLatin1String("SCRP_REBOOT"))
            ctx.note(QStringLiteral("firmware : le lecteur %1 %2 dans son bootloader ; relancer la même "
                                    "commande termine la mise à jour")
                         .arg(result.reader)
                         .arg(step == QLatin1String("SCRP_BTL") ? QStringLiteral("est peut-être")
                                                                : QStringLiteral("est")));
        return kExitInterrupted;
    }
    if (!result.ok)
        return ctx.failure(QStringLiteral("firmware : la mise à jour du lecteur %1 a échoué : %2")
                               .arg(result.reader)
                               .arg(result.reason));
    return kExitOk;
}

// The static object registers "firmware" with its one-line description, usage text and
// RunFirmware.
const SubcommandRegistration firmwareCommand({"firmware",
                                              "mettre à jour le firmware d'un lecteur ou d'une antenne",
                                              kFirmwareUsage, RunFirmware});

} // namespace

} // namespace cli
