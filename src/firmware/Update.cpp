// The update as an operation: the package read once, the script started and waited for,
// and its verdict from the answers to the script's own commands.
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include "firmware/FirmwarePanel.h"
#include "platform/Delay.h"
#include "platform/UserFiles.h"
#include "protocol/Codec.h"

namespace firmware {

namespace {

// Longest an update may take before it is given up.
constexpr int kUpdateMs = 60 * 60 * 1000;

QString TooLarge(qint64 size)
{
    return QStringLiteral("le firmware fait %1 octets, plus que les %2 octets de la mémoire de "
                          "programmation ; rien n'est envoyé")
        .arg(size)
        .arg(kFirmwareBufferSize);
}

// The bytes as text when every one is printable ASCII, else empty.
QString PrintableText(const QByteArray &data)
{
    for (const char c : data)
        if (c < 0x20 || c > 0x7E)
            return {};
    return QString::fromLatin1(data).trimmed();
}

} // namespace

PackageWalk WalkPackage(const QByteArray &bytes)
{
    PackageWalk w;
    FirmwareBuffer buffer;
    if (!buffer.load(bytes))
        return w;
    RecordWalk walk(buffer.bytes());
    for (;;) {
        const PackageRecord r = walk.next();
        // A record read past the end of the file: its last bytes are the buffer's 0xFF.
        if (r.kind != PackageRecord::Kind::End && r.kind != PackageRecord::Kind::Invalid)
            w.padded = qMax(0, walk.position() - int(bytes.size()));
        switch (r.kind) {
        case PackageRecord::Kind::End:
            w.wellFormed = true;
            return w;
        case PackageRecord::Kind::Invalid:
            w.invalidAt = r.offset;
            return w;
        case PackageRecord::Kind::Load:
            ++w.loads;
            break;
        case PackageRecord::Kind::Reboot:
            w.reboot = true;
            break;
        case PackageRecord::Kind::Activate:
            w.version = PrintableText(r.data);
            break;
        }
        ++w.records;
    }
}

QString PackageRefusal(const QByteArray &package, bool protectedFrames)
{
    if (package.size() > kFirmwareBufferSize)
        return TooLarge(package.size());
    if (!protectedFrames)
        return {};
    // A protected frame carries at most kMaxProtectedCommandData bytes: a longer record could
    // not go out, and the reader would be left half programmed.
    FirmwareBuffer copy;
    copy.load(package);
    RecordWalk walk(copy.bytes());
    for (;;) {
        const PackageRecord r = walk.next();
        if (r.kind == PackageRecord::Kind::End || r.kind == PackageRecord::Kind::Invalid)
            return {};
        if (r.data.size() > kMaxProtectedCommandData)
            return QStringLiteral("un enregistrement du firmware fait %1 octets, plus que les %2 "
                                  "d'une trame protégée (Resynchro auto) ; rien n'est envoyé")
                .arg(r.data.size())
                .arg(kMaxProtectedCommandData);
    }
}

QString PaddingText(const PackageWalk &walk)
{
    return walk.padded > 0 ? QStringLiteral("enregistrement complété par %1 octets 0xFF").arg(walk.padded)
                           : QString();
}

PackageRead ReadPackage(const QString &path, bool protectedFrames)
{
    PackageRead read;
    const QString name = QFileInfo(path).fileName();
    read.package.name = name;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        read.fail(
            QStringLiteral("impossible de lire le firmware \"%1\" (%2)")
                .arg(name, FileReadProblem(path)));
        return read;
    }
    // One byte more than the buffer tells a package that is too large (or grew meanwhile).
    const QByteArray bytes = file.read(qint64(kFirmwareBufferSize) + 1);
    if (file.error() != QFileDevice::NoError) {
        read.fail(QStringLiteral("impossible de lire le firmware \"%1\" (%2)").arg(name, FileReadProblem(path)));
        return read;
    }
    if (bytes.size() > kFirmwareBufferSize) {
        read.fail(TooLarge(qMax(file.size(), qint64(bytes.size()))));
        return read;
    }
    if (const QString refusal = PackageRefusal(bytes, protectedFrames); !refusal.isEmpty()) {
        read.fail(refusal);
        return read;
    }
    read.package.bytes = bytes;
    read.walk = WalkPackage(bytes);
    if (!read.walk.wellFormed) {
        read.fail(QStringLiteral("enregistrement invalide à l'octet %1 (Erreur format fichier) ; rien n'est envoyé")
                      .arg(read.walk.invalidAt));
        return read;
    }
    read.succeed();
    return read;
}

UpdateResult FirmwarePanel::Update(int target, const Package &package)
{
    if (target > 128 && port().currentReader() != target) {
        // An active antenna answers as its reader + 128: synchronised first, as "Firmware
        // antenne active" does (the script's own synchronisation judges it).
        port().setCurrentReader(target);
        LogMain(QStringLiteral("synchronisation"));
        port().Synchronise(target);
    }
    bool ended = false;
    const QMetaObject::Connection c =
        connect(this, &FirmwarePanel::scriptEnded, this, [&ended] { ended = true; });
    if (!StartUpdate(target, package)) {
        disconnect(c);
        return result_;
    }
    // The script runs on the window's timers (Timer1, TimerCmd, the rescans).
    QDeadlineTimer deadline(kUpdateMs);
    while (!ended && !deadline.hasExpired())
        if (!Delay(50))
            break;
    disconnect(c);
    if (!ended) {
        // Given up: the script is stopped where it stands.
        const bool quit = QuitRequested();
        script().state = SCR_OFF;
        script().step = SCRP_ARRET;
        TimerCmd.setEnabled(false);
        state.armed = false;
        SetFirmwarePath({});
        ReleaseControls();
        result_.fail(quit ? QStringLiteral("mise à jour interrompue")
                          : QStringLiteral("le script de mise à jour ne s'est pas terminé"));
    }
    return result_;
}

bool FirmwarePanel::StartUpdate(int target, const Package &package)
{
    result_ = UpdateResult();
    result_.reader = target;
    result_.packageName = package.name;
    result_.packageSize = int(package.bytes.size());
    result_.versionBefore = selection().identity().version;
    const auto refuse = [this](const QString &why) {
        LogMain(QStringLiteral("Erreur : ") + why);
        LogDebug(QStringLiteral("Erreur : ") + why);
        result_.fail(why);
        emit scriptEnded(false);
        return false;
    };
    if (state.armed || script().running())
        return refuse(QStringLiteral("une mise à jour du firmware est déjà en cours"));
    if (!LockJob())
        return refuse(QStringLiteral("%1 en cours").arg(jobs().holder()));
    if (target < 1 || target > 255) {
        UnlockJob();
        return refuse(QStringLiteral("numéro de lecteur %1 invalide pour une mise à jour").arg(target));
    }
    if (const QString refusal = PackageRefusal(package.bytes); !refusal.isEmpty()) {
        UnlockJob();
        SetFirmwarePath({});
        return refuse(refusal);
    }
    state.package = package;
    // The reader number stays the target's until the update ends.
    if (state.firmwarePath.isEmpty())
        SetFirmwarePath(package.name.isEmpty() ? QStringLiteral("firmware") : package.name);
    if (port().currentReader() != target)
        port().setCurrentReader(target);

    // 6.
    router().setFirmwareTransfer(false);
    LogMain(QStringLiteral("--Firmware"));
    LogDebug(QString());
    LogDebug(QString());
    LogDebug(QStringLiteral("-******************* Firmware *******************"));
    const engine::SendDelays delays = port().sendDelays();
    LogDebug(QStringLiteral("delay1:") + QString::number(delays.wait1));
    LogDebug(QStringLiteral("delay2:") + QString::number(delays.wait2));
    LogDebug(QStringLiteral("delay3:") + QString::number(delays.wait3));

    // 7.
    bFirmware.setEnabled(false);
    emit events().updateControlsLocked(true);

    // 8.
    script().targetReader = target;
    const int link = selection().SelectedReaderLink();
    if (link > 0)
        port().OpenSerialPort(link);
    port().setLinkKind(link);

    // 9.
    state.armed = true;
    emit events().firmwareScriptArmed();
    return true;
}

void FirmwarePanel::Fail(const QString &reason)
{
    if (state.failure.isEmpty())
        state.failure = reason;
}

bool FirmwarePanel::ConfirmReturn()
{
    engine::ScriptStatus &s = script();
    const int target = s.targetReader;
    // Waiting while the probe is out: its answer is judged here, not acknowledged by the
    // dispatcher.
    s.state = SCR_WAITING;
    const engine::Answer a = port().Synchronise(target);
    if (a.ok) {
        if (s.step == SCRP_REBOOT)
            state.rebootConfirmed = true;
        LogDebug(QStringLiteral("-script:lecteur %1 revenu").arg(target));
        s.state = SCR_ACK;
        return true;
    }
    LogDebug(QStringLiteral("-script:lecteur %1 pas encore revenu").arg(target));
    return false;
}

void FirmwarePanel::EndUpdate(bool success)
{
    result_.recordsSent = state.recordsSent;
    result_.bytesSent = state.bytesSent;
    result_.sent = state.updated;
    result_.rebootConfirmed = state.rebootConfirmed;
    result_.lastStep = state.lastStep;
    if (success) {
        result_.succeed();
    } else {
        QString why = state.failure;
        if (why.isEmpty())
            why = !state.updated ? QStringLiteral("le firmware n'a pas été envoyé en entier")
                                 : QStringLiteral("le lecteur %1 n'a pas confirmé son redémarrage")
                                       .arg(script().targetReader);
        result_.fail(why);
    }
}

} // namespace firmware
