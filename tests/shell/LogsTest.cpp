// The two logs: lines, timestamps, copies, trimming at idle and the saved files.
#include <QDir>
#include <QFile>
#include <QTimer>

#include "ShellFixture.h"
#include "platform/Delay.h"
#include "platform/UserFolders.h"
#include "support/Wait.h"

using Logs = ShellFixture;
using Type = ui::DialogCall::Type;

namespace {
void appendLines(ui::Memo &memo, int count, const QString &prefix = QStringLiteral("ligne "))
{
    for (int i = 0; i < count; ++i)
        memo.append(prefix + QString::number(i));
}

// Seven pages in the lower page control, as the subsystems add them.
void addLowerPages(TfPrincipale &w, std::vector<std::unique_ptr<ui::TabSheet>> &pages)
{
    while (w.JvPageControl2.pageCount() < 7) {
        pages.push_back(std::make_unique<ui::TabSheet>(nullptr, QStringLiteral("page%1").arg(pages.size())));
        w.JvPageControl2.addPage(pages.back().get());
    }
}
} // namespace

TEST_F(Logs, DebugLinesAreTimestampedInAdvancedModeOnly)
{
    TfPrincipale &w = started();
    w.LogDebug(">> :FD:01:54:00:00:00:AA");
    w.lblAdvanced.click();
    w.LogDebug(">> :FD:01:54:00:00:00:AA");
    w.LogDebug("Telnet\rmenu\r", true);
    w.LogMain("");
    EXPECT_EQ(w.MemoDebug.lines(), QStringList({
                                       "-init done.",
                                       ">> :FD:01:54:00:00:00:AA",
                                       "14:05:09`123 * h u *",
                                       "14:05:09`123 >> :FD:01:54:00:00:00:AA",
                                       "Telnet\\rmenu\\r",
                                   }));
    EXPECT_EQ(w.MainMemo.lines().last(), "");
}

TEST_F(Logs, AdvancedModeShowsEveryTabForTheRestOfTheRun)
{
    TfPrincipale &w = started();
    w.cbLogDbg.setChecked(false);
    w.lblAdvanced.click();
    EXPECT_TRUE(w.shell.advanced);
    EXPECT_FALSE(w.lblAdvanced.visible());
    EXPECT_TRUE(w.cbLogDbg.checked());
    EXPECT_TRUE(w.tsOptionsLog.tabVisible());
}

TEST_F(Logs, DebugLinesGoToTheTcpLogOnlyInAdvancedModeWhileTheServerHasClients)
{
    TfPrincipale &w = started();
    w.shell.tcpServerActive = true;
    w.shell.tcpServerClients = 1;
    w.LogDebug("basique");
    EXPECT_TRUE(w.mLogTCP.isEmpty());

    w.lblAdvancedClick();
    w.LogDebug("avec client");
    w.shell.tcpServerClients = 0;
    w.LogDebug("sans client");
    w.shell.tcpServerClients = 2;
    w.LogDebug("brut", true);
    EXPECT_EQ(w.mLogTCP.lines(), QStringList({"14:05:09`123 * h u *", "14:05:09`123 avec client"}));
}

TEST_F(Logs, LinesAreCopiedToTheMemoOfTheShownLowerPage)
{
    TfPrincipale &w = started();
    std::vector<std::unique_ptr<ui::TabSheet>> pages;
    addLowerPages(w, pages);

    w.JvPageControl2.setActivePageIndex(5);
    w.LogMain("Bluetooth");
    w.LogDebug("basique");
    w.JvPageControl2.setActivePageIndex(6);
    w.lblAdvancedClick();
    w.LogMain("passages");
    w.JvPageControl2.setActivePageIndex(0);
    w.LogMain("aucune copie");
    w.LogDebug("aucune copie");

    EXPECT_EQ(w.mmoBle.lines(), QStringList({"Bluetooth"}));
    EXPECT_EQ(w.mmoDegrade.lines(), QStringList({"14:05:09`123 * h u *", "passages"}));
}

TEST_F(Logs, ATrimInAdvancedModeSavesTheWholeLogThenStartsANewFile)
{
    TfPrincipale &w = started();
    w.lblAdvancedClick();
    w.MemoDebug.clear();
    appendLines(w.MemoDebug, 2600);
    const QString before = w.shell.debugLogFileName;
    w.ApplicationIdle();

    const QStringList saved = fileLines(logPath(before));
    ASSERT_EQ(saved.size(), 2600);
    EXPECT_EQ(saved.first(), "ligne 0");
    ASSERT_EQ(w.MemoDebug.lineCount(), 2500);
    EXPECT_EQ(w.MemoDebug.line(0), "ligne 100");
    EXPECT_NE(w.shell.debugLogFileName, before);
    EXPECT_TRUE(w.shell.debugLogFileName.startsWith("log140509"));
}

TEST_F(Logs, ATrimInBasicModeSavesNothing)
{
    TfPrincipale &w = started();
    appendLines(w.MemoDebug, 2600);
    appendLines(w.MainMemo, 600);
    const QString before = w.shell.debugLogFileName;
    w.ApplicationIdle();
    EXPECT_EQ(w.MemoDebug.lineCount(), 2500);
    EXPECT_EQ(w.MainMemo.lineCount(), 500);
    EXPECT_EQ(w.MainMemo.line(0), "ligne 100");
    EXPECT_NE(w.shell.debugLogFileName, before);
    EXPECT_TRUE(QDir(logDir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(Logs, TheLogsAreTrimmedWhenTheApplicationIsIdleButNotDuringAWait)
{
    TfPrincipale &w = started();
    int linesAtEndOfWait = 0;
    QTimer::singleShot(0, [&] { appendLines(w.MemoDebug, 2600); });
    Delay(20);
    linesAtEndOfWait = w.MemoDebug.lineCount();
    EXPECT_GE(linesAtEndOfWait, 2600);
    EXPECT_TRUE(testsupport::waitUntil([&] { return w.MemoDebug.lineCount() == 2500; }));
}

TEST_F(Logs, SavedLogFileAlwaysHoldsTheDebugLog)
{
    TfPrincipale &w = started();
    EXPECT_FALSE(w.cbSave.checked());
    EXPECT_EQ(w.cbSave.hint(), "Enregistre le log dans le dossier du programme");
    w.cbSave.click();
    const QString first = w.DebugLogPath();
    EXPECT_EQ(fileLines(first), w.MemoDebug.lines());

    appendLines(w.MemoDebug, 30);
    w.LogDebug("Erreur\r\nsuite");
    EXPECT_EQ(fileLines(first), w.MemoDebug.lines());

    w.Clearmemodebug1Click();
    EXPECT_TRUE(fileLines(first).isEmpty());

    // A trim: the trimmed log goes on in a new file; the first keeps what it had.
    appendLines(w.MemoDebug, 2510);
    w.ApplicationIdle();
    const QString second = w.DebugLogPath();
    ASSERT_NE(second, first);
    EXPECT_EQ(fileLines(first).size(), 2510);
    EXPECT_EQ(fileLines(second), w.MemoDebug.lines());
    w.LogDebug("après");
    EXPECT_EQ(fileLines(second), w.MemoDebug.lines());

    // Unchecked: the file stays as it was.
    w.cbSave.click();
    w.LogDebug("plus sauvé");
    EXPECT_EQ(fileLines(second).size(), w.MemoDebug.lineCount() - 1);
}

TEST_F(Logs, ClearEntriesOfTheMemoMenu)
{
    TfPrincipale &w = started();
    w.mLogTCP.append("14:05:09`123 connexion");
    w.pmMemos.itemByCaption("Clear memo main")->click();
    EXPECT_TRUE(w.MainMemo.isEmpty());
    EXPECT_FALSE(w.MemoDebug.isEmpty());
    w.LogMain("x");
    w.pmMemos.itemByCaption("Clear all memos")->click();
    EXPECT_TRUE(w.MainMemo.isEmpty());
    EXPECT_TRUE(w.MemoDebug.isEmpty());
    EXPECT_TRUE(w.mLogTCP.isEmpty());
}

TEST_F(Logs, SaveEntriesDoNothingInBasicMode)
{
    TfPrincipale &w = started();
    for (const char *entry : {"Save memo main", "Save memo debug", "Save all memos"})
        w.pmMemos.itemByCaption(entry)->click();
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_FALSE(w.MainMemo.lines().contains("saved."));
    EXPECT_FALSE(w.MemoDebug.lines().contains("saved."));
}

TEST_F(Logs, SaveMemoAsksForThePathAndSavesTheLines)
{
    TfPrincipale &w = started();
    w.lblAdvancedClick();
    const QString mainPath = logPath("main.txt");
    const QString debugPath = logPath("sub/debug.txt");
    dialogs.answer(mainPath).answer(debugPath);
    const QStringList mainLines = w.MainMemo.lines();
    const QStringList debugLines = w.MemoDebug.lines();
    w.pmMemos.itemByCaption("Save all memos")->click();

    const auto asked = dialogs.calls(Type::InputBox);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Enregistrer memo1");
    EXPECT_EQ(asked[0].text, "path:");
    EXPECT_EQ(asked[0].defaultText, DesktopFolder() + "/log1-1405.txt");
    EXPECT_EQ(asked[1].title, "Enregistrer memo2");
    EXPECT_EQ(asked[1].defaultText, DesktopFolder() + "/log2-1405.txt");
    EXPECT_EQ(fileLines(mainPath), mainLines);
    EXPECT_EQ(fileLines(debugPath), debugLines);
    EXPECT_EQ(w.MainMemo.lines().last(), "saved.");
    EXPECT_EQ(w.MemoDebug.lines().last(), "saved.");
}

TEST_F(Logs, CancelSavesToTheProposedPath)
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", logDir.path().toUtf8());
    TfPrincipale &w = started();
    w.lblAdvancedClick();
    QDir(logDir.path()).mkpath("Desktop");
    dialogs.answerCancel();
    w.Savememomain1Click();
    const QString proposed = dialogs.last(Type::InputBox)->defaultText;
    qputenv("HOME", home);
    EXPECT_TRUE(proposed.startsWith(logDir.path()));
    EXPECT_EQ(fileLines(proposed),
              QStringList({"Démarrage de l'application", "Initialisation des paramètres"}));
}

TEST_F(Logs, AFailedManualSaveShowsTheErrorAndAddsNothing)
{
    TfPrincipale &w = started();
    w.lblAdvancedClick();
    QFile blocker(logPath("fichier"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialogs.answer(logPath("fichier/log2.txt")).answer(logPath("jamais.txt"));
    w.Saveallmemos1Click();
    const ui::DialogCall *error = dialogs.last(Type::Message);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message.kind, ui::MessageKind::Error);
    EXPECT_TRUE(error->text.contains(logPath("fichier/log2.txt")));
    EXPECT_FALSE(w.MainMemo.lines().contains("saved."));
    // The failure ends "Save all memos": the debug log is not asked for.
    EXPECT_EQ(dialogs.count(Type::InputBox), 1);
}
