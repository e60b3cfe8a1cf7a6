// Defining guidance lines through the generation thread: A and B, the A+
// heading, the minimum distance and its prompts, the pivot path checks,
// the field-origin warning, the pivot radius limit, cancel, and what a
// finished line leaves in the field and on the bus.

#include "PatternTestSupport.h"

using namespace PatternTest;

namespace {

// The tests play an operator defining guidance lines: they hand pattern events, point presses and
// recording commands straight to the generation thread and move the vehicle with Step. A
// definition usually runs from the choice of pattern through a fix and the A press to a drive and
// the B press, and the fix has to come before the press because a point without a vehicle position
// is refused. Results are read from several places: messages in the sink, finished lines in the
// store, the guidance library's field state and the preferences. The sink and store collect across
// steps, so tests that loop over cases clear what they count.
class PatternDefinitionTest : public PatternFixture
{
protected:
    void SetUp() override
    {
        PatternFixture::SetUp();
        // Units 0 gives metric texts, which the prompts compared below rely on. It is set before
        // the thread is made.
        g_pPreferences->m_globalSettingsUnits.Set(0);
        MakeThread();
    }

    // The ids of the operation events published, in order.
    std::vector<int> Events()
    {
        std::vector<int> ids;
        for (const auto& m : m_sink.All())
            if (m->m_Type == kOperationEventMessage)
                ids.push_back(m->m_SubType);
        return ids;
    }
};

TEST_F(PatternDefinitionTest, BFiftyMetresFromAFollowsTheAPlusHeadingJustBeyondUsesThePressedPoint)
{
    // The minimum is 50 m and must be exceeded. At exactly 50.0 the line takes the A+ heading of
    // 90 degrees, which is half pi; at 50.01 it runs from A to the pressed B, due north, heading
    // 0.
    struct Row {
        double bNorth;
        double heading; // of the line made, radians
    } rows[] = {{50.0, kFPLHalfPi}, {50.01, 0.0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bNorth);
        m_sink.Clear();
        m_store.stored.clear();
        // Set again for each row, because finishing a line writes that line's heading back into
        // this preference.
        g_pPreferences->m_aHeading.Set(90.0);
        m_thread->Handle(Event(eOpPatternParallel));
        Step(0.0, 0.0, kFPLHalfPi);
        m_thread->Handle(Press(eCmdPointA, 0.0, 0.0));
        Step(0.0, r.bNorth, kFPLHalfPi);
        m_thread->Handle(Press(eCmdPointB, 0.0, r.bNorth));
        EXPECT_NEAR(_fpl_Field.ABHeading, r.heading, 1e-6);
        ASSERT_EQ(m_store.stored.size(), 1u) << "stored once";
        const SSwathLine& line = m_store.stored[0];
        ASSERT_EQ(line.lineData.size(), 2u);
        EXPECT_NEAR(line.dist2, r.heading, 1e-6);
        const ENUPoint b = line.lineData[1].GetENU();
        if (r.bNorth > 50.0) {
            EXPECT_NEAR(b.north, r.bNorth, 1e-3) << "the pressed point";
            EXPECT_NEAR(b.east, 0.0, 1e-3);
        } else {
            // B was pressed 50 m north, yet the stored end lies about 50 m east of A: the press
            // only finished the line and did not place its end.
            EXPECT_GT(b.east, 49.0) << "laid along the A+ heading";
            EXPECT_NEAR(b.north, 0.0, 1e-3);
        }
        EXPECT_NEAR(g_pPreferences->m_aHeading.Get(), r.heading * 180.0 / kFPLPi, 1e-6)
            << "the preference holds the line's heading in degrees";
        // The new line, then the swaths changed.
        const std::vector<int> events = Events();
        ASSERT_GE(events.size(), 2u);
        // Only the last two events are compared, so earlier ones do not matter, but the new swath
        // has to be announced before the change of swaths.
        EXPECT_EQ(events[events.size() - 2], eOpNewSwath);
        EXPECT_EQ(events.back(), eOpSwathsChanged);
    }
}

TEST_F(PatternDefinitionTest, MinimumDistanceAndItsTextInMetresAndFeet)
{
    // The texts round down to a multiple of ten. 154 m is about 505.2 ft and reads 500', where
    // rounding to the nearest ten would give 510'. The distance itself stays unrounded, so a
    // prompt of 150 m goes with a minimum of 154 m. For a pivot it also depends on the width: 154
    // m at 12, 160 m at 40.
    struct Row {
        int pattern;
        double width;
        double metres;
        const char* metric;
        const char* imperial;
    } rows[] = {
        {ePTRN_PARALLEL_AB, 12.0, 50.0, "50 m", "160'"},
        {ePTRN_PIVOT_ACB_AUTO, 12.0, 154.0, "150 m", "500'"},
        {ePTRN_PIVOT_ACB_AUTO, 40.0, 160.0, "160 m", "520'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.metric);
        const double d = CGenerationThread::MinimumDistanceFromA(r.pattern, r.width);
        EXPECT_DOUBLE_EQ(d, r.metres);
        EXPECT_EQ(CGenerationThread::DistanceText(d, 0), r.metric);
        EXPECT_EQ(CGenerationThread::DistanceText(d, 1), r.imperial);
        EXPECT_EQ(CGenerationThread::DistanceText(d, 2), r.imperial);
    }
    // Through the thread: the A press of a pivot at W 12 prompts with 150 m.
    m_thread->Handle(Event(eOpPatternPivot));
    Step(0.0, 0.0, 0.0);
    m_thread->Handle(Press(eCmdPointA, 0.0, 0.0));
    const std::vector<QString> prompts = BoxTexts(m_sink, eBoxOperatorPrompt);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "Drive at least 150 m away from the A point on an outer Tower Rut to set the B point.");
    EXPECT_EQ(m_thread->PromptCount(), 1);
}

TEST_F(PatternDefinitionTest, HeadlandPromptsTheHeadlandTextThenTheAPlusTextThenNothing)
{
    g_pPreferences->m_pattern.Set(3);
    m_thread->Handle(Event(eOpPatternHeadland));
    Step(0.0, 0.0, 0.0);
    m_thread->Handle(Press(eCmdPointA, 0.0, 0.0));
    m_thread->Handle(Press(eCmdPointA, 0.0, 0.0));
    const std::vector<QString> prompts = BoxTexts(m_sink, eBoxOperatorPrompt);
    // The pattern event, the fix and two A presses leave exactly two prompts, the headland one
    // first.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_TRUE(prompts[0].startsWith("Press Record to start the Headland."));
    EXPECT_TRUE(prompts[0].endsWith("The Record button can be used to create straight segments in the Headland."));
    EXPECT_EQ(prompts[1], "Drive at least 50 m away from the A point to set the B point, or use A+ now.");
}

TEST_F(PatternDefinitionTest, APivotPathOfFifteenPointsIsNeverJudgedSixteenWithMoreThanFiveNewAre)
{
    m_thread->Handle(Event(eOpPatternPivot));
    Step(100.0, 0.0, 0.0);
    m_thread->Handle(Command(eCmdStartRecording));
    m_thread->Handle(Command(eCmdRecordOn));
    // B is allowed while recording has only begun; a verdict on the path comes later, once enough
    // points exist.
    ASSERT_TRUE(m_thread->IsBPointAllowed());
    // Along a circle of 100 m about the origin, 15 degrees apart.
    auto notices = [this] { return m_sink.Of(kNoticeMessage, eNoticeBPointAllowed).size(); };
    int recorded = 0;
    for (int i = 0; i < 16; ++i) {
        // Points 15 degrees apart on a 100 m circle lie about 26 m from each other, and sixteen of
        // them span 225 degrees, enough of an arc to be recognised as a circle.
        const double a = i * 15.0 * kFPLPi / 180.0;
        Step(100.0 * std::cos(a), 100.0 * std::sin(a), 0.0);
        // The count is read from the library after each step, since it decides whether the path is
        // judged; the loop index need not equal it.
        recorded = FPL_GetRecordedPointCount();
        if (recorded <= 15) {
            EXPECT_EQ(notices(), 0u) << "judged with " << recorded << " points";
        }
    }
    ASSERT_EQ(recorded, 16);
    EXPECT_EQ(notices(), 1u) << "a circle: B may be set";
    EXPECT_TRUE(m_thread->IsPivotPathValid());
}

TEST_F(PatternDefinitionTest, FiveHundredMetresFromThePlanesOriginWarnsNothingJustBeyondWarns)
{
    struct Row {
        double north;
        size_t warnings;
    } rows[] = {{500.0, 0}, {500.1, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.north);
        m_sink.Clear();
        // The vehicle is moved before recording starts, so the command finds it at the distance
        // under test. The limit is exclusive: 500.0 m passes, 500.1 m warns.
        Step(0.0, r.north, 0.0);
        m_thread->Handle(Command(eCmdRecordOn));
        const std::vector<QString> boxes = BoxTexts(m_sink, eBoxFieldOriginWarning);
        ASSERT_EQ(boxes.size(), r.warnings);
        if (r.warnings) {
            EXPECT_EQ(boxes[0], "Please reopen this field before defining swaths.");
        }
    }
}

TEST_F(PatternDefinitionTest, APivotRadiusBeyondOneMileIsStoredAtTheLibrarysLimit)
{
    g_pPreferences->m_pattern.Set(2);
    m_thread->Handle(Event(eOpPatternPivot));
    // Fitted at 1600 m; the field edge 100 m further out.
    m_thread->Handle(std::make_shared<SSingleDoubleValueMessage>(kOperationEventMessage, eOpPivotEdgeDistance, 100.0));
    // The fitted 1600 m plus the edge distance of 100 m makes 1700 m, which is over the limit of
    // about 1609.344 m, so the limit is stored instead.
    const double r = 1600.0;
    Step(r, 0.0, 0.0);
    m_thread->Handle(Press(eCmdPointA, r, 0.0));
    m_thread->Handle(Command(eCmdRecordOn));
    // Forty steps of half a degree cover 20 degrees, about 14 m apiece, and end some 556 m from A,
    // well past the pivot minimum.
    for (int i = 1; i <= 40; ++i) {
        const double a = i * 0.5 * kFPLPi / 180.0;
        Step(r * std::cos(a), r * std::sin(a), 0.0);
    }
    m_thread->Handle(Command(eCmdCloseOrComplete));
    ASSERT_EQ(m_store.stored.size(), 1u) << m_root.logText();
    // Compared exactly, because the stored value is the limit itself and not the outcome of the
    // fit.
    EXPECT_EQ(m_store.stored[0].dist1, 1609.3440000966946);
}

TEST_F(PatternDefinitionTest, CancelWithNothingDefinedStillNullsAAndResetsThePattern)
{
    FPL_VehicleFix a = LibraryFix(10.0, 10.0);
    {
        // Point A and the pattern flag are set in the library behind the thread's back, so the
        // thread has seen no press of its own when the cancel arrives. The block ends the lock
        // before the command is handled.
        FPL_ScopedLock lock;
        FPL_SetPointA(&a);
        _fpl_Field.PatternDefined = true;
    }
    ASSERT_TRUE(FPL_PointAIsSet());
    m_thread->Handle(Command(eCmdCancelDefinition));
    EXPECT_FALSE(FPL_PointAIsSet());
    EXPECT_TRUE(FPL_PointIsNull(&_fpl_Field.ReferencePoint));
    EXPECT_FALSE(_fpl_Field.PatternDefined);
    // Cancelling also lifts the bar on B and ends the manager's defining state, ready for a fresh
    // definition.
    EXPECT_TRUE(m_thread->IsBPointAllowed());
    EXPECT_FALSE(m_manager.IsDefiningPattern());
}

TEST_F(PatternDefinitionTest, APointBeforeAnyFixSetsNothingButTheFlagsStillChange)
{
    // No Step has run, so the thread knows no vehicle position. The press is logged and leaves A
    // unset, yet B is barred as after a normal A press.
    m_thread->Handle(Press(eCmdPointA, 0.0, 0.0));
    EXPECT_FALSE(FPL_PointAIsSet());
    EXPECT_FALSE(m_thread->IsBPointAllowed());
    EXPECT_NE(m_root.logText().find("m_recentVehiclePos._enu_Nature == eBoomPos"), std::string::npos);
}

TEST_F(PatternDefinitionTest, BIsAllowedOnceTheVehicleIsFartherThanTheMinimumFromA)
{
    m_thread->Handle(Event(eOpPatternParallel));
    Step(0.0, 0.0, 0.0);
    m_thread->Handle(Press(eCmdPointA, 0.0, 0.0));
    ASSERT_FALSE(m_thread->IsBPointAllowed());
    // One centimetre short of the 50 m minimum, B stays barred and no notice goes out; at 50.5 m
    // it is allowed and announced once.
    Step(0.0, 49.99, 0.0);
    EXPECT_FALSE(m_thread->IsBPointAllowed());
    EXPECT_TRUE(m_sink.Of(kNoticeMessage, eNoticeBPointAllowed).empty());
    Step(0.0, 50.5, 0.0);
    EXPECT_TRUE(m_thread->IsBPointAllowed());
    EXPECT_EQ(m_sink.Of(kNoticeMessage, eNoticeBPointAllowed).size(), 1u);
}

} // namespace
