// The maker's other programs: semaphores, the LED, closing their servers; the shortcuts.
#include <QCoreApplication>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>

#include "ShellFixture.h"
#include "platform/OtherPrograms.h"

namespace {
// Builds a name unique to this test process, so separate runs do not share semaphores; with pid
// 4242 and "held" it gives "readerdesk-test-4242-held".
QString uniqueName(const char *what)
{
    return QStringLiteral("readerdesk-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(what);
}
} // namespace

TEST(Semaphores, AnAbsentSemaphoreIsNotLeftBehindByTheCheck)
{
    const QString name = uniqueName("absent");
    // The check runs twice around a look in /dev/shm, where glibc keeps a named semaphore as
    // "sem.<name>". An existence check that created the semaphore would leave that file behind and
    // turn the second call true.
    EXPECT_FALSE(SemaphoreExists(name));
    EXPECT_FALSE(QFileInfo::exists("/dev/shm/sem." + name));
    EXPECT_FALSE(SemaphoreExists(name));
    // With no semaphore under the name, closing reports false.
    EXPECT_FALSE(CloseOtherProgram("Serveur de messages", name));
}

TEST(Semaphores, ASemaphoreHeldByAnotherHandleExists)
{
    const QString name = uniqueName("held");
    {
        // The semaphore stays open only inside this block; once it ends, the last check expects
        // the name to be gone.
        HeldSemaphore held(name);
        ASSERT_TRUE(held.isHeld());
        EXPECT_TRUE(SemaphoreExists(name));
        // The program's window cannot be found on this system: nothing is closed.
        EXPECT_FALSE(CloseOtherProgram("REZI11", name));
        EXPECT_TRUE(SemaphoreExists(name));
    }
    EXPECT_FALSE(SemaphoreExists(name));
}

TEST(Semaphores, ASemaphoreHeldByAnotherProcessExists)
{
    const QString name = uniqueName("process");
    // Two pipes keep the processes in step. The child writes one byte on ready once it holds the
    // semaphore. It then blocks reading release until the parent closes the write end.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child drops its copy of the write end. The read below can then see end-of-file as
        // soon as the parent closes its own copy; otherwise that read would block for good.
        close(release[1]);
        {
            HeldSemaphore held(name);
            // Sends 1 or 0, so the parent fails the test instead of checking a semaphore that was
            // never taken.
            const char ok = held.isHeld() ? 1 : 0;
            [[maybe_unused]] ssize_t n = write(ready[1], &ok, 1);
            char byte;
            n = read(release[0], &byte, 1);
        }
        // _exit ends the forked copy without running the test framework's exit handlers a second
        // time.
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    EXPECT_TRUE(SemaphoreExists(name));
    // Closing the last write end wakes the child, which leaves its block and releases the
    // semaphore. Waiting for the child makes sure that happened before the final check.
    close(release[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(SemaphoreExists(name));
    for (int fd : {ready[0], ready[1], release[0]})
        close(fd);
}

using OtherPrograms = ShellFixture;

TEST_F(OtherPrograms, TheLedFollowsTheMakersServersAtEachTimerSRVTick)
{
    TfPrincipale &w = create();
    EXPECT_TRUE(w.shell.TimerSRV.enabled());
    EXPECT_EQ(w.shell.TimerSRV.interval(), 1000);
    EXPECT_FALSE(w.shell.otherProgramsLed.visible());
    EXPECT_EQ(w.shell.otherProgramsLed.hint(), "Logiciels Orvel en fonction");
    EXPECT_EQ(w.shell.otherProgramsLed.color(), ui::colors::Red);
    EXPECT_EQ(w.shell.otherProgramsLed.blinkInterval(), 750);

    // The LED lights for SEMREZI11 or OVL_SEM_SRV_MESSAGE but stays off for OVL_SEM_SERVICE alone,
    // although start-up warns for all three.
    const struct {
        QSet<QString> running;
        bool lit;
    } steps[] = {
        {{"OVL_SEM_SRV_MESSAGE"}, true},
        {{}, false},
        {{"SEMREZI11"}, true},
        {{"OVL_SEM_SERVICE"}, false},
    };
    for (const auto &step : steps) {
        semaphores = step.running;
        w.shell.TimerSRV.fire();
        EXPECT_EQ(w.shell.otherProgramsLed.active(), step.lit);
        EXPECT_EQ(w.shell.otherProgramsLed.visible(), step.lit);
        EXPECT_TRUE(w.shell.TimerSRV.enabled());
        // After a tick the timer runs every 3000 ms instead of the 1000 ms it starts with.
        EXPECT_EQ(w.shell.TimerSRV.interval(), 3000);
    }

    // A check that throws leaves the LED off and the timer running, so the tick handler absorbs
    // the exception.
    w.shell.services.semaphoreExists = [](const QString &) -> bool { throw std::runtime_error("sem"); };
    w.shell.TimerSRV.fire();
    EXPECT_FALSE(w.shell.otherProgramsLed.active());
    EXPECT_TRUE(w.shell.TimerSRV.enabled());
}

// The fixture logs each close request's title in order and lets it succeed only if its semaphore
// is set and its title is closable. REZI11 is tried first and fails, then "Serveur de messages"
// succeeds and the attempts stop.
TEST_F(OtherPrograms, KillOtherServersClosesTheFirstServerFound)
{
    TfPrincipale &w = started();
    semaphores = {"SEMREZI11", "OVL_SEM_SRV_MESSAGE"};
    closablePrograms = {"Serveur de messages"};
    w.shell.KillOtherServers();
    EXPECT_EQ(closeRequests, QStringList({"REZI11", "Serveur de messages"}));
    EXPECT_EQ(w.shell.MainMemo.lines().last(), "srv actif -> kill");
    EXPECT_EQ(w.shell.MemoDebug.lines().last(), "srv actif -> kill");

    closeRequests.clear();
    closablePrograms = {"REZI11", "Serveur de messages"};
    // Once REZI11 closes, no further program is tried.
    w.shell.KillOtherServers();
    EXPECT_EQ(closeRequests, QStringList({"REZI11"}));

    closeRequests.clear();
    // Unchecking cbSRV turns the routine off entirely: no request is made and nothing is logged.
    w.shell.cbSRV.click();
    EXPECT_FALSE(w.shell.cbSRV.checked());
    const int lines = w.shell.MainMemo.lineCount();
    w.shell.KillOtherServers();
    EXPECT_TRUE(closeRequests.isEmpty());
    EXPECT_EQ(w.shell.MainMemo.lineCount(), lines);
}

// F6 clicks bDetect and F8 clicks bProgXport only while the button is usable. FormKeyDown still
// reports both keys as handled; F4 is not handled.
TEST_F(OtherPrograms, F6AndF8ClickTheirButtonsOnlyWhenUsable)
{
    TfPrincipale &w = started();
    int listage = 0, xport = 0;
    QObject::connect(&w.readers.bDetect, &ui::Control::clicked, [&] { ++listage; });
    QObject::connect(&w.netsetup.bProgXport, &ui::Control::clicked, [&] { ++xport; });
    w.netsetup.bProgXport.setVisible(false);

    EXPECT_TRUE(w.FormKeyDown(Qt::Key_F6));
    EXPECT_TRUE(w.FormKeyDown(Qt::Key_F8));
    EXPECT_EQ(listage, 1);
    EXPECT_EQ(xport, 0);

    w.readers.bDetect.setEnabled(false);
    w.netsetup.bProgXport.setVisible(true);
    w.FormKeyDown(Qt::Key_F6);
    w.FormKeyDown(Qt::Key_F8);
    EXPECT_EQ(listage, 1);
    EXPECT_EQ(xport, 1);

    w.netsetup.bProgXport.setEnabled(false);
    w.FormKeyDown(Qt::Key_F8);
    EXPECT_EQ(xport, 1);
    EXPECT_FALSE(w.FormKeyDown(Qt::Key_F4));
}
