// The context menu of the two logs (pmMemos).
#include <QDir>
#include <QFileInfo>

#include "platform/Clock.h"
#include "platform/UserFolders.h"
#include "shell/Shell.h"
#include "ui/Dialogs.h"

namespace shell {

void Shell::Clearmemomain1Click()
{
    MainMemo.clear();
}

void Shell::Clearmemodebug1Click()
{
    MemoDebug.clear();
}

void Shell::Clearallmemos1Click()
{
    MainMemo.clear();
    MemoDebug.clear();
    if (serverLog_)
        serverLog_->clear();
}

bool Shell::SaveMemoAs(ui::Memo &memo, const QString &title, const QString &namePrefix)
{
    const QString proposed = DesktopFolder() + u'/' + namePrefix +
                             Clock::currentTime().toString(QStringLiteral("hhmm")) + QStringLiteral(".txt");
    // Cancel gives back the proposed path, which is then used.
    const QString path = dialogs_.inputBox(title, QStringLiteral("path:"), proposed);
    // A folder that is not there (a desktop never opened) is created, and said so.
    const QFileInfo file(path);
    const bool folderMissing = !path.trimmed().isEmpty() && !file.absoluteDir().exists();
    const QString error = SaveLinesToFile(path, memo.lines());
    if (!error.isEmpty()) {
        dialogs_.error(QStringLiteral("Impossible de créer le fichier \"%1\".\n").arg(path) +
                                 error);
        return false;
    }
    if (folderMissing)
        memo.append(QStringLiteral("dossier créé : ") + QDir::toNativeSeparators(file.absolutePath()));
    memo.append(QStringLiteral("enregistré : ") + QDir::toNativeSeparators(file.absoluteFilePath()));
    memo.append(QStringLiteral("saved."));
    return true;
}

void Shell::Savememomain1Click()
{
    if (mode.advanced)
        SaveMemoAs(MainMemo, QStringLiteral("Enregistrer memo1"), QStringLiteral("log1-"));
}

void Shell::Savememodebug1Click()
{
    if (mode.advanced)
        SaveMemoAs(MemoDebug, QStringLiteral("Enregistrer memo2"), QStringLiteral("log2-"));
}

void Shell::Saveallmemos1Click()
{
    // A failed save ends the entry, as the error does in each save.
    if (mode.advanced && SaveMemoAs(MainMemo, QStringLiteral("Enregistrer memo1"), QStringLiteral("log1-")))
        SaveMemoAs(MemoDebug, QStringLiteral("Enregistrer memo2"), QStringLiteral("log2-"));
}

} // namespace shell
