// The binary receiver thread against a simulated receiver: a scripted peer
// on a pseudo-terminal that answers the break with its product text, echoes
// the mode switch and answers the KOLP requests of the connection and
// configuration sequences, then streams NMEA. The receiver runs on the test
// clock: a time-out happens when the test moves the clock past it.

#include "core/Receiver/GPSReceiver.h"
#include "core/Receiver/KOLPController.h"
#include "core/Receiver/NMEAProcessingThread.h"
#include "core/Receiver/RemoteScreenMessages.h"
#include "ScriptedKOLPPeer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ReceiverTest;

namespace {

class GPSReceiverTest : public ScriptedKOLPFixture
{
protected:
    void Change(void (*edit)(SKOLPScript&))
    {
        SKOLPScript script = m_scripted.Script();
        edit(script);
        m_scripted.SetScript(script);
    }
    // Waits until the receiver has run its periodic task count more times.
    ::testing::AssertionResult TaskRunsPass(const CGPSReceiver& receiver, int count)
    {
        const long long until = receiver.GetTaskRuns() + count;
        if (WaitFor([&] { return receiver.GetTaskRuns() >= until; }, 5000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the receiver's task does not run";
    }
};

} // namespace

TEST_F(GPSReceiverTest, FindsIdentifiesSwitchesConfiguresAndThenDeliversNMEAFixes)
{
    BoundReceiver bound;
    CGPSReceiver& receiver = bound.receiver;
    bound.Bind(m_port);

    ASSERT_TRUE(WaitFor([&] { return m_scripted.configured.load(); }, 30000)) << Log();
    EXPECT_EQ(receiver.GetMachineId(), 96);
    EXPECT_EQ(receiver.GetProductId(), 50);
    EXPECT_NEAR(receiver.GetFirmwareVersion(), 4.20, 1e-9);
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() >= 3; }, 10000)) << Log();
    EXPECT_EQ(m_port->GetPortSettings().BaudRate, BAUD38400);

    const SGPSConfigurationInfo info = receiver.ConfigurationInfo();
    EXPECT_EQ(info.m_ReceiverModel, 5);
    EXPECT_EQ(info.m_SelectedCorrectionType, 2);      // WAAS adopted from the receiver
    EXPECT_EQ(info.m_AvailableCorrectionTypes, 2 | 8); // beacon and WAAS
    EXPECT_EQ(info.m_ReceiverName, "Scripted Rx");

    const std::vector<Bytes> sent = m_scripted.Received();
    bool portConfig = false, rate = false, mask = false;
    for (const Bytes& p : sent) {
        if (p.size() == 135 && p[1] == 0x8E && p[2] == 0x7C) {
            portConfig = true;
            EXPECT_EQ(p[45], 9); // 38400 in and out
            EXPECT_EQ(p[46], 9);
            EXPECT_EQ(p[47], 0); // no parity
            EXPECT_EQ(p[48], 3); // 8 data bits
            unsigned sum = 0;
            for (int i = 3; i <= 128; ++i)
                sum += p[i];
            EXPECT_EQ((sum + (p[129] << 8 | p[130])) & 0xffff, 0u); // the block checksum closes the block
        }
        if (p[1] == 0x7C) {
            rate = true;
            EXPECT_EQ(p[3], 5); // capability 4 gives rate code 5
        }
        if (p[1] == 0x7A && p.size() == 10 && p[2] == 0x80)
            mask = p[3] == 0 && p[4] == 0 && p[5] == 0 && p[6] == 0x04 && p[7] == 0x35;
    }
    EXPECT_TRUE(portConfig);
    EXPECT_TRUE(rate);
    EXPECT_TRUE(mask);

    // A request for reports connects again: a new break and a full
    // configuration, after which the fixes go on.
    const int breaks = Platform::SerialLine::Record(m_port->GetDevicePath().toStdString()).breakCount;
    g_Dispatcher.Publish(std::make_shared<SThreadedMessage>(5, 7));
    ASSERT_TRUE(WaitFor([&] { return m_scripted.configurations.load() >= 2; }, 30000)) << Log();
    EXPECT_GT(Platform::SerialLine::Record(m_port->GetDevicePath().toStdString()).breakCount, breaks);
    const std::size_t before = m_subscriber->Fixes().size();
    EXPECT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() >= before + 2; }, 10000));

    bound.Release();
}

TEST_F(GPSReceiverTest, AnIncompatibleDeviceEndsTheSequenceWithItsBoxAndNoRetry)
{
    Change([](SKOLPScript& s) { s.maker = "Ilvar"; });
    BoundReceiver bound(false);
    CGPSReceiver& receiver = bound.receiver;
    bound.Bind(m_port);
    auto box = [&] {
        const std::vector<QString> shown = Boxes(57432);
        return shown.empty() ? QString() : shown.front();
    };
    ASSERT_TRUE(WaitFor([&] { return !box().isEmpty(); }, 10000)) << Log();
    EXPECT_EQ(box(), "Incompatible Device is connected to the port P4");
    EXPECT_EQ(receiver.GetMachineId(), -1);
    EXPECT_EQ(Breaks(), 1);
    // Not even after the back-off of a failed connection: no new attempt
    // until a mode request.
    Advance(CGPSReceiver::kRetryBackoffMs + 1);
    ASSERT_TRUE(TaskRunsPass(receiver, 3));
    EXPECT_EQ(Breaks(), 1);
    bound.Release();
}

TEST_F(GPSReceiverTest, ASilentPortNeverHangsTheShutDown)
{
    Change([](SKOLPScript& s) { s.silent = true; });
    BoundReceiver bound(false);
    CGPSReceiver& receiver = bound.receiver;
    bound.Bind(m_port);
    // No answer to the break: the next one when the answer's time is over.
    ASSERT_TRUE(WaitFor([&] { return Breaks() == 1 && receiver.GetSequenceState() == CGPSReceiver::eWaitingAfterBreak; }, 5000));
    Advance(CGPSReceiver::kBreakAnswerTimeoutMs + 1);
    ASSERT_TRUE(WaitFor([&] { return Breaks() >= 2; }, 5000));
    EXPECT_EQ(receiver.GetMachineId(), 0);
    const auto start = Clock::now();
    bound.Release();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), ScaledTimeoutMs(2000));
}

TEST_F(GPSReceiverTest, StatusTextAndRemoteScreenEnterKeysRefreshAndLeave)
{
    BoundReceiver bound;
    CGPSReceiver& receiver = bound.receiver;
    EXPECT_EQ(receiver.GetStatusText(false), "Connecting to Receiver ...");
    bound.Bind(m_port);
    ASSERT_TRUE(WaitFor([&] { return m_scripted.configured.load(); }, 30000)) << Log();
    ASSERT_TRUE(WaitFor([&] { return receiver.GetMode() == 0 && !m_subscriber->Fixes().empty(); }, 10000));

    const QString status = receiver.GetStatusText(false);
    EXPECT_TRUE(status.startsWith("GPS Receiver: ")) << status.toStdString();
    EXPECT_TRUE(status.contains("<br>      Version:  4.20")) << status.toStdString();
    EXPECT_TRUE(status.contains("<br>      Corrections: WAAS")) << status.toStdString();
    EXPECT_FALSE(status.contains("Serial Number"));
    const QString ident = receiver.GetStatusText(true);
    EXPECT_TRUE(ident.contains("(Machine ID 96 Product 50)")) << ident.toStdString();
    EXPECT_TRUE(ident.endsWith("<br>Port: P4 " + DescribePortSettings(m_port->GetPortSettings()))) << ident.toStdString();

    auto request = [&](int code, int value, int purpose) {
        g_Dispatcher.Publish(std::make_shared<SSingleIntWithPurposeMessage>(kRemoteScreenMessage, code, value, purpose));
    };
    auto lines = [&] {
        std::vector<SRDIScreenLine> out;
        for (const SThreadedMessagePtr& m : m_subscriber->Messages())
            if (m->m_Type == kRemoteScreenMessage && m->m_SubType == 2)
                out.push_back(*std::static_pointer_cast<SRDIScreenLineMessage>(m)->m_pLine);
        return out;
    };
    // Another receiver's request is passed over: the receiver asks for its
    // remote screen once, for its own request that came after.
    request(0, 0, 7);
    request(0, 0, 3);
    ASSERT_TRUE(WaitFor([&] { return m_scripted.remote.load() && receiver.GetMode() == 3; }, 10000)) << Log();
    int modeRequests = 0;
    for (const Bytes& p : m_scripted.Sent(0x8E, 0x8C))
        modeRequests += p.size() == 8 && p[3] == 0x03;
    EXPECT_EQ(modeRequests, 1);
    ASSERT_TRUE(WaitFor([&] { return !lines().empty(); }, 5000));
    const SRDIScreenLine line = lines().front();
    EXPECT_STREQ(line.m_Text, "SV 08  HDOP 0.9");
    EXPECT_EQ(line.m_Purpose, 3);
    EXPECT_EQ(line.m_CursorColumn, 4);
    EXPECT_TRUE(line.m_Blink);

    // Not this receiver's key, then its own: only its own reaches the
    // receiver (a key sent for the first would have come before it).
    request(3, Qt::Key_Up, 7);
    request(3, Qt::Key_Right, 3);
    ASSERT_TRUE(WaitFor([&] { return m_scripted.lastKey.load() == 3; }, 3000));
    EXPECT_EQ(m_scripted.keys.load(), 1);

    const int configurations = m_scripted.configurations.load();
    request(4, 0, 3);
    ASSERT_TRUE(WaitFor([&] { return !m_scripted.remote.load(); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return m_scripted.configurations.load() > configurations && receiver.GetMode() == 0; }, 30000)) << Log();

    bound.Release();
}

TEST_F(GPSReceiverTest, AnUnansweredConfigurationRequestGivesUpShowsTheFailureAndBacksOff)
{
    Change([](SKOLPScript& s) { s.answerConfigRequest = false; });
    BoundReceiver bound(false);
    CGPSReceiver& receiver = bound.receiver;
    bound.Bind(m_port);
    auto box = [&] {
        const std::vector<QString> shown = Boxes(57433);
        return shown.empty() ? QString() : shown.front();
    };
    // 0xBB is sent once and again kRequestRetries times; each wait for its
    // reply ends when the clock passes its time-out.
    long long waits = 0;
    for (int request = 0; request <= CGPSReceiver::kRequestRetries; ++request) {
        ASSERT_TRUE(WaitFor([&] {
            return receiver.GetSequenceState() == CGPSReceiver::eWaitingForReceiverConfig && receiver.GetReportWaits() > waits;
        }, 10000)) << Log();
        waits = receiver.GetReportWaits();
        EXPECT_TRUE(box().isEmpty());
        Advance(CGPSReceiver::kReplyTimeoutMs);
    }
    ASSERT_TRUE(WaitFor([&] { return !box().isEmpty(); }, 10000)) << Log();
    EXPECT_EQ(box(), "GPS Configuration failed");
    EXPECT_EQ(receiver.GetMachineId(), 0);
    EXPECT_EQ(receiver.GetConnectionFailures(), 1);
    int requests = 0;
    for (const Bytes& p : m_scripted.Received())
        requests += p[1] == 0xBB && p.size() == 5;
    EXPECT_EQ(requests, CGPSReceiver::kRequestRetries + 1);
    // Backing off, no break storm: the next attempt once the back-off is over.
    const int breaks = Breaks();
    Advance(CGPSReceiver::kRetryBackoffMs - 1);
    ASSERT_TRUE(TaskRunsPass(receiver, 3));
    EXPECT_EQ(Breaks(), breaks);
    Advance(2);
    ASSERT_TRUE(WaitFor([&] { return Breaks() == breaks + 1; }, 5000));
    const auto start = Clock::now();
    bound.Release();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), ScaledTimeoutMs(2000));
}

TEST_F(GPSReceiverTest, KOLPControllerOwnsBothThreadsAndUnbindsThePortWhenDestroyed)
{
    auto* controller = new KOLPController(m_port, 7, nullptr);
    EXPECT_EQ(controller->GetType(), 4);
    EXPECT_EQ(m_port->GetDataReceiver(), controller->GetReceiverThread());
    controller->SetReceiverRequestFlag(false);
    EXPECT_EQ(controller->GetReceiverThread()->GetRequestFlag(), 0);
    ASSERT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() >= 2; }, 30000)) << Log();
    EXPECT_EQ(m_subscriber->Fixes().back().m_DataSource, 7);
    EXPECT_FALSE(controller->IsReady()); // the first break has run
    EXPECT_TRUE(controller->GetStatusText().contains("Corrections: WAAS"));
    delete controller;
    EXPECT_EQ(m_port->GetDataReceiver(), nullptr);
}

TEST(GPSReceiverCodes, PortCodesCorrectWhatTheReceiverCannotTakeAndModelCodes)
{
    PortSettings s;
    s.BaudRate = BAUD14400;
    s.DataBits = DATA_7;
    s.Parity = PAR_MARK;
    s.StopBits = STOP_1_5;
    const CGPSReceiver::SReceiverCodes c = CGPSReceiver::ReceiverCodes(s);
    EXPECT_EQ(c.baud, 7);
    EXPECT_EQ(s.BaudRate, BAUD9600);
    EXPECT_EQ(c.dataBits, 2);
    EXPECT_EQ(c.parity, 0);
    EXPECT_EQ(s.Parity, PAR_NONE);
    EXPECT_EQ(c.stopBits, 0);
    EXPECT_EQ(s.StopBits, STOP_1);

    const std::pair<int, int> models[] = {{5, 1}, {29, 1}, {11, 4}, {26, 3}, {50, 5}, {56, 5}, {51, 7},
                                          {102, 6}, {110, 10}, {120, 10}, {0, 0}, {57, 0}};
    for (const auto& m : models)
        EXPECT_EQ(CGPSReceiver::GetModelCode(1, m.first), m.second) << m.first;

    const Bytes shortPacket{1, 2, 3, 4};
    EXPECT_EQ(CGPSReceiver::ReadBigEndianInt32(shortPacket, 0), 0); // needs more than 4 bytes
    EXPECT_EQ(CGPSReceiver::ReadBigEndianInt32(Bytes{0x12, 0x34, 0x56, 0x78, 0}, 0), 0x12345678);
}
