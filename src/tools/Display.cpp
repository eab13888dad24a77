// The "Afficheur" tab: texts shown on a display reader, stored pictures shown and files
// deleted (INS C1); the reader check that goes before the picture and file commands.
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
    // Counts the characters as typed, before PaddedMessageText may add its blank.
    lLen.setCaption(QString::number(messageText.text().size()));
}

void ToolsPanel::cBgColorChange()
{
    static const ui::Color colors[] = {ui::Color::fromRgb(0x00FF00), ui::Color::fromRgb(0xFF0000),
                                       ui::Color::fromRgb(0x000080)};
    // Same order as BackgroundLetter: green, red, navy. The clamp sends an index of -1 (no
    // selection) to green.
    messageText.setColor(colors[std::clamp(cBgColor.itemIndex(), 0, 2)]);
}

void ToolsPanel::JvFilenameEdit1Change()
{
    // Keeps the remote folder and swaps in the new local file name. Nothing changes while the
    // local field is empty.
    if (!localFile.text().isEmpty())
        remotePath.setText(RemotePathFor(remotePath.text(), localFile.text()));
}

DisplayResult ToolsPanel::ShowText(const QString &text, int background, int seconds)
{
    DisplayResult result;
    LogMain(QStringLiteral("Envoi de texte à afficher sur l'ecran : \"%1\"").arg(text));
    // The length passed is the data size minus the time byte, which is the padded text's byte
    // count: "ab " gives 4 bytes of data and 3.
    const QByteArray data = MessageData(PaddedMessageText(text), seconds);
    const engine::Answer answer =
        SendToReader(kInsDisplay, kShowText, BackgroundLetter(background), data, int(data.size()) - 1);
    if (answer.ok) {
        result.succeed();
    } else {
        result.fail(AnswerFailure(answer, QStringLiteral("le texte")));
        result.dialog = QStringLiteral("Erreur survenue");
    }
    return result;
}

DisplayResult ToolsPanel::ShowTextAndBeep(const QString &text, int background, int seconds)
{
    const DisplayResult result = ShowText(text, background, seconds);
    // The beep follows after 100 ms whether or not the display command was accepted.
    Delay(100);
    actions_.BeepReader(1);
    return result;
}

void ToolsPanel::bSendMsgClick()
{
    bSendMsg.setEnabled(false);
    // Disabled while the send waits, so a second click cannot start another. The guard re-enables
    // it on every way out.
    const auto restore = qScopeGuard([this] { bSendMsg.setEnabled(true); });
    const QString text = messageText.text();
    // Padding does nothing to text of odd length, so the padded field sent again on a later click
    // gives the same bytes.
    messageText.setText(PaddedMessageText(text));
    ShowTextAndBeep(text, cBgColor.itemIndex(), messageSeconds.value());
}

void ToolsPanel::ShowPassageMessage(bool granted)
{
    // As "Envoyer" sends it, without touching the text typed in the tab.
    ShowTextAndBeep(granted ? QStringLiteral("Passage autorisé") : QStringLiteral("Passage refusé"),
                    granted ? 0 : 1, messageSeconds.value());
}

DisplayResult ToolsPanel::CheckReader()
{
    DisplayResult result;
    if (port().busy()) {
        // A command waits for its answer (a click during its wait): nothing is sent.
        result.fail(QStringLiteral("une commande attend déjà la réponse du lecteur"));
        return result;
    }
    if (actions_.BeepWanted()) {
        // One beep, judged on its own answer.
        const engine::Answer answer = SendToReader(0x37, 0, 1);
        if (!answer.ok) {
            result.fail(AnswerFailure(answer, QStringLiteral("le bip de contrôle")));
            result.dialog = QStringLiteral("Pas de réponse du lecteur");
            return result;
        }
    } else if (!port().lastAnswer().ok) {
        // "Bip" unchecked: no beep goes; the previous command's outcome decides.
        result.fail(QStringLiteral("« Bip » décoché et la commande précédente n'a pas été acceptée par le "
                                   "lecteur : rien n'est envoyé"));
        result.dialog = QStringLiteral("Pas de réponse du lecteur");
        return result;
    }
    // A plain wait: nothing else runs meanwhile.
    QThread::msleep(333);
    result.succeed();
    return result;
}

bool ToolsPanel::ReaderCheck()
{
    const DisplayResult check = CheckReader();
    // A busy port fails without a dialog text, so that case stays silent here and only the reason
    // is kept.
    if (!check && !check.dialog.isEmpty())
        dialogs().error(check.dialog);
    return check.ok;
}

DisplayResult ToolsPanel::ShowPicture(const QString &path, int seconds)
{
    // The reader check comes first, and its failure is returned as it is.
    DisplayResult result = CheckReader();
    if (!result)
        return result;
    LogMain(QStringLiteral("Affichage du fichier \"%1\" pendant %2s").arg(path).arg(seconds));
    const engine::Answer answer =
        SendToReader(kInsDisplay, kShowPicture, quint8(seconds), StringToCp1252(path));
    if (!answer.ok) {
        result.fail(AnswerFailure(answer, QStringLiteral("l'affichage de « %1 »").arg(path)));
        // Any refusal of the display command gets the "file not found?" dialog.
        result.dialog = kErrorNotFound;
    }
    return result;
}

bool ToolsPanel::bShowPictClick()
{
    const DisplayResult result = ShowPicture(picturePath.text(), pictureSeconds.value());
    if (!result && !result.dialog.isEmpty())
        dialogs().error(result.dialog);
    return result.ok;
}

DisplayResult ToolsPanel::DeleteFile(const QString &path)
{
    DisplayResult result = CheckReader();
    if (!result)
        return result;
    LogMain(QStringLiteral("Suppression du fichier \"%1\"").arg(path));
    const QByteArray bytes = StringToCp1252(path);
    LogDebug(QStringLiteral("-del file:\"%1\"").arg(BytesToColonHex(bytes)));
    // 'S' under P1 C2 deletes, beside the 'D', 'C' and 'F' steps that TransferFile sends under the
    // same P1.
    const engine::Answer answer = SendToReader(kInsDisplay, kFile, 'S', bytes);
    if (!answer.ok) {
        result.fail(AnswerFailure(answer, QStringLiteral("la suppression de « %1 »").arg(path)));
        result.dialog = kErrorNotFound;
    }
    return result;
}

bool ToolsPanel::bDelFileClick()
{
    // Any answer but Yes returns false before the reader is contacted.
    if (dialogs().message({ui::MessageKind::Confirmation,
                           {},
                           QStringLiteral("Etes vous sur de vouloir supprimer ce fichier ?"),
                           ui::DialogButton::Yes | ui::DialogButton::Cancel}) != ui::DialogButton::Yes)
        return false;
    const DisplayResult result = DeleteFile(picturePath.text());
    if (result)
        dialogs().information(QStringLiteral("Fichier supprimé"));
    else if (!result.dialog.isEmpty())
        dialogs().error(result.dialog);
    return result.ok;
}

} // namespace tools
