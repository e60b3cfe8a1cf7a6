// The recorded path (acceptance, thinning, the 2600-point limit), the
// recording settings, the pause position and reference points A and B.
#include "GuidanceFixtures.h"

using namespace fpltest;

namespace {

class Recording : public GuidanceTest
{
protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        FPL_SetDataReduction(0.01, 100, 0);
        FPL_SetLoggingLimits(1.0f, 0.5);
        FPL_ClearRecordedPath();
        _fpl_reducedUpTo = 0;
        m_time = 1000.0f;
    }
    bool Record(double east, double north, float dt = 1.0f)
    {
        m_time += dt;
        FPL_SetTimeOfDay(m_time);
        FPL_VehicleFix f = Fix(east, north, 0.0, 5.0);
        return FPL_RecordPathPoint(&f);
    }
    float m_time = 0.0f;
};

TEST_F(Recording, TooSoonOrTooCloseIsRefused)
{
    EXPECT_TRUE(Record(0, 0, 0.0f)); // the first fix whatever the time
    EXPECT_FALSE(Record(0, 0.3, 0.0f));  // 0.3 m: too close
    EXPECT_FALSE(Record(0, 0.6, 0.5f));  // 0.6 m but 0.5 s after the first point
    EXPECT_TRUE(Record(0, 0.6, 0.5f));
    EXPECT_EQ(FPL_GetRecordedPointCount(), 2);
    EXPECT_NEAR(FPL_GetRecordedLength(), 0.6, 1e-12);
    EXPECT_EQ(FPL_GetRecordedPoint(1).north, 0.6);
    EXPECT_EQ(FPL_GetRecordedPoint(-1).north, 0.0);
    EXPECT_EQ(FPL_GetRecordedPoint(2600).north, 0.0);
}

TEST_F(Recording, StraightRecordingThinsToItsEnds)
{
    FPL_SetDataReduction(0.05, 0, 0); // no periodic thinning
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(Record(0.001 * (i % 2), i * 2.0));
    EXPECT_EQ(FPL_ReduceRecordedPath(), 0);
    ASSERT_EQ(FPL_GetRecordedPointCount(), 2);
    EXPECT_EQ(FPL_GetRecordedPoint(0).north, 0.0);
    EXPECT_EQ(FPL_GetRecordedPoint(1).north, 198.0);
}

TEST_F(Recording, ThinningKeepsTheShape)
{
    FPL_SetDataReduction(0.05, 0, 0);
    // North 100 m, then east 100 m: the corner stays.
    for (int i = 0; i <= 50; ++i)
        ASSERT_TRUE(Record(0, i * 2.0));
    for (int i = 1; i <= 50; ++i)
        ASSERT_TRUE(Record(i * 2.0, 100));
    FPL_ReduceRecordedPath();
    ASSERT_EQ(FPL_GetRecordedPointCount(), 3);
    EXPECT_EQ(FPL_GetRecordedPoint(1).east, 0.0);
    EXPECT_EQ(FPL_GetRecordedPoint(1).north, 100.0);
}

TEST_F(Recording, BackwardHookAtTheEndIsTrimmed)
{
    FPL_SetDataReduction(0.05, 0, 0);
    for (int i = 0; i <= 30; ++i)
        ASSERT_TRUE(Record(0, i * 2.0)); // north to (0, 60)
    ASSERT_TRUE(Record(1.0, 58.0));      // a short hook back south-east
    ASSERT_TRUE(Record(2.0, 57.0));
    FPL_ReduceRecordedPath();
    const int n = FPL_GetRecordedPointCount();
    ASSERT_GE(n, 2);
    for (int i = 1; i < n; ++i)
        EXPECT_GE(FPL_GetRecordedPoint(static_cast<int16_t>(i)).north,
                  FPL_GetRecordedPoint(static_cast<int16_t>(i - 1)).north - 1e-9)
            << "a point runs back against the recording at " << i;
}

TEST_F(Recording, PeriodicThinningEveryIntervalPoints)
{
    FPL_SetDataReduction(0.05, 50, 0);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(Record(0, i * 1.0));
    EXPECT_EQ(_fpl_RecordReductionCounter, 50);
    EXPECT_EQ(FPL_GetRecordedPointCount(), 50);
    ASSERT_TRUE(Record(0, 50.0)); // the 51st point: more than 50 since the last thinning
    EXPECT_EQ(_fpl_RecordReductionCounter, 0);
    EXPECT_LT(FPL_GetRecordedPointCount(), 51);
    // Thinning picks up where it stopped: the fixed points stay.
    const int16_t fixedCount = FPL_GetRecordedPointCount();
    for (int i = 1; i <= 51; ++i)
        ASSERT_TRUE(Record(i * 1.0, 50.0));
    EXPECT_EQ(_fpl_RecordReductionCounter, 0);
    EXPECT_LE(FPL_GetRecordedPointCount(), fixedCount + 2);
    EXPECT_EQ(FPL_GetRecordedPoint(0).north, 0.0);
}

TEST_F(Recording, FullBufferIsNeverWrittenPast)
{
    // A zig-zag that thinning cannot shorten: every point is a corner.
    FPL_SetDataReduction(0.01, 0, 0);
    for (int i = 0; i < kFPLRecordedPathSize; ++i)
        ASSERT_TRUE(Record((i % 2) * 3.0, i * 1.0)) << i;
    EXPECT_EQ(FPL_GetRecordedPointCount(), kFPLRecordedPathSize);
    const ENUPoint last = FPL_GetRecordedPoint(kFPLRecordedPathSize - 1);
    EXPECT_FALSE(Record(0, 5000.0));
    EXPECT_FALSE(Record(3, 5001.0));
    EXPECT_EQ(FPL_GetRecordedPointCount(), kFPLRecordedPathSize);
    EXPECT_EQ(FPL_GetRecordedPoint(kFPLRecordedPathSize - 1).north, last.north);
}

TEST_F(Recording, FullBufferThinsOnceToMakeRoom)
{
    FPL_SetDataReduction(0.05, 0, 0);
    _fpl_RecordReductionCounter = 0;
    for (int i = 0; i < kFPLRecordedPathSize; ++i)
        ASSERT_TRUE(Record(0, i * 1.0));
    _fpl_RecordReductionCounter = 5; // points arrived since the last thinning
    EXPECT_FALSE(Record(0, 2600.0)); // refused, but the straight path is thinned
    EXPECT_EQ(_fpl_RecordReductionCounter, 0);
    EXPECT_LT(FPL_GetRecordedPointCount(), 10);
    EXPECT_TRUE(Record(0, 2601.0));
}

TEST_F(Recording, SettingsKeepTheirRanges)
{
    FPL_SetDataReduction(12, 5000, 7);
    EXPECT_EQ(_fpl_Config.DataReductionLimit, 0.01);
    EXPECT_EQ(_fpl_Config.ReductionInterval, 100);
    EXPECT_EQ(_fpl_minPointSeparation, 7);
    FPL_SetLoggingLimits(200.0f, 0.005);
    EXPECT_EQ(FPL_GetLogTimeMin(), 1.0f);
    EXPECT_EQ(_fpl_Config.LogDistMin, 0.01);
    FPL_SetDataReduction(2.0, 10, 0); // a larger tolerance raises the distance
    EXPECT_EQ(_fpl_Config.LogDistMin, 2.0);
}

TEST_F(Recording, CloseBoundaryMakesARing)
{
    for (const ENUPoint p : {ENUPoint{0, 0, 0}, ENUPoint{0, 100, 0}, ENUPoint{100, 100, 0}, ENUPoint{100, 0, 0}})
        ASSERT_TRUE(Record(p.east, p.north));
    FPL_SetImplementGeometry(0.0, 0, 0, 0);
    ASSERT_TRUE(FPL_CloseBoundary());
    const FPL_Swath* b = FPL_GetBoundarySwath();
    ASSERT_EQ(b->PointCount, 5);
    EXPECT_TRUE(FPL_PointsEqual(FPL_AsPoint(&b->pPoint[0]), FPL_AsPoint(&b->pPoint[4])));
    EXPECT_NEAR(b->Length, 400.0, 1e-9);
    EXPECT_EQ(FPL_GetRecordedPointCount(), 0);
    const ENUPoint inside = {50, 50, 0};
    EXPECT_TRUE(FPL_PointInPolygon(&inside, b));
    EXPECT_FALSE(FPL_CloseBoundary()); // nothing recorded any more
}

// Every point of `ring` lies `d` outside the square `corners` (closed
// polyline), and every edge runs at least `d - sag` from it: the corners
// are arcs of radius d, kept as the offset built them.
void ExpectRingAround(const std::vector<ENUPoint>& square, const FPL_Swath* ring, double d, double sag)
{
    ASSERT_GE(ring->PointCount, 5);
    EXPECT_TRUE(FPL_PointsEqual(FPL_AsPoint(&ring->pPoint[0]), FPL_AsPoint(&ring->pPoint[ring->PointCount - 1])));
    for (int i = 0; i < ring->PointCount; ++i) {
        const ENUPoint p = *FPL_AsPoint(&ring->pPoint[i]);
        EXPECT_NEAR(PolylineDistance(square, p), d, 1e-6) << "point " << i;
        EXPECT_FALSE(p.east > 0 && p.east < 100 && p.north > 0 && p.north < 100) << "point " << i << " inside";
        if (i + 1 < ring->PointCount) {
            const ENUPoint q = *FPL_AsPoint(&ring->pPoint[i + 1]);
            const ENUPoint mid = {(p.east + q.east) / 2, (p.north + q.north) / 2, 0};
            EXPECT_GE(PolylineDistance(square, mid), d - sag) << "edge " << i;
        }
    }
}

// With a swath width the closed recording becomes the boundary half a
// width outside it: thinned first, then offset as a ring, and never
// resampled (whatever the generators' resample switch says), so its
// corners keep the offset's arcs.
TEST_F(Recording, CloseBoundaryOffsetsTheRingOutwardAsItIs)
{
    const std::vector<ENUPoint> square = {{0, 0, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}, {0, 0, 0}};
    FPL_SetDataReduction(0.01, 100, 6); // the 6 m minimum point separation a resampling would use
    for (const char resample : {char(0), char(1)}) {
        SCOPED_TRACE(testing::Message() << "resample switch " << static_cast<int>(resample));
        FPL_SetImplementGeometry(10.0, 0, 0, 0);
        FPL_SetResampleAfterOffset(resample);
        for (int side = 0; side < 4; ++side)
            for (int k = 0; k < 50; ++k) { // a fix every 2 m
                const ENUPoint& a = square[side];
                const ENUPoint& b = square[side + 1];
                ASSERT_TRUE(Record(a.east + (b.east - a.east) * k / 50, a.north + (b.north - a.north) * k / 50));
            }
        ASSERT_TRUE(FPL_CloseBoundary());
        FPL_SetResampleAfterOffset(0);
        const FPL_Swath* b = FPL_GetBoundarySwath();
        // A sagitta of 0.1 m at most on the offset's 26-degree arc steps.
        ExpectRingAround(square, b, 5.0, 0.1);
        EXPECT_LE(b->PointCount, 4 * 5 + 1); // the straight sides carry no points
    }
}

// A recording that ends within the point tolerance of where it began is
// closed on its first point, so that the ring is offset as a ring.
TEST_F(Recording, CloseBoundaryClosesOnTheFirstPoint)
{
    const std::vector<ENUPoint> square = {{0, 0, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}, {0, 0, 0}};
    FPL_SetImplementGeometry(10.0, 0, 0, 0);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Record(square[i].east, square[i].north));
    ASSERT_TRUE(Record(0.004, 0.003)); // 5 mm from the start
    ASSERT_TRUE(FPL_CloseBoundary());
    ExpectRingAround(square, FPL_GetBoundarySwath(), 5.0, 0.1);
}

TEST_F(Recording, PausePosition)
{
    EXPECT_FALSE(FPL_PausePositionIsSet());
    FPL_VehicleFix f = Fix(3, 4, kFPLNullDouble, 0);
    EXPECT_TRUE(FPL_SetPausePosition(&f));
    EXPECT_EQ(_fpl_Field.PauseHeading, -13.0);
    EXPECT_TRUE(FPL_PausePositionIsSet());
    EXPECT_EQ(FPL_GetPausePosition().east, 3.0);
    EXPECT_EQ(FPL_ClearPausePosition(), 0);
    EXPECT_FALSE(FPL_PausePositionIsSet());
}

TEST_F(Recording, ReferencePoints)
{
    FPL_VehicleFix a = Fix(0, 0, 0, 5);
    FPL_VehicleFix b = Fix(0, 100, 0, 5);
    ASSERT_TRUE(FPL_SetPointA(&a));
    EXPECT_TRUE(FPL_PointAIsSet());
    EXPECT_EQ(_fpl_Field.NextPointIsB, 1);
    ASSERT_TRUE(FPL_SetPointB(&b));
    EXPECT_EQ(_fpl_Field.ABFlags, 3);
    EXPECT_EQ(_fpl_Field.NextPointIsB, 0);
    // B marked on top of A replaces A.
    FPL_VehicleFix nearA = Fix(0.005, 0, 0, 5);
    ASSERT_TRUE(FPL_SetPointB(&nearA));
    EXPECT_EQ(_fpl_Field.ABFlags, 2);
    EXPECT_FALSE(FPL_PointAIsSet());
    EXPECT_TRUE(FPL_IsNull(FPL_GetPointA().east));
    EXPECT_EQ(FPL_GetPointB().east, 0.005);

    FPL_ClearPointB();
    ASSERT_TRUE(FPL_SetPointA(&a));
    FPL_VehicleFix f99 = Fix(0, 9.9, 0, 5);
    FPL_VehicleFix f10 = Fix(6, 8, 0, 5);
    EXPECT_FALSE(FPL_CanSetPointB(0, &f99, 10.0));
    EXPECT_TRUE(FPL_CanSetPointB(0, &f10, 10.0));
    EXPECT_FALSE(FPL_CanSetPointB(6, &f10, 10.0));
    EXPECT_FALSE(FPL_CanSetPointB(9, &f10, 10.0));
    _fpl_Field.RecordedLength = 12.0;
    EXPECT_TRUE(FPL_CanSetPointB(4, &f99, 10.0));
    _fpl_Field.RecordedLength = 8.0;
    EXPECT_FALSE(FPL_CanSetPointB(4, &f10, 10.0));
}

TEST_F(Recording, PivotBWithoutAPivotIsTakenBack)
{
    ASSERT_GE(FPL_SetPattern(ePTRN_PIVOT_ACB_AUTO), 0);
    FPL_VehicleFix a = Fix(0, 0, 0, 5);
    FPL_VehicleFix b = Fix(0, 100, 0, 5);
    ASSERT_TRUE(FPL_SetPointA(&a));
    EXPECT_FALSE(FPL_SetPointB(&b)); // no pivot can be defined here
    EXPECT_FALSE(FPL_PointBIsSet());
    EXPECT_TRUE(FPL_IsNull(FPL_GetPointB().east));
    EXPECT_EQ(_fpl_Field.NextPointIsB, 1);
}

} // namespace
