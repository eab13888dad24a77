// The maker's other programs: semaphores, the LED, closing their servers; the shortcuts.
#include <QCoreApplication>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>

#include "ShellFixture.h"
#include "platform/OtherPrograms.h"

namespace {
QString uniqueName(const char *what)
{
    return QStringLiteral("readerdesk-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(what);
}
} // namespace

TEST(Semaphores, AnAbsentSemaphoreIsNotLeftBehindByTheCheck)
{
    const QString name = uniqueName("absent");
    EXPECT_FALSE(SemaphoreExists(name));
    EXPECT_FALSE(QFileInfo::exists("/dev/shm/sem." + name));
    EXPECT_FALSE(SemaphoreExists(name));
    EXPECT_FALSE(CloseOtherProgram("Serveur de messages", name));
}

TEST(Semaphores, ASemaphoreHeldByAnotherHandleExists)
{
    const QString name = uniqueName("held");
    {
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
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(release[1]);
        {
            HeldSemaphore held(name);
            const char ok = held.isHeld() ? 1 : 0;
            [[maybe_unused]] ssize_t n = write(ready[1], &ok, 1);
            char byte;
            n = read(release[0], &byte, 1);
        }
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    EXPECT_TRUE(SemaphoreExists(name));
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
    EXPECT_TRUE(w.TimerSRV.enabled());
    EXPECT_EQ(w.TimerSRV.interval(), 1000);
    EXPECT_FALSE(w.JvLED6.visible());
    EXPECT_EQ(w.JvLED6.hint(), "Logiciels Orvel en fonction");
    EXPECT_EQ(w.JvLED6.color(), ui::colors::Red);
    EXPECT_EQ(w.JvLED6.blinkInterval(), 750);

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
        w.TimerSRV.fire();
        EXPECT_EQ(w.JvLED6.active(), step.lit);
        EXPECT_EQ(w.JvLED6.visible(), step.lit);
        EXPECT_TRUE(w.TimerSRV.enabled());
        EXPECT_EQ(w.TimerSRV.interval(), 3000);
    }

    w.services.semaphoreExists = [](const QString &) -> bool { throw std::runtime_error("sem"); };
    w.TimerSRV.fire();
    EXPECT_FALSE(w.JvLED6.active());
    EXPECT_TRUE(w.TimerSRV.enabled());
}

TEST_F(OtherPrograms, KillOtherServersClosesTheFirstServerFound)
{
    TfPrincipale &w = started();
    semaphores = {"SEMREZI11", "OVL_SEM_SRV_MESSAGE"};
    closablePrograms = {"Serveur de messages"};
    w.KillOtherServers();
    EXPECT_EQ(closeRequests, QStringList({"REZI11", "Serveur de messages"}));
    EXPECT_EQ(w.MainMemo.lines().last(), "srv actif -> kill");
    EXPECT_EQ(w.MemoDebug.lines().last(), "srv actif -> kill");

    closeRequests.clear();
    closablePrograms = {"REZI11", "Serveur de messages"};
    w.KillOtherServers();
    EXPECT_EQ(closeRequests, QStringList({"REZI11"}));

    closeRequests.clear();
    w.cbSRV.click();
    EXPECT_FALSE(w.cbSRV.checked());
    const int lines = w.MainMemo.lineCount();
    w.KillOtherServers();
    EXPECT_TRUE(closeRequests.isEmpty());
    EXPECT_EQ(w.MainMemo.lineCount(), lines);
}

TEST_F(OtherPrograms, F6AndF8ClickTheirButtonsOnlyWhenUsable)
{
    TfPrincipale &w = started();
    int listage = 0, xport = 0;
    QObject::connect(&w.bDetect, &ui::Control::clicked, [&] { ++listage; });
    QObject::connect(&w.bProgXport, &ui::Control::clicked, [&] { ++xport; });
    w.bProgXport.setVisible(false);

    EXPECT_TRUE(w.FormKeyDown(Qt::Key_F6));
    EXPECT_TRUE(w.FormKeyDown(Qt::Key_F8));
    EXPECT_EQ(listage, 1);
    EXPECT_EQ(xport, 0);

    w.bDetect.setEnabled(false);
    w.bProgXport.setVisible(true);
    w.FormKeyDown(Qt::Key_F6);
    w.FormKeyDown(Qt::Key_F8);
    EXPECT_EQ(listage, 1);
    EXPECT_EQ(xport, 1);

    w.bProgXport.setEnabled(false);
    w.FormKeyDown(Qt::Key_F8);
    EXPECT_EQ(xport, 1);
    EXPECT_FALSE(w.FormKeyDown(Qt::Key_F5));
}
