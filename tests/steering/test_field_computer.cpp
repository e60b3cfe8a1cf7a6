// The field-computer commands between display and controller: the
// packets the display sends, what the manager makes of each command the
// controller sends (control state, cross-track error, nudge, identity),
// the engage with its held implement engage, short packets, and the
// cross-track bounds override that is always switched back.

#include "SteeringPathSupport.h"

#include "core/GUI/EngageButton.h"
#include "libs/records/KOLPPacket.h"
#include "plugins/Steerline/SteerlinePlugin.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace SteeringTest;

namespace {

// Payload bytes for a reported value, written with the same library that Steering::GetFloat reads
// back with. The cross-track, total-nudge and identity reports below are built from it.
Bytes FloatBytes(float v)
{
    Bytes b(4);
    Steering::PutFloat(b.data(), v);
    return b;
}

// Takes its first argument by value and appends to that copy, so a caller can grow a payload step
// by step with point = Cat(point, d).
Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Payloads of command 0x01. The two differ only in byte 3, the system state: 2 is ready, 3 is
// engaged.
const Bytes kReadyStatus{0x1A, 0x02, 0x0A, 0x02, 0, 0, 0, 4, 0, 0};
const Bytes kEngagedStatus{0x1A, 0x02, 0x0A, 0x03, 0, 0, 0, 4, 0, 0};

} // namespace

using FieldComputer = SteeringPathFixture;

// Each command has to leave inside the call itself: no task runs between the act and the look at
// what the controller received.
TEST_F(FieldComputer, TheDisplaysCommandsAreTheFixedPackets)
{
    struct Case
    {
        const char* what;
        std::function<void(CWiredManager&)> act;
        Bytes packet;
    };
    // After 0x10 0xBE come the 0x4C, page, command and data, then a count of those bytes, their
    // sum in two bytes, and 0x10 0x03. Nudge right has five such bytes, 4C 01 10 02 01, so its
    // count is 05 and its sum 0x4C + 0x01 + 0x10 + 0x02 + 0x01 + 0x05 = 0x0065. The sum includes
    // the count.
    const Case cases[] = {
        {"LOG ON", [](CWiredManager& m) { m.SendFCCommand(6); }, {0x10, 0xBE, 0x4C, 0x01, 0x06, 0x03, 0x00, 0x56, 0x10, 0x03}},
        {"LOG OFF", [](CWiredManager& m) { m.SendFCCommand(7); }, {0x10, 0xBE, 0x4C, 0x01, 0x07, 0x03, 0x00, 0x57, 0x10, 0x03}},
        {"CLOSE FIELD", [](CWiredManager& m) { m.SendFCCommand(10); },
         {0x10, 0xBE, 0x4C, 0x01, 0x0A, 0x03, 0x00, 0x5A, 0x10, 0x03}},
        {"engage", [](CWiredManager& m) { m.Engage(true); },
         {0x10, 0xBE, 0x4C, 0x01, 0x0B, 0x01, 0x04, 0x00, 0x5D, 0x10, 0x03}},
        {"total nudge request", [](CWiredManager& m) { m.RequestNudgeTotal(); },
         {0x10, 0xBE, 0x4C, 0x01, 0x10, 0x03, 0x04, 0x00, 0x64, 0x10, 0x03}},
        {"nudge left", [](CWiredManager& m) { m.ApplyNudge(true); },
         {0x10, 0xBE, 0x4C, 0x01, 0x10, 0x02, 0x00, 0x05, 0x00, 0x64, 0x10, 0x03}},
        {"nudge right", [](CWiredManager& m) { m.ApplyNudge(false); },
         {0x10, 0xBE, 0x4C, 0x01, 0x10, 0x02, 0x01, 0x05, 0x00, 0x65, 0x10, 0x03}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager for each case, so no state is carried over from the command before.
        // Ready() also empties the controller's list, which the count of exactly one packet relies
        // on.
        CWiredManager& m = Ready();
        // Ready() switches the engage answer on, so this has to come after it.
        m_controller.answerEngage = false;
        c.act(m);
        const std::vector<SSentPacket> sent = m_controller.Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, c.packet);
        EXPECT_TRUE(sent[0].sumOK);
    }
    // The command 0x10 is doubled on the wire.
    const Bytes right = cases[6].packet;
    // Only the 0x10 inside the body is doubled; the one that opens the frame and the one before
    // the closing 0x03 stay single. The 12 bytes become 13.
    std::vector<std::uint8_t> wire;
    ASSERT_TRUE(KOLP::Frame(right.data(), right.size(), wire));
    EXPECT_EQ(Bytes(wire.begin(), wire.end()),
              (Bytes{0x10, 0xBE, 0x4C, 0x01, 0x10, 0x10, 0x02, 0x01, 0x05, 0x00, 0x65, 0x10, 0x03}));

    CWiredManager& m = Ready();
    // The total nudge carries a float, so it is checked by its parts rather than as a fixed
    // packet: command 0x10 with sub-type 4, the value in bytes 6 to 9, the count in byte 10, then
    // the sum and the end.
    m.SetTotalNudge(-1.5f);
    const std::vector<SSentPacket> sent = m_controller.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& b = sent[0].bytes;
    ASSERT_EQ(b.size(), 15u);
    EXPECT_TRUE(FramedAndSummed(b.data(), b.size()));
    EXPECT_EQ(Bytes(b.begin() + 2, b.begin() + 6), (Bytes{0x4C, 0x01, 0x10, 0x04}));
    EXPECT_EQ(Steering::GetFloat(&b[6]), -1.5f);
    // Four bytes up to the sub-type and four of the float make a count of 8.
    EXPECT_EQ(b[10], 0x08);
    EXPECT_NE(Log().find("FC SendNudge Total value = -1.500"), std::string::npos);
}

// The manager compares the wanted state with the one last reported: a command goes out only where
// the two differ.
TEST_F(FieldComputer, AnEngageAlreadyInPlaceSendsNothing)
{
    struct Case
    {
        bool on;
        // A reference is enough here, since both payloads live at namespace scope and outlast the
        // table.
        const Bytes& status;
        std::size_t sent;
    };
    const Case cases[] = {{true, kEngagedStatus, 0}, {false, kReadyStatus, 0}, {true, kReadyStatus, 1},
                          {false, kEngagedStatus, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.on ? "engage" : "disengage") << " in state " << int(c.status[3]));
        CWiredManager& m = Ready();
        m_controller.answerEngage = false;
        // Runs one task, so the manager has read the status before Engage() decides. Anything it
        // sends in that task is cleared on the next line.
        FromController(0x01, c.status);
        m_controller.ClearSent();
        m.Engage(c.on);
        EXPECT_EQ(m_controller.FieldComputerSends(0x0B).size(), c.sent);
    }
}

// A control-state report comes in two lengths: one byte with the state alone, or eight bytes with
// the failure number in byte 4. Both kinds are sent here, in an order where each step builds on
// the state left by the one before.
TEST_F(FieldComputer, ControlStateReportsSetTheEngagedFlagAndAFailureBecomesAUIMessage)
{
    CWiredManager& m = Ready();
    FromController(0x0B, {0x00});
    EXPECT_NE(Log().find("1 CONTROL STATE 0"), std::string::npos) << "the first report is always a change";
    EXPECT_EQ(m_controller.HeartbeatsSeen(), 1u) << "a short report of not engaged asks for a heartbeat at once";
    // The last two arguments are the least number of messages and the source they must carry; the
    // vehicle's manager publishes as source 1.
    EXPECT_TRUE(Published(kSteeringNoticeMessage, eSX_EngageAck, 1, 1));
    EXPECT_EQ(m_recorder->Last<SSX_EngageAckMessage>(kSteeringNoticeMessage, eSX_EngageAck)->m_nEngaged, 0);
    EXPECT_TRUE(Published(kSteeringNoticeMessage, eSX_StatusInfo, 1, 1));

    FromController(0x0B, {0x00});
    // The log tells the two cases apart by letter case: capitals for a changed state, small
    // letters for a repeated one.
    EXPECT_NE(Log().find("1 control state 0"), std::string::npos);
    EXPECT_EQ(m_controller.HeartbeatsSeen(), 1u) << "no change, no extra heartbeat";

    // Not engaged, failure 5: its UI message is asked for and shown.
    FromController(0x0B, {0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00});
    EXPECT_NE(Log().find("SX CONTROL STATE 0, failure to engage 5"), std::string::npos);
    const auto debug = m_controller.Sent();
    bool asked = false;
    // The number asked for stands in bytes 5 and 6 of the request, so message 5 reads 0, 5. The
    // whole list is searched because other packets may have gone out in the same task.
    for (const SSentPacket& p : debug)
        asked = asked || (p.sub() == 0x47 && p.page() == 0x05 && p.command() == 0x0B && p.bytes.size() == 12
                          && p.bytes[5] == 0 && p.bytes[6] == 5);
    EXPECT_TRUE(asked) << "the text of UI message 5 is asked for";
    // The recorder is filled on another thread, so the check is repeated until the message is
    // there. It looks through all status messages, as the one with the reason need not be the
    // first or the last.
    EXPECT_TRUE(WaitFor([&] {
        for (const SThreadedMessagePtr& msg : m_recorder->Messages()) {
            if (msg->m_Type != kSteeringNoticeMessage || msg->m_SubType != eSX_StatusInfo)
                continue;
            const SSX_StatusInfo& st = *std::static_pointer_cast<SSX_StatusInfoMessage>(msg)->m_pRecord;
            if (st.m_NoAutoReason == 5 && st.m_StatusWord1 == 2 && st.m_WarningNumber == 0 && st.m_FaultNumber == 0
                && st.m_FixQuality == 4)
                return true;
        }
        return false;
    })) << "the status names the failure as the reason";
    EXPECT_EQ(m.UIMessageTracker().m_nNumber, 5);
    EXPECT_TRUE(m.UIMessageTracker().m_bShow);

    FromController(0x0B, {0x01});
    EXPECT_TRUE(m.IsEngaged());
    // Four control-state reports have been sent by now, so waiting for four acknowledgements makes
    // Last() below see the engaged one and not an earlier one.
    EXPECT_TRUE(Published(kSteeringNoticeMessage, eSX_EngageAck, 4, 1));
    EXPECT_EQ(m_recorder->Last<SSX_EngageAckMessage>(kSteeringNoticeMessage, eSX_EngageAck)->m_nEngaged, 1);

    // The implement controller publishes no engage acknowledgement.
    m_recorder->Clear();
    // Ready() destroys the vehicle's manager and makes another, so m must not be used from here
    // on.
    Ready(eSteeringPurposeImplement);
    FromController(0x0B, {0x00});
    EXPECT_TRUE(Published(kSteeringNoticeMessage, eSX_StatusInfo, 1, 4));
    // Counted only after a status of this manager has arrived; straight after the report a count
    // of zero would prove nothing, as the bus might not have delivered yet.
    EXPECT_EQ(m_recorder->Count(kSteeringNoticeMessage, eSX_EngageAck), 0u);
}

// Two values are kept: LastXTE() follows each report as it came, while the guidance record has the
// opposite sign and leaves out very small changes.
TEST_F(FieldComputer, TheCrossTrackErrorIsKeptWithTheDisplaysSign)
{
    CWiredManager& m = Ready();
    struct Step
    {
        float reported;
        float kept; // the guidance record afterwards
    };
    // From 0.2 to 0.2003 the change is 0.0003 and the record stays at -0.2; 0.3 moves it to -0.3.
    // The last pair shows the same with the other sign, where 1.25 stays although -1.2504 was
    // reported.
    const Step steps[] = {{0.2f, -0.2f}, {0.2003f, -0.2f}, {0.3f, -0.3f}, {-1.25f, 1.25f}, {-1.2504f, 1.25f}};
    for (const Step& s : steps) {
        FromController(0x12, FloatBytes(s.reported));
        // The tolerance has to be far below the 0.0003 step, or a record that wrongly followed the
        // small change would pass.
        EXPECT_NEAR(m.GuidanceXTE(), s.kept, 1e-6) << "after " << s.reported;
        EXPECT_NEAR(m.LastXTE(), s.reported, 1e-6);
    }
}

// An implement engage given while the error is large is held back instead of sent. A later report
// that is small enough releases it, unless the hold has run out by then.
TEST_F(FieldComputer, TheImplementEngageWaitsForTheCrossTrackErrorButNotForever)
{
    struct Case
    {
        const char* what;
        float second;   // the report after the engage
        int waitMs;     // before that report
        std::size_t engages;
    };
    // The limit lies between 99 and 99.999. The third case repeats the 99 that releases the first
    // one, so only the longer wait can be the reason that nothing is sent.
    const Case cases[] = {
        {"close enough", 99.0f, 100, 1},
        {"just outside the threshold", 99.999f, 100, 0},
        {"too late", 99.0f, 1300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWiredManager& m = Ready(eSteeringPurposeImplement);
        // Without heartbeat answers no report of system state 2 comes in while the engage is held.
        m_controller.answerHeartbeats = false;
        // Far outside the limit, so that the engage that follows is held.
        FromController(0x12, FloatBytes(250.0f));
        m_controller.ClearSent();
        m.Engage(true);
        EXPECT_TRUE(m_controller.FieldComputerSends(0x0B).empty());
        EXPECT_EQ(m.ControlState(), 5);
        EXPECT_NE(Log().find("4 FIELD_COMPUTER_CONTROL_STATE pend \"engage\" command delaying..."), std::string::npos);
        // A task is 10 ms of the test clock: 100 ms is 10 tasks, 1300 ms is 130. FromController()
        // adds one more before the report is read.
        Tasks(c.waitMs / 10);
        FromController(0x12, FloatBytes(c.second));
        EXPECT_EQ(Engages(1), c.engages);
        // Still held only in the middle case: the first engage was released and the third dropped
        // when its time ran out.
        EXPECT_EQ(m.IsImplementEngageDelayed(), c.engages == 0 && c.waitMs < 1000);
    }
    // The log is shared by the three managers, but only the last case waits long enough to write
    // this line.
    EXPECT_NE(Log().find("held implement engage expired"), std::string::npos);
}

TEST_F(FieldComputer, NudgeReportsAreAnsweredAndPublished)
{
    CWiredManager& m = Ready();
    // Sub-type 2 is a single nudge with its direction, 1 for right and 0 for left. It holds no
    // total, so the manager answers by asking for one.
    FromController(0x10, {0x02, 0x01});
    EXPECT_NE(Log().find("1 APPLY NUDGE right"), std::string::npos);
    const auto requests = m_controller.FieldComputerSends(0x10);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (Bytes{0x10, 0xBE, 0x4C, 0x01, 0x10, 0x03, 0x04, 0x00, 0x64, 0x10, 0x03}));
    FromController(0x10, {0x02, 0x00});
    EXPECT_NE(Log().find("1 APPLY NUDGE left"), std::string::npos);

    // Sub-type 3 carries the total as a float. 0.75 has an exact binary form, so it survives the
    // step from float to double and can be compared exactly.
    FromController(0x10, Cat({0x03}, FloatBytes(0.75f)));
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_NudgeTotal, 1, 1));
    EXPECT_DOUBLE_EQ(m_recorder->Last<SSingleIntAndDoubleMessage>(kSteeringNoticeMessage, eSX_NudgeTotal)->m_dValue,
                     0.75);
    FromController(0x10, {0x09, 0, 0, 0, 0});
    EXPECT_NE(Log().find("1 Unknown sub-NUDGE-type 0x09"), std::string::npos);
    (void)m;
}

TEST_F(FieldComputer, TheControllersIdentityTextAndPointAreRead)
{
    CWiredManager& m = Ready();
    // The identity is manufacturer, product and variant, one byte each, followed by the version as
    // a float.
    FromController(0x19, Cat({1, 1, 2}, FloatBytes(3.5f)));
    EXPECT_EQ(Log().find("Controller Information Manufacturer"), std::string::npos) << "the usual controller is not logged";
    FromController(0x19, Cat({7, 8, 9}, FloatBytes(2.5f)));
    EXPECT_NE(Log().find("1 Controller Information Manufacturer 7 Product 8 9 version 2.5"), std::string::npos);
    EXPECT_EQ(m.HardwareRecord().m_Manufacturer, 7);
    EXPECT_EQ(m.HardwareRecord().m_Product, 8);
    EXPECT_EQ(m.HardwareRecord().m_ProductVariant, 9);

    // The width stands before the separator and the offset after it, up to the NUL; the x and y
    // behind the NUL must not end up in the offset. The next text shows that a comma separates as
    // well.
    FromController(0x08, {'3', '.', '5', '=', '-', '0', '.', '2', 0, 'x', 'y'});
    EXPECT_NE(Log().find("SX IMPL WIDTH  = 3.5m"), std::string::npos);
    EXPECT_NE(Log().find("SX IMPL OFFSET = -0.2m"), std::string::npos);
    // A text without its NUL ends with the data.
    FromController(0x08, {'7', ',', '1'});
    EXPECT_NE(Log().find("SX IMPL OFFSET = 1m"), std::string::npos);

    Bytes point{'A'};
    // One letter and three big-endian doubles make a point of 25 bytes.
    for (double v : {52.5, -4.25, 11.0}) {
        Bytes d(8);
        Steering::WriteBigEndianDouble(d.data(), v);
        point = Cat(point, d);
    }
    FromController(0x15, point);
    EXPECT_NE(Log().find("GET POINT A"), std::string::npos);
    EXPECT_NE(Log().find("Point A LLA: "), std::string::npos);
    EXPECT_NE(Log().find("Point A DMS: "), std::string::npos);
}

TEST_F(FieldComputer, ShortAndUnknownCommandsAreDroppedWithALogLine)
{
    struct Case
    {
        const char* what;
        std::uint8_t command;
        Bytes data;
        const char* logged;
    };
    // The payloads stop before the field that the log line names. The length logged for the
    // acknowledgement is that of the whole packet: 3 data bytes and 10 of header, count, sum and
    // end give 13.
    const Case cases[] = {
        {"control state without state", 0x0B, {}, "command 0x0B too short for its state"},
        {"cross-track error of two bytes", 0x12, {0x3F, 0x80}, "command 0x12 too short for its cross-track error"},
        {"total nudge without value", 0x10, {0x03, 0x3F}, "command 0x10 too short for its nudge value"},
        {"nudge without sub-type", 0x10, {}, "command 0x10 too short for its nudge sub-type"},
        {"identity of one byte", 0x19, {7}, "command 0x19 too short for its identity"},
        {"point without positions", 0x15, {'B', 0x40, 0x49}, "command 0x15 too short for its point"},
        {"skip offset of four bytes", 0x13, {1, 2, 3, 4}, "command 0x13 too short for its offset"},
        {"aggressiveness without value", 0x0D, {}, "command 0x0D too short for its value"},
        {"acknowledgement without status", 0x17, {0x11, 0x00, 0x03}, "acknowledgement of 13 bytes too short"},
        {"unknown command", 0x1E, {1, 2}, "Unknown or unexpected Field Computer Command-ID 0x1E"},
        {"heartbeat command", 0x00, {0x41, 0x00}, "Unknown or unexpected Field Computer Command-ID 0x00"},
    };
    CWiredManager& m = Ready();
    // Gives the record a value other than zero first, so that a short report wrongly taken as 0
    // would show as a change.
    FromController(0x12, FloatBytes(2.0f));
    const double xte = m.GuidanceXTE();
    for (const Case& c : cases) {
        FromController(c.command, c.data);
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.what;
    }
    EXPECT_EQ(m.GuidanceXTE(), xte) << "no short report changed the record";
    EXPECT_FALSE(m.IsEngaged());
    EXPECT_EQ(m.HardwareRecord().m_Manufacturer, 0);
    // Dropped commands do not cost the link: the manager still counts the controller as present.
    EXPECT_TRUE(m.IsLinkUp());
}

// Each way out of an override must lead to one restore, and no second one may follow later.
TEST_F(FieldComputer, TheCrossTrackBoundsOverrideIsAlwaysSwitchedBack)
{
    // A restore is recognised by the text that sets the bounds check back to 1; each time it is
    // sent counts, repeats included.
    const auto restores = [this] {
        std::size_t n = 0;
        for (const std::string& t : m_controller.TAPTexts())
            if (t == "APIDevEnableXTEBoundsCheck: 1.00000")
                ++n;
        return n;
    };
    struct Case
    {
        const char* what;
        std::function<void(CWiredManager&)> trigger;
        // The sends of the one restore: a silent controller has it sent
        // again, a whole reply time after each send, until it is dropped.
        std::size_t sends;
    };
    const Case cases[] = {
        {"disengage", [](CWiredManager& m) { m.Engage(false); }, 1},
        {"link loss",
         [this](CWiredManager&) {
             // With no answers the manager first has to notice the loss, then run through its
             // repeated writes. The wait is therefore the silence limit plus three writes of
             // kTAPMaxSends sends each, with 50 tasks to spare.
             m_controller.silent = true;
             // The override's three writes, each sent three times a reply
             // time apart, after the link loss.
             Tasks(CSteerlineManager::kSilenceLimitMs / 10 + 3 * CSteerlineManager::kTAPMaxSends *
                                                               (CSteerlineManager::kTAPTimeoutMs / 10 + 1) + 50);
         },
         CSteerlineManager::kTAPMaxSends},
        {"field closed",
         [](CWiredManager& m) {
             g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eNoField));
             // The dispatcher delivers on its own thread. Draining before the message has been
             // queued would find nothing, and the override would stay in place.
             ASSERT_TRUE(WaitFor([&] { return m.PendingMessageCount() > 0; }));
             m.Drain();
         },
         1},
        {"time limit", [this](CWiredManager&) { Tasks(CSteerlineManager::kOverrideLimitMs / 10 + 5); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWiredManager& m = Ready();
        m_controller.silent = false;
        // A disengage with no override in place must not write the bounds check at all; this gives
        // the count its starting point of zero.
        m.Engage(false);
        Tasks(2);
        ASSERT_EQ(restores(), 0u) << "nothing to restore before an override";
        m.NoteXTEBoundsOverride(true);
        ASSERT_TRUE(m.IsXTEBoundsOverridden());
        c.trigger(m);
        Tasks(2);
        // The controller outlives the manager of each case, and the next Ready() waits for its
        // heartbeat answers.
        m_controller.silent = false;
        EXPECT_FALSE(m.IsXTEBoundsOverridden());
        EXPECT_EQ(restores(), c.sends);
        EXPECT_GE(m_controller.CountTAP("vtpe: 0"), 1u);
        m.Engage(false);
        // 600 ms of the test clock, time enough for a second restore to show if the disengage had
        // caused one.
        Tasks(60);
        EXPECT_EQ(restores(), c.sends) << "restored once";
    }
}

// ENGAGE pressed twice at once: the disengage goes out whether or not the
// controller's control-state report of the engage has come (no heartbeat
// has told its system state yet), and the controller lets go; and an
// engage right after the disengage goes out too.
TEST_F(FieldComputer, AnEngageAndADisengageAtOnceBothGoOutBeforeAHeartbeatTellsTheFirst)
{
    struct SCase
    {
        const char* what;
        int tasksBetween; // 1: the report of the engage is read first
    };
    for (const SCase& c : {SCase{"before the controller's report", 0}, SCase{"after its report", 1}}) {
        SCOPED_TRACE(c.what);
        CWiredManager& m = Ready();
        m.Engage(true);
        // With 0 no task runs: the controller's report then waits unread in the receive buffer,
        // and IsEngaged() is still false when the disengage is given.
        Tasks(c.tasksBetween);
        EXPECT_EQ(m.IsEngaged(), c.tasksBetween > 0);
        ASSERT_EQ(m.ControlState(), 2) << "no heartbeat yet";
        m.Engage(false);
        EXPECT_EQ(Engages(1), 1u);
        EXPECT_EQ(Engages(0), 1u);
        EXPECT_TRUE(TasksUntil([&] { return m.ControlState() == 2 && !m.IsEngaged(); }, 200));
        EXPECT_EQ(m_controller.SystemState(), 2) << "the controller let go";
        // Disengaged and told so: another disengage is not sent.
        m.Engage(false);
        // The count stays at the one disengage sent above, now that the state has been reported
        // back.
        EXPECT_EQ(Engages(0), 1u);
        // Engaged again, and off again at once while it still reports 3.
        m.Engage(true);
        ASSERT_TRUE(TasksUntil([&] { return m.ControlState() == 3; }, 200));
        m.Engage(false);
        // No task has run since state 3 was read, so ControlState() still says engaged. The engage
        // must go out all the same, because a disengage was sent in between; judged by the
        // reported state alone it would be left out.
        m.Engage(true);
        // The first engage, the one after the controller let go, and this last one.
        EXPECT_EQ(Engages(1), 3u) << "the engage after the disengage goes out";
        EXPECT_TRUE(TasksUntil([&] { return m.ControlState() == 3 && m.IsEngaged(); }, 200));
    }
}

// The scripted controller of the steering demo: while its receiver has no
// fix it reports that it cannot engage, lets go when engaged and refuses
// an engage; the button follows its reports.
TEST_F(FieldComputer, AControllerWithoutAFixCannotEngageAndLetsGo)
{
    CWiredManager& m = Ready();
    // The newest status the manager published, as the steering plugin's
    // button shows it.
    auto shown = [this](int systemState, int noAuto) {
        // Gives the button state of the newest status, but only if that status has the expected
        // system state and reason. Otherwise it is -1, so a status from before the change is not
        // taken for the new one.
        std::shared_ptr<SSX_StatusInfoMessage> last;
        for (const SThreadedMessagePtr& msg : m_recorder->Messages())
            if (msg->m_Type == kSteeringNoticeMessage &&
                (msg->m_SubType == eSX_StatusInfo || msg->m_SubType == eSX_StatusInfoChanged))
                last = std::static_pointer_cast<SSX_StatusInfoMessage>(msg);
        if (!last || last->m_pRecord->m_StatusWord1 != systemState || last->m_pRecord->m_NoAutoReason != noAuto)
            return -1;
        return CSteerlinePlugin::StatusToEngageState(*last->m_pRecord);
    };
    // Tasks until the condition holds, the bus given time to deliver.
    auto until = [this](const std::function<bool()>& condition) {
        // At most 500 tasks, 5 s of the test clock. The real sleep is needed as well: the test
        // clock can run ahead while the bus thread has delivered nothing yet.
        for (int i = 0; i < 500 && !condition(); ++i) {
            Tasks(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    };
    m.Engage(true);
    ASSERT_TRUE(TasksUntil([&] { return m.ControlState() == 3; }, 500));
    ASSERT_TRUE(until([&] { return shown(3, 0) == CEngageButton::ENGAGED; }));

    m_controller.SetFixLost(true);
    ASSERT_TRUE(TasksUntil([&] { return m.ControlState() == 2; }, 500)) << "it lets go";
    // It sent no control-state report: its heartbeats tell the manager, and
    // a swath handed to it now is not one for an engaged controller.
    EXPECT_FALSE(m.IsEngaged());
    EXPECT_NE(Log().find("1 Steerline let go: system state 2"), std::string::npos);
    // Handed over only to see which log line it gives: a manager that still believed itself
    // engaged would log the swath as one sent whilst engaged.
    SSwathBySwathInit swath{};
    swath.swathNumber = 2;
    swath.pointCount = 2;
    m.SendNewSwath(swath);
    EXPECT_NE(Log().find("SbyS: >>SX NewSwath   2"), std::string::npos);
    EXPECT_EQ(Log().find("NewSwath whilst ENGAGED"), std::string::npos);
    ASSERT_TRUE(until([&] { return shown(2, CScriptedSteeringController::kNoAutoNoFix) == CEngageButton::CANNOT_ENGAGE; }));
    // Drops the engage from the start of the test, so that the count below is of the new one
    // alone.
    m_controller.ClearSent();
    m.Engage(true);
    // The manager sends the command even though the button shows that it cannot engage; the
    // refusal is the controller's.
    EXPECT_EQ(Engages(1), 1u);
    // One second of the test clock, in which a wrongly accepted engage would show up in the
    // heartbeats.
    Tasks(100);
    EXPECT_EQ(m_controller.SystemState(), 2) << "refused";
    EXPECT_EQ(m.ControlState(), 2);
    EXPECT_FALSE(m.IsEngaged());

    m_controller.SetFixLost(false);
    // The lost fix must leave nothing behind: once the reason is back to 0 the button is ready,
    // and the same command that was refused before now engages.
    ASSERT_TRUE(until([&] { return shown(2, 0) == CEngageButton::NOT_ENGAGED; }));
    m.Engage(true);
    EXPECT_TRUE(TasksUntil([&] { return m.ControlState() == 3; }, 500)) << "engaged again";
}
