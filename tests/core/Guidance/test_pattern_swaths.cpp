// The swaths of a new guidance line: its points reach the guidance thread
// as operation event 11/9, and the pattern the point count and the pattern
// preference choose is generated in the library and announced (11/11).

#include "PatternTestSupport.h"

#include "core/Guidance/GuidanceLineSwaths.h"

using namespace PatternTest;
using GuidanceTest::FixAt;

namespace {

class PatternSwathsTest : public PatternFixture
{
protected:
    void SetUp() override
    {
        PatternFixture::SetUp();
        g_pPreferences->m_steerline.Set(false);
        // No manager: a field defined here starts no generation thread of its own.
        m_guidance = std::make_unique<CGuidanceThread>(nullptr, 10);
        m_guidance->SetPublisher([this](const SThreadedMessagePtr& m) { m_sink(m); });
        m_guidance->Handle(GuidanceTest::State(eNoField));
        m_guidance->Handle(GuidanceTest::State(eCreatingField));
        m_guidance->Handle(GuidanceTest::State(eFieldDefined));
        m_sink.Clear();
    }
    void TearDown() override
    {
        m_guidance.reset();
        PatternFixture::TearDown();
    }

    static C2DPosition Geo(double east, double north)
    {
        const LLAPoint lla = Local(east, north).GetLLA();
        return C2DPosition(lla.longitude, lla.latitude);
    }

    // Hands the line to the guidance thread; true when it announced swaths.
    bool NewLine(const C2DPositionVector& points)
    {
        m_sink.Clear();
        auto payload = std::make_shared<const C2DPositionVector>(points);
        m_guidance->Handle(std::make_shared<SVoidPtrMessage>(kOperationEventMessage, eOpNewGuidanceLine,
                                                             std::shared_ptr<const void>(payload)));
        return !m_sink.Of(kOperationEventMessage, eOpSwathsChanged).empty();
    }

    // An arc about (cx, 0) of radius r from a0 to a1 degrees.
    static C2DPositionVector Arc(double cx, double r, double a0, double a1, int n)
    {
        C2DPositionVector out;
        for (int i = 0; i < n; ++i) {
            const double a = (a0 + (a1 - a0) * i / (n - 1)) * kFPLPi / 180.0;
            out.push_back(Geo(cx + r * std::cos(a), r * std::sin(a)));
        }
        return out;
    }

    std::unique_ptr<CGuidanceThread> m_guidance;
};

TEST_F(PatternSwathsTest, TwoPointsGiveParallelLinesWithAAndBAtThem)
{
    g_pPreferences->m_pattern.Set(0);
    ASSERT_TRUE(NewLine({Geo(10.0, 20.0), Geo(10.0, 220.0)}));
    EXPECT_EQ(FPL_GetPattern(), ePTRN_PARALLEL_AB);
    const ENUPoint a = FPL_GetPointA(), b = FPL_GetPointB();
    // The points are taken at height 0 (no field origin): millimetres apart.
    EXPECT_NEAR(a.east, 10.0, 1e-2);
    EXPECT_NEAR(a.north, 20.0, 1e-2);
    EXPECT_NEAR(b.east, 10.0, 1e-2);
    EXPECT_NEAR(b.north, 220.0, 1e-2);
    EXPECT_TRUE(_fpl_Field.PatternDefined);
}

TEST_F(PatternSwathsTest, ThreePointsWithTheStraightPreferenceGiveCurvesAndTheCheckLine)
{
    g_pPreferences->m_pattern.Set(0);
    ASSERT_TRUE(NewLine(Arc(-300.0, 300.0, -20.0, 20.0, 30)));
    EXPECT_EQ(FPL_GetPattern(), ePTRN_EQUIDISTANT_CURVES);
    EXPECT_NE(m_root.logText().find("newSwathsFPLPattern == ePTRN_PARALLEL_AB"), std::string::npos);
}

TEST_F(PatternSwathsTest, AHeadlandOfAtMostFourPointsStaysACurve)
{
    g_pPreferences->m_pattern.Set(3);
    NewLine({Geo(0, 0), Geo(100, 10), Geo(200, 0), Geo(300, 15)});
    EXPECT_EQ(_fpl_Field.Pattern, ePTRN_EQUIDISTANT_CURVES);
    EXPECT_NE(m_root.logText().find("newSwathsFPLPattern == ePTRN_HEADLAND_AB_AUTO"), std::string::npos);
}

TEST_F(PatternSwathsTest, TheHeadlandWaitBoxOnlyWithMoreThanOneHeadland)
{
    // A 200 m square field edge, then its infill A-B line.
    C2DPositionVector loop;
    for (int i = 0; i <= 40; ++i) {
        const double t = i * 20.0;
        const double e = t <= 200 ? t : t <= 400 ? 200 : t <= 600 ? 600 - t : 0;
        const double n = t <= 200 ? 0 : t <= 400 ? t - 200 : t <= 600 ? 200 : 800 - t;
        loop.push_back(Geo(e, n));
    }
    loop.push_back(Geo(50, 50));
    loop.push_back(Geo(50, 150));
    g_pPreferences->m_pattern.Set(3);
    for (int headlands : {1, 3}) {
        SCOPED_TRACE(headlands);
        g_pPreferences->m_headlands.Set(headlands);
        NewLine(loop);
        EXPECT_EQ(BoxTexts(m_sink, eBoxGenerationWait).size(), headlands > 1 ? 1u : 0u);
        EXPECT_EQ(_fpl_Field.Pattern, ePTRN_HEADLAND_AB_AUTO);
    }
}

TEST_F(PatternSwathsTest, APivotPathThatIsNoCircleTurnsThePreferenceToCurves)
{
    g_pPreferences->m_pattern.Set(2);
    NewLine({Geo(0, 0), Geo(0, 100), Geo(0, 200), Geo(0, 300)});
    EXPECT_EQ(g_pPreferences->m_pattern.Get(), 1);
    EXPECT_EQ(m_sink.Of(kSettingChangeMessage, eSettingGuidancePattern).size(), 1u);
    EXPECT_EQ(m_sink.Of(kOperationEventMessage, eOpPatternCurves).size(), 1u);
    EXPECT_NE(m_root.logText().find("Changing possible Pivot pattern swath to Curve swath."), std::string::npos);

    // A circle stays a pivot.
    g_pPreferences->m_pattern.Set(2);
    ASSERT_TRUE(NewLine(Arc(0.0, 200.0, 0.0, 90.0, 40)));
    EXPECT_EQ(FPL_GetPattern(), ePTRN_PIVOT_ACB_AUTO);
    EXPECT_EQ(g_pPreferences->m_pattern.Get(), 2);
}

TEST_F(PatternSwathsTest, TheCurveBoxOnlyBeyondTenWidthsFromTheChord)
{
    g_pPreferences->m_pattern.Set(1);
    // The chord runs from (0, 0) to (0, 200); a fix at 120 m or 121 m east.
    const C2DPositionVector curve = {Geo(0, 0), Geo(5, 50), Geo(8, 100), Geo(5, 150), Geo(0, 200)};
    struct Row {
        double east;
        size_t boxes;
    } rows[] = {{119.0, 0}, {121.0, 1}};
    double t = 36000.0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.east);
        m_guidance->Handle(GuidanceTest::Fix(FixAt(r.east, 100.0, 0.0, 0.0, 5.0, 2, 1, t += 1.0)));
        m_guidance->DoTask();
        ASSERT_TRUE(m_guidance->IsVehicleFixGood());
        NewLine(curve);
        EXPECT_EQ(BoxTexts(m_sink, eBoxGenerationWait).size(), r.boxes);
    }
}

} // namespace
