// The steering manager's command handler (bus type 8) and its other bus
// handlers: which controller a command reaches, what each command sends or
// writes, and what operator commands, operation events, setting changes,
// box answers and positions turn into.

#include "SteeringTestSupport.h"

#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/SwathRecords.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Forms/LightbarSettingsDialog.h"
#include "core/Forms/SoundsDialog.h"
#include "core/GUI/LineEditX.h"

#include <QComboBox>

#include <atomic>

#include <gtest/gtest.h>

using namespace SteeringTest;

namespace {

// The value names the controller the command is for: 1 or 4, or 0 for either. This form is for
// commands that carry no other data.
SThreadedMessagePtr Command(int id, int value)
{
    return std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, id, value);
}
// The same for commands with a payload; the value still picks the controller and is separate from
// the payload's own fields.
template <class Payload> SThreadedMessagePtr Command(int id, const Payload& payload, int value)
{
    return std::make_shared<SSX_CommandMessage<Payload>>(id, payload, value);
}

// Runs the manager on the test's own thread: Start gives a quiet manager, Deliver passes one bus
// message through it, and Packets shows what the controller received. Heartbeats are kept out so
// that exact lists of packets can be compared.
class CommandFixture : public SteeringManagerFixture
{
protected:
    // A manager past its setup, whose controller answers parameters but
    // sends no heartbeat reports (no setup runs beside the test).
    CWiredManager& Start(int purpose = 1)
    {
        // Tests call Start in loops, so the previous manager is destroyed before the controller's
        // script changes. A reference returned by an earlier Start is invalid from here on.
        m_manager.reset();
        m_controller.answerHeartbeats = false;
        CWiredManager& m = Make(purpose);
        m.SetInitialisationEnabled(false);
        Tasks(1);
        // Packets sent while the manager was being made and ran its first task are dropped, so a
        // test sees just what its own message caused.
        m_controller.ClearSent();
        // The recorder hears every delivered type after the manager: once it
        // has a message, the manager's queue holds it too (messages an
        // earlier manager published may still be on their way).
        for (int type : {kCoreUIMessage, kAppStateMessage, kGPSEventMessage, kSteeringCommandMessage, kIOPortMessage,
                         kOperationEventMessage, kMessageBoxResultMessage, kSettingChangeMessage}) {
            // Unsubscribing and subscribing again moves the recorder behind the new manager. A
            // message type that a test passes to Deliver and then relies on being queued should
            // have this order too.
            m_recorder->UnSub(type);
            m_recorder->Subscribe(type);
        }
        m_recorder->Clear();
        return m;
    }
    // Publishes a message, waits until the bus has delivered it and then runs the handler here.
    // The message is recognised by its pointer, so an equal message from elsewhere does not end
    // the wait, and a message object delivered twice would be found at once the second time.
    void Deliver(CWiredManager& m, const SThreadedMessagePtr& message)
    {
        g_Dispatcher.Publish(message);
        ASSERT_TRUE(WaitFor([&] {
            for (const SThreadedMessagePtr& seen : m_recorder->Messages())
                if (seen == message)
                    return true;
            return false;
        }));
        m.Drain();
        Tasks(3); // the replies of the parameters written
    }
    // (sub-id, page, command) of the non-parameter, non-heartbeat packets sent.
    std::vector<std::vector<int>> Packets() const
    {
        // Parameter texts are left out because tests compare them separately through TAPTexts, and
        // heartbeats because their number depends on how many tasks have run.
        std::vector<std::vector<int>> out;
        for (const SSentPacket& p : m_controller.Sent())
            if (!p.IsTAP() && !p.IsHeartbeat())
                out.push_back({p.sub(), p.page(), p.command()});
        return out;
    }
};

// One combination of a manager's purpose and the value in a command, with whether the manager
// should act on it.
struct SPurposeCase
{
    int manager;
    int value;
    bool acts;
};

TEST_F(CommandFixture, ACommandReachesTheControllerItNamesOrEitherForZero)
{
    // The value 0 reaches both managers, an equal value reaches the one named, and 1 and 4 do not
    // reach each other. The value 2 belongs to neither, so manager 1 has to ignore it as well.
    const SPurposeCase cases[] = {{1, 0, true}, {4, 0, true}, {1, 1, true}, {4, 4, true},
                                  {1, 4, false}, {4, 1, false}, {1, 2, false}};
    for (const SPurposeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "manager " << c.manager << " value " << c.value);
        CWiredManager& m = Start(c.manager);
        Deliver(m, Command(eSX_RequestCalibrationSteeringAngleInfo, c.value));
        // A command that is not for this manager must leave the list empty, so the comparison also
        // catches a packet sent by mistake.
        const std::vector<std::vector<int>> expected =
            c.acts ? std::vector<std::vector<int>>{{0x4A, 0x0B, 0x00}} : std::vector<std::vector<int>>{};
        EXPECT_EQ(Packets(), expected);
    }
}

// A command with everything it should cause: packets on one side, parameter texts on the other. An
// empty list is a real expectation, that nothing of that kind is sent.
struct SPacketCase
{
    const char* name;
    // A function and not a finished message, so each message is built after its case's manager has
    // started.
    std::function<SThreadedMessagePtr()> make;
    std::vector<std::vector<int>> packets;
    std::vector<std::string> writes; // parameter texts, in order
};

TEST_F(CommandFixture, CalibrationCommandsSendTheirPagesAndWrites)
{
    // The packet's command byte is not always the payload's number. On the gain page it is one
    // higher (8 goes out as 9, 1 as 2), on the ELC steering page it is unchanged (5 stays 5), and
    // the steering angle command sends 1 although its payload holds 3. Floats are written with
    // five decimals, integers with none.
    const SPacketCase cases[] = {
        {"steering angle", [] { return Command(eSX_CalibrationSteeringAngleCommand, SSX_CalibrationCommand{3}, 1); },
         {{0x4A, 0x0B, 0x01}}, {}},
        {"gain value", [] { return Command(eSX_CalibrationPGainCommand, SSX_CalibrationValueCommand{8, 0x01020304}, 1); },
         {{0x4A, 0x0C, 0x09}}, {}},
        {"gain command", [] { return Command(eSX_CalibrationPGainCommand, SSX_CalibrationValueCommand{1, 0}, 1); },
         {{0x4A, 0x0C, 0x02}}, {}},
        {"ELC steering value", [] { return Command(eSX_CalibrationELCSteeringCommand, SSX_CalibrationValueCommand{2, 7}, 1); },
         {{0x4A, 0x06, 0x02}}, {}},
        {"ELC steering command", [] { return Command(eSX_CalibrationELCSteeringCommand, SSX_CalibrationValueCommand{5, 7}, 1); },
         {{0x4A, 0x06, 0x05}}, {}},
        {"ELC override", [] { return Command(eSX_CalibrationELCManualOverrideCommand, SSX_CalibrationCommand{9}, 1); },
         {{0x4A, 0x0A, 0x09}}, {}},
        {"override var", [] { return Command(eSX_CalibrationManualOverrideVarCommand, SSX_CalibrationManualOverrideCommand{0, 2.5f}, 1); },
         {{0x4A, 0x0B, 0x00}}, {"vad: 2.50000", "var: 2.50000"}},
        {"override", [] { return Command(eSX_CalibrationManualOverrideCommand, SSX_CalibrationManualOverrideCommand{0, 1.5f}, 1); },
         {}, {"orv: 1.50000"}},
        {"deadband", [] { return Command(eSX_CalibrationMTSteeringChangeDeadbandCommand, SSX_CalibrationMTSteeringChangeDeadbandCommand{0.5f, 0.25f}, 1); },
         {}, {"dk0: 0.50000", "dk1: 0.25000"}},
        {"deadzone sweep", [] { return Command(eSX_CalibrationAutoDeadzoneCommand, SSX_CalibrationCommand{4}, 1); },
         {}, {"DZSwpCmd: 4"}},
        {"nudge increment", [] { return Command(eSX_NudgeIncrementChangedCommand, SSX_NudgeIncrementChangedCommand{0.125}, 1); },
         {}, {"nds: 0.12500"}},
        {"IMU read", [] { return Command(eSX_ReadIMUDataInfo, 1); }, {{0x47, 0x1E, 0x02}}, {}}, // byte 4: its length
        {"not used", [] { return Command(62, 1); }, {}, {}},
        {"below the range", [] { return Command(30, 1); }, {}, {}},
    };
    for (const SPacketCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWiredManager& m = Start();
        Deliver(m, c.make());
        const std::vector<std::vector<int>> packets = Packets();
        // The sizes are asserted first because the loop indexes both lists with the same counter.
        ASSERT_EQ(packets.size(), c.packets.size());
        for (std::size_t i = 0; i < packets.size(); ++i)
            EXPECT_EQ(packets[i], c.packets[i]);
        // Reads show up in these texts too, so a command that should write nothing must not read a
        // parameter either.
        EXPECT_EQ(m_controller.TAPTexts(), c.writes);
    }
}

TEST_F(CommandFixture, TheGainValueGoesOutUnchangedInFourBytes)
{
    CWiredManager& m = Start();
    Deliver(m, Command(eSX_CalibrationPGainCommand, SSX_CalibrationValueCommand{8, 0x01020304}, 1));
    const std::vector<SSentPacket> sent = m_controller.Sent();
    ASSERT_FALSE(sent.empty());
    // Refers into the local copy of the sent packets, which has to stay alive while p is used. The
    // gain packet is expected to be the last one sent.
    const Bytes& p = sent.back().bytes;
    // Five bytes before the data, four data bytes and five after them make 14, so the slice below
    // stays inside the packet.
    ASSERT_GE(p.size(), 14u);
    // Data starts at index 5 with the highest byte first: 0x01020304 goes out as 01 02 03 04.
    EXPECT_EQ(Bytes(p.begin() + 5, p.begin() + 9), (Bytes{0x01, 0x02, 0x03, 0x04}));
}

TEST_F(CommandFixture, APlatformWriteSendsOnlyWhatChanged)
{
    CWiredManager& m = Start();
    // A copy of what the manager holds now. Sent back unchanged, it gives no difference to write;
    // the second write starts from it and differs in just two fields.
    SSX_PlatformConfigurationInfo same = m.PlatformRecord();
    Deliver(m, Command(eSX_PlatformConfigurationWrite, same, 1));
    EXPECT_TRUE(m_controller.TAPTexts().empty()) << "nothing written, the group not read";

    SSX_PlatformConfigurationInfo edited = same;
    edited.m_vde = 3;
    edited.m_sge = 1;
    Deliver(m, Command(eSX_PlatformConfigurationWrite, edited, 1));
    // Deliver runs three tasks, which is too few for two writes and the reading of a whole group,
    // so more follow before the texts are examined.
    Tasks(20);
    const std::vector<std::string> texts = m_controller.TAPTexts();
    // Two writes and at least one read are needed before the first entries may be indexed.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "vde: 3");
    EXPECT_EQ(texts[1], "sge: 1");
    EXPECT_EQ(m_controller.CountTAP("vms"), 1u) << "the platform group is read again";
    EXPECT_EQ(m.PlatformRecord().m_vde, 3);
}

TEST_F(CommandFixture, ACalibrationWriteSetsEveryLabelInOrderThenReadsTheGroup)
{
    CWiredManager& m = Start();
    // Only four fields are set here. Unlike the platform write, the calibration write does not
    // compare with the current record, so the labels of the untouched fields are expected as well.
    SSX_CalibrationConfigurationInfo edited;
    edited.m_alx = 1.5f;
    edited.m_var = 0.25f;
    edited.m_Deadzone0 = 2.0f;
    edited.m_swl = 3;
    Deliver(m, Command(eSX_CalibrationConfigurationWrite, edited, 1));
    Tasks(120);
    std::vector<std::string> labels;
    // Cuts a write such as "alx: 1.50000" down to "alx". A read has no colon; find then returns
    // npos and substr keeps the whole text, so reads and writes can be compared by label.
    for (const std::string& t : m_controller.TAPTexts())
        labels.push_back(t.substr(0, t.find(':')));
    // The order is part of the expectation. These 20 labels take indices 0 to 19, so the first
    // read of the group is at index 20.
    const std::vector<std::string> writes = {"alx", "aly", "alz", "iay", "iap", "iar", "rod", "trw", "orv", "sfm",
                                             "pgr", "pgl", "var", "vad", "dzr", "dzl", "igr", "igl", "swl", "gud"};
    ASSERT_GE(labels.size(), writes.size() + 1);
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + static_cast<long>(writes.size())), writes);
    EXPECT_EQ(labels[writes.size()], "alx") << "then the group is read";
    EXPECT_EQ(m_controller.CountTAP("alx: 1.50000"), 1u);
    // The test set m_var, yet the value is expected under vad: this one field goes out under both
    // var and vad. In the same way m_Deadzone0 supplies dzr.
    EXPECT_EQ(m_controller.CountTAP("vad: 0.25000"), 1u);
    EXPECT_EQ(m_controller.CountTAP("dzr: 2.00000"), 1u);
    EXPECT_EQ(m_controller.CountTAP("swl: 3"), 1u);
    EXPECT_FLOAT_EQ(m.CalibrationRecord().m_alx, 1.5f);
}

TEST_F(CommandFixture, AModelSelectionNeedsTheExactControllerAndNoSetupRunning)
{
    {
        // The inner block ends this reference before the next Start destroys the manager it refers
        // to.
        CWiredManager& m = Start();
        // For most commands here 0 means either controller, but a model selection has to name its
        // controller exactly.
        Deliver(m, Command(eSX_VehicleModelSelectCommand, SSX_VehicleModelSelectCommand{0x0102}, 0));
        EXPECT_TRUE(Packets().empty()) << "value 0 selects nothing";
        // With the setup enabled again, the same command is refused even though its value now
        // matches the manager.
        m.SetInitialisationEnabled(true);
        Deliver(m, Command(eSX_VehicleModelSelectCommand, SSX_VehicleModelSelectCommand{0x0102}, 1));
        EXPECT_TRUE(Packets().empty()) << "nothing during the setup";
    }
    CWiredManager& m = Start();
    Deliver(m, Command(eSX_VehicleModelSelectCommand, SSX_VehicleModelSelectCommand{0x0102}, 1));
    Tasks(10);
    // The first packet is the selection itself. The two packets with sub-id 0x46 follow it in
    // later tasks, which is why ten more are run before the comparison.
    EXPECT_EQ(Packets(), (std::vector<std::vector<int>>{{0x47, 0x14, 0x02}, {0x46, 0x00, 0x02}, {0x46, 0x00, 0x00}}));
    const SSentPacket select = m_controller.Sent().front();
    // The model number 0x0102 is sent high byte first, so 0x01 is at index 5 and 0x02 at index 6.
    EXPECT_EQ(select.bytes[5], 0x01);
    EXPECT_EQ(select.bytes[6], 0x02);
}

TEST_F(CommandFixture, InformationRequestsRepublishTheRecords)
{
    // Ties a request to the bus type and id of its answer. The type matters because some records
    // go out as notices and others as info messages.
    struct SCase
    {
        int command;
        int type;
        int id;
    };
    const SCase cases[] = {
        {eSX_RequestHardwareConfigurationInfo, kSteeringNoticeMessage, eSX_HardwareConfigurationInfo},
        {eSX_RequestPlatformConfigurationInfo, kSteeringNoticeMessage, eSX_PlatformConfigurationInfo},
        {eSX_RequestOpsConfigurationInfo, kSteeringInfoMessage, eSX_OpsConfigurationInfo},
        {eSX_RequestSafetyConfigurationInfo, kSteeringInfoMessage, eSX_SafetyConfigurationInfo},
        {eSX_RequestInternalNMEAConfigurationInfo, kSteeringInfoMessage, eSX_InternalNMEAConfigurationInfo},
        {eSX_RequestCalibrationConfigurationInfo, kSteeringInfoMessage, eSX_CalibrationConfigurationInfo},
        {eSX_RequestShowFaults, kSteeringNoticeMessage, eSX_ShowFaultsRequest},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        CWiredManager& m = Start(4);
        // The command carries 0 while the manager has purpose 4. The published 4 can therefore
        // come only from the manager and not from the request.
        Deliver(m, Command(c.command, 0));
        EXPECT_TRUE(Published(c.type, c.id, 1, 4)) << "with the manager's own purpose";
    }
}

// ---- the other bus handlers --------------------------------------------------------

TEST_F(CommandFixture, LoggingSwitchesSendTheirFieldComputerCommands)
{
    CWiredManager& m = Start();
    Deliver(m, std::make_shared<SThreadedMessage>(kCoreUIMessage, 1));
    Deliver(m, std::make_shared<SThreadedMessage>(kCoreUIMessage, 2));
    // An id the handler does not know has to add no packet to the two expected below.
    Deliver(m, std::make_shared<SThreadedMessage>(kCoreUIMessage, 9));
    EXPECT_EQ(Packets(), (std::vector<std::vector<int>>{{0x4C, 0x01, 0x06}, {0x4C, 0x01, 0x07}}));
}

TEST_F(CommandFixture, OperationEventsWriteTheirParameters)
{
    struct SCase
    {
        int manager;
        int id;
        std::vector<std::string> writes;
    };
    // The two aggressiveness values differ, so the text written shows which preference was read:
    // 0.25000 for manager 1, 0.75000 for manager 4.
    CPreferences preferences;
    preferences.m_steerlineControllerSteeringAggressiveness.Set(0.25);
    preferences.m_implementControllerSteeringAggressiveness.Set(0.75);
    // Event 0 writes erc 1, events 1 and 3 write erc 0. Event 33 concerns manager 1 alone and 36
    // manager 4 alone, so each is also sent to the other manager, where nothing may be written.
    // Event 99 is unknown.
    const SCase cases[] = {
        {1, 0, {"erc: 1"}},  {1, 1, {"erc: 0"}},           {1, 3, {"erc: 0"}},
        {1, 33, {"sag: 0.25000"}}, {4, 33, {}},           {4, 36, {"sag: 0.75000"}},
        {1, 36, {}},          {1, 99, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "manager " << c.manager << " event " << c.id);
        CWiredManager& m = Start(c.manager);
        Deliver(m, std::make_shared<SThreadedMessage>(kOperationEventMessage, c.id));
        EXPECT_EQ(m_controller.TAPTexts(), c.writes);
    }
}

TEST_F(CommandFixture, UnchangedLightbarSettingsWriteOnlyTheModeAndUnits)
{
    CPreferences preferences;
    preferences.m_ledBrightness.Set(2);
    preferences.m_globalSettingsUnits.Set(0);
    preferences.m_innerLEDSpacing.Set(0.3);
    CWiredManager& m = Start();
    // The first write has nothing earlier to compare with and sends all seven texts. It also sets
    // what the later changes are compared against, so it has to come before them.
    m.WriteLightbarSettings(false);
    Tasks(30);
    const std::vector<std::string> all = m_controller.TAPTexts();
    EXPECT_EQ(m_controller.CountTAP("lbi: 2"), 1u);
    EXPECT_EQ(all.size(), 7u);
    m_controller.ClearSent();
    Deliver(m, std::make_shared<SSingleIntMessage>(kSettingChangeMessage, 1, 0));
    Tasks(10);
    // Mode and units are sent on every setting change, even when equal to the last ones. The
    // brightness is missing here because it is still 2.
    EXPECT_EQ(m_controller.TAPTexts(), (std::vector<std::string>{"ldm: 0", "dsu: 1"}));
    preferences.m_ledBrightness.Set(4);
    m_controller.ClearSent();
    Deliver(m, std::make_shared<SSingleIntMessage>(kSettingChangeMessage, 1, 0));
    Tasks(10);
    EXPECT_EQ(m_controller.TAPTexts(), (std::vector<std::string>{"ldm: 0", "dsu: 1", "lbi: 4"}));

    // The lightbar form's OK announces the change the same way.
    m_controller.ClearSent();
    {
        // The form lives in its own block, so it is already closed when the manager handles the
        // change it announced.
        CLightbarSettingsDialog form;
        form.GetBrightnessField()->SetInt(5);
        form.onOkay();
    }
    // The two changes delivered above are still in the recorder, so the form's message is the
    // third. Since the recorder hears it after the manager, the queue already holds it when Drain
    // runs.
    ASSERT_TRUE(Published(kSettingChangeMessage, CLightbarSettingsDialog::kLightbarSettingsChanged, 3));
    m.Drain();
    Tasks(10);
    EXPECT_EQ(m_controller.TAPTexts(), (std::vector<std::string>{"ldm: 0", "dsu: 1", "lbi: 5"}));
}

TEST_F(CommandFixture, AnsweringTheFaultWarningWithViewOpensTheFaultForm)
{
    CWiredManager& m = Start();
    m_controller.values["ROMaxWarnings"] = "63";
    // The controller gives these answers one after another, so repeated reads of the same
    // parameter return the warning text first and the end mark next.
    m_controller.sequences["ROGetWarningString"] = {"\"Steering fault found\"", "\"end\""};
    // The answer is written through this pointer when it arrives, so the variable has to live
    // until the tasks below have run.
    std::int32_t max = 0;
    m.QueueGet("ROMaxWarnings", &max, false);
    Tasks(5);
    m.SetWarningFromHeartbeat(11, 2, 2);
    m.PostWarning(11);
    Tasks(10);
    // The box id carries the number of the warning, here 11 added to the base. That is how an
    // answer on the bus finds its way back to the right warning.
    const int box = m.WarningTracker().BoxId();
    ASSERT_EQ(box, CSteerlineManager::kWarningBoxBase + 11);

    // Another box's answer leaves the warning alone.
    Deliver(m, std::make_shared<SMessageBoxResultMessage>(box + 1, 1));
    EXPECT_EQ(m.WarningTracker().BoxId(), box);
    // The result 1 on the warning's own box does two things: it asks for the fault form under the
    // manager's purpose and it releases the box, so the id returns to -1.
    Deliver(m, std::make_shared<SMessageBoxResultMessage>(box, 1));
    EXPECT_TRUE(Published(kSteeringCommandMessage, eSX_RequestShowFaults, 1, 1));
    EXPECT_EQ(m.WarningTracker().BoxId(), -1);
}

TEST_F(CommandFixture, ClosingAFieldHoldsTheThreadForThePauseThenSendsCloseFieldOnce)
{
    CWiredManager& m = Start();
    const std::vector<int> closeField{0x4C, 0x01, 0x0A};
    // Counts rather than searches, because the test has to tell one close-field command from two.
    auto closes = [&] {
        std::size_t n = 0;
        for (const std::vector<int>& p : Packets())
            n += p == closeField;
        return n;
    };
    // The field must be open first, so that the later check for a closed field shows a change.
    Deliver(m, std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));
    EXPECT_TRUE(m.IsFieldOpen());
    m_controller.ClearSent();
    const long long sleeps = m_clock.Sleeps();
    // Published without Deliver, which would run three more tasks after Drain. The checks below
    // are about what the handler does itself, before any task.
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eClosingField));
    ASSERT_TRUE(WaitFor([&] { return m.PendingMessageCount() > 0; }));
    m.Drain();
    // The handler itself paused on the port clock and sent the command.
    EXPECT_GT(m_clock.Sleeps(), sleeps) << "the manager's thread held for the pause";
    EXPECT_EQ(closes(), 1u);
    EXPECT_FALSE(m.IsFieldOpen());
    // Twenty further tasks would bring out a second command if the close had also been left queued
    // for later.
    Tasks(20);
    EXPECT_EQ(closes(), 1u) << "once";

    // A field created right after: the close's command, then the new
    // field's own.
    m_controller.ClearSent();
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eNoField));
    ASSERT_TRUE(WaitFor([&] { return m.PendingMessageCount() > 0; }));
    m.Drain();
    Deliver(m, std::make_shared<SThreadedMessage>(kAppStateMessage, eCreatingField));
    Tasks(30);
    EXPECT_EQ(closes(), 2u);
    EXPECT_EQ(m_controller.CountTAP("PelvanPerformSXPathConfig"), 1u);
    EXPECT_EQ(m_controller.CountTAP("pce: 0"), 1u);
}

namespace {

// A port clock on which a pause passes at once: the clock moves by it.
class CPausePassesClock : public IPortClock
{
public:
    qint64 NowMs() override { return m_now.load(); }
    // A zero or negative pause leaves the time as it is, so this clock does not run backwards.
    void SleepMs(int ms) override { m_now += ms > 0 ? ms : 0; }
    // Atomic, so the time can be read on one thread while another moves it on.
    std::atomic<qint64> m_now{2000000};
};

} // namespace

// A manager started while no field is open (the state reaches it before
// its first task): the disengage, the pause, the close-field command, and
// only then the first heartbeat; nothing of the manager's goes out in the
// pause.
TEST_F(CommandFixture, AtStartTheNoFieldStateClosesTheFieldBeforeTheFirstHeartbeat)
{
    // Stands in for the fixture's clock, so the 100 ms pause shows up exactly in the time stamps
    // without any real waiting. The controller's trace reads the same clock, which makes its times
    // comparable with start.
    CPausePassesClock clock;
    SetPortClock(&clock);
    m_controller.recordTrace = true;
    m_controller.clock = [&clock] { return static_cast<long long>(clock.NowMs()); };
    // Made directly and not through Start, because Start runs a task and turns off the heartbeat
    // answers; the state has to be queued before the first task.
    CWiredManager& m = Make(1);
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eNoField));
    ASSERT_TRUE(WaitFor([&] { return m.PendingMessageCount() > 0; }));
    const qint64 start = clock.NowMs();
    m.Drain();
    for (int i = 0; i < 3; ++i) {
        // Time moves by 10 ms before each task. The drain ends at 100, so the first task runs at
        // 110, which is the time expected for the first heartbeat.
        clock.m_now += 10;
        m.DoTask();
    }
    std::vector<std::string> sent;
    for (const CScriptedSteeringController::STraceEntry& e : m_controller.Trace()) {
        // The size is checked before bytes 2 to 4 are read. Packets from the controller and those
        // of other pages are skipped.
        if (!e.fromDisplay || e.bytes.size() < 5 || e.bytes[2] != 0x4C || e.bytes[3] != 0x01)
            continue;
        const char* what = e.bytes[4] == 0x0B ? "disengage" : e.bytes[4] == 0x0A ? "close field"
                         : e.bytes[4] == 0x00 ? "heartbeat" : "other";
        sent.push_back(std::to_string(e.atMs - start) + " " + what);
    }
    // The manager is destroyed while the local clock still exists, and the fixture's clock is put
    // back before the asserts, because a failed ASSERT leaves the test at once.
    m_manager.reset();
    SetPortClock(&m_clock);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3),
              (std::vector<std::string>{"0 disengage", "100 close field", "110 heartbeat"}));
}

// An engage or disengage request with the data bytes expected in the engage command, and whether
// the request stays waiting afterwards.
struct SEngageCase
{
    int manager;
    int id;
    bool pathAccepted;
    std::vector<Bytes> engages; // data of the engage commands sent
    bool pending;
};

TEST_F(CommandFixture, EngageRequestsGoOutOnAnAcknowledgedPathAndOnlyToTheirController)
{
    // Without an accepted path, request 3 sends nothing and stays pending. Request 4 works on
    // manager 4 and is ignored by manager 1. Request 5 sends 0x00 and needs no path.
    const SEngageCase cases[] = {
        {1, 3, true, {{0x01}}, false}, {1, 3, false, {}, true},   {4, 3, true, {{0x01}}, false},
        {1, 4, true, {}, false},       {4, 4, true, {{0x01}}, false}, {1, 5, false, {{0x00}}, false},
    };
    for (const SEngageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "manager " << c.manager << " id " << c.id << " path " << c.pathAccepted);
        CWiredManager& m = Start(c.manager);
        // Creating a field is what gets a path accepted here. Its own packets are cleared
        // afterwards, so they do not mix with the engage commands.
        if (c.pathAccepted)
            Deliver(m, std::make_shared<SThreadedMessage>(kAppStateMessage, eCreatingField));
        m_controller.ClearSent();
        Deliver(m, std::make_shared<SThreadedMessage>(kCoreUIMessage, c.id));
        std::vector<Bytes> engages;
        for (const Bytes& p : m_controller.FieldComputerSends(0x0B))
            engages.push_back(Bytes(p.begin() + 5, p.end() - 5));
        EXPECT_EQ(engages, c.engages);
        EXPECT_EQ(m.IsEngagePending(), c.pending);
    }
}

TEST_F(CommandFixture, SwathRecordsOnTheBusReachThePathTransferOnlyWithAFieldOpen)
{
    CWiredManager& m = Start();
    SSwathBySwathInit swath{};
    swath.swathNumber = 3;
    swath.pointCount = 2;
    // Makes a new message for each delivery. Deliver looks for the pointer, and reusing the first
    // message would end its second wait before the bus had delivered anything.
    auto record = [&] { return std::make_shared<SSbySDataMessage>(std::make_shared<const SSwathBySwathInit>(swath)); };
    Deliver(m, record());
    EXPECT_NE(Log().find("Attempting to send eSbyS_NewSwath with NO FIELD OPEN!!!!"), std::string::npos);
    // The mode is checked before the field opens as well, so the 58 at the end is known to come
    // from the second record.
    EXPECT_NE(m.PathMode(), 58);
    Deliver(m, std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));
    Deliver(m, record());
    EXPECT_EQ(m.PathMode(), 58);
}

TEST_F(CommandFixture, AFieldCloseDisengagesFirstAndClosesAfterThePause)
{
    CWiredManager& m = Start();
    Deliver(m, std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));
    m_controller.ClearSent();
    // Published by hand so that no task runs after the handler; a task could add packets and hide
    // the order of the two commands.
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eClosingField));
    ASSERT_TRUE(WaitFor([&] { return m.PendingMessageCount() > 0; }));
    m.Drain();
    // The disengage, then (after the pause) the close-field command,
    // nothing between them.
    EXPECT_EQ(Packets(), (std::vector<std::vector<int>>{{0x4C, 0x01, 0x0B}, {0x4C, 0x01, 0x0A}}));
    // This count includes heartbeats and parameter texts, which Packets leaves out, so it shows
    // that nothing at all went out besides the two commands.
    EXPECT_EQ(m_controller.Sent().size(), 2u);
    EXPECT_TRUE(m.IsFieldClosedNoJump());
}

// A receiver settings message, described by its id, the controller it names and the two settings,
// with the texts it should lead to.
struct SGPSEventCase
{
    const char* name;
    int id;
    int purpose;
    int correction;
    int network;
    std::vector<std::string> first; // the parameter texts that go out first, in order
    bool readsGroup;                // the GPS group is read again
};

TEST_F(CommandFixture, ReceiverSettingsWriteOnlyWhatChangedAndReadTheGroupAfter)
{
    // A text without a value is a read, one with a value is a write. With correction 8 the entry
    // "gct" becomes "gct: 8" while the other three stay reads, and one write is enough to have the
    // group read again.
    const SGPSEventCase cases[] = {
        {"unchanged", eGPSSettingsFormChoice, 1, 0, 0, {"grx", "gct", "HPAutoSeedEnabled", "rnie"}, false},
        {"new correction", eGPSSettingsFormChoice, 1, 8, 0, {"grx", "gct: 8", "HPAutoSeedEnabled", "rnie"}, true},
        {"new network", eGPSSettingsFormChoice, 1, 0, 7, {"grx", "gct", "HPAutoSeedEnabled", "rnie: 7.00000"}, true},
        {"other controller", eGPSSettingsFormChoice, 4, 8, 7, {}, false},
        {"root window without RTK", eGPSRootWindowNetworkId, 1, 0, 7, {}, false},
    };
    for (const SGPSEventCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWiredManager& m = Start();
        SGPSConfigurationInfo info;
        info.m_Purpose = c.purpose;
        info.m_SelectedCorrectionType = static_cast<std::uint8_t>(c.correction);
        info.m_RTKNetworkID = c.network;
        Deliver(m, std::make_shared<SGPSConfigurationInfoMessage>(c.id, info));
        Tasks(30);
        const std::vector<std::string> texts = m_controller.TAPTexts();
        // Only the first texts are compared, since the reading of the group may follow them; the
        // size check keeps the range inside the list.
        ASSERT_GE(texts.size(), c.first.size());
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + static_cast<long>(c.first.size())), c.first);
        EXPECT_EQ(m_controller.CountTAP("RORcvrTypeString") > 0, c.readsGroup);
    }
}

TEST_F(CommandFixture, TheRootWindowsNetworkIdIsWrittenOnlyWithRTKCorrections)
{
    CWiredManager& m = Start();
    SGPSConfigurationInfo info;
    info.m_Purpose = 1;
    info.m_SelectedCorrectionType = 8;
    Deliver(m, std::make_shared<SGPSConfigurationInfoMessage>(eGPSSettingsFormChoice, info));
    Tasks(40);
    // The next step depends on this: the network id from the root window is accepted because the
    // manager's own record now says 8, not because the message does.
    ASSERT_EQ(m.GPSRecord().m_CorrectionType, 8) << "the controller took RTK";
    m_controller.ClearSent();
    info.m_RTKNetworkID = 12;
    Deliver(m, std::make_shared<SGPSConfigurationInfoMessage>(eGPSRootWindowNetworkId, info));
    Tasks(10);
    EXPECT_EQ(m_controller.CountTAP("rnie: 12.00000"), 1u);
    // A request without its record is reported and dropped.
    auto empty = std::make_shared<SGPSConfigurationInfoMessage>(eGPSRootWindowNetworkId, info);
    // The message keeps its id but loses its record, so the handler has to test the pointer before
    // it reads the purpose or the network id.
    empty->m_pInfo.reset();
    Deliver(m, empty);
    EXPECT_NE(Log().find("SGPSConfigurationInfoMessage>(pEvent) FAILED"), std::string::npos);
}

// ---- subscription pacing -----------------------------------------------------------

struct SSubscriptionCase
{
    // The expiry values are kept as text because they go into the controller's answers in that
    // form.
    const char* name;
    const char* hpYear;
    const char* hpSeconds;
    std::size_t reads; // in 60 positions at 200 ms
};

TEST_F(CommandFixture, PositionsPaceTheSubscriptionReadByWhatIsLeftOfIt)
{
    // 60 positions at 200 ms cover 12 seconds. At one read per hour a single read fits in. At one
    // read per 10 seconds the period is 50 positions, so a second read follows within the 60.
    const SSubscriptionCase cases[] = {
        {"hours left: hourly", "2030", "7200", 1},
        {"minutes left: every ten seconds", "2030", "600", 2},
    };
    for (const SSubscriptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager.reset();
        // The full script comes first and the case's values after it, so that they replace the
        // scripted ones.
        ScriptFullController(m_controller);
        m_controller.values["gct"] = "7"; // OmniSTAR HP/XP
        m_controller.values["ROOmniHPExpYear"] = c.hpYear;
        m_controller.values["ROOmniHPSubscriptSecsLeft"] = c.hpSeconds;
        CWiredManager& m = Make(1);
        // The setup has to run to its end here, because the correction type and the subscription
        // times that decide the pace are read from the controller.
        ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 3000));
        ASSERT_EQ(m.GPSRecord().m_CorrectionType, 7);
        m_controller.ClearSent();
        m_recorder->Clear();
        for (int i = 0; i < 60; ++i) {
            SGPSData fix;
            fix.m_DataSource = 1;
            g_Dispatcher.Publish(std::make_shared<SGPSDataMessage>(fix));
            // Each position is handled before the next is published, so the manager counts 60
            // separate positions.
            ASSERT_TRUE(WaitFor([&] { return m.PendingMessageCount() >= 1; }));
            m.Drain();
            Tasks(20);
        }
        EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXOmniSubscriptionInfo"), c.reads);
        // The shared record took the manager's copy.
        const SOmniSubscriptionInfo info = m.SubscriptionInfo();
        EXPECT_EQ(info.m_Entry[SOmniSubscriptionInfo::eHP].m_Year, 2030);
        EXPECT_EQ(info.m_Entry[SOmniSubscriptionInfo::eHP].m_SecondsUntilExpiry, std::atoi(c.hpSeconds));
    }
}

// Input and result of the period calculation. The period is counted in positions, not in time.
struct SPeriodCase
{
    unsigned interval;
    int correction;
    std::int32_t hpSeconds, vbsSeconds;
    unsigned period;
};

TEST(SteeringSubscriptionPeriod, FollowsTheGGAIntervalAndNeverFallsToZero)
{
    // With more than an hour left the period is 3600000 / 200 = 18000 positions, with less it is
    // 10000 / 200 = 50. Correction 7 looks at HP, 4 at VBS, and 9 at the one that runs out sooner.
    // At 20000 ms the division gives 0 and is raised to 1, while an interval of 0 gives 0.
    const SPeriodCase cases[] = {
        {200, 7, 7200, -1, 18000}, {200, 7, 100, -1, 50},   {200, 4, -1, 7200, 18000}, {200, 4, -1, 60, 50},
        {200, 9, 7200, 7200, 18000}, {200, 9, 7200, 60, 50}, {20000, 7, 100, -1, 1},   {65535, 9, 10, 10, 1},
        {5000000, 7, 7200, -1, 1}, {0, 7, 7200, -1, 0},
    };
    for (const SPeriodCase& c : cases) {
        SOmniSubscriptionInfo info;
        info.m_Entry[SOmniSubscriptionInfo::eHP].m_Year = 2030;
        info.m_Entry[SOmniSubscriptionInfo::eHP].m_SecondsUntilExpiry = c.hpSeconds;
        info.m_Entry[SOmniSubscriptionInfo::eVBS].m_Year = 2030;
        info.m_Entry[SOmniSubscriptionInfo::eVBS].m_SecondsUntilExpiry = c.vbsSeconds;
        EXPECT_EQ(CSteerlineManager::SubscriptionPeriod(c.interval, c.correction, &info), c.period)
            << c.interval << " ms, correction " << c.correction;
    }
    SOmniSubscriptionInfo unset;
    EXPECT_EQ(CSteerlineManager::SubscriptionPeriod(200, 7, &unset), 50u) << "no subscription known: 10 s";
    // Without a record there is nothing to pace, and the result is 0 even though the interval is
    // valid.
    EXPECT_EQ(CSteerlineManager::SubscriptionPeriod(200, 7, nullptr), 0u);
}

TEST_F(CommandFixture, ChoosingTheSonalertInTheSoundsFormSoundsTheControllersPatterns)
{
    CPreferences preferences;
    // Set before the form opens, because the form takes its first selection from it and goes back
    // to it on Cancel.
    preferences.m_alarmSonAlert.Set(false);
    CWiredManager& m = Start();
    SoundsDialog form;
    ASSERT_EQ(form.GetAlarmBox()->currentIndex(), SoundsDialog::eOff);
    form.GetAlarmBox()->setCurrentIndex(SoundsDialog::eSxSonalert);
    // The slot is called directly with the new index; the event it publishes is what makes the
    // manager write, before the form is confirmed.
    form.onSelectAlarmChanged(SoundsDialog::eSxSonalert);
    ASSERT_TRUE(Published(kOperationEventMessage, SoundsDialog::kSonalertAlarmEvent));
    m.Drain();
    Tasks(10);
    // The pattern number tells the two sounds apart: 8 for the alarm and 9 for the warning. The
    // two texts after it are the same for both.
    EXPECT_EQ(m_controller.TAPTexts(), (std::vector<std::string>{"sap: 8", "sad: 1", "sas: 1"}));
    m_controller.ClearSent();
    form.onSelectWarningChanged(SoundsDialog::eSxSonalert);
    ASSERT_TRUE(Published(kOperationEventMessage, SoundsDialog::kSonalertWarningEvent));
    m.Drain();
    Tasks(10);
    EXPECT_EQ(m_controller.TAPTexts(), (std::vector<std::string>{"sap: 9", "sad: 1", "sas: 1"}));
    // Cancel keeps the Sonalert choice of the opening.
    form.pushButtonCancel_clicked();
    EXPECT_FALSE(preferences.m_alarmSonAlert.Get());
    EXPECT_TRUE(preferences.m_warningSonAlert.Get());
}

} // namespace

// ---- NMEA output preferences -------------------------------------------------------

struct SNmeaOutputCase
{
    const char* name;
    int manager;
    // The controller named by the command, with 0 for either. The last case sends 4 to manager 1
    // and expects no writes.
    int value;
    // Rate and baud are the stored codes, not the values sent. In the cases below rate 4 becomes
    // 1000 ms, 7 becomes 100 and 1 becomes 60000, and baud code 3 becomes 19200.
    int rate;
    int baud;
    std::vector<int> sentences; // switched on
    std::vector<std::string> writes;
    int baudKept; // the stored baud code afterwards
};

TEST_F(CommandFixture, ApplyingTheNmeaOutputPassesTheStoredPreferencesToTheController)
{
    const std::vector<std::string> none;
    // Every applied case writes seven texts in a fixed order: five intervals, the baud rate, then
    // the enable switch. A sentence that is not chosen gets interval 0. Rate 0 sets all five to 0
    // and the switch to 0, but still sends the baud rate.
    const SNmeaOutputCase cases[] = {
        {"1 Hz, GGA and ZDA at 19200",
         1,
         0,
         4,
         3,
         {eNMEAGGA, eNMEAZDA},
         {"RawNMEAOutputIntervalGGA: 1000", "RawNMEAOutputIntervalGST: 0", "RawNMEAOutputIntervalGSA: 0",
          "RawNMEAOutputIntervalVTG: 0", "RawNMEAOutputIntervalZDA: 1000", "RawNMEAOutputBaudRate: 19200",
          "RawNMEAOutputEnable: 1"},
         3},
        {"10 Hz, all five, to the implement controller by name",
         4,
         4,
         7,
         5,
         {eNMEAGGA, eNMEAGST, eNMEAGSA, eNMEAVTG, eNMEAZDA},
         {"RawNMEAOutputIntervalGGA: 100", "RawNMEAOutputIntervalGST: 100", "RawNMEAOutputIntervalGSA: 100",
          "RawNMEAOutputIntervalVTG: 100", "RawNMEAOutputIntervalZDA: 100", "RawNMEAOutputBaudRate: 57600",
          "RawNMEAOutputEnable: 1"},
         5},
        {"off keeps the sentences chosen but sends no intervals",
         1,
         0,
         0,
         0,
         {eNMEAGGA, eNMEAVTG},
         {"RawNMEAOutputIntervalGGA: 0", "RawNMEAOutputIntervalGST: 0", "RawNMEAOutputIntervalGSA: 0",
          "RawNMEAOutputIntervalVTG: 0", "RawNMEAOutputIntervalZDA: 0", "RawNMEAOutputBaudRate: 2400",
          "RawNMEAOutputEnable: 0"},
         0},
        {"1 Min, GST only at 9600",
         1,
         0,
         1,
         2,
         {eNMEAGST},
         {"RawNMEAOutputIntervalGGA: 0", "RawNMEAOutputIntervalGST: 60000", "RawNMEAOutputIntervalGSA: 0",
          "RawNMEAOutputIntervalVTG: 0", "RawNMEAOutputIntervalZDA: 0", "RawNMEAOutputBaudRate: 9600",
          "RawNMEAOutputEnable: 1"},
         2},
        {"the other controller's request", 1, 4, 4, 3, {eNMEAGGA}, none, 3},
    };
    for (const SNmeaOutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the sentences switched on by one case are off again in
        // the next: GGA is on in the first case and has to give 0 in the fourth.
        CPreferences preferences;
        preferences.m_nmeaOutputMessageRate.Set(c.rate);
        preferences.m_nmeaOutputBaudRate.Set(c.baud);
        for (int slot : c.sentences)
            preferences.m_nmeaMessageOutputEnable[slot].Set(true);
        CWiredManager& m = Start(c.manager);
        Deliver(m, Command(eSX_PerformExternalNMEAConfig, c.value));
        Tasks(30);
        EXPECT_EQ(m_controller.TAPTexts(), c.writes);
        // Applying the output must leave the stored code alone, also when the baud rate itself was
        // sent to the controller.
        EXPECT_EQ(preferences.m_nmeaOutputBaudRate.Get(), c.baudKept);
    }
}
