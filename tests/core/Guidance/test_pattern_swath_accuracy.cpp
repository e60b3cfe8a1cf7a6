// The swaths the display builds from a new guidance line, measured against
// geometry worked out by hand: every swath must be drivable with the turn
// radius (the radius of the circle through each three neighbouring points),
// and a curve swath must lie at its exact offset from the reference line.
// The lines reach the guidance thread as operation event 11/9, after the
// field has been created, so the library runs with the tuning the guidance
// manager and the field set-up give it; both builder sets are driven (the
// preference "Guidance.Kp480SwathDensity" chooses between them).

#include "PatternTestSupport.h"

#include "core/Guidance/GuidanceLineSwaths.h"

#include <algorithm>
#include <cstdio>

using namespace PatternTest;

namespace {

// A circular arc about (ce, cn) of radius r, from angle a0 to a1 (radians,
// counted anticlockwise from east).
struct SArc
{
    double ce;
    double cn;
    double r;
    double a0;
    double a1;
};

ENUPoint ArcPoint(const SArc& arc, double a)
{
    return {arc.ce + arc.r * std::cos(a), arc.cn + arc.r * std::sin(a), 0.0};
}

double ArcLength(const SArc& arc)
{
    return arc.r * std::fabs(arc.a1 - arc.a0);
}

// How far a point lies from the exact offset, at distance d, of a line made
// of arcs: the smallest | |rho - r| - d | over the arcs whose sector holds
// the point; a negative value when no sector does (beyond the line's ends).
// `along` is where the point lies along the reference line (metres from its
// start), `remaining` how far that is from its end.
double OffsetError(const std::vector<SArc>& line, const ENUPoint& p, double d, double* along = nullptr,
                   double* remaining = nullptr)
{
    double best = -1.0;
    double total = 0.0;
    for (const SArc& arc : line)
        total += ArcLength(arc);
    double before = 0.0;
    for (const SArc& arc : line) {
        const double a = std::atan2(p.north - arc.cn, p.east - arc.ce);
        double t = -1.0;
        for (double w = a - 4.0 * kFPLPi; w <= a + 4.0 * kFPLPi; w += 2.0 * kFPLPi)
            if (w >= std::min(arc.a0, arc.a1) && w <= std::max(arc.a0, arc.a1))
                t = (w - arc.a0) / (arc.a1 - arc.a0);
        if (t >= 0.0) {
            const double rho = std::hypot(p.east - arc.ce, p.north - arc.cn);
            const double e = std::fabs(std::fabs(rho - arc.r) - d);
            if (best < 0.0 || e < best) {
                best = e;
                if (along)
                    *along = before + t * ArcLength(arc);
                if (remaining)
                    *remaining = total - (before + t * ArcLength(arc));
            }
        }
        before += ArcLength(arc);
    }
    return best;
}

// How far a swath strays from the exact offset, at its points: all of them,
// and those at least `margin` along the line from its ends (where the
// straight runs the generation adds beyond the ends no longer reach); and
// along its chords, sampled every 0.25 m, beyond what a chord's own
// sagitta on the tightest offset radius rho allows (a polyline of points
// exactly on the offset cuts inside it by l^2 / 8 rho).
struct SOffsetErrors
{
    double atPoints = 0.0;
    double inside = 0.0;
    double alongChords = 0.0;
    double beyondSagitta = 0.0;
};

SOffsetErrors OffsetErrors(const std::vector<SArc>& line, const FPL_Swath* s, double d, double rho, double margin)
{
    SOffsetErrors out;
    for (int i = 0; i < s->PointCount; ++i) {
        double along = 0.0;
        double remaining = 0.0;
        const double e = OffsetError(line, *FPL_Pt(s->pPoint[i]), d, &along, &remaining);
        out.atPoints = std::max(out.atPoints, e);
        if (along >= margin && remaining >= margin)
            out.inside = std::max(out.inside, e);
    }
    for (int i = 0; i + 1 < s->PointCount; ++i) {
        const FPL_SwathPoint& a = s->pPoint[i];
        const FPL_SwathPoint& b = s->pPoint[i + 1];
        const double l = std::hypot(b.east - a.east, b.north - a.north);
        const double sagitta = l * l / (8.0 * rho);
        const int steps = std::max(1, static_cast<int>(std::ceil(l / 0.25)));
        for (int k = 0; k <= steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            const ENUPoint p{a.east + t * (b.east - a.east), a.north + t * (b.north - a.north), 0.0};
            const double e = OffsetError(line, p, d);
            out.alongChords = std::max(out.alongChords, e);
            out.beyondSagitta = std::max(out.beyondSagitta, e - sagitta);
        }
    }
    return out;
}

// How far along the line an end of a swath lies from where the exact offset
// of the reference line's end is (positive beyond it).
double EndOvershoot(const SArc& arc, double endAngle, const ENUPoint& p)
{
    const double a = std::atan2(p.north - arc.cn, p.east - arc.ce);
    const double rho = std::hypot(p.east - arc.ce, p.north - arc.cn);
    const double outward = arc.a1 > arc.a0 ? 1.0 : -1.0;
    const double beyond = FPL_NormalizeAngle(a - endAngle) * rho;
    return endAngle == arc.a1 ? outward * beyond : -outward * beyond;
}

// Radius of the circle through every three consecutive points of a swath
// (wrapping round a ring), the smallest one; collinear points do not count.
double SmallestThreePointRadius(const FPL_Swath* s)
{
    const int n = s->PointCount;
    const bool ring = n > 3 && FPL_PointsEqual(FPL_AsPoint(&s->pPoint[0]), FPL_AsPoint(&s->pPoint[n - 1]));
    const int m = ring ? n - 1 : n;
    double smallest = 1e300;
    for (int i = ring ? 0 : 1; i < (ring ? m : n - 1); ++i) {
        const FPL_SwathPoint& a = s->pPoint[(i - 1 + m) % m];
        const FPL_SwathPoint& b = s->pPoint[i];
        const FPL_SwathPoint& c = s->pPoint[(i + 1) % m];
        const double abE = b.east - a.east, abN = b.north - a.north;
        const double acE = c.east - a.east, acN = c.north - a.north;
        const double cross = std::fabs(abE * acN - abN * acE);
        if (cross < 1e-9)
            continue;
        const double r = std::hypot(abE, abN) * std::hypot(c.east - b.east, c.north - b.north) * std::hypot(acE, acN)
                         / (2.0 * cross);
        smallest = std::min(smallest, r);
    }
    return smallest;
}

class PatternSwathAccuracyTest : public PatternFixture
{
protected:
    void SetUp() override
    {
        PatternFixture::SetUp();
        g_pPreferences->m_steerline.Set(false);
        m_guidance = std::make_unique<CGuidanceThread>(nullptr, 10);
        m_guidance->SetPublisher([this](const SThreadedMessagePtr& m) { m_sink(m); });
    }
    void TearDown() override
    {
        m_guidance.reset();
        PatternFixture::TearDown();
    }

    // A new field for an implement of width w, turning radius r, the
    // builder set the preference gives.
    void OpenField(double width, double turnRadius, bool otherDensity)
    {
        m_implement.setWidth(width);
        g_pPreferences->m_smoothedTurnRadius.Set(turnRadius);
        g_pPreferences->m_kp480SwathDensity.Set(otherDensity);
        m_guidance->Handle(GuidanceTest::State(eNoField));
        m_guidance->Handle(GuidanceTest::State(eCreatingField));
        m_guidance->Handle(GuidanceTest::State(eFieldDefined));
    }

    static C2DPosition Geo(const ENUPoint& p)
    {
        const LLAPoint lla = Local(p.east, p.north).GetLLA();
        return C2DPosition(lla.longitude, lla.latitude);
    }

    // Hands the line to the guidance thread; true when it announced swaths.
    bool NewLine(const std::vector<ENUPoint>& points, int pattern)
    {
        g_pPreferences->m_pattern.Set(pattern);
        C2DPositionVector geo;
        for (const ENUPoint& p : points)
            geo.push_back(Geo(p));
        m_sink.Clear();
        auto payload = std::make_shared<const C2DPositionVector>(geo);
        m_guidance->Handle(std::make_shared<SVoidPtrMessage>(kOperationEventMessage, eOpNewGuidanceLine,
                                                             std::shared_ptr<const void>(payload)));
        return !m_sink.Of(kOperationEventMessage, eOpSwathsChanged).empty();
    }

    // Points along the arcs of a line every `spacing` metres, as a recorded
    // drive would give them.
    static std::vector<ENUPoint> Sample(const std::vector<SArc>& line, double spacing)
    {
        std::vector<ENUPoint> out;
        for (const SArc& arc : line) {
            const int n = std::max(2, static_cast<int>(std::ceil(arc.r * std::fabs(arc.a1 - arc.a0) / spacing)));
            for (int i = out.empty() ? 0 : 1; i <= n; ++i)
                out.push_back(ArcPoint(arc, arc.a0 + (arc.a1 - arc.a0) * i / n));
        }
        return out;
    }

    // Main swath k of the curve pattern; the library builds the swaths
    // between it and swath 0 first.
    static const FPL_Swath* Curve(int k)
    {
        const FPL_Swath* s = nullptr;
        for (int guard = 0; guard < 100; ++guard) {
            s = FPL_GetSwath({static_cast<int16_t>(k), eSwathCurvedMain});
            if (!s || s == &_fpl_MainSwath[k + kFPLMainSwathIndexOfZero])
                return s;
        }
        return nullptr;
    }

    std::unique_ptr<CGuidanceThread> m_guidance;
};

// The tuning the swaths above are built with: the guidance manager's
// library set-up, the thinning of each pattern reset (the pivot's own),
// the builder set the preference chooses (FreeForm always the spline's),
// and the field set-up's minimum point separation and resampled offsets.
TEST_F(PatternSwathAccuracyTest, TheLibraryRunsWithTheDisplaysSwathTuning)
{
    // The fixture's manager has set the library up.
    EXPECT_DOUBLE_EQ(_fpl_Config.DataReductionLimit, 0.1);
    EXPECT_EQ(_fpl_Config.ReductionInterval, 50);
    EXPECT_EQ(_fpl_minPointSeparation, 5);
    EXPECT_EQ(_fpl_Config.LogTimeMin, 1.0f);
    EXPECT_DOUBLE_EQ(_fpl_Config.LogDistMin, 1.0);
    float minimumSpeed = 0.0f, minimumInterval = 0.0f;
    double interpolation = 0.0;
    FPL_GetMotionParameters(&minimumSpeed, &interpolation, &minimumInterval);
    EXPECT_EQ(minimumSpeed, 4.0f / 9.0f);
    EXPECT_DOUBLE_EQ(interpolation, 2.0);
    EXPECT_EQ(minimumInterval, 1.0f);

    struct SCase {
        int pattern;
        bool otherDensity;
        int interval;
        int separation;
        FPL_DensityFunction density;
    };
    const SCase cases[] = {
        {ePTRN_PIVOT_ACB_AUTO, false, 21, 11, &FPL_GenerateConstantPointDensity2},
        {ePTRN_EQUIDISTANT_CURVES, false, 50, 5, &FPL_GenerateConstantPointDensity2},
        {ePTRN_EQUIDISTANT_CURVES, true, 50, 5, &FPL_GeneratePointDensity},
        {ePTRN_HEADLAND_AB_AUTO, true, 50, 5, &FPL_GeneratePointDensity},
        {ePTRN_FREEFORM, true, 50, 5, &FPL_GenerateConstantPointDensity2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << (c.otherDensity ? ", other density" : ""));
        g_pPreferences->m_kp480SwathDensity.Set(c.otherDensity);
        m_manager.ResetPattern(c.pattern);
        EXPECT_DOUBLE_EQ(_fpl_Config.DataReductionLimit, 0.1);
        EXPECT_EQ(_fpl_Config.ReductionInterval, c.interval);
        EXPECT_EQ(_fpl_minPointSeparation, c.separation);
        EXPECT_EQ(FPL_GetDensityFunction(), c.density);
    }

    FPL_UseMinPointSeparation(false);
    FPL_SetResampleAfterOffset(0);
    OpenField(12.0, 10.0, false);
    EXPECT_TRUE(_fpl_useMinPointSeparation);
    EXPECT_EQ(_fpl_ResampleAfterOffset, 1);
}

struct SCurveCase
{
    const char* name;
    std::vector<SArc> line;
    double width;
};

// Curve swaths of an arc of radius 80 m (swath widths 9 and 24 m, and 200
// degrees of it at 24 m) and of an S of two arcs of 40 m lie within 4 cm of their exact offset from the
// reference line, at their points and along their chords, wherever the
// offset radius stays above the turn radius (10 m); in both builder sets.
// Every one of them can be driven with the turn radius.
TEST_F(PatternSwathAccuracyTest, CurveSwathsLieAtTheirExactOffsetFromTheReferenceLine)
{
    const double turnRadius = 10.0;
    const std::vector<SArc> arc80 = {{-80.0, 0.0, 80.0, 0.0, 0.5 * kFPLPi}};
    const std::vector<SArc> long80 = {{-80.0, 0.0, 80.0, 0.0, 3.5}}; // 200 degrees
    // An S: a quarter turn left about (-40, 0), then a quarter turn right
    // about (-40, 80), tangent where they meet at (-40, 40).
    const std::vector<SArc> s40 = {{-40.0, 0.0, 40.0, 0.0, 0.5 * kFPLPi}, {-40.0, 80.0, 40.0, -0.5 * kFPLPi, -kFPLPi}};
    const SCurveCase cases[] = {
        {"arc of 80 m, W 9 m", arc80, 9.0},
        {"arc of 80 m, W 24 m", arc80, 24.0},
        {"200 degrees of 80 m, W 24 m", long80, 24.0},
        {"S of two 40 m arcs, W 9 m", s40, 9.0},
        {"S of two 40 m arcs, W 24 m", s40, 24.0},
    };
    for (const bool otherDensity : {false, true}) {
        for (const SCurveCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (otherDensity ? ", builder set 0" : ", builder set 1"));
            OpenField(c.width, turnRadius, otherDensity);
            ASSERT_TRUE(NewLine(Sample(c.line, 2.0), 1));
            ASSERT_EQ(FPL_GetPattern(), ePTRN_EQUIDISTANT_CURVES);
            double smallestRadius = 1e300;
            for (const SArc& arc : c.line)
                smallestRadius = std::min(smallestRadius, arc.r);
            SOffsetErrors worst;
            double worstEnd = 0.0;
            double tightest = 1e300;
            int measured = 0;
            for (int k = -6; k <= 6; ++k) {
                const double d = std::abs(k) * c.width;
                const double rho = smallestRadius - d;
                if (rho <= turnRadius)
                    continue; // the smoothing then rounds the swath to the turn radius
                const FPL_Swath* s = Curve(k);
                ASSERT_TRUE(s && s->pPoint && s->PointCount >= 2) << "swath " << k;
                const SOffsetErrors e = OffsetErrors(c.line, s, d, rho, 2.0 * c.width);
                // The display's own builder set (spline resampling) keeps the
                // points on the offset wherever the swath's ends do not reach.
                EXPECT_LE(e.atPoints, 0.04) << "swath " << k << " of " << s->PointCount << " points";
                EXPECT_LE(e.alongChords, 0.04) << "swath " << k;
                const double radius = SmallestThreePointRadius(s);
                EXPECT_GE(radius, turnRadius) << "swath " << k;
                tightest = std::min(tightest, radius);
                // Every swath ends abeam the reference line's ends, not on the
                // straight runs the generation adds beyond them.
                const double start = EndOvershoot(c.line.front(), c.line.front().a0, *FPL_Pt(s->pPoint[0]));
                const double end =
                    EndOvershoot(c.line.back(), c.line.back().a1, *FPL_Pt(s->pPoint[s->PointCount - 1]));
                EXPECT_LT(std::fabs(start), 0.5) << "swath " << k;
                EXPECT_LT(std::fabs(end), 0.5) << "swath " << k;
                worst.atPoints = std::max(worst.atPoints, e.atPoints);
                worst.inside = std::max(worst.inside, e.inside);
                worst.alongChords = std::max(worst.alongChords, e.alongChords);
                worstEnd = std::max({worstEnd, std::fabs(start), std::fabs(end)});
                ++measured;
            }
            EXPECT_GE(measured, 3);
            std::printf("[ figure ] %s, builder set %d, %d swaths: largest distance from the exact offset %.3f m at "
                        "the points (%.3f m beyond 2 W from the ends), %.3f m along the chords; ends %.2f m from "
                        "the reference's ends; smallest three-point radius %.1f m\n",
                        c.name, otherDensity ? 0 : 1, measured, worst.atPoints, worst.inside, worst.alongChords,
                        worstEnd, tightest);
        }
    }
}

// An L-shaped field (W 10 m, turn radius 20 m): its first three headland
// rings, and three curve swaths either side of an L-shaped reference line,
// can be driven with the turn radius. A filleted corner is three points on
// its turn circle, or within 3 % of it where a ring closes on its start;
// curvature limiting is followed by the spline resampling of builder set
// 1, whose cubic through the limited corner bends up to a tenth tighter.
TEST_F(PatternSwathAccuracyTest, GeneratedSwathsCanBeFollowedWithTheTurnRadiusInBothBuilderSets)
{
    const double R = 20.0;
    std::vector<ENUPoint> field;
    const ENUPoint corners[] = {{0, 0, 0}, {0, 400, 0}, {200, 400, 0}, {200, 200, 0}, {400, 200, 0}, {400, 0, 0}, {0, 0, 0}};
    for (size_t c = 0; c + 1 < sizeof(corners) / sizeof(corners[0]); ++c)
        for (int i = 0; i < 20; ++i) {
            const double t = i / 20.0;
            field.push_back({corners[c].east + t * (corners[c + 1].east - corners[c].east),
                             corners[c].north + t * (corners[c + 1].north - corners[c].north), 0.0});
        }
    field.push_back(corners[0]);
    std::vector<ENUPoint> headlandLine = field;
    headlandLine.push_back({100, 50, 0}); // the infill A-B line
    headlandLine.push_back({100, 150, 0});
    std::vector<ENUPoint> base;
    for (int i = 0; i <= 40; ++i)
        base.push_back({0.0, 5.0 * i, 0.0});
    for (int i = 1; i <= 40; ++i)
        base.push_back({5.0 * i, 200.0, 0.0});

    for (const bool otherDensity : {false, true}) {
        SCOPED_TRACE(otherDensity ? "builder set 0" : "builder set 1");
        const double margin = otherDensity ? 0.97 : 0.85;
        OpenField(10.0, R, otherDensity);
        g_pPreferences->m_headlands.Set(4);
        ASSERT_TRUE(NewLine(headlandLine, 3));
        ASSERT_EQ(FPL_GetPattern(), ePTRN_HEADLAND_AB_AUTO);
        for (int16_t n = 2; n <= 4; ++n) {
            const FPL_Swath* ring = FPL_GetSwath({n, eSwathHeadland});
            ASSERT_TRUE(ring && ring->pPoint && ring->PointCount > 20) << "ring " << n;
            EXPECT_GE(SmallestThreePointRadius(ring), margin * R) << "ring " << n;
        }

        ASSERT_TRUE(NewLine(base, 1));
        ASSERT_EQ(FPL_GetPattern(), ePTRN_EQUIDISTANT_CURVES);
        for (const int k : {1, 2, 3, -1, -2, -3}) {
            const FPL_Swath* s = Curve(k);
            ASSERT_TRUE(s && s->pPoint && s->PointCount > 3) << "swath " << k;
            EXPECT_GE(SmallestThreePointRadius(s), margin * R) << "swath " << k;
        }
    }
}

} // namespace
