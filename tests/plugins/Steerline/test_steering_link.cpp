// The steering manager on a real serial port thread and its own thread,
// with the scripted controller at the far end of a pseudo-terminal.

#include "../../core/Receiver/ReceiverSystemFixture.h"
#include "PtySteeringPeer.h"
#include "SteeringTestSupport.h"

#include "core/ControllerManager.h"

using namespace SteeringTest;

namespace {

// Runs a steering manager against a scripted controller over a pseudo-terminal, from link-up
// through setup to relayed position fixes. The bus subscriber inherited from the base fixture
// records what the manager publishes, and the test waits on its counts because the work happens on
// other threads. The controller is declared before the peer that uses it, so it is destroyed after
// it.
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
        // The manager uses the port and talks to the peer, so its processing ends before either
        // goes away. It is null when a test stopped before making one.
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
    // The far end is already answering when the manager sends its first packet.
    m_peer2->Start();

    m_manager = std::make_unique<CSteerlineManager>(1, m_port, nullptr);
    EXPECT_EQ(m_port->GetPortSettings().BaudRate, BAUD38400);
    EXPECT_EQ(m_port->GetDataReceiver(), static_cast<CPortDataReceiver*>(m_manager.get()));
    CAbstractController* controller = m_manager.get();
    EXPECT_EQ(controller->GetType(), 7);
    EXPECT_EQ(controller->GetName(), QString("Pexol"));
    EXPECT_FALSE(controller->IsReady());
    // The constructor has already set the baud rate and attached the manager to the port, as
    // checked above; its own thread starts only here.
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

    // Relayed sentences reach the manager's NMEA thread and become fixes.
    unsigned sum = 0;
    // The checksum is the XOR of the characters between "$" and "*", here 47 in hex, so the tail
    // is "*47\r\n": five characters and the terminator, within the eight bytes.
    const std::string body = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    for (unsigned char c : body)
        sum ^= c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    // Counted before relaying, so that an earlier fix cannot satisfy the wait.
    const std::size_t before = m_subscriber->Fixes().size();
    for (int i = 0; i < 3; ++i)
        m_controller.RelaySentence("$" + body + tail);
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() > before; }, 10000)) << Log();
    EXPECT_EQ(m_subscriber->Fixes().back().m_NumSatellites, 8);
    EXPECT_EQ(m_subscriber->Fixes().back().m_DataSource, 1) << "the fix names the vehicle controller";
}
