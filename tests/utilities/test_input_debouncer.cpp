/*
 * Drives CInputDebouncer, in which each bit of the state is one input and a changed bit counts
 * only once it has outlasted an on or an off delay, given in that order in milliseconds.
 * UpdateElapsed takes the elapsed time as an argument, so most cases need no clock; the last one
 * uses Update, which measures it. Both return whether the debounced state changed, and GetState
 * reads that state. The first update after construction or SetDelays adopts the raw bits at once,
 * so the later tests spend one on a baseline.
 */
#include "utilities/InputDebouncer.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(InputDebouncer, TheFirstUpdateAfterResetAdoptsTheRawStates)
{
    CInputDebouncer debouncer(200, 300);
    EXPECT_TRUE(debouncer.UpdateElapsed(0x205, 0));
    EXPECT_EQ(debouncer.GetState(), 0x205);
    EXPECT_FALSE(debouncer.UpdateElapsed(0x205, 50));
}

TEST(InputDebouncer, AChangeMustOutlastItsDelay)
{
    CInputDebouncer debouncer(200, 120);
    debouncer.UpdateElapsed(0, 0);
    // On delay 200 ms, updates every 50 ms: on at the fifth update (250 > 200).
    for (int update = 1; update <= 4; ++update) {
        EXPECT_FALSE(debouncer.UpdateElapsed(0x1, 50)) << update;
        EXPECT_EQ(debouncer.GetState(), 0);
    }
    EXPECT_TRUE(debouncer.UpdateElapsed(0x1, 50));
    EXPECT_EQ(debouncer.GetState(), 0x1);

    // Off delay 120 ms: off at the third update (150 > 120).
    EXPECT_FALSE(debouncer.UpdateElapsed(0, 50));
    EXPECT_FALSE(debouncer.UpdateElapsed(0, 50));
    EXPECT_TRUE(debouncer.UpdateElapsed(0, 50));
    EXPECT_EQ(debouncer.GetState(), 0);
}

TEST(InputDebouncer, AnInterruptionRestartsTheCount)
{
    CInputDebouncer debouncer(200, 200);
    debouncer.UpdateElapsed(0, 0);
    EXPECT_FALSE(debouncer.UpdateElapsed(0x8, 50));
    EXPECT_FALSE(debouncer.UpdateElapsed(0x8, 50));
    EXPECT_FALSE(debouncer.UpdateElapsed(0x8, 50));
    EXPECT_FALSE(debouncer.UpdateElapsed(0, 50)); // agrees again: count restarts
    // Had the earlier 150 ms survived the interruption, the second of these updates would reach
    // 250 ms and switch the input on.
    for (int update = 1; update <= 4; ++update)
        EXPECT_FALSE(debouncer.UpdateElapsed(0x8, 50)) << update;
    EXPECT_TRUE(debouncer.UpdateElapsed(0x8, 50));
    EXPECT_EQ(debouncer.GetState(), 0x8);
}

TEST(InputDebouncer, InputsAreIndependentAndOnlyTenCount)
{
    CInputDebouncer debouncer(100, 100);
    debouncer.UpdateElapsed(0x1, 0);
    EXPECT_EQ(debouncer.GetState(), 0x1);
    // Bit 9 has counted 60 ms here, short of 100; the next update makes it 120 and it switches.
    EXPECT_FALSE(debouncer.UpdateElapsed(0x1 | 0x200 | 0x400, 60));
    EXPECT_TRUE(debouncer.UpdateElapsed(0x1 | 0x200 | 0x400, 60));
    EXPECT_EQ(debouncer.GetState(), 0x1 | 0x200); // bit 10 is not an input
}

TEST(InputDebouncer, UpdateMeasuresRealTime)
{
    CInputDebouncer debouncer(30, 30);
    debouncer.Update(0);
    EXPECT_FALSE(debouncer.Update(0x2)); // well under 30 ms
    QThread::msleep(60);
    EXPECT_TRUE(debouncer.Update(0x2));
    EXPECT_EQ(debouncer.GetState(), 0x2);
    debouncer.SetDelays(10, 10); // resets: everything off, adopts at once
    EXPECT_EQ(debouncer.GetState(), 0);
    EXPECT_TRUE(debouncer.Update(0x2));
}

} // namespace
