// The binary receiver thread against a simulated receiver: a scripted peer
// on a pseudo-terminal that answers the break with its product text, echoes
// the mode switch and answers the KOLP requests of the connection and
// configuration sequences, then streams NMEA.

#include "GPSReceiver.h"
#include "KOLPController.h"
#include "KOLPPacket.h"
#include "NMEAProcessingThread.h"
#include "RemoteScreenMessages.h"
#include "ReceiverTestSupport.h"

#include "Paths.h"
#include "PortThread.h"
#include "ProgramLog.h"
#include "SerialLine.h"
#include "System.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace ReceiverTest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// In-memory report with its checksum summed here: DLE, id, body, sum, DLE ETX.
Bytes Report(std::uint8_t id, const Bytes& body)
{
    unsigned sum = 0;
    for (std::uint8_t b : body)
        sum += b;
    Bytes out{0x10, id};
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xff));
    out.push_back(static_cast<std::uint8_t>(sum & 0xff));
    out.push_back(0x10);
    out.push_back(0x03);
    return out;
}

std::string Wire(const Bytes& packet)
{
    std::string out(1, '\x10');
    for (std::size_t i = 1; i + 2 < packet.size(); ++i) {
        out.push_back(static_cast<char>(packet[i]));
        if (packet[i] == 0x10)
            out.push_back('\x10');
    }
    out += "\x10\x03";
    return out;
}

class ScriptedReceiver
{
public:
    std::atomic<bool> silent{false};
    std::atomic<bool> configured{false};
    std::atomic<bool> incompatible{false};
    std::atomic<int> configurations{0};
    std::atomic<bool> remote{false};
    std::atomic<bool> ignoreConfigRequest{false};
    std::atomic<int> keys{0};
    std::atomic<int> lastKey{-1};
    std::mutex lock;
    std::vector<Bytes> received; // every KOLP packet the display sent

    bool Open()
    {
        m_fd = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd < 0 || ::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0)
            return false;
        char name[128];
        if (::ptsname_r(m_fd, name, sizeof name) != 0)
            return false;
        m_slave = name;
        termios tio {};
        ::tcgetattr(m_fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        return true;
    }
    const std::string& Slave() const { return m_slave; }
    void Start(const std::string& device)
    {
        m_device = device;
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    std::vector<Bytes> Received()
    {
        std::lock_guard<std::mutex> g(lock);
        return received;
    }

private:
    void Send(const std::string& s)
    {
        std::size_t done = 0;
        while (done < s.size() && !m_stop) {
            const ssize_t n = ::write(m_fd, s.data() + done, s.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Answer(const Bytes& p)
    {
        {
            std::lock_guard<std::mutex> g(lock);
            received.push_back(p);
        }
        const std::uint8_t id = p[1];
        const std::uint8_t sub = p.size() > 2 ? p[2] : 0;
        if (id == 0x1F) {
            Bytes body(40, 0); // report bytes 2 .. 41
            body[0] = 4;       // firmware 4.20
            body[1] = 20;
            body[18] = 96;     // machine id (byte 20)
            body[19] = 12;     // image body length (byte 21)
            body[23] = 4;      // position rate capability (byte 25)
            body[28] = 50;     // product id (byte 30)
            unsigned sum = 0;
            for (int i = 22; i < 34; ++i)
                sum += body[i - 2];
            body[34 - 2] = static_cast<std::uint8_t>(sum >> 8);
            body[35 - 2] = static_cast<std::uint8_t>(sum);
            Send(Wire(Report(0x45, body)));
        } else if (id == 0x8E && sub == 0x7B) {
            Bytes body(157, 0x21);
            body[0] = 0x7B;
            body[1] = 0; // first port
            Send(Wire(Report(0x8F, body)));
        } else if (id == 0xBB && p.size() == 5 && ignoreConfigRequest) {
        } else if (id == 0xBB && p.size() == 5) {
            Bytes body(20, 0x01);
            body[0] = 0x00;
            Send(Wire(Report(0xBB, body)));
        } else if (id == 0xBB) {
            Send(Wire(Report(0xBB, Bytes(20, 0x02))));
        } else if (id == 0x8E && sub == 0x7F) {
            Bytes body(130, 0);
            body[0] = 0x7F;
            body[30 - 2] = 3;    // layout
            body[95 - 2] = 1;    // beacon
            body[101 - 2] = 0xFF; // no OmniSTAR
            body[108 - 2] = 1;   // WAAS
            std::memcpy(&body[64 - 2], "Scripted Rx", 11);
            Send(Wire(Report(0x8F, body)));
        } else if (id == 0x8E && sub == 0x9E) {
            Bytes body(12, 0);
            body[0] = 0x9E;
            body[7 - 2] = 3; // WAAS
            Send(Wire(Report(0x8F, body)));
        } else if (id == 0x8E && sub == 0x8C && p.size() == 8 && p[3] == 0x03) {
            Send(Wire(Report(0x8F, {0x8C, 0x03, 0x00})));
        } else if (id == 0x8E && sub == 0x8C && p.size() == 13 && p[3] == 0x03) {
            remote = p[4] == 0x03;
        } else if (id == 0x8E && sub == 0x8C && p.size() == 13 && p[3] == 0x00) {
            lastKey = p[4];
            ++keys;
        } else if (id == 0x7C) {
            Send(Wire(Report(0x7D, {0x00, 0x00})));
        } else if (id == 0x7A && sub == 0x80) {
            Send(Wire(Report(0x7B, {0x80, 0x00})));
            configured = true;
            ++configurations;
        }
    }
    void Run()
    {
        int breaks = Platform::SerialLine::Record(m_device).breakCount;
        bool binary = false;
        std::string text;
        KOLP::CPacketAssembler assembler;
        auto lastFix = Clock::now();
        int fix = 0;
        while (!m_stop) {
            std::uint8_t buf[512];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (silent)
                continue;
            const int now = Platform::SerialLine::Record(m_device).breakCount;
            if (now != breaks) {
                breaks = now;
                binary = false;
                text.clear();
                std::string product = std::string("PRODUCT,") + (incompatible ? "Ilvar" : "Scripted")
                                      + ",GPS;PORT,1,9600;" + std::string(30, 'x') + "\x03";
                Send(product);
            }
            if (n <= 0) {
                if (remote && Clock::now() - lastFix > std::chrono::milliseconds(100)) {
                    Bytes body{0x8C, 0x01, 4, 0, 1, 0};
                    const char line[] = "SV 08  HDOP 0.9";
                    body.insert(body.end(), line, line + 16);
                    body.push_back(0);
                    body.push_back(0);
                    Send(Wire(Report(0x8F, body)));
                    lastFix = Clock::now();
                } else if (configured && Clock::now() - lastFix > std::chrono::milliseconds(100)) {
                    char body[128];
                    std::snprintf(body, sizeof body, "GPGGA,1200%02d.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", fix % 60);
                    Send(WithChecksum(body) + "\r\n");
                    ++fix;
                    lastFix = Clock::now();
                }
                continue;
            }
            if (!binary) {
                text.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
                const std::size_t at = text.find("PLAIN SERIAL MODE OPEN");
                if (at != std::string::npos) {
                    Send("PLAIN SERIAL MODE OPEN\r\n");
                    binary = true;
                    const std::string rest = text.substr(at + 22);
                    text.clear();
                    assembler.Append(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
                }
                continue;
            }
            assembler.Append(buf, static_cast<std::size_t>(n));
            while (assembler.Assemble())
                Answer(assembler.Packet());
        }
    }

    int m_fd = -1;
    std::string m_slave;
    std::string m_device;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

class GPSReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_root.path("/var/log"));
        std::filesystem::create_directories(m_root.path("/dev"));
        m_logPath = m_root.path("/var/log/ProgramLog.txt");
        CProgramLog::Init(m_logPath.c_str(), 4 * 1048576, 8192);
        CProgramLog::SetLogLevel(14);
        Platform::SerialLine::ResetHostState();
        ASSERT_TRUE(m_peer.Open());
        std::filesystem::create_symlink(m_peer.Slave(), m_root.path("/dev/ttyS1"));
        CSystem::create();
        m_subscriber = std::make_unique<RecordingSubscriber>();
        m_subscriber->Subscribe(3);
        m_subscriber->Subscribe(5);
        m_subscriber->Subscribe(14);
        m_subscriber->Subscribe(10);
        m_subscriber->Start(QThread::NormalPriority);
        m_port = CSystem::getPortManager()->GetPortThread(0, false);
        ASSERT_NE(m_port, nullptr);
        ASSERT_TRUE(WaitFor([&] { return m_port->IsOpen(); }, 3000));
        m_peer.Start(m_port->GetDevicePath().toStdString());
    }
    void TearDown() override
    {
        m_peer.Stop();
        m_subscriber.reset();
        CSystem::stop();
        CSystem::destroy();
        CProgramLog::Close();
    }
    std::string Log() const { return TempRoot::ReadFile(m_logPath); }

    TempRoot m_root;
    std::string m_logPath;
    ScriptedReceiver m_peer;
    std::unique_ptr<RecordingSubscriber> m_subscriber;
    CPortThread* m_port = nullptr;
};

} // namespace

TEST_F(GPSReceiverTest, FindsIdentifiesSwitchesConfiguresAndThenDeliversNMEAFixes)
{
    CNMEAProcessingThread nmea(3);
    nmea.StartProcessing();
    CGPSReceiver receiver(3, nullptr, &nmea);
    m_port->SetDataReceiver(nullptr);
    receiver.SetPortThread(m_port);
    receiver.StartProcessing();

    ASSERT_TRUE(WaitFor([&] { return m_peer.configured.load(); }, 30000)) << Log();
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

    const std::vector<Bytes> sent = m_peer.Received();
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
    ASSERT_TRUE(WaitFor([&] { return m_peer.configurations.load() >= 2; }, 30000)) << Log();
    EXPECT_GT(Platform::SerialLine::Record(m_port->GetDevicePath().toStdString()).breakCount, breaks);
    const std::size_t before = m_subscriber->Fixes().size();
    EXPECT_TRUE(WaitFor([&] { return m_subscriber->Fixes().size() >= before + 2; }, 10000));

    receiver.EndProcessing();
    nmea.EndProcessing();
    m_port->SetDataReceiver(nullptr);
}

TEST_F(GPSReceiverTest, AnIncompatibleDeviceEndsTheSequenceWithItsBoxAndNoRetry)
{
    m_peer.incompatible = true;
    CNMEAProcessingThread nmea(3);
    CGPSReceiver receiver(3, nullptr, &nmea);
    m_port->SetDataReceiver(nullptr);
    receiver.SetPortThread(m_port);
    receiver.StartProcessing();
    auto box = [&] {
        for (const SThreadedMessagePtr& m : m_subscriber->Messages()) {
            if (m->m_Type == 14) {
                auto data = std::static_pointer_cast<SMessageBoxDataMessage>(m);
                if (data->m_pRequest && data->m_pRequest->m_nRequestId == 57432)
                    return data->m_pRequest->m_Heading;
            }
        }
        return QString();
    };
    ASSERT_TRUE(WaitFor([&] { return !box().isEmpty(); }, 10000)) << Log();
    EXPECT_EQ(box(), "Incompatible Device is connected to the port P4");
    EXPECT_EQ(receiver.GetMachineId(), -1);
    const int breaks = Platform::SerialLine::Record(m_port->GetDevicePath().toStdString()).breakCount;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Platform::SerialLine::Record(m_port->GetDevicePath().toStdString()).breakCount, breaks);
    receiver.EndProcessing();
    m_port->SetDataReceiver(nullptr);
}

TEST_F(GPSReceiverTest, ASilentPortNeverHangsTheShutDown)
{
    m_peer.silent = true;
    CNMEAProcessingThread nmea(3);
    CGPSReceiver receiver(3, nullptr, &nmea);
    m_port->SetDataReceiver(nullptr);
    receiver.SetPortThread(m_port);
    receiver.StartProcessing();
    ASSERT_TRUE(WaitFor([&] { return Platform::SerialLine::Record(m_port->GetDevicePath().toStdString()).breakCount >= 2; }, 5000));
    EXPECT_EQ(receiver.GetMachineId(), 0);
    const auto start = Clock::now();
    receiver.EndProcessing();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 2000);
    m_port->SetDataReceiver(nullptr);
}

TEST_F(GPSReceiverTest, StatusTextAndRemoteScreenEnterKeysRefreshAndLeave)
{
    CNMEAProcessingThread nmea(3);
    nmea.StartProcessing();
    CGPSReceiver receiver(3, nullptr, &nmea);
    EXPECT_EQ(receiver.GetStatusText(false), "Connecting to Receiver ...");
    m_port->SetDataReceiver(nullptr);
    receiver.SetPortThread(m_port);
    receiver.StartProcessing();
    ASSERT_TRUE(WaitFor([&] { return m_peer.configured.load(); }, 30000)) << Log();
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
    request(0, 0, 7); // another receiver's request: ignored
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(m_peer.remote.load());
    request(0, 0, 3);
    ASSERT_TRUE(WaitFor([&] { return m_peer.remote.load() && receiver.GetMode() == 3; }, 10000)) << Log();
    ASSERT_TRUE(WaitFor([&] { return !lines().empty(); }, 5000));
    const SRDIScreenLine line = lines().front();
    EXPECT_STREQ(line.m_Text, "SV 08  HDOP 0.9");
    EXPECT_EQ(line.m_Purpose, 3);
    EXPECT_EQ(line.m_CursorColumn, 4);
    EXPECT_TRUE(line.m_Blink);

    request(3, Qt::Key_Up, 7); // not this receiver's key
    request(3, Qt::Key_Right, 3);
    ASSERT_TRUE(WaitFor([&] { return m_peer.keys.load() >= 1; }, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(m_peer.keys.load(), 1);
    EXPECT_EQ(m_peer.lastKey.load(), 3);

    const int configurations = m_peer.configurations.load();
    request(4, 0, 3);
    ASSERT_TRUE(WaitFor([&] { return !m_peer.remote.load(); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return m_peer.configurations.load() > configurations && receiver.GetMode() == 0; }, 30000)) << Log();

    receiver.EndProcessing();
    nmea.EndProcessing();
    m_port->SetDataReceiver(nullptr);
}

TEST_F(GPSReceiverTest, AnUnansweredConfigurationRequestGivesUpShowsTheFailureAndBacksOff)
{
    m_peer.ignoreConfigRequest = true;
    CNMEAProcessingThread nmea(3);
    CGPSReceiver receiver(3, nullptr, &nmea);
    m_port->SetDataReceiver(nullptr);
    receiver.SetPortThread(m_port);
    receiver.StartProcessing();
    auto box = [&] {
        for (const SThreadedMessagePtr& m : m_subscriber->Messages()) {
            if (m->m_Type == 14) {
                auto data = std::static_pointer_cast<SMessageBoxDataMessage>(m);
                if (data->m_pRequest && data->m_pRequest->m_nRequestId == 57433)
                    return data->m_pRequest->m_Heading;
            }
        }
        return QString();
    };
    // 0xBB is sent once and again kRequestRetries times, each wait 5 s.
    ASSERT_TRUE(WaitFor([&] { return !box().isEmpty(); }, 40000)) << Log();
    EXPECT_EQ(box(), "GPS Configuration failed");
    EXPECT_EQ(receiver.GetMachineId(), 0);
    EXPECT_EQ(receiver.GetConnectionFailures(), 1);
    int requests = 0;
    for (const Bytes& p : m_peer.Received())
        requests += p[1] == 0xBB && p.size() == 5;
    EXPECT_EQ(requests, CGPSReceiver::kRequestRetries + 1);
    const std::string device = m_port->GetDevicePath().toStdString();
    const int breaks = Platform::SerialLine::Record(device).breakCount;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(Platform::SerialLine::Record(device).breakCount, breaks); // backing off, no break storm
    const auto start = Clock::now();
    receiver.EndProcessing();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 2000);
    m_port->SetDataReceiver(nullptr);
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
