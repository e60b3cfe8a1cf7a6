// The steering manager against a scripted controller: heartbeat and
// silence, the parameter queue, the setup sequence and the groups it
// publishes.

#include "SteeringTestSupport.h"

#include "core/Guidance/GPSData.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/Receiver/NMEAProcessingThread.h"
#include "libs/records/SteeringPacket.h"
#include "plugins/Steerline/VehicleDiagnosticsDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

using namespace SteeringTest;

namespace {

// "$" + body + "*" + the XOR of the body as two hex digits + CR LF.
std::string Sentence(const std::string& body)
{
    unsigned sum = 0;
    for (unsigned char c : body)
        sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xff);
    return "$" + body + tail;
}

std::vector<std::string> CompletionLabels(const CScriptedSteeringController& c)
{
    std::vector<std::string> out;
    for (const std::string& t : c.TAPTexts())
        if (t.rfind("Pelvan", 0) == 0)
            out.push_back(t);
    return out;
}

} // namespace

TEST_F(SteeringManagerFixture, HeartbeatGoesOutAtOnceThenEverySecondWithTheFieldFlag)
{
    m_controller.answerHeartbeats = false;
    CWiredManager& m = Make();
    Tasks(1);
    ASSERT_EQ(m_controller.HeartbeatsSeen(), 1u) << "the first task sends the first heartbeat";
    EXPECT_TRUE(Published(kSteeringNoticeMessage, eSX_InitialisationStarted, 1, 1));
    Tasks(99); // 990 ms on
    EXPECT_EQ(m_controller.HeartbeatsSeen(), 1u);
    Tasks(2);
    EXPECT_EQ(m_controller.HeartbeatsSeen(), 2u);
    const SSentPacket first = m_controller.Sent().front();
    EXPECT_EQ(first.bytes, (Bytes{0x10, 0xBE, 0x4C, 0x01, 0x00, 0x41, 0x00, 0x05, 0x00, 0x93, 0x10, 0x03}));

    // A field opened on the bus: the next heartbeat carries the flag.
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eFieldDefined));
    ASSERT_TRUE(WaitFor([&] { return m.PendingMessageCount() > 0; }));
    m.Drain();
    Tasks(101);
    const SSentPacket last = m_controller.Sent().back();
    ASSERT_TRUE(last.IsHeartbeat());
    EXPECT_EQ(last.bytes[6], 1);
    EXPECT_EQ(last.bytes[9], 0x94);
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(kAppStateMessage, eClosingField));
    ASSERT_TRUE(WaitFor([&] { return m.PendingMessageCount() > 0; }));
    m.Drain();
    Tasks(101);
    EXPECT_EQ(m_controller.Sent().back().bytes[6], 0);
}

TEST_F(SteeringManagerFixture, SilenceRaisesTheAlarmAndLinkLostOncePerLimit)
{
    m_controller.silent = true;
    CWiredManager& m = Make(1);
    Tasks(1);
    Tasks(2950); // 29.5 s
    EXPECT_EQ(m_recorder->Count(kSteeringNoticeMessage, eSX_LinkLost), 0u);
    Tasks(150); // past 30 s: the next heartbeat's check fires
    ASSERT_TRUE(Published(kDisplayAlarmMessage, eDisplayAlarmOn, 1, eAlarmNoSteeringControllerComms));
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_LinkLost, 1, 1));
    EXPECT_FALSE(m.IsLinkUp());
    // The alarm is already active: 30 s later the link is lost again, the
    // alarm is not raised twice.
    m.alarmActive = true;
    Tasks(3100);
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_LinkLost, 2, 1));
    EXPECT_EQ(m_recorder->Count(kDisplayAlarmMessage, eDisplayAlarmOn), 1u);
    // While the clock may jump (time form, firmware upload) nothing is raised.
    m.alarmHeld = true;
    Tasks(3100);
    EXPECT_EQ(m_recorder->Count(kSteeringNoticeMessage, eSX_LinkLost), 2u);
}

TEST_F(SteeringManagerFixture, TheImplementControllerRaisesItsOwnAlarm)
{
    m_controller.silent = true;
    Make(eSteeringPurposeImplement);
    Tasks(3200);
    EXPECT_TRUE(Published(kDisplayAlarmMessage, eDisplayAlarmOn, 1, eAlarmNoImplementControllerComms));
    EXPECT_TRUE(Published(kSteeringNoticeMessage, eSX_LinkLost, 1, eSteeringPurposeImplement));
}

TEST_F(SteeringManagerFixture, TheWholeSetupRunsInOrderAndPublishesEveryGroup)
{
    ScriptFullController(m_controller);
    CWiredManager& m = Make(1);
    ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 3000));
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_LinkUp, 1, 1));
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_InitialisationFinished, 1, 1));
    EXPECT_EQ(m.InitStep(), 0);

    // The link's identity read (answered at once here, its options with
    // it) completes first; step 2 reads the identity again.
    const std::vector<std::string> expected = {
        "PelvanPublishSXHWInfo",        "PelvanPerformSXINMEAConfig",      "PelvanPublishSXHWInfo",
        "PelvanPublishSXSWInfo",        "PelvanPerformSXPathConfig",       "PelvanPerformSXOpsConfig",
        "PelvanPublishSXGPSConfigInfo", "PelvanPublishSXOpsConfigInfo",    "PelvanPublishSXPlatformConfigInfo",
        "PelvanPublishSXSafetyConfigInfo", "PelvanPublishSXCalibrationConfigInfo", "PelvanPerformSXINMEAConfig"};
    EXPECT_EQ(CompletionLabels(m_controller), expected);

    // Identity, options and version: each option read once a pass.
    EXPECT_EQ(m.SerialNumber(), QString("SN100"));
    EXPECT_EQ(m_controller.CountTAP("OptionsOption0") + m_controller.CountTAP("OptionsOption1") +
                  m_controller.CountTAP("OptionsOption2"),
              6u);
    EXPECT_EQ(m_controller.CountTAP("OptionsOption3"), 0u);
    EXPECT_EQ(m.HardwareRecord().m_Options, (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_FLOAT_EQ(m.ActualVersion(), 2.6f + 1e-6f);
    EXPECT_TRUE(m.VersionChanged());
    EXPECT_FALSE(m.VersionFormat());

    // The display's version and the relayed sentences.
    std::vector<Bytes> nmea;
    bool versionSeen = false;
    for (const SSentPacket& p : m_controller.Sent()) {
        EXPECT_TRUE(p.sumOK);
        if (p.sub() == 0x4C && p.command() == 0x19) {
            versionSeen = true;
            EXPECT_EQ(Bytes(p.bytes.begin() + 8, p.bytes.begin() + 12), (Bytes{0x40, 0xA6, 0x66, 0x66}));
        }
        if (p.sub() == 0x4C && p.command() == 0x11)
            nmea.push_back(Bytes(p.bytes.begin() + 5, p.bytes.begin() + 13));
    }
    EXPECT_TRUE(versionSeen);
    auto entry = [](std::uint32_t mask, std::uint32_t interval) {
        return Bytes{0, 0, static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask),
                     static_cast<std::uint8_t>(interval >> 24), static_cast<std::uint8_t>(interval >> 16),
                     static_cast<std::uint8_t>(interval >> 8), static_cast<std::uint8_t>(interval)};
    };
    const std::vector<Bytes> expectedNMEA = {entry(0x001, 0),     entry(0x004, 0),    entry(0x010, 0),
                                             entry(0x400, 0),     entry(0x020, 0),    entry(0x001, 200),
                                             entry(0x004, 200),   entry(0x400, 1000), entry(0x010, 5000),
                                             entry(0x020, 60000)};
    EXPECT_EQ(nmea, expectedNMEA);
    EXPECT_EQ(m.InternalNMEARecord().m_Interval[eNMEAGSA], 5000);

    // Platform: two screens read one by one; the calibration group reads
    // the key pair for "vti" 7.
    EXPECT_EQ(m.PlatformRecord().m_CalScreenIds, (std::vector<std::uint32_t>{17, 17}));
    EXPECT_EQ(m_controller.CountTAP("GetSetCalActiveScreenID: 1"), 1u);
    EXPECT_EQ(m_controller.CountTAP("dk0"), 1u);
    EXPECT_EQ(m_controller.CountTAP("dzr"), 0u);
    EXPECT_FLOAT_EQ(m.CalibrationRecord().m_Deadzone0, 1.25f);

    // What the forms get.
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_HardwareConfigurationInfo));
    auto hw = m_recorder->Last<SSX_HardwareConfigurationInfoMessage>(kSteeringNoticeMessage, eSX_HardwareConfigurationInfo);
    EXPECT_EQ(hw->m_pRecord->m_SerialNumber, QString("SN100"));
    EXPECT_EQ(hw->m_pRecord->m_NumOptions, 3);
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_PlatformConfigurationInfo));
    auto platform =
        m_recorder->Last<SSX_PlatformConfigurationInfoMessage>(kSteeringNoticeMessage, eSX_PlatformConfigurationInfo);
    EXPECT_TRUE(platform->m_pRecord->m_bComplete);
    EXPECT_EQ(platform->m_pRecord->m_VehicleModel, QString("Tractor A"));
    for (int id : {eSX_SoftwareConfigurationInfo, eSX_OpsConfigurationInfo, eSX_SafetyConfigurationInfo,
                   eSX_CalibrationConfigurationInfo})
        EXPECT_TRUE(Published(kSteeringInfoMessage, id, 1, 1)) << id;
    ASSERT_TRUE(Published(kGPSEventMessage, eGPSSteeringVehicleReport));
    auto gps = m_recorder->Last<SGPSConfigurationInfoMessage>(kGPSEventMessage, eGPSSteeringVehicleReport);
    EXPECT_EQ(gps->m_pInfo->m_RTKNetworkID, 5);

    // The operational settings and the implement-free geometry went out.
    for (const char* set : {"nds: 0.00000", "wre: 50.00000", "oss: 300", "scp: 0", "sag: 0.50000"})
        EXPECT_EQ(m_controller.CountTAP(set), 1u) << set;
    EXPECT_FALSE(m.IsSequentialPending());
    EXPECT_EQ(m.QueuedRequestCount(), 0u);
}

// The first link, packet by packet, both ways, with the port-clock ms of
// each: the controller's replies reach the display one task (10 ms) after
// its packet, as on the line. The first heartbeat's reply sets the link up
// and has the identity read at once, each request after the reply to the
// one before, ahead of the set-up's lightbar settings; the relayed
// sentences are switched off beside them.
TEST_F(SteeringManagerFixture, TheFirstLinkReadsTheIdentityFirstThenTheLightbarSettings)
{
    CPreferences preferences; // lightbar settings that all differ from the controller's
    preferences.m_globalSettingsUnits.Set(1);
    preferences.m_innerLEDSpacing.Set(0.25);
    preferences.m_ledBrightness.Set(3);
    preferences.m_correctionMode.Set(1);
    preferences.m_textMessage.Set(1);
    preferences.m_mountMode.Set(1);
    ScriptFullController(m_controller);
    m_controller.glue = true;
    m_controller.recordTrace = true;
    m_controller.clock = [this] { return static_cast<long long>(m_clock.NowMs()); };
    CWiredManager& m = Make(1);
    const long long start = m_clock.NowMs() + 10;
    for (int i = 0; i < 25; ++i) {
        Tasks(1);
        m_controller.Flush();
    }
    const auto describe = [](const CScriptedSteeringController::STraceEntry& e) {
        const Bytes& p = e.bytes;
        const std::string text = p.size() >= 10 ? std::string(p.begin() + 5, p.end() - 5) : std::string();
        char buffer[64];
        if (p.size() > 4 && p[2] == 0x4C && p[3] == 0x01) {
            switch (p[4]) {
            case 0x00: return std::string("> heartbeat");
            case 0x01: return std::string("< heartbeat reply");
            case 0x19: return std::string("> display version");
            case 0x11:
                std::snprintf(buffer, sizeof buffer, "> NMEA 0x%03X %u", (p[7] << 8) | p[8],
                              static_cast<unsigned>((p[9] << 24) | (p[10] << 16) | (p[11] << 8) | p[12]));
                return std::string(buffer);
            default: break;
            }
        }
        if (p.size() > 4 && p[2] == 0x40 && p[3] == 0x14)
            return std::string(e.fromDisplay ? "> " : "< ") + text;
        std::snprintf(buffer, sizeof buffer, "%c packet %02X %02X %02X", e.fromDisplay ? '>' : '<', p[2], p[3], p[4]);
        return std::string(buffer);
    };
    std::vector<std::string> trace;
    for (const CScriptedSteeringController::STraceEntry& e : m_controller.Trace()) {
        const std::string text = describe(e);
        // The spacing's text is its float; the rows stop at step 0's end.
        trace.push_back(std::to_string(e.atMs - start) + " " + (text.rfind("> ldi: ", 0) == 0 ? "> ldi" : text.rfind("< ldi: ", 0) == 0 ? "< ldi" : text));
        if (text == "< PelvanPerformSXINMEAConfig: ")
            break;
    }
    const std::vector<std::string> expected = {
        "0 > heartbeat",
        "0 < heartbeat reply",
        "10 > display version",
        "10 > OptionsSerialNum",
        "10 < OptionsSerialNum: \"SN100\"",
        "20 > OptionsNumDefinedOptions",
        "20 < OptionsNumDefinedOptions: 3",
        "20 > NMEA 0x001 0",
        "20 > NMEA 0x004 0",
        "20 > NMEA 0x010 0",
        "20 > NMEA 0x400 0",
        "20 > NMEA 0x020 0",
        "30 > cis",
        "30 < cis: 0",
        "40 > srl",
        "40 < srl: 0",
        "50 > ldm: 0",
        "50 < ldm: 0",
        "60 > dsu: 2",
        "60 < dsu: 2",
        "70 > ldi",
        "70 < ldi",
        "80 > lbi: 3",
        "80 < lbi: 3",
        "90 > lxm: 1",
        "90 < lxm: 1",
        "100 > lsf: 1",
        "100 < lsf: 1",
        "110 > lbm: 1",
        "110 < lbm: 1",
        "120 > PelvanPerformSXINMEAConfig",
        "120 < PelvanPerformSXINMEAConfig: ",
    };
    EXPECT_EQ(trace, expected);
    EXPECT_TRUE(m.IsLinkUp());
    EXPECT_EQ(m.SerialNumber(), QString("SN100"));
}

TEST_F(SteeringManagerFixture, AFourDigitVersionUsesTheOtherFormat)
{
    ScriptFullController(m_controller);
    m_controller.values["AppVerCVMajor"] = "12";
    m_controller.values["AppVerCVMinor"] = "5";
    CWiredManager& m = Make(1);
    ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 3000));
    EXPECT_FLOAT_EQ(m.ActualVersion(), static_cast<float>(1.2 + 0.005) + 1e-6f);
    EXPECT_TRUE(m.VersionFormat());
}

TEST_F(SteeringManagerFixture, TheSetupStartsWithEveryLightbarSettingAndASwappedControllerGetsThemAgain)
{
    CPreferences preferences;
    preferences.m_globalSettingsUnits.Set(1);
    preferences.m_innerLEDSpacing.Set(0.25);
    preferences.m_ledBrightness.Set(3);
    preferences.m_correctionMode.Set(1);
    preferences.m_textMessage.Set(1);
    preferences.m_mountMode.Set(1);
    ScriptFullController(m_controller);
    CWiredManager& m = Make(1);
    ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 3000));
    const std::vector<std::string> lightbar = {"ldm: 0", "dsu: 2", "ldi", "lbi: 3", "lxm: 1", "lsf: 1", "lbm: 1"};
    // The writes of step 0, in order (the spacing as "ldi"): what goes out
    // before the first completion label, less the identity that the link
    // reads ahead of them (answered at once here, with its options).
    auto firstWrites = [&] {
        static const char* const kIdentity[] = {"OptionsSerialNum", "OptionsNumDefinedOptions", "cis", "srl",
                                                "APISimulationMode"};
        std::vector<std::string> out;
        std::string spacing;
        for (const std::string& t : m_controller.TAPTexts()) {
            if (t.rfind("PelvanPerformSX", 0) == 0)
                break; // step 1's completion label ends step 0's writes
            if (t.rfind("Pelvan", 0) == 0 || t.rfind("OptionsOption", 0) == 0 ||
                std::find(std::begin(kIdentity), std::end(kIdentity), t) != std::end(kIdentity))
                continue;
            if (t.rfind("ldi: ", 0) == 0) {
                spacing = t;
                out.push_back("ldi");
            } else {
                out.push_back(t);
            }
        }
        EXPECT_NEAR(std::atof(spacing.c_str() + 5), 0.25, 1e-6) << spacing;
        return out;
    };
    // The spacing goes between the units and the brightness.
    EXPECT_EQ(firstWrites(), lightbar);

    // Another controller (new serial number) starts the setup again: it
    // gets every setting, unchanged as they are on the display.
    m_controller.ClearSent();
    m.RestartInitialisation();
    ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 3000));
    EXPECT_EQ(firstWrites(), lightbar);
}

TEST_F(SteeringManagerFixture, ReplyPiecesGlueAndNoiseDoNotChangeTheOutcome)
{
    struct SKnobs
    {
        const char* name;
        std::size_t split;
        bool noise;
        int badSums;
    };
    const SKnobs cases[] = {{"one byte a write", 1, false, 0},
                            {"three bytes a write", 3, false, 0},
                            {"noise between packets", 0, true, 0},
                            {"the first replies garbled", 0, false, 4}};
    for (const SKnobs& k : cases) {
        m_manager.reset();
        m_controller.ClearSent();
        ScriptFullController(m_controller);
        m_controller.splitSize = k.split;
        m_controller.noise = k.noise;
        m_controller.badSums = k.badSums;
        CWiredManager& m = Make(1);
        ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 6000)) << k.name;
        EXPECT_EQ(m.SerialNumber(), QString("SN100")) << k.name;
        EXPECT_EQ(m.PlatformRecord().m_CalScreenIds.size(), 2u) << k.name;
    }
    EXPECT_NE(Log().find("invalid checksum"), std::string::npos);
}

TEST_F(SteeringManagerFixture, GluedRepliesAreTakenOneAfterTheOther)
{
    m_controller.answerHeartbeats = false;
    CWiredManager& m = Make(1);
    std::uint32_t a = 0, b = 0;
    QString text;
    m_controller.values["lat"] = "12";
    m_controller.values["vti"] = "34";
    m_controller.values["vms"] = "\"abc";
    m_controller.glue = true;
    m.QueueGet("lat", &a, true);
    m.QueueGet("vti", &b, true);
    m.QueueGet("vms", &text, true);
    m_controller.Flush(); // three replies in one read
    Tasks(1);
    EXPECT_EQ(a, 12u);
    EXPECT_EQ(b, 34u);
    EXPECT_EQ(text, QString("abc")) << "a lone leading quote goes too";
    EXPECT_EQ(m.QueuedRequestCount(), 0u);
}

TEST_F(SteeringManagerFixture, ParameterRequestsAndReplies)
{
    m_controller.answerHeartbeats = false;
    CWiredManager& m = Make(1);
    Tasks(1);

    // A set of a double goes out rounded to single precision, "%.5f".
    m.QueueSet("ico", 51.123456789, false);
    Tasks(1);
    EXPECT_EQ(m_controller.CountTAP("ico: 51.12346"), 1u);

    // Capitals in the reply still match; the value is stored.
    m_controller.upperCaseLabels = true;
    m_controller.values["vms"] = "3";
    std::uint8_t vms = 0;
    m.QueueGet("vms", &vms, false);
    Tasks(1);
    EXPECT_EQ(vms, 3);
    m_controller.upperCaseLabels = false;

    // A refusal removes the request without storing it and is logged.
    m_controller.refused = {"lat"};
    float lat = 7.0f;
    m.QueueGet("lat", &lat, false);
    Tasks(1);
    EXPECT_EQ(lat, 7.0f);
    EXPECT_EQ(m.QueuedRequestCount(), 0u);
    EXPECT_NE(Log().find("TAP Packet -  LABEL \"lat\" : VALUE \"ERROR 7\""), std::string::npos);
}

TEST_F(SteeringManagerFixture, SequentialRequestsGoOneAtATimeAndLiveOnesPassThem)
{
    m_controller.answerHeartbeats = false;
    m_controller.glue = true; // replies only when the test flushes
    CWiredManager& m = Make(1);
    Tasks(1);
    std::uint32_t values[17] = {};
    std::vector<std::string> labels;
    for (int i = 0; i < 17; ++i) {
        labels.push_back("lab" + std::to_string(i));
        m_controller.values[labels.back()] = std::to_string(100 + i);
    }
    for (int i = 0; i < 17; ++i)
        m.QueueGet(labels[static_cast<std::size_t>(i)].c_str(), &values[i], false);
    EXPECT_EQ(m.tapSends.size(), 1u) << "only the first sequential request went out";
    // A live read passes the waiting chain.
    float xte = 0;
    m_controller.values["ROXTE"] = "0.5";
    m.QueueGet("ROXTE", &xte, true);
    EXPECT_EQ(m.tapSends.size(), 2u);
    for (int i = 0; i < 17; ++i) {
        m_controller.Flush();
        Tasks(1);
    }
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(values[i], static_cast<std::uint32_t>(100 + i)) << i;
    EXPECT_FLOAT_EQ(xte, 0.5f);
    // Each went out only after the reply before it.
    std::vector<std::string> order;
    for (const auto& s : m.tapSends)
        order.push_back(s.second);
    std::vector<std::string> expected = {"lab0", "ROXTE"};
    expected.insert(expected.end(), labels.begin() + 1, labels.end());
    EXPECT_EQ(order, expected);
}

TEST_F(SteeringManagerFixture, AnUnansweredRequestIsSentAgainAWholeReplyTimeAfterEachSendThenDropped)
{
    m_controller.answerHeartbeats = false;
    m_controller.neverAnswered = {"lat", "vti"};
    CWiredManager& m = Make(1);
    Tasks(1);
    const qint64 start = PortClock().NowMs();
    float lat = 0;
    std::uint32_t vti = 0, lab = 0;
    m_controller.values["lab"] = "4";
    m.QueueGet("lat", &lat, false);
    m.QueueGet("vti", &vti, false);
    m.QueueGet("lab", &lab, false);
    Tasks(320);
    // The sends of each label, port-clock ms after the first request.
    std::map<std::string, std::vector<qint64>> sends;
    for (const auto& s : m.tapSends)
        sends[s.second].push_back(s.first - start);
    // Sent at once; again at the first task past the reply time (501 ms,
    // tasks every 10 ms), and again a whole reply time after that, never
    // twice without waiting for the answer; dropped at the first task past
    // its third reply time, when the next request goes out with a whole
    // reply time of its own.
    EXPECT_EQ(sends["lat"], (std::vector<qint64>{0, 510, 1020}));
    EXPECT_EQ(sends["vti"], (std::vector<qint64>{1530, 2040, 2550}));
    EXPECT_EQ(sends["lab"], (std::vector<qint64>{3060}));
    EXPECT_EQ(lab, 4u) << "the queue went on to the answered one";
    EXPECT_FALSE(m.IsSequentialPending()) << "nothing waits any more";
    EXPECT_EQ(m.QueuedRequestCount(), 0u);
    EXPECT_NE(Log().find("TAP \"lat\" dropped: no reply after 3 sends"), std::string::npos);

    // A later sequential request is sent at once, not after a time-out.
    const std::size_t before = m.tapSends.size();
    m.QueueGet("lab", &lab, false);
    EXPECT_EQ(m.tapSends.size(), before + 1);
}

// A request that waited in the queue behind one answered late still has its
// whole reply time from its own first send.
TEST_F(SteeringManagerFixture, ARequestSentAfterASlowReplyWaitsItsWholeReplyTime)
{
    m_controller.answerHeartbeats = false;
    m_controller.glue = true; // replies only when the test flushes
    m_controller.neverAnswered = {"vti"};
    CWiredManager& m = Make(1);
    Tasks(1);
    const qint64 start = PortClock().NowMs();
    std::uint32_t lat = 0, vti = 0;
    m.QueueGet("lat", &lat, false);
    m.QueueGet("vti", &vti, false);
    Tasks(40); // the answer to "lat" comes 400 ms late
    m_controller.Flush();
    Tasks(160);
    std::vector<qint64> vtiSends;
    for (const auto& s : m.tapSends)
        if (s.second == "vti")
            vtiSends.push_back(s.first - start);
    ASSERT_EQ(vtiSends.size(), 3u);
    EXPECT_EQ(vtiSends[0], 410);
    EXPECT_EQ(vtiSends[1] - vtiSends[0], 510) << "its reply time runs from its own first send";
    EXPECT_EQ(vtiSends[2] - vtiSends[1], 510) << "and again from its second";
}

// A controller that answers its heartbeats but no parameter request: each
// request of the link's identity read is sent at 0 ms, again one reply time
// later and once more a reply time after that, then dropped, and the queue
// goes on to the next one.
TEST_F(SteeringManagerFixture, ASilentControllerHasEachRequestSentThreeTimesAndTheQueueMovesOn)
{
    ScriptFullController(m_controller);
    m_controller.answerParameters = false;
    CWiredManager& m = Make(1);
    ASSERT_TRUE(TasksUntil([&] { return !m.tapSends.empty(); }, 10));
    const qint64 start = m.tapSends.front().first;
    Tasks(620);
    std::vector<std::pair<qint64, std::string>> sends;
    for (const auto& s : m.tapSends)
        if (s.first - start < 6200)
            sends.emplace_back(s.first - start, s.second);
    const std::vector<std::pair<qint64, std::string>> expected = {
        {0, "OptionsSerialNum"},            {510, "OptionsSerialNum"},           {1020, "OptionsSerialNum"},
        {1530, "OptionsNumDefinedOptions"}, {2040, "OptionsNumDefinedOptions"},  {2550, "OptionsNumDefinedOptions"},
        {3060, "cis"},                      {3570, "cis"},                       {4080, "cis"},
        {4590, "srl"},                      {5100, "srl"},                       {5610, "srl"},
        {6120, "ldm: 0"}};
    EXPECT_EQ(sends, expected);
    EXPECT_TRUE(m.IsLinkUp());
    for (const char* label : {"OptionsSerialNum", "OptionsNumDefinedOptions", "cis", "srl"})
        EXPECT_NE(Log().find(std::string("TAP \"") + label + "\" dropped: no reply after 3 sends"), std::string::npos)
            << label;
}

// The rounds the diagnostics form's guidance page has the manager read on
// one fix: more bytes than the window. No more than the window goes out
// unanswered; the rest follow, in their order, as answers come, and each
// round is published with every value it read.
TEST_F(SteeringManagerFixture, LiveReadsBeyondTheWindowWaitForAnswersAndGoInTheirOrder)
{
    m_controller.answerHeartbeats = false;
    m_controller.glue = true; // replies only when the test flushes
    m_controller.values["ROPWM1"] = "40.5";
    m_controller.values["ROEngineRPMScaled"] = "1234";
    m_controller.values["ROXTE"] = "0.25";
    m_controller.values["ROCmdPressureRight"] = "77";
    CWiredManager& m = Make(1);
    Tasks(1);
    const auto bytesSent = [&m] {
        int bytes = 0;
        for (const auto& send : m.tapSends)
            bytes += static_cast<int>(send.second.size()) + 10;
        return bytes;
    };
    m.RequestSensorInfo();
    m.RequestGuidanceInfo(true);
    m.RequestGPSStatus();
    const std::size_t queued = m.QueuedRequestCount();
    EXPECT_LE(bytesSent(), CSteerlineManager::kTAPWindowBytes);
    EXPECT_LT(m.tapSends.size(), queued) << "the rest wait for answers";
    int most = m.TAPBytesInFlight();
    for (int i = 0; i < 100 && m.QueuedRequestCount() > 0; ++i) {
        m_controller.Flush();
        Tasks(1);
        most = std::max(most, m.TAPBytesInFlight());
    }
    EXPECT_EQ(m.QueuedRequestCount(), 0u);
    EXPECT_EQ(m.tapSends.size(), queued) << "each went out once";
    EXPECT_LE(most, CSteerlineManager::kTAPWindowBytes);
    EXPECT_EQ(m.TAPBytesInFlight(), 0);
    // Each round's publish came after all of its values.
    ASSERT_TRUE(Published(kSteeringInfoMessage, eSX_SensorHydraulicsInfo));
    auto sensors = m_recorder->Last<SSX_SensorHydraulicsInfoMessage>(kSteeringInfoMessage, eSX_SensorHydraulicsInfo);
    ASSERT_TRUE(sensors && sensors->m_pRecord);
    EXPECT_FLOAT_EQ(sensors->m_pRecord->m_PWM1, 40.5f);
    EXPECT_FLOAT_EQ(sensors->m_pRecord->m_EngineRPM, 1234.0f);
    ASSERT_TRUE(Published(kSteeringInfoMessage, eSX_GuidanceInfo));
    auto guidance = m_recorder->Last<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo);
    ASSERT_TRUE(guidance && guidance->m_pRecord);
    EXPECT_DOUBLE_EQ(guidance->m_pRecord->ROXTE, 0.25);
    EXPECT_FLOAT_EQ(guidance->m_pRecord->ROCmdPressureRight, 77.0f);
}

// Rounds asked for faster than the controller answers: a round still queued
// serves the next request for it, so none piles up behind it.
TEST_F(SteeringManagerFixture, ALiveRoundStillQueuedServesTheNextRequestForIt)
{
    m_controller.answerHeartbeats = false;
    m_controller.glue = true;
    CWiredManager& m = Make(1);
    Tasks(1);
    struct SCase
    {
        const char* what;
        std::function<void()> request;
    };
    const SCase cases[] = {
        {"guidance", [&m] { m.RequestGuidanceInfo(); }},
        {"sensors", [&m] { m.RequestSensorInfo(); }},
        {"GPS status", [&m] { m.RequestGPSStatus(); }},
        {"engine speed", [&m] { m.RequestEngineSpeed(); }},
        {"automatic deadzone", [&m] { m.RequestAutoDeadzone(); }},
    };
    const auto answerAll = [&] {
        for (int i = 0; i < 100 && m.QueuedRequestCount() > 0; ++i) {
            m_controller.Flush();
            Tasks(1);
        }
        return m.QueuedRequestCount() == 0;
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.request();
        const std::size_t round = m.QueuedRequestCount();
        ASSERT_GT(round, 0u);
        c.request();
        c.request();
        EXPECT_EQ(m.QueuedRequestCount(), round);
        ASSERT_TRUE(answerAll());
        // Answered, the next request reads again.
        c.request();
        EXPECT_GT(m.QueuedRequestCount(), 0u);
        ASSERT_TRUE(answerAll());
    }
}

TEST_F(SteeringManagerFixture, AReplyOnlyAnswersARequestThatWasSent)
{
    m_controller.answerHeartbeats = false;
    m_controller.neverAnswered = {"lat"};
    CWiredManager& m = Make(1);
    Tasks(1);
    float lat = 0;
    std::uint32_t vti = 0;
    m.QueueGet("lat", &lat, false); // sent, waits
    m.QueueGet("vti", &vti, false); // queued, not sent
    // The controller volunteers a "vti" reply nobody asked for yet.
    m_controller.SendPacket(TAPReply("vti: 99"));
    Tasks(1);
    EXPECT_EQ(vti, 0u);
    EXPECT_EQ(m.QueuedRequestCount(), 2u);

    // A label queued twice: one reply answers the first only.
    m_manager.reset();
    m_controller.neverAnswered.clear();
    m_controller.glue = true;
    CWiredManager& m2 = Make(1);
    Tasks(1);
    std::uint32_t first = 0, second = 0;
    m2.QueueGet("vti", &first, true);
    m2.QueueGet("vti", &second, true);
    m_controller.glue = false;
    m_controller.SendPacket(TAPReply("vti: 5"));
    Tasks(1);
    EXPECT_EQ(first, 5u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(m2.QueuedRequestCount(), 1u);
}

TEST_F(SteeringManagerFixture, ABusyQueueStopsTheLiveReaders)
{
    m_controller.silent = true;
    CWiredManager& m = Make(1);
    for (int i = 0; i < 41; ++i)
        m.QueueCommand("lab", false);
    ASSERT_TRUE(m.IsRequestQueueBusy());
    const std::size_t before = m.QueuedRequestCount();
    m.RequestGuidanceInfo();
    m.RequestSensorInfo();
    m.RequestRawSensorInfo();
    EXPECT_EQ(m.QueuedRequestCount(), before);
    m.ClearRequestQueue();
    m.RequestGuidanceInfo();
    EXPECT_EQ(m.QueuedRequestCount(), 4u);
}

TEST_F(SteeringManagerFixture, TheParameterFormGetsItsRepliesWithItsPurpose)
{
    m_controller.answerHeartbeats = false;
    m_controller.values["vms"] = "\"Tractor A\"";
    CWiredManager& m = Make(eSteeringPurposeImplement);
    Tasks(1);
    // A request for the other controller is not this manager's.
    g_Dispatcher.Publish(std::make_shared<STAPValueRequestMessage>(STAPValueRequest("lat", "", eTAPRequestGet), 1));
    g_Dispatcher.Publish(std::make_shared<STAPValueRequestMessage>(STAPValueRequest("vms", "", eTAPRequestGet), 4));
    g_Dispatcher.Publish(std::make_shared<STAPValueRequestMessage>(STAPValueRequest("sag", "0.7", eTAPRequestSet), 4));
    ASSERT_TRUE(WaitFor([&] { return m.PendingMessageCount() >= 3; }));
    m.Drain();
    Tasks(2);
    EXPECT_EQ(m_controller.CountTAP("lat"), 0u);
    EXPECT_EQ(m_controller.CountTAP("vms"), 1u);
    EXPECT_EQ(m_controller.CountTAP("sag: 0.7"), 1u);
    ASSERT_TRUE(Published(kTAPValueMessage, eTAPRequestReply, 2));
    bool vmsSeen = false;
    for (const SThreadedMessagePtr& msg : m_recorder->Messages()) {
        if (msg->m_Type != kTAPValueMessage || msg->m_SubType != eTAPRequestReply)
            continue;
        auto reply = std::static_pointer_cast<STAPValueRequestMessage>(msg);
        EXPECT_EQ(reply->m_nValue, eSteeringPurposeImplement);
        if (reply->m_pData->m_Label == "vms") {
            vmsSeen = true;
            EXPECT_EQ(reply->m_pData->m_Value, QString("\"Tractor A\""));
        }
    }
    EXPECT_TRUE(vmsSeen);
}

TEST_F(SteeringManagerFixture, AStepWithoutReplyIsRetriedThenReportedAsFailed)
{
    ScriptFullController(m_controller);
    m_controller.neverAnswered = {"PelvanPublishSXSWInfo"};
    CWiredManager& m = Make(1);
    ASSERT_TRUE(TasksUntil([&] { return m.InitialisationFailed(); }, 6000));
    EXPECT_NE(Log().find("has had no reply"), std::string::npos);
    EXPECT_NE(Log().find("initialisation failed at step 3"), std::string::npos);
    EXPECT_TRUE(Published(kSteeringNoticeMessage, eSX_InitialisationStarted, 3, 1)) << "the start and two restarts";
    EXPECT_TRUE(Published(kSteeringNoticeMessage, eSX_InitialisationFinished, 1, 1));
    ASSERT_TRUE(Published(kMessageBoxMessage, SMessageBoxDataMessage::eShow));
    EXPECT_FALSE(m.IsInitialising());
    EXPECT_FALSE(m.IsReady());
    // Nothing keeps the link busy afterwards.
    const std::size_t sends = m.tapSends.size();
    Tasks(1000);
    EXPECT_EQ(m.tapSends.size(), sends);
}

TEST_F(SteeringManagerFixture, ARadioWithoutNetworkIdIsAskedABoundedNumberOfTimes)
{
    ScriptFullController(m_controller);
    m_controller.values["rnie"] = "0";
    CWiredManager& m = Make(1);
    ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 6000));
    Tasks(500);
    const std::size_t completions = m_controller.CountTAP("PelvanPublishSXGPSConfigInfo");
    EXPECT_EQ(m_controller.CountTAP("rnie: 1.00000"), 1u) << "the configured id, written once";
    EXPECT_GE(completions, 20u);
    EXPECT_LE(completions, 41u);
    EXPECT_EQ(m.QueuedRequestCount(), 0u);
}

TEST_F(SteeringManagerFixture, TheImplementControllerSkipsTheRadio)
{
    ScriptFullController(m_controller);
    m_controller.values["rnie"] = "0";
    m_controller.values["cis"] = "0";
    CWiredManager& m = Make(eSteeringPurposeImplement);
    ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 3000));
    EXPECT_EQ(m_controller.CountTAP("rnie"), 0u);
    EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXGPSConfigInfo"), 1u);
    EXPECT_GE(m_controller.CountTAP("cis: 1"), 1u) << "the implement's controller is wanted with cis 1";
    EXPECT_NE(Log().find("set \"cis\" = true"), std::string::npos);
    EXPECT_EQ(m_controller.CountTAP("ico: 0.00000"), 0u) << "no implement, no geometry";
}

TEST_F(SteeringManagerFixture, ANewSerialNumberAfterASilenceStartsTheSetupAgain)
{
    ScriptFullController(m_controller);
    CWiredManager& m = Make(1);
    ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 3000));
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_InitialisationFinished, 1, 1));
    // The controller goes away and another one comes.
    m_controller.silent = true;
    ASSERT_TRUE(TasksUntil([&] { return !m.IsLinkUp(); }, 4000));
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_LinkLost, 1, 1));
    m_controller.values["OptionsSerialNum"] = "\"SN200\"";
    m_controller.silent = false;
    ASSERT_TRUE(TasksUntil([&] { return m.IsLinkUp(); }, 300));
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_LinkUp, 2, 1));
    ASSERT_TRUE(TasksUntil([&] { return m.SerialNumber() == "SN200"; }, 300));
    EXPECT_NE(Log().find("Steerline Serial Number has CHANGED!"), std::string::npos);
    ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 3000));
    EXPECT_TRUE(Published(kSteeringNoticeMessage, eSX_InitialisationFinished, 2, 1));
    // The same software: the vehicle model names are not asked again.
    EXPECT_FALSE(m.VersionChanged());
}

TEST_F(SteeringManagerFixture, RelayedSentencesBecomeFixesAndANoFixAsksForTheOrigin)
{
    m_controller.answerHeartbeats = false;
    CWiredManager& m = Make(1);
    Tasks(1);
    m_controller.RelaySentence(Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,07,0.9,545.4,M,46.9,M,,"));
    Tasks(1);
    EXPECT_EQ(m.RelayedSatellites(), 7);
    m_controller.neverAnswered = {"APIGetSetLTPOrigin", "APILTPOriginLat", "APILTPOriginLon", "APILTPOriginAlt"};
    // The NMEA thread parses on its own and publishes the fix.
    ASSERT_TRUE(WaitFor([&] {
        m_clock.Advance(10);
        return m_recorder->Count(kGPSDataMessage) >= 1;
    }));
    m_controller.RelaySentence(Sentence("GPGGA,123520,4807.038,N,01131.000,E,0,07,0.9,545.4,M,46.9,M,,"));
    m_controller.RelaySentence(Sentence("GPGGA,123521,4807.038,N,01131.000,E,0,07,0.9,545.4,M,46.9,M,,"));
    Tasks(1);
    EXPECT_EQ(m.RelayedSatellites(), -7);
    EXPECT_EQ(m.QueuedRequestCount(), 4u) << "the four origin requests, once";
    EXPECT_EQ(m_controller.CountTAP("APIGetSetLTPOrigin"), 1u);
}

TEST_F(SteeringManagerFixture, PositionsOfThisControllerPaceTheLiveReads)
{
    ScriptFullController(m_controller);
    m_controller.values["ROXTE"] = "0.125";
    m_controller.values["ROCmrPercentage"] = "87";
    CWiredManager& m = Make(1);
    ASSERT_TRUE(TasksUntil([&] { return m.IsReady(); }, 3000));
    m_controller.ClearSent();
    auto fixes = [&](int count, int source) {
        // One fix every 200 ms.
        for (int i = 0; i < count; ++i) {
            SGPSData fix;
            fix.m_DataSource = source;
            g_Dispatcher.Publish(std::make_shared<SGPSDataMessage>(fix));
            ASSERT_TRUE(WaitFor([&] { return m.PendingMessageCount() >= 1; }));
            m.Drain();
            Tasks(20);
            // The reads cross the port threads to the controller and back:
            // give them real time, a task every 5 ms (well inside the request
            // time-out), so that a slow machine does not fill the queue and
            // skip a fix's reads.
            ASSERT_TRUE(WaitFor([&] {
                if (m.QueuedRequestCount() == 0)
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                Tasks(1);
                return false;
            }));
        }
    };
    // The reads are paced by the GGA interval the controller reports.
    ASSERT_TRUE(WaitFor([&] {
        if (m.InternalNMEARecord().m_Interval[eNMEAGGA] != 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Tasks(1);
        return false;
    }));
    fixes(3, eSteeringPurposeImplement); // another controller's positions
    EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXGuidanceInfo"), 0u);
    // GGA every 200 ms: guidance every fix, GPS status every fifth.
    fixes(10, 1);
    // The wait above can be met by a message the manager posted to itself,
    // leaving the last fix on the bus: take it, and let its reads come back.
    EXPECT_TRUE(WaitFor([&] {
        m.Drain();
        if (m_controller.CountTAP("PelvanPublishSXGuidanceInfo") >= 10u && m.QueuedRequestCount() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Tasks(1);
        return false;
    }));
    EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXGuidanceInfo"), 10u);
    EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXGPSStatusInfo"), 2u);
    EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXSensorHydInfo"), 0u);
    ASSERT_TRUE(Published(kSteeringInfoMessage, eSX_GuidanceInfo, 10, 1));
    ASSERT_TRUE(Published(kSteeringNoticeMessage, eSX_GPSStatusInfo, 2, 1));
    // The records the guidance side reads.
    auto guidance = m_recorder->Last<SSX_GuidanceInfoMessage>(kSteeringInfoMessage, eSX_GuidanceInfo);
    EXPECT_DOUBLE_EQ(guidance->m_pRecord->ROXTE, 0.125);
    EXPECT_EQ(guidance->m_Source, 1);
    auto gps = m_recorder->Last<SSX_GPSStatusInfoMessage>(kSteeringNoticeMessage, eSX_GPSStatusInfo);
    EXPECT_EQ(gps->m_pRecord->ROCmrPercentage, 87);
    // The diagnostics form open: sensors every third fix.
    m.SetDiagnosticsPages(true, false);
    fixes(6, 1);
    EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXSensorHydInfo"), 2u);
    EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXRawSensorInfo"), 0u);
    // The form's own page flags: its details page adds the raw sensors, and
    // once it is closed the sensors are no longer read.
    m.SetDiagnosticsPages(false, false);
    {
        CVehicleDiagnosticsDialog form;
        form.onButtonDetails();
        m_controller.ClearSent();
        fixes(3, 1);
        EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXSensorHydInfo"), 1u);
        EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXRawSensorInfo"), 1u);
        // The raw sensors, the inertial sensor and a rest take turns.
        m_controller.ClearSent();
        fixes(9, 1);
        std::size_t imu = 0;
        for (const SSentPacket& p : m_controller.Sent())
            imu += p.sub() == 0x47 && p.page() == 0x1E ? 1 : 0;
        EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXSensorHydInfo"), 3u);
        EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXRawSensorInfo"), 1u);
        EXPECT_EQ(imu, 1u);
        EXPECT_EQ(m_controller.CountTAP("ROHeadingError"), 0u) << "not shown on the details page";
        // The guidance page's fields once a second, with every fifth fix.
        form.onButtonGuidance();
        m_controller.ClearSent();
        fixes(10, 1);
        EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXGuidanceInfo"), 10u);
        for (const char* label : {"ROVehDirection", "ROHeadingError", "ROFiltRoll", "ROFiltYawRate",
                                  "ROCmdSteeringAngle", "ROCmdYawRate", "ROCmdPressureLeft", "ROCmdPressureRight"})
            EXPECT_EQ(m_controller.CountTAP(label), 2u) << label;
    }
    m_controller.ClearSent();
    fixes(3, 1);
    EXPECT_EQ(m_controller.CountTAP("PelvanPublishSXSensorHydInfo"), 0u);
}

TEST_F(SteeringManagerFixture, AManagerThatGoesLetsGoOfItsPort)
{
    m_controller.silent = true;
    Make(1);
    EXPECT_EQ(m_port.GetDataReceiver(), static_cast<CPortDataReceiver*>(m_manager.get()));
    m_manager.reset();
    EXPECT_EQ(m_port.GetDataReceiver(), nullptr) << "no block may reach the manager once it is gone";
}
