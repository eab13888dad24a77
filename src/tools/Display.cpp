// The "Afficheur" tab: texts shown on a display reader, files sent in chunks into its
// storage, stored pictures shown and files deleted (INS C1).
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include "protocol/Conversions.h"
#include "protocol/Text.h"
#include "tools/DisplayFrames.h"
#include "tools/ToolsPanel.h"
#include "ui/Dialogs.h"

namespace tools {

namespace {

constexpr quint8 kInsDisplay = 0xC1;
constexpr quint8 kShowText = 0xC1;
constexpr quint8 kFile = 0xC2;
constexpr quint8 kShowPicture = 0xC3;

const QString kErrorNotFound = QStringLiteral("Erreur survenue\r(fichier non trouvé ?)");

} // namespace

void ToolsPanel::Edit1Change()
{
    lLen.setCaption(QString::number(messageText.text().size()));
}

void ToolsPanel::cBgColorChange()
{
    static const ui::Color colors[] = {ui::Color::fromRgb(0x00FF00), ui::Color::fromRgb(0xFF0000),
                                       ui::Color::fromRgb(0x000080)};
    messageText.setColor(colors[std::clamp(cBgColor.itemIndex(), 0, 2)]);
}

void ToolsPanel::JvFilenameEdit1Change()
{
    if (!localFile.text().isEmpty())
        remotePath.setText(RemotePathFor(remotePath.text(), localFile.text()));
}

bool ToolsPanel::SendMessage(const QString &text, int background, int seconds)
{
    const QByteArray data = MessageData(text, seconds);
    lastMessageAccepted =
        SendToReader(kInsDisplay, kShowText, BackgroundLetter(background), data, int(data.size()) - 1).ok;
    return lastMessageAccepted;
}

void ToolsPanel::bSendMsgClick()
{
    bSendMsg.setEnabled(false);
    const auto restore = qScopeGuard([this] { bSendMsg.setEnabled(true); });
    LogMain(QStringLiteral("Envoi de texte à afficher sur l'ecran : \"%1\"").arg(messageText.text()));
    messageText.setText(PaddedMessageText(messageText.text()));
    SendMessage(messageText.text(), cBgColor.itemIndex(), messageSeconds.value());
    Delay(100);
    if (engine::ReaderActions *actions = services().actions)
        actions->BeepReader(1);
}

void ToolsPanel::ShowPassageMessage(bool granted)
{
    // As "Envoyer" sends it, without touching the text typed in the tab.
    const QString text = granted ? QStringLiteral("Passage autorisé") : QStringLiteral("Passage refusé");
    LogMain(QStringLiteral("Envoi de texte à afficher sur l'ecran : \"%1\"").arg(text));
    SendMessage(PaddedMessageText(text), granted ? 0 : 1, messageSeconds.value());
}

bool ToolsPanel::ReaderCheck()
{
    if (port().busy())
        return false;
    engine::ReaderActions *actions = services().actions;
    const bool answered = actions ? actions->BeepReader(1) : port().lastAnswer().ok;
    if (answered) {
        // A plain wait: nothing else runs meanwhile.
        QThread::msleep(333);
        return true;
    }
    dialogs().error(QStringLiteral("Pas de réponse du lecteur"));
    return false;
}

bool ToolsPanel::bShowPictClick()
{
    if (!ReaderCheck())
        return false;
    LogMain(QStringLiteral("Affichage du fichier \"%1\" pendant %2s")
                .arg(picturePath.text())
                .arg(pictureSeconds.value()));
    const QByteArray path = StringToCp1252(picturePath.text());
    if (SendToReader(kInsDisplay, kShowPicture, quint8(pictureSeconds.value()), path).ok)
        return true;
    dialogs().error(kErrorNotFound);
    return false;
}

bool ToolsPanel::bDelFileClick()
{
    if (dialogs().message({ui::MessageKind::Confirmation,
                           {},
                           QStringLiteral("Etes vous sur de vouloir supprimer ce fichier ?"),
                           ui::DialogButton::Yes | ui::DialogButton::Cancel}) != ui::DialogButton::Yes)
        return false;
    if (!ReaderCheck())
        return false;
    LogMain(QStringLiteral("Suppression du fichier \"%1\"").arg(picturePath.text()));
    const QByteArray path = StringToCp1252(picturePath.text());
    LogDebug(QStringLiteral("-del file:\"%1\"").arg(BytesToColonHex(path)));
    if (SendToReader(kInsDisplay, kFile, 'S', path).ok) {
        dialogs().information(QStringLiteral("Fichier supprimé"));
        return true;
    }
    dialogs().error(kErrorNotFound);
    return false;
}

bool ToolsPanel::bSendFileClick()
{
    const QString path = localFile.text();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        dialogs().error(QStringLiteral("Fichier non trouvé"));
        return false;
    }
    const LimitedRead read = ReadLimitedFile(path, kDisplayFileLimit);
    if (read.tooLarge) {
        LogMain(QStringLiteral("Erreur : ") + read.error);
        dialogs().error(QStringLiteral("Erreur : ") + read.error);
        return false;
    }
    if (!read.bytes) {
        dialogs().error(QStringLiteral("Fichier non trouvé"));
        return false;
    }
    const QByteArray &content = *read.bytes;
    if (content.isEmpty()) {
        // A chunk size of 0 would send nothing but the start and the store of an empty file.
        dialogs().error(QStringLiteral("Fichier vide"));
        return false;
    }
    if (!ReaderCheck())
        return false;
    const bool protectedFrames = port().protectionOn();
    const FileTransferPlan plan = PlanFileTransfer(content, chunkSize.value(), protectedFrames);
    bSendFile.setEnabled(false);
    jpFile.setPosition(0);
    jpFile.setMaximum(int(content.size() / plan.chunkSize));
    const auto restore = qScopeGuard([this] { bSendFile.setEnabled(true); });
    if (plan.withoutProtection) {
        // The pad byte of a protected chunk of odd length would be stored with the file.
        LogMain(QStringLiteral("Fichier de longueur impaire : envoi sans protection des trames"));
        emit events().protectionRequested(false);
        port().Synchronise(port().currentReader());
    }
    const bool stored = TransferFile(plan.chunks);
    if (plan.withoutProtection) {
        emit events().protectionRequested(true);
        if (!port().Synchronise(port().currentReader()).ok)
            LogMain(QStringLiteral("Erreur de resynchronisation après l'envoi du fichier"));
    }
    return stored;
}

bool ToolsPanel::TransferFile(const QList<QByteArray> &chunks)
{
    LogMain(QStringLiteral("Envoi du fichier \"%1\"").arg(localFile.text()));
    LogDebug(QStringLiteral("-send file:\"%1\"").arg(localFile.text()));
    SendToReader(kInsDisplay, kFile, 'D', {}, 0);
    for (const QByteArray &chunk : chunks) {
        if (!SendToReader(kInsDisplay, kFile, 'C', chunk).ok) {
            dialogs().error(QStringLiteral("Erreur survenue"));
            return false;
        }
        jpFile.setPosition(jpFile.position() + 1);
    }
    LogDebug(QStringLiteral("envoi terminé, stockage fichier \"%1\"").arg(remotePath.text()));
    if (SendToReader(kInsDisplay, kFile, 'F', StringToCp1252(remotePath.text())).ok) {
        if (engine::ReaderActions *actions = services().actions)
            actions->BeepReader(1);
        return true;
    }
    dialogs().error(QStringLiteral("Erreur survenue"));
    return false;
}

} // namespace tools
