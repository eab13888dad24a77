/*
 * Checks Delay, the wait that keeps handling events. A zero wait returns true at once and handles
 * nothing. A longer wait runs timers and posted calls. Waits started from inside a wait nest,
 * NestedWaits counts their depth, and allEnded is emitted once the outermost wait ends. A quit
 * request during a wait makes that wait, and every later one, return false until the event loop
 * has ended.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "platform/Delay.h"

TEST(Delay, ZeroReturnsAtOnceWithoutHandlingEvents)
{
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    // Delay(0) returns true without handling events, so the posted call stays pending until
    // processEvents runs it.
    EXPECT_TRUE(Delay(0));
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(Delay, EventsAreHandledWhileWaiting)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    bool posted = false;
    QTimer::singleShot(0, [&] { posted = true; });
    EXPECT_TRUE(Delay(30));
    EXPECT_TRUE(posted);
    // The 1 ms timer ticks during the 30 ms wait, which shows that timers fire while Delay waits.
    EXPECT_GT(ticks, 0);
}

TEST(Delay, WaitsNestInsideEachOther)
{
    bool inner = false;
    EXPECT_EQ(NestedWaits::depth(), 0);
    int allEnded = 0;
    QObject context;
    QObject::connect(&NestedWaits::instance(), &NestedWaits::allEnded, &context, [&] { ++allEnded; });
    // This call runs inside the outer Delay(20), so the depth is 1 here. The inner Delay(5) nests
    // one level deeper and still returns true.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(NestedWaits::depth(), 1);
        inner = Delay(5);
    });
    EXPECT_TRUE(Delay(20));
    EXPECT_TRUE(inner);
    EXPECT_EQ(NestedWaits::depth(), 0);
    // allEnded was counted once, so it is emitted when the outer wait ends, not when the inner one
    // returns.
    EXPECT_EQ(allEnded, 1);
}

TEST(Delay, AQuitRequestInsideAWaitStillEndsTheProgram)
{
    std::optional<bool> waitResult;
    bool laterWait = true;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(10, [] { QCoreApplication::quit(); });
        // The quit 10 ms in cuts this 60 s wait short, and the wait returns false.
        waitResult = Delay(60000);
        // The handler goes on; any further wait returns at once.
        laterWait = Delay(60000);
    });
    // Safety net only: the loop is expected to end through the quit request.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    safety.start(30000);
    // A code of 0 means the loop ended through quit(). A code of 99 would mean the 30 s safety
    // timer fired first.
    const int code = QCoreApplication::exec();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(waitResult.has_value());
    EXPECT_FALSE(*waitResult);
    EXPECT_FALSE(laterWait);
    EXPECT_TRUE(QuitRequested());
    // After the program's loop has ended, waiting works again.
    EXPECT_TRUE(Delay(1));
    EXPECT_FALSE(QuitRequested());
}
