// Loading the field's stored lines as guidance lines and FreeForm swaths,
// storing finished FreeForm swaths, the swath statistics line, and lines
// that cannot be guidance lines, through loading and through definition.

#include "PatternTestSupport.h"

using namespace PatternTest;

namespace {

// The tests fill m_store with lines, hand an event to the generation thread and then read the
// library's own swath array. The helpers below supply the lines and count the points that arrived.
class PatternLoadingTest : public PatternFixture
{
protected:
    // Points run north at a constant east, evenly spread from 0 to length: three points over 100 m
    // lie at 0, 50 and 100. At least two points are needed, because points - 1 is the divisor.
    static SStoredLine Line(int id, double east, double length = 100.0, int points = 2)
    {
        SStoredLine line;
        line.m_Id = id;
        for (int i = 0; i < points; ++i)
            line.m_Points.push_back({east, length * i / (points - 1), 0.0});
        return line;
    }
    // Main swaths are numbered from zero, which sits at kFPLMainSwathIndexOfZero in the array. A
    // swath without a point array counts as 0, so callers need no null check of their own. The
    // lock is held for the whole read.
    static int Points(int number)
    {
        FPL_ScopedLock lock;
        const FPL_Swath& s = _fpl_MainSwath[number + kFPLMainSwathIndexOfZero];
        return s.pPoint ? s.PointCount : 0;
    }
};

TEST_F(PatternLoadingTest, TwelveHundredLineFeaturesLoadSwathsZeroToNineHundredNinetyNine)
{
    MakeThread();
    m_store.hasLineFeatures = true;
    for (int i = 0; i < 1200; ++i)
        m_store.lineFeatures.push_back(Line(1, 12.0 * i));
    // The value -1 names no id, yet the lines of id 1 load.
    m_thread->Handle(IntEvent(eOpPatternLineFeatures, -1));
    EXPECT_EQ(FPL_GetPattern(), 16);
    EXPECT_TRUE(_fpl_Field.PatternDefined);
    for (int n : {0, 1, 500, 999})
        EXPECT_GE(Points(n), 2) << n;
    // 1000 is the first number past the last swath loaded, 999.
    EXPECT_EQ(Points(1000), 0);
    EXPECT_EQ(Points(1023), 0);
    // ASSERT ends the test at the first bad read instead of reporting up to 200 of them.
    for (int read : m_store.featureReads)
        ASSERT_LT(read, 1000) << "feature 1000 and later are not read";
    // One box and one change event cover the whole load, not one for each line.
    EXPECT_EQ(BoxTexts(m_sink, eBoxGenerationWait).size(), 1u);
    EXPECT_EQ(m_sink.Of(kOperationEventMessage, eOpSwathsChanged).size(), 1u);
}

TEST_F(PatternLoadingTest, OnlyTheLinesOfTheChosenIdLoadAtTheirPlacesAndTheFirstOfThemIsCurrent)
{
    MakeThread();
    m_store.hasLineFeatures = true;
    // Features 2 and 5 get id 7, the other five get id 3.
    for (int i = 0; i < 7; ++i)
        m_store.lineFeatures.push_back(Line(i == 2 || i == 5 ? 7 : 3, 12.0 * i));
    m_thread->Handle(IntEvent(eOpPatternLineFeatures, 7));
    EXPECT_EQ(m_thread->LineFeatureId(), 7);
    // A swath keeps the index of its feature: the second match stays swath 5 and does not move up
    // to 1.
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(Points(n) >= 2, n == 2 || n == 5) << n;
    // Swath 0 was left out: the current swath is one that has points.
    const FPL_SwathId current = FPL_GetCurrentSwath();
    EXPECT_EQ(current.number, 2);
    EXPECT_NE(current.kind, eSwathNone);
}

TEST_F(PatternLoadingTest, NoLineFeatureSetLoadsNothingAndShowsNoBox)
{
    MakeThread();
    m_store.hasLineFeatures = false;
    m_thread->Handle(IntEvent(eOpPatternLineFeatures, -1));
    EXPECT_TRUE(BoxTexts(m_sink, eBoxGenerationWait).empty());
    EXPECT_TRUE(m_sink.Of(kOperationEventMessage, eOpSwathsChanged).empty());
}

TEST_F(PatternLoadingTest, StoredFreeFormSwathsOfTwoPointsStayTwoOfThreeAreResampled)
{
    m_store.freeform = {Line(0, 0.0, 100.0, 2), Line(0, 24.0, 100.0, 3)};
    MakeThread();
    m_thread->Handle(Event(eOpPatternFreeform));
    EXPECT_EQ(m_thread->Pattern(), ePTRN_FREEFORM);
    EXPECT_EQ(Points(0), 2);
    // The three stored points are 50 m apart, so resampling at about 5 m must add points between
    // them.
    EXPECT_GT(Points(1), 3) << "about 5 m apart";
    EXPECT_EQ(_fpl_RecordedSwathCount, 2);
    EXPECT_TRUE(_fpl_Field.PatternDefined);
}

TEST_F(PatternLoadingTest, AFieldWithoutAFreeFormListLogsItAndLeavesTheLibrary)
{
    m_store.hasFreeform = false;
    MakeThread();
    // Swath 0 is filled beforehand so that an untouched library can be told from an emptied one.
    ASSERT_TRUE(fpltest::FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], {{0, 0, 0}, {0, 100, 0}}));
    m_thread->Handle(Event(eOpPatternFreeform));
    EXPECT_NE(m_root.logText().find("MEMORY BUG accessing FreeForm storage vector!!"), std::string::npos);
    EXPECT_EQ(Points(0), 2);
}

TEST_F(PatternLoadingTest, AFinishedFreeFormSwathOfOnePointIsNotStoredOfTwoItIs)
{
    MakeThread();
    for (int points : {1, 2}) {
        SCOPED_TRACE(points);
        // Both rounds share one store, so what an earlier round stored must not count in the next.
        m_store.stored.clear();
        std::vector<ENUPoint> pts;
        for (int i = 0; i < points; ++i)
            pts.push_back({5.0, 40.0 * i, 0.0});
        // Here 1 is the plain array index, without the offset of swath zero, and the completion
        // call takes the same number.
        ASSERT_TRUE(fpltest::FillSwath(&_fpl_MainSwath[1], pts));
        CGenerationThread::OnFreeformSwathComplete(1);
        ASSERT_EQ(m_store.stored.size(), points >= 2 ? 1u : 0u);
        if (points >= 2) {
            EXPECT_EQ(m_store.stored[0].lineData.size(), 2u);
            EXPECT_NEAR(m_store.stored[0].lineData[1].GetENU().north, 40.0, 1e-6);
            EXPECT_EQ(m_store.stored[0].dist1, 0.0);
        }
    }
}

TEST_F(PatternLoadingTest, ASwathOfOneHundredTwentyPointsOverSixHundredMetresHasAnAverageGapOfFive)
{
    std::vector<ENUPoint> pts;
    // 120 points have 119 gaps, so dividing by 119 puts the last point at exactly 600 m; the gap
    // of 5.04 m is logged as 5.0.
    for (int i = 0; i < 120; ++i)
        pts.push_back({0.0, 600.0 * i / 119.0, 0.0});
    ASSERT_TRUE(fpltest::FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], pts));
    ASSERT_TRUE(CGenerationThread::LogSwathStatistics({0, eSwathCurvedMain}, "Swath"));
    const std::string log = m_root.logText();
    EXPECT_NE(log.find("Swath:   0 Pts:120  Length:600.0m  AverageGap: 5.0m"), std::string::npos) << log;
    EXPECT_FALSE(CGenerationThread::LogSwathStatistics({0, eSwathNone}, "Swath"));
}

// Lines from the card as point lists: none is a crash, a refused one makes
// no swath and leaves a log line.
TEST_F(PatternLoadingTest, BadLinesThroughLoadingAreRefusedEachWithALogLine)
{
    struct Row {
        const char* what;
        std::vector<ENUPoint> points;
        bool loads;
    };
    std::vector<Row> rows;
    rows.push_back({"no points", {}, false});
    rows.push_back({"one point", {{1, 1, 0}}, false});
    rows.push_back({"repeated points", std::vector<ENUPoint>(50, ENUPoint{3, 3, 0}), false});
    // The first and last points are good, so one unusable point refuses the whole line.
    rows.push_back({"a point at 1e308", {{0, 0, 0}, {1e308, 1e308, 1e308}, {0, 100, 0}}, false});
    rows.push_back({"a point off the plane", {{0, 0, 0}, {0, 150000, 0}}, false});
    std::vector<ENUPoint> many;
    for (int i = 0; i < 100000; ++i)
        many.push_back({0.0, 0.5 * i, 0.0});
    rows.push_back({"100000 points", many, false});
    // The only row that loads comes last, so no refused row starts with a swath 0 filled by an
    // earlier one.
    rows.push_back({"60 km line", {{0, -30000, 0}, {0, 30000, 0}}, true});
    MakeThread();
    m_store.hasLineFeatures = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        m_store.lineFeatures = {SStoredLine{1, r.points}};
        // The log grows from row to row; only the text added after this length belongs to the
        // current row.
        const std::string before = m_root.logText();
        m_thread->Handle(IntEvent(eOpPatternLineFeatures, -1));
        const std::string added = m_root.logText().substr(before.size());
        EXPECT_EQ(Points(0) >= 2, r.loads);
        EXPECT_EQ(CountOf(added, "Guidance line 0 not loaded"), r.loads ? 0 : 1) << added;
        EXPECT_EQ(FPL_GetCurrentSwath().kind == eSwathNone, !r.loads) << "no current swath without points";
    }
}

TEST_F(PatternLoadingTest, BadLinesThroughDefinitionMakeNoSwath)
{
    g_pPreferences->m_steerline.Set(false);
    g_pPreferences->m_pattern.Set(0);
    CGuidanceThread guidance(nullptr, 10);
    CSink sink;
    guidance.SetPublisher([&sink](const SThreadedMessagePtr& m) { sink(m); });
    // C2DPosition takes longitude first, the reverse of the usual spoken order.
    auto geo = [](double e, double n) {
        const LLAPoint lla = Local(e, n).GetLLA();
        return C2DPosition(lla.longitude, lla.latitude);
    };
    struct Row {
        const char* what;
        C2DPositionVector points;
        bool makes;
    };
    std::vector<Row> rows;
    rows.push_back({"no points", {}, false});
    rows.push_back({"one point", {geo(0, 0)}, false});
    rows.push_back({"repeated points", C2DPositionVector(2, geo(5, 5)), false});
    rows.push_back({"a point at 1e308", {geo(0, 0), C2DPosition(1e308, 1e308)}, false});
    // Unlike the loading test's row, these points all share one place.
    rows.push_back({"100000 points", C2DPositionVector(100000, geo(1, 1)), false});
    rows.push_back({"60 km line", {geo(0, -30000), geo(0, 30000)}, true});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Events left from the previous row would otherwise count for this one.
        sink.Clear();
        // The message carries an untyped pointer, so the payload must have exactly the type the
        // receiver expects for this event. Shared ownership keeps the copied points alive as long
        // as the message.
        auto payload = std::make_shared<const C2DPositionVector>(r.points);
        guidance.Handle(std::make_shared<SVoidPtrMessage>(kOperationEventMessage, eOpNewGuidanceLine,
                                                          std::shared_ptr<const void>(payload)));
        EXPECT_EQ(!sink.Of(kOperationEventMessage, eOpSwathsChanged).empty(), r.makes);
        EXPECT_EQ(_fpl_Field.PatternDefined, r.makes);
    }
}

} // namespace
