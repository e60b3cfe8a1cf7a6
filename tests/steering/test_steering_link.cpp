// The steering manager on a real serial port thread and its own thread,
// with the scripted controller at the far end of a pseudo-terminal: its
// setup, and configuration-file uploads over the line.

#include "../core/Receiver/ReceiverSystemFixture.h"
#include "PtySteeringPeer.h"
#include "SteeringTestSupport.h"

#include "core/ControllerManager.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <functional>

using namespace SteeringTest;

namespace {

class SteeringLinkTest : public ReceiverSystemFixture
{
protected:
    void SetUp() override
    {
        ReceiverSystemFixture::SetUp();
        m_subscriber->Subscribe(kSteeringNoticeMessage);
        m_subscriber->Subscribe(kSteeringInfoMessage);
        m_subscriber->Subscribe(kDisplayAlarmMessage);
    }
    void TearDown() override
    {
        if (m_manager) {
            m_manager->EndProcessing();
            m_manager.reset();
        }
        m_peer2.reset();
        ReceiverSystemFixture::TearDown();
    }

    CScriptedSteeringController m_controller;
    std::unique_ptr<CPtySteeringPeer> m_peer2;
    std::unique_ptr<CSteerlineManager> m_manager;
};

} // namespace

TEST_F(SteeringLinkTest, AControllerOnTheLineIsTakenThroughItsSetup)
{
    m_controller.values["OptionsSerialNum"] = "\"SN300\"";
    m_controller.values["OptionsNumDefinedOptions"] = "2";
    m_controller.values["rnie"] = "3";
    m_controller.values["ROCalMaxScreens"] = "1";
    m_controller.splitSize = 7; // replies reach the port in small writes
    m_peer2 = std::make_unique<CPtySteeringPeer>(m_peer, m_controller);
    m_peer2->Start();

    m_manager = std::make_unique<CSteerlineManager>(1, m_port, nullptr);
    EXPECT_EQ(m_port->GetPortSettings().BaudRate, BAUD38400);
    EXPECT_EQ(m_port->GetDataReceiver(), static_cast<CPortDataReceiver*>(m_manager.get()));
    CAbstractController* controller = m_manager.get();
    EXPECT_EQ(controller->GetType(), 7);
    EXPECT_EQ(controller->GetName(), QString("Pexol"));
    EXPECT_FALSE(controller->IsReady());
    m_manager->CSubscriberThread::Start(QThread::NormalPriority);

    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Count(kSteeringNoticeMessage, eSX_LinkUp) >= 1; }, 10000)) << Log();
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Count(kSteeringNoticeMessage, eSX_InitialisationFinished) >= 1; },
                        60000))
        << Log();
    EXPECT_TRUE(controller->IsReady());
    EXPECT_GE(m_subscriber->Count(kSteeringNoticeMessage, eSX_InitialisationStarted), 1u);
    EXPECT_GE(m_subscriber->Count(kSteeringInfoMessage, eSX_CalibrationConfigurationInfo), 1u);
    EXPECT_EQ(m_controller.BadSumsSeen(), 0u) << "every packet reached the controller whole";
    EXPECT_GE(m_controller.HeartbeatsSeen(), 1u);
    // The first link over the line: a heartbeat, then the display's version
    // and the identity read, one request after another, before anything
    // else of the set-up.
    std::vector<std::string> first;
    bool versionFirst = false;
    for (const SSentPacket& p : m_controller.Sent()) {
        if (first.empty() && p.sub() == 0x4C && p.page() == 0x01 && p.command() == 0x19)
            versionFirst = m_controller.Sent().front().IsHeartbeat();
        if (p.IsTAP() && first.size() < 4)
            first.push_back(p.Text());
    }
    EXPECT_TRUE(versionFirst) << "the version packet after a heartbeat, before any parameter";
    EXPECT_EQ(first, (std::vector<std::string>{"OptionsSerialNum", "OptionsNumDefinedOptions", "cis", "srl"}));
    EXPECT_EQ(m_manager->SerialNumber(), QString("SN300"));

    // Relayed sentences reach the manager's NMEA thread and become fixes.
    unsigned sum = 0;
    const std::string body = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    for (unsigned char c : body)
        sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    const std::size_t before = m_subscriber->Fixes().size();
    for (int i = 0; i < 3; ++i)
        m_controller.RelaySentence("$" + body + tail);
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() > before; }, 10000)) << Log();
    EXPECT_EQ(m_subscriber->Fixes().back().m_NumSatellites, 8);
    EXPECT_EQ(m_subscriber->Fixes().back().m_DataSource, 1) << "the fix names the vehicle controller";
}

namespace {

// The manager as the program runs it, with the card taken as ready.
class CCardManager : public CSteerlineManager
{
public:
    using CSteerlineManager::CSteerlineManager;

protected:
    bool ConfigCardReady() const override { return true; }
};

} // namespace

TEST_F(SteeringLinkTest, AnUploadOverTheLineIsRefusedWhenTooLargeAndCancelledWhenTheControllerGoesWrong)
{
    m_subscriber->Subscribe(kMessageBoxMessage);
    m_peer2 = std::make_unique<CPtySteeringPeer>(m_peer, m_controller);
    m_peer2->Start();
    m_manager = std::make_unique<CCardManager>(1, m_port, nullptr);
    m_manager->CSubscriberThread::Start(QThread::NormalPriority);
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Count(kSteeringNoticeMessage, eSX_InitialisationFinished) >= 1; },
                        60000))
        << Log();
    // The transfer results posted so far, oldest first.
    const auto results = [&] {
        std::vector<SSX_ConfigFileTransferResult> found;
        for (const SThreadedMessagePtr& m : m_subscriber->Messages())
            if (m->m_Type == kSteeringInfoMessage && m->m_SubType == eSX_ConfigFileTransferResult)
                found.push_back(*static_cast<const SSX_ConfigFileTransferResultMessage&>(*m).m_pRecord);
        return found;
    };
    // The display backs up the controller's advanced page beside the last
    // steps of its setup, so that download may still run when the setup is
    // reported finished (on a slow processor it does): the uploads start
    // once it is over, as a driver's would be refused while it runs.
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const SSX_ConfigFileTransferResult& r : results())
                if (r.m_nPage == 6 && r.m_bDownload)
                    return true;
            return false;
        },
        20000))
        << Log();
    const QString folder = Platform::Path(QString("/mnt/cardext/Tillnav/"));
    QDir().mkpath(folder);

    struct SCase
    {
        const char* name;
        qint64 size;
        std::function<void(SConfigFileStore&)> script;
        bool asked;      // the controller is asked for the upload
        bool cancelled;  // the display sends the cancel
        bool done;
    };
    const SCase cases[] = {
        {"larger than the part numbers carry", qint64{kSteeringConfigFileMaxBytes} + 1, nullptr, false, false, false},
        {"a part acknowledged that was never sent", 1000, [](SConfigFileStore& s) { s.wrongAck = 2; }, true, true,
         false},
        {"taken whole", 1000, nullptr, true, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_controller.ResetConfigFiles(c.script);
        m_controller.ClearSent();
        const QString path = folder + "profile.cfg";
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(file.resize(c.size));
        }
        const std::size_t before = results().size();
        g_Dispatcher.Publish(
            std::make_shared<SIOFilePtrMessage>(kIOPortMessage, eSX_FileUploadConfiguration, 1, 0, path));
        ASSERT_TRUE(WaitFor([&] { return results().size() > before; }, 20000)) << Log();
        const std::vector<SSX_ConfigFileTransferResult> after = results();
        ASSERT_EQ(after.size(), before + 1) << "one result for the one transfer";
        const SSX_ConfigFileTransferResult result = after.back();
        EXPECT_EQ(result.m_nPage, 5);
        EXPECT_FALSE(result.m_bDownload);
        EXPECT_EQ(result.m_bDone, c.done);
        // What crossed the line.
        std::size_t requests = 0;
        std::size_t cancels = 0;
        const bool cancelExpected = c.cancelled;
        ASSERT_TRUE(WaitFor(
            [&] {
                requests = cancels = 0;
                for (const SSentPacket& p : m_controller.ConfigFilePackets()) {
                    requests += p.command() == 0 && p.bytes.size() == 12 ? 1 : 0;
                    cancels += p.command() == 4 && p.bytes.size() == 12 && p.page() == 5 && p.sumOK ? 1 : 0;
                }
                return !cancelExpected || cancels > 0;
            },
            5000));
        EXPECT_EQ(requests, c.asked ? 1u : 0u);
        EXPECT_EQ(cancels, c.cancelled ? 1u : 0u);
        if (c.done) {
            EXPECT_EQ(m_controller.configFiles.Uploaded(1000).size(), 1000u);
            EXPECT_TRUE(WaitFor([&] { return m_controller.ResetCommands() == std::vector<int>{2, 0}; }, 10000));
        } else {
            EXPECT_TRUE(m_controller.ResetCommands().empty());
        }
    }
    EXPECT_EQ(m_controller.BadSumsSeen(), 0u);
}
