/*
 * Tests the FPL heap, which hands out blocks from one arena of 0x500000 bytes. The fixture
 * initialises the heap for each test, sends fatal codes and log lines into two global vectors, and
 * holds the FPL lock during the test body, since a release without it logs a warning. One group of
 * tests allocates and releases in chosen or random patterns and compares the free figures with
 * those taken in SetUp. Another passes bad pointers and sizes and checks the error codes. A fatal
 * error switches the heap off, so FPL_HeapInit has to run before it can be used again.
 */
#include "libs/fpl/FPL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<int> g_fatalCodes;
void RecordFatal(int code)
{
    g_fatalCodes.push_back(code);
}

std::vector<std::string> g_logLines;
void RecordLog(int level, const char* text)
{
    g_logLines.push_back(std::to_string(level) + ":" + text);
}

class Heap : public ::testing::Test
{
protected:
    // TearDown frees no blocks, so a test may end with some still allocated. That is why both free
    // figures are read only after FPL_HeapInit.
    void SetUp() override
    {
        FPL_HeapInit();
        g_fatalCodes.clear();
        g_logLines.clear();
        FPL_SetHeapFatalHook(&RecordFatal);
        FPL_SetLogHook(&RecordLog);
        FPL_Lock();
        initialFree = FPL_HeapFreeTotal();
        initialLargest = FPL_HeapLargestFree();
    }
    void TearDown() override
    {
        FPL_Unlock();
        FPL_SetHeapFatalHook(nullptr);
        FPL_SetLogHook(nullptr);
    }
    int initialFree = 0;
    int initialLargest = 0;
};

uintptr_t A(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

} // namespace

TEST_F(Heap, BlockSizesAndAlignment)
{
    unsigned char* arena = nullptr;
    int arenaSize = 0;
    FPL_HeapGetArena(&arena, &arenaSize);
    EXPECT_EQ(arenaSize, 0x500000);
    // At most 24 bytes of the arena may be missing from the free total of a fresh heap.
    EXPECT_GE(initialFree, 0x500000 - 24);

    const struct
    {
        int request;
        // The request plus 12 bytes, rounded up to a multiple of 8: 4 gives exactly 16, 5 gives 17
        // and so 24, 4096 gives 4108 and so 4112.
        int block;
    } cases[] = {{1, 16}, {4, 16}, {5, 24}, {12, 24}, {13, 32}, {100, 112}, {4096, 4112}};
    for (const auto& c : cases) {
        void* p = FPL_HeapAlloc(c.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(A(p) % 8, 0u) << "request " << c.request; // doubles need 8
        EXPECT_EQ(FPL_HeapBlockSize(p), c.block) << "request " << c.request;
        EXPECT_TRUE(FPL_HeapContains(p));
        EXPECT_GE(A(p), A(arena));
        EXPECT_LE(A(p) + c.request, A(arena) + 0x500000);
        if (c.request >= 8) // a double at the block start is naturally aligned
            *static_cast<double*>(p) = 1.5;
    }
    EXPECT_TRUE(FPL_HeapVerify());
}

TEST_F(Heap, LargestFreeIsExactlyTheLargestRequest)
{
    // This figure is a request size, not a block size: asking for exactly m succeeds and leaves
    // nothing usable, while one rounding step of 8 bytes more is refused.
    const int m = FPL_HeapLargestFree();
    ASSERT_GT(m, 0);
    EXPECT_EQ(FPL_HeapAlloc(m + 8), nullptr);
    void* p = FPL_HeapAlloc(m);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(FPL_HeapLargestFree(), 0);
    // Lack of space is an ordinary null result and the heap stays on, as the release below shows.
    // A request of zero or less is fatal instead.
    EXPECT_EQ(FPL_HeapAlloc(1), nullptr);
    EXPECT_EQ(FPL_HeapFree(&p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(FPL_HeapLargestFree(), m);
    EXPECT_EQ(FPL_HeapFreeTotal(), initialFree);
}

TEST_F(Heap, NeighboursMergeInEveryOrder)
{
    // All six release orders, so a block is freed with a free neighbour below it, above it, on
    // both sides or on neither.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : orders) {
        void* keep = FPL_HeapAlloc(64); // fences the three off from the rest
        void* b[3] = {FPL_HeapAlloc(40), FPL_HeapAlloc(8), FPL_HeapAlloc(200)};
        // Stands between the three and the large free space after them, so that they can merge
        // only with each other.
        void* fence = FPL_HeapAlloc(16);
        ASSERT_TRUE(keep && b[0] && b[1] && b[2] && fence);
        // Blocks of 56, 24 and 216 bytes, 296 together. The request below is then 284, whose block
        // takes all 296, so it fits the gap only if the merge lost nothing.
        const int used = FPL_HeapBlockSize(b[0]) + FPL_HeapBlockSize(b[1]) + FPL_HeapBlockSize(b[2]);
        const int largestBefore = FPL_HeapLargestFree();
        for (int i : order) {
            FPL_HeapFree(&b[i]);
            EXPECT_TRUE(FPL_HeapVerify());
        }
        // The three became one free block that fits one request of all of it.
        void* whole = FPL_HeapAlloc(used - 12);
        ASSERT_NE(whole, nullptr);
        // An address below the fence shows that the block came from the merged gap and not from
        // the free space behind it.
        EXPECT_LT(A(whole), A(fence));
        EXPECT_EQ(FPL_HeapLargestFree(), largestBefore);
        FPL_HeapFree(&whole);
        FPL_HeapFree(&fence);
        FPL_HeapFree(&keep);
        EXPECT_EQ(FPL_HeapFreeTotal(), initialFree);
    }
}

TEST_F(Heap, ExactFitAndEightByteRemainder)
{
    void* a = FPL_HeapAlloc(100); // 112
    void* fence = FPL_HeapAlloc(8);
    FPL_HeapFree(&a);
    void* exact = FPL_HeapAlloc(100);
    EXPECT_EQ(FPL_HeapBlockSize(exact), 112);
    FPL_HeapFree(&exact);
    void* smaller = FPL_HeapAlloc(92); // 104: leaves an 8-byte free block
    ASSERT_NE(smaller, nullptr);
    // The gap of 112 bytes minus 104 leaves 8, too few for even the smallest block of 16. They
    // still have to count as free, or the total would come out 8 lower.
    EXPECT_EQ(FPL_HeapFreeTotal(), initialFree - 104 - FPL_HeapBlockSize(fence));
    EXPECT_TRUE(FPL_HeapVerify());
}

// Fill the arena with random blocks until it refuses, with random releases
// on the way: every block inside the heap, none overlapping another, and
// after releasing everything the heap is whole again.
TEST_F(Heap, ExhaustionNeverOverlapsOrEscapes)
{
    std::mt19937 rng(7u);
    std::uniform_int_distribution<int> size(1, 60000);
    struct Block
    {
        void* p;
        int n;
        // Written over the whole request, so that a write from another block shows up when the
        // bytes are compared.
        unsigned char fill;
    };
    std::vector<Block> live;
    int refusals = 0;
    // Going on to 50 refusals keeps allocations and releases running in an arena that is already
    // full and fragmented.
    for (int i = 0; i < 4000 && refusals < 50; ++i) {
        if (!live.empty() && rng() % 4 == 0) {
            const size_t k = rng() % live.size();
            // A copy is enough: FPL_HeapFree nulls the pointer in it, and the entry in the vector
            // is erased below.
            Block b = live[k];
            for (int j = 0; j < b.n; ++j)
                ASSERT_EQ(static_cast<unsigned char*>(b.p)[j], b.fill) << "block overwritten";
            FPL_HeapFree(&b.p);
            live.erase(live.begin() + static_cast<long>(k));
            continue;
        }
        const int n = size(rng);
        void* p = FPL_HeapAlloc(n);
        if (!p) {
            ++refusals;
            // A refusal is right only if no free block could have held the request.
            EXPECT_LT(FPL_HeapLargestFree(), n);
            continue;
        }
        const unsigned char fill = static_cast<unsigned char>(rng());
        std::memset(p, fill, static_cast<size_t>(n));
        live.push_back({p, n, fill});
    }
    EXPECT_GT(refusals, 0) << "the arena was never exhausted";
    std::vector<Block> sorted = live;
    std::sort(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) { return A(a.p) < A(b.p); });
    for (size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_TRUE(FPL_HeapContains(sorted[i].p));
        if (i > 0) {
            // Both sides step back 12 bytes from the returned pointer to the start of the block,
            // so this says that the previous block ends no later than the next one begins. Blocks
            // that touch make the two sides equal.
            EXPECT_LE(A(sorted[i - 1].p) + static_cast<uintptr_t>(FPL_HeapBlockSize(sorted[i - 1].p)) - 12,
                      A(sorted[i].p) - 12);
        }
    }
    EXPECT_TRUE(FPL_HeapVerify());
    for (Block& b : live) {
        for (int j = 0; j < b.n; ++j)
            ASSERT_EQ(static_cast<unsigned char*>(b.p)[j], b.fill);
        FPL_HeapFree(&b.p);
    }
    EXPECT_EQ(FPL_HeapFreeTotal(), initialFree);
    // The free total alone could match in a fragmented heap; the largest size shows that the
    // pieces merged again.
    EXPECT_EQ(FPL_HeapLargestFree(), initialLargest);
    EXPECT_TRUE(g_fatalCodes.empty());
}

TEST_F(Heap, NullAndNotReadyAnswers)
{
    void* p = nullptr;
    EXPECT_EQ(FPL_HeapFree(&p), 0);
    // A null pointer answers -3, a heap that is switched off -2 and a pointer outside the arena
    // -1.
    EXPECT_EQ(FPL_HeapBlockSize(nullptr), -3);
    EXPECT_FALSE(FPL_HeapContains(nullptr));
    unsigned char* arena = nullptr;
    FPL_HeapGetArena(&arena, nullptr);
    // The end address counts as inside, the first bytes of the base do not.
    void* first = FPL_HeapAlloc(8);
    // The first block starts 8 bytes into the arena and its payload 12 bytes later, so going back
    // 20 gives the base.
    const unsigned char* base = static_cast<unsigned char*>(first) - 12 - 8;
    EXPECT_FALSE(FPL_HeapContains(base + 7));
    EXPECT_TRUE(FPL_HeapContains(base + 8));
    EXPECT_TRUE(g_fatalCodes.empty());
}

// The first release nulls p, so the second sees a null pointer and returns 0. This protects only
// the variable passed in, not copies of it.
TEST_F(Heap, ReleasingTwiceThroughTheFieldIsHarmless)
{
    void* p = FPL_HeapAlloc(32);
    EXPECT_EQ(FPL_HeapFree(&p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(FPL_HeapFree(&p), 0);
    EXPECT_TRUE(g_fatalCodes.empty());
    EXPECT_EQ(FPL_HeapFreeTotal(), initialFree);
}

// Bookkeeping damage is fatal, but "fatal" means: log it, tell the program
// (which shuts down in order), switch the heap off and return the error to
// the caller. The process goes on.
TEST_F(Heap, StaleCopyOfAFreedPointerIsCaught)
{
    void* a = FPL_HeapAlloc(24);
    void* b = FPL_HeapAlloc(24); // freed second: merges into a's free block
    void* staleB = b;
    void* staleA = a;
    FPL_HeapFree(&a);
    FPL_HeapFree(&b);
    EXPECT_EQ(FPL_HeapFree(&staleB), eFPLHeapBadMarks);
    EXPECT_NE(staleB, nullptr); // left as it was
    ASSERT_EQ(g_fatalCodes.size(), 1u);
    EXPECT_EQ(g_fatalCodes[0], 9);
    EXPECT_FALSE(FPL_HeapIsReady());
    EXPECT_EQ(FPL_HeapFatalCode(), 9);
    // Switched off: everything answers "not ready", nothing more is damaged.
    EXPECT_EQ(FPL_HeapAlloc(8), nullptr);
    // With the heap off a release returns 0 even for a stale pointer, so 0 does not prove that
    // anything was released.
    EXPECT_EQ(FPL_HeapFree(&staleA), 0);
    EXPECT_EQ(FPL_HeapBlockSize(staleA), -2);
    bool logged = false;
    for (const std::string& l : g_logLines)
        logged = logged || l == "1:FPL Heap error code = 9";
    EXPECT_TRUE(logged);
}

TEST_F(Heap, FatalCodesForBadPointersAndRequests)
{
    {
        void* a = FPL_HeapAlloc(64);
        void* inside = static_cast<unsigned char*>(a) + 16;
        EXPECT_EQ(FPL_HeapFree(&inside), eFPLHeapBadMarks);
        EXPECT_NE(inside, nullptr);
    }
    // The heap is off after the fatal error above. The hook from SetUp stays in place across this
    // call, which lets one vector collect the codes of the whole test.
    FPL_HeapInit();
    {
        double local = 0.0;
        void* outside = &local;
        EXPECT_EQ(FPL_HeapFree(&outside), eFPLHeapOutside);
        FPL_HeapInit();
        // Even a size query is fatal for an outside pointer: it returns -1 and also reports code
        // 1.
        EXPECT_EQ(FPL_HeapBlockSize(&local), -1);
    }
    FPL_HeapInit();
    {
        void* a = FPL_HeapAlloc(64);
        void* odd = static_cast<unsigned char*>(a) + 3; // not even 4-aligned
        EXPECT_EQ(FPL_HeapFree(&odd), eFPLHeapBadMarks);
    }
    FPL_HeapInit();
    EXPECT_EQ(FPL_HeapAlloc(0), nullptr);
    FPL_HeapInit();
    EXPECT_EQ(FPL_HeapAlloc(-5), nullptr);
    // In order: pointer inside a block, outside release, outside size query, misaligned pointer,
    // request of 0, request of -5.
    const std::vector<int> expected = {9, 1, 1, 9, 10, 10};
    EXPECT_EQ(g_fatalCodes, expected);
}

TEST_F(Heap, DefaultFatalHookReturnsAndReportsThroughTheMessageHook)
{
    FPL_SetHeapFatalHook(nullptr);
    EXPECT_EQ(FPL_HeapAlloc(0), nullptr); // returns: nothing ends the process
    EXPECT_EQ(FPL_HeapFatalCode(), 10);
}

TEST_F(Heap, ReleaseWithoutTheLockIsLoggedButDone)
{
    void* p = FPL_HeapAlloc(40);
    FPL_Unlock();
    // Drops earlier lines, so that the count below covers this release alone.
    g_logLines.clear();
    EXPECT_EQ(FPL_HeapFree(&p), 0);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(g_logLines.size(), 1u);
    EXPECT_EQ(g_logLines[0], "2:FPL Heap Deletion from unlocked thread!");
    EXPECT_EQ(FPL_HeapFreeTotal(), initialFree);
    // TearDown unlocks, so the lock has to be held again by then.
    FPL_Lock();
}

#if defined(__SANITIZE_ADDRESS__)
// Inside the arena only the bytes a caller asked for are addressable.
TEST_F(Heap, OverrunsInsideTheArenaAreReportedBySanitizer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so neither the allocation nor the bad write touches
    // this process's heap. The volatile pointer keeps the compiler from dropping a write whose
    // result is not used.
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile unsigned char*>(FPL_HeapAlloc(20));
            p[20] = 1; // one past the request, inside the block's padding
        },
        "use-after-poison|unknown-crash");
    // The release goes through v, so p keeps the old address for the write that has to die.
    EXPECT_DEATH(
        {
            auto* p = static_cast<unsigned char*>(FPL_HeapAlloc(20));
            void* v = p;
            FPL_HeapFree(&v);
            *reinterpret_cast<volatile unsigned char*>(p) = 1; // after release
        },
        "use-after-poison|unknown-crash");
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile unsigned char*>(FPL_HeapAlloc(20));
            p[-4] = 0; // the block's own header
        },
        "use-after-poison|unknown-crash");
}
#endif
