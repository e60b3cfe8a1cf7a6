/*
 * Tests the library's global lock, the stopwatch and the way log messages reach their hooks. The
 * fixture directs log lines to Record, which stores them as level, colon and text, and the tests
 * match those strings. Where a second thread takes part, it is joined before its results are read.
 */
#include "libs/fpl/FPL.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> g_lines;
// The hook can run on whichever thread logs, so appending needs its own mutex.
std::mutex g_linesMutex;
void Record(int level, const char* text)
{
    std::lock_guard<std::mutex> g(g_linesMutex);
    g_lines.push_back(std::to_string(level) + ":" + text);
}

std::string s_last;
void KeepLast(const char* fmt, ...)
{
    char buf[256];
    va_list a;
    va_start(a, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, a);
    va_end(a);
    s_last = buf;
}

class Lock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_lines.clear();
        FPL_SetLogHook(&Record);
    }
    void TearDown() override { FPL_SetLogHook(nullptr); }
};

} // namespace

TEST_F(Lock, OwnerKnowsItHoldsTheLockOthersDoNot)
{
    EXPECT_FALSE(FPL_IsLocked());
    FPL_Lock();
    EXPECT_TRUE(FPL_IsLocked());
    // Both start as true, the wrong answer, so the checks fail unless the thread really wrote its
    // results.
    bool otherSees = true;
    bool otherGot = true;
    std::thread t([&] {
        otherSees = FPL_IsLocked();
        otherGot = FPL_TryLock();
        FPL_Unlock(); // not the owner: must not release
    });
    t.join();
    EXPECT_FALSE(otherSees);
    EXPECT_FALSE(otherGot);
    EXPECT_TRUE(FPL_LockHeldByAnyThread());
    FPL_Unlock();
    EXPECT_FALSE(FPL_LockHeldByAnyThread());
    FPL_Unlock(); // twice: nothing
    // Neither the unlock by a thread that is not the owner nor the extra one by the former owner
    // logs anything.
    EXPECT_TRUE(g_lines.empty());
}

// The current-swath setter takes the lock unless the calling thread holds
// it: with another thread holding it, it must wait, not run unlocked.
TEST_F(Lock, CurrentSwathSetterWaitsForAnotherHolder)
{
    FPL_Init();
    FPL_SetPattern(8);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        FPL_Lock();
        held = true;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FPL_Unlock();
    });
    // Without this wait the setter could take the lock before the holder does and finish at once.
    while (!held.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<bool> done{false};
    std::thread setter([&] {
        FPL_SetCurrentSwath({1, 1});
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_FALSE(done.load());
    release = true;
    holder.join();
    setter.join();
    EXPECT_TRUE(done.load());
    bool waited = false;
    for (const std::string& l : g_lines)
        waited = waited || l.rfind("12:a Thread waited ", 0) == 0;
    EXPECT_TRUE(waited);
}

// Holds are counted: two locks need two unlocks, and the second lock only logs a warning.
TEST_F(Lock, ReentryDoesNotDeadlock)
{
    FPL_Lock();
    FPL_Lock();
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "2:FPL: probable recursive lock acquired!?!");
    FPL_Unlock();
    EXPECT_TRUE(FPL_IsLocked()); // the outer hold stays
    FPL_Unlock();
    EXPECT_FALSE(FPL_LockHeldByAnyThread());
    EXPECT_TRUE(FPL_TryLock());
    FPL_Unlock();
}

TEST_F(Lock, StopwatchReportsSlowSteps)
{
    FPL_StopwatchStart();
    FPL_StopwatchReport("FF fast");
    EXPECT_TRUE(g_lines.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    FPL_StopwatchReport("FF make1");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].rfind("8:FF make1: ", 0), 0u);
    // Still at least 60 ms after the report, so reporting does not restart the stopwatch.
    EXPECT_GE(FPL_StopwatchElapsed(), 60);
}

TEST_F(Lock, MessagesAfterInitAreDiscardedUntilAHookIsSet)
{
    FPL_Init();
    FPL_SetLogHook(nullptr); // default: to the message hook
    FPL_Log(3, "dropped %d", 1); // the null hook swallows it
    // Clears old text, so that only the next message can satisfy the check.
    s_last.clear();
    FPL_SetMessageHook(&KeepLast);
    FPL_Log(3, "kept %d", 2);
    EXPECT_EQ(s_last, "WARNING: kept 2");
    // The fixture resets only the log hook, so the message hook is removed here.
    FPL_SetMessageHook(nullptr);
    FPL_Log(3, "gone");
    EXPECT_EQ(s_last, "WARNING: kept 2");
}
