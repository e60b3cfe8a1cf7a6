// The DICKEY-john driver against a simulated controller on a
// pseudo-terminal (the device of port P5 under the test root is a symlink
// to the pty's slave side). The test is the controller thread: it steps the
// driver itself on a port clock it moves, and waits only for bytes to cross
// the line.

#include "DickeyJohnPersona.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/ControllerManager.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "platform/SerialLine.h"
#include "core/Operations/SectionStatusEvent.h"
#include "ratecontrol/VRDickeyJohn.h"
#include "RateTestSupport.h"
#include "TempRoot.h"
#include "TestPortClock.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

using namespace DickeyJohnTest;

using RateTest::CountOf;

namespace {

class CObservedDickeyJohn : public CVRDickeyJohn
{
public:
    explicit CObservedDickeyJohn(CPortThread* port) : CVRDickeyJohn(port) { m_published.Attach(*this); }
    void PostEvent(QEvent* event) override
    {
        ++events;
        delete event;
    }
    std::vector<QString> Boxes() { return m_published.Boxes(); }
    int StatusNotices() { return m_published.StatusNotices(); }
    std::vector<int> HardwareEvents() { return m_published.HardwareEvents(); }
    std::atomic<int> events{0};

private:
    RateTest::CPublished m_published;
};

const Bytes kConnect = Hex({0x24, 0xF0, 0x01, 0x01, 0x3F});

class DickeyJohnDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSystem::create();
        ASSERT_TRUE(m_pty.Open());
        std::filesystem::create_directories(m_root.path("/dev"));
        std::filesystem::create_symlink(m_pty.SlavePath(), m_root.path("/dev/ttyS0"));
        Platform::SerialLine::ResetHostState();
        // The system's own thread of port P5, as the plugin takes it.
        m_port = CSystem::getPortManager()->GetPortThread(1, false);
        ASSERT_NE(nullptr, m_port);
        m_port->Start();
        // Requests reach the port thread once it runs; the driver opens the
        // port itself.
        ASSERT_TRUE(WaitUntil([&] { return m_port->OpenPort(); }, 5000));
        m_port->ClosePort();
        m_persona.AnswerLikeAController();
        m_persona.Start();
        m_driver = std::make_unique<CObservedDickeyJohn>(m_port);
    }
    void TearDown() override
    {
        m_driver.reset();
        m_persona.Stop();
        CSystem::destroy();
    }

    // Steps the driver until the condition holds (false when it did not
    // within the limit).
    bool StepUntil(const std::function<bool()>& condition, int limitMs = 5000)
    {
        return WaitUntil([&] {
            m_driver->Update();
            return condition();
        }, limitMs);
    }
    // Started, connected, the connect packet and the first target seen.
    void Connect()
    {
        ASSERT_TRUE(m_driver->Start());
        ASSERT_TRUE(StepUntil([&] { return m_driver->IsConnected(); }));
        ASSERT_TRUE(StepUntil([&] { return !m_persona.Of(0xF1, "\x01").empty(); }));
    }
    std::size_t Requests(int a, int b) { return m_persona.Of(0x06, Hex({a, b})).size(); }

    LoggedTempRoot m_root{8};
    CTestPortClock m_clock;
    PtyPeer m_pty;
    CDickeyJohnPersona m_persona{m_pty};
    CPortThread* m_port = nullptr;
    std::unique_ptr<CObservedDickeyJohn> m_driver;
};

} // namespace

TEST_F(DickeyJohnDriverTest, ConnectsAt19200EightNoneOneAndSendsTheDefaultTarget)
{
    EXPECT_EQ(0, m_driver->StatusNotices());
    Connect();
    // The connect, the switch state asked for with it, and once the
    // controller has answered, the target.
    const std::vector<SReceived> got = m_persona.Received();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(kConnect, got[0].packet);
    EXPECT_EQ(Packet(0x06, Hex({0xF0, 0x07})), got[1].packet);
    EXPECT_EQ(Hex({0x24, 0xF1, 0x09, 0x01}) + "0.000319" + Hex({0xAB}), got[2].packet);
    // The home screen hears that the controller is connected.
    EXPECT_EQ(1, m_driver->StatusNotices());

    const auto record = Platform::SerialLine::Record(m_port->GetDevicePath().toStdString());
    EXPECT_TRUE(record.configured);
    EXPECT_EQ(19200, record.settings.baudRate);
    EXPECT_EQ(8, record.settings.dataBits);
    EXPECT_EQ('N', record.settings.parity);
    EXPECT_EQ(10, record.settings.stopBitsTenths);
    EXPECT_EQ(0, record.settings.flowControl);
    EXPECT_TRUE(record.rts); // dropped while the settings changed, raised after
    EXPECT_GE(record.rtsDrops, 1);
    EXPECT_EQ("Dickey John", m_driver->GetName());
    EXPECT_EQ(0, m_driver->GetActiveChannelIndex()); // "1": the channel of type 1
    EXPECT_EQ(4, m_driver->GetChannelCount());
    EXPECT_TRUE(m_driver->Boxes().empty());
}

TEST_F(DickeyJohnDriverTest, RequestsFollowTheirPeriods)
{
    Connect();
    m_persona.ClearReceived();
    // In 100 ms steps: the rate every 500 ms, the switch every second, the
    // target refresh with its target every 5 s (each after more than its period).
    for (int t = 100; t <= 5200; t += 100) {
        m_clock.Advance(100);
        const std::size_t rates = static_cast<std::size_t>(t / 600);
        const std::size_t switches = static_cast<std::size_t>(t / 1100);
        const std::size_t refreshes = static_cast<std::size_t>(t / 5100);
        ASSERT_TRUE(StepUntil([&] {
            return Requests(0xF1, 0x02) >= rates && Requests(0xF0, 0x07) >= switches &&
                   Requests(0xF0, 0x02) >= refreshes && m_persona.Of(0xF1, "\x01").size() >= refreshes;
        })) << "at " << t;
        EXPECT_EQ(rates, Requests(0xF1, 0x02)) << "at " << t;
        EXPECT_EQ(switches, Requests(0xF0, 0x07)) << "at " << t;
        EXPECT_EQ(refreshes, Requests(0xF0, 0x02)) << "at " << t;
    }
    EXPECT_TRUE(m_driver->IsConnected()); // the replies keep the contact
    EXPECT_TRUE(m_driver->Boxes().empty());
}

TEST_F(DickeyJohnDriverTest, TargetsAreSentAsGallonsPerSquareFootOnTheirChannel)
{
    struct Case {
        int applicationType;
        int channel;
        double offset;
        double rate;
        int type;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, 0.0, 130.0, 0xF1, "0.000319"},
        {0, 0, 0.0, 100.0, 0xF1, "0.000245"},
        {1, 0, 0.0, 100.0, 0xF1, "0.002045"}, // kg/ha
        {2, 0, 0.0, 100.0, 0xF1, "0.002045"},
        {0, 2, 0.0, 100.0, 0xF3, "0.000245"},
        {0, 3, 0.0, 100.0, 0xF4, "0.000245"},
        {0, 7, 0.0, 100.0, 0xF1, "0.000245"},
        {0, 0, 5.0, 100.0, 0xF1, "0.000258"},
        {0, 0, 0.0, 10.0, 0xF1, "0.000025"}, // as the protocol has it: 10.19 L/ha
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_pPreferences->m_vrDickeyJohnApplicationType.Set(c.applicationType);
        m_driver->ApplyApplicationType();
        m_driver->SetRateOffset(c.offset);
        m_persona.ClearReceived();
        m_driver->SetChannelTarget(c.channel, c.rate);
        ASSERT_TRUE(StepUntil([&] { return !m_persona.Received().empty(); }));
        const Bytes payload = Bytes("\x01", 1) + c.text;
        EXPECT_EQ(Packet(static_cast<std::uint8_t>(c.type), payload), m_persona.Received()[0].packet);
        EXPECT_NEAR(c.rate + c.offset, m_driver->GetTargetRate(), 1e-3);
    }
}

TEST_F(DickeyJohnDriverTest, TheAppliedRateAndTheSwitchComeFromTheReplies)
{
    Connect();
    EXPECT_EQ(1e308, m_driver->GetAppliedRate()); // nothing reported yet
    m_persona.switchOn = true;
    m_clock.Advance(1001); // rate and switch requests
    ASSERT_TRUE(StepUntil([&] { return m_driver->IsLoggingSwitchOn() && m_driver->GetAppliedRate() < 1e300; }));
    EXPECT_NEAR(99.827, m_driver->GetAppliedRate(), 0.001);
    EXPECT_EQ(1, m_driver->GetSwitchMask());
    EXPECT_GE(m_driver->events, 1);
    ASSERT_TRUE(StepUntil([&] { return m_driver->HardwareEvents() == std::vector<int>{20}; }));

    m_persona.switchOn = false;
    m_clock.Advance(1001);
    ASSERT_TRUE(StepUntil([&] { return !m_driver->IsLoggingSwitchOn(); }));
    EXPECT_EQ(0, m_driver->GetSwitchMask());
    EXPECT_EQ((std::vector<int>{20, 21}), m_driver->HardwareEvents());
}

TEST_F(DickeyJohnDriverTest, FiveSecondsWithoutAValidPacketLoseTheContactAndConnectAgain)
{
    m_persona.switchOn = true;
    Connect();
    m_clock.Advance(1001);
    ASSERT_TRUE(StepUntil([&] { return m_driver->IsLoggingSwitchOn() && m_driver->GetAppliedRate() < 1e300; }));
    m_persona.silent = true;
    for (int i = 0; i < 5; ++i) {
        m_clock.Advance(1000);
        m_driver->Update();
        EXPECT_TRUE(m_driver->IsConnected()) << i;
    }
    m_persona.ClearReceived();
    m_clock.Advance(1);
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    ASSERT_EQ(1u, m_driver->Boxes().size());
    EXPECT_EQ("Dickey John \nLost contact with device", m_driver->Boxes()[0]);
    // The silent controller's last switch state and rate no longer count.
    EXPECT_FALSE(m_driver->IsLoggingSwitchOn());
    EXPECT_EQ(1e308, m_driver->GetAppliedRate());
    EXPECT_EQ(2, m_driver->StatusNotices()) << "connected, then contact lost";
    // At once a new connect, which the silent controller leaves unanswered:
    // the attempt fails after 2 s and is logged, with no second box.
    ASSERT_TRUE(StepUntil([&] { return !m_persona.Of(0xF0, "\x01").empty(); }));
    EXPECT_EQ(kConnect, m_persona.Of(0xF0, "\x01")[0]);
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    m_clock.Advance(CVRDickeyJohn::kAnswerTimeoutMs + 1);
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    EXPECT_EQ(1, CountOf(m_root.logText(), "Couldn't enable VR driver again after lost contact, error code = 31"));
    // The controller speaks again: the next attempt, half a second later, connects.
    m_persona.silent = false;
    m_clock.Advance(CLegacyVRProcessor::kLostContactRetryMs);
    ASSERT_TRUE(StepUntil([&] { return m_driver->IsConnected(); }));
    EXPECT_EQ(1u, m_driver->Boxes().size());
    EXPECT_EQ(1, CountOf(m_root.logText(), "PollDriver() returned error 31"));
    EXPECT_EQ(3, m_driver->StatusNotices());
}

TEST_F(DickeyJohnDriverTest, AControllerThatNeverAnswersIsReportedAsUnableToConnectOnce)
{
    m_persona.silent = true;
    ASSERT_TRUE(m_driver->Start());
    // The connect and the switch request go out; a second request after 1 s.
    ASSERT_TRUE(StepUntil([&] { return Requests(0xF0, 0x07) == 1; }));
    EXPECT_EQ(kConnect, m_persona.Received()[0].packet);
    m_clock.Advance(1001);
    ASSERT_TRUE(StepUntil([&] { return Requests(0xF0, 0x07) == 2; }));
    EXPECT_FALSE(m_driver->IsConnected());
    // No answer within 2 s: the first failure is silent.
    m_clock.Advance(1000);
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    EXPECT_EQ(2, m_driver->GetEnableState());
    EXPECT_TRUE(m_driver->Boxes().empty());
    EXPECT_EQ(1, CountOf(m_root.logText(), "Dickey John not enabled: no answer in 2000 ms"));
    EXPECT_TRUE(WaitUntil([&] { return !m_port->IsOpen(); }, 5000));
    // The second attempt a second later fails the same way and is reported
    // as a failure to connect; later attempts add nothing, and a contact
    // that never was is never reported as lost.
    for (int attempt = 2; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        m_clock.Advance(CLegacyVRProcessor::kEnableRetryMs);
        ASSERT_TRUE(StepUntil([&] { return m_persona.Of(0xF0, "\x01").size() == static_cast<std::size_t>(attempt); }));
        m_clock.Advance(CVRDickeyJohn::kAnswerTimeoutMs + 1);
        m_driver->Update();
        EXPECT_FALSE(m_driver->IsConnected());
        ASSERT_EQ(1u, m_driver->Boxes().size());
        EXPECT_EQ("Dickey John \nUnable to connect to device", m_driver->Boxes()[0]);
        EXPECT_TRUE(WaitUntil([&] { return !m_port->IsOpen(); }, 5000));
    }
    EXPECT_EQ(1, CountOf(m_root.logText(), "Couldn't enable VR driver, error code = 31"));
    EXPECT_EQ(0, CountOf(m_root.logText(), "PollDriver() returned error"));
    EXPECT_EQ(0, m_driver->StatusNotices());
    EXPECT_TRUE(m_persona.Of(0xF1, "\x01").empty()) << "no target for a controller that is not there";
}

TEST_F(DickeyJohnDriverTest, AWrongChecksumIsLoggedAndItsValueDropped)
{
    Connect();
    m_persona.badChecksums = 1;
    m_clock.Advance(501);
    ASSERT_TRUE(StepUntil([&] { return m_driver->GetChecksumErrors() == 1; }));
    EXPECT_EQ(1e308, m_driver->GetAppliedRate());
    EXPECT_EQ(1, CountOf(m_root.logText(), "VR Dickey John got bad packet (checksum error)."));
    m_clock.Advance(501);
    ASSERT_TRUE(StepUntil([&] { return m_driver->GetAppliedRate() < 1e300; }));
    EXPECT_NEAR(99.827, m_driver->GetAppliedRate(), 0.001);
}

TEST_F(DickeyJohnDriverTest, SplitGluedAndNoisyRepliesAreAssembled)
{
    struct Case {
        const char* name;
        bool split, glue, noise;
        const char* applied;
        double expected;
    };
    const Case cases[] = {
        {"split", true, false, false, "0.000490", 199.655},
        {"glued", false, true, false, "0.000123", 50.117},
        {"noisy", false, false, true, "0.000368", 149.945},
        {"all three", true, true, true, "0.000245", 99.827},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_persona.split = c.split;
        m_persona.glue = c.glue;
        m_persona.noise = c.noise;
        m_persona.SetAppliedText(c.applied);
        m_persona.switchOn = !m_persona.switchOn.load();
        const bool wanted = m_persona.switchOn;
        m_clock.Advance(1001);
        // Glued replies wait for the next reply: the rate and the switch go together.
        ASSERT_TRUE(StepUntil([&] {
            return std::abs(m_driver->GetAppliedRate() - c.expected) < 0.001 && m_driver->IsLoggingSwitchOn() == wanted;
        }));
    }
    EXPECT_EQ(0, m_driver->GetChecksumErrors());
    EXPECT_TRUE(m_driver->Boxes().empty());
}

TEST(DickeyJohnParser, ReadsEachFieldWithinItsPacketOnly)
{
    LoggedTempRoot root{8};
    CTestPortClock clock;
    CVRDickeyJohn driver(nullptr);
    auto feed = [&](const Bytes& bytes) { driver.ParseBytes(bytes.data(), static_cast<int>(bytes.size())); };

    // The checksum of this packet is a digit: it must not join the number.
    Bytes digitSum;
    for (int n = 1; n < 100000 && digitSum.empty(); ++n) {
        const Bytes p = Packet(0xF1, Bytes("\x02", 1) + "0." + std::to_string(n));
        if (p.back() >= '0' && p.back() <= '9') {
            digitSum = p;
            break;
        }
    }
    ASSERT_FALSE(digitSum.empty());
    feed(digitSum);
    const double number = std::stod(digitSum.substr(4, digitSum.size() - 5));
    EXPECT_NEAR(number * CVRDickeyJohn::kWireScale, driver.GetAppliedRate(), 1e-9);

    // A switch report without its state byte changes nothing.
    feed(Packet(0xF0, Hex({0x07, 0x01})));
    EXPECT_TRUE(driver.IsLoggingSwitchOn());
    feed(Packet(0xF0, Hex({0x07})));
    EXPECT_TRUE(driver.IsLoggingSwitchOn());
    feed(Packet(0xF0, Hex({0x07, 0x00})));
    EXPECT_FALSE(driver.IsLoggingSwitchOn());

    // A rate report without a number leaves the rate.
    const double before = driver.GetAppliedRate();
    feed(Packet(0xF2, Bytes("\x02", 1) + "x"));
    EXPECT_EQ(before, driver.GetAppliedRate());

    // An empty packet is dropped at once: the packet after it still counts.
    feed(Hex({0x24, 0x06, 0x00}) + Packet(0xF0, Hex({0x07, 0x01})));
    EXPECT_TRUE(driver.IsLoggingSwitchOn());

    // A packet too long for the buffer is dropped, then the next one is read.
    feed(Hex({0x24, 0xF1, 0xC8}) + Bytes(120, 'A') + Packet(0xF0, Hex({0x07, 0x00})));
    EXPECT_FALSE(driver.IsLoggingSwitchOn());
    EXPECT_EQ(1, driver.GetOversizeErrors());
    EXPECT_EQ(1, CountOf(root.logText(), "VR Dickey John got bad packet (over sized)."));

    // The connect packet's checksum; any other last byte is an error.
    EXPECT_EQ(0x3F, CVRDickeyJohn::Checksum(kConnect.data(), 4));
    for (int last = 0; last < 256; ++last) {
        Bytes p = kConnect;
        p.back() = static_cast<char>(last);
        const int errors = driver.GetChecksumErrors();
        feed(p);
        EXPECT_EQ(last == 0x3F ? errors : errors + 1, driver.GetChecksumErrors()) << last;
    }
}

TEST_F(DickeyJohnDriverTest, TheControllerManagerRunsTheDriverWhileTheGuiThreadReadsIt)
{
    CControllerManager* manager = CSystem::getControllerManager();
    CObservedDickeyJohn* driver = m_driver.release(); // the manager owns it now
    manager->AddController(driver);
    manager->StartThread(); // calls Start, then Update every 10 ms
    ASSERT_TRUE(WaitUntil([&] { return !m_persona.Of(0xF1, "\x01").empty(); }, 5000));
    EXPECT_EQ(kConnect, m_persona.Received()[0].packet);
    EXPECT_EQ(manager->FindControllerByType(1), driver);
    m_clock.Advance(501);
    ASSERT_TRUE(WaitUntil([&] { return driver->GetAppliedRate() < 1e300; }, 5000));
    EXPECT_NEAR(99.827, driver->GetAppliedRate(), 0.001);
    // A new target from the GUI thread goes out at the next step.
    const std::size_t before = m_persona.Of(0xF1, "\x01").size();
    driver->SetTargetRate(100.0);
    ASSERT_TRUE(WaitUntil([&] { return m_persona.Of(0xF1, "\x01").size() > before; }, 5000));
    EXPECT_EQ(Packet(0xF1, Bytes("\x01", 1) + "0.000245"), m_persona.Of(0xF1, "\x01").back());
    manager->Stop(); // the driver's Stop closes the port, then it is deleted
    EXPECT_TRUE(WaitUntil([&] { return !m_port->IsOpen(); }, 5000));
    // The controller heard of the end, once.
    EXPECT_TRUE(WaitUntil([&] { return m_persona.Of(0xF0, "\x0B").size() == 1; }, 5000));
    EXPECT_EQ(Hex({0x24, 0xF0, 0x01, 0x0B, 0x35}), m_persona.Of(0xF0, "\x0B")[0]);
    EXPECT_EQ(0, m_port->GetTransmitCount()); // nothing left for the next user
    EXPECT_EQ(nullptr, m_port->GetDataReceiver());
}
