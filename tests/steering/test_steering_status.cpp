// The controller's status as the manager reads it: heartbeat replies and
// the status messages they publish, the fault chain that ends in the fault
// log, the diagnostics, vehicle model and IMU pages, the status page text
// (from a snapshot, escaped), the expiry week's date, and the diagnostic
// commands (steering angle override, sounder, remote screen).

#include "SteeringTestSupport.h"

#include "core/Preferences/PreferencesEntry.h"
#include "steering/SteerlineFaultLog.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace SteeringTest;

namespace {

using Scripted = CScriptedSteeringController;

// The identity of the tests' controller; values a test set first stay.
void ScriptIdentity(Scripted& c)
{
    // emplace leaves a key alone that is already there.
    // ATrialVersionShowsItsExpiryAndARadioItsState relies on this: it sets AppVerCVMajor to "41"
    // before Ready() and still reads 41.20 on the page. Text values carry their own quotes inside
    // the string, numbers do not.
    c.values.emplace("OptionsSerialNum", "\"SN100\"");
    c.values.emplace("AppVerCVMajor", "5");
    c.values.emplace("AppVerCVMinor", "20");
    c.values.emplace("AppVerCVYear", "2008");
    c.values.emplace("AppVerCVMonth", "3");
    c.values.emplace("AppVerCVDay", "5");
    // The name holds both tags and an ampersand, so a page that passes it on raw differs visibly
    // from one that escapes it to &lt;b&gt; and &amp;.
    c.values.emplace("vms", "\"Field <b>Tractor</b> & Co\"");
    c.values.emplace("RORcvrTypeString", "\"Rx<9>\"");
    c.values.emplace("ROGPSVersion", "3.5");
}

// The date `date` gives for a day count from 6 January 1980 (the oracle).
std::string DateOracle(long days)
{
    char command[96];
    // For 7 days the shell runs date with '1980-01-06 +7 days' and prints 1980-01-13. -u keeps
    // local time changes out of the sum, %%F reaches the shell as %F, and error output is dropped
    // so that a date command without -d yields an empty text.
    std::snprintf(command, sizeof command, "date -u -d '1980-01-06 +%ld days' +%%F 2>/dev/null", days);
    FILE* pipe = ::popen(command, "r");
    if (!pipe)
        return std::string();
    char line[64] = {};
    // fgets gives null when the command printed nothing; the function then returns an empty
    // string, which the caller compares like any other wrong date.
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string text = read ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The fixture adds to the manager fixture the steps these tests share: bring a manager to ready,
// hand it a packet body or wait for a heartbeat, then pick the resulting status out of the
// recorded bus messages. Tests that need values during initialisation set them on m_controller
// before Ready() or Make().
class SteeringStatusTest : public SteeringManagerFixture
{
protected:
    // A manager whose controller has finished its initialisation.
    CWiredManager& Ready(int purpose = eSteeringPurposeVehicle)
    {
        // The identity has to be scripted before Make, since the manager reads the controller
        // during its initialisation and the status page shows what it read then.
        ScriptIdentity(m_controller);
        CWiredManager& m = Make(purpose);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void and
        // this one returns the manager. A manager that is not ready is still handed back, with the
        // failure recorded.
        EXPECT_TRUE(TasksUntil([&] { return m.IsReady(); }, 3000));
        return m;
    }
    void Send(const Bytes& body)
    {
        // The body starts at the sub-id; ControllerPacket adds the framing. One manager step
        // follows, so a test can look at the log or the records as soon as Send returns.
        m_controller.SendPacket(ControllerPacket(0xBF, body));
        Tasks(1);
    }
    // One heartbeat reply further (a heartbeat goes out every second).
    void NextHeartbeat()
    {
        // The count is taken before waiting, so a reply that was already counted does not end the
        // wait. A step stands for 10 ms (the override test divides its limit by 10), so 200 steps
        // are two heartbeat periods. The last step lets the manager handle the reply itself.
        const std::size_t seen = m_controller.HeartbeatsSeen();
        ASSERT_TRUE(TasksUntil([&] { return m_controller.HeartbeatsSeen() > seen; }, 200));
        Tasks(1);
    }
    std::shared_ptr<SSX_StatusInfoMessage> LastStatus(int id)
    {
        return m_recorder->Last<SSX_StatusInfoMessage>(kSteeringNoticeMessage, id);
    }
    // The last status published, changed or not.
    std::shared_ptr<SSX_StatusInfoMessage> LatestStatus() const
    {
        // LastStatus looks at one message id; here both ids are walked in the order they were
        // recorded, so the last match is the newest of either kind. Null if no status was
        // published.
        std::shared_ptr<SSX_StatusInfoMessage> last;
        for (const SThreadedMessagePtr& message : m_recorder->Messages())
            if (message->m_Type == kSteeringNoticeMessage &&
                (message->m_SubType == eSX_StatusInfo || message->m_SubType == eSX_StatusInfoChanged))
                last = std::static_pointer_cast<SSX_StatusInfoMessage>(message);
        return last;
    }
    // The n-th status published (from 1), changed or not.
    std::shared_ptr<SSX_StatusInfoMessage> NthStatus(std::size_t n) const
    {
        // The increment stands last in the condition, so it runs just for status messages and
        // other bus traffic does not shift the numbering. With fewer than n statuses the result is
        // null, which the caller has to check.
        std::size_t seen = 0;
        for (const SThreadedMessagePtr& message : m_recorder->Messages())
            if (message->m_Type == kSteeringNoticeMessage &&
                (message->m_SubType == eSX_StatusInfo || message->m_SubType == eSX_StatusInfoChanged) && ++seen == n)
                return std::static_pointer_cast<SSX_StatusInfoMessage>(message);
        return nullptr;
    }
    std::size_t StatusCount() const
    {
        return m_recorder->Count(kSteeringNoticeMessage, eSX_StatusInfo) +
               m_recorder->Count(kSteeringNoticeMessage, eSX_StatusInfoChanged);
    }
    // The status page text once the manager thread has copied its records.
    QString StatusText(bool detail = false)
    {
        // The first text is thrown away, as it may come from an older copy. The call makes the
        // manager copy its records in the following step, and the second call then returns the
        // fresh page.
        m_manager->GetStatusText(detail);
        Tasks(1);
        return m_manager->GetStatusText(detail);
    }
    std::vector<std::string> TAPAfter(std::size_t from) const
    {
        // The start is capped at the list's size, so an index past the end gives an empty list and
        // not an iterator beyond it. Example: from 12 with 15 texts gives the last three.
        const std::vector<std::string> all = m_controller.TAPTexts();
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    }
};

} // namespace

TEST(GPSWeekToDate, WeeksBecomeTheSundayThatStartsThemAsDateSays)
{
    // 1023/1024 and 2047/2048 stand on both sides of the points where the ten-bit week number sent
    // by GPS satellites starts again at 0. The function takes full weeks and must count straight
    // on there.
    const int weeks[] = {0, 1, 7, 8, 51, 52, 208, 260, 521, 1023, 1024, 1042, 1356, 1461, 2047, 2048, 2190, 3000, 6000};
    // Day 0 is a probe of the oracle itself: where date or its -d option is missing the text
    // differs, and the test is skipped instead of blaming the conversion.
    if (DateOracle(0) != "1980-01-06")
        GTEST_SKIP() << "no date command that takes -d";
    for (int w : weeks) {
        const QDate date = CSteerlineManager::GPSWeekToDate(w);
        EXPECT_EQ(date.toString("yyyy-MM-dd").toStdString(), DateOracle(7L * w)) << "week " << w;
        // Qt numbers the days of the week from Monday as 1, so 7 is Sunday.
        EXPECT_EQ(date.dayOfWeek(), 7) << "week " << w;
    }
    EXPECT_EQ(CSteerlineManager::GPSWeekToDate(0), QDate(1980, 1, 6));
    EXPECT_EQ(CSteerlineManager::GPSWeekToDate(1), QDate(1980, 1, 13));
    EXPECT_FALSE(CSteerlineManager::GPSWeekToDate(-1).isValid());
}

TEST_F(SteeringStatusTest, EachHeartbeatReplyPublishesTheStatusChangedOrNot)
{
    // These values are set before Make so that the very first reply carries them. That reply has
    // nothing before it to compare with and is expected as a changed status.
    m_controller.status.steering = 2;
    m_controller.status.system = 2;
    m_controller.status.fix = 4;
    m_controller.status.noAuto = 0x0102;
    Make();
    Tasks(2);
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_StatusInfoChanged, 1, 1));
    auto first = LastStatus(eSX_StatusInfoChanged);
    EXPECT_EQ(first->m_pRecord->m_StatusWord0, 2);
    EXPECT_EQ(first->m_pRecord->m_StatusWord1, 2);
    EXPECT_EQ(first->m_pRecord->m_FixQuality, 4);
    EXPECT_EQ(first->m_pRecord->m_NoAutoReason, 0x0102);
    EXPECT_NE(Log().find("1 First Heartbeat: SX v4.2, API v1.0"), std::string::npos);

    // The steps build on each other, since each changes the same status and the manager compares
    // with the reply before. A new no-auto reason counts as a change by the state: 7 comes while
    // system is 3 and goes out as unchanged, 9 comes after system fell back to 2 and goes out as
    // changed.
    struct Step
    {
        const char* what;
        void (*change)(Scripted::SStatus&);
        int id;
    } steps[] = {
        {"nothing changed", [](Scripted::SStatus&) {}, eSX_StatusInfo},
        {"fix quality", [](Scripted::SStatus& s) { s.fix = 5; }, eSX_StatusInfoChanged},
        {"engaged", [](Scripted::SStatus& s) { s.system = 3; s.steering = 3; }, eSX_StatusInfoChanged},
        {"no-auto reason while engaged", [](Scripted::SStatus& s) { s.noAuto = 7; }, eSX_StatusInfo},
        {"disengaged", [](Scripted::SStatus& s) { s.system = 2; }, eSX_StatusInfoChanged},
        {"no-auto reason while not engaged", [](Scripted::SStatus& s) { s.noAuto = 9; }, eSX_StatusInfoChanged},
        {"level", [](Scripted::SStatus& s) { s.level = 1; }, eSX_StatusInfoChanged},
        {"again nothing", [](Scripted::SStatus&) {}, eSX_StatusInfo},
    };
    for (const Step& step : steps) {
        step.change(m_controller.status);
        const std::size_t ofId = m_recorder->Count(kSteeringNoticeMessage, step.id);
        NextHeartbeat();
        // The recorder can lag behind the manager. With one status per heartbeat, the counts below
        // are read once there are as many statuses as heartbeats; read earlier, the one just
        // caused could be missing.
        ASSERT_TRUE(WaitFor([&] { return StatusCount() >= m_controller.HeartbeatsSeen(); })) << step.what;
        EXPECT_EQ(m_recorder->Count(kSteeringNoticeMessage, step.id), ofId + 1) << step.what;
        auto status = LastStatus(step.id);
        // The record is compared even where the message said unchanged: the no-auto reason 7 does
        // not count as a change while engaged, yet the record has to hold it.
        EXPECT_EQ(status->m_pRecord->m_NoAutoReason, m_controller.status.noAuto) << step.what;
        EXPECT_EQ(status->m_pRecord->m_StatusWord1, m_controller.status.system) << step.what;
    }
    EXPECT_EQ(m_manager->ControllerStatus().m_WarningLevel, 1);
    std::size_t firsts = 0;
    // The search starts again one character after each hit and so counts the lines. The heartbeats
    // of the eight steps must not have logged a second first one.
    for (std::size_t at = Log().find("First Heartbeat"); at != std::string::npos; at = Log().find("First Heartbeat", at + 1))
        ++firsts;
    EXPECT_EQ(firsts, 1u);
}

TEST_F(SteeringStatusTest, OnlyHeartbeatsThatMatterAreLogged)
{
    m_controller.status.warning = 2;
    m_controller.status.level = 0;
    m_controller.status.steering = 3;
    CWiredManager& m = Make();
    Tasks(2);
    const auto heartbeatLines = [&] {
        std::size_t n = 0;
        const std::string log = Log();
        // The text searched for does not match the "1 First Heartbeat:" line, so the start-up line
        // is not mixed into this count.
        for (std::size_t at = log.find("1 Heartbeat: Steerline"); at != std::string::npos;
             at = log.find("1 Heartbeat: Steerline", at + 1))
            ++n;
        return n;
    };
    ASSERT_EQ(heartbeatLines(), 1u);
    // Each step gives the heartbeat's warning, level and fault, whether the test asks for a log
    // line first, and what must come of it. The last one sends fault 3 but expects 0: this test
    // does not send an item count, whereas the fault walk test sends 64 first and gets its 3.
    struct Step
    {
        const char* what;
        std::uint8_t warning, level, fault;
        bool logNext;
        bool logged;
        int publishedFault;
    } steps[] = {
        {"manual override after warning 2: changed, quiet", 8, 0, 0, false, false, 0},
        {"unchanged", 8, 0, 0, false, false, 0},
        {"unchanged, but asked for", 8, 0, 0, true, true, 0},
        {"a fault beyond the controller's item count is shown as 0", 11, 4, 3, false, true, 0},
    };
    for (const Step& step : steps) {
        m_controller.status.warning = step.warning;
        m_controller.status.level = step.level;
        m_controller.status.fault = step.fault;
        if (step.logNext)
            m.LogNextHeartbeat();
        // Counted anew for each step, so an expected line is exactly one more and a quiet step
        // leaves the number as it was.
        const std::size_t before = heartbeatLines();
        NextHeartbeat();
        ASSERT_TRUE(WaitFor([&] { return StatusCount() >= m_controller.HeartbeatsSeen(); })) << step.what;
        EXPECT_EQ(heartbeatLines(), before + (step.logged ? 1 : 0)) << step.what;
        const auto last = LatestStatus();
        ASSERT_TRUE(last) << step.what;
        EXPECT_EQ(last->m_pRecord->m_FaultNumber, step.publishedFault) << step.what;
        EXPECT_EQ(last->m_pRecord->m_WarningNumber, step.warning) << step.what;
    }
    EXPECT_EQ(CSteerlineManager::CurrentFaultNumber(), 0);
}

TEST_F(SteeringStatusTest, AHeldImplementEngageShowsAsStateFiveAndGoesOutWithAHeartbeatInRange)
{
    CWiredManager& m = Ready(eSteeringPurposeImplement);
    // Every heartbeat answered so far publishes one status; the ones the
    // test sends below each publish the next.
    std::size_t statuses = m_controller.HeartbeatsSeen();
    // From here the scripted controller stays quiet and the test sends each heartbeat itself.
    // Otherwise replies in between would publish statuses of their own and NthStatus would pick
    // the wrong one.
    m_controller.answerHeartbeats = false;
    Bytes far;
    // 250 lies outside the 100 m within which an engage is let through, so the Engage(true) below
    // is held back and not sent.
    Scripted::PutFloatBE(far, 250.0f);
    m_controller.SendPacket(Scripted::FieldComputerPacket(0x12, far));
    Tasks(1);
    // The statuses of the earlier replies must all have been recorded before the test numbers its
    // own, or the first of those would be taken for an old one.
    ASSERT_TRUE(WaitFor([&] { return StatusCount() >= statuses; }));
    m_controller.ClearSent();
    m.Engage(true);
    ASSERT_TRUE(m.IsImplementEngageDelayed());

    // The status of this heartbeat, not whichever came last to the bus.
    const auto heartbeat = [&] {
        // The number is fixed before the packet goes out: if three statuses came before, this
        // heartbeat's is the fourth, whatever else is recorded while waiting.
        const std::size_t own = ++statuses;
        m_controller.SendPacket(ControllerPacket(0xBF, Scripted::HeartbeatBody(m_controller.status, false)));
        Tasks(1);
        EXPECT_TRUE(WaitFor([&] { return StatusCount() >= own; }));
        return NthStatus(own);
    };
    // The controller reports 2 here, so the 5 expected below can come just from the manager's own
    // held engage.
    m_controller.status.system = 2;
    auto held = heartbeat();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->m_pRecord->m_StatusWord1, 5) << "held, whatever the controller says";
    EXPECT_EQ(m.ControlState(), 5);
    EXPECT_TRUE(m_controller.FieldComputerSends(0x0B).empty());

    // The guidance group brings the cross-track error inside 100 m: the
    // next heartbeat sends the engage.
    m_controller.values["ROXTE"] = "42.5";
    m.RequestGuidanceInfo();
    // 50 lies between the old error of 250 and the new one of 42.5, so this wait ends when the
    // guidance answer has been taken in. A heartbeat sent earlier would still find the implement
    // out of range.
    ASSERT_TRUE(TasksUntil([&] { return std::fabs(m.GuidanceXTE()) < 50.0; }, 20));
    heartbeat();
    EXPECT_FALSE(m.IsImplementEngageDelayed());
    EXPECT_EQ(m_controller.FieldComputerSends(0x0B).size(), 1u);
    EXPECT_NE(Log().find("Implement Heartbeat Delayed engagement XTE 42.500 engage controller"), std::string::npos);
}

TEST_F(SteeringStatusTest, AShortHeartbeatKeepsTheLinkButIsNotReadPastItsEnd)
{
    // The short reply is 16 bytes long. Its arrival is enough to bring the link up, while its
    // contents are dropped as a whole.
    m_controller.shortHeartbeat = true;
    m_controller.status.system = 3;
    CWiredManager& m = Make();
    Tasks(2);
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_LinkUp, 1, 1));
    EXPECT_TRUE(m.IsLinkUp());
    EXPECT_NE(Log().find("heartbeat packet too short (16 bytes): dropped"), std::string::npos);
    // The controller was set to report 3, so 0 shows that the field kept its starting value.
    EXPECT_EQ(m.ControllerStatus().m_StatusWord1, 0) << "nothing of the short reply was taken";
    EXPECT_EQ(StatusCount(), 0u);
}

TEST_F(SteeringStatusTest, AFaultIsWalkedReportedAndWrittenToTheFaultLog)
{
    CWiredManager& m = Ready();
    ASSERT_TRUE(CSXFaultLog::IsInitialised());
    // The controller has 64 diagnostic items (page 5 command 5).
    Send({0x47, 0x05, 0x05, 0x00, 0x40});
    // The two bytes 0x00 0x40 are read high byte first: 0x0040 = 64. The count has to be known
    // before the fault below arrives, because a fault number beyond it is shown as 0.
    EXPECT_NE(Log().find("Controller's Max Diag Items = 64"), std::string::npos);
    // Two active items: one the display has no text for, one it knows.
    m_controller.activeFaults[900] = {"Valve\r\ncoil", {1.5f, -2.0f, 0.25f}};
    // Item 2 has a built-in text, which must win over the controller's "controller text". Item 900
    // is beyond the 161 built-in texts, so its wording has to be fetched.
    m_controller.activeFaults[2] = {"controller text", {3.0f, 0.0f, 0.0f}};
    m_controller.status.warning = 11;
    m_controller.status.level = 4;
    m_controller.status.fault = 3;
    NextHeartbeat();
    // Two items are active and three requests are awaited: the walk asks once more after the
    // second item to learn that none is left. The further steps below let the texts arrive and the
    // log be written.
    ASSERT_TRUE(TasksUntil([&] { return m_controller.CountTAP("DiagGetNextActiveItem") >= 3; }, 500));
    Tasks(20);
    const std::string file = TempRoot::ReadFile(m_root.path("/var/log/FaultLog.txt"));
    const std::string own = m.GetDiagnosticItemText(2).toStdString();
    // "-1" is the answer for a number without a text. With it the search below would look for the
    // wrong line, so the test stops here.
    ASSERT_NE(own, "-1");
    EXPECT_NE(file.find(" - Vehicle SN100 F#2, " + own + ", 3.000000, 0.000000, 0.000000\r\n"), std::string::npos)
        << file;
    // The carriage return and the line feed in the controller's text each become a space, hence
    // the two spaces in "Valve  coil". Left as they were, they would split one fault into two
    // lines of the log.
    EXPECT_NE(file.find(" - Vehicle SN100 F#900, Valve  coil, 1.500000, -2.000000, 0.250000\r\n"), std::string::npos)
        << file;
    EXPECT_FALSE(m.IsDiagnosticRequestPending());
    EXPECT_EQ(CSteerlineManager::CurrentFaultNumber(), 3);
    QStringList active;
    ASSERT_TRUE(CSXFaultLog::GetFaultList(active, "Vehicle", true));
    EXPECT_EQ(active.size(), 2);
}

TEST_F(SteeringStatusTest, TheDiagnosticsPageChecksItsTextsAndCommands)
{
    CWiredManager& m = Ready();
    // Bodies run sub-id, page, command, then data with the high byte first: 00 00 01 02 is 0x102,
    // or 258. Packets too short for their command must be named in the log and dropped. A message
    // text ends at its zero, so the X after "ABC" does not show.
    struct Case
    {
        Bytes body;
        const char* logged;
    } cases[] = {
        {{0x47, 0x05, 0x00, 0x00, 0x00, 0x01, 0x02}, "1 Debug Summary Report Error = 0x00000102 (258)"},
        {{0x47, 0x05, 0x00, 0x00, 0x00}, "diagnostic summary packet too short"},
        {{0x47, 0x05, 0x06, 0x03}, "diagnostic text packet too short"},
        {{0x47, 0x05, 0x09, 0x00, 0x05, 'H', 'o', 't'}, "SX Warning 5 String \"None \""},
        {{0x47, 0x05, 0x0B, 0x00, 0x07, 'A', 'B', 'C', 0x00, 'X'}, "1 SX Message 7 String \"ABC\""},
        {{0x47, 0x05, 0x0C}, "Unknown or unexpected Error Diagnostic Sub ID Debug Packet Page-ID 0x05 Command ID 0x0C "},
        {{0x47, 0x05, 0x02, 0x00, 0x01, 0x00}, "CMD_ID_REPORT_DIAG_ITEM or CMD_ID_REPORT_DIAG_COMPONENT packet too small (13)"},
        {{0x47, 0x14, 0x09}, "Unknown or unexpected Sub ID Debug Packet Page-ID 0x14 Command ID 0x09 "},
        {{0x47, 0x1E, 0x00, 0x01}, "IMU packet too short"},
    };
    for (const Case& c : cases) {
        Send(c.body);
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.logged;
    }
    EXPECT_EQ(m.DiagItemText(), QString()) << "the short item text was dropped";
    // Without its zero a UI message text ends one byte before the length byte.
    Send({0x47, 0x05, 0x0B, 0x00, 0x08, 'L', 'o', 'n', 'g'});
    EXPECT_NE(Log().find("1 SX Message 8 String \"Lon\""), std::string::npos);
}

TEST_F(SteeringStatusTest, WarningActionsAreSentAndLoggedByName)
{
    CWiredManager& m = Ready();
    m_controller.ClearSent();
    // Three kinds of call: 7 is logged with a name, 6 also carries a parameter (0x1234, logged as
    // 4660), and 3 has no name.
    m.SendKOLPWarningActionPacket(7);
    m.SendKOLPWarningActionPacket(6, 0x1234);
    m.SendKOLPWarningActionPacket(3);
    Tasks(1);
    EXPECT_NE(Log().find("1 SendKOLPWarningActionPacket(CMD_ID_ACK_CURRENT_WARNING) warning = 0"), std::string::npos);
    EXPECT_NE(Log().find("1 SendKOLPWarningActionPacket(CMD_ID_REPORT_DIAG_ITEM_STR) 4660 warning = 0"),
              std::string::npos);
    EXPECT_NE(Log().find("1 SendKOLPWarningActionPacket(UNKNOWN VALUE 3) warning = 0"), std::string::npos);
    // The failed check is just logged and holds nothing back: all three packets are counted below,
    // the one with command 3 too.
    EXPECT_NE(Log().find("nCommand == 0x00 || nCommand == 0x01"), std::string::npos);
    std::vector<Bytes> debug;
    for (const SSentPacket& p : m_controller.Sent())
        if (p.sub() == 0x47 && p.page() == 0x05)
            debug.push_back(p.bytes);
    ASSERT_EQ(debug.size(), 3u);
    // Two bytes stand before the sub-id and five after the last data byte, so sub-id, page and
    // command make 10 bytes. The 16-bit parameter makes it 12 and sits at index 5 and 6, high byte
    // first.
    EXPECT_EQ(debug[0].size(), 10u);
    EXPECT_EQ(debug[1].size(), 12u);
    EXPECT_EQ(debug[1][5], 0x12);
    EXPECT_EQ(debug[1][6], 0x34);
    EXPECT_EQ(debug[2][4], 3);
}

TEST_F(SteeringStatusTest, TheVehicleModelListIsFetchedTrimmedAndPublished)
{
    CWiredManager& m = Ready();
    // Each name has another ending to trim: spaces with dashes, a full stop, and nothing at all.
    // They come out as "Model A2", "Row crop 7" and "X".
    m_controller.vehicleModels = {"Model A2 -- ", "Row crop 7.", "X"};
    m_controller.shortModelAnswers = 2; // two short answers are asked again
    m.RequestVehicleModelStringTable();
    // Both halves are needed: before the download has begun the list is not loading either, and
    // would pass for finished while still empty.
    ASSERT_TRUE(TasksUntil([&] { return !m.IsModelListLoading() && !m.VehicleModels().isEmpty(); }, 200));
    ASSERT_TRUE(Published(kSteeringInfoMessage, eSX_VehicleModelStringTable, 1, 1));
    auto list = m_recorder->Last<SSX_VehicleModelStringTableMessage>(kSteeringInfoMessage, eSX_VehicleModelStringTable);
    EXPECT_EQ(*list->m_pRecord, (QStringList{"Model A2", "Row crop 7", "X"}));
    // Asked again, the list is published at once.
    m.RequestVehicleModelStringTable();
    EXPECT_TRUE(Published(kSteeringInfoMessage, eSX_VehicleModelStringTable, 2, 1));

    // A controller that never sends a model whole ends the download.
    m_controller.shortModelAnswers = 100;
    // The four data bytes give the number 3, as many as there are scripted models, and set off a
    // new download although a list is already there.
    Send({0x47, 0x14, 0x00, 0x00, 0x00, 0x00, 0x03});
    ASSERT_TRUE(TasksUntil([&] { return !m.IsModelListLoading(); }, 200));
    EXPECT_NE(Log().find("never came whole"), std::string::npos);
    // The scripted count falls as short answers are given. Below 100 means a model was asked for
    // at all, above 90 means fewer than ten requests were spent before the manager gave up.
    EXPECT_LT(m_controller.shortModelAnswers, 100);
    EXPECT_GT(m_controller.shortModelAnswers, 90) << "asked a few times, not forever";
}

TEST_F(SteeringStatusTest, TheIMUPageFillsItsRecordFieldByField)
{
    CWiredManager& m = Ready();
    Bytes body{0x47, 0x1E};
    // Two blocks of 40 bytes: two 32-bit words, then eight floats. The first holds 100, -5 and 0.5
    // to 7.5, the second 101, -6 and 10.5 to 17.5. All values differ, so a field read from the
    // wrong place shows, and the negative words check that the sign survives. The halves are exact
    // in a float.
    for (int block = 0; block < 2; ++block) {
        Scripted::PutU32BE(body, 100u + block);
        Scripted::PutU32BE(body, static_cast<std::uint32_t>(-5 - block));
        for (int i = 0; i < 8; ++i)
            Scripted::PutFloatBE(body, static_cast<float>(block * 10 + i) + 0.5f);
    }
    Send(body);
    ASSERT_TRUE(Published(kSteeringInfoMessage, eSX_IMUDataInfo, 1, 1));
    const SSX_IMUDataInfo& r = m.IMURecord();
    EXPECT_EQ(r.m_RawWord[0], 100);
    EXPECT_EQ(r.m_RawWord[1], -5);
    EXPECT_EQ(r.m_ScaledWord[0], 101);
    EXPECT_EQ(r.m_ScaledWord[1], -6);
    EXPECT_FLOAT_EQ(r.m_Raw[7], 7.5f);
    EXPECT_FLOAT_EQ(r.m_Scaled[0], 10.5f);
    EXPECT_FLOAT_EQ(r.m_Scaled[7], 17.5f);
}

TEST_F(SteeringStatusTest, TheStatusTextSaysConnectingUntilTheControllerIsReady)
{
    struct Case
    {
        int purpose;
        const char* text;
    } cases[] = {{1, "Connecting to Steerline..."}, {4, "Connecting to Implement Steerline..."}};
    for (const Case& c : cases) {
        m_controller.silent = true;
        Make(c.purpose);
        Tasks(2);
        EXPECT_EQ(m_manager->GetStatusText(false).toStdString(), c.text);
        EXPECT_EQ(m_manager->GetStatusText(true).toStdString(), c.text);
        // The manager goes at the end of each pass, so the next purpose starts with one that has
        // never been connected.
        m_manager.reset();
    }
}

TEST_F(SteeringStatusTest, TheStatusTextShowsTheVersionsAndEscapesTheControllersTexts)
{
    // Set before Ready so that initialisation reads them. With these two values the corrections
    // line below reads RTK (Network ID:17).
    m_controller.values["gct"] = "8";
    m_controller.values["rnie"] = "17";
    Ready();
    const QString text = StatusText();
    const std::string s = text.toStdString();
    // rfind with position 0 looks at the start of the text alone, so this checks that the page
    // begins with these lines. The date is put together from 2008, 3 and 5.
    EXPECT_EQ(s.rfind("Tillnav Steerline Controller <br>      Version: 5.20   (5 Mar 08)<br>      Serial Number: SN100", 0),
              0u)
        << s;
    EXPECT_NE(s.find("<br>Vehicle: Field &lt;b&gt;Tractor&lt;/b&gt; &amp; Co"), std::string::npos) << s;
    EXPECT_NE(s.find("Receiver: Rx&lt;9&gt;"), std::string::npos) << s;
    EXPECT_EQ(s.find("<b>"), std::string::npos) << "no markup of the controller's reaches the page";
    EXPECT_NE(s.find("Version:  3.50"), std::string::npos) << s;
    EXPECT_NE(s.find("Corrections: RTK (Network ID:17)"), std::string::npos) << s;
    EXPECT_NE(Log().find("Tillnav Steerline Controller"), std::string::npos) << "the complete page is logged once";

    const std::string detail = StatusText(true).toStdString();
    EXPECT_NE(detail.find("Selected Vehicle 0 Field &lt;b&gt;"), std::string::npos) << detail;
    EXPECT_NE(detail.find("Guidance: XTE 0.000, swath offset 0"), std::string::npos) << detail;
}

TEST_F(SteeringStatusTest, TheNoticeThatTheSetUpEndedComesWithTheControllersVehicle)
{
    // The home screen reads the status page once, when the notice that the
    // controller's set-up ended comes: the vehicle the controller reported
    // during the set-up must be on the page then, not only after the next
    // heartbeat.
    ScriptIdentity(m_controller);
    CWiredManager& m = Make();
    ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 3000));
    ASSERT_TRUE(Published(kNoticeMessage, eReceiverStatusNotice, 2)) << "set-up started and ended";
    // A single call on purpose. StatusText() would run the manager one step more and read a second
    // time, which would hide a page that is still out of date when the notice comes.
    const std::string s = m_manager->GetStatusText(false).toStdString();
    EXPECT_NE(s.find("<br>Vehicle: Field &lt;b&gt;Tractor&lt;/b&gt; &amp; Co"), std::string::npos) << s;
    EXPECT_NE(s.find("Serial Number: SN100"), std::string::npos) << s;
}

TEST_F(SteeringStatusTest, ATrialVersionShowsItsExpiryAndARadioItsState)
{
    m_controller.values["AppVerCVMajor"] = "41";
    m_controller.values["AppVerExpireGPSWeek"] = "1042";
    m_controller.values["gct"] = "8";
    Ready(eSteeringPurposeImplement);
    const std::string s = StatusText().toStdString();
    // The C locale gives English month names whatever the machine is set to. Week 1042 is 7294
    // days after 6 January 1980, which makes "26 Dec 99".
    const std::string expires =
        QLocale::c().toString(CSteerlineManager::GPSWeekToDate(1042), "d MMM yy").toStdString();
    EXPECT_NE(s.find("Version: 41.20  (T) (5 Mar 08)<br>      Expires: " + expires), std::string::npos) << s;
    EXPECT_NE(s.find("<br>Implement: "), std::string::npos);
}

TEST(SteeringRadioText, TheNetworkIdBecomesItsWords)
{
    // For purpose 4 the ids 0 and -3 read differently when the radio is shared, so the expected
    // texts follow the preference. Without a preferences object the radio counts as shared.
    const bool shared = g_pPreferences ? static_cast<bool>(g_pPreferences->m_sharedRadio.Get()) : true;
    struct Case
    {
        int id;
        int purpose;
        const char* text;
    } cases[] = {
        {1, 1, "Network ID:1"}, {250, 4, "Network ID:250"}, {251, 1, "n/a"}, {0, 1, "n/a"},
        {-1, 1, "Old radio fw"}, {-2, 1, "Connect error"}, {-3, 1, "Invalid ID"}, {-4, 1, "Configuring"},
        {-5, 1, "Unknown Radio"}, {-6, 1, "n/a"},          {-3, 4, shared ? "Shared" : "Invalid ID"},
        {0, 4, shared ? "Shared" : "n/a"},
    };
    // The cases stand at the edges: 250 still shows as a number and 251 does not, and -6 is one
    // past the last negative id with words of its own.
    for (const Case& c : cases)
        EXPECT_EQ(CSteerlineManager::RadioText(c.id, c.purpose).toStdString(), c.text) << c.id << "/" << c.purpose;
}

TEST_F(SteeringStatusTest, TheStatusPageReadsASnapshotWhileTheManagerRuns)
{
    // The status page asks on its own thread while the manager thread
    // fills its records: it never reads them or touches the request queue.
    Ready();
    std::atomic<bool> done{false};
    std::atomic<int> texts{0};
    std::thread page([&] {
        while (!done.load()) {
            // Just pages that begin with the controller's name count as progress, so a
            // "Connecting" text would not let the test pass. The remainder switches between the
            // short and the detailed page after each counted one.
            if (m_manager->GetStatusText(texts.load() % 2 == 1).startsWith("Tillnav"))
                ++texts;
        }
    });
    const std::size_t queued = m_controller.CountTAP("RORcvrConfigOption");
    // The page thread's progress is what is waited for, by the clock: a
    // count of manager steps can run out before a loaded machine has let the
    // page thread read once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledTimeoutMs(20000));
    while (texts.load() < 50 && std::chrono::steady_clock::now() < end) {
        Tasks(1);
        std::this_thread::yield();
    }
    // The flag must be set before join, or the page thread would loop on and join would not
    // return. No fatal assertion may stand between the thread's start and here: leaving the test
    // with a running std::thread object ends the whole program.
    done = true;
    page.join();
    EXPECT_GE(texts.load(), 50);
    EXPECT_EQ(m_controller.CountTAP("RORcvrConfigOption"), queued) << "receiver type is not 5";
}

TEST_F(SteeringStatusTest, TheSteeringAngleOverrideGivesTheBoundsCheckBack)
{
    CWiredManager& m = Ready();
    // Each case ends the override in another way, and the same checks follow for all. The time
    // limit case runs five steps beyond the limit at 10 ms a step. The lost link case lets the
    // controller speak again, so that the parameters can still be written back.
    struct Case
    {
        const char* how;
        std::function<void()> end;
    } cases[] = {
        {"disabled", [&] { m.DisableSteeringAngleOverride(); }},
        {"restored (form closed, disengaged, field closed)", [&] { m.RestoreXTEBoundsCheck(); }},
        {"time limit", [&] { Tasks(CSteerlineManager::kOverrideLimitMs / 10 + 5); }},
        {"link lost", [&] {
             m_controller.silent = true;
             TasksUntil([&] { return !m.IsLinkUp(); }, 4000);
             m_controller.silent = false;
         }},
    };
    for (const Case& c : cases) {
        // The numbers of texts sent so far mark where each phase begins. Without them a "vtpe: 0"
        // from the case before could satisfy this one.
        const std::size_t from = m_controller.TAPTexts().size();
        m.EnableSteeringAngleOverride(2.5f);
        Tasks(20);
        const std::vector<std::string> on = TAPAfter(from);
        EXPECT_NE(std::find(on.begin(), on.end(), "vtpe: 1"), on.end()) << c.how;
        EXPECT_NE(std::find(on.begin(), on.end(), "vtpv: 2.50000"), on.end()) << c.how;
        EXPECT_NE(std::find(on.begin(), on.end(), "APIDevEnableXTEBoundsCheck: 0.00000"), on.end()) << c.how;
        // If the override were not on, ending it would prove nothing, so the test stops here.
        ASSERT_TRUE(m.IsSteeringAngleOverridden()) << c.how;
        const std::size_t mid = m_controller.TAPTexts().size();
        c.end();
        Tasks(20);
        EXPECT_FALSE(m.IsSteeringAngleOverridden()) << c.how;
        const std::vector<std::string> off = TAPAfter(mid);
        EXPECT_NE(std::find(off.begin(), off.end(), "APIDevEnableXTEBoundsCheck: 1.00000"), off.end()) << c.how;
        EXPECT_NE(std::find(off.begin(), off.end(), "vtpe: 0"), off.end()) << c.how;
        // Applies when the link is still down after the case that silences the controller; the
        // next override needs it up.
        if (!m.IsLinkUp()) {
            ASSERT_TRUE(TasksUntil([&] { return m.IsLinkUp(); }, 300));
        }
    }
    // Without an override nothing is written on restore.
    const std::size_t from = m_controller.TAPTexts().size();
    m.RestoreXTEBoundsCheck();
    Tasks(20);
    for (const std::string& t : TAPAfter(from))
        EXPECT_EQ(t.find("APIDevEnableXTEBoundsCheck"), std::string::npos) << t;
}

TEST_F(SteeringStatusTest, TheSounderCommandsWriteTheirParameters)
{
    CWiredManager& m = Ready();
    struct Case
    {
        const char* name;
        void (CSteerlineManager::*op)();
        std::vector<std::string> texts;
    } cases[] = {
        {"alarm", &CSteerlineManager::SoundControllerAlarm, {"sap: 8", "sad: 1", "sas: 1"}},
        {"warning", &CSteerlineManager::SoundControllerWarning, {"sap: 9", "sad: 1", "sas: 1"}},
        {"silence", &CSteerlineManager::SilenceController, {"sap: 0", "sas: 1"}},
    };
    // The whole list is compared, so the order counts and no other parameter may be written in
    // these steps. "sas: 1" comes last each time, after the values it goes with, and silence sends
    // no "sad".
    for (const Case& c : cases) {
        const std::size_t from = m_controller.TAPTexts().size();
        (m.*c.op)();
        Tasks(20);
        EXPECT_EQ(TAPAfter(from), c.texts) << c.name;
    }
}

TEST_F(SteeringStatusTest, TheRemoteScreenPacketsCarryTheirSums)
{
    CWiredManager& m = Ready();
    m_controller.ClearSent();
    m.RequestRemoteDeviceInterfaceMode();
    m.RequestFinishRemoteDeviceInterfaceMode();
    std::vector<Bytes> sent;
    for (const SSentPacket& p : m_controller.Sent())
        if (p.bytes.size() > 1 && p.bytes[1] == 0x8E)
            sent.push_back(p.bytes);
    // The two calls send three packets between them. No manager step runs in this test, so they
    // have to go out within the calls.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (Bytes{0x10, 0x8E, 0x8C, 0x03, 0x00, 0x8F, 0x10, 0x03}));
    // The two bytes before the closing 0x10 0x03 are the sum of the bytes after 0x8E, high byte
    // first. Here 0x8C + 0x03 + 0xFF = 0x18E; in the packets on either side 0x8C + 0x03 = 0x8F,
    // with a high byte of 0.
    EXPECT_EQ(sent[1], (Bytes{0x10, 0x8E, 0x8C, 0x03, 0xFF, 0, 0, 0, 0, 0x01, 0x8E, 0x10, 0x03}));
    EXPECT_EQ(sent[2], (Bytes{0x10, 0x8E, 0x8C, 0x03, 0, 0, 0, 0, 0, 0x00, 0x8F, 0x10, 0x03}));
}
