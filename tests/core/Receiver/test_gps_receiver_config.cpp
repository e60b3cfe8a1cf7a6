// The binary receiver's configuration against a scripted receiver: mode
// requests on the bus, the RTK link query, the correction configuration of
// both receiver families, the OmniSTAR subscriptions and the RTK network id
// exchange over DCX.

#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/GPSReceiver.h"
#include "core/Receiver/NMEAProcessingThread.h"
#include "core/Bus/ReceiverMessages.h"
#include "ScriptedKOLPPeer.h"

#include "utilities/Configuration.h"

#include <QDateTime>

#include <algorithm>

using namespace ReceiverTest;

namespace {

const int kPurpose = 3;

class ReceiverConfigTest : public ScriptedKOLPFixture
{
protected:
    void TearDown() override
    {
        // The port lets go of the receiver thread before it goes.
        m_port->SetDataReceiver(nullptr);
        if (m_receiver)
            m_receiver->EndProcessing();
        m_receiver.reset();
        if (m_nmea)
            m_nmea->EndProcessing();
        m_nmea.reset();
        ScriptedKOLPFixture::TearDown();
    }

    // Starts the receiver thread (with the plugin's "gps" node when given).
    void StartReceiver(int purpose = kPurpose, CGPSConfig* config = nullptr)
    {
        m_purpose = purpose;
        m_nmea = std::make_unique<CNMEAProcessingThread>(purpose);
        m_nmea->StartProcessing();
        m_receiver = std::make_unique<CGPSReceiver>(purpose, config, m_nmea.get());
        m_port->SetDataReceiver(nullptr);
        m_receiver->SetPortThread(m_port);
        m_receiver->StartProcessing();
    }
    // The same, and waits for its first full configuration.
    void Connect(int purpose = kPurpose, CGPSConfig* config = nullptr)
    {
        StartReceiver(purpose, config);
        ASSERT_TRUE(WaitFor([&] { return m_receiver->GetConfigurationRuns() >= 1; }, 30000)) << Log();
    }
    // Waits until the receiver has run its periodic task count more times.
    ::testing::AssertionResult TaskRunsPass(int count)
    {
        const long long until = m_receiver->GetTaskRuns() + count;
        if (WaitFor([&] { return m_receiver->GetTaskRuns() >= until; }, 5000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the receiver's task does not run";
    }

    void RequestMode(int purpose, int value, int subType = SIOPortMessage::eSetMode)
    {
        g_Dispatcher.Publish(std::make_shared<SIOPortMessage>(subType, purpose, value));
    }
    // A mode-1 request for this receiver, and the new configuration it makes.
    ::testing::AssertionResult Reconnect(int timeoutMs = 30000)
    {
        const int before = m_receiver->GetConfigurationRuns();
        RequestMode(m_purpose, 1);
        // The mode goes back to normal once the new connection is made.
        if (!WaitFor([&] { return m_receiver->GetConfigurationRuns() > before && m_receiver->GetMode() == 0; }, timeoutMs))
            return ::testing::AssertionFailure() << "no new configuration\n" << Log();
        return ::testing::AssertionSuccess();
    }

    // The plugin's "gps" node; it outlives the receiver thread.
    ConfigItem m_node{"gps"};
    CGPSConfig m_config{&m_node};
    int m_purpose = kPurpose;
    std::unique_ptr<CNMEAProcessingThread> m_nmea;
    std::unique_ptr<CGPSReceiver> m_receiver;
};

} // namespace

TEST_F(ReceiverConfigTest, AModeRequestActsOnlyForItsOwnPurposeAndOnlyWithAKnownMode)
{
    Connect();
    EXPECT_EQ(m_receiver->ConfigurationInfo().m_AvailableCorrectionTypes, 2 | 8); // 0xFF: no OmniSTAR
    const int breaks = Breaks();
    const int configurations = m_scripted.configurations.load();
    const std::size_t restarts = m_subscriber->Count(5, 15);

    RequestMode(7, 1);                     // another receiver's
    RequestMode(kPurpose, 1, 5);           // not a mode request
    RequestMode(kPurpose, 9);              // no such mode
    RequestMode(kPurpose, 5);              // the thread's own entering state
    ASSERT_TRUE(TaskRunsPass(10));         // the receiver had its time to act
    EXPECT_EQ(Breaks(), breaks);
    EXPECT_EQ(m_scripted.configurations.load(), configurations);
    EXPECT_EQ(m_receiver->GetMode(), 0);
    EXPECT_EQ(m_subscriber->Count(5, 15), restarts);
    const std::size_t fixes = m_subscriber->Fixes().size();
    EXPECT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() >= fixes + 2; }, 5000)); // still streaming

    ASSERT_TRUE(Reconnect());
    EXPECT_GT(Breaks(), breaks);
    EXPECT_GT(m_subscriber->Count(5, 15), restarts); // the restart notice of mode 1
    const std::size_t after = m_subscriber->Fixes().size();
    EXPECT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() >= after + 2; }, 10000));
}

TEST_F(ReceiverConfigTest, WithRTKTheLinkValueReachesTheNMEAThreadWhichKeepsIt)
{
    SKOLPScript script;
    script.correctionSource = 6; // RTK
    script.rtkLink = 0xC8;
    m_scripted.SetScript(script);
    Connect();
    EXPECT_EQ(m_receiver->ConfigurationInfo().m_SelectedCorrectionType, 8);
    EXPECT_EQ(m_nmea->GetRTKLink(), CNMEAProcessingThread::kNoRTKLink);
    // The link is asked for once per 15-second cycle.
    ASSERT_TRUE(TaskRunsPass(10));
    EXPECT_TRUE(m_scripted.Sent(0x69, 0x32).empty());
    Advance(CGPSReceiver::kRTKLinkCycleMs + 1);
    ASSERT_TRUE(WaitFor([&] { return m_nmea->GetRTKLink() != CNMEAProcessingThread::kNoRTKLink; }, 5000)) << Log();
    EXPECT_EQ(m_nmea->GetRTKLink(), 0xC8);
    const std::vector<Bytes> queries = m_scripted.Sent(0x69, 0x32);
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries.front(), KOLPReport(0x69, {0x32, 0x08, 0x00}));
}

TEST_F(ReceiverConfigTest, AnRTKLinkReportTooShortToHoldTheValueIsNotTaken)
{
    SKOLPScript script;
    script.correctionSource = 6;
    // Byte 8 of a 12-byte report is its checksum, not a value.
    script.rtkReplySize = 12;
    m_scripted.SetScript(script);
    Connect();
    // The connecting run restarts the link cycle after the configuration
    // count rises: the clock moves on only once that run has ended.
    ASSERT_TRUE(TaskRunsPass(1));
    Advance(CGPSReceiver::kRTKLinkCycleMs + 1);
    ASSERT_TRUE(WaitFor([&] { return Log().find("RTK link report too short") != std::string::npos; }, 5000)) << Log();
    EXPECT_FALSE(m_scripted.Sent(0x69, 0x32).empty());
    EXPECT_EQ(m_nmea->GetRTKLink(), CNMEAProcessingThread::kNoRTKLink);
}

TEST_F(ReceiverConfigTest, AnOlderReceiverTakesItsCorrectionFromTheDGPSReportAndItsVBSExpiry)
{
    SKOLPScript script;
    script.productId = 5; // an older model of the DGPS family, not HP/XP-capable
    script.omniByte = 2;  // VBS available
    script.dgpsSource = 1;
    script.vbsMonth = 9;
    script.vbsDay = 4;
    script.vbsYear = 2032;
    m_scripted.SetScript(script);
    Connect();

    SGPSConfigurationInfo info = m_receiver->ConfigurationInfo();
    EXPECT_EQ(info.m_ReceiverModel, 1);
    EXPECT_EQ(info.m_SelectedCorrectionType, 4); // OmniSTAR VBS
    EXPECT_EQ(info.m_AvailableCorrectionTypes, 2 | 8 | 16); // beacon, WAAS, VBS
    EXPECT_FALSE(m_scripted.Sent(0x8E, 0x89).empty());
    EXPECT_TRUE(m_scripted.Sent(0x8E, 0x9E).empty());
    EXPECT_EQ(m_scripted.Sent(0x8E, 0x8B).size(), 1u);
    EXPECT_TRUE(m_scripted.Sent(0x8E, 0xA3).empty()); // no HP/XP on this model
    const SOmniSubscriptionInfo omni = m_receiver->SubscriptionInfo();
    EXPECT_EQ(omni.m_Entry[SOmniSubscriptionInfo::eVBS].m_Month, 9);
    EXPECT_EQ(omni.m_Entry[SOmniSubscriptionInfo::eVBS].m_Day, 4);
    EXPECT_EQ(omni.m_Entry[SOmniSubscriptionInfo::eVBS].m_Year, 2032);
    EXPECT_TRUE(m_receiver->GetStatusText(false).endsWith("<br>      Expires: 09/04/2032"))
        << m_receiver->GetStatusText(false).toStdString();

    // The rest of the DGPS report's sources.
    struct Case { int source; int correction; };
    const Case cases[] = {{0, 3}, {3, 2}, {4, 6}, {6, 8}, {2, 1}, {0x7F, 1}};
    for (const Case& c : cases) {
        script.dgpsSource = c.source;
        m_scripted.SetScript(script);
        ASSERT_TRUE(Reconnect()) << c.source;
        info = m_receiver->ConfigurationInfo();
        EXPECT_EQ(info.m_SelectedCorrectionType, c.correction) << c.source;
    }
}

TEST_F(ReceiverConfigTest, AnOlderReceiverIsToldTheDisplaysCorrectionWithTheRewrittenDGPSReport)
{
    m_config.SetSelectedCorrectionType(3); // Beacon
    SKOLPScript script;
    script.productId = 26; // model 3
    script.dgpsSource = 3; // the receiver is on WAAS
    m_scripted.SetScript(script);
    m_nmea = std::make_unique<CNMEAProcessingThread>(kPurpose);
    m_nmea->StartProcessing();
    m_receiver = std::make_unique<CGPSReceiver>(kPurpose, &m_config, m_nmea.get());
    m_receiver->SetRequestFlag(1);
    m_port->SetDataReceiver(nullptr);
    m_receiver->SetPortThread(m_port);
    m_receiver->StartProcessing();

    // The raised flag writes the display's choice and connects once more.
    ASSERT_TRUE(WaitFor([&] { return m_receiver->GetConfigurationRuns() >= 2 && m_receiver->GetMode() == 0; }, 40000)) << Log();
    EXPECT_EQ(m_receiver->GetRequestFlag(), 0);
    std::vector<Bytes> commands;
    for (const Bytes& p : m_scripted.Sent(0x8E, 0x89))
        if (p.size() > 7)
            commands.push_back(p);
    ASSERT_EQ(commands.size(), 1u) << Log();
    // The receiver's own report with the packet id and the source changed
    // (0 is the beacon) and a fresh sum.
    EXPECT_EQ(commands.front(), KOLPReport(0x8E, {0x89, 0x00, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_receiver->ConfigurationInfo().m_SelectedCorrectionType, 2); // adopted on the second run
}

TEST_F(ReceiverConfigTest, TheCorrectionReportOfTheHPXPFamilyMapsEverySource)
{
    SKOLPScript script; // product 50: model 5
    script.correctionSource = 7;
    m_scripted.SetScript(script);
    Connect();
    EXPECT_EQ(m_receiver->ConfigurationInfo().m_SelectedCorrectionType, 1);

    // In order: a VBS source while the record says Auto keeps Auto.
    struct Case { int source; int byte3; int byte10; int correction; };
    const Case cases[] = {{1, 0, 0, 1}, {0, 0, 0, 3}, {1, 0, 0, 4}, {3, 0, 0, 2}, {4, 0, 0, 6},
                          {5, 0, 0, 7}, {5, 2, 1, 9}, {5, 2, 0, 7}, {6, 0, 0, 8}};
    for (const Case& c : cases) {
        script.correctionSource = c.source;
        script.correctionByte3 = c.byte3;
        script.correctionByte10 = c.byte10;
        m_scripted.SetScript(script);
        ASSERT_TRUE(Reconnect()) << c.source;
        EXPECT_EQ(m_receiver->ConfigurationInfo().m_SelectedCorrectionType, c.correction)
            << c.source << " " << c.byte3 << " " << c.byte10;
    }
}

TEST_F(ReceiverConfigTest, HPXPSubscriptionAndAutoseedAreReadAndTheOtherServicesReportsPassedOver)
{
    const qint64 end = QDateTime(QDate(2031, 3, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch() - 315964800;
    SKOLPScript script;
    script.correctionSource = 5; // OmniSTAR HP/XP
    script.omniByte = 0;         // every OmniSTAR service
    script.hpxpEnd = static_cast<std::uint32_t>(end);
    script.hpxpType = 0;
    script.autoseed = 1;
    script.serial = "SN4711-0815";
    script.omniId = 0x01020304;
    m_scripted.SetScript(script);
    Connect();

    SGPSConfigurationInfo info = m_receiver->ConfigurationInfo();
    EXPECT_EQ(info.m_SelectedCorrectionType, 7);
    EXPECT_EQ(info.m_OmniSTARAutoSeed, 1);
    EXPECT_EQ(info.m_AvailableCorrectionTypes, 2 | 4 | 8 | 16);
    EXPECT_EQ(info.m_SerialNumber, "SN4711-0815");
    EXPECT_EQ(info.m_OmniSTARID, 0x01020304);
    EXPECT_EQ(m_scripted.Sent(0x8E, 0x8B).size(), 1u); // VBS first
    SOmniSubscriptionInfo omni = m_receiver->SubscriptionInfo();
    EXPECT_EQ(omni.m_Entry[SOmniSubscriptionInfo::eHP].m_Year, 2031);
    EXPECT_EQ(omni.m_Entry[SOmniSubscriptionInfo::eHP].m_Month, 3);
    EXPECT_EQ(omni.m_Entry[SOmniSubscriptionInfo::eHP].m_Day, 15);
    EXPECT_FALSE(omni.m_Entry[SOmniSubscriptionInfo::eXP].IsSet());
    const QString status = m_receiver->GetStatusText(false);
    EXPECT_TRUE(status.contains("<br>      Serial Number: SN4711-0815")) << status.toStdString();
    EXPECT_TRUE(status.contains("<br>      Omni* ID: 16909060")) << status.toStdString();
    EXPECT_TRUE(status.endsWith("<br>      Expires: 03/15/2031")) << status.toStdString();

    // An XP subscription and autoseed off; the HP date stays and is shown.
    script.hpxpType = 1;
    script.hpxpEnd = static_cast<std::uint32_t>(end + 86400 * 30);
    script.autoseed = 0;
    m_scripted.SetScript(script);
    ASSERT_TRUE(Reconnect());
    info = m_receiver->ConfigurationInfo();
    EXPECT_EQ(info.m_OmniSTARAutoSeed, 0);
    omni = m_receiver->SubscriptionInfo();
    EXPECT_EQ(omni.m_Entry[SOmniSubscriptionInfo::eXP].m_Month, 4);
    EXPECT_EQ(omni.m_Entry[SOmniSubscriptionInfo::eXP].m_Day, 14);
    EXPECT_TRUE(m_receiver->GetStatusText(false).endsWith("<br>      Expires: 03/15/2031"));

    // Layout 2 has neither serial number nor OmniSTAR id, 0xFF no OmniSTAR.
    script.layout = 2;
    script.omniByte = 0;
    script.serial = "SN9999-0000";
    script.omniId = 0x0A0B0C0D;
    m_scripted.SetScript(script);
    ASSERT_TRUE(Reconnect());
    info = m_receiver->ConfigurationInfo();
    EXPECT_EQ(info.m_SerialNumber, "SN4711-0815");
    EXPECT_EQ(info.m_OmniSTARID, 0x01020304);
    EXPECT_EQ(info.m_AvailableCorrectionTypes, 2 | 4 | 8 | 16);
}

// A network id reply the receiver must not take, and why.
struct SBadDCXReply
{
    const char* what;
    std::size_t dataLength;
    std::uint8_t lead;
    int id;
    int lengthByte;
    int sumAdjust;
    std::size_t cut;
};

class DCXNetworkIdTest : public ReceiverConfigTest
{
protected:
    // Connects (or reconnects) once per reply and checks that none of them
    // gives the receiver a network id; then a good reply gives it 42.
    void ExpectRefusedThenTaken(const SBadDCXReply* bad, std::size_t count)
    {
        CGPSConfig::SetRTKNetworkID(17);
        SKOLPScript script;
        script.correctionSource = 6;
        for (std::size_t i = 0; i < count; ++i) {
            script.dcxDataLength = bad[i].dataLength;
            script.dcxLead = bad[i].lead;
            script.dcxNetworkId = bad[i].id;
            script.dcxLengthByte = bad[i].lengthByte;
            script.dcxSumAdjust = bad[i].sumAdjust;
            script.dcxCut = bad[i].cut;
            m_scripted.SetScript(script);
            // The receiver judges the reply and waits on for a good one
            // until the clock passes the reply's time-out.
            const int refused = m_receiver ? m_receiver->GetRefusedReportCount() : 0;
            if (i == 0)
                StartReceiver(1, &m_config);
            else
                RequestMode(m_purpose, 1);
            const int runs = m_receiver->GetConfigurationRuns();
            ASSERT_TRUE(WaitFor([&] { return m_receiver->GetRefusedReportCount() > refused; }, 30000))
                << bad[i].what << "\n" << Log();
            Advance(CGPSReceiver::kReplyTimeoutMs);
            ASSERT_TRUE(WaitFor([&] { return m_receiver->GetConfigurationRuns() > runs && m_receiver->GetMode() == 0; }, 30000))
                << bad[i].what << "\n" << Log();
            EXPECT_EQ(m_receiver->ConfigurationInfo().m_RTKNetworkID, 0) << bad[i].what;
            EXPECT_TRUE(m_receiver->GetStatusText(false).contains("Corrections: RTK (n/a)")) << bad[i].what;
        }
        EXPECT_EQ(Log().find("RTK Network ID "), std::string::npos);

        // The shortest reply that holds byte 11, without a KOLP sum.
        script = SKOLPScript();
        script.correctionSource = 6;
        script.dcxDataLength = 3;
        script.dcxNetworkId = 42;
        m_scripted.SetScript(script);
        ASSERT_TRUE(Reconnect());
        EXPECT_EQ(m_receiver->ConfigurationInfo().m_RTKNetworkID, 42);
        EXPECT_TRUE(m_receiver->GetStatusText(false).contains("Corrections: RTK (Network ID:42)"));
        EXPECT_NE(Log().find("RTK Network ID 42"), std::string::npos);
        // The vehicle receiver keeps what it learned in the configuration.
        m_port->SetDataReceiver(nullptr);
        m_receiver->EndProcessing();
        m_receiver.reset();
        EXPECT_EQ(CGPSConfig::GetRTKNetworkID(), 42);
    }
};

TEST_F(DCXNetworkIdTest, AReplyWhoseDCXFrameIsBrokenGivesNoNetworkId)
{
    const SBadDCXReply bad[] = {
        {"frame sum off by one", 6, 0x50, 42, -1, 1, 0},
        {"frame cut before its sum", 6, 0x50, 42, -1, 0, 2},
        {"length running past the packet", 6, 0x50, 42, 200, 0, 0},
        // Two data bytes: byte 11 is the frame sum (0x77 + 2 + 0x35 = 174).
        {"byte 11 outside the data", 2, 0x00, 42, -1, 0, 0},
    };
    ExpectRefusedThenTaken(bad, sizeof bad / sizeof bad[0]);
}

TEST_F(DCXNetworkIdTest, AnIdNoNetworkCanHaveIsRefused)
{
    const SBadDCXReply bad[] = {
        {"id 0", 6, 0x50, 0, -1, 0, 0},
        {"id 251", 6, 0x50, 251, -1, 0, 0},
    };
    ExpectRefusedThenTaken(bad, sizeof bad / sizeof bad[0]);
}

TEST_F(ReceiverConfigTest, TheDisplaysNetworkIdIsWrittenOverDCXAndReadBack)
{
    m_config.SetSelectedCorrectionType(8);
    CGPSConfig::SetRTKNetworkID(99);
    SKOLPScript script;
    script.correctionSource = 6;
    script.dcxNetworkId = 42;
    m_scripted.SetScript(script);
    m_nmea = std::make_unique<CNMEAProcessingThread>(kPurpose);
    m_nmea->StartProcessing();
    m_receiver = std::make_unique<CGPSReceiver>(kPurpose, &m_config, m_nmea.get());
    m_receiver->SetRequestFlag(1);
    m_port->SetDataReceiver(nullptr);
    m_receiver->SetPortThread(m_port);
    m_receiver->StartProcessing();
    ASSERT_TRUE(WaitFor([&] { return m_receiver->GetConfigurationRuns() >= 2 && m_receiver->GetMode() == 0; }, 40000)) << Log();

    // The correction command (source 6 is RTK), then the DCX id frame with
    // its own 8-bit sum, then the DCX reset.
    const Bytes rtkCommand = KOLPReport(0x8E, {0x9E, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00});
    bool commanded = false;
    for (const Bytes& p : m_scripted.Sent(0x8E, 0x9E))
        commanded = commanded || p == rtkCommand;
    EXPECT_TRUE(commanded);
    const std::uint8_t sum = static_cast<std::uint8_t>(0x00 + 0x77 + 0x03 + 0x34 + 99 + 0x01);
    const Bytes setId{0x10, 0x1A, 0x02, 0x01, 0x09, 0x02, 0x00, 0x77, 0x03, 0x34, 99, 0x01, sum, 0x03, 0x10, 0x03};
    const Bytes reset{0x10, 0x1A, 0x02, 0x01, 0x07, 0x02, 0x00, 0x77, 0x01, 0x09, 0x81, 0x03, 0x10, 0x03};
    const std::vector<Bytes> dcx = m_scripted.Sent(0x1A);
    auto at = std::find(dcx.begin(), dcx.end(), setId);
    ASSERT_NE(at, dcx.end());
    EXPECT_NE(std::find(at, dcx.end(), reset), dcx.end());
    // The new connection reads the id back from the receiver.
    EXPECT_EQ(m_receiver->ConfigurationInfo().m_RTKNetworkID, 99);
    EXPECT_EQ(m_receiver->GetRequestFlag(), 0);
}

TEST_F(ReceiverConfigTest, AnOptionsReportTooShortForItsLayoutOffersNothingAndReadsNoSerialFromItsChecksum)
{
    SKOLPScript script;  // an HP/XP-capable model
    script.optionsSize = 40; // layout 3, but the data ends at byte 35
    script.serial = "SN4711-0815";
    m_scripted.SetScript(script);
    Connect();
    const SGPSConfigurationInfo info = m_receiver->ConfigurationInfo();
    EXPECT_EQ(info.m_AvailableCorrectionTypes, 0);
    EXPECT_EQ(info.m_SerialNumber, "");
    EXPECT_EQ(info.m_OmniSTARID, 0);
    EXPECT_EQ(info.m_ReceiverName, "Dravolt receiver 50"); // the name lies beyond the data
}
