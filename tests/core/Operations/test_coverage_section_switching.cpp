// Sections switched on and off from the look-ahead lines and their covered intervals
// (against shapely's intersection where python3-shapely is installed), the
// lead times and timers on a fake clock, and drives over stored coverage
// that a coverage layer recorded, the mask read back fix by fix.

#include "core/Bus/GPSFix.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/SectionSwitchController.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/Implement.h"
#include "core/Operations/ScanLine.h"
#include "core/Operations/SectionLayout.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "ShellCommand.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testtools::RunCommand;

const LLAPoint kOrigin{-33.86, 151.20, 40.0};
const double kKmh = 1.0 / 3.6;

class CFakeClock : public IGuidanceClock
{
public:
    qint64 NowMs() override { return m_now; }
    void Advance(qint64 ms) { m_now += ms; }

private:
    qint64 m_now = 5000;
};

SGPSData Fix(double east, double north, double heading, double kmh)
{
    SGPSData fix;
    fix.m_Position.SetENU(east, north, 0.0);
    fix.m_Heading = heading;
    fix.m_Speed = kmh;
    fix.m_GPSQuality = 2;
    return fix;
}

SCoverageEdgePair Pair(double ce, double cn, double le, double ln, double re, double rn)
{
    SCoverageEdgePair p;
    p.m_CentreEast = ce;
    p.m_CentreNorth = cn;
    p.m_CentreUp = 0.0;
    p.m_LeftEast = le;
    p.m_LeftNorth = ln;
    p.m_RightEast = re;
    p.m_RightNorth = rn;
    return p;
}

// A rectangle from (e0, n0) to (e1, n1) as a strip driven north.
CCoveragePolygon* Block(double e0, double n0, double e1, double n1)
{
    CCoveragePolygon* strip = new CCoveragePolygon();
    const double ce = (e0 + e1) / 2;
    strip->AddPair(Pair(ce, n0, e0, n0, e1, n0), false);
    strip->AddPair(Pair(ce, n1, e0, n1, e1, n1), false);
    return strip;
}

// A strip along centre points with a width, each pair square to the path.
CCoveragePolygon* Strip(const std::vector<ENUPoint>& centre, double width)
{
    CCoveragePolygon* strip = new CCoveragePolygon();
    const size_t n = centre.size();
    for (size_t i = 0; i < n; ++i) {
        const ENUPoint& a = centre[i > 0 ? i - 1 : 0];
        const ENUPoint& b = centre[i + 1 < n ? i + 1 : n - 1];
        const double h = std::atan2(b.east - a.east, b.north - a.north);
        const double dx = std::cos(h) * width / 2;
        const double dy = -std::sin(h) * width / 2;
        strip->AddPair(Pair(centre[i].east, centre[i].north, centre[i].east - dx, centre[i].north - dy,
                            centre[i].east + dx, centre[i].north + dy),
                       false);
    }
    return strip;
}

// Points of a circle, first repeated last (a closed boundary ring).
std::vector<FPL_SwathPoint> Circle(double ce, double cn, double r, int n)
{
    std::vector<FPL_SwathPoint> ring;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * (i % n) / n;
        ring.push_back(FPL_SwathPoint{ce + r * std::sin(a), cn + r * std::cos(a), 0.0, 0.0, 0.0, 0.0});
    }
    return ring;
}

std::vector<FPL_SwathPoint> Ring(const std::vector<std::pair<double, double>>& points)
{
    std::vector<FPL_SwathPoint> ring;
    for (const auto& p : points)
        ring.push_back(FPL_SwathPoint{p.first, p.second, 0.0, 0.0, 0.0, 0.0});
    ring.push_back(ring.front());
    return ring;
}

class SectionSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::make_unique<LoggedTempRoot>(8);
        FPL_ltp_set_origin(kOrigin);
        CCoverageLayer::SetEventAccess(CCoverageLayer::SEventAccess());
        CSectionSwitchController::SetBoundarySwitchQuery([] { return true; });
        m_controller.SetClock(&m_clock);
    }
    void TearDown() override
    {
        SetBoundary({});
        CSectionSwitchController::SetBoundarySwitchQuery(nullptr);
        CSectionSwitchController::SetAreaFeatureSource(nullptr);
        FPL_ltp_clear_origin();
        m_root.reset();
    }

    // The library's boundary swath, replaced under its lock.
    void SetBoundary(std::vector<FPL_SwathPoint> ring)
    {
        FPL_ScopedLock lock;
        m_boundary = std::move(ring);
        _fpl_BoundarySwath = kFPLEmptySwath;
        if (!m_boundary.empty()) {
            _fpl_BoundarySwath.PointCount = static_cast<int16_t>(m_boundary.size());
            _fpl_BoundarySwath.pPoint = m_boundary.data();
        }
    }

    void Sections(int count, double width)
    {
        m_controller.SetSectionCount(count);
        for (int i = 0; i < count; ++i)
            m_controller.SetSectionWidth(i, width);
    }

    quint32 Step(const SGPSData& fix, qint64 ms = 100)
    {
        m_clock.Advance(ms);
        m_controller.Update(fix, m_store);
        return m_controller.GetSectionOnMask();
    }

    // A layer recording with every section of its layout on (or as the
    // controller says, when driven together).
    void MakeLayer(CCoverageLayer& layer, double width, int sections)
    {
        m_implement.setSectionCount(sections);
        m_implement.setApplicationWidth(width);
        m_layout.SetSectionCount(sections);
        for (int i = 0; i < sections; ++i)
            m_layout.SetSectionWidth(i, width / sections);
        m_layout.SetSectionOnMask((1 << sections) - 1);
        layer.SetIndex(0);
        layer.SetSource(&m_layout);
        layer.SetImplement(&m_implement);
        layer.LoadAllExistingCoverage();
    }

    static void Drive(CCoverageLayer& layer, double east, double north, double heading, double length, double step)
    {
        const int n = static_cast<int>(std::lround(length / step));
        for (int i = 0; i <= n; ++i)
            layer.OnFix(Fix(east + i * step * std::sin(heading), north + i * step * std::cos(heading), heading, 10));
    }

    std::unique_ptr<LoggedTempRoot> m_root;
    CFakeClock m_clock;
    CCoverageStore m_store;
    CSectionSwitchController m_controller;
    std::vector<FPL_SwathPoint> m_boundary;
    CImplement m_implement;
    CSectionLayout m_layout;
};

} // namespace

// ---------------------------------------------------------------- lines

TEST(ScanLine, IntervalsStaySortedAndMergeWhereTheyOverlapOrTouch)
{
    struct SCase {
        std::vector<std::pair<float, float>> added;
        std::vector<std::pair<float, float>> held;
    };
    const SCase cases[] = {
        {{{0.5f, 0.6f}, {0.1f, 0.2f}}, {{0.1f, 0.2f}, {0.5f, 0.6f}}},
        {{{0.1f, 0.3f}, {0.2f, 0.4f}}, {{0.1f, 0.4f}}},
        {{{0.1f, 0.3f}, {0.3f, 0.4f}}, {{0.1f, 0.4f}}}, // touching: one stretch
        {{{0.3f, 0.4f}, {0.1f, 0.3f}, {0.6f, 0.7f}}, {{0.1f, 0.4f}, {0.6f, 0.7f}}},
        {{{0.2f, 0.9f}, {0.3f, 0.4f}}, {{0.2f, 0.9f}}},
        {{{0.4f, 0.2f}}, {{0.2f, 0.4f}}},
    };
    for (const SCase& c : cases) {
        CScanLine line;
        for (const auto& i : c.added)
            line.AddInterval(i.first, i.second);
        ASSERT_EQ(line.GetIntervalCount(), static_cast<int>(c.held.size()));
        for (size_t i = 0; i < c.held.size(); ++i) {
            EXPECT_FLOAT_EQ(line.GetIntervalStart(static_cast<int>(i)), c.held[i].first);
            EXPECT_FLOAT_EQ(line.GetIntervalEnd(static_cast<int>(i)), c.held[i].second);
        }
    }
}

TEST(ScanLine, CoveredPercentOfARange)
{
    CScanLine line;
    line.AddInterval(0.0f, 0.25f);
    line.AddInterval(0.5f, 0.75f);
    EXPECT_FLOAT_EQ(line.GetCoveredPercent(0.0f, 1.0f), 50.0f);
    EXPECT_FLOAT_EQ(line.GetCoveredPercent(0.0f, 0.25f), 100.0f);
    EXPECT_FLOAT_EQ(line.GetCoveredPercent(0.25f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(line.GetCoveredPercent(0.2f, 0.6f), 37.5f);
    EXPECT_EQ(line.GetCoveredPercent(0.3f, 0.3f), 0.0f) << "an empty range";
}

TEST(ScanLine, ManyStripsAcrossOneLineAreAllKept)
{
    // 80 strips of 0.2 m with 0.3 m gaps under a 40 m line: more than a
    // line used to hold, and the far ones must not read as free.
    CScanLine line;
    line.SetSegment(ENUPoint{0, 10, 0}, ENUPoint{40, 10, 0});
    std::vector<std::unique_ptr<CCoveragePolygon>> strips;
    for (int i = 0; i < 80; ++i) {
        strips.emplace_back(Block(i * 0.5, 0, i * 0.5 + 0.2, 20));
        line.AddCoveragePolygon(*strips.back());
    }
    ASSERT_EQ(line.GetIntervalCount(), 80);
    EXPECT_NEAR(line.GetIntervalStart(79), 39.5 / 40, 1e-6);
    EXPECT_NEAR(line.GetCoveredPercent(0.98f, 1.0f), 25.0, 1e-3) << "the last strip is seen";
    // Adjoining strips that share their edges read as one covered stretch.
    CScanLine joined;
    joined.SetSegment(ENUPoint{0, 10, 0}, ENUPoint{40, 10, 0});
    std::vector<std::unique_ptr<CCoveragePolygon>> adjoining;
    for (int i = 0; i < 40; ++i) {
        adjoining.emplace_back(Block(i * 0.5, 0, (i + 1) * 0.5, 20));
        joined.AddCoveragePolygon(*adjoining.back());
    }
    ASSERT_EQ(joined.GetIntervalCount(), 1);
    EXPECT_FLOAT_EQ(joined.GetIntervalEnd(0), 0.5f);
}

TEST(ScanLine, AFullLineBridgesRatherThanDrops)
{
    CScanLine line;
    for (int i = 0; i < CScanLine::kMaxIntervals; ++i)
        line.AddInterval(static_cast<float>(i) * 0.003f, static_cast<float>(i) * 0.003f + 0.001f);
    ASSERT_EQ(line.GetIntervalCount(), CScanLine::kMaxIntervals);
    line.AddInterval(0.9f, 0.95f);
    EXPECT_GE(line.GetCoveredPercent(0.9f, 0.95f), 99.9f) << "an interval past the last is still covered";
    EXPECT_LE(line.GetIntervalCount(), CScanLine::kMaxIntervals);
}

TEST(ScanLine, ASerpentineStripCrossingTheLineOftenIsFullyMarked)
{
    // A strip weaving across the line 50 times: about 100 crossings in one
    // polygon, more than a fixed list of 63 held.
    std::vector<ENUPoint> centre;
    for (int i = 0; i <= 500; ++i) {
        const double e = i * 0.2;
        centre.push_back(ENUPoint{e, 3.0 * std::sin(e * M_PI / 2.0 + 0.3), 0.0});
    }
    std::unique_ptr<CCoveragePolygon> strip(Strip(centre, 0.4));
    CScanLine line;
    line.SetSegment(ENUPoint{-1, 0, 0}, ENUPoint{101, 0, 0});
    line.AddCoveragePolygon(*strip);
    int crossings = 0;
    for (size_t i = 1; i < centre.size(); ++i)
        if ((centre[i - 1].north > 0) != (centre[i].north > 0))
            ++crossings;
    ASSERT_GE(crossings, 49);
    EXPECT_EQ(line.GetIntervalCount(), crossings);
    EXPECT_GT(line.GetIntervalStart(line.GetIntervalCount() - 1), 0.9f) << "the far crossings are there";
}

TEST(ScanLine, BoundsHoldTheSegmentRoundedAndGrownByOne)
{
    CScanLine line;
    line.SetSegment(ENUPoint{10.4, -3.6, 0}, ENUPoint{-2.5, 7.7, 0});
    EXPECT_EQ(line.GetBounds().GetMinX(), -3); // int(-2.0) - 1
    EXPECT_EQ(line.GetBounds().GetMaxX(), 11); // int(10.9) + 1
    EXPECT_EQ(line.GetBounds().GetMinY(), -4); // int(-3.1) - 1
    EXPECT_EQ(line.GetBounds().GetMaxY(), 9);  // int(8.2) + 1
    line.Reset();
    EXPECT_EQ(line.GetLeftEnd().east, 1e308);
    EXPECT_EQ(line.GetIntervalCount(), 0);
    std::unique_ptr<CCoveragePolygon> block(Block(-100, -100, 100, 100));
    line.AddCoveragePolygon(*block);
    EXPECT_EQ(line.GetIntervalCount(), 0) << "an unset line marks nothing";
}

TEST(ScanLine, SegmentIntersectionIncludesTheEnds)
{
    const ENUPoint a{0, 0, 0};
    const ENUPoint b{10, 0, 0};
    EXPECT_FLOAT_EQ(SegmentIntersection(a, b, ENUPoint{2.5, -1, 0}, ENUPoint{2.5, 1, 0}), 0.25f);
    EXPECT_FLOAT_EQ(SegmentIntersection(a, b, ENUPoint{10, -1, 0}, ENUPoint{10, 1, 0}), 1.0f);
    EXPECT_FLOAT_EQ(SegmentIntersection(a, b, ENUPoint{4, 0, 0}, ENUPoint{4, 3, 0}), 0.4f) << "edge ends on the line";
    EXPECT_EQ(SegmentIntersection(a, b, ENUPoint{11, -1, 0}, ENUPoint{11, 1, 0}), 1e38f);
    EXPECT_EQ(SegmentIntersection(a, b, ENUPoint{0, 1, 0}, ENUPoint{10, 1, 0}), 1e38f) << "parallel";
    EXPECT_EQ(SegmentIntersection(a, b, ENUPoint{5, 0.5, 0}, ENUPoint{5, 3, 0}), 1e38f) << "short of the line";
}

// The store looks only at the polygons filed near the line: the marks are
// those of a pass over every polygon, for strips across cell borders, on
// both sides of 0, and strips too large to file.
TEST(ScanLine, TheStoreMarksALineAsAPassOverEveryPolygonWould)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    CCoverageStore store;
    for (int i = 0; i < 3000; ++i) {
        const double e = unit(random) * 800 - 400;
        const double n = unit(random) * 800 - 400;
        const bool large = i % 500 == 0;
        const double w = large ? 300 + unit(random) * 300 : 0.5 + unit(random) * 12;
        const double h = large ? 300 + unit(random) * 300 : 0.5 + unit(random) * 25;
        store.Add(Block(e, n, e + w, n + h));
    }
    int compared = 0;
    int walkedTotal = 0;
    for (int k = 0; k < 400; ++k) {
        const double a = unit(random) * 2 * M_PI;
        const double len = k % 50 == 0 ? 900.0 : 2 + unit(random) * 40;
        const ENUPoint mid{unit(random) * 800 - 400, unit(random) * 800 - 400, 0};
        const ENUPoint left{mid.east - std::cos(a) * len / 2, mid.north + std::sin(a) * len / 2, 0};
        const ENUPoint right{mid.east + std::cos(a) * len / 2, mid.north - std::sin(a) * len / 2, 0};
        CScanLine byStore;
        byStore.SetSegment(left, right);
        walkedTotal += store.MarkLine(byStore);
        CScanLine byPass;
        byPass.SetSegment(left, right);
        store.ForEach([&byPass](CCoveragePolygon* polygon) { byPass.AddCoveragePolygon(*polygon); });
        ASSERT_EQ(byStore.GetIntervalCount(), byPass.GetIntervalCount()) << k;
        for (int i = 0; i < byPass.GetIntervalCount(); ++i) {
            EXPECT_EQ(byStore.GetIntervalStart(i), byPass.GetIntervalStart(i)) << k;
            EXPECT_EQ(byStore.GetIntervalEnd(i), byPass.GetIntervalEnd(i)) << k;
        }
        compared += byPass.GetIntervalCount() > 0;
    }
    EXPECT_GT(compared, 100) << "most lines meet some coverage";
    EXPECT_LT(walkedTotal, 400 * 100) << "far polygons are not walked";
    store.Clear();
    CScanLine line;
    line.SetSegment(ENUPoint{0, 0, 0}, ENUPoint{10, 0, 0});
    EXPECT_EQ(store.MarkLine(line), 0);
    EXPECT_EQ(line.GetIntervalCount(), 0);
}

// Random strips and lines: the covered intervals are the intersection of
// the line with the union of the strips, as shapely computes it.
TEST(ScanLine, IntervalsMatchShapelyOnRandomCoverage)
{
    const char* python = "/usr/bin/python3";
    if (std::system((std::string(python) + " -c 'import shapely' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "python3-shapely not installed";
    LoggedTempRoot root(3);
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int kCases = 60;
    std::vector<std::vector<std::pair<float, float>>> ours(kCases);
    const std::string input = root.dir() + "/cases.txt";
    std::ofstream out(input);
    out.precision(12);
    for (int c = 0; c < kCases; ++c) {
        const int count = 1 + static_cast<int>(unit(random) * 12);
        std::vector<std::unique_ptr<CCoveragePolygon>> strips;
        for (int s = 0; s < count; ++s) {
            std::vector<ENUPoint> centre;
            double e = unit(random) * 40 - 20;
            double n = unit(random) * 40 - 20;
            double h = unit(random) * 2 * M_PI;
            const int pairs = 2 + static_cast<int>(unit(random) * 4);
            for (int p = 0; p < pairs; ++p) {
                centre.push_back(ENUPoint{e, n, 0});
                const double step = 3 + unit(random) * 6;
                h += (unit(random) - 0.5) * 0.5;
                e += std::sin(h) * step;
                n += std::cos(h) * step;
            }
            strips.emplace_back(Strip(centre, 1 + unit(random) * 6));
        }
        const double a = unit(random) * 2 * M_PI;
        const double len = 5 + unit(random) * 40;
        const ENUPoint mid{unit(random) * 20 - 10, unit(random) * 20 - 10, 0};
        const ENUPoint left{mid.east - std::cos(a) * len / 2, mid.north + std::sin(a) * len / 2, 0};
        const ENUPoint right{mid.east + std::cos(a) * len / 2, mid.north - std::sin(a) * len / 2, 0};
        CScanLine line;
        line.SetSegment(left, right);
        out << "LINE " << left.east << " " << left.north << " " << right.east << " " << right.north << "\n";
        for (const auto& strip : strips) {
            line.AddCoveragePolygon(*strip);
            out << "POLY";
            for (int v = 0; v < strip->GetVertexCount(); ++v)
                out << " " << strip->GetVertex(v).east << " " << strip->GetVertex(v).north;
            out << "\n";
        }
        out << "END\n";
        for (int i = 0; i < line.GetIntervalCount(); ++i)
            ours[c].emplace_back(line.GetIntervalStart(i), line.GetIntervalEnd(i));
    }
    out.close();
    const std::string script = root.dir() + "/oracle.py";
    std::ofstream py(script);
    py << "import sys\n"
          "from shapely.geometry import LineString, Polygon, Point\n"
          "from shapely.ops import unary_union\n"
          "line=None; polys=[]\n"
          "for raw in open(sys.argv[1]):\n"
          "  f=raw.split()\n"
          "  if f[0]=='LINE': line=[float(x) for x in f[1:]]; polys=[]\n"
          "  elif f[0]=='POLY':\n"
          "    v=[float(x) for x in f[1:]]\n"
          "    polys.append(Polygon(list(zip(v[0::2],v[1::2]))))\n"
          "  else:\n"
          "    a=Point(line[0],line[1]); L=LineString([(line[0],line[1]),(line[2],line[3])])\n"
          "    g=L.intersection(unary_union(polys))\n"
          "    parts=[g] if g.geom_type=='LineString' else [p for p in getattr(g,'geoms',[]) if p.geom_type=='LineString']\n"
          "    iv=sorted(sorted((L.project(Point(c))/L.length) for c in (p.coords[0],p.coords[-1])) for p in parts if p.length>0)\n"
          "    merged=[]\n"
          "    for s,e in iv:\n"
          "      if merged and s<=merged[-1][1]+1e-9: merged[-1][1]=max(merged[-1][1],e)\n"
          "      else: merged.append([s,e])\n"
          "    print(' '.join('%.7f %.7f'%(s,e) for s,e in merged))\n";
    py.close();
    std::istringstream answers(RunCommand(std::string(python) + " " + script + " " + input));
    std::string row;
    int c = 0;
    int nonEmpty = 0;
    while (std::getline(answers, row) && c < kCases) {
        std::istringstream fields(row);
        std::vector<std::pair<float, float>> theirs;
        double s = 0;
        double e = 0;
        while (fields >> s >> e)
            theirs.emplace_back(static_cast<float>(s), static_cast<float>(e));
        ASSERT_EQ(ours[c].size(), theirs.size()) << "case " << c << ": " << row;
        for (size_t i = 0; i < theirs.size(); ++i) {
            EXPECT_NEAR(ours[c][i].first, theirs[i].first, 2e-5) << "case " << c << " interval " << i;
            EXPECT_NEAR(ours[c][i].second, theirs[i].second, 2e-5) << "case " << c << " interval " << i;
        }
        nonEmpty += theirs.empty() ? 0 : 1;
        ++c;
    }
    EXPECT_EQ(c, kCases) << "the oracle answered every case";
    EXPECT_GT(nonEmpty, kCases / 3) << "the random lines meet coverage often enough to mean something";
}

// ---------------------------------------------------------------- timing

TEST_F(SectionSwitchTest, LeadTimesFollowSpeedLatenciesAndOverlaps)
{
    m_controller.SetValveLatencies(1.0, 0.5);
    m_controller.SetOverlapDistances(1.0, 0.0);
    Step(Fix(0, 0, 0, 10));
    const SSectionLeadTimes& t = m_controller.GetLeadTimes();
    const double v = 10 * 0.2777777777777778;
    const double tOn = 1.0 + 1.0 / v;
    const double tOff = 0.5 - 0.0 / v;
    const double tLook = std::max(tOn, tOff) + 0.2;
    EXPECT_NEAR(t.onTime, 1.36, 1e-12);
    EXPECT_NEAR(t.offTime, 0.5, 1e-12);
    EXPECT_NEAR(t.lookAheadTime, 1.56, 1e-12);
    EXPECT_NEAR(t.lookAheadDistance, 4.333333333, 1e-6);
    EXPECT_EQ(t.onIn, static_cast<int>((tLook - tOn) * 1000));
    EXPECT_EQ(t.offIn, static_cast<int>((tLook - tOff) * 1000));
    EXPECT_EQ(t.onIn, 199) << "truncation loses a millisecond";
    EXPECT_EQ(t.offIn, 1059);
    // The coverage line lies L ahead, the current line through the fix.
    const CScanLine& ahead = m_controller.GetCoverageLine();
    EXPECT_NEAR((ahead.GetLeftEnd().north + ahead.GetRightEnd().north) / 2, 4.333333333, 1e-6);
    EXPECT_NEAR(ahead.GetRightEnd().east - ahead.GetLeftEnd().east, 1.0, 1e-12) << "one section of 1 m";
    EXPECT_NEAR(m_controller.GetCurrentLine().GetLeftEnd().north, 0.0, 1e-12);

    m_controller.SetValveLatencies(0.0, 0.0);
    m_controller.SetOverlapDistances(0.0, 0.0);
    Step(Fix(0, 0, 0, 10));
    EXPECT_NEAR(m_controller.GetLeadTimes().lookAheadTime, 0.2, 1e-12);
    EXPECT_EQ(m_controller.GetLeadTimes().onIn, 200);
    EXPECT_EQ(m_controller.GetLeadTimes().offIn, 200);
}

TEST_F(SectionSwitchTest, LineEndsAreSquareToTheHeading)
{
    Sections(2, 3.0);
    struct SCase {
        double heading;
        ENUPoint left;
        ENUPoint right;
    };
    const SCase cases[] = {
        {0.0, {7, 20, 1}, {13, 20, 1}},
        {M_PI / 2, {10, 23, 1}, {10, 17, 1}},
        {M_PI, {13, 20, 1}, {7, 20, 1}},
    };
    for (const SCase& c : cases) {
        ENUPoint left{};
        ENUPoint right{};
        m_controller.GetLineEnds(ENUPoint{10, 20, 1}, c.heading, left, right);
        EXPECT_NEAR(left.east, c.left.east, 1e-9) << c.heading;
        EXPECT_NEAR(left.north, c.left.north, 1e-9) << c.heading;
        EXPECT_NEAR(right.east, c.right.east, 1e-9) << c.heading;
        EXPECT_NEAR(right.north, c.right.north, 1e-9) << c.heading;
        EXPECT_EQ(left.up, 1.0);
    }
    EXPECT_DOUBLE_EQ(m_controller.GetTotalWidth(), 6.0);
}

TEST_F(SectionSwitchTest, ASectionThatBecomesWantedIsOnAfterItsWait)
{
    Sections(1, 4.0);
    m_store.Add(Block(-10, 0, 10, 10)); // covered from 0 to 10 m north
    // At rest on the coverage ahead, long enough for the off wait to pass.
    for (int i = 0; i < 5; ++i)
        Step(Fix(0, 5, 0, 10));
    ASSERT_EQ(m_controller.GetSectionOnMask() & 1u, 0u);
    // Free ground ahead: 200 ms of fixes before the section is on.
    EXPECT_EQ(Step(Fix(0, 30, 0, 10)) & 1u, 0u) << "after 100 ms";
    EXPECT_EQ(Step(Fix(0, 30, 0, 10)) & 1u, 1u) << "after 200 ms";
}

TEST_F(SectionSwitchTest, APendingWaitIsCutWhenTheLeadTimeShrinks)
{
    Sections(1, 4.0);
    m_store.Add(Block(-10, 0, 10, 40));
    m_controller.SetValveLatencies(0.6, 1.9); // onIn 1500 ms
    for (int i = 0; i < 3; ++i)
        Step(Fix(0, 5, 0, 10));
    ASSERT_EQ(m_controller.GetSectionOnMask() & 1u, 0u);
    EXPECT_EQ(m_controller.GetOnTimer(0), 1500);
    Step(Fix(0, 60, 0, 10));
    EXPECT_EQ(m_controller.GetOnTimer(0), 1400);
    m_controller.SetValveLatencies(0.6, 0.8); // onIn 400 ms
    Step(Fix(0, 60, 0, 10));
    EXPECT_EQ(m_controller.GetLeadTimes().onIn, 400);
    EXPECT_EQ(m_controller.GetOnTimer(0), 400) << "cut to the new wait, not 1300";
    EXPECT_EQ(m_controller.GetSectionOnMask() & 1u, 0u);
    Step(Fix(0, 60, 0, 10), 400);
    EXPECT_EQ(m_controller.GetSectionOnMask() & 1u, 1u);
}

TEST_F(SectionSwitchTest, StoppedOrWithoutSpeedEverySectionIsOff)
{
    Sections(3, 2.0);
    ASSERT_EQ(Step(Fix(0, 0, 0, 10)), 0xFFFFFFFFu);
    const double speeds[] = {0.005 / kKmh, -0.005 / kKmh, 0.0, 1e308, NAN, INFINITY};
    for (double kmh : speeds) {
        Step(Fix(0, 0, 0, 10));
        EXPECT_EQ(Step(Fix(0, 0, 0, kmh)), 0u) << kmh;
    }
    // An unset heading or a fix without a position gives no look-ahead either.
    EXPECT_EQ(Step(Fix(0, 0, 1e308, 10)), 0u);
    SGPSData unplaced = Fix(0, 0, 0, 10);
    unplaced.m_Position.Clear();
    EXPECT_EQ(Step(unplaced), 0u);
    EXPECT_NEAR(m_controller.GetLeadTimes().lookAheadTime, 0.2, 1e-12) << "left from the last moving fix";
}

TEST_F(SectionSwitchTest, AfterAStopPendingWaitsExpireAtOnce)
{
    Sections(1, 4.0);
    m_store.Add(Block(-10, 0, 10, 40));
    m_controller.SetValveLatencies(1.0, 0.0); // onIn 200, offIn 1200 ms
    for (int i = 0; i < 3; ++i)
        Step(Fix(0, 5, 0, 10));
    ASSERT_EQ(m_controller.GetSectionOnMask() & 1u, 0u);
    Step(Fix(0, 60, 0, 10));
    ASSERT_GT(m_controller.GetOnTimer(0), 0) << "waiting to switch on";
    // A stop of 5 s: nothing on, the wait untouched.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Step(Fix(0, 60, 0, 0.0)), 0u);
    EXPECT_GT(m_controller.GetOnTimer(0), 0);
    // Moving again, the wait was measured over the stop.
    EXPECT_EQ(Step(Fix(0, 60, 0, 10)) & 1u, 1u);
}

TEST_F(SectionSwitchTest, MaskBitsOfThreeSectionsOverFreeAndCoveredGround)
{
    Sections(3, 2.0);
    EXPECT_EQ(Step(Fix(0, -50, 0, 10)), 0xFFFFFFFFu) << "bits 0-2 on, 3-31 set";
    m_store.Add(Block(-20, 0, 20, 40));
    for (int i = 0; i < 3; ++i)
        Step(Fix(0, 10, 0, 10));
    EXPECT_EQ(m_controller.GetSectionOnMask(), 0xFFFFFFF8u) << "bits 3-31 stay set";
}

TEST_F(SectionSwitchTest, ASectionOfNoWidthIsAlwaysOn)
{
    m_controller.SetSectionCount(3);
    m_controller.SetSectionWidth(0, 2.0);
    m_controller.SetSectionWidth(1, 0.0);
    m_controller.SetSectionWidth(2, 2.0);
    m_store.Add(Block(-20, 0, 20, 40));
    SetBoundary(Ring({{-100, 30}, {100, 30}, {100, 200}, {-100, 200}})); // all of it outside
    for (int i = 0; i < 4; ++i)
        Step(Fix(0, 10, 0, 10));
    EXPECT_EQ(m_controller.GetSectionOnMask() & 7u, 2u);
    // Out-of-range settings change nothing.
    m_controller.SetSectionWidth(32, 5.0);
    m_controller.SetSectionWidth(-1, 5.0);
    EXPECT_DOUBLE_EQ(m_controller.GetTotalWidth(), 4.0);
    m_controller.SetSectionCount(40);
    EXPECT_EQ(m_controller.GetSectionCount(), 32);
}

TEST_F(SectionSwitchTest, APolygonHoldingTheWholeLineCoversItUnlessTheThresholdIsAHundred)
{
    Sections(2, 3.0);
    m_store.Add(Block(-50, -50, 50, 50));
    struct SCase {
        double threshold;
        bool covered;
    };
    const SCase cases[] = {{0.1, true}, {50.0, true}, {99.9, true}, {100.0, false}, {120.0, false}};
    for (const SCase& c : cases) {
        CSectionSwitchController controller;
        CFakeClock clock;
        controller.SetClock(&clock);
        controller.SetSectionCount(2);
        controller.SetSectionWidth(0, 3.0);
        controller.SetSectionWidth(1, 3.0);
        controller.SetCoverageThreshold(c.threshold);
        for (int i = 0; i < 4; ++i) {
            clock.Advance(100);
            controller.Update(Fix(0, 0, 0.3, 10), m_store);
        }
        const CScanLine& line = controller.GetCoverageLine();
        ASSERT_EQ(line.GetIntervalCount(), 1);
        EXPECT_EQ(line.GetIntervalStart(0), 0.0f);
        EXPECT_EQ(line.GetIntervalEnd(0), 1.0f);
        EXPECT_EQ(controller.GetSectionOnMask() & 3u, c.covered ? 0u : 3u) << c.threshold;
    }
}

TEST_F(SectionSwitchTest, ABoundaryUnderTheBoomTurnsTheOuterSectionsOffAtOnce)
{
    // Four sections of 1 m heading north at east 0: the boom spans -2..2.
    // The field lies east of the boundary edge; the offset moves that edge.
    struct SCase {
        double edge;
        quint32 on;
    };
    const SCase cases[] = {
        {0.0, 0xCu},     // through the middle: sections 0 and 1 are outside
        {0.0005, 0xCu},  // 0.05 % of section 2 outside: still on
        {0.002, 0x8u},   // 0.2 % of section 2 outside: off
        {-1.5, 0xEu},    // half of section 0 outside
        {-2.5, 0xFu},    // all inside
    };
    for (const SCase& c : cases) {
        CSectionSwitchController controller;
        CFakeClock clock;
        controller.SetClock(&clock);
        controller.SetSectionCount(4);
        for (int i = 0; i < 4; ++i)
            controller.SetSectionWidth(i, 1.0);
        controller.SetValveLatencies(2.0, 0.0); // offIn 2200 ms: only the forced switch acts at once
        SetBoundary(Ring({{-10, -100}, {-10, 100}, {100, 100}, {100, -100}}));
        for (int i = 0; i < 3; ++i) {
            clock.Advance(100);
            controller.Update(Fix(0, 0, 0, 10), m_store);
        }
        ASSERT_EQ(controller.GetSectionOnMask() & 0xFu, 0xFu);
        SetBoundary(Ring({{c.edge, -100}, {c.edge, 100}, {100, 100}, {100, -100}}));
        clock.Advance(100);
        controller.Update(Fix(0, 0, 0, 10), m_store);
        EXPECT_EQ(controller.GetSectionOnMask() & 0xFu, c.on) << c.edge;
        const int offIn = controller.GetLeadTimes().offIn;
        EXPECT_EQ(offIn, 2200);
        EXPECT_EQ(controller.GetOffTimer(0), (c.on & 1u) ? offIn : offIn - 100)
            << "forcing a section off leaves its wait running " << c.edge;
    }
    SetBoundary(Ring({{0.0, -100}, {0.0, 100}, {100, 100}, {100, -100}}));
    // With the boundaries switched off the field's edge is not looked at.
    CSectionSwitchController::SetBoundarySwitchQuery([] { return false; });
    CSectionSwitchController controller;
    controller.SetClock(&m_clock);
    controller.SetSectionCount(4);
    for (int i = 0; i < 4; ++i)
        controller.SetSectionWidth(i, 1.0);
    m_clock.Advance(100);
    controller.Update(Fix(0, 0, 0, 10), m_store);
    EXPECT_EQ(controller.GetSectionOnMask() & 0xFu, 0xFu);
}

TEST_F(SectionSwitchTest, NonProductiveAreasAheadTurnSectionsOff)
{
    Sections(4, 1.0);
    std::vector<ENUPoint> pond{{0.5, 5, 0}, {10, 5, 0}, {10, 15, 0}, {0.5, 15, 0}};
    CSectionSwitchController::SetAreaFeatureSource([pond](std::vector<std::vector<ENUPoint>>& out) {
        out.assign(1, pond);
    });
    // The area ahead covers the right half of section 2 and all of section 3.
    for (int i = 0; i < 4; ++i)
        Step(Fix(0, 4.8, 0, 10));
    EXPECT_EQ(m_controller.GetSectionOnMask() & 0xFu, 0x3u);
    EXPECT_EQ(Step(Fix(0, 20, 0, 10)) & 0xFu, 0x3u) << "past it, waiting";
    EXPECT_EQ(Step(Fix(0, 20, 0, 10)) & 0xFu, 0xFu) << "past it, on";
    // Standing on it, the sections over it go off at once, their waits aside.
    EXPECT_EQ(Step(Fix(0, 10, 0, 10)) & 0xFu, 0x3u) << "forced off at the boom";
    EXPECT_GT(m_controller.GetOffTimer(3), 0);
    // Without a source of area features nothing is marked.
    CSectionSwitchController::SetAreaFeatureSource(nullptr);
    EXPECT_EQ(Step(Fix(0, 10, 0, 10)) & 0xFu, 0xFu);
}

// ---------------------------------------------------------------- drives


TEST_F(SectionSwitchTest, OnAndOffEdgesFallWithinOneFixOfTravelAtEverySpeed)
{
    // Old coverage, recorded by a layer 40 m wide driven from 50 to 80 m north.
    CCoverageLayer layer;
    MakeLayer(layer, 40.0, 1);
    Drive(layer, 0.0, 50.0, 0.0, 30.0, 0.5);
    layer.CloseStrips();
    CCoverageStore& store = *layer.GetCoverageStore();
    ASSERT_GT(store.GetCount(), 0);
    const double near = 50.0;
    const double far = 80.0;
    const double speeds[] = {5, 10, 25, 40};
    for (double kmh : speeds) {
        CSectionSwitchController controller;
        CFakeClock clock;
        controller.SetClock(&clock);
        controller.SetSectionCount(3);
        for (int i = 0; i < 3; ++i)
            controller.SetSectionWidth(i, 4.0);
        controller.SetValveLatencies(0.8, 0.4);
        controller.SetOverlapDistances(0.5, 0.3);
        const double v = kmh * kKmh;
        const double d = v * 0.1;
        double offCommand = 1e9;
        double onCommand = 1e9;
        int toggles = 0;
        quint32 last = 0x7;
        for (double north = 0.0; north < 130.0; north += d) {
            clock.Advance(100);
            controller.Update(Fix(0, north, 0, kmh), store);
            const quint32 mask = controller.GetSectionOnMask() & 0x7;
            ASSERT_TRUE(mask == 0 || mask == 7) << "all three sections switch together " << kmh << " " << north;
            if (mask != last) {
                ++toggles;
                (mask ? onCommand : offCommand) = north;
            }
            last = mask;
        }
        const double tOff = 0.4 - 0.3 / v;
        const double tOn = 0.8 + 0.5 / v;
        EXPECT_EQ(toggles, 2) << kmh;
        // The valve then closes where the boom has run the off overlap into
        // the old coverage, and opens the on overlap short of its far edge.
        EXPECT_NEAR(offCommand + v * 0.4, near + 0.3, d + 1e-6) << kmh;
        EXPECT_NEAR(offCommand, near - v * tOff, d + 1e-6) << kmh;
        EXPECT_NEAR(onCommand + v * 0.8, far - 0.5, d + 1e-6) << kmh;
        EXPECT_NEAR(onCommand, far - v * tOn, d + 1e-6) << kmh;
    }
}

// Into a field and out of it again, heading north at east 0 with four
// sections of 3 m, an on latency of 1 s and the default on overlap of 1 m:
// each section must open where it does at the far edge of old coverage,
// its lead ahead of the boundary (so that it applies from the on overlap
// short of it), not only once the boom itself is inside; and close as
// before, its off lead short of the far boundary. The field's near edge is
// square to the path or slanted across it; a slanted edge reaches each
// section's ground at its own spot, the farther corner of the section last.
TEST_F(SectionSwitchTest, SectionsEnterAFieldAtTheirLeadAndLeaveItAtTheirOffLead)
{
    struct SCase {
        double kmh;
        double slant; // degrees of the near edge from square to the path
    };
    const SCase cases[] = {{5, 0}, {20, 0}, {40, 0}, {5, 30}, {20, 30}, {40, 30}, {20, -45}};
    const double onLatency = 1.0, offLatency = 0.5, onOverlap = 1.0, offOverlap = 0.0;
    const double nearEdge = 50.0, farEdge = 400.0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kmh << " km/h, edge slanted " << c.slant << " degrees");
        const double tanSlant = std::tan(c.slant * M_PI / 180.0);
        // The near edge runs through (0, nearEdge) at the slant.
        SetBoundary(Ring({{-100, nearEdge - 100 * tanSlant}, {-100, farEdge}, {100, farEdge}, {100, nearEdge + 100 * tanSlant}}));
        CSectionSwitchController controller;
        CFakeClock clock;
        controller.SetClock(&clock);
        controller.SetSectionCount(4);
        for (int i = 0; i < 4; ++i)
            controller.SetSectionWidth(i, 3.0);
        controller.SetValveLatencies(onLatency, offLatency);
        controller.SetOverlapDistances(onOverlap, offOverlap);
        const double v = c.kmh * kKmh;
        const double d = v * 0.1; // a fix every 100 ms
        double onAt[4] = {1e9, 1e9, 1e9, 1e9};
        double offAt[4] = {1e9, 1e9, 1e9, 1e9};
        quint32 last = 0;
        for (double north = 0.0; north < farEdge + 50.0; north += d) {
            clock.Advance(100);
            controller.Update(Fix(0, north, 0, c.kmh), m_store);
            const quint32 mask = controller.GetSectionOnMask() & 0xF;
            for (int i = 0; i < 4; ++i) {
                const quint32 bit = 1u << i;
                if ((mask & bit) && !(last & bit) && onAt[i] > 1e8)
                    onAt[i] = north;
                if (!(mask & bit) && (last & bit))
                    offAt[i] = north;
            }
            last = mask;
        }
        for (int i = 0; i < 4; ++i) {
            // Section 0 is the leftmost (west): east -6 .. -3 and so on.
            const double west = -6.0 + 3.0 * i, east = west + 3.0;
            const double entered = nearEdge + std::max(west * tanSlant, east * tanSlant);
            ASSERT_LT(onAt[i], 1e8) << "section " << i << " never opened";
            // The valve opens one latency after the command: the on overlap
            // short of where all of the section's ground is inside.
            EXPECT_NEAR(onAt[i] + v * onLatency, entered - onOverlap, d + 1e-6) << "section " << i;
            EXPECT_NEAR(offAt[i] + v * offLatency, farEdge + offOverlap, d + 1e-6) << "section " << i;
            std::printf("[ figure ] %4.0f km/h, edge %+3.0f deg, section %d: opens %+.2f m, closes %+.2f m from "
                        "the ideal spot\n",
                        c.kmh, c.slant, i, onAt[i] + v * onLatency - (entered - onOverlap),
                        offAt[i] + v * offLatency - (farEdge + offOverlap));
        }
    }
}

// Leaving a non-productive area the same way: the sections over it open at
// their lead before the boom has left it.
TEST_F(SectionSwitchTest, SectionsLeavingANonProductiveAreaOpenAtTheirLead)
{
    Sections(2, 3.0);
    m_controller.SetValveLatencies(1.0, 0.0);
    m_controller.SetOverlapDistances(0.0, 0.0);
    const std::vector<ENUPoint> pond{{-10, 20, 0}, {10, 20, 0}, {10, 60, 0}, {-10, 60, 0}};
    CSectionSwitchController::SetAreaFeatureSource([pond](std::vector<std::vector<ENUPoint>>& out) {
        out.assign(1, pond);
    });
    const double kmh = 18.0;
    const double v = kmh * kKmh;
    const double d = v * 0.1;
    double onAt = 1e9;
    quint32 last = 0x3;
    for (double north = 0.0; north < 100.0; north += d) {
        const quint32 mask = Step(Fix(0, north, 0, kmh)) & 0x3;
        if (mask == 0x3 && last != 0x3 && north > 30.0)
            onAt = north;
        last = mask;
    }
    ASSERT_LT(onAt, 1e8);
    EXPECT_NEAR(onAt + v * 1.0, 60.0, d + 1e-6) << "applying from the area's far edge";
    EXPECT_LT(onAt, 60.0) << "while the boom is still over the area";
}

TEST_F(SectionSwitchTest, CrossingASlitOfOldCoverage)
{
    // A 6 m slit of old coverage across the path, recorded east to west.
    CCoverageLayer layer;
    MakeLayer(layer, 6.0, 2);
    Drive(layer, 30.0, 40.0, 3 * M_PI / 2, 60.0, 0.5);
    layer.CloseStrips();
    CCoverageStore& store = *layer.GetCoverageStore();
    ASSERT_GT(store.GetCount(), 1) << "the slit is several stored strips";
    Sections(4, 3.0);
    m_controller.SetValveLatencies(0.6, 0.3);
    const double kmh = 12.0;
    const double v = kmh * kKmh;
    const double d = v * 0.1;
    std::vector<std::pair<double, quint32>> changes;
    quint32 last = 0xF;
    for (double north = 0.0; north < 70.0; north += d) {
        m_clock.Advance(100);
        m_controller.Update(Fix(1.0, north, 0, kmh), store);
        const quint32 mask = m_controller.GetSectionOnMask() & 0xF;
        if (mask != last)
            changes.emplace_back(north, mask);
        last = mask;
    }
    ASSERT_EQ(changes.size(), 2u) << "off before the slit, on after it";
    EXPECT_EQ(changes[0].second, 0u);
    EXPECT_EQ(changes[1].second, 0xFu);
    EXPECT_NEAR(changes[0].first + v * 0.3, 37.0, d + 1e-6) << "closed at the slit's near edge";
    EXPECT_NEAR(changes[1].first + v * 0.6, 43.0, d + 1e-6) << "open at its far edge";
}

TEST_F(SectionSwitchTest, TurningBackBesideTheLastPassSwitchesTheOverlappingHalfOff)
{
    // The controller's mask drives the layout the layer records, as on the
    // machine: up 0..100 north at east 0, a turn, and back south at east 6
    // with the boom of 12 m half over the first pass.
    CCoverageLayer layer;
    MakeLayer(layer, 12.0, 4);
    Sections(4, 3.0);
    m_controller.SetValveLatencies(0.3, 0.2);
    const double kmh = 10.0;
    const double d = kmh * kKmh * 0.1;
    std::vector<SGPSData> fixes;
    for (double north = 0.0; north < 100.0; north += d)
        fixes.push_back(Fix(0, north, 0, kmh));
    const double r = 3.0;
    for (double a = 0.0; a < M_PI; a += d / r)
        fixes.push_back(Fix(r - r * std::cos(a), 100 + r * std::sin(a), a, kmh));
    const size_t backStart = fixes.size();
    const size_t upCount = static_cast<size_t>(100.0 / d);
    for (double north = 100.0; north > 0.0; north -= d)
        fixes.push_back(Fix(6.0, north, M_PI, kmh));
    std::vector<quint32> masks;
    for (const SGPSData& fix : fixes) {
        m_clock.Advance(100);
        m_controller.Update(fix, *layer.GetCoverageStore());
        const quint32 mask = m_controller.GetSectionOnMask() & 0xF;
        m_layout.SetSectionOnMask(static_cast<int>(mask));
        layer.OnFix(fix);
        masks.push_back(mask);
    }
    for (size_t i = 10; i < upCount - 10; ++i)
        ASSERT_EQ(masks[i], 0xFu) << "fresh ground on the way up, fix " << i;
    // Heading south the leftmost section is the easternmost: sections 0
    // and 1 run over fresh ground east of 6 m, 2 and 3 over the first pass.
    int steady = 0;
    for (size_t i = backStart; i < fixes.size(); ++i) {
        const double north = fixes[i].m_Position.GetENU().north;
        if (north > 80.0 || north < 20.0)
            continue;
        EXPECT_EQ(masks[i], 0x3u) << "north " << north;
        ++steady;
    }
    EXPECT_GT(steady, 150);
}

TEST_F(SectionSwitchTest, ASliverAroundTheThresholdDoesNotMakeASectionFlicker)
{
    // The minimum threshold (0.1 % of a 3 m section, 3 mm) with the edge of
    // an old pass that wanders 2 cm either side of the section's left edge
    // from one fix to the next.
    Sections(2, 3.0);
    m_controller.SetCoverageThreshold(0.1);
    const double kmh = 10.0;
    const double d = kmh * kKmh * 0.1;
    const double edge = -3.0; // the boom's left end heading north at east 0
    CCoveragePolygon* wandering = new CCoveragePolygon();
    for (int i = 0; i <= 400; ++i) {
        const double north = i * d;
        const double right = edge + ((i % 2) ? 0.02 : -0.02);
        wandering->AddPair(Pair((right - 20) / 2, north, -20, north, right, north), false);
    }
    m_store.Add(wandering);
    int toggles = 0;
    quint32 last = 0x3;
    for (int k = 0; k < 300; ++k) {
        m_clock.Advance(100);
        m_controller.Update(Fix(0, k * d, 0, kmh), m_store);
        const quint32 mask = m_controller.GetSectionOnMask() & 0x3;
        toggles += mask != last;
        last = mask;
    }
    EXPECT_EQ(toggles, 0) << "a wish that changes every fix never outlasts the wait";
    EXPECT_EQ(last, 0x3u);

    // Held steady, 2 cm is over the threshold and 2 mm under it.
    const double overlaps[] = {0.02, 0.002};
    for (double overlap : overlaps) {
        CCoverageStore store;
        store.Add(Block(-20, 0, edge + overlap, 100));
        CSectionSwitchController controller;
        CFakeClock clock;
        controller.SetClock(&clock);
        controller.SetSectionCount(2);
        controller.SetSectionWidth(0, 3.0);
        controller.SetSectionWidth(1, 3.0);
        for (int k = 0; k < 10; ++k) {
            clock.Advance(100);
            controller.Update(Fix(0, 20 + k * d, 0, kmh), store);
        }
        EXPECT_EQ(controller.GetSectionOnMask() & 0x3u, overlap > 0.003 ? 0x2u : 0x3u) << overlap;
    }
}

TEST_F(SectionSwitchTest, TheOuterSectionKeepsItsStateAlongACurvedBoundary)
{
    // Circling inside a round field of 50 m radius, many-sided, the boom's
    // outer end 1 m inside it, or with the outer section 0.5 m across it.
    Sections(4, 3.0);
    m_controller.SetValveLatencies(0.5, 0.3);
    SetBoundary(Circle(0, 0, 50, 180));
    struct SCase {
        double outerEnd; // radius of the boom's outer end
        quint32 steady;
    };
    const SCase cases[] = {{49.0, 0xFu}, {50.5, 0xEu}};
    for (const SCase& c : cases) {
        const double centreRadius = c.outerEnd - 6.0;
        const double kmh = 10.0;
        const double step = kmh * kKmh * 0.1 / centreRadius;
        int toggles = 0;
        quint32 last = 0;
        // Clockwise: heading = angle + 90 degrees, the outer (left) side
        // away from the centre.
        for (int k = 0; k < 400; ++k) {
            const double a = k * step;
            const quint32 mask = Step(Fix(centreRadius * std::sin(a), centreRadius * std::cos(a), a + M_PI / 2, kmh));
            if (k > 20 && (mask & 0xF) != last)
                ++toggles;
            last = mask & 0xF;
        }
        EXPECT_EQ(toggles, 0) << c.outerEnd;
        EXPECT_EQ(last, c.steady) << c.outerEnd;
    }
}

// ---------------------------------------------------------------- threads

TEST_F(SectionSwitchTest, TheBoundaryIsReadUnderTheLibraryLockWhileAnotherThreadReplacesIt)
{
    Sections(4, 1.0);
    // Two boundaries, each leaving sections 0 and 1 outside, one by a narrow
    // margin: a torn read gives another mask.
    std::vector<FPL_SwathPoint> a = Ring({{0.0, -100}, {0.0, 100}, {100, 100}, {100, -100}});
    std::vector<FPL_SwathPoint> b = Ring({{-0.001, -100}, {-0.001, 100}, {50, 100}, {50, -100}});
    SetBoundary(a);
    std::atomic<bool> done{false};
    std::thread replacer([&] {
        std::vector<FPL_SwathPoint> own[2] = {a, b};
        int k = 0;
        while (!done.load()) {
            {
                FPL_ScopedLock lock;
                std::vector<FPL_SwathPoint>& next = own[++k % 2];
                _fpl_BoundarySwath.pPoint = next.data();
                _fpl_BoundarySwath.PointCount = static_cast<int16_t>(next.size());
            }
            // Paced, so the lock (which its waiters poll) is not held all the time.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    bool allAsExpected = true;
    for (int i = 0; i < 500; ++i) {
        m_clock.Advance(100);
        m_controller.Update(Fix(0, 0, 0, 10), m_store);
        allAsExpected = allAsExpected && (m_controller.GetSectionOnMask() & 0xF) == 0xCu;
    }
    done.store(true);
    replacer.join();
    SetBoundary(a);
    EXPECT_TRUE(allAsExpected);
}

TEST_F(SectionSwitchTest, TheStoreMayGrowWhileTheControllerReadsIt)
{
    CCoverageLayer layer;
    MakeLayer(layer, 12.0, 4);
    Sections(4, 3.0);
    std::atomic<bool> done{false};
    std::thread recorder([&] {
        double north = -200.0;
        while (!done.load()) {
            layer.OnFix(Fix(100.0, north, 0, 10));
            north += 0.5;
        }
    });
    // Until the recorder has stored a few strips (or a generous time is up).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 500 || (layer.GetCoverageStore()->GetCount() < 3 && std::chrono::steady_clock::now() < deadline);
         ++i) {
        m_clock.Advance(100);
        m_controller.Update(Fix(0, 0, 0, 10), *layer.GetCoverageStore());
        ASSERT_EQ(m_controller.GetSectionOnMask() & 0xF, 0xFu) << "the recording is far away";
    }
    done.store(true);
    recorder.join();
    EXPECT_GE(layer.GetCoverageStore()->GetCount(), 3);
}
