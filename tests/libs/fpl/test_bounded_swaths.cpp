// Straight swaths inside the innermost headland: every swath lies a whole
// number of swath widths from the A-B line, runs from A towards B and ends
// half a swath width inside the headland ring; rings far from the line
// never write past the swath table.
#include "GuidanceFixtures.h"
#include "MessageCapture.h"
#include "OffsetFixture.h"

#include "libs/fpl/patterns/FPLBoundedSwaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace fpltest;

namespace {

constexpr double kW = 10.0;

std::vector<std::string>& g_log = CapturedLog();

std::vector<ENUPoint> Outline(std::vector<ENUPoint> corners)
{
    corners.push_back(corners.front());
    return corners;
}

// Clockwise rings (north first, then east).
std::vector<ENUPoint> Rectangle(double e0, double n0, double e1, double n1)
{
    return Outline({{e0, n0, 0}, {e0, n1, 0}, {e1, n1, 0}, {e1, n0, 0}});
}

std::vector<ENUPoint> LShape()
{
    return Outline({{0, 0, 0}, {0, 200, 0}, {80, 200, 0}, {80, 80, 0}, {200, 80, 0}, {200, 0, 0}});
}

std::vector<ENUPoint> ConcaveBay()
{
    // 200 x 150 with a 60 m wide, 50 m deep bay cut into the north side.
    return Outline({{0, 0, 0}, {0, 150, 0}, {70, 150, 0}, {70, 100, 0}, {130, 100, 0}, {130, 150, 0},
                    {200, 150, 0}, {200, 0, 0}});
}

// Signed area (shoelace) of a closed ring: the even-odd inside test below
// needs no orientation, this only checks the fixtures.
bool Inside(const std::vector<ENUPoint>& ring, double e, double n)
{
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const ENUPoint& a = ring[i];
        const ENUPoint& b = ring[j];
        if ((a.north > n) != (b.north > n) && e < (b.east - a.east) * (n - a.north) / (b.north - a.north) + a.east)
            in = !in;
    }
    return in;
}

class BoundedSwathTest : public GuidanceTest
{
protected:
    void SetUp() override
    {
        GuidanceTest::SetUp();
        g_log.clear();
        FPL_SetLogHook(&RecordLog);
    }
    void TearDown() override
    {
        FPL_SetLogHook(nullptr);
        GuidanceTest::TearDown();
    }

    // The innermost of `headlands` rings holds `ring`; A and B are marked.
    void Field(const std::vector<ENUPoint>& ring, ENUPoint a, ENUPoint b, int16_t headlands = 1,
               unsigned pattern = ePTRN_HEADLAND_AB_AUTO)
    {
        ASSERT_EQ(FPL_SetPattern(pattern), static_cast<short>(pattern));
        FPL_SetImplementGeometry(kW, 0.0, 0.0, 0.0);
        FPL_SetNumberOfHeadlands(headlands);
        FPL_Lock();
        for (int i = 0; i < headlands; ++i)
            ASSERT_TRUE(FillSwath(&_fpl_HeadlandSwath[i], ring));
        FPL_Unlock();
        _fpl_Field.PointA = a;
        _fpl_Field.PointB = b;
        _fpl_Field.ABFlags = 3;
        _fpl_Field.PatternDefined = true;
        ring_ = ring;
        a_ = a;
        h_ = std::atan2(b.east - a.east, b.north - a.north);
    }

    void Generate()
    {
        FPL_Lock();
        FPL_GenerateBoundedStraightSwaths();
        FPL_Unlock();
    }

    // Present main swaths by number.
    static std::map<int, std::vector<ENUPoint>> Swaths()
    {
        std::map<int, std::vector<ENUPoint>> out;
        for (int i = 0; i < kFPLMainSwathTableSize; ++i) {
            if (_fpl_MainSwath[i].pPoint && _fpl_MainSwath[i].PointCount > 0)
                out[i - kFPLMainSwathIndexOfZero] = Points(&_fpl_MainSwath[i]);
        }
        return out;
    }

    double Across(ENUPoint p) const { return RightOfLine(a_, h_, p); }
    double Along(ENUPoint p) const
    {
        return (p.east - a_.east) * std::sin(h_) + (p.north - a_.north) * std::cos(h_);
    }

    // Facts every set must show, computed from the ring and the line only.
    void ExpectSoundSet(const std::map<int, std::vector<ENUPoint>>& set, bool numberedByDistance)
    {
        ASSERT_FALSE(set.empty());
        int expected = set.begin()->first;
        for (const auto& [number, pts] : set) {
            SCOPED_TRACE(number);
            EXPECT_EQ(number, expected++); // no gaps
            ASSERT_GE(pts.size(), 2u);
            const double x = Across(pts.front());
            for (const ENUPoint& p : pts)
                EXPECT_NEAR(Across(p), x, 1e-6); // straight, along the line
            // A whole number of swath widths from the line.
            EXPECT_NEAR(std::remainder(x, kW), 0.0, 1e-6);
            if (numberedByDistance) {
                EXPECT_NEAR(x, number * kW, 1e-6);
            }
            // Runs from A towards B.
            for (size_t i = 1; i < pts.size(); ++i)
                EXPECT_GE(Along(pts[i]), Along(pts[i - 1]) - 1e-9);
            // Ends half a swath width inside the headland ring (round the
            // ring's inside corners the shrunken ring follows an arc of
            // chords, hence the tolerance).
            EXPECT_NEAR(PolylineDistance(ring_, pts.front()), kW / 2.0, 0.05);
            EXPECT_NEAR(PolylineDistance(ring_, pts.back()), kW / 2.0, 0.05);
            EXPECT_TRUE(Inside(ring_, pts.front().east, pts.front().north));
            EXPECT_TRUE(Inside(ring_, pts.back().east, pts.back().north));
        }
        // Neighbours one swath width apart.
        for (auto it = std::next(set.begin()); it != set.end(); ++it)
            EXPECT_NEAR(Across(it->second.front()) - Across(std::prev(it)->second.front()), kW, 1e-6);
    }

    std::vector<ENUPoint> ring_;
    ENUPoint a_ = kFPLNullENU;
    double h_ = 0.0;
};

TEST_F(BoundedSwathTest, RectangleFilledFromLineThroughIt)
{
    Field(Rectangle(0, 0, 200, 150), {100, 20, 0}, {100, 120, 0});
    Generate();
    const auto set = Swaths();
    ExpectSoundSet(set, true);
    // Lines every 10 m from east 10 to 190: swaths -9..9.
    EXPECT_EQ(set.begin()->first, -9);
    EXPECT_EQ(set.rbegin()->first, 9);
    for (const auto& [number, pts] : set) {
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_NEAR(pts.front().north, 5.0, 1e-9);
        EXPECT_NEAR(pts.back().north, 145.0, 1e-9);
    }
    EXPECT_NEAR(_fpl_SwathZeroStart.east, 100.0, 1e-9);
    EXPECT_NEAR(_fpl_SwathZeroStart.north, 5.0, 1e-9);
    // The frame is not turned and the scratch ring is gone again.
    EXPECT_EQ(_fpl_ScanFlipped, 0);
    EXPECT_EQ(_fpl_HeadlandSwath[1].pPoint, nullptr);
}

TEST_F(BoundedSwathTest, ScriptedFieldsAndLineDirections)
{
    struct Case
    {
        const char* name;
        std::vector<ENUPoint> ring;
        ENUPoint a, b;
    };
    const std::vector<Case> cases = {
        {"rectangle east", Rectangle(0, 0, 200, 150), {20, 72, 0}, {180, 72, 0}},
        {"rectangle west", Rectangle(0, 0, 200, 150), {180, 72, 0}, {20, 72, 0}},
        {"L north", LShape(), {41, 10, 0}, {41, 190, 0}},
        {"L east", LShape(), {10, 40, 0}, {190, 40, 0}},
        {"L south", LShape(), {41, 190, 0}, {41, 10, 0}},
        {"bay north", ConcaveBay(), {100, 10, 0}, {100, 90, 0}},
        {"bay east", ConcaveBay(), {10, 50, 0}, {190, 50, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field(c.ring, c.a, c.b);
        Generate();
        const auto set = Swaths();
        ExpectSoundSet(set, true);
        // Every scan line that crosses the shrunken ring gave a swath: the
        // first line beyond each end lies outside it.
        const double lowX = Across(set.begin()->second.front()) - kW;
        const double highX = Across(set.rbegin()->second.front()) + kW;
        for (const ENUPoint& p : c.ring) {
            EXPECT_GT(Across(p), lowX - kW / 2.0 + 1e-9);
            EXPECT_LT(Across(p), highX + kW / 2.0 - 1e-9);
        }
    }
}

TEST_F(BoundedSwathTest, ConcaveBayGivesFourPointSwathsAcrossTheBay)
{
    Field(ConcaveBay(), {10, 51, 0}, {190, 51, 0});
    Generate();
    const auto set = Swaths();
    // The shrunken ring's bay is 10 m wider and 5 m deeper than the field's:
    // lines running east at north 101..141 cross it four times (west edge,
    // both bay walls, east edge).
    int fourPoint = 0;
    for (const auto& [number, pts] : set) {
        const double north = pts.front().north;
        if (north > 95.0) {
            ASSERT_EQ(pts.size(), 4u) << number;
            EXPECT_NEAR(pts[0].east, 5.0, 1e-9);
            EXPECT_NEAR(pts[1].east, 65.0, 1e-9);
            EXPECT_NEAR(pts[2].east, 135.0, 1e-9);
            EXPECT_NEAR(pts[3].east, 195.0, 1e-9);
            ++fourPoint;
        } else {
            EXPECT_EQ(pts.size(), 2u) << number;
        }
    }
    EXPECT_EQ(fourPoint, 5);
}

TEST_F(BoundedSwathTest, RingOnTheNegativeSideTurnsTheFrame)
{
    // The whole field lies left of a line running north at east 300.
    Field(Rectangle(0, 0, 200, 150), {300, 0, 0}, {300, 100, 0});
    Generate();
    const auto set = Swaths();
    EXPECT_EQ(_fpl_ScanFlipped, 1);
    ExpectSoundSet(set, false);
    // Negative numbers, the highest nearest the line, every swath still
    // running from A towards B.
    EXPECT_EQ(set.rbegin()->first, -1);
    EXPECT_NEAR(set.rbegin()->second.front().east, 190.0, 1e-9);
    EXPECT_NEAR(set.begin()->second.front().east, 10.0, 1e-9);
    EXPECT_NEAR(set.rbegin()->second.front().north, 5.0, 1e-9);
    // Swath 0 would start one width right of swath -1.
    EXPECT_NEAR(_fpl_SwathZeroStart.east, 200.0, 1e-9);
    EXPECT_NEAR(_fpl_SwathZeroStart.north, 5.0, 1e-9);
}

TEST_F(BoundedSwathTest, WideFieldUsesNumbersFromMinus1023To1023)
{
    Field(Rectangle(-10240, 0, 10240, 100), {0, 10, 0}, {0, 90, 0});
    Generate();
    const auto set = Swaths();
    ASSERT_EQ(set.size(), 2047u);
    EXPECT_EQ(set.begin()->first, -1023);
    EXPECT_EQ(set.rbegin()->first, 1023);
    ExpectSoundSet(set, true);
}

TEST_F(BoundedSwathTest, WideAndFarRingsStayInsideTheTable)
{
    struct Case
    {
        const char* name;
        double east0, east1; // the ring's west and east edge; the line runs north at east 0
    };
    const std::vector<Case> cases = {
        // Just over 1500 widths wide, crossed by the line near its west
        // edge: the rounded line count is one short of the lines there are.
        {"wide", -5.5, 15006.0},
        // 3000 widths to the right of the line.
        {"far", 30000.0, 30200.0},
        // Wider than the table: the lines end at the 2048th.
        {"wider than the table", -5.5, 25006.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        Field(Rectangle(c.east0, 0, c.east1, 150), {0, 0, 0}, {0, 100, 0});
        Generate();
        const auto set = Swaths();
        // Lines at whole widths strictly inside the shrunken ring, at most
        // as many as the table holds.
        const double lo = c.east0 + kW / 2.0;
        const double hi = c.east1 - kW / 2.0;
        const int firstK = static_cast<int>(std::floor(lo / kW)) + 1;
        int lastK = static_cast<int>(std::ceil(hi / kW)) - 1;
        lastK = std::min(lastK, firstK + 2047);
        ASSERT_EQ(static_cast<int>(set.size()), lastK - firstK + 1);
        EXPECT_NEAR(set.begin()->second.front().east, firstK * kW, 1e-6);
        EXPECT_NEAR(set.rbegin()->second.front().east, lastK * kW, 1e-6);
        ExpectSoundSet(set, false);
        EXPECT_GE(set.begin()->first, -1024);
        EXPECT_LE(set.rbegin()->first, 1024);
        for (int i = kFPLMainSwathsInUse; i < kFPLMainSwathTableSize; ++i)
            EXPECT_EQ(_fpl_MainSwath[i].pPoint, nullptr) << i;
        EXPECT_EQ(_fpl_HeadlandSwath[1].pPoint, nullptr);
        EXPECT_EQ(FPL_HeapFatalCode(), 0);
    }
}

TEST_F(BoundedSwathTest, NothingIsBuiltWhenPreconditionsFail)
{
    // Swath 0 present: the set exists already.
    Field(Rectangle(0, 0, 200, 150), {100, 20, 0}, {100, 120, 0});
    FPL_Lock();
    ASSERT_TRUE(FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], {{1, 2, 0}, {3, 4, 0}}));
    FPL_Unlock();
    Generate();
    auto set = Swaths();
    ASSERT_EQ(set.size(), 1u);
    EXPECT_NEAR(set.at(0).front().east, 1.0, 1e-12);

    // Line not defined.
    Field(Rectangle(0, 0, 200, 150), {100, 20, 0}, {100, 120, 0});
    _fpl_Field.PatternDefined = false;
    Generate();
    EXPECT_TRUE(Swaths().empty());

    // No headlands.
    Field(Rectangle(0, 0, 200, 150), {100, 20, 0}, {100, 120, 0}, 0);
    Generate();
    EXPECT_TRUE(Swaths().empty());
}

TEST_F(BoundedSwathTest, InnermostRingDecidesAndLookupBuildsOnDemand)
{
    // Three headlands: only the innermost ring bounds the swaths.
    ASSERT_EQ(FPL_SetPattern(ePTRN_HEADLAND_AB_AUTO), ePTRN_HEADLAND_AB_AUTO);
    FPL_SetImplementGeometry(kW, 0.0, 0.0, 0.0);
    FPL_SetNumberOfHeadlands(3);
    FPL_Lock();
    ASSERT_TRUE(FillSwath(&_fpl_HeadlandSwath[0], Rectangle(-20, -20, 220, 170)));
    ASSERT_TRUE(FillSwath(&_fpl_HeadlandSwath[1], Rectangle(-10, -10, 210, 160)));
    ASSERT_TRUE(FillSwath(&_fpl_HeadlandSwath[2], Rectangle(0, 0, 200, 150)));
    FPL_Unlock();
    _fpl_Field.PointA = {100, 20, 0};
    _fpl_Field.PointB = {100, 120, 0};
    _fpl_Field.ABFlags = 3;
    _fpl_Field.PatternDefined = true;
    ring_ = Rectangle(0, 0, 200, 150);
    a_ = _fpl_Field.PointA;
    h_ = 0.0;
    // Asking for a swath builds the whole set.
    const FPL_Swath* s = FPL_GetSwath({3, eSwathMain});
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->pPoint[0].east, 130.0, 1e-9);
    const auto set = Swaths();
    ExpectSoundSet(set, true);
    EXPECT_EQ(set.size(), 19u);
    // The outer rings are left as they were.
    EXPECT_EQ(_fpl_HeadlandSwath[0].PointCount, 5);
    EXPECT_EQ(_fpl_HeadlandSwath[3].pPoint, nullptr);
}

TEST_F(BoundedSwathTest, SegmentCrossing)
{
    const ENUPoint p = {0, 0, 0};
    const ENUPoint q = {10, 20, 0};
    const ENUPoint level = {5, 0, 0};
    struct Case
    {
        const ENUPoint* a;
        const ENUPoint* b;
        double v;
        double expected;
    };
    const std::vector<Case> cases = {
        {&p, &q, 10.0, 5.0},  {&q, &p, 10.0, 5.0}, {&p, &q, 0.0, 0.0}, {&p, &q, 20.0, 10.0},
        {&p, &q, 20.5, kFPLNullDouble}, {&p, &q, -0.1, kFPLNullDouble}, {&p, &level, 0.0, 0.0},
        {&p, &level, 1.0, kFPLNullDouble},
    };
    for (const Case& c : cases) {
        const double got = FPL_SegmentCrossingAt(c.a, c.b, c.v);
        if (FPL_IsNull(c.expected)) {
            EXPECT_TRUE(FPL_IsNull(got)) << c.v;
        } else {
            EXPECT_NEAR(got, c.expected, 1e-12) << c.v;
        }
    }
}

} // namespace
