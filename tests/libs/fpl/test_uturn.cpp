// U-turn auto-detection at the end of a FreeForm recording: scripted drives
// recorded point by point, the test run after every point as the recording
// does, and what is left of the recording once a turn is found.
#include "GuidanceFixtures.h"

#include "libs/fpl/freeform/FPLUTurn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace fpltest;

namespace {

// A drive as a list of points about 1 m apart.
class Drive
{
public:
    explicit Drive(ENUPoint start, double heading) : pos_(start), heading_(heading) { pts_.push_back(start); }

    Drive& Straight(double metres)
    {
        const int n = static_cast<int>(std::lround(metres));
        for (int i = 0; i < n; ++i)
            Step(metres / n);
        return *this;
    }
    // An arc of the given radius turning by `degrees` (positive clockwise).
    Drive& Arc(double radius, double degrees)
    {
        const double turn = degrees / kFPLDegreesPerRadian;
        const int n = std::max(2, static_cast<int>(std::lround(std::fabs(turn) * radius)));
        const double dh = turn / n;
        const double chord = 2.0 * radius * std::sin(std::fabs(dh) / 2.0);
        for (int i = 0; i < n; ++i) {
            heading_ += dh / 2.0;
            Step(chord);
            heading_ += dh / 2.0;
        }
        return *this;
    }
    // Turns on the spot (a kink) and goes on.
    Drive& Turn(double degrees)
    {
        heading_ += degrees / kFPLDegreesPerRadian;
        return *this;
    }
    const std::vector<ENUPoint>& Points() const { return pts_; }

private:
    void Step(double d)
    {
        pos_.east += std::sin(heading_) * d;
        pos_.north += std::cos(heading_) * d;
        pts_.push_back(pos_);
    }
    ENUPoint pos_;
    double heading_;
    std::vector<ENUPoint> pts_;
};

void LoadRecording(const std::vector<ENUPoint>& pts, size_t n)
{
    double length = 0.0;
    for (size_t i = 0; i < n; ++i) {
        _fpl_RecordedPath[i] = pts[i];
        if (i > 0)
            length += FPL_Distance2D(&pts[i - 1], &pts[i]);
    }
    _fpl_Field.RecordedPointCount = static_cast<int16_t>(n);
    _fpl_Field.RecordedLength = length;
}

// Runs the test after every recorded point from the fourth on, as the
// recording does; returns the point count at which it fired (0 if never).
size_t FirstDetection(const std::vector<ENUPoint>& pts)
{
    for (size_t n = 4; n <= pts.size(); ++n) {
        LoadRecording(pts, n);
        if (FPL_DetectUTurn())
            return n;
        EXPECT_EQ(static_cast<size_t>(_fpl_Field.RecordedPointCount), n) << "cut without a turn";
    }
    return 0;
}

class UTurnTest : public GuidanceTest
{
protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        FPL_SetPattern(ePTRN_FREEFORM);
        Geometry(6.0, 5.0);
        FPL_Lock();
    }
    void TearDown() override
    {
        FPL_ClearRecordedPath();
        FPL_Unlock();
        GuidanceTest::TearDown();
    }
    static void Geometry(double width, double turnRadius)
    {
        FPL_SetImplementGeometry(width, 0.0, 0.0, turnRadius);
    }
};

TEST_F(UTurnTest, TheSwitchStartsOnAndFollowsTheSetting)
{
    EXPECT_TRUE(FPL_AutoDetectUTurnEnabled());
    FPL_DisableAutoDetectUTurn();
    EXPECT_FALSE(FPL_AutoDetectUTurnEnabled());
    FPL_EnableAutoDetectUTurn();
    EXPECT_TRUE(FPL_AutoDetectUTurnEnabled());
}

// Turning back onto the neighbouring pass ends the pass, and what is kept
// is the pass without the turn.
TEST_F(UTurnTest, AHeadlandTurnOntoTheNextPassEndsThePassBeforeTheTurn)
{
    struct Case
    {
        const char* name;
        double width, turnRadius, arcRadius, pass;
        double clockwise;
    } cases[] = {
        {"right turn, 6 m swath", 6.0, 5.0, 3.0, 80.0, 1.0},
        {"left turn, 6 m swath", 6.0, 5.0, 3.0, 80.0, -1.0},
        {"12 m swath, 6 m turns", 12.0, 6.0, 6.0, 120.0, 1.0},
        {"short pass", 6.0, 5.0, 3.0, 15.0, 1.0},
    };
    for (const Case& c : cases) {
        Geometry(c.width, c.turnRadius);
        const std::vector<ENUPoint> pts =
            Drive({100, 200, 0}, 0.0).Straight(c.pass).Arc(c.arcRadius, 180.0 * c.clockwise).Straight(30).Points();
        const size_t fired = FirstDetection(pts);
        ASSERT_GT(fired, 0u) << c.name;
        const size_t passEnd = static_cast<size_t>(std::lround(c.pass)); // index of the last straight point
        EXPECT_GT(fired, passEnd + 2) << c.name << ": fired before the turn was made";
        const int kept = _fpl_Field.RecordedPointCount;
        EXPECT_GE(kept, 2) << c.name;
        EXPECT_LE(static_cast<size_t>(kept), passEnd + 2) << c.name << ": the turn is still in the pass";
        // Everything kept runs along the pass, and most of the pass is kept.
        for (int i = 0; i < kept; ++i)
            EXPECT_NEAR(_fpl_RecordedPath[i].east, 100.0, 0.5) << c.name << " point " << i;
        EXPECT_GT(_fpl_RecordedPath[kept - 1].north, 200.0 + c.pass - c.width) << c.name;
        double length = 0.0;
        for (int i = 1; i < kept; ++i)
            length += FPL_Distance2D(&_fpl_RecordedPath[i - 1], &_fpl_RecordedPath[i]);
        EXPECT_NEAR(_fpl_Field.RecordedLength, length, 1e-9) << c.name;
    }
}

// Driving that is not a turn back onto the next pass never ends the pass.
TEST_F(UTurnTest, OtherDrivingNeverEndsThePass)
{
    struct Case
    {
        const char* name;
        std::vector<ENUPoint> pts;
    } cases[] = {
        {"straight", Drive({0, 0, 0}, 1.0).Straight(150).Points()},
        {"gentle curve", Drive({0, 0, 0}, 0.0).Straight(40).Arc(60.0, 120.0).Straight(40).Points()},
        {"lane change",
         Drive({0, 0, 0}, 0.0).Straight(40).Arc(25.0, 30.0).Arc(25.0, -30.0).Straight(40).Points()}, // 6.7 m across
        {"sharp corner", Drive({0, 0, 0}, 0.0).Straight(40).Arc(4.0, 90.0).Straight(40).Points()},
        {"spin on the spot", Drive({0, 0, 0}, 0.0).Arc(1.0, 720.0).Points()},
        {"wide turn to a far pass", Drive({0, 0, 0}, 0.0).Straight(50).Arc(15.0, 180.0).Straight(50).Points()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstDetection(c.pts), 0u) << c.name;
    }
}

// The reversal must exceed 170 degrees.
TEST_F(UTurnTest, TheReversalMustExceed170Degrees)
{
    for (const double back : {169.5, 170.5}) {
        // North, a right-angle kink east, then a short leg back towards the
        // start at `back` degrees from north.
        std::vector<ENUPoint> pts = Drive({0, 0, 0}, 0.0).Straight(20).Turn(90).Straight(4).Points();
        const ENUPoint last = pts.back();
        const double h = back / kFPLDegreesPerRadian;
        pts.push_back({last.east + 2.0 * std::sin(h), last.north + 2.0 * std::cos(h), 0.0});
        LoadRecording(pts, pts.size());
        EXPECT_EQ(FPL_DetectUTurn(), back > 170.0) << back;
    }
}

TEST_F(UTurnTest, ShortRecordingsAreNeverATurn)
{
    // Two points.
    const std::vector<ENUPoint> two = {{0, 0, 0}, {0, 5, 0}};
    LoadRecording(two, 2);
    EXPECT_FALSE(FPL_DetectUTurn());
    EXPECT_EQ(_fpl_Field.RecordedPointCount, 2);

    // The same turn that ends a pass at a 6 m swath is no turn when the
    // whole recording is not longer than half a circle one swath across.
    const std::vector<ENUPoint> pts = Drive({0, 0, 0}, 0.0).Straight(10).Arc(3.0, 180.0).Straight(3).Points();
    double length = 0.0;
    for (size_t i = 1; i < pts.size(); ++i)
        length += FPL_Distance2D(&pts[i - 1], &pts[i]);
    Geometry(6.0, 5.0);
    LoadRecording(pts, pts.size());
    EXPECT_TRUE(FPL_DetectUTurn());
    Geometry(2.0 * length / kFPLPi + 0.01, 5.0);
    LoadRecording(pts, pts.size());
    EXPECT_FALSE(FPL_DetectUTurn());
    EXPECT_EQ(static_cast<size_t>(_fpl_Field.RecordedPointCount), pts.size());
}

} // namespace
