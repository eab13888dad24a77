// A local file sent into a display reader's storage: the start of the transfer, the file in
// chunks, then its storage under the remote path (INS C1, P1 C2). A file of odd length goes
// without the frame protection, which comes back afterwards.
#include <QFileInfo>
#include <QScopeGuard>

#include "protocol/Conversions.h"
#include "protocol/Text.h"
#include "tools/DisplayFrames.h"
#include "tools/ToolsPanel.h"
#include "ui/Dialogs.h"

namespace tools {

namespace {

constexpr quint8 kInsDisplay = 0xC1;
constexpr quint8 kFile = 0xC2;

const QString kFileNotFound = QStringLiteral("Fichier non trouvé");
const QString kErrorOccurred = QStringLiteral("Erreur survenue");

DisplayResult Failure(const QString &reason, const QString &dialog)
{
    DisplayResult r;
    r.fail(reason);
    r.dialog = dialog;
    return r;
}

} // namespace

DisplayResult ToolsPanel::SendFile(const QString &localPath, const QString &remotePath, int chunkSize,
                                   const ChunkProgress &progress)
{
    // An empty path and a path that is not a regular file (a folder) are refused before any read.
    if (localPath.isEmpty() || !QFileInfo(localPath).isFile())
        return Failure(QStringLiteral("fichier non trouvé : %1").arg(localPath), kFileNotFound);
    const LimitedRead read = ReadLimitedFile(localPath, kDisplayFileLimit);
    if (read.tooLarge) {
        LogMain(QStringLiteral("Erreur : ") + read.error);
        return Failure(read.error, QStringLiteral("Erreur : ") + read.error);
    }
    // Not too large yet without bytes: the file could not be read.
    if (!read.bytes)
        return Failure(QStringLiteral("fichier non trouvé : %1").arg(localPath), kFileNotFound);
    const QByteArray &content = *read.bytes;
    if (content.isEmpty())
        // A chunk size of 0 would send nothing but the start and the store of an empty file.
        return Failure(QStringLiteral("fichier vide : %1").arg(localPath), QStringLiteral("Fichier vide"));
    // The reader check comes after the local checks, so a bad file costs no beep or wait.
    if (DisplayResult check = CheckReader(); !check)
        return check;
    // Planned against the protection state in force now, which decides whether the unprotected
    // branch below is taken.
    const FileTransferPlan plan = PlanFileTransfer(content, chunkSize, port().protectionOn());
    // The progress counts in chunks of the size asked, as the file size divides.
    const int maximum = int(content.size() / plan.chunkSize);
    if (progress)
        progress(0, maximum);
    if (!plan.withoutProtection)
        return TransferFile(localPath, remotePath, plan.chunks, maximum, progress);

    // The pad byte of a protected chunk of odd length would be stored with the file.
    LogMain(QStringLiteral("Fichier de longueur impaire : envoi sans protection des trames"));
    // Taken before the switch, so both synchronisations below target the same reader.
    const int reader = port().currentReader();
    runOptions_.SetProtection(false);
    DisplayResult result;
    if (!port().Synchronise(reader).ok)
        result = Failure(QStringLiteral("pas de synchronisation sans protection avant l'envoi du fichier"),
                         kErrorOccurred);
    else
        result = TransferFile(localPath, remotePath, plan.chunks, maximum, progress);
    // Protection comes back on however the unprotected synchronisation or the transfer ended.
    runOptions_.SetProtection(true);
    if (!port().Synchronise(reader).ok) {
        LogMain(QStringLiteral("Erreur de resynchronisation après l'envoi du fichier"));
        // A failed transfer keeps its own reason. Only a stored file is turned into a failure by
        // the resynchronisation.
        if (result)
            result.fail(QStringLiteral("fichier stocké, mais erreur de resynchronisation après l'envoi"));
    }
    return result;
}

DisplayResult ToolsPanel::TransferFile(const QString &localPath, const QString &remotePath,
                                       const QList<QByteArray> &chunks, int maximum,
                                       const ChunkProgress &progress)
{
    DisplayResult result;
    // Set even on failure, so the caller knows which remote path was attempted.
    result.remotePath = remotePath;
    LogMain(QStringLiteral("Envoi du fichier \"%1\"").arg(localPath));
    LogDebug(QStringLiteral("-send file:\"%1\"").arg(localPath));
    // 'D' opens the transfer with no data and an explicit length of 0, then the 'C' chunks follow
    // and 'F' stores the file.
    const engine::Answer start = SendToReader(kInsDisplay, kFile, 'D', {}, 0);
    if (!start.ok) {
        result.fail(AnswerFailure(start, QStringLiteral("le début du transfert")));
        result.dialog = kErrorOccurred;
        return result;
    }
    for (const QByteArray &chunk : chunks) {
        const engine::Answer answer = SendToReader(kInsDisplay, kFile, 'C', chunk);
        if (!answer.ok) {
            // The failing chunk is numbered from 1, from the chunks already acknowledged.
            result.fail(AnswerFailure(answer, QStringLiteral("le morceau n°%1 sur %2 du fichier")
                                                  .arg(result.chunks + 1)
                                                  .arg(chunks.size())));
            result.dialog = kErrorOccurred;
            return result;
        }
        // Counts acknowledged chunks only, so after a failure it tells how many went.
        ++result.chunks;
        if (progress)
            progress(result.chunks, maximum);
    }
    LogDebug(QStringLiteral("envoi terminé, stockage fichier \"%1\"").arg(remotePath));
    const engine::Answer stored = SendToReader(kInsDisplay, kFile, 'F', StringToCp1252(remotePath));
    if (!stored.ok) {
        result.fail(AnswerFailure(stored, QStringLiteral("le stockage de « %1 »").arg(remotePath)));
        result.dialog = kErrorOccurred;
        return result;
    }
    // One beep only once the reader has stored the file.
    actions_.BeepReader(1);
    result.succeed();
    return result;
}

bool ToolsPanel::bSendFileClick()
{
    bSendFile.setEnabled(false);
    const auto restore = qScopeGuard([this] { bSendFile.setEnabled(true); });
    const DisplayResult result =
        SendFile(localFile.text(), remotePath.text(), chunkSize.value(), [this](int position, int maximum) {
            jpFile.setMaximum(maximum);
            jpFile.setPosition(position);
        });
    if (!result && !result.dialog.isEmpty())
        dialogs().error(result.dialog);
    return result.ok;
}

} // namespace tools
