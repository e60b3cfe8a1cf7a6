// FreeForm passes: storing finished recordings, the two guess swaths around
// a followed pass, chain counting and copying, and the position
// classification and candidate list the selection relies on.
#include "GuidanceFixtures.h"
#include "MessageCapture.h"

#include "libs/fpl/patterns/FPLSkip.h"

#include <cstdarg>
#include <string>

using namespace fpltest;

namespace {

std::vector<std::string>& g_messages = CapturedMessages();

// A clockwise quarter circle of radius r round c, from due west of c (heading
// north) to due north of c, sampled every `step` metres of arc.
std::vector<ENUPoint> QuarterArc(ENUPoint c, double r, double step)
{
    std::vector<ENUPoint> pts;
    const int n = static_cast<int>(std::lround(kFPLHalfPi * r / step));
    for (int i = 0; i <= n; ++i) {
        const double a = -kFPLHalfPi + kFPLHalfPi * i / n; // bearing from the centre
        pts.push_back({c.east + r * std::sin(a), c.north + r * std::cos(a), 0.0});
    }
    return pts;
}

std::vector<ENUPoint> PointsOf(int tableIndex)
{
    std::vector<ENUPoint> pts;
    const FPL_Swath& s = _fpl_MainSwath[tableIndex];
    for (int i = 0; s.pPoint && i < s.PointCount; ++i)
        pts.push_back({s.pPoint[i].east, s.pPoint[i].north, s.pPoint[i].up});
    return pts;
}

class FreeForm : public GuidanceTest
{
protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        g_messages.clear();
        ASSERT_EQ(FPL_SetPattern(ePTRN_FREEFORM), ePTRN_FREEFORM);
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, 5.0);
        FPL_SetMessageHook(&CaptureMessage);
    }
    void TearDown() override
    {
        FPL_SetMessageHook(nullptr);
        FPL_SetPattern(ePTRN_PARALLEL_AB);
        GuidanceTest::TearDown();
    }
    // Offers pts as a finished recording.
    void Store(const std::vector<ENUPoint>& pts)
    {
        FPL_Lock();
        ASSERT_TRUE(FillSwath(&_fpl_MainSwath[1], pts));
        FPL_Unlock();
        FPL_MakeFreeformGuidanceFor(1);
    }
    int Count() const { return _fpl_RecordedSwathCount; }
};

TEST_F(FreeForm, StoredPassesKeepTheirOrderAndGuessesSitAboveThem)
{
    const auto first = Line({0, 0, 0}, 0.0, 2.0, 51);
    const auto second = Line({10, 100, 0}, kFPLPi, 2.0, 51);
    Store(first);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(_fpl_MainSwath[1].pPoint, nullptr) << "the waiting slot is emptied";
    EXPECT_EQ(_fpl_Freeform.GuessesPresent, 0) << "storing builds no guesses";
    Store(second);
    ASSERT_EQ(Count(), 2);
    EXPECT_NEAR(_fpl_MainSwath[1024].pPoint[0].north, 0.0, 1e-9);
    EXPECT_NEAR(_fpl_MainSwath[1025].pPoint[0].north, 100.0, 1e-9);
    // The line state follows the stored pass: A at its start, B at its end.
    EXPECT_NEAR(_fpl_Field.PointA.north, 100.0, 1e-9);
    EXPECT_NEAR(_fpl_Field.PointB.north, 0.0, 1e-9);
    EXPECT_NEAR(_fpl_Field.ABHeading, kFPLPi, 1e-9);
    EXPECT_NEAR(_fpl_Field.ABLength, 100.0, 1e-9);
}

// Which side ends at which number depends on the parity of the source's
// table index; every guess point lies one swath width from the source.
TEST_F(FreeForm, GuessesLieOneSwathWidthEitherSide)
{
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));         // table 1024, driven north
    Store(Line({100, 0, 0}, 0.0, 2.0, 51));       // table 1025, driven north
    struct Case { int source; double sourceEast; double eastAtCount; };
    for (const Case c : {Case{1024, 0.0, 10.0}, Case{1025, 100.0, 90.0}}) {
        SCOPED_TRACE(c.source);
        FPL_MakeFreeformGuidanceFor(c.source);
        ASSERT_EQ(_fpl_Freeform.GuessesPresent, 1);
        EXPECT_EQ(FPL_GetFreeformGuessSource(), c.source);
        const double expected[2] = {c.eastAtCount, 2.0 * c.sourceEast - c.eastAtCount};
        for (int k = 0; k < 2; ++k) {
            const auto g = PointsOf(1024 + Count() + k);
            ASSERT_GE(g.size(), 2u);
            for (const auto& p : g)
                EXPECT_NEAR(p.east, expected[k], 1e-6);
            // The 3 W extensions are taken back off.
            EXPECT_NEAR(g.front().north, 0.0, 0.5);
            EXPECT_NEAR(g.back().north, 100.0, 0.5);
        }
        EXPECT_EQ(_fpl_MainSwath[0].pPoint, nullptr);
        EXPECT_EQ(_fpl_MainSwath[2].pPoint, nullptr);
    }
}

// Next and previous swath in FreeForm: the two guesses change places and
// the other one is guided along; the stored passes stay as they are.
TEST_F(FreeForm, NextAndPreviousSwathExchangeTheGuesses)
{
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));
    EXPECT_FALSE(FPL_SelectNextSwath()) << "no guesses yet";
    Store(Line({100, 0, 0}, 0.0, 2.0, 51));
    FPL_MakeFreeformGuidanceFor(1024); // guesses at east 10 and -10
    ASSERT_EQ(_fpl_Freeform.GuessesPresent, 1);
    const int count = Count();
    const double eastAtCount = PointsOf(1024 + count).front().east;
    const double eastAbove = PointsOf(1024 + count + 1).front().east;
    ASSERT_NEAR(std::fabs(eastAtCount - eastAbove), 20.0, 1e-6);
    const FPL_SwathPoint* firstPass = _fpl_MainSwath[1024].pPoint;

    ASSERT_TRUE(FPL_SelectNextSwath());
    EXPECT_EQ(FPL_GetCurrentSwath().number, count);
    EXPECT_NEAR(PointsOf(1024 + count).front().east, eastAbove, 1e-9);
    EXPECT_NEAR(PointsOf(1024 + count + 1).front().east, eastAtCount, 1e-9);
    const FPL_GuidanceInfo g = Step(eastAbove + 1.0, 50.0, 0.0);
    EXPECT_NEAR(g.XTE, 1.0, 1e-6);
    ASSERT_TRUE(FPL_SelectPreviousSwath());
    EXPECT_NEAR(PointsOf(1024 + count).front().east, eastAtCount, 1e-9);
    EXPECT_EQ(_fpl_MainSwath[1024].pPoint, firstPass);
    EXPECT_NEAR(PointsOf(1024).front().east, 0.0, 1e-9);
    EXPECT_NEAR(PointsOf(1025).front().east, 100.0, 1e-9);

    // With the line locked the entry above the guess is the locked line.
    FPL_SetFreeformLineLock(1);
    EXPECT_FALSE(FPL_SelectNextSwath());
    FPL_SetFreeformLineLock(0);
}

TEST_F(FreeForm, CurvedGuessesFollowTheBend)
{
    const ENUPoint c = {100, 0, 0};
    Store(QuarterArc(c, 100.0, 3.0));
    FPL_MakeFreeformGuidanceFor(1024);
    ASSERT_EQ(_fpl_Freeform.GuessesPresent, 1);
    bool sawInner = false;
    bool sawOuter = false;
    for (int k = 0; k < 2; ++k) {
        const auto g = PointsOf(1024 + Count() + k);
        ASSERT_GE(g.size(), 3u);
        const double r0 = std::hypot(g[g.size() / 2].east - c.east, g[g.size() / 2].north - c.north);
        const double want = r0 < 100.0 ? 90.0 : 110.0;
        (r0 < 100.0 ? sawInner : sawOuter) = true;
        for (const auto& p : g)
            EXPECT_NEAR(std::hypot(p.east - c.east, p.north - c.north), want, 0.3);
    }
    EXPECT_TRUE(sawInner);
    EXPECT_TRUE(sawOuter);
    EXPECT_FALSE(HasMessage("FPL_MakeFreeformGuidance Failed"));
}

// A chain that names a straight two-point pass next to a curve pass: only
// the curve pass is copied, and nothing is read or written past either
// record or the guess slot.
TEST_F(FreeForm, ChainWithATwoPointSwathStaysInsideItsSlots)
{
    Store({{-50, 0, 0}, {-50, 100, 0}});          // table 1024, two points
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));         // table 1025
    ASSERT_EQ(_fpl_MainSwath[1024].PointCount, 2);
    FreeformNeighbourRecord chain = {{-1, 1024, 1025, -1, -1}};
    EXPECT_EQ(FPL_CountChainPoints(&chain), 51);
    FPL_MakeFreeformGuidance(&chain);
    ASSERT_EQ(_fpl_Freeform.GuessesPresent, 1);
    for (int k = 0; k < 2; ++k) {
        const auto g = PointsOf(1024 + Count() + k);
        ASSERT_GE(g.size(), 2u);
        for (const auto& p : g)
            EXPECT_NEAR(std::fabs(p.east), 10.0, 1e-6);
    }

    // A destination shorter than the chain is filled to its end and no
    // further.
    std::vector<FPL_SwathPoint> room(6);
    const FPL_SwathPoint sentinel = {-7, -7, -7, -7, -7, -7};
    room[5] = sentinel;
    FPL_Swath small = {5, room.data(), 0.0, {0, 0, 0}};
    FreeformNeighbourRecord two = {{-1, -1, 1025, -1, -1}};
    FPL_CopyChainPoints(&small, &two);
    EXPECT_EQ(room[4].north, 6.0) << "points 1..4 get the pass's points 0..3";
    EXPECT_EQ(room[5].east, sentinel.east);
}

TEST_F(FreeForm, StraightTwoPointSwathGetsNoGuesses)
{
    Store({{0, 0, 0}, {0, 100, 0}});
    FPL_MakeFreeformGuidanceFor(1024);
    EXPECT_EQ(_fpl_Freeform.GuessesPresent, 0);
    EXPECT_EQ(_fpl_MainSwath[1025].pPoint, nullptr);
    EXPECT_EQ(_fpl_MainSwath[1026].pPoint, nullptr);
    EXPECT_EQ(_fpl_Freeform.Request.entry[2], 0);
}

TEST_F(FreeForm, ChainPointCountAndPruning)
{
    Store(Line({0, 0, 0}, 0.0, 2.0, 20));
    Store(Line({0, 38, 0}, 0.0, 2.0, 30));
    Store(Line({0, 96, 0}, 0.0, 2.0, 10));
    struct Case { FreeformNeighbourRecord in; FreeformNeighbourRecord pruned; int points; };
    const Case cases[] = {
        {{{-1, -1, 1024, -1, -1}}, {{-1, -1, 1024, -1, -1}}, 20},
        {{{-1, -1, 1024, 1025, -1}}, {{-1, -1, 1024, 1025, -1}}, 20 + 30 - 4},
        {{{-1, 1024, 1025, 1026, -1}}, {{-1, 1024, 1025, 1026, -1}}, 20 + 30 - 4 + 10 - 4},
        {{{-1, -1, 1024, 1026, 1027}}, {{-1, -1, 1024, -1, -1}}, 20},     // gap after
        {{{1023, 1021, 1026, -1, -1}}, {{-1, -1, 1026, -1, -1}}, 10},     // gap before
        {{{1022, 1024, 1025, 1026, 1030}}, {{-1, 1024, 1025, 1026, -1}}, 52},
    };
    for (const Case& c : cases) {
        FreeformNeighbourRecord r = c.in;
        FPL_PruneFreeformNeighbours(&r);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(r.entry[k], c.pruned.entry[k]) << "entry " << k << " of case with middle " << c.in.entry[2];
        EXPECT_EQ(FPL_CountChainPoints(&r), c.points);
    }
    FPL_PruneFreeformNeighbours(nullptr);
    FreeformNeighbourRecord outside = {{-1, -1, 5000, 5001, -1}};
    EXPECT_EQ(FPL_CountChainPoints(&outside), 0);
}

TEST_F(FreeForm, StoringWhileOnAGuessKeepsTheVehicleOnIt)
{
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));
    FPL_MakeFreeformGuidanceFor(1024);
    ASSERT_EQ(_fpl_Freeform.GuessesPresent, 1);
    const FPL_SwathId onGuess = FPL_SetCurrentSwath({1, eSwathCurvedMain});
    ASSERT_EQ(onGuess.number, 1);
    const double east = _fpl_MainSwath[1025].pPoint[0].east;
    Store(Line({200, 0, 0}, 0.0, 2.0, 51));
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(FPL_GetCurrentSwath().number, 2);
    ASSERT_EQ(FPL_GetCurrentSwathRecord(), &_fpl_MainSwath[1026]);
    EXPECT_EQ(FPL_GetCurrentSwathRecord()->pPoint[0].east, east);
    EXPECT_EQ(_fpl_Freeform.GuessesPresent, 0);
}

TEST_F(FreeForm, StoreRefusesPastItsLimit)
{
    _fpl_RecordedSwathCount = kFPLMaxFreeformSwaths;
    FPL_Lock();
    ASSERT_TRUE(FillSwath(&_fpl_MainSwath[1], Line({0, 0, 0}, 0.0, 2.0, 10)));
    FPL_Unlock();
    FPL_MakeFreeformGuidanceFor(1);
    EXPECT_EQ(Count(), kFPLMaxFreeformSwaths);
    EXPECT_EQ(_fpl_MainSwath[1].PointCount, 10) << "a refused recording waits in its slot";
    EXPECT_EQ(_fpl_MainSwath[1024 + kFPLMaxFreeformSwaths].pPoint, nullptr);
}

TEST_F(FreeForm, PassEndOfTheBackScanKindBuildsNoGuesses)
{
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));
    _fpl_Freeform.PassEnd = 2;
    _fpl_Freeform.Request.entry[2] = 1024;
    FPL_MakeFreeformGuidanceFor(1024);
    EXPECT_EQ(_fpl_Freeform.GuessesPresent, 0);
    EXPECT_EQ(_fpl_Freeform.Request.entry[2], 0) << "the pending request is cleared all the same";
    _fpl_Freeform.PassEnd = 0;
}

TEST_F(FreeForm, TooShortGuessIsDropped)
{
    // A tight hairpin: the inner offset collapses to less than a swath width.
    std::vector<ENUPoint> hairpin;
    for (int i = 0; i <= 12; ++i) {
        const double a = kFPLPi * i / 12.0 - kFPLHalfPi;
        hairpin.push_back({6.0 * std::sin(a), 6.0 * std::cos(a), 0.0});
    }
    Store(hairpin);
    FPL_MakeFreeformGuidanceFor(1024);
    EXPECT_TRUE(HasMessage("FPL_MakeFreeformGuidance Failed #"));
}

TEST_F(FreeForm, TwoPointRecordingIsDensifiedUnlessBIsMarked)
{
    OwnedSwath owner;
    FPL_Swath& s = *owner;
    ASSERT_TRUE(owner.Fill({{0, 0, 0}, {30, 0, 0}}));
    _fpl_Field.ABFlags = 2;
    FPL_DensifyTwoPointSwath(&s);
    EXPECT_EQ(s.PointCount, 2);
    _fpl_Field.ABFlags = 0;
    FPL_DensifyTwoPointSwath(&s);
    ASSERT_EQ(s.PointCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s.pPoint[i].east, 10.0 * i, 1e-9);
        EXPECT_NEAR(s.pPoint[i].north, 0.0, 1e-9);
    }
    EXPECT_NEAR(s.Length, 30.0, 1e-9);
}

// --- classification and the state record ---------------------------------

TEST_F(FreeForm, ClassifyPositionAgainstASwath)
{
    OwnedSwath owner;
    FPL_Swath& s = *owner;
    ASSERT_TRUE(owner.Fill(Line({0, 0, 0}, 0.0, 10.0, 11))); // north, 0..100
    struct Case { ENUPoint p; double heading; double distance; int status; double diff; };
    const Case cases[] = {
        {{5, 50, 0}, 0.0, 5.0, 1, 0.0},              // alongside, with the points
        {{-3, 50, 0}, kFPLPi, 3.0, 1, 0.0},          // alongside, against them
        {{5, 50, 0}, 0.3, 5.0, 1, 0.3},
        {{0, -20, 0}, 0.0, 20.0, 0, 0.0},            // before the start, heading at it
        {{0, 130, 0}, 0.0, 30.0, 2, 0.0},            // passed
        {{0, -20, 0}, kFPLPi, 20.0, 2, 0.0},         // before the start, driving away
        {{30, -30, 0}, kFPLHalfPi, std::hypot(30.0, 30.0), 2, kFPLHalfPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.east << "," << c.p.north << " h " << c.heading);
        PositionOnSwath r;
        FPL_ClassifyPositionOnSwath(&s, &c.p, c.heading, &r);
        EXPECT_NEAR(r.distance, c.distance, 1e-9);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NEAR(std::fabs(r.headingDiff), c.diff, 1e-9);
    }
    FPL_ClassifyPositionOnSwath(&s, &cases[0].p, 0.0, nullptr);

    // A bend to the west at (0, 50): a vehicle on the outside of the bend,
    // abreast of the vertex, is off the end of both segments there but
    // still alongside the swath.
    ASSERT_TRUE(owner.Fill({{0, 0, 0}, {0, 50, 0}, {-20, 100, 0}}));
    PositionOnSwath r;
    const ENUPoint outside = {0.3, 50.1, 0};
    FPL_ClassifyPositionOnSwath(&s, &outside, 0.0, &r);
    EXPECT_NEAR(r.distance, std::hypot(0.3, 0.1), 1e-9);
    EXPECT_EQ(r.status, 1);
}

TEST_F(FreeForm, CandidateListStaysSortedAndBounded)
{
    FPL_ClearSwathCandidates();
    EXPECT_TRUE(FPL_SwathIdsEqual(FPL_GetSwathCandidate(0), kFPLNullSwathId));
    FPL_AddSwathCandidate({5, 2}, 5.0);
    FPL_AddSwathCandidate({2, 2}, 2.0);
    FPL_AddSwathCandidate({9, 2}, 9.0);
    FPL_AddSwathCandidate({1, 2}, 1.0);
    FPL_AddSwathCandidate({7, 2}, 7.0); // worse than all three kept
    EXPECT_EQ(FPL_GetSwathCandidate(0).number, 1);
    EXPECT_EQ(FPL_GetSwathCandidate(1).number, 2);
    EXPECT_EQ(FPL_GetSwathCandidate(2).number, 5);
    g_messages.clear();
    EXPECT_TRUE(FPL_SwathIdsEqual(FPL_GetSwathCandidate(3), kFPLNullSwathId));
    EXPECT_TRUE(HasMessage("Requested out of bounds swath 3"));
}

TEST_F(FreeForm, SnapSettingsKeepTheirRanges)
{
    const double h = FPL_GetFreeformSnapHeading();
    FPL_SetFreeformSnapHeading(50.0 * kFPLPi / 180.0);
    EXPECT_EQ(FPL_GetFreeformSnapHeading(), h);
    FPL_SetFreeformSnapHeading(-30.0 * kFPLPi / 180.0);
    EXPECT_NEAR(FPL_GetFreeformSnapHeading(), 30.0 * kFPLPi / 180.0, 1e-12);
    FPL_SetFreeformSnapDistance(20.0);
    FPL_SetFreeformSnapDistance(500.0);
    EXPECT_EQ(FPL_GetFreeformSnapDistance(), 20.0);
    FPL_SetFreeformSnapDistance(-15.0);
    EXPECT_EQ(FPL_GetFreeformSnapDistance(), 15.0);
    FPL_SetFreeformSnapDistance(kFPLNullDouble);
    EXPECT_EQ(FPL_GetFreeformSnapDistance(), 15.0);
    FPL_SetFreeformSnapHeading(kFPLHalfPi);
    EXPECT_NEAR(FPL_GetFreeformSnapHeading(), 30.0 * kFPLPi / 180.0, 1e-12);
}

TEST_F(FreeForm, PatternChangeClearsPassesAndState)
{
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));
    FPL_MakeFreeformGuidanceFor(1024);
    FPL_SetFreeformLogging();
    ASSERT_EQ(FPL_SetPattern(ePTRN_FREEFORM), ePTRN_FREEFORM);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(_fpl_MainSwath[1024].pPoint, nullptr);
    EXPECT_EQ(_fpl_MainSwath[1025].pPoint, nullptr);
    EXPECT_FALSE(FPL_GetFreeformLogging());
    EXPECT_EQ(_fpl_Freeform.ActiveSwath, -1);
    EXPECT_EQ(FPL_GetFreeformGuessSource(), -1);
    EXPECT_TRUE(FPL_HeapVerify());
}

} // namespace
