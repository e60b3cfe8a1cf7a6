// The guidance path swath by swath: the reading of the controller's
// acknowledgements, and the manager's queue against a
// scripted controller: one section in flight, spaced resends, a bounded
// number of sends, the swath repeated until acknowledged, and the engage
// that waits for an acknowledged path. The packet layouts themselves are
// tested with their code, in tests/libs/records.

#include "SteeringPathSupport.h"

#include "libs/fpl/FPL.h"
#include "libs/records/SteeringPathPacket.h"

#include "../libs/fpl/OwnedSwath.h"

#include <cmath>
#include <limits>

using namespace SteeringTest;

namespace {

// A heartbeat report of a ready controller: what drives the queue's tick.
const Bytes kReadyStatus{0x1A, 0x02, 0x0A, 0x02, 0, 0, 0, 4, 0, 0};

} // namespace

// ---- acknowledgements ---------------------------------------------------------------------

TEST(SteeringPathPacket, AcknowledgementsAreReadWithinTheirData)
{
    using Steering::ParsePatternAck;
    // The five numbers are compared only where the result is ePatternAckOK; in the other rows they
    // are fillers.
    struct Case
    {
        const char* what;
        Bytes packet;
        Steering::EPatternAckResult result;
        int swath, swathPoints, sectionPoints, sectionIndex, status;
    };
    // Negative swath and section numbers check that the 16-bit fields are read as signed, and
    // status 0x0102 that both of its bytes are used. A pivot acknowledgement counts with its
    // sub-command alone and leaves the fields at zero, while a swath one of that size is short.
    const Case cases[] = {
        {"section", CScriptedSteeringController::PathAck(17, -3, 400, 9, 27, 0), Steering::ePatternAckOK, -3, 400, 9, 27, 0},
        {"rejected section", CScriptedSteeringController::PathAck(17, 5, 40, 2, -1, 0x0102), Steering::ePatternAckOK, 5, 40,
         2, -1, 0x0102},
        {"swath", CScriptedSteeringController::PathAck(16, 12, 0, 0, 0, 0), Steering::ePatternAckOK, 12, 0, 0, 0, 0},
        {"free-form swath", CScriptedSteeringController::PathAck(19, -1013, 0, 0, 0, 7), Steering::ePatternAckOK, -1013, 0,
         0, 0, 7},
        {"pivot without fields", CScriptedSteeringController::FieldComputerPacket(0x17, {6}), Steering::ePatternAckOK, 0,
         0, 0, 0, 0},
        {"other sub-command", CScriptedSteeringController::FieldComputerPacket(0x17, {9, 0, 0}),
         Steering::ePatternAckIgnored, 0, 0, 0, 0, 0},
        // The status would lie before the data (length below 12).
        {"short swath", CScriptedSteeringController::FieldComputerPacket(0x17, {16, 0, 1, 0, 0}),
         Steering::ePatternAckShort, 0, 0, 0, 0, 0},
        {"tiny", CScriptedSteeringController::FieldComputerPacket(0x17, {16}), Steering::ePatternAckShort, 0, 0, 0, 0, 0},
        // Section fields past the data.
        {"section cut short", CScriptedSteeringController::FieldComputerPacket(0x17, {17, 0, 1, 0, 2, 0, 1, 0}),
         Steering::ePatternAckShort, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new ack for each row keeps the fields of one packet from satisfying the checks of the
        // next.
        Steering::SPatternAck ack;
        EXPECT_EQ(ParsePatternAck(c.packet.data(), c.packet.size(), ack), c.result) << c.what;
        if (c.result != Steering::ePatternAckOK)
            continue;
        EXPECT_EQ(ack.swath, c.swath) << c.what;
        EXPECT_EQ(ack.swathPoints, c.swathPoints) << c.what;
        EXPECT_EQ(ack.sectionPoints, c.sectionPoints) << c.what;
        EXPECT_EQ(ack.sectionIndex, c.sectionIndex) << c.what;
        EXPECT_EQ(ack.status, c.status) << c.what;
    }
    Steering::SPatternAck ack;
    // A null pointer with length 0 must be answered from the length alone, without reading a byte.
    EXPECT_EQ(ParsePatternAck(nullptr, 0, ack), Steering::ePatternAckShort);
    // These five bytes end with the command, so there is no sub-command to read.
    const Bytes header{0x10, 0xBF, 0x4C, 0x01, 0x17};
    EXPECT_EQ(ParsePatternAck(header.data(), header.size(), ack), Steering::ePatternAckShort);
}

// ---- the manager's queue ----------------------------------------------------------

class SteeringPathQueue : public SteeringPathFixture
{
protected:
    // A controller heartbeat report: one tick of the queue.
    void Tick() { FromController(0x01, kReadyStatus); }
    // Ready, with swath 3 handed over and taken; the queue moves only on
    // the ticks the test gives (heartbeats go unanswered).
    CWiredManager& ReadyOnSwath()
    {
        // The returned manager has swath 3 acknowledged and nothing in flight, so a section given
        // next goes out at once. Tests that call this in a loop read sections[0] for each case and
        // so depend on Ready() starting with an empty record of sends.
        CWiredManager& m = Ready();
        m_controller.answerHeartbeats = false;
        Give(Swath(3));
        // One pass brings the acknowledgement back to the manager. Without it the swath would
        // still be open and would hold back the sections.
        Tasks(1);
        EXPECT_FALSE(m.IsNewSwathUnacknowledged());
        return m;
    }
    // Ticks every 50 ms for the given time.
    void TickFor(int ms)
    {
        // The first tick comes at time 0, so 300 ms means six ticks, at 0, 50, 100, 150, 200 and
        // 250.
        for (int t = 0; t < ms; t += 50) {
            Tick();
            Tasks(4);
        }
    }
};

TEST_F(SteeringPathQueue, TheFirstSwathClosesTheFieldThenRepeatsUntilAcknowledged)
{
    CWiredManager& m = Ready();
    // Acknowledgements are switched off before the swath is given, so that it stays open and the
    // repeats can be watched.
    m_controller.ackPath = false;
    m_controller.answerHeartbeats = false;
    Give(Swath(3));
    ASSERT_EQ(m_controller.PathSends(16).size(), 1u);
    EXPECT_EQ(m_controller.PathSends(16)[0].bytes.size(), 74u);
    // Relayed positions off, the controller's field closed, positions on.
    const std::vector<SSentPacket> sent = m_controller.Sent();
    // The size is asserted first because the four entries are then read by index.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0].command(), 0x11);
    // Offset 9 is the second 32-bit number of the relay packet: DLE, id and three command bytes
    // take 0 to 4, the first number 5 to 8.
    EXPECT_EQ(Steering::GetU32(&sent[0].bytes[9]), 0u) << "GGA interval 0";
    // Closing the field is a bare command 0x0A with length 3, and its sum is 4C + 01 + 0A + 03 =
    // 0x5A.
    EXPECT_EQ(sent[1].bytes, (Bytes{0x10, 0xBE, 0x4C, 0x01, 0x0A, 0x03, 0x00, 0x5A, 0x10, 0x03}));
    EXPECT_EQ(sent[2].command(), 0x11);
    EXPECT_EQ(Steering::GetU32(&sent[2].bytes[9]), 200u);
    EXPECT_EQ(sent[3].command(), 0x17);
    EXPECT_EQ(m.PathMode(), CSteerlineManager::kPathModeSwath);
    EXPECT_FALSE(m.IsFieldClosedNoJump());

    // The arguments are the swath, its total points, the points in this section and the index of
    // the first one. Two sections of nine therefore start at 0 and 9.
    Give(Section(3, 20, 9, 0));
    Give(Section(3, 20, 9, 9));
    EXPECT_EQ(m.QueuedSectionCount(), 2u);
    TickFor(2000);
    const auto swaths = m_controller.PathSends(16);
    EXPECT_TRUE(m_controller.PathSends(17).empty()) << "no section before the swath is taken";
    // Six sends are more than the four a section is allowed, which shows that the section limit
    // does not apply to the swath.
    ASSERT_GE(swaths.size(), 6u) << "the swath is repeated without a limit";
    for (std::size_t i = 1; i < swaths.size(); ++i) {
        EXPECT_GE(swaths[i].atMs - swaths[i - 1].atMs, CSteerlineManager::kSectionSpacingMs);
        EXPECT_EQ(swaths[i].bytes, swaths[0].bytes) << "the stored packet goes again unchanged";
    }
    // The controller takes it: the sections follow at once, one at a time.
    m_controller.ackPath = true;
    TickFor(300);
    const auto sections = m_controller.PathSends(17);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].sectionIndex(), 0);
    EXPECT_EQ(sections[1].sectionIndex(), 9);
    // A section packet has 21 bytes before its points, 24 per point and 5 after them for length,
    // sum and DLE ETX. Nine points give 26 + 216 = 242 bytes.
    EXPECT_EQ(sections[0].bytes.size(), 26u + 24u * 9u);
    EXPECT_EQ(m.QueuedSectionCount(), 0u);
    EXPECT_TRUE(m.IsPathAccepted());
    EXPECT_FALSE(m.IsNewSwathUnacknowledged());
}

TEST_F(SteeringPathQueue, AnUnacknowledgedSectionGoesFourTimesSpacedThenTheNextOne)
{
    CWiredManager& m = ReadyOnSwath();
    m_controller.dropEvery = 1; // no section is ever acknowledged
    Give(Section(3, 20, 9, 0));
    Give(Section(3, 20, 9, 9));
    // The three sections cover the 20 points of the swath: 9 from index 0, 9 from index 9 and 2
    // from index 18.
    Give(Section(3, 20, 2, 18));
    TickFor(1500);
    const auto sections = m_controller.PathSends(17);
    // Counts the leading sends of section 0. If section 9 were sent between two repeats, the run
    // would end early and the count would fall below four.
    std::size_t first = 0;
    while (first < sections.size() && sections[first].sectionIndex() == 0)
        ++first;
    ASSERT_EQ(first, 4u) << "four sends of the head, none of the next meanwhile";
    for (std::size_t i = 1; i < first; ++i)
        EXPECT_GE(sections[i].atMs - sections[i - 1].atMs, CSteerlineManager::kSectionSpacingMs);
    ASSERT_GT(sections.size(), first);
    EXPECT_EQ(sections[first].sectionIndex(), 9);
    EXPECT_NE(Log().find("Swath Section exceeded retrial count , discarding"), std::string::npos);
    TickFor(3000);
    EXPECT_EQ(m.QueuedSectionCount(), 0u) << "every section is given up in the end";
    // Three sections with four sends each make twelve, so giving one up neither shortens nor
    // lengthens the turn of the next.
    EXPECT_EQ(m_controller.PathSends(17).size(), 12u);
}

TEST_F(SteeringPathQueue, RepeatsOfTheSwathInFlightAndForeignSectionsAreDropped)
{
    CWiredManager& m = Ready();
    // No acknowledgement arrives in this test, so swath 3 stays in flight and the counts below
    // come from the Give calls alone.
    m_controller.ackPath = false;
    Give(Swath(3));
    Give(Swath(3));
    EXPECT_EQ(m_controller.PathSends(16).size(), 1u) << "a repeat waits for the acknowledgement";
    Give(Swath(3, 2, eTransferShapeNone));
    EXPECT_EQ(m_controller.PathSends(16).size(), 2u) << "type 255 forces the swath out again";
    // A different swath does not wait for the open one; it replaces it at once and becomes the
    // current swath.
    Give(Swath(4));
    EXPECT_EQ(m_controller.PathSends(16).size(), 3u);
    EXPECT_EQ(m.CurrentSwath(), 4);
    // Swath 4 is current by now, so a section of swath 3 is dropped on arrival and does not enter
    // the queue.
    Give(Section(3, 20, 9, 0));
    EXPECT_EQ(m.QueuedSectionCount(), 0u) << "a section of another swath";
    // The manager is already in swath mode after the first swath, so the later ones go out without
    // another close command.
    EXPECT_EQ(m_controller.FieldComputerSends(0x0A).size(), 1u) << "only the first swath closes the field";
}

TEST_F(SteeringPathQueue, NoFieldAndAControllerNotReadyStopThePath)
{
    CWiredManager& m = Ready();
    m.SetFieldOpen(false);
    Give(Swath(3));
    EXPECT_TRUE(m_controller.PathSends().empty());
    EXPECT_NE(Log().find("Attempting to send eSbyS_NewSwath with NO FIELD OPEN!!!!"), std::string::npos);
    Give(Swath(CSteerlineManager::kLocalLineSwath));
    // The acknowledgement of the local line has to arrive first, otherwise its section would wait
    // in the queue and the count of one would fail.
    Tasks(1);
    Give(Section(CSteerlineManager::kLocalLineSwath, 2, 2, 0));
    EXPECT_EQ(m_controller.PathSends(16).size(), 1u) << "the local line goes without a field";
    EXPECT_EQ(m_controller.PathSends(17).size(), 1u);

    m.SetFieldOpen(true);
    // This report differs from kReadyStatus only in its fourth byte, 1 instead of 2, and that is
    // what the control state reads.
    FromController(0x01, {0x1A, 0x02, 0x0A, 0x01, 0, 0, 0, 4, 0, 0});
    ASSERT_EQ(m.ControlState(), 1);
    // The local line has left sends in the record. They are cleared so that an empty record below
    // proves that nothing went out in the state just set.
    m_controller.ClearPathSends();
    Give(Swath(8));
    Give(Section(8, 2, 2, 0));
    EXPECT_TRUE(m_controller.PathSends().empty());
    EXPECT_EQ(m.QueuedSectionCount(), 0u);
}

TEST_F(SteeringPathQueue, SectionPointsOnTheEquatorAndMeridianAreSentBadOnesDiscarded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        double latitude, longitude;
        int count;
        bool sent;
    };
    // Zero is a valid latitude or longitude and must not be taken for an unset point, nor must
    // values close to it. The last two rows have good coordinates and fail on their count alone,
    // at both ends of the range.
    const Case cases[] = {
        {"equator", 0.0, 5.2, 3, true},
        {"prime meridian", 52.1, 0.0, 3, true},
        {"both", 1e-9, -1e-9, 3, true},
        {"not a number", nan, 5.2, 3, false},
        {"the null marker", kFPLNullDouble, kFPLNullDouble, 3, false},
        {"off the globe", 91.0, 5.2, 3, false},
        {"no points", 52.1, 5.2, 0, false},
        {"more points than the record holds", 52.1, 5.2, kFPLSectionPoints + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWiredManager& m = ReadyOnSwath();
        SSwathSectionDefinition s = Section(3, 20, 9, 0);
        s.sectionCount = c.count;
        // The altered point is the second one, so a check of the first point only would let the
        // bad rows through.
        s.points[1] = Point(c.latitude, c.longitude);
        Give(s);
        // A good section follows each tested one, to show that a discarded head does not block the
        // queue.
        Give(Section(3, 20, 9, 9));
        Tasks(1);
        const auto sections = m_controller.PathSends(17);
        ASSERT_FALSE(sections.empty());
        if (c.sent) {
            EXPECT_EQ(sections[0].sectionIndex(), 0);
            // Point k has its latitude at 21 + 24 * k and its longitude 8 bytes later, so the
            // second point is read at 45 and 53. The comparison is exact because the doubles must
            // pass through unrounded.
            EXPECT_EQ(DoubleAt(sections[0].bytes, 21 + 24), c.latitude);
            EXPECT_EQ(DoubleAt(sections[0].bytes, 21 + 32), c.longitude);
        } else {
            EXPECT_EQ(sections[0].sectionIndex(), 9) << "the queue goes on with the next section";
            EXPECT_NE(Log().find("INVALID SWATH SECTION will be discarded"), std::string::npos);
        }
        EXPECT_EQ(m.QueuedSectionCount(), 0u);
    }
}

TEST_F(SteeringPathQueue, OutOfStepAndRejectedAcknowledgementsKeepTheHead)
{
    struct Case
    {
        const char* what;
        int missync, nack;
        const char* logged;
    };
    // Each row sets one of the two counters to 1, so only the first acknowledgement goes wrong and
    // the resend gets a good one.
    const Case cases[] = {
        {"out of step", 1, 0, " Rudmar reply: 3 20 [1]->[9] 0"},
        {"rejected", 0, 1, "PTRN_SBYS_SECTION ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWiredManager& m = ReadyOnSwath();
        m_controller.missyncSections = c.missync;
        m_controller.nackSections = c.nack;
        Give(Section(3, 20, 9, 0));
        Tasks(1);
        // Only a matching acknowledgement with a good status removes the head. Dropping it here
        // would leave a gap in the path at the controller.
        EXPECT_EQ(m.QueuedSectionCount(), 1u) << "the head stays";
        // The nack part limits this check to the rejected row; for the out-of-step row the
        // expression is false whatever the manager reports.
        EXPECT_FALSE(m.IsPathAccepted() && c.nack > 0);
        EXPECT_NE(Log().find(c.logged), std::string::npos);
        TickFor(300);
        const auto sections = m_controller.PathSends(17);
        // Exactly two sends in 300 ms: the first one and a single repeat, after which the good
        // acknowledgement empties the queue.
        ASSERT_EQ(sections.size(), 2u) << "sent again once due";
        EXPECT_GE(sections[1].atMs - sections[0].atMs, CSteerlineManager::kSectionSpacingMs);
        EXPECT_EQ(m.QueuedSectionCount(), 0u);
    }
}

TEST_F(SteeringPathQueue, AnEngageWaitsForAGoodAcknowledgementButNotForLong)
{
    struct Case
    {
        const char* what;
        int waitMs;
        std::size_t engages;
    };
    // The engage is parked until the path is acknowledged, but it expires. 200 ms is within its
    // time and 1200 ms is beyond it.
    const Case cases[] = {{"acknowledged soon", 200, 1}, {"acknowledged too late", 1200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWiredManager& m = ReadyOnSwath();
        // Switched off only after swath 3 was taken, so the section is the one thing left
        // unacknowledged.
        m_controller.ackPath = false;
        Give(Section(3, 20, 9, 0));
        ASSERT_EQ(m_controller.PathSends(17).size(), 1u);
        m.RequestEngage();
        // One pass stands for 10 ms, so the rows run 20 and 120 passes.
        Tasks(c.waitMs / 10);
        EXPECT_EQ(Engages(1), 0u) << "nothing on an unacknowledged path";
        // The acknowledgement is sent by hand and has to match the section in flight: swath 3, 20
        // points, 9 in the section, index 0, status 0.
        m_controller.SendPacket(CScriptedSteeringController::PathAck(17, 3, 20, 9, 0, 0));
        Tasks(2);
        EXPECT_EQ(Engages(1), c.engages);
        EXPECT_FALSE(m.IsEngagePending());
        // A late acknowledgement still makes the path good. Only the request has lapsed, so the
        // driver's next one could go out.
        EXPECT_TRUE(m.IsPathAccepted());
        if (c.engages == 0)
            EXPECT_NE(Log().find("engage request expired"), std::string::npos);
        else
            EXPECT_TRUE(m.IsEngaged()) << "the controller reported the engage";
    }
}

TEST_F(SteeringPathQueue, AnEngageOnAnAcknowledgedPathGoesAtOnceAndASendCancelsAParkedOne)
{
    CWiredManager& m = ReadyOnSwath();
    Give(Section(3, 20, 9, 0));
    Tasks(1);
    ASSERT_TRUE(m.IsPathAccepted());
    m.RequestEngage();
    // No pass runs between the request and this check, so on an accepted path the engage is sent
    // from within the call.
    EXPECT_EQ(Engages(1), 1u);

    // A new swath goes out before the acknowledgement: the parked engage is gone.
    m_controller.ackPath = false;
    Give(Swath(4));
    Tasks(1);
    EXPECT_FALSE(m.IsPathAccepted()) << "a new swath is not an acknowledged path";
    m.RequestEngage();
    // The count is still the one from before: the new request is parked and nothing more was sent.
    EXPECT_EQ(Engages(1), 1u);
    ASSERT_TRUE(m.IsEngagePending());
    // The request was made for swath 4. Keeping it would let the acknowledgement of swath 5 engage
    // on a path it was not meant for.
    Give(Swath(5));
    EXPECT_FALSE(m.IsEngagePending());
}

TEST_F(SteeringPathQueue, APivotWaitsForTheOriginThenGoesOnceToANewEnoughController)
{
    // The repost is published as a message, so the recorder must be subscribed beforehand for the
    // test to pick it up.
    m_recorder->Subscribe(kSteeringCommandMessage);
    CWiredManager& m = Ready();
    m.SetSimOriginSet(false);
    Give(Pivot());
    EXPECT_TRUE(m_controller.PathSends().empty());
    EXPECT_TRUE(m.IsPivotPending());

    m.SetSimOriginSet(true);
    // The temporary shared pointer owns the record only until the end of this statement, so the
    // manager has to take what it needs during the call.
    m.RepostPendingPivot(&*std::make_shared<SPivotPatternDefinition>(Pivot()));
    ASSERT_TRUE(Published(kSteeringCommandMessage, eSbyS_RepostPivot));
    // The test plays the part of the message delivery and hands the reposted record back to the
    // manager, which can send it now that the origin is set.
    m.OnSbySData(m_recorder->Last<SThreadedMessage>(kSteeringCommandMessage, eSbyS_RepostPivot));
    const auto pivots = m_controller.PathSends(6);
    ASSERT_EQ(pivots.size(), 1u);
    EXPECT_EQ(pivots[0].bytes.size(), 122u);
    EXPECT_EQ(m.PathMode(), CSteerlineManager::kPathModePivot);
    EXPECT_FALSE(m.IsPivotPending());
    EXPECT_EQ(m_controller.FieldComputerSends(0x0A).size(), 1u);
    Tasks(1);
    EXPECT_TRUE(m.IsPathAccepted()) << "the pivot was acknowledged";
    // With the mode already at pivot, a second record is ignored, so a repeated pivot neither
    // restarts the path nor closes the field again.
    Give(Pivot());
    EXPECT_EQ(m_controller.PathSends(6).size(), 1u) << "already in pivot mode";

    // Leaving the pivot for a swath closes the field again.
    Give(Swath(1));
    EXPECT_EQ(m_controller.FieldComputerSends(0x0A).size(), 2u);
    // After the reset the next path is treated as a first one again, so the close command is due
    // even though no pivot packet follows it.
    m.ResetPathMode();
    m.SetControllerVersion(2.5f);
    Give(Pivot());
    EXPECT_EQ(m_controller.PathSends(6).size(), 1u) << "an older controller gets no pivot";
    EXPECT_EQ(m_controller.FieldComputerSends(0x0A).size(), 3u) << "but its field is closed";
}

// ---- end to end from the guidance library -------------------------------------------

namespace {

// The publisher is a plain function and cannot carry an object, so the receiving manager is kept
// here. The pointer does not own it and must be cleared before the manager goes away.
CSteerlineManager* g_pathTarget = nullptr;

void ToManager(const SThreadedMessagePtr& message)
{
    // Records published while no manager is set are ignored.
    if (g_pathTarget != nullptr)
        g_pathTarget->OnSbySData(message);
}

} // namespace

// An A-B line of the library on a field whose origin lies where the
// equator meets the prime meridian: its records reach the controller as
// packets, the controller takes them, and the engage follows.
TEST_F(SteeringPathQueue, AnABLineOfTheGuidanceLibraryReachesTheControllerAtLatitudeAndLongitudeZero)
{
    FPL_Init();
    // With the origin at 0, 0 a local point of 0, 0 becomes latitude and longitude zero, the
    // values that an unset position could be confused with.
    FPL_ltp_set_origin(LLAPoint{0.0, 0.0, 10.0});
    FPL_SetImplementGeometry(12.0, 0.0, 0.0, 0.0);
    ASSERT_EQ(FPL_SetPattern(ePTRN_PARALLEL_AB), static_cast<short>(ePTRN_PARALLEL_AB));
    CWiredManager& m = Ready();
    m_controller.answerHeartbeats = false;
    // The target is set before the publisher and callbacks are installed, so the first record
    // already finds its manager.
    g_pathTarget = &m;
    SetSwathRecordPublisher(&ToManager);
    ASSERT_TRUE(InstallSwathRecordCallbacks());
    // Swath 1 lies one slot above the index of zero, which is the number used in the id below.
    FPL_Swath* line = &_fpl_MainSwath[kFPLMainSwathIndexOfZero + 1];
    ASSERT_TRUE(fpltest::FillSwath(line, {{0, 0, 0}, {0, 400, 0}}));
    const FPL_SwathId id{1, eSwathMain};
    FPL_SendSwath(&id);
    Tasks(3);
    // The hooks are taken out before the results are checked, so a failing ASSERT below cannot
    // leave the library calling a manager of a finished test.
    RemoveSwathRecordCallbacks();
    SetSwathRecordPublisher(nullptr);
    g_pathTarget = nullptr;

    const auto swaths = m_controller.PathSends(16);
    ASSERT_EQ(swaths.size(), 1u);
    EXPECT_EQ(swaths[0].bytes.size(), 74u);
    // Offsets 21 and 29 hold the latitude and longitude of the first point. The values come out of
    // a conversion from local metres, hence a tolerance instead of an exact match; 1e-9 degrees is
    // about 0.1 mm on the ground.
    EXPECT_NEAR(DoubleAt(swaths[0].bytes, 21), 0.0, 1e-9) << "first point on the equator";
    EXPECT_NEAR(DoubleAt(swaths[0].bytes, 29), 0.0, 1e-9) << "and on the prime meridian";
    const auto sections = m_controller.PathSends(17);
    ASSERT_FALSE(sections.empty()) << "the section at 0, 0 goes out";
    for (const auto& s : sections) {
        // The size is checked against the point count the packet itself states, so two points must
        // give 26 + 48 = 74 bytes, whatever way the library divides the line.
        EXPECT_EQ(s.bytes.size(), 26u + 24u * static_cast<std::size_t>(s.sectionPoints()));
        EXPECT_TRUE(FramedAndSummed(s.bytes.data(), s.bytes.size()));
    }
    EXPECT_NEAR(DoubleAt(sections[0].bytes, 21), 0.0, 1e-9);
    EXPECT_EQ(m.QueuedSectionCount(), 0u) << "every section was acknowledged";
    ASSERT_TRUE(m.IsPathAccepted());
    // The whole chain ends here: with each section acknowledged the path is accepted, and the
    // engage goes out without being parked.
    m.RequestEngage();
    EXPECT_EQ(Engages(1), 1u);
}
