// The context menu of the two logs (pmMemos).
#include "platform/Clock.h"
#include "platform/UserFolders.h"
#include "shell/TfPrincipale.h"

void TfPrincipale::Clearmemomain1Click()
{
    MainMemo.clear();
}

void TfPrincipale::Clearmemodebug1Click()
{
    MemoDebug.clear();
}

void TfPrincipale::Clearallmemos1Click()
{
    MainMemo.clear();
    MemoDebug.clear();
    mLogTCP.clear();
}

bool TfPrincipale::SaveMemoAs(ui::Memo &memo, const QString &title, const QString &namePrefix)
{
    const QString proposed = DesktopFolder() + u'/' + namePrefix +
                             Clock::currentTime().toString(QStringLiteral("hhmm")) + QStringLiteral(".txt");
    // Cancel gives back the proposed path, which is then used.
    const QString path = dialogs.inputBox(title, QStringLiteral("path:"), proposed);
    const QString error = SaveLinesToFile(path, memo.lines());
    if (!error.isEmpty()) {
        dialogs.error(QStringLiteral("Impossible de créer le fichier \"%1\".\n").arg(path) + error);
        return false;
    }
    memo.append(QStringLiteral("saved."));
    return true;
}

void TfPrincipale::Savememomain1Click()
{
    if (shell.advanced)
        SaveMemoAs(MainMemo, QStringLiteral("Enregistrer memo1"), QStringLiteral("log1-"));
}

void TfPrincipale::Savememodebug1Click()
{
    if (shell.advanced)
        SaveMemoAs(MemoDebug, QStringLiteral("Enregistrer memo2"), QStringLiteral("log2-"));
}

void TfPrincipale::Saveallmemos1Click()
{
    // A failed save ends the entry, as the error does in each save.
    if (shell.advanced && SaveMemoAs(MainMemo, QStringLiteral("Enregistrer memo1"), QStringLiteral("log1-")))
        SaveMemoAs(MemoDebug, QStringLiteral("Enregistrer memo2"), QStringLiteral("log2-"));
}
