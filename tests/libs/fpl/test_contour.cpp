// Contour passes: a driven pass becomes a stored swath, its two neighbours
// lie one swath width to either side, the driver can swap between them,
// and the store refuses passes once the table is full.
#include "GuidanceFixtures.h"
#include "MessageCapture.h"
#include "OffsetFixture.h"

#include "libs/fpl/patterns/FPLContour.h"
#include "libs/fpl/patterns/FPLPatternReset.h"
#include "libs/fpl/guidance/FPLSwathSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace fpltest;

namespace {

constexpr double kW = 10.0;

std::vector<std::string>& g_log = CapturedLog();

// A quarter circle of radius r around (r, 0), starting at the origin
// heading north and bending right, sampled every `step` metres.
std::vector<ENUPoint> RightArc(double r, double step)
{
    std::vector<ENUPoint> pts;
    const int n = static_cast<int>(std::lround(kFPLHalfPi * r / step));
    for (int i = 0; i <= n; ++i) {
        const double a = kFPLHalfPi * i / n;
        pts.push_back({r - r * std::cos(a), r * std::sin(a), 0.0});
    }
    return pts;
}

class ContourTest : public GuidanceTest
{
protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        ASSERT_EQ(FPL_SetPattern(5), 5);
        FPL_SetImplementGeometry(kW, 0.0, 0.0, 0.0);
        g_log.clear();
        FPL_SetLogHook(&RecordLog);
        baseline_ = FPL_HeapFreeTotal();
    }
    void TearDown() override
    {
        FPL_SetLogHook(nullptr);
        GuidanceTest::TearDown();
    }

    // What pattern construction does with a recording: the work slots are
    // cleared and the pass goes into slot -1023.
    void Drive(const std::vector<ENUPoint>& pts)
    {
        FPL_Lock();
        FPL_ClearMainSwaths();
        ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLContourPassSlot], pts));
        FPL_MakeContourNeighbours();
        FPL_Unlock();
    }

    static std::vector<ENUPoint> Number(int n) { return Points(FPL_ContourRecord(n)); }

    int baseline_ = 0;
};

// Every point of `swath` lies `d` from the polyline `pass` (within tol),
// and on the given side of it (+1 right of the pass's direction).
void ExpectParallel(const std::vector<ENUPoint>& pass, const std::vector<ENUPoint>& swath, double d, int side,
                    double tol)
{
    ASSERT_GE(swath.size(), 2u);
    for (const ENUPoint& p : swath) {
        EXPECT_NEAR(PolylineDistance(pass, p), d, tol) << p.east << "," << p.north;
        // The side against the pass's nearest chord.
        size_t best = 0;
        double bestD = 1e300;
        for (size_t i = 0; i + 1 < pass.size(); ++i) {
            const std::vector<ENUPoint> seg = {pass[i], pass[i + 1]};
            const double dd = PolylineDistance(seg, p);
            if (dd < bestD) {
                bestD = dd;
                best = i;
            }
        }
        const double h = std::atan2(pass[best + 1].east - pass[best].east, pass[best + 1].north - pass[best].north);
        EXPECT_GT(side * RightOfLine(pass[best], h, p), 0.0) << p.east << "," << p.north;
    }
}

TEST_F(ContourTest, PassIsStoredAndNeighboursLieOneSwathWidthEitherSide)
{
    struct Case
    {
        const char* name;
        std::vector<ENUPoint> pass;
        double tol;
    };
    const std::vector<Case> cases = {
        {"straight", Line({0, 0, 0}, 0.0, 5.0, 21), 1e-6},
        {"diagonal", Line({100, -50, 0}, 0.9, 3.0, 40), 1e-6},
        {"bend", RightArc(60.0, 2.0), 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(FPL_SetPattern(5), 5);
        Drive(c.pass);
        ASSERT_EQ(_fpl_RecordedSwathCount, 1);
        // The pass itself is stored, unchanged, as swath 0; its slot is empty.
        const std::vector<ENUPoint> stored = Number(0);
        ASSERT_EQ(stored.size(), c.pass.size());
        for (size_t i = 0; i < stored.size(); ++i) {
            EXPECT_DOUBLE_EQ(stored[i].east, c.pass[i].east);
            EXPECT_DOUBLE_EQ(stored[i].north, c.pass[i].north);
        }
        EXPECT_EQ(_fpl_MainSwath[kFPLContourPassSlot].pPoint, nullptr);
        // Side 0: the +W candidate (left of travel) at number 1, -W at 2.
        ExpectParallel(c.pass, Number(1), kW, -1, c.tol);
        ExpectParallel(c.pass, Number(2), kW, +1, c.tol);
        const FPL_SwathId cur = FPL_GetCurrentSwath();
        EXPECT_EQ(cur.number, 1);
        EXPECT_EQ(cur.kind, eSwathCurvedMain);
        // The line follows the pass from its first to its last point.
        const double h = std::atan2(c.pass.back().east - c.pass.front().east,
                                    c.pass.back().north - c.pass.front().north);
        EXPECT_NEAR(FPL_NormalizeAngle(FPL_GetABHeading() - FPL_WrapAngle(h)), 0.0, 1e-9);
        EXPECT_NEAR(FPL_GetABLength(), std::hypot(c.pass.back().east - c.pass.front().east,
                                                  c.pass.back().north - c.pass.front().north),
                    1e-9);
    }
}

TEST_F(ContourTest, FollowingPassesBuildAFieldOfEvenlySpacedSwaths)
{
    // The driver always takes the candidate offered: each new pass is the
    // candidate of the one before, so the stored passes step W apart.
    Drive(Line({0, 0, 0}, 0.0, 10.0, 11));
    for (int pass = 1; pass < 6; ++pass) {
        const std::vector<ENUPoint> next = Number(_fpl_RecordedSwathCount);
        ASSERT_GE(next.size(), 2u);
        Drive(next);
        ASSERT_EQ(_fpl_RecordedSwathCount, pass + 1);
    }
    for (int n = 0; n < 6; ++n) {
        const std::vector<ENUPoint> s = Number(n);
        ASSERT_GE(s.size(), 2u) << n;
        for (const ENUPoint& p : s)
            EXPECT_NEAR(p.east, -kW * n, 1e-6) << n;
    }
    // Neighbour spacing computed directly between stored passes.
    for (int n = 1; n < 6; ++n) {
        for (const ENUPoint& p : Number(n))
            EXPECT_NEAR(PolylineDistance(Number(n - 1), p), kW, 1e-6);
    }
    EXPECT_EQ(_fpl_MainSwath[kFPLMainSwathIndexOfZero + 8].pPoint, nullptr);
    // Everything goes back to the heap once the pattern changes.
    ASSERT_EQ(FPL_SetPattern(0), 0);
    EXPECT_EQ(FPL_HeapFreeTotal(), baseline_);
    EXPECT_EQ(FPL_HeapFatalCode(), 0);
}

TEST_F(ContourTest, SwapAlternatesBetweenTheTwoCandidates)
{
    const std::vector<ENUPoint> pass = Line({0, 0, 0}, 0.0, 5.0, 21);
    Drive(pass);
    auto eastAtCount = [] { return Number(_fpl_RecordedSwathCount).front().east; };
    ASSERT_NEAR(eastAtCount(), -kW, 1e-6);

    FPL_Lock();
    FPL_SwathId id = FPL_SwapContourGuess();
    FPL_Unlock();
    EXPECT_EQ(id.number, 1);
    EXPECT_EQ(id.kind, eSwathCurvedMain);
    EXPECT_NEAR(eastAtCount(), kW, 1e-6);
    EXPECT_EQ(_fpl_ContourGuessSide, 1);

    FPL_Lock();
    id = FPL_SwapContourGuess();
    FPL_Unlock();
    EXPECT_EQ(id.number, 1);
    EXPECT_NEAR(eastAtCount(), -kW, 1e-6);
    EXPECT_EQ(_fpl_ContourGuessSide, 0);

    // Next swath makes the other candidate current and guidance follows it.
    EXPECT_TRUE(FPL_SelectNextSwath());
    const FPL_GuidanceInfo g = Step(kW + 1.0, 50.0, 0.0);
    EXPECT_NEAR(std::fabs(g.XTE), 1.0, 1e-6);

    // The driver's last choice decides where the next pair is placed.
    const std::vector<ENUPoint> second = Number(1);
    Drive(second);
    EXPECT_NEAR(Number(_fpl_RecordedSwathCount).front().east, 2 * kW, 1e-6);
    EXPECT_NEAR(Number(_fpl_RecordedSwathCount + 1).front().east, 0.0, 1e-6);
}

TEST_F(ContourTest, SelectionTakesTheNearerCandidateAndSnapsBack)
{
    // A right-hand bend of radius 60 around (60, 0): the -W candidate lies
    // on radius 50, the +W one on radius 70.
    const double r = 60.0;
    Drive(RightArc(r, 2.0));
    auto at = [&](double radius) {
        const double a = 0.8;
        return Fix(r - radius * std::cos(a), radius * std::sin(a), a, 8.0);
    };
    auto radiusOf = [&](const std::vector<ENUPoint>& pts) { return std::hypot(pts[5].east - r, pts[5].north); };
    // The vehicle turns in next to the -W candidate: it is put at the
    // candidate number and followed.
    FPL_VehicleFix fix = at(r - kW - 0.5);
    FPL_SwathId id = FPL_SelectSwathByPosition(&fix, false);
    EXPECT_EQ(id.number, 1);
    EXPECT_NEAR(radiusOf(Number(1)), r - kW, 0.2);
    EXPECT_NEAR(radiusOf(Number(2)), r + kW, 0.2);

    // Back on the stored pass: with snap-back the pass is taken again.
    fix = at(r - 0.5);
    id = FPL_SelectSwathByPosition(&fix, false);
    EXPECT_EQ(id.number, 0);
    FPL_SetContourSnapBack(0);
    fix = at(r - 0.5);
    id = FPL_SelectSwathByPosition(&fix, false);
    EXPECT_EQ(id.number, 1);
}

// Straight passes are thinned to their two ends: the vehicle's distance to
// a pass is measured to its line, not to its end points.
TEST_F(ContourTest, SelectionOnStraightPassesMeasuresToTheLine)
{
    Drive(Line({0, 0, 0}, 0.0, 5.0, 81)); // 400 m north
    // Beside the +W or -W candidate half way along: far from every end.
    FPL_VehicleFix fix = Fix(kW - 0.5, 200.0, 0.0, 8.0);
    FPL_SwathId id = FPL_SelectSwathByPosition(&fix, false);
    ASSERT_EQ(id.kind, eSwathCurvedMain);
    const std::vector<ENUPoint> followed = Number(id.number);
    ASSERT_GE(followed.size(), 2u);
    EXPECT_NEAR(followed.front().east, kW, 0.2);
    EXPECT_NEAR(followed.back().east, kW, 0.2);
    // Back on the stored pass (snap-back on): the pass is taken again.
    fix = Fix(0.3, 200.0, 0.0, 8.0);
    id = FPL_SelectSwathByPosition(&fix, false);
    EXPECT_EQ(id.number, 0);
}

TEST_F(ContourTest, SwapWithOnlyOneUsableCandidate)
{
    Drive(Line({0, 0, 0}, 0.0, 5.0, 21));
    FPL_Lock();
    FPL_EmptySwath(&_fpl_MainSwath[kFPLContourPlusSlot]);
    FPL_SwathId id = FPL_SwapContourGuess();
    FPL_Unlock();
    EXPECT_EQ(id.kind, eSwathCurvedMain);
    EXPECT_NEAR(Number(1).front().east, kW, 1e-6);
    // Already showing the only usable one: nothing to swap to.
    FPL_Lock();
    id = FPL_SwapContourGuess();
    FPL_Unlock();
    EXPECT_EQ(id.kind, eSwathNone);
    EXPECT_NEAR(Number(1).front().east, kW, 1e-6);
}

TEST_F(ContourTest, PassesThatCannotBeStoredChangeNothing)
{
    // One point: nothing happens, the count stays 0.
    Drive({{0, 0, 0}});
    EXPECT_EQ(_fpl_RecordedSwathCount, 0);
    EXPECT_EQ(_fpl_MainSwath[kFPLMainSwathIndexOfZero].pPoint, nullptr);

    // Both offsets fail: the pass stays in its slot.
    {
        const ScopedHook<decltype(_fpl_OffsetSwath)> failing(_fpl_OffsetSwath, [](FPL_Swath* s, double, int) -> short {
            FPL_EmptySwath(s);
            return -2;
        });
        Drive(Line({0, 0, 0}, 0.0, 5.0, 21));
    }
    EXPECT_EQ(_fpl_RecordedSwathCount, 0);
    EXPECT_EQ(_fpl_MainSwath[kFPLContourPassSlot].PointCount, 21);
    EXPECT_EQ(_fpl_MainSwath[kFPLMainSwathIndexOfZero].pPoint, nullptr);

    // Not a contour pattern: nothing is stored.
    ASSERT_EQ(FPL_SetPattern(4), 4);
    Drive(Line({0, 0, 0}, 0.0, 5.0, 21));
    EXPECT_EQ(_fpl_RecordedSwathCount, 0);
}

TEST_F(ContourTest, OneFailedOffsetLeavesTheOtherCandidate)
{
    static short (*plain)(FPL_Swath*, double, int) = nullptr;
    {
        // Moving right (negative distances) fails, as on a pass too short to offset.
        const ScopedHook<decltype(_fpl_OffsetSwath)> rightFails(
            _fpl_OffsetSwath, [](FPL_Swath* s, double d, int mode) -> short {
                if (d < 0) {
                    FPL_EmptySwath(s);
                    return -2;
                }
                return plain(s, d, mode);
            });
        plain = rightFails.Saved();
        Drive(Line({0, 0, 0}, 0.0, 5.0, 21));
    }
    ASSERT_EQ(_fpl_RecordedSwathCount, 1);
    EXPECT_NEAR(Number(1).front().east, -kW, 1e-6);
    EXPECT_EQ(FPL_ContourRecord(2)->pPoint, nullptr);
}

TEST_F(ContourTest, StoreIsCappedAtTheTopOfTheTable)
{
    // Two-point passes, each the candidate of the one before: numbers run
    // from 0 up to the top of the table.
    Drive({{0, 0, 0}, {0, 50, 0}});
    while (_fpl_RecordedSwathCount < kFPLMaxContourSwaths) {
        const int before = _fpl_RecordedSwathCount;
        Drive(Number(before));
        ASSERT_EQ(_fpl_RecordedSwathCount, before + 1);
    }
    ASSERT_EQ(_fpl_RecordedSwathCount, 1023);
    for (int n = 0; n <= 1022; ++n) {
        const FPL_Swath* s = FPL_ContourRecord(n);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->PointCount, 2) << n;
        EXPECT_NEAR(s->pPoint[0].east, -kW * n, 1e-6) << n;
    }
    EXPECT_NEAR(Number(1023).front().east, -kW * 1023, 1e-6);
    EXPECT_NEAR(Number(1024).front().east, -kW * 1021, 1e-6);

    // The next pass is refused with a log line, and stays in its slot.
    g_log.clear();
    const std::vector<ENUPoint> next = Number(1023);
    Drive(next);
    EXPECT_EQ(_fpl_RecordedSwathCount, 1023);
    EXPECT_EQ(_fpl_MainSwath[kFPLContourPassSlot].PointCount, 2);
    ASSERT_FALSE(g_log.empty());
    EXPECT_NE(g_log.back().find("full"), std::string::npos) << g_log.back();
    // Nothing lies past the table's last main swath.
    for (int i = kFPLMainSwathsInUse; i < kFPLMainSwathTableSize; ++i)
        EXPECT_EQ(_fpl_MainSwath[i].pPoint, nullptr) << i;

    ASSERT_EQ(FPL_SetPattern(0), 0);
    EXPECT_EQ(FPL_HeapFreeTotal(), baseline_);
    EXPECT_EQ(FPL_HeapFatalCode(), 0);
}

TEST_F(ContourTest, SpiralNeverActsWithThePatternTableAsBuilt)
{
    ASSERT_LT(FPL_SetPattern(7), 0);
    FPL_Lock();
    ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLContourPassSlot], ClockwiseCircle({0, 0, 0}, 50.0, 36)));
    FPL_MakeSpiralSwath();
    FPL_Unlock();
    EXPECT_EQ(_fpl_RecordedSwathCount, 0);
    EXPECT_EQ(_fpl_MainSwath[kFPLContourMinusSlot].pPoint, nullptr);
}

TEST_F(ContourTest, SpiralRingMovesOneSwathInward)
{
    // With a spiral row of the contour shape the ring is closed and moved in.
    ASSERT_LT(FPL_SetPattern(7), 0);
    const FPL_PatternRow kept = _fpl_PatternTable[7];
    _fpl_PatternTable[7].headlands = 0;
    _fpl_PatternTable[7].shape = eShapeContour;
    std::vector<ENUPoint> open = ClockwiseCircle({0, 0, 0}, 50.0, 36);
    open.pop_back(); // not closed: the generator closes it
    FPL_Lock();
    ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLContourPassSlot], open));
    FPL_MakeSpiralSwath();
    FPL_Unlock();
    _fpl_PatternTable[7] = kept;
    EXPECT_EQ(_fpl_RecordedSwathCount, 1);
    const std::vector<ENUPoint> ring = Points(&_fpl_MainSwath[kFPLContourMinusSlot]);
    ASSERT_GE(ring.size(), 4u);
    for (const ENUPoint& p : ring)
        EXPECT_NEAR(std::hypot(p.east, p.north), 50.0 - kW, 0.8);
}

} // namespace
