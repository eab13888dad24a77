// Pauses adjusted from the response times, and the response-time records.
#include <gtest/gtest.h>

#include "support/Printers.h"

#include "links/AutoAdjust.h"
#include "engine/ResponseTimes.h"

namespace {

TEST(AutoAdjust, AnswersOfOneHundredMillisecondsGiveThreeAndTwentySeven)
{
    qint64 maximum = 0;
    AutoAdjustResult r;
    for (int i = 0; i < 20; ++i) {
        r = AutoAdjust(100, maximum);
        maximum = r.maximum;
    }
    EXPECT_EQ(r.maximum, 100);
    EXPECT_EQ(r.wait2, 3);
    EXPECT_EQ(r.wait3, 27);
}

TEST(AutoAdjust, TheMaximumShrinksByAFifthPerFastAnswer)
{
    struct Step {
        qint64 chrono, maximumBefore, maximum;
        int wait2, wait3;
    };
    const Step steps[] = {
        {900, 0, 900, 25, 45},     // a slower answer raises the maximum
        {100, 900, 720, 20, 41},   // 0.8 x 900 > 100: shrinks to 720
        {700, 720, 700, 19, 41},   // 0.8 x 720 = 576 < 700: follows the answer
        {1500, 700, 700, 19, 41},  // 1480 ms or more: unchanged, the pauses are recomputed
        {1479, 700, 1479, 41, 58}, // just below the ceiling
    };
    for (const Step &s : steps) {
        const AutoAdjustResult r = AutoAdjust(s.chrono, s.maximumBefore);
        EXPECT_EQ(r.maximum, s.maximum) << s.chrono << " after " << s.maximumBefore;
        EXPECT_EQ(r.wait2, s.wait2) << s.chrono;
        EXPECT_EQ(r.wait3, s.wait3) << s.chrono;
    }
}

TEST(AutoAdjust, RoundingTiesGoToEven)
{
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(2.4), 2);
    // Maximum 18: 18 x 25 / 900 = 0.5 gives 0; 18 x 20 / 900 = 0.4 gives 0.
    EXPECT_EQ(AutoAdjust(18, 18).wait2, 0);
    // Maximum 54: 54 x 25 / 900 = 1.5 gives 2.
    EXPECT_EQ(AutoAdjust(54, 54).wait2, 2);
}

TEST(ResponseTimes, RecordsUpToTwoSecondsAndNumbersOnAfterClear)
{
    ResponseTimes times;
    EXPECT_TRUE(times.record(-1, 0x37, 12));
    EXPECT_TRUE(times.record(3, 0xCC, 2000));
    EXPECT_FALSE(times.record(0, 0x15, 2001));
    ASSERT_EQ(times.records().size(), 2);
    EXPECT_EQ(times.records()[0].mID, 1);
    EXPECT_EQ(times.records()[0].mCOMTYPE, -1);
    EXPECT_EQ(times.records()[0].mINS, 0x37);
    EXPECT_EQ(times.records()[0].mDELAY, 12);
    EXPECT_EQ(times.records()[1].mCOMTYPE, 3);
    EXPECT_TRUE(times.records()[1].mTIMESTAMP.isValid());
    times.clear();
    EXPECT_TRUE(times.records().isEmpty());
    times.record(0, 0x37, 5);
    EXPECT_EQ(times.records().first().mID, 3);
}

} // namespace
