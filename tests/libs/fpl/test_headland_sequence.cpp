// Headland work as a whole round an L-shaped field: building every ring
// from the recorded loop, starting, advancing and trimming, finding the
// ring nearest a position, and the spiral links that join each ring to the
// next.
#include "GuidanceFixtures.h"
#include "OffsetFixture.h"

#include "libs/fpl/patterns/FPLHeadlandSequence.h"
#include "libs/fpl/patterns/FPLHeadlands.h"
#include "libs/fpl/patterns/FPLPatternConstruction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fpltest;

namespace {

constexpr double kWidth = 10.0;

// The L-shaped field's edge driven clockwise, a point every 5 m.
std::vector<ENUPoint> LFieldLoop()
{
    const ENUPoint corners[] = {{0, 0, 0},   {0, 200, 0}, {80, 200, 0}, {80, 80, 0},
                                {200, 80, 0}, {200, 0, 0}, {0, 0, 0}};
    std::vector<ENUPoint> pts;
    for (size_t c = 0; c + 1 < sizeof corners / sizeof corners[0]; ++c) {
        const ENUPoint a = corners[c];
        const ENUPoint b = corners[c + 1];
        const int n = static_cast<int>(std::lround(std::hypot(b.east - a.east, b.north - a.north) / 5.0));
        for (int i = 0; i < n; ++i)
            pts.push_back({a.east + (b.east - a.east) * i / n, a.north + (b.north - a.north) * i / n, 0.0});
    }
    return pts; // open: the library closes the loop
}

double Length(const std::vector<ENUPoint>& pts, size_t from, size_t to)
{
    double l = 0.0;
    for (size_t i = from; i + 1 <= to && i + 1 < pts.size(); ++i)
        l += std::hypot(pts[i + 1].east - pts[i].east, pts[i + 1].north - pts[i].north);
    return l;
}

bool Same(const ENUPoint& a, const FPL_SwathPoint& b)
{
    return a.east == b.east && a.north == b.north;
}

class HeadlandSequenceTest : public GuidanceTest
{
protected:
    void Field(unsigned pattern, int16_t headlands, bool record = true)
    {
        FPL_SetPattern(pattern);
        ASSERT_EQ(FPL_GetPattern(), static_cast<int32_t>(pattern));
        FPL_SetImplementGeometry(kWidth, 0.0, 0.0, 5.0);
        FPL_SetNumberOfHeadlands(headlands);
        FPL_ClearRecordedPath();
        if (!record)
            return;
        const std::vector<ENUPoint> loop = LFieldLoop();
        double length = 0.0;
        for (size_t i = 0; i < loop.size(); ++i) {
            _fpl_RecordedPath[i] = loop[i];
            if (i > 0)
                length += FPL_Distance2D(&loop[i - 1], &loop[i]);
        }
        _fpl_Field.RecordedPointCount = static_cast<int16_t>(loop.size());
        _fpl_Field.RecordedLength = length;
    }
    static bool HasRing(int i) { return _fpl_HeadlandSwath[i].pPoint && _fpl_HeadlandSwath[i].PointCount >= 4; }
};

TEST_F(HeadlandSequenceTest, BuildingWithoutARecordingBuildsNothing)
{
    Field(ePTRN_HEADLAND_AB_AUTO, 4, false);
    EXPECT_EQ(FPL_BuildHeadlands(), -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(HasRing(i)) << i;
}

// Every ring is built at once, each one a swath width inside the one
// before it, with the inner boundary inside the innermost ring.
TEST_F(HeadlandSequenceTest, BuildingMakesEveryRingRoundTheLField)
{
    Field(ePTRN_HEADLAND_AB_AUTO, 4);
    ASSERT_EQ(FPL_BuildHeadlands(), 0);
    EXPECT_EQ(FPL_GetRecordedPointCount(), 0);
    EXPECT_EQ(_fpl_Field.NumberOfHeadlands, 4);
    EXPECT_EQ(_fpl_Field.HeadlandsInUse, 4);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(HasRing(i)) << i;
    EXPECT_FALSE(HasRing(4));
    for (int i = 1; i < 4; ++i) {
        const std::vector<ENUPoint> outer = Points(&_fpl_HeadlandSwath[i - 1]);
        for (const ENUPoint& p : Points(&_fpl_HeadlandSwath[i])) {
            EXPECT_TRUE(FPL_PointInPolygon(&p, &_fpl_HeadlandSwath[i - 1])) << "ring " << i;
            const double d = PolylineDistance(outer, p);
            EXPECT_GT(d, 0.9 * kWidth) << "ring " << i;
            EXPECT_LT(d, 1.5 * kWidth) << "ring " << i;
        }
    }
    ASSERT_TRUE(FPL_HasInfillBoundary());
    const std::vector<ENUPoint> innermost = Points(&_fpl_HeadlandSwath[3]);
    for (const ENUPoint& p : Points(FPL_GetInfillBoundary())) {
        EXPECT_TRUE(FPL_PointInPolygon(&p, &_fpl_HeadlandSwath[3]));
        EXPECT_GT(PolylineDistance(innermost, p), 0.4 * kWidth);
    }
}

// The spiral pattern builds the same rings and then makes every ring but
// the innermost stop 3.1 widths short of its end and run to the next
// ring's first point (and back to its own start, so it stays a loop).
TEST_F(HeadlandSequenceTest, TheSpiralJoinsEachRingToTheNext)
{
    Field(ePTRN_HEADLAND_AB_AUTO, 4);
    ASSERT_EQ(FPL_BuildHeadlands(), 0);
    std::vector<std::vector<ENUPoint>> plain;
    for (int i = 0; i < 4; ++i)
        plain.push_back(Points(&_fpl_HeadlandSwath[i]));

    Field(7, 4);
    ASSERT_TRUE(FPL_IsSpiralHeadlandPattern());
    ASSERT_EQ(FPL_BuildHeadlands(), 0);
    for (int i = 0; i < 3; ++i) {
        const FPL_Swath& ring = _fpl_HeadlandSwath[i];
        const int n = ring.PointCount;
        ASSERT_GE(n, 4) << i;
        const int k = n - 2; // the ring's own points before the link
        ASSERT_LT(static_cast<size_t>(k), plain[i].size()) << i;
        for (int j = 0; j < k; ++j)
            ASSERT_TRUE(Same(plain[i][j], ring.pPoint[j])) << "ring " << i << " point " << j;
        EXPECT_TRUE(Same(plain[i + 1][0], ring.pPoint[k])) << "ring " << i << " joins the next ring's start";
        EXPECT_TRUE(Same(plain[i][0], ring.pPoint[n - 1])) << i;
        // Left off: at least 3.1 widths, less than one more point spacing.
        const double leftOff = Length(plain[i], static_cast<size_t>(k - 1), plain[i].size() - 1);
        EXPECT_GE(leftOff, 3.1 * kWidth) << i;
        EXPECT_LT(leftOff, 3.1 * kWidth + Length(plain[i], static_cast<size_t>(k - 1), static_cast<size_t>(k)) + 1e-9)
            << i;
        EXPECT_NEAR(ring.Length, Length(Points(&ring), 0, static_cast<size_t>(n - 1)), 1e-6) << i;
    }
    // The innermost ring has no next ring and keeps its form.
    ASSERT_EQ(Points(&_fpl_HeadlandSwath[3]).size(), plain[3].size());
}

TEST_F(HeadlandSequenceTest, LinksOfShortRingsAndTheIndexHelpers)
{
    // A 20 x 10 m loop: 60 m round, point every 10 m.
    std::vector<ENUPoint> pts = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {20, 10, 0}, {20, 0, 0}, {10, 0, 0}, {0, 0, 0}};
    FPL_Swath ring = kFPLEmptySwath;
    FPL_Swath next = kFPLEmptySwath;
    FPL_Swath out = kFPLEmptySwath;
    FPL_Lock();
    ASSERT_TRUE(FillSwath(&ring, pts));
    ASSERT_TRUE(FillSwath(&next, {{5, 5, 0}, {15, 5, 0}, {5, 5, 0}}));
    out.pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(64 * static_cast<int>(sizeof(FPL_SwathPoint))));
    ASSERT_NE(out.pPoint, nullptr);

    EXPECT_EQ(FPL_IndexBeforeEnd(&ring, 25.0, 0), 4); // 10 + 10 + 10 back from the end passes 25 on 3 - 4
    EXPECT_EQ(FPL_IndexBeforeEnd(&ring, 60.0, 0), 0); // longer than the ring
    EXPECT_EQ(FPL_IndexBeforeEnd(&ring, 25.0, -1), 0);
    EXPECT_EQ(FPL_LastIndexAwayFromStart(&ring, 5.0, 0), 5); // (10, 0) is the last point 10 m or more away
    EXPECT_EQ(FPL_LastIndexAwayFromStart(&ring, 50.0, 0), 0);

    // W = 5: at least 15.5 m left off (20 m from point 4), then the next
    // ring's first point and back to the start.
    ASSERT_EQ(FPL_BuildHeadlandLink(&ring, &next, &out, 5.0), 7);
    EXPECT_EQ(out.pPoint[4].east, 20.0);
    EXPECT_EQ(out.pPoint[4].north, 0.0);
    EXPECT_EQ(out.pPoint[5].east, 5.0);
    EXPECT_EQ(out.pPoint[5].north, 5.0);
    EXPECT_EQ(out.pPoint[6].east, 0.0);
    EXPECT_EQ(out.pPoint[6].north, 0.0);
    EXPECT_DOUBLE_EQ(out.Length, 40.0 + std::hypot(15.0, 5.0) + std::hypot(5.0, 5.0));
    // W = 20: the ring is shorter than 3.1 W.
    EXPECT_EQ(FPL_BuildHeadlandLink(&ring, &next, &out, 20.0), 0);

    // The loop link: leaves off the points within 6 W of the start, then
    // runs to the next ring.
    const int16_t loop = FPL_BuildHeadlandLoopLink(&ring, &next, &out, 1.0);
    // Points 0..4, then (10, 0) of the ring (the start itself lies within
    // 2.5 W), the next ring from its last point away from its start, and
    // the start again.
    EXPECT_EQ(loop, 9);
    EXPECT_EQ(FPL_GetHeadlandLinkCount(), 3);
    EXPECT_EQ(out.pPoint[5].east, 10.0);
    EXPECT_EQ(out.pPoint[6].east, 15.0);
    EXPECT_TRUE(Same(pts[0], out.pPoint[loop - 1]));
    FPL_HeapFreeBlock(out.pPoint);

    // A spiral over rings too short to link keeps them as they are.
    FPL_SetPattern(7);
    FPL_SetImplementGeometry(20.0, 0.0, 0.0, 5.0);
    FPL_SetNumberOfHeadlands(2);
    _fpl_HeadlandSwath[0] = ring;
    _fpl_HeadlandSwath[1] = next;
    FPL_LinkHeadlands();
    EXPECT_EQ(_fpl_HeadlandSwath[0].PointCount, 7);
    EXPECT_EQ(_fpl_HeadlandSwath[0].pPoint, ring.pPoint);
    FPL_SetImplementGeometry(5.0, 0.0, 0.0, 5.0);
    FPL_LinkHeadlands();
    EXPECT_EQ(_fpl_HeadlandSwath[0].PointCount, 7);
    EXPECT_NE(_fpl_HeadlandSwath[0].pPoint, ring.pPoint);
    EXPECT_EQ(_fpl_HeadlandSwath[0].pPoint[5].east, 5.0);
    EXPECT_EQ(_fpl_HeadlandSwath[0].pPoint[5].north, 5.0);
    EXPECT_EQ(_fpl_HeadlandSwath[1].PointCount, 3); // the innermost is left alone
    FPL_ClearHeadlandSwaths();
    EXPECT_EQ(FPL_HeapFatalCode(), 0);
    FPL_Unlock();
}

// Driving the headlands ring by ring: the recorded loop becomes headland 1,
// the work starts on headland 2, each advance readies the next ring and
// moves the loop start there, and trimming drops the rings inside the one
// in use.
TEST_F(HeadlandSequenceTest, StartAdvanceAndTrimWorkRingByRing)
{
    Field(ePTRN_HEADLAND_AB_AUTO, 5);
    FPL_Lock();
    EXPECT_EQ(FPL_StartHeadlands(), 0);
    FPL_Unlock();
    ASSERT_TRUE(HasRing(0));
    ASSERT_TRUE(HasRing(1));
    EXPECT_EQ(FPL_GetRecordedPointCount(), 0);
    EXPECT_EQ(_fpl_Field.HeadlandsInUse, 2);
    EXPECT_TRUE(FPL_SwathIdsEqual(FPL_GetCurrentSwath(), {2, eSwathHeadland}));
    ENUPoint start = FPL_GetProximityPoint();
    EXPECT_TRUE(Same(start, _fpl_HeadlandSwath[1].pPoint[0]));
    EXPECT_FALSE(_fpl_Field.PatternReset);

    // Starting again changes nothing that is running.
    FPL_Lock();
    FPL_StartHeadlands();
    FPL_Unlock();
    EXPECT_EQ(_fpl_Field.HeadlandsInUse, 2);

    EXPECT_EQ(FPL_AdvanceHeadland(), 0);
    ASSERT_TRUE(HasRing(2));
    EXPECT_FALSE(HasRing(3));
    EXPECT_EQ(_fpl_Field.HeadlandsInUse, 3);
    start = FPL_GetProximityPoint();
    EXPECT_TRUE(Same(start, _fpl_HeadlandSwath[2].pPoint[0]));

    ASSERT_TRUE(FPL_SwathIdsEqual(FPL_SetCurrentSwath({3, eSwathHeadland}), {3, eSwathHeadland}));
    EXPECT_EQ(FPL_AdvanceHeadland(), 0);
    ASSERT_TRUE(HasRing(3));
    EXPECT_EQ(_fpl_Field.HeadlandsInUse, 4);

    // Back on headland 2 the rings inside it go.
    ASSERT_TRUE(FPL_SwathIdsEqual(FPL_SetCurrentSwath({2, eSwathHeadland}), {2, eSwathHeadland}));
    FPL_Lock();
    EXPECT_TRUE(FPL_TrimHeadlandsToCurrent());
    FPL_Unlock();
    EXPECT_EQ(_fpl_Field.NumberOfHeadlands, 2);
    EXPECT_TRUE(HasRing(0));
    EXPECT_TRUE(HasRing(1));
    EXPECT_FALSE(HasRing(2));
    EXPECT_FALSE(HasRing(3));
    EXPECT_TRUE(FPL_PointIsNull(&_fpl_Field.PointA));
    // The inner boundary now follows headland 2.
    ASSERT_TRUE(FPL_HasInfillBoundary());
    const std::vector<ENUPoint> ring1 = Points(&_fpl_HeadlandSwath[1]);
    for (const ENUPoint& p : Points(FPL_GetInfillBoundary())) {
        EXPECT_TRUE(FPL_PointInPolygon(&p, &_fpl_HeadlandSwath[1]));
        EXPECT_LT(PolylineDistance(ring1, p), 0.8 * kWidth);
    }
}

TEST_F(HeadlandSequenceTest, NoAdvancePastTheLastRingAndNoTrimWithoutASwath)
{
    Field(ePTRN_HEADLAND_AB_AUTO, 4);
    ASSERT_EQ(FPL_BuildHeadlands(), 0);
    const int16_t inUse = _fpl_Field.HeadlandsInUse;
    FPL_SetCurrentSwathId({kFPLHeadlandsInUse, eSwathHeadland}); // headland 50, the last ring
    EXPECT_EQ(FPL_AdvanceHeadland(), 0);
    EXPECT_EQ(_fpl_Field.HeadlandsInUse, inUse);
    EXPECT_FALSE(HasRing(4));

    FPL_SetCurrentSwathId(kFPLNullSwathId);
    FPL_Lock();
    EXPECT_FALSE(FPL_TrimHeadlandsToCurrent());
    FPL_Unlock();
    EXPECT_EQ(_fpl_Field.NumberOfHeadlands, 1);
}

TEST_F(HeadlandSequenceTest, APositionSelectsTheNearerOfTheRingsAroundIt)
{
    Field(ePTRN_HEADLAND_AB_AUTO, 4);
    FPL_SwathId id = {7, 7};
    int16_t segment = 99;
    double distance = 99.0;
    const ENUPoint anywhere = {40, 40, 0};
    EXPECT_FALSE(FPL_SelectHeadlandByPosition(&anywhere, &id, &segment, &distance));
    EXPECT_TRUE(FPL_SwathIdsEqual(id, kFPLNullSwathId));
    EXPECT_EQ(segment, 99);

    ASSERT_EQ(FPL_BuildHeadlands(), 0);
    const std::vector<ENUPoint> rings[] = {Points(&_fpl_HeadlandSwath[0]), Points(&_fpl_HeadlandSwath[1]),
                                           Points(&_fpl_HeadlandSwath[2]), Points(&_fpl_HeadlandSwath[3])};
    // Ring 0 is the driven edge, ring n lies 10 n m inside it. Across the
    // west arm of the L (edge at east = 0), at north 140:
    struct Case
    {
        double east;
        int16_t wantNumber; // headland number: ring + 1
    } cases[] = {
        {-20.0, 1}, // outside the outer ring
        {3.0, 1},   // inside ring 0, nearer it than ring 1
        {7.0, 2},   // nearer ring 1
        {13.0, 2},  // between rings 1 and 2, nearer ring 1
        {18.0, 3},  // nearer ring 2
        {28.0, 4},  // between rings 2 and 3, nearer ring 3
    };
    for (const Case& c : cases) {
        const ENUPoint p = {c.east, 140.0, 0.0};
        ASSERT_TRUE(FPL_SelectHeadlandByPosition(&p, &id, &segment, &distance)) << c.east;
        EXPECT_EQ(id.kind, eSwathHeadland);
        EXPECT_EQ(id.number, c.wantNumber) << c.east;
        const std::vector<ENUPoint>& ring = rings[c.wantNumber - 1];
        EXPECT_NEAR(std::fabs(distance), PolylineDistance(ring, p), 1e-6) << c.east;
        ASSERT_GE(segment, 0) << c.east;
        ASSERT_LT(segment, static_cast<int16_t>(ring.size() - 1)) << c.east;
        EXPECT_NEAR(PolylineDistance({ring[segment], ring[segment + 1]}, p), PolylineDistance(ring, p), 1e-6)
            << c.east;
    }
    // Inside every ring: the innermost, with no segment and no distance.
    const ENUPoint middle = {40.0, 140.0, 0.0};
    ASSERT_TRUE(FPL_SelectHeadlandByPosition(&middle, &id, &segment, &distance));
    EXPECT_EQ(id.number, 4);
    EXPECT_EQ(segment, -1);
    EXPECT_TRUE(FPL_IsNull(distance));
}

} // namespace
