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
// Fills a memo with count lines of the form prefix + index, for example "ligne 0" to "ligne 2599",
// so the tests can tell which end a trim kept.
void appendLines(ui::Memo &memo, int count, const QString &prefix = QStringLiteral("ligne "))
{
    for (int i = 0; i < count; ++i)
        memo.append(prefix + QString::number(i));
}
} // namespace

// In basic mode the first line is not timestamped. Clicking the advanced label logs a stamped "* h
// u *" marker, and later lines get the same stamp. A raw line (true) gets no stamp and shows each
// \r as the two characters "\r".
TEST_F(Logs, DebugLinesAreTimestampedInAdvancedModeOnly)
{
    TfPrincipale &w = started();
    w.shell.LogDebug(">> :FD:01:54:00:00:00:AA");
    w.shell.lblAdvanced.click();
    w.shell.LogDebug(">> :FD:01:54:00:00:00:AA");
    w.shell.LogDebug("Telnet\rmenu\r", true);
    w.shell.LogMain("");
    EXPECT_EQ(w.shell.MemoDebug.lines(), QStringList({
                                             "-init done.",
                                             ">> :FD:01:54:00:00:00:AA",
                                             "14:05:09`123 * h u *",
                                             "14:05:09`123 >> :FD:01:54:00:00:00:AA",
                                             "Telnet\\rmenu\\r",
                                         }));
    EXPECT_EQ(w.shell.MainMemo.lines().last(), "");
}

// Advanced mode turns cbLogDbg back on and hides its own label, so it cannot be left.
TEST_F(Logs, AdvancedModeShowsEveryTabForTheRestOfTheRun)
{
    TfPrincipale &w = started();
    w.links.cbLogDbg.setChecked(false);
    w.shell.lblAdvanced.click();
    EXPECT_TRUE(w.shell.mode.advanced);
    EXPECT_FALSE(w.shell.lblAdvanced.visible());
    EXPECT_TRUE(w.links.cbLogDbg.checked());
    EXPECT_TRUE(w.shell.tsOptionsLog.tabVisible());
}

// A line reaches the TCP log only in advanced mode and only while the predicate returns true. Raw
// lines are never copied, even with clients. The advanced marker is copied because clients was 1
// when it was logged.
TEST_F(Logs, DebugLinesGoToTheTcpLogOnlyInAdvancedModeWhileTheServerHasClients)
{
    TfPrincipale &w = started();
    int clients = 1;
    w.shell.setServerLog(w.links.mLogTCP, [&] { return clients > 0; });
    w.shell.LogDebug("basique");
    EXPECT_TRUE(w.links.mLogTCP.isEmpty());

    w.shell.lblAdvancedClick();
    w.shell.LogDebug("avec client");
    clients = 0;
    w.shell.LogDebug("sans client");
    clients = 2;
    w.shell.LogDebug("brut", true);
    EXPECT_EQ(w.links.mLogTCP.lines(), QStringList({"14:05:09`123 * h u *", "14:05:09`123 avec client"}));
}

// The Bluetooth page copies only LogMain lines, so "basique" is missing from it. The passages page
// copies debug and main lines alike. Page index 0 has no copy memo.
TEST_F(Logs, LinesAreCopiedToTheMemoOfTheShownLowerPage)
{
    TfPrincipale &w = started();
    w.shell.lowerPages.setActivePage(&w.config.tsBluetooth);
    w.shell.LogMain("Bluetooth");
    w.shell.LogDebug("basique");
    w.shell.lowerPages.setActivePage(&w.tools.tsPassage);
    w.shell.lblAdvancedClick();
    w.shell.LogMain("passages");
    w.shell.lowerPages.setActivePageIndex(0);
    w.shell.LogMain("aucune copie");
    w.shell.LogDebug("aucune copie");

    EXPECT_EQ(w.config.mmoBle.lines(), QStringList({"Bluetooth"}));
    EXPECT_EQ(w.tools.mmoDegrade.lines(), QStringList({"14:05:09`123 * h u *", "passages"}));
}

// In advanced mode the whole 2600-line log is saved to the old file before the trim. The memo
// keeps the newest 2500 lines, starting at "ligne 100", and a new file name starting with the
// stamp time takes over.
TEST_F(Logs, ATrimInAdvancedModeSavesTheWholeLogThenStartsANewFile)
{
    TfPrincipale &w = started();
    w.shell.lblAdvancedClick();
    w.shell.MemoDebug.clear();
    appendLines(w.shell.MemoDebug, 2600);
    const QString before = w.shell.state.debugLogFileName;
    w.shell.ApplicationIdle();

    const QStringList saved = fileLines(logPath(before));
    ASSERT_EQ(saved.size(), 2600);
    EXPECT_EQ(saved.first(), "ligne 0");
    ASSERT_EQ(w.shell.MemoDebug.lineCount(), 2500);
    EXPECT_EQ(w.shell.MemoDebug.line(0), "ligne 100");
    EXPECT_NE(w.shell.state.debugLogFileName, before);
    EXPECT_TRUE(w.shell.state.debugLogFileName.startsWith("log140509"));
}

// In basic mode the trim still cuts the debug log to 2500 lines and the main log to 500, and still
// changes the file name, but it writes no file to the log folder.
TEST_F(Logs, ATrimInBasicModeSavesNothing)
{
    TfPrincipale &w = started();
    appendLines(w.shell.MemoDebug, 2600);
    appendLines(w.shell.MainMemo, 600);
    const QString before = w.shell.state.debugLogFileName;
    w.shell.ApplicationIdle();
    EXPECT_EQ(w.shell.MemoDebug.lineCount(), 2500);
    EXPECT_EQ(w.shell.MainMemo.lineCount(), 500);
    EXPECT_EQ(w.shell.MainMemo.line(0), "ligne 100");
    EXPECT_NE(w.shell.state.debugLogFileName, before);
    EXPECT_TRUE(QDir(logDir.path()).entryList(QDir::Files).isEmpty());
}

// The predicate always reports clients, so every one of the 2600 lines reaches the TCP log. The
// trim then keeps its newest 2500 lines, ending with "trame 2599".
TEST_F(Logs, TheServerLogIsTrimmedWithTheDebugLog)
{
    // Readers connected to the server keep sending: its copy of the debug log keeps no more
    // lines than the debug log.
    TfPrincipale &w = started();
    w.shell.setServerLog(w.links.mLogTCP, [] { return true; });
    w.shell.lblAdvancedClick();
    for (int i = 0; i < 2600; ++i)
        w.shell.LogDebug(QStringLiteral("trame %1").arg(i));
    ASSERT_GE(w.links.mLogTCP.lineCount(), 2600);
    w.shell.ApplicationIdle();
    EXPECT_EQ(w.links.mLogTCP.lineCount(), 2500);
    EXPECT_TRUE(w.links.mLogTCP.line(2499).endsWith("trame 2599"));
}

// The 2600 lines appended during Delay(20) are all still there when the wait returns, because no
// trim runs during a wait. The trim to 2500 comes only once the application goes idle.
TEST_F(Logs, TheLogsAreTrimmedWhenTheApplicationIsIdleButNotDuringAWait)
{
    TfPrincipale &w = started();
    int linesAtEndOfWait = 0;
    QTimer::singleShot(0, [&] { appendLines(w.shell.MemoDebug, 2600); });
    Delay(20);
    linesAtEndOfWait = w.shell.MemoDebug.lineCount();
    EXPECT_GE(linesAtEndOfWait, 2600);
    EXPECT_TRUE(testsupport::waitUntil([&] { return w.shell.MemoDebug.lineCount() == 2500; }));
}

// With cbSave checked, the file mirrors the debug memo line for line, including after a multi-line
// entry and after a clear. A trim leaves the first file with the 2510 lines it had and goes on in
// a new file. Unchecking stops the writes, so the file lacks the last line logged.
TEST_F(Logs, SavedLogFileAlwaysHoldsTheDebugLog)
{
    TfPrincipale &w = started();
    EXPECT_FALSE(w.shell.cbSave.checked());
    EXPECT_EQ(w.shell.cbSave.hint(), "Enregistre le log dans le dossier du programme");
    w.shell.cbSave.click();
    const QString first = w.shell.DebugLogPath();
    EXPECT_EQ(fileLines(first), w.shell.MemoDebug.lines());

    appendLines(w.shell.MemoDebug, 30);
    w.shell.LogDebug("Erreur\r\nsuite");
    EXPECT_EQ(fileLines(first), w.shell.MemoDebug.lines());

    w.shell.Clearmemodebug1Click();
    EXPECT_TRUE(fileLines(first).isEmpty());

    // A trim: the trimmed log goes on in a new file; the first keeps what it had.
    appendLines(w.shell.MemoDebug, 2510);
    w.shell.ApplicationIdle();
    const QString second = w.shell.DebugLogPath();
    ASSERT_NE(second, first);
    EXPECT_EQ(fileLines(first).size(), 2510);
    EXPECT_EQ(fileLines(second), w.shell.MemoDebug.lines());
    w.shell.LogDebug("après");
    EXPECT_EQ(fileLines(second), w.shell.MemoDebug.lines());

    // Unchecked: the file stays as it was.
    w.shell.cbSave.click();
    w.shell.LogDebug("plus sauvé");
    EXPECT_EQ(fileLines(second).size(), w.shell.MemoDebug.lineCount() - 1);
}

// "Clear memo main" empties only the main memo. "Clear all memos" also empties the debug log and
// the TCP log.
TEST_F(Logs, ClearEntriesOfTheMemoMenu)
{
    TfPrincipale &w = started();
    w.links.mLogTCP.append("14:05:09`123 connexion");
    w.shell.pmMemos.itemByCaption("Clear memo main")->click();
    EXPECT_TRUE(w.shell.MainMemo.isEmpty());
    EXPECT_FALSE(w.shell.MemoDebug.isEmpty());
    w.shell.LogMain("x");
    w.shell.pmMemos.itemByCaption("Clear all memos")->click();
    EXPECT_TRUE(w.shell.MainMemo.isEmpty());
    EXPECT_TRUE(w.shell.MemoDebug.isEmpty());
    EXPECT_TRUE(w.links.mLogTCP.isEmpty());
}

// In basic mode no save entry opens a dialog or logs "saved.".
TEST_F(Logs, SaveEntriesDoNothingInBasicMode)
{
    TfPrincipale &w = started();
    for (const char *entry : {"Save memo main", "Save memo debug", "Save all memos"})
        w.shell.pmMemos.itemByCaption(entry)->click();
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_FALSE(w.shell.MainMemo.lines().contains("saved."));
    EXPECT_FALSE(w.shell.MemoDebug.lines().contains("saved."));
}

// Each memo gets its own input box. The default is the desktop folder plus log1 or log2 and the
// hour and minute, for example 1405. The debug path lies under a missing "sub" folder, which is
// created and logged before the file.
TEST_F(Logs, SaveMemoAsksForThePathAndSavesTheLines)
{
    TfPrincipale &w = started();
    w.shell.lblAdvancedClick();
    const QString mainPath = logPath("main.txt");
    const QString debugPath = logPath("sub/debug.txt");
    dialogs.answer(mainPath).answer(debugPath);
    const QStringList mainLines = w.shell.MainMemo.lines();
    const QStringList debugLines = w.shell.MemoDebug.lines();
    w.shell.pmMemos.itemByCaption("Save all memos")->click();

    const auto asked = dialogs.calls(Type::InputBox);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Enregistrer memo1");
    EXPECT_EQ(asked[0].text, "path:");
    EXPECT_EQ(asked[0].defaultText, DesktopFolder() + "/log1-1405.txt");
    EXPECT_EQ(asked[1].title, "Enregistrer memo2");
    EXPECT_EQ(asked[1].defaultText, DesktopFolder() + "/log2-1405.txt");
    EXPECT_EQ(fileLines(mainPath), mainLines);
    EXPECT_EQ(fileLines(debugPath), debugLines);
    EXPECT_EQ(w.shell.MainMemo.lines().last(), "saved.");
    EXPECT_EQ(w.shell.MemoDebug.lines().last(), "saved.");
    // Where each went, and the folder that had to be made.
    EXPECT_EQ(w.shell.MainMemo.lines().mid(mainLines.size()),
              (QStringList{"enregistré : " + mainPath, "saved."}));
    EXPECT_EQ(w.shell.MemoDebug.lines().mid(debugLines.size()),
              (QStringList{"dossier créé : " + logPath("sub"), "enregistré : " + debugPath, "saved."}));
}

// HOME points at the temporary folder, so the proposed desktop path falls inside it. It is
// restored before the checks. Cancel still writes the main memo's startup lines to the proposed
// path.
TEST_F(Logs, CancelSavesToTheProposedPath)
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", logDir.path().toUtf8());
    TfPrincipale &w = started();
    w.shell.lblAdvancedClick();
    QDir(logDir.path()).mkpath("Desktop");
    dialogs.answerCancel();
    w.shell.Savememomain1Click();
    const QString proposed = dialogs.last(Type::InputBox)->defaultText;
    qputenv("HOME", home);
    EXPECT_TRUE(proposed.startsWith(logDir.path()));
    EXPECT_EQ(fileLines(proposed),
              QStringList({"Démarrage de l'application", "Initialisation des paramètres"}));
}

// "fichier" is a plain file, so "fichier/log2.txt" cannot be written. The error names that path,
// the main memo gets no "saved.", and the second answer is never asked for.
TEST_F(Logs, AFailedManualSaveShowsTheErrorAndAddsNothing)
{
    TfPrincipale &w = started();
    w.shell.lblAdvancedClick();
    QFile blocker(logPath("fichier"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialogs.answer(logPath("fichier/log2.txt")).answer(logPath("jamais.txt"));
    w.shell.Saveallmemos1Click();
    const ui::DialogCall *error = dialogs.last(Type::Message);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message.kind, ui::MessageKind::Error);
    EXPECT_TRUE(error->text.contains(logPath("fichier/log2.txt")));
    EXPECT_FALSE(w.shell.MainMemo.lines().contains("saved."));
    // The failure ends "Save all memos": the debug log is not asked for.
    EXPECT_EQ(dialogs.count(Type::InputBox), 1);
}
