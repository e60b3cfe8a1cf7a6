// The tight-turn warning ahead on a curved swath.
#include "GuidanceFixtures.h"

using namespace fpltest;

namespace {

constexpr double kDeg = 0.017453292519943295;

// North for `before` metres, then a bend of `turnDeg` degrees spread over
// `bendLength` metres, then straight on; points every 2 m.
std::vector<ENUPoint> Bend(double before, double turnDeg, double bendLength, double after)
{
    std::vector<ENUPoint> pts;
    ENUPoint p = {0, 0, 0};
    double h = 0.0;
    const double step = 2.0;
    const int nBefore = static_cast<int>(before / step);
    const int nBend = std::max(1, static_cast<int>(bendLength / step));
    const int nAfter = static_cast<int>(after / step);
    pts.push_back(p);
    for (int i = 0; i < nBefore + nBend + nAfter; ++i) {
        if (i >= nBefore && i < nBefore + nBend)
            h += turnDeg * kDeg / nBend;
        FPL_ProjectPoint(&p, h, step, &p);
        pts.push_back(p);
    }
    return pts;
}

class TightTurn : public GuidanceTest
{
protected:
    FPL_GuidanceInfo DriveAt(double kmh)
    {
        // Set the vehicle speed as the library sees it (m/s) from the fix.
        return Step(0.3, 1.0, 0.0, kmh);
    }
};

TEST_F(TightTurn, SharpCornerAheadIsReportedGentleBendIsNot)
{
    struct Case
    {
        double turnDeg;
        double bendLength;
        double thresholdDeg;
        bool warned;
    } cases[] = {
        {90, 2, 60, true},    // a corner: the whole turn within the stretch
        {90, 2, 90.001, false}, // a hair above the summed turning: not reported
        {90, 60, 60, false},  // 90 degrees over 60 m: radius about 38 m, gentle
        {120, 8, 60, true},   // sharp over a few points
    };
    for (const Case& c : cases) {
        UseMainSwath(ePTRN_EQUIDISTANT_CURVES, Bend(30, c.turnDeg, c.bendLength, 40));
        FPL_SetTightTurnWarning(c.thresholdDeg * kDeg, 10.0);
        const FPL_GuidanceInfo g = DriveAt(36.0); // 10 m/s: 100 m horizon
        SCOPED_TRACE(testing::Message() << c.turnDeg << " deg over " << c.bendLength << " m");
        EXPECT_EQ(g.TightTurn, c.warned);
        if (c.warned) {
            EXPECT_GT(g.TightTurnAngle, c.thresholdDeg * kDeg);
            EXPECT_GE(g.TightTurnDist, 10.0);
            EXPECT_LE(g.TightTurnDist, 32.0);
            EXPECT_LT(std::fabs(g.TightTurnPoint.east), 20.0);
        } else {
            EXPECT_TRUE(FPL_IsNull(g.TightTurnDist));
        }
    }
}

TEST_F(TightTurn, HorizonFollowsSpeedWithAMinimum)
{
    // A corner 40 m ahead: beyond a 25 m horizon, within 50 m.
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, Bend(44, 90, 2, 30));
    FPL_SetTightTurnWarning(60 * kDeg, 5.0);
    EXPECT_FALSE(DriveAt(7.2).TightTurn);  // 2 m/s: 10 m, raised to 25 m
    EXPECT_TRUE(DriveAt(36.0).TightTurn);  // 10 m/s: 50 m
    const FPL_GuidanceInfo stopped = DriveAt(0.018); // 0.005 m/s: nothing computed
    EXPECT_FALSE(stopped.TightTurn);
    EXPECT_TRUE(FPL_IsNull(stopped.TightTurnAngle));
}

TEST_F(TightTurn, SettingsOutsideTheirRangesAreIgnored)
{
    FPL_SetTightTurnWarning(60 * kDeg, 10.0);
    FPL_SetTightTurnWarning(kFPLPi, 5.0); // 180 degrees: outside the open range
    EXPECT_EQ(_fpl_TightTurnAngle, 60 * kDeg);
    EXPECT_EQ(_fpl_TightTurnTime, 5.0);
    FPL_SetTightTurnWarning(90.0, 61.0); // degrees by mistake, and too long
    EXPECT_EQ(_fpl_TightTurnAngle, 60 * kDeg);
    EXPECT_EQ(_fpl_TightTurnTime, 5.0);
}

TEST_F(TightTurn, DrivingAgainstThePointOrder)
{
    std::vector<ENUPoint> pts = Bend(30, 90, 2, 40);
    UseMainSwath(ePTRN_EQUIDISTANT_CURVES, pts);
    FPL_SetTightTurnWarning(60 * kDeg, 10.0);
    // On the eastward leg heading west, the corner lies ahead.
    const ENUPoint end = pts.back();
    const FPL_GuidanceInfo g = Step(end.east - 20.0, end.north + 0.3, 1.5 * kFPLPi, 36.0);
    EXPECT_EQ(g.Direction, 2);
    EXPECT_TRUE(g.TightTurn);
    // Near the start of the point order there is nothing left behind it.
    const FPL_GuidanceInfo g2 = Step(0.3, 8.0, kFPLPi, 36.0);
    EXPECT_FALSE(g2.TightTurn);
}

} // namespace
