// The pattern generation thread driven step by step: swath tracking and
// selection, the queue, the application states, the operation events that
// select swaths, and the hand-over to the steering side.

#include "PatternTestSupport.h"

#include "core/Bus/SteeringInfo.h"

using namespace PatternTest;

namespace {

// Drives a generation thread by hand: states and operation events go straight into its handler,
// fixes arrive one step at a time, and results are read from the thread, the library's current
// swath, the log and the recording sinks. The library's field and swath tables are global, so a
// row that alters the pattern or lays swaths by hand changes what later steps see. Preferences,
// stored lines and patterns that construction should find must be in place before the thread is
// made. Counters and log text build up within a test, so most checks compare against a value taken
// just before the step.
class PatternThreadTest : public PatternFixture
{
protected:
    // A defined A-B pattern along north through the origin, tracking on,
    // and a selector that counts its calls and answers swath 0.
    void TrackLine()
    {
        // A failed assertion here leaves only this helper; the calling test would run on.
        ASSERT_TRUE(MakeABPattern({0.0, 0.0, 0.0}, {0.0, 200.0, 0.0}));
        MakeThread();
        // The lambda reads m_answer at call time, so a test can change the answer without
        // installing a new selector. It also sets the swath in the library, which keeps thread and
        // library in agreement.
        m_thread->SetSelector([this](FPL_VehicleFix*, bool) {
            ++m_selections;
            return FPL_SetCurrentSwath(m_answer);
        });
        m_thread->Handle(GuidanceTest::State(eFieldDefined));
        ASSERT_TRUE(m_thread->IsTracking());
    }

    int m_selections = 0;
    // Number 0 is a real main swath. It is the kind that tells it from {0, 0}, which the tests use
    // for no selection.
    FPL_SwathId m_answer = {0, eSwathMain};
};

TEST_F(PatternThreadTest, FirstTaskWithADefinedPatternAndNoCurrentSwathStartsTrackingAndSelectsInThatTask)
{
    // Made before the pattern exists, so tracking cannot come from construction and has to start
    // in the step below.
    MakeThread();
    ASSERT_FALSE(m_thread->IsTracking()) << "no pattern at construction";
    ASSERT_TRUE(MakeABPattern({0.0, 0.0, 0.0}, {0.0, 200.0, 0.0}));
    FPL_SetCurrentSwathId({0, 0});
    Step(25.0, 50.0, 0.0);
    EXPECT_TRUE(m_thread->IsTracking());
    // 25 m east of the line at W 12: pass 2.
    EXPECT_EQ(m_thread->CurrentSwathId().number, 2);
    // The number alone would not prove a selection, since an unselected swath is told by its kind.
    EXPECT_NE(m_thread->CurrentSwathId().kind, eSwathNone);
    EXPECT_EQ(FPL_GetCurrentSwath().number, 2);
}

TEST_F(PatternThreadTest, CrossTrackOfAThirdOfTheWidthReselectsLessKeepsUnlessAskedFreeFormOrNoneSelected)
{
    // The limit is inclusive and applies to either side: with W 12 it is 4 m, so 4 and -4
    // reselect, while 4 less a billionth does not unless one of the three flags is set.
    struct Row {
        const char* what;
        double crossTrack;
        bool freeform;
        bool noneSelected;
        bool reselect;
        bool selects;
    } rows[] = {
        {"exactly W/3", kWidth / 3.0, false, false, false, true},
        {"minus W/3", -kWidth / 3.0, false, false, false, true},
        {"slightly less", kWidth / 3.0 - 1e-9, false, false, false, false},
        {"slightly less, reselection asked", kWidth / 3.0 - 1e-9, false, false, true, true},
        {"slightly less, FreeForm", kWidth / 3.0 - 1e-9, true, false, false, true},
        {"slightly less, none selected", kWidth / 3.0 - 1e-9, false, true, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TrackLine();
        // Uses up the selection that starting to track causes, so that the measured step below
        // shows the effect of the cross track alone.
        Step(0.0, 10.0, 0.0);
        ASSERT_EQ(m_selections, 1) << "tracking starts with a reselection";
        if (r.noneSelected) {
            // The 20 m cross track is well beyond 4 m and forces a selection, which now answers
            // none. The thread then enters the measured step without a swath.
            m_answer = {0, 0};
            Step(0.0, 11.0, 0.0, eGPSLevelGood, 20.0); // selects nothing
            m_selections = 0;
        }
        // Value 0 asks for a reselection instead of naming a swath. The selection is expected in
        // the next step, after the count is taken.
        if (r.reselect)
            m_thread->Handle(IntEvent(eOpSelectSwath, 0));
        // Changed only after tracking has begun on the A-B pattern; the next row's TrackLine
        // defines that pattern anew.
        if (r.freeform) {
            FPL_ScopedLock lock;
            _fpl_Field.Pattern = ePTRN_FREEFORM;
        }
        const int before = m_selections;
        Step(0.0, 12.0, 0.0, eGPSLevelGood, r.crossTrack);
        EXPECT_EQ(m_selections - before, r.selects ? 1 : 0);
        // The counter and the answer belong to the fixture and outlive the thread, so both go back
        // to their initial values for the next row.
        m_thread.reset();
        m_selections = 0;
        m_answer = {0, eSwathMain};
    }
}

TEST_F(PatternThreadTest, ASelectionOf51MsIsLoggedWithItsTimeOneOf50MsIsNot)
{
    for (int ms : {50, 51}) {
        SCOPED_TRACE(ms);
        TrackLine();
        // The selector moves the test clock itself, so the measured time is exactly 50 or 51 ms
        // whatever the machine's load.
        m_thread->SetSelector([this, ms](FPL_VehicleFix*, bool) {
            m_clock.Advance(ms);
            return FPL_SetCurrentSwath({0, eSwathMain});
        });
        const std::string before = m_root.logText();
        Step(0.0, 10.0, 0.0);
        const std::string added = m_root.logText().substr(before.size());
        EXPECT_EQ(CountOf(added, "FPL_SelectSwathByPosition: 51ms"), ms == 51 ? 1 : 0) << added;
        // Without the time in the text, this also catches a line that reports some other duration,
        // such as 50ms.
        EXPECT_EQ(CountOf(added, "FPL_SelectSwathByPosition:"), ms == 51 ? 1 : 0);
        m_thread.reset();
    }
}

TEST_F(PatternThreadTest, TwentyOneQueuedMessagesLogALongQueueTwentyDoNot)
{
    // One thread serves both rounds. The first must drain its 20 messages completely, or the
    // second would not start from an empty queue and reach exactly 21.
    MakeThread();
    for (int queued : {20, 21}) {
        SCOPED_TRACE(queued);
        for (int i = 0; i < queued; ++i)
            g_Dispatcher.Publish(Event(eOpTrackingOff));
        // The dispatcher delivers on its own thread: wait (bounded) for all.
        const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 20000;
        while (m_thread->PendingMessageCount() < queued && QDateTime::currentMSecsSinceEpoch() < deadline)
            QThread::yieldCurrentThread();
        // Processing starts only once the whole batch is waiting; a partial batch would be handled
        // in pieces and never reach the length that is logged.
        ASSERT_EQ(m_thread->PendingMessageCount(), queued);
        const std::string before = m_root.logText();
        m_thread->ProcessMessages();
        const std::string added = m_root.logText().substr(before.size());
        EXPECT_EQ(m_thread->PendingMessageCount(), 0) << "nothing is dropped, all handled";
        EXPECT_EQ(CountOf(added, "Long Queue:  21 - CGenerationThread"), queued == 21 ? 1 : 0) << added;
        // Other subscribers of the fixture may report their own long queue
        // on a loaded machine: only this thread's lines count.
        EXPECT_EQ(CountOf(added, "- CGenerationThread"), queued == 21 ? 1 : 0);
    }
}

TEST_F(PatternThreadTest, SelectSwathEventPicksRingOrMainSwathAndItsKindByPointCount)
{
    ASSERT_TRUE(MakeABPattern({0.0, 0.0, 0.0}, {0.0, 200.0, 0.0}));
    MakeThread();
    // Ring 3 and main swaths 5 with 2 and with 3 points, laid by hand.
    fpltest::FillSwath(&_fpl_HeadlandSwath[2], {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}, {-50, -50, 0}});
    // Values from 10000 up name rings: 10003 is ring 3, stored at index 2 because rings count from
    // 1. Smaller values name main swaths, whose index is shifted by kFPLMainSwathIndexOfZero to
    // leave room for negative numbers.
    struct Row {
        int value;
        int points;
        FPL_SwathId expected;
    } rows[] = {
        {10003, 0, {3, eSwathHeadland}},
        {5, 2, {5, eSwathMain}},
        {5, 3, {5, eSwathCurvedMain}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value * 10 + r.points);
        {
            // Rings are swaths of a pattern with headlands.
            FPL_ScopedLock lock;
            _fpl_Field.Pattern = r.value >= 10000 ? ePTRN_HEADLAND_AB_AUTO : ePTRN_PARALLEL_AB;
        }
        // The ring row has no points of its own and uses the ring laid above. The others overwrite
        // main swath 5 at 60 m east, five widths of 12 m, where a third point makes the kind
        // curved.
        if (r.points > 0) {
            std::vector<ENUPoint> pts;
            for (int i = 0; i < r.points; ++i)
                pts.push_back({60.0, 100.0 * i, 0.0});
            fpltest::FillSwath(&_fpl_MainSwath[5 + kFPLMainSwathIndexOfZero], pts);
        }
        m_thread->Handle(IntEvent(eOpSelectSwath, r.value));
        const FPL_SwathId current = FPL_GetCurrentSwath();
        EXPECT_EQ(current.number, r.expected.number);
        EXPECT_EQ(current.kind, r.expected.kind);
        EXPECT_EQ(m_thread->CurrentSwathId().kind, r.expected.kind);
        EXPECT_TRUE(m_thread->IsTracking()) << "tracking restarts";
    }
}

TEST_F(PatternThreadTest, NothingReachesTheSteeringSideAfterFieldDefinedUntilAFairOrGoodFix)
{
    TrackLine();
    // Drops whatever the set-up recorded, so that only messages from the rows count.
    RecordSink().Clear();
    struct Row {
        int level;
        bool sends;
    } rows[] = {{eGPSLevelBad, false}, {eGPSLevelPoorVertical, false}, {eGPSLevelFair, true}};
    double north = 10.0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        m_thread->Handle(GuidanceTest::State(eFieldDefined));
        // The answer and the vehicle's position move together, swath n at 12 n metres east, so
        // each row selects the swath the vehicle stands on.
        m_answer = {static_cast<int16_t>(r.level + 1), eSwathMain};
        Step(12.0 * (r.level + 1), north += 5.0, 0.0, r.level);
        const bool sent = !RecordSink().Of(kSteeringCommandMessage, eSbyS_NewSwath).empty();
        EXPECT_EQ(sent, r.sends);
        EXPECT_EQ(m_thread->IsGoodFixSeen(), r.sends);
    }
}

TEST_F(PatternThreadTest, ControllerSwathMatchingTheLibrarysIsNoSnapADifferentOneSnaps)
{
    ASSERT_TRUE(MakeABPattern({0.0, 0.0, 0.0}, {0.0, 200.0, 0.0}));
    MakeThread();
    m_thread->Handle(Event(eOpPatternPivot));
    ASSERT_EQ(m_thread->Pattern(), ePTRN_PIVOT_ACB_AUTO);
    FPL_GetSwath({-3, eSwathMain});
    // Confirms that the library took -3; the comparison with the controller's number below depends
    // on it.
    ASSERT_EQ(FPL_SetCurrentSwath({-3, eSwathMain}).number, -3);
    SSX_GuidanceInfo info;
    info.ROCurrentSwath = -3;
    const std::string before = m_root.logText();
    m_thread->Handle(std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1, info));
    EXPECT_EQ(CountOf(m_root.logText().substr(before.size()), "force snap"), 0);
    EXPECT_EQ(FPL_GetCurrentSwath().number, -3);

    info.ROCurrentSwath = 2;
    m_thread->Handle(std::make_shared<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo, 1, info));
    // The log is still measured from before the first message. As that one added no snap, the
    // single one found here belongs to the second.
    EXPECT_EQ(CountOf(m_root.logText().substr(before.size()), "SX doesn't match KVD [-3 --> 2] ... force snap"), 1);
}

TEST_F(PatternThreadTest, FieldTransitionsFromTheSecondOnAskForAnOrderedRestartNotAStateOnTheBus)
{
    MakeThread();
    m_thread->Handle(GuidanceTest::State(eFieldDefined));
    m_thread->Handle(GuidanceTest::State(eClosingField));
    EXPECT_FALSE(m_manager.IsGenerationRestartRequested()) << "the first closing asks nothing";
    m_thread->Handle(GuidanceTest::State(eNoField));
    m_thread->Handle(GuidanceTest::State(eCreatingField));
    EXPECT_TRUE(m_manager.IsGenerationRestartRequested()) << "the second transition asks";
    // The request travels through the manager's flag alone, so the sink must hold no application
    // state.
    for (const auto& m : m_sink.All())
        EXPECT_NE(m->m_Type, kAppStateMessage) << "no state is published";
}

TEST_F(PatternThreadTest, ConstructorWithLineFeaturePatternReadsNoValueFromItsPlainEvent)
{
    // Preference and stored lines come before MakeThread because the constructor is what loads
    // them.
    g_pPreferences->m_pattern.Set(5);
    m_store.hasLineFeatures = true;
    m_store.lineFeatures = {{3, {{0, 0, 0}, {0, 100, 0}}}, {4, {{20, 0, 0}, {20, 100, 0}}}};
    MakeThread();
    EXPECT_EQ(m_thread->LineFeatureId(), -1) << "every line feature";
    EXPECT_EQ(m_thread->Pattern(), 16);
    // Swath 1 is the second stored line, as numbering starts at 0; its points show that loading
    // did not stop after the first.
    EXPECT_GE(_fpl_MainSwath[1 + kFPLMainSwathIndexOfZero].PointCount, 2);
}

} // namespace

namespace {

TEST_F(PatternThreadTest, TheRestartTakesEffectWhenTheNextFieldIsDefinedAndOnlyWhenAsked)
{
    const std::string before = m_root.logText();
    m_manager.StartAuxiliary();
    ASSERT_NE(m_manager.GetGenerationThread(), nullptr);
    m_manager.StartAuxiliary();
    EXPECT_EQ(CountOf(m_root.logText().substr(before.size()), "Creating the generation thread"), 1)
        << "a second start without a request keeps the thread";
    m_manager.RequestGenerationRestart();
    m_manager.StartAuxiliary();
    // Starting consumes the request, so one request gives one new thread.
    EXPECT_FALSE(m_manager.IsGenerationRestartRequested());
    ASSERT_NE(m_manager.GetGenerationThread(), nullptr);
    EXPECT_EQ(CountOf(m_root.logText().substr(before.size()), "Creating the generation thread"), 2)
        << "a new thread for the new field";
    m_manager.StopAll();
    EXPECT_EQ(m_manager.GetGenerationThread(), nullptr);
}

} // namespace

namespace {

TEST_F(PatternThreadTest, TheStoredLineSearchFindsTheNearestLoadedLineAndKeepsItWhileNear)
{
    m_store.hasLineFeatures = true;
    // Eight parallel lines one width apart, each 190 m long. They share one id, so only their
    // order in the store, 0 to 7, tells them apart as swath numbers.
    for (int i = 0; i < 8; ++i) {
        SStoredLine line;
        line.m_Id = 1;
        for (int k = 0; k < 20; ++k)
            line.m_Points.push_back({kWidth * i, 10.0 * k, 0.0});
        m_store.lineFeatures.push_back(line);
    }
    MakeThread();
    m_thread->Handle(IntEvent(eOpPatternLineFeatures, -1));
    ASSERT_EQ(FPL_GetPattern(), 16);
    // With no line current when tracking starts the search still runs to
    // its end.
    FPL_SetCurrentSwathId({0, 0});
    m_thread->Handle(GuidanceTest::State(eFieldDefined));
    for (int i = 0; i < 5 && FPL_GetCurrentSwath().number != 5; ++i)
        Step(kWidth * 5 + 1.0, 100.0, 0.0);
    EXPECT_EQ(FPL_GetCurrentSwath().number, 5);
    EXPECT_NE(FPL_GetCurrentSwath().kind, eSwathNone);
    // Within a third of a width the line stays; beyond, the next is found.
    Step(kWidth * 5 + 3.9, 120.0, 0.0);
    EXPECT_EQ(FPL_GetCurrentSwath().number, 5);
    for (int i = 0; i < 5 && FPL_GetCurrentSwath().number != 6; ++i)
        Step(kWidth * 6 - 1.0, 130.0, 0.0);
    EXPECT_EQ(FPL_GetCurrentSwath().number, 6);
}

} // namespace
