// Scripted FreeForm drives: passes closed while recording goes on (U-turns,
// a field corner, a pass interrupted and resumed), passes that continue one
// another and the hand-over between them, and the choice of the followed
// swath by position and heading (roaming, next path, line lock, logging).
#include "GuidanceFixtures.h"
#include "MessageCapture.h"

#include "libs/fpl/patterns/FPLSkip.h"

#include <cstdarg>
#include <string>

using namespace fpltest;

namespace {

std::vector<std::string>& g_messages = CapturedMessages();
std::vector<int32_t> g_passes;

void NotePass(int32_t tableIndex)
{
    g_passes.push_back(tableIndex);
}

class FreeFormDrive : public GuidanceTest
{
protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        g_messages.clear();
        g_passes.clear();
        ASSERT_EQ(FPL_SetPattern(ePTRN_FREEFORM), ePTRN_FREEFORM);
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, 5.0);
        FPL_SetDataReduction(0.01, 0, 0); // no thinning: passes keep their points
        FPL_SetLoggingLimits(1.0f, 0.5);
        FPL_ClearRecordedPath();
        FPL_SetFreeformSnapDistance(15.0);
        FPL_SetMessageHook(&CaptureMessage);
        FPL_SetFreeformPassCallback(&NotePass);
        FPL_EnableAutoDetectUTurn();
    }
    void TearDown() override
    {
        FPL_SetFreeformPassCallback(nullptr);
        FPL_SetMessageHook(nullptr);
        FPL_SetPattern(ePTRN_PARALLEL_AB);
        GuidanceTest::TearDown();
    }

    void Record(double east, double north, double heading)
    {
        m_time += 1.0f;
        FPL_SetTimeOfDay(m_time);
        FPL_VehicleFix f = Fix(east, north, heading, 8.0);
        FPL_RecordPathPoint(&f);
    }
    // Straight leg from a to b, a fix every `step` metres (a excluded).
    void Leg(ENUPoint a, ENUPoint b, double step = 2.0)
    {
        const double h = FPL_Heading(&a, &b);
        const int n = static_cast<int>(std::lround(FPL_Distance2D(&a, &b) / step));
        for (int i = 1; i <= n; ++i)
            Record(a.east + (b.east - a.east) * i / n, a.north + (b.north - a.north) * i / n, h);
    }
    // Half circle from (x, y) to (x + d, y); north end when `north` (driving
    // north, then south), south end otherwise.
    void UTurn(double x, double y, bool north, double d)
    {
        const double r = d / 2.0;
        for (int i = 1; i <= 16; ++i) {
            const double a = kFPLPi * i / 16.0;
            if (north)
                Record(x + r - r * std::cos(a), y + r * std::sin(a), FPL_WrapAngle(a));
            else
                Record(x + r - r * std::cos(a), y - r * std::sin(a), FPL_WrapAngle(kFPLPi - a));
        }
    }
    // Puts pts straight into the store as the next pass.
    void Store(const std::vector<ENUPoint>& pts)
    {
        FPL_Lock();
        ASSERT_TRUE(FillSwath(&_fpl_MainSwath[1], pts));
        FPL_Unlock();
        FPL_MakeFreeformGuidanceFor(1);
    }
    FPL_SwathId Select(double east, double north, double heading)
    {
        const ENUPoint p = {east, north, 0.0};
        FPL_Lock();
        const FPL_SwathId id = FPL_SelectFreeformSwath(&p, heading);
        FPL_Unlock();
        if (id.kind != eSwathNone)
            FPL_SetCurrentSwath(id);
        return id;
    }
    // Selects until the choice settles (a change of pass asks for a guess
    // rebuild, which the following selection performs).
    FPL_SwathId Settle(double east, double north, double heading)
    {
        FPL_SwathId id = Select(east, north, heading);
        for (int k = 0; k < 3; ++k)
            id = Select(east, north, heading);
        return id;
    }
    static std::vector<ENUPoint> PointsOf(int number)
    {
        std::vector<ENUPoint> pts;
        const FPL_Swath& s = _fpl_MainSwath[number + 1024];
        for (int i = 0; s.pPoint && i < s.PointCount; ++i)
            pts.push_back({s.pPoint[i].east, s.pPoint[i].north, s.pPoint[i].up});
        return pts;
    }
    float m_time = 1000.0f;
};

// Three passes across a field with a U-turn at each end: every pass is
// stored without its turn, the next recording starts empty, and guidance
// follows the swath the vehicle is on with the cross-track of a plain
// distance to that line.
TEST_F(FreeFormDrive, FieldWithUTurnsAtBothEnds)
{
    Record(0, 0, 0.0);
    // Passes 11 m apart: a little less overlap than one swath width, so
    // that a driven pass and the guess beside its neighbour differ.
    Leg({0, 0, 0}, {0, 200, 0});
    UTurn(0, 200, true, 11.0);
    Leg({11, 200, 0}, {11, 0, 0});
    UTurn(11, 0, false, 11.0);
    Leg({22, 0, 0}, {22, 200, 0});
    FPL_CloseFreeformPass();

    ASSERT_EQ(_fpl_RecordedSwathCount, 3);
    EXPECT_EQ(g_passes, (std::vector<int32_t>{1024, 1025, 1026}));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const auto pts = PointsOf(k);
        ASSERT_GE(pts.size(), 4u);
        double lo = 1e9;
        double hi = -1e9;
        for (const auto& p : pts) {
            EXPECT_NEAR(p.east, 11.0 * k, 0.6) << "no point of a turn is kept";
            lo = std::min(lo, p.north);
            hi = std::max(hi, p.north);
        }
        EXPECT_GT(hi - lo, 170.0);
    }

    // On pass 0, driving north.
    FPL_SwathId id = Settle(0.4, 100, 0.0);
    EXPECT_EQ(id.number, 0);
    EXPECT_EQ(_fpl_Freeform.ActiveSwath, 1024);
    ASSERT_EQ(_fpl_Freeform.GuessesPresent, 1);
    FPL_GuidanceInfo g = Step(0.4, 100, 0.0);
    EXPECT_NEAR(g.XTE, RightOfLine({0, 0, 0}, 0.0, {0.4, 100, 0}), 0.05);

    // Beside pass 0 on the side no pass has been driven: its guess.
    id = Select(-9.7, 120, 0.0);
    ASSERT_NE(id.kind, eSwathNone);
    EXPECT_GE(id.number, 3) << "a guess, not a stored pass";
    for (const auto& p : PointsOf(id.number))
        EXPECT_NEAR(p.east, -10.0, 0.6);
    EXPECT_EQ(_fpl_Freeform.ActiveSwath, 1024);
    g = Step(-9.7, 120, 0.0);
    EXPECT_NEAR(g.XTE, RightOfLine({-10, 0, 0}, 0.0, {-9.7, 120, 0}), 0.1);

    // Back on pass 1, driving south along it.
    id = Settle(11.3, 80, kFPLPi);
    EXPECT_EQ(id.number, 1);
    EXPECT_EQ(_fpl_Freeform.ActiveSwath, 1025);
    EXPECT_EQ(FPL_GetFreeformGuessSource(), 1025);
    for (int k = 0; k < 8; ++k)
        g = Step(11.3, 80 - k, kFPLPi);
    EXPECT_NEAR(std::fabs(g.XTE), 0.3, 0.05);
}

TEST_F(FreeFormDrive, InterruptedPassIsResumedAsANewPass)
{
    FPL_DisableAutoDetectUTurn();
    Record(0, 0, 0.0);
    Leg({0, 0, 0}, {0, 100, 0});
    FPL_CloseFreeformPass(); // the driver stops recording
    EXPECT_EQ(FPL_GetRecordedPointCount(), 0);
    Record(0, 104, 0.0);
    Leg({0, 104, 0}, {0, 200, 0});
    FPL_CloseFreeformPass();
    ASSERT_EQ(_fpl_RecordedSwathCount, 2);
    EXPECT_NEAR(PointsOf(0).back().north, 100.0, 1e-9);
    EXPECT_NEAR(PointsOf(1).front().north, 104.0, 1e-9);

    // Not continuations of one another: they share no stretch.
    FreeformNeighbourRecord r = {{-1, -1, 1024, -1, -1}};
    FPL_FindFreeformNeighbours(&r);
    EXPECT_EQ(r.entry[3], -1);

    struct Case { double north; int number; };
    for (const Case c : {Case{150.0, 1}, Case{40.0, 0}}) {
        SCOPED_TRACE(c.north);
        const FPL_SwathId id = Settle(0.3, c.north, 0.0);
        EXPECT_EQ(id.number, c.number);
        FPL_GuidanceInfo g = Step(0.3, c.north, 0.0);
        EXPECT_NEAR(g.XTE, 0.3, 0.05);
    }
}

// The pass-end rule on recordings laid down directly: a bend of more than
// 85.5 degrees ends the pass only once the newest stretch runs straight
// back for at least four points, and never with fewer than ten points.
TEST_F(FreeFormDrive, PassEndNeedsTheTurnAndAStraightStretch)
{
    FPL_DisableAutoDetectUTurn();
    struct Case { int northPoints; int eastPoints; bool ends; int kind; };
    const Case cases[] = {
        {5, 4, false, 0},   // nine points
        {20, 4, false, 0},  // the corner is still within reach of the scan
        {20, 16, true, 3},  // 30 m straight beyond the corner
        {20, 0, false, 0},  // no turn, no reduction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.northPoints << "+" << c.eastPoints);
        int n = 0;
        for (int i = 0; i < c.northPoints; ++i)
            _fpl_RecordedPath[n++] = {0.0, 2.0 * i, 0.0};
        const double top = 2.0 * (c.northPoints - 1);
        for (int i = 1; i <= c.eastPoints; ++i)
            _fpl_RecordedPath[n++] = {2.0 * i, top, 0.0};
        _fpl_Field.RecordedPointCount = static_cast<int16_t>(n);
        _fpl_RecordReductionCounter = static_cast<int16_t>(n);
        EXPECT_EQ(FPL_DetectFreeformPassEnd(), c.ends);
        EXPECT_EQ(_fpl_Freeform.PassEnd, c.kind);
    }
    FPL_ClearRecordedPath();
}

TEST_F(FreeFormDrive, LineLockChangeDropsTheGuesses)
{
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));
    Store({{40, 0, 0}, {40, 100, 0}});
    FPL_MakeFreeformGuidanceFor(1024);
    ASSERT_NE(_fpl_MainSwath[1024 + 2].pPoint, nullptr);
    // Off while off: the guesses stay, the current swath becomes (0, curve).
    FPL_SetFreeformLineLock(0);
    EXPECT_NE(_fpl_MainSwath[1024 + 2].pPoint, nullptr);
    EXPECT_EQ(FPL_GetCurrentSwath().number, 0);
    EXPECT_EQ(FPL_GetCurrentSwath().kind, eSwathCurvedMain);
    ASSERT_EQ(FPL_SetCurrentSwath({1, eSwathMain}).number, 1);
    FPL_SetFreeformLineLock(1);
    ASSERT_TRUE(FPL_GetFreeformLineLock());
    EXPECT_EQ(_fpl_MainSwath[1024 + 2].pPoint, nullptr);
    EXPECT_EQ(_fpl_MainSwath[1024 + 3].pPoint, nullptr);
    EXPECT_TRUE(FPL_HeapVerify());
}

TEST_F(FreeFormDrive, PassesTooShortAreNotStored)
{
    Record(0, 0, 0.0);
    Record(0, 2, 0.0);
    FPL_CloseFreeformPass();
    EXPECT_EQ(_fpl_RecordedSwathCount, 0);
    EXPECT_TRUE(g_passes.empty());
    EXPECT_EQ(FPL_GetRecordedPointCount(), 0);
}

// A field corner: the pass closes once the vehicle runs straight beyond it,
// the next pass starts with the last four points of the closed one, and the
// two are found to continue one another.
class FreeFormCorner : public FreeFormDrive
{
protected:
    void SetUp() override
    {
        FreeFormDrive::SetUp();
        Record(0, 0, 0.0);
        Leg({0, 0, 0}, {0, 100, 0});
        for (int i = 1; i <= 8; ++i) {
            const double a = kFPLHalfPi * i / 8.0;
            Record(5.0 - 5.0 * std::cos(a), 100.0 + 5.0 * std::sin(a), a);
        }
        Leg({5, 105, 0}, {200, 105, 0});
        FPL_CloseFreeformPass();
    }
};

TEST_F(FreeFormCorner, CornerClosesThePassAndTheNextContinuesIt)
{
    ASSERT_EQ(_fpl_RecordedSwathCount, 2);
    const auto first = PointsOf(0);
    const auto second = PointsOf(1);
    ASSERT_GE(first.size(), 8u);
    ASSERT_GE(second.size(), 8u);
    // The first pass runs round the corner and a little way beyond it.
    EXPECT_NEAR(first.back().north, 105.0, 1e-9);
    EXPECT_GT(first.back().east, 20.0);
    EXPECT_LT(first.back().east, 60.0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(second[k].east, first[first.size() - 4 + k].east);
        EXPECT_EQ(second[k].north, first[first.size() - 4 + k].north);
    }
    EXPECT_NEAR(second.back().east, 200.0, 1e-9);

    FreeformNeighbourRecord r = {{-1, -1, 1024, -1, -1}};
    FPL_FindFreeformNeighbours(&r);
    EXPECT_EQ(r.entry[3], 1025);
    EXPECT_EQ(r.entry[4], -1) << "the guesses are never neighbours";
    EXPECT_EQ(r.entry[1], -1);
    r = {{-1, -1, 1025, -1, -1}};
    FPL_FindFreeformNeighbours(&r);
    EXPECT_EQ(r.entry[1], 1024);
    EXPECT_EQ(r.entry[3], -1);
}

TEST_F(FreeFormCorner, GuidanceIsHandedOverInTheOverlap)
{
    ASSERT_EQ(_fpl_RecordedSwathCount, 2);
    const auto first = PointsOf(0);
    const ENUPoint a = first[first.size() - 3];
    const ENUPoint b = first[first.size() - 2];
    const ENUPoint mid = {(a.east + b.east) / 2.0, 105.0, 0.0};

    // Following the first pass round the corner.
    FPL_SwathId id = Settle(0.2, 50, 0.0);
    ASSERT_EQ(id.number, 0);
    ASSERT_EQ(_fpl_Freeform.ActiveSwath, 1024);

    // In the shared stretch but driving back towards the corner: still the
    // first pass, though the vehicle is in an overlap region.
    bool inOverlap = false;
    EXPECT_EQ(FPL_CheckFreeformOverlap(&mid, 1.5 * kFPLPi, &inOverlap), 1024);
    EXPECT_TRUE(inOverlap);
    // Driving on along it: the continuing pass takes over.
    inOverlap = false;
    EXPECT_EQ(FPL_CheckFreeformOverlap(&mid, kFPLHalfPi, &inOverlap), 1025);
    EXPECT_TRUE(inOverlap);
    EXPECT_EQ(FPL_GetFreeformGuessSource(), 1025);

    // Through the selection: on the shared stretch heading east, then well
    // along the second pass.
    id = Select(mid.east, 105.3, kFPLHalfPi);
    EXPECT_EQ(id.number, 1);
    id = Settle(150, 105.4, kFPLHalfPi);
    EXPECT_EQ(id.number, 1);
    FPL_GuidanceInfo g = Step(150, 105.4, kFPLHalfPi);
    EXPECT_NEAR(g.XTE, RightOfLine({0, 105, 0}, kFPLHalfPi, {150, 105.4, 0}), 0.05);
    // Away from any pass end a neighbour is no overlap.
    const ENUPoint far = {150, 105.4, 0};
    inOverlap = true;
    EXPECT_EQ(FPL_CheckFreeformOverlap(&far, kFPLHalfPi, &inOverlap), 1025);
    EXPECT_FALSE(inOverlap);
}

TEST_F(FreeFormDrive, OverlapNeedsEqualDistancesWithinHalfAMetre)
{
    // Two parallel passes: a position between them is alongside both.
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));
    struct Case { double east; bool overlap; };
    for (const Case c : {Case{0.5, true}, Case{0.25, true}, Case{0.51, false}, Case{3.0, false}}) {
        OwnedSwath other(Line({c.east, 0, 0}, 0.0, 2.0, 51));
        ASSERT_EQ(other->PointCount, 51);
        const ENUPoint at = {0.0, 50.0, 0.0};
        EXPECT_EQ(FPL_InOverlapRegion(&at, 0.0, &_fpl_MainSwath[1024], other, false), c.overlap) << c.east;
    }
    // Alongside one swath only.
    OwnedSwath later(Line({0, 120, 0}, 0.0, 2.0, 20));
    ASSERT_EQ(later->PointCount, 20);
    const ENUPoint p = {0.0, 50.0, 0.0};
    EXPECT_FALSE(FPL_InOverlapRegion(&p, 0.0, &_fpl_MainSwath[1024], later, false));
}

TEST_F(FreeFormDrive, NextPathStepsThroughCandidatesThenStraightSwaths)
{
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));
    Store(Line({12, 0, 0}, 0.0, 2.0, 51));
    Store({{100, 0, 0}, {100, 100, 0}}); // straight, two points
    FPL_SwathId id = Settle(5.0, 50, 0.0);
    ASSERT_EQ(id.number, 0);

    EXPECT_FALSE(FPL_FreeformNextGuess());
    id = Select(5.0, 50, 0.0);
    EXPECT_EQ(id.number, 1) << "the second-best candidate";
    EXPECT_TRUE(HasMessage("NEXT GUESS: Trying 1"));
    Select(5.0, 50, 0.0); // the guesses are rebuilt round the new pass

    g_messages.clear();
    EXPECT_FALSE(FPL_FreeformNextGuess());
    Select(5.0, 50, 0.0);
    EXPECT_TRUE(HasMessage("No more roaming Mode swaths 2"));
    ASSERT_TRUE(FPL_GetFreeformLineLock()) << "on to the straight swaths";
    EXPECT_EQ(_fpl_Freeform.LockedSwath, 2);

    // Under the lock: the line parallel to the straight swath nearest the
    // vehicle, whole swath widths away.
    id = Select(5.0, 50, 0.0);
    EXPECT_EQ(id.kind, eSwathMain);
    EXPECT_EQ(id.number, _fpl_RecordedSwathCount + 1);
    EXPECT_EQ(_fpl_Freeform.LockedOffset, -10);
    EXPECT_TRUE(FPL_LockedOffsetChanged());
    EXPECT_FALSE(FPL_LockedOffsetChanged());
    for (const auto& p : PointsOf(id.number))
        EXPECT_NEAR(p.east, 0.0, 1e-9);
    FPL_GuidanceInfo g = Step(5.0, 50, 0.0);
    EXPECT_NEAR(g.XTE, RightOfLine({0, 0, 0}, 0.0, {5.0, 50, 0}), 1e-6);

    // Past the last straight swath the stepping ends with the lock off.
    EXPECT_FALSE(FPL_FreeformNextGuess());
    EXPECT_FALSE(FPL_GetFreeformLineLock());
    EXPECT_EQ(_fpl_Freeform.GuessIndex, -1);
    EXPECT_EQ(_fpl_Freeform.LockedSwath, -1);
}

TEST_F(FreeFormDrive, LineLockOnlyOnAStraightSwath)
{
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));
    Store({{40, 0, 0}, {40, 100, 0}});
    ASSERT_EQ(FPL_SetCurrentSwath({0, eSwathCurvedMain}).number, 0);
    FPL_SetFreeformLineLock(1);
    EXPECT_FALSE(FPL_GetFreeformLineLock());
    EXPECT_EQ(_fpl_Freeform.LockedSwath, -1);
    EXPECT_EQ(FPL_GetCurrentSwath().number, 0);
    EXPECT_EQ(FPL_GetCurrentSwath().kind, eSwathCurvedMain);

    ASSERT_EQ(FPL_SetCurrentSwath({1, eSwathMain}).number, 1);
    FPL_SetFreeformLineLock(1);
    ASSERT_TRUE(FPL_GetFreeformLineLock());
    EXPECT_EQ(_fpl_Freeform.ActiveSwath, 1025);
    // On the locked swath itself (offset 0) the swath is followed as it is.
    FPL_SwathId id = Select(41.0, 30, 0.0);
    EXPECT_EQ(id.number, 1);
    EXPECT_EQ(id.kind, eSwathMain);
    id = Select(17.0, 30, kFPLPi);
    EXPECT_EQ(_fpl_Freeform.LockedOffset, -2);
    for (const auto& p : PointsOf(id.number))
        EXPECT_NEAR(p.east, 20.0, 1e-9);
}

TEST_F(FreeFormDrive, LoggingKeepsTheVehicleOnWhatItFollowed)
{
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));
    Store(Line({12, 0, 0}, 0.0, 2.0, 51));
    ASSERT_EQ(Settle(1.0, 50, 0.0).number, 0);
    FPL_SetFreeformLogging();
    FPL_SwathId id = Select(11.5, 60, 0.0); // nearer pass 1 now
    EXPECT_EQ(id.number, 0);
    EXPECT_EQ(_fpl_Freeform.LoggingOnSwath, 1);
    FPL_ClearFreeformLogging();
    id = Settle(11.5, 60, 0.0);
    EXPECT_EQ(id.number, 1);
    EXPECT_EQ(_fpl_Freeform.LoggingOnSwath, 0);
}

TEST_F(FreeFormDrive, NothingNearMeansNoSwath)
{
    Store(Line({0, 0, 0}, 0.0, 2.0, 51));
    EXPECT_EQ(Select(300.0, 50, 0.0).kind, eSwathNone);
    EXPECT_EQ(_fpl_Freeform.ActiveSwath, -1);
    // Crossing a pass at right angles is not following it.
    EXPECT_EQ(Select(1.0, 50, kFPLHalfPi).kind, eSwathNone);
    // No position: nothing to choose by.
    FPL_Lock();
    const FPL_SwathId none = FPL_SelectFreeformSwath(nullptr, 0.0);
    const ENUPoint unset = kFPLNullENU;
    const FPL_SwathId unsetId = FPL_SelectFreeformSwath(&unset, 0.0);
    FPL_Unlock();
    EXPECT_EQ(none.kind, eSwathNone);
    EXPECT_EQ(unsetId.kind, eSwathNone);
}

} // namespace
