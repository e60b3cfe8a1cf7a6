// The Flex-Air driver against a simulated air cart on a pseudo-terminal
// (port P5's device under the test root is a symlink to the pty's slave
// side), and its receive side fed directly. The test is the controller
// thread: it steps the driver on a port clock it moves, and waits only for
// bytes to cross the line.

#include "FlexAirPersona.h"
#include "SerialDriverRig.h"

#include "core/ControllerManager.h"
#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/RateControlServices.h"
#include "ratecontrol/VRFlexAir.h"

using namespace FlexAirTest;
using RateTest::CountOf;

namespace {

using CObservedFlexAir = RateTest::CObserved<CVRFlexAir>;

const Bytes kStatus = "$24,11,3,0,0,0,100,100,15,1,0,0,254\r";

class FlexAirDriverTest : public RateTest::CSerialDriverTest<CVRFlexAir, CFlexAirPersona>
{
protected:
    void Prepare() override { g_pPreferences->m_activeChannelName.Set("m"); }
    // Moves the clock a poll tick at a time until the line has arrived.
    bool TickUntilSent(const Bytes& line, int ticks = 4)
    {
        const std::size_t before = m_persona.Starting(line).size();
        for (int i = 0; i < ticks; ++i) {
            m_clock.Advance(CVRFlexAir::kPollMs);
            m_driver->Update();
            if (StepUntil([&] { return m_persona.Starting(line).size() > before; }, 300))
                return true;
        }
        return false;
    }
};

} // namespace

TEST_F(FlexAirDriverTest, EnablesAt9600EightNoneOneThroughTheWholeExchange)
{
    Connect();
    std::vector<Bytes> lines;
    for (const RateTest::SFrame& f : m_persona.Received())
        lines.push_back(f.bytes);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ((std::vector<Bytes>{"$12\r", "$8\r", "$10\r", "$15\r", "$19\r"}),
              std::vector<Bytes>(lines.begin(), lines.begin() + 5));

    const auto record = LineRecord();
    EXPECT_TRUE(record.configured);
    EXPECT_EQ(9600, record.settings.baudRate);
    EXPECT_EQ(8, record.settings.dataBits);
    EXPECT_EQ('N', record.settings.parity);
    EXPECT_EQ(10, record.settings.stopBitsTenths);
    EXPECT_EQ(0, record.settings.flowControl);
    EXPECT_TRUE(record.rts);

    EXPECT_TRUE(m_driver->IsProductAvailable(0));
    EXPECT_TRUE(m_driver->IsProductAvailable(1));
    EXPECT_FALSE(m_driver->IsProductAvailable(2));
    EXPECT_TRUE(m_driver->IsProductAvailable(3));
    EXPECT_NEAR(12.192, m_driver->GetTotalWidthMetres(), 1e-4);
    int sections = 0;
    EXPECT_EQ(0, m_driver->GetNumberBoomSections(&sections));
    EXPECT_EQ(4, sections);
    EXPECT_FLOAT_EQ(500.0f, m_driver->GetMaximumRate(2));
    EXPECT_EQ("Flex Air", m_driver->GetName());
    EXPECT_EQ(0, m_driver->GetActiveChannelIndex()); // "m": Main
    EXPECT_EQ(4, m_driver->GetChannelCount());
    EXPECT_TRUE(m_driver->Boxes().empty());
}

TEST_F(FlexAirDriverTest, RateCommandsAndStatusRequestsAlternateEveryPollTick)
{
    Connect();
    // The default target (130 kg/ha) was set on enabling: the first tick sends it.
    m_persona.ClearReceived();
    std::vector<Bytes> sent;
    for (int tick = 0; tick < 4; ++tick) {
        const std::size_t before = m_persona.Received().size();
        m_clock.Advance(CVRFlexAir::kPollMs);
        ASSERT_TRUE(StepUntil([&] { return m_persona.Received().size() > before; })) << tick;
        sent.push_back(m_persona.Received().back().bytes);
        // Nothing more until the next tick.
        for (int i = 0; i < 5; ++i)
            m_driver->Update();
    }
    EXPECT_EQ((std::vector<Bytes>{"$27,4,1,115,1,148\r", "$22,0\r", "$27,4,1,115,1,148\r", "$22,0\r"}), sent);
    EXPECT_EQ(4u, m_persona.Received().size());

    // The status reply: rates, sections and master switch.
    ASSERT_TRUE(StepUntil([&] { return m_driver->GetAppliedRate() < 1e300; }));
    EXPECT_NEAR(112.08, m_driver->GetAppliedRate(), 0.01);
    float liquid = 0.0f;
    EXPECT_EQ(0, m_driver->GetChannelRate(1, &liquid, 0));
    EXPECT_NEAR(93.54, liquid, 0.01);
    EXPECT_EQ(0xF, m_driver->GetSwitchMask());
    EXPECT_TRUE(m_driver->IsMasterOn());
    EXPECT_TRUE(m_driver->IsAnySectionOn());
    EXPECT_GE(m_driver->events.load(), 1);
    m_clock.Advance(CLegacyVRProcessor::kLoggingSwitchHoldMs + 1);
    ASSERT_TRUE(StepUntil([&] { return m_driver->HardwareEvents() == std::vector<int>{20}; }));
}

TEST_F(FlexAirDriverTest, TargetsGoOutInControllerUnitsForTheirProduct)
{
    struct Case {
        int channel;
        double rate;
        double offset;
        const char* line;
    };
    const Case cases[] = {
        {0, 130.0, 0.0, "$27,4,1,115,1,148\r"},
        {0, 112.09, 0.0, "$27,4,1,100,1,133\r"},
        {0, 100.0, 12.09, "$27,4,1,100,1,133\r"}, // the offset is added
        {1, 93.54, 0.0, "$27,4,2,100,1,134\r"},   // tenths of US gal/acre
        {3, 56.0, 0.0, "$27,4,4,499,1,535\r"},
        {0, -5.0, 0.0, "$27,4,1,0,1,33\r"},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        m_driver->SetRateOffset(c.offset);
        EXPECT_EQ(0, m_driver->SetChannelTarget(c.channel, c.rate));
        EXPECT_EQ(c.channel, m_driver->GetLastProductSet());
        EXPECT_TRUE(TickUntilSent(c.line));
    }
    // Above the controller's maximum (500.0 lb/acre): refused for sending,
    // the product last set stays.
    m_driver->SetRateOffset(0.0);
    EXPECT_EQ(8, m_driver->SetChannelTarget(1, 5000.0));
    EXPECT_EQ(0, m_driver->GetLastProductSet());
    EXPECT_EQ(3, m_driver->SetChannelTarget(4, 100.0));
}

TEST_F(FlexAirDriverTest, FourSecondsWithoutAPacketLoseTheContactAndEnableAgain)
{
    Connect();
    ASSERT_TRUE(TickUntilSent("$22,0\r"));
    ASSERT_TRUE(StepUntil([&] { return m_driver->GetAppliedRate() < 1e300; }));
    m_persona.silent = true;
    for (int i = 0; i < 15; ++i) {
        m_clock.Advance(CVRFlexAir::kPollMs);
        m_driver->Update();
        m_driver->Update();
        ASSERT_TRUE(m_driver->IsConnected()) << i;
    }
    m_clock.Advance(CVRFlexAir::kSilenceMs - 15 * CVRFlexAir::kPollMs + 1);
    m_driver->Update(); // a send tick
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    ASSERT_EQ(1u, m_driver->Boxes().size());
    EXPECT_EQ("Flex Air \nLost contact with device", m_driver->Boxes()[0]);
    EXPECT_EQ(1, CountOf(m_root.logText(), "PollDriver() returned error 31"));
    EXPECT_EQ(1e308, m_driver->GetAppliedRate());
    // The retry follows at once and goes through the exchange again.
    m_persona.ClearReceived();
    m_persona.silent = false;
    ASSERT_TRUE(StepUntil([&] { return m_driver->IsConnected(); }));
    EXPECT_EQ(1u, m_persona.Starting("$12\r").size());
    EXPECT_EQ(1u, m_persona.Starting("$19\r").size());
}

TEST_F(FlexAirDriverTest, ASilentControllerFailsTheEnableWithoutHoldingTheStep)
{
    m_persona.silent = true;
    ASSERT_TRUE(m_driver->Start());
    ASSERT_TRUE(StepUntil([&] { return !m_persona.Starting("$12\r").empty(); }));
    // Every step returns at once; 4 s on the port clock end the attempt.
    for (int i = 0; i < 40; ++i) {
        m_clock.Advance(100);
        m_driver->Update();
    }
    m_clock.Advance(1);
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    EXPECT_EQ(2, m_driver->GetEnableState()); // the first failure is silent
    EXPECT_TRUE(WaitUntil([&] { return !m_port->IsOpen(); }, 5000));
}

TEST(FlexAirReceiver, ChecksCountAndChecksumBeforeItTakesAPacket)
{
    LoggedTempRoot root{8};
    CTestPortClock clock;
    CObservedFlexAir driver(nullptr);
    driver.Start();
    // The availability packet of the enable exchange.
    EXPECT_EQ(0, driver.Feed("$13,6,15,1,1,0,1,37\r"));
    EXPECT_TRUE(driver.IsProductAvailable(0));
    EXPECT_TRUE(driver.IsProductAvailable(1));
    EXPECT_FALSE(driver.IsProductAvailable(2));
    EXPECT_TRUE(driver.IsProductAvailable(3));

    struct Case {
        const char* name;
        Bytes bytes;
        int result;
    };
    const Case cases[] = {
        {"bad checksum", "$13,6,0,0,0,0,0,20\r", 7},
        {"wrong count for the id", Packet(13, {0, 0, 0, 0, 0, 0}), 8},
        {"unknown id", Packet(77, {1, 2}), 15},
        {"count 1", "$13,1,14\r", 8},
        {"count 0", "$13,0,13\r", 8},
        {"count 22", "$13,22," + Bytes(21 * 2, ',') + "35\r", 8},
        {"count 255", "$13,255,1,1,1,1\r", 8},
        {"no packet yet", "$13,6,0,0", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, driver.Feed(c.bytes));
        // Nothing of a refused packet is taken.
        EXPECT_TRUE(driver.IsProductAvailable(0));
        EXPECT_EQ(30, driver.Feed("")); // the partial packet waits
        driver.Feed("\r");            // ends whatever is under way
    }
    EXPECT_EQ(1, CountOf(root.logText(), "Flex Air ProcessPacket( 77 ) invalid packet received"));
    EXPECT_EQ(2, CountOf(root.logText(), "count 22 out of range") + CountOf(root.logText(), "count 255 out of range"));
}

TEST(FlexAirReceiver, KeepsWhatFollowsAPacketAndResynchronisesAfterABadByte)
{
    LoggedTempRoot root{8};
    CTestPortClock clock;
    CObservedFlexAir driver(nullptr);
    driver.Start();
    // Two packets in one read: one per call, the second kept.
    EXPECT_EQ(0, driver.Feed("$13,6,1,1,0,0,0,21\r" + Packet(11, {100, 200, 300, 400})));
    EXPECT_TRUE(driver.IsProductAvailable(0));
    EXPECT_FLOAT_EQ(-1.0f, driver.GetMaximumRate(0));
    EXPECT_EQ(0, driver.Feed(""));
    EXPECT_FLOAT_EQ(40.0f, driver.GetMaximumRate(3));
    EXPECT_EQ(30, driver.Feed(""));

    // Split over three reads.
    const Bytes layout = Packet(9, {4, 120, 120, 120, 120});
    EXPECT_EQ(30, driver.Feed(layout.substr(0, 4)));
    EXPECT_EQ(30, driver.Feed(layout.substr(4, 6)));
    EXPECT_EQ(0, driver.Feed(layout.substr(10)));
    int n = 0;
    EXPECT_EQ(0, driver.GetNumberBoomSections(&n));
    EXPECT_EQ(4, n);

    // A bad byte drops its packet; a '$' inside one starts the next.
    EXPECT_EQ(0, driver.Feed("$11,5,1x0,2" + Packet(11, {10, 20, 30, 40})));
    EXPECT_FLOAT_EQ(1.0f, driver.GetMaximumRate(0));
    EXPECT_EQ(0, driver.Feed("$11,5,9,9" + Packet(11, {20, 20, 30, 40})));
    EXPECT_FLOAT_EQ(2.0f, driver.GetMaximumRate(0));
}

TEST(FlexAirReceiver, LayoutStatusAndTheAmountApplied)
{
    LoggedTempRoot root{8};
    CTestPortClock clock;
    CObservedFlexAir driver(nullptr);
    driver.Start();
    int n = 0;
    EXPECT_EQ(101, driver.GetNumberBoomSections(&n));
    float width = 0.0f;
    EXPECT_EQ(101, driver.GetActiveBoomWidth(0.0f, &width));

    // Out of range section counts are reported and bounded.
    EXPECT_EQ(0, driver.Feed(Packet(9, {12, 1, 1, 1, 1, 1, 1, 1, 1})));
    EXPECT_EQ(0, driver.GetNumberBoomSections(&n));
    EXPECT_EQ(8, n);
    EXPECT_EQ(0, driver.Feed(Packet(9, {0, 5})));
    EXPECT_EQ(101, driver.GetNumberBoomSections(&n));
    EXPECT_EQ(2, CountOf(root.logText(), "gdwNumberBoomSections >= 1 && gdwNumberBoomSections <= (8)"));

    ASSERT_EQ(0, driver.Feed(Packet(9, {4, 120, 120, 120, 120})));
    ASSERT_EQ(0, driver.SetVehicleSpeed(10.0f));
    // The first status only starts the clocks.
    ASSERT_EQ(0, driver.Feed(kStatus));
    EXPECT_FLOAT_EQ(0.0f, driver.GetRunningAmount(0));
    float rate = 0.0f;
    EXPECT_EQ(0, driver.GetChannelRate(0, &rate, 0));
    EXPECT_NEAR(112.08, rate, 0.01);
    EXPECT_EQ(0, driver.GetChannelRate(1, &rate, 0));
    EXPECT_NEAR(93.54, rate, 0.01);
    EXPECT_EQ(100, driver.GetChannelRate(2, &rate, 0));
    EXPECT_EQ(100, driver.GetChannelRate(3, &rate, 0)); // available, but no rate in an 11-field status
    EXPECT_EQ(0, driver.GetActiveBoomWidth(0.0f, &width));
    EXPECT_NEAR(12.192, width, 1e-4);
    float offset = 0.0f;
    EXPECT_EQ(0, driver.GetActiveBoomOffset(0.0f, &offset));
    EXPECT_NEAR(-6.096, offset, 1e-4);

    // 500 ms at 10 km/h over 12.192 m at 100 lb/acre.
    clock.Advance(500);
    ASSERT_EQ(0, driver.Feed(kStatus));
    EXPECT_NEAR(0.18980, driver.GetRunningAmount(0), 2e-5);
    float amount = 0.0f;
    EXPECT_EQ(0, driver.GetChannelVolumeIncrement(0, &amount));
    EXPECT_NEAR(0.18980, amount, 2e-5);
    EXPECT_EQ(0, driver.GetChannelVolumeIncrement(0, &amount));
    EXPECT_FLOAT_EQ(0.0f, amount);
    EXPECT_EQ(0, driver.GetChannelRate(0, &rate, 1));
    EXPECT_NEAR(0.18980 * 120.0, rate, 3e-3); // per minute

    // Sections 1 and 3 on: the span runs from 1 to 3, the off 2 included.
    ASSERT_EQ(0, driver.Feed(Packet(24, {3, 0, 0, 0, 100, 100, 10, 1, 0, 0})));
    EXPECT_EQ(0, driver.GetActiveBoomWidth(0.0f, &width));
    EXPECT_NEAR(12.192 * 0.75, width, 1e-4);
    EXPECT_EQ(0, driver.GetActiveBoomOffset(0.0f, &offset));
    EXPECT_NEAR(-6.096 + 3.048, offset, 1e-4);
    int on = 0;
    EXPECT_EQ(0, driver.GetBoomSectionState(2, &on));
    EXPECT_EQ(0, on);
    EXPECT_EQ(4, driver.GetBoomSectionState(4, &on));
    // Master switch off: nothing applies.
    ASSERT_EQ(0, driver.Feed(Packet(24, {3, 0, 0, 0, 100, 100, 15, 0, 0, 0})));
    EXPECT_EQ(0, driver.GetActiveBoomWidth(0.0f, &width));
    EXPECT_FLOAT_EQ(0.0f, width);

    // A rate falling to 0 after 8 lb/acre integrates at 4 for one step, then stops.
    ASSERT_EQ(0, driver.Feed(Packet(24, {1, 0, 0, 0, 8, 15, 1, 0, 0})));
    const float before = driver.GetRunningAmount(0);
    clock.Advance(500);
    ASSERT_EQ(0, driver.Feed(Packet(24, {1, 0, 0, 0, 0, 15, 1, 0, 0})));
    const float half = driver.GetRunningAmount(0) - before;
    EXPECT_NEAR(0.18980 * 4.0 / 100.0, half, 1e-5);
    clock.Advance(500);
    ASSERT_EQ(0, driver.Feed(Packet(24, {1, 0, 0, 0, 0, 15, 1, 0, 0})));
    EXPECT_FLOAT_EQ(before + half, driver.GetRunningAmount(0));

    // At 3.6 km/h (1 m/s) or below nothing accrues.
    driver.SetVehicleSpeed(3.6f);
    clock.Advance(500);
    ASSERT_EQ(0, driver.Feed(kStatus));
    clock.Advance(500);
    ASSERT_EQ(0, driver.Feed(kStatus));
    EXPECT_FLOAT_EQ(before + half, driver.GetRunningAmount(0));

    // Only product 2 available and a 12-field status: values[5] is its rate.
    ASSERT_EQ(0, driver.Feed(Packet(24, {4, 0, 0, 0, 50, 123, 0, 15, 1, 0, 0})));
    EXPECT_EQ(0, driver.GetChannelRate(2, &rate, 0));
    EXPECT_NEAR(12.3 * CVRFlexAir::kKgHaPerLbAcre, rate, 1e-3);
    EXPECT_EQ(100, driver.GetChannelRate(1, &rate, 0));
}

TEST(FlexAirReceiver, TheRateCommandText)
{
    char text[64];
    const int n = CVRFlexAir::FormatRateCommand(0, 115.98f, text, sizeof text);
    EXPECT_EQ(Bytes("$27,4,1,115,1,148\r"), Bytes(text, static_cast<std::size_t>(n)));
    // The low 16 bits of a rate beyond them.
    const int m = CVRFlexAir::FormatRateCommand(1, 6553.7f, text, sizeof text);
    EXPECT_EQ(Bytes("$27,4,2,1,1,35\r"), Bytes(text, static_cast<std::size_t>(m)));
}

TEST(FlexAirWiring, ThePluginServicesMakeTheDriverForItsName)
{
    LoggedTempRoot root{8};
    CPortThread port(1);
    std::unique_ptr<CLegacyVRProcessor> driver(RateControlServices::MakeDriver("Flex Air", &port));
    ASSERT_NE(nullptr, dynamic_cast<CVRFlexAir*>(driver.get()));
    EXPECT_EQ("Flex Air", driver->GetName());
    EXPECT_EQ(driver.get(), port.GetDataReceiver());
}

TEST_F(FlexAirDriverTest, TheControllerManagerRunsTheDriverWhileTheGuiThreadSetsTargets)
{
    CControllerManager* manager = CSystem::getControllerManager();
    CObservedFlexAir* driver = m_driver.release(); // the manager owns it now
    manager->AddController(driver);
    manager->StartThread(); // calls Start, then Update every 10 ms
    ASSERT_TRUE(WaitUntil([&] { return driver->IsConnected(); }, 5000));
    EXPECT_EQ(manager->FindControllerByType(1), driver);
    // A new target from this (the GUI) thread goes out with the next rate tick.
    driver->SetTargetRate(112.09);
    // The clock moves a poll tick whenever the line has been quiet a while.
    auto tickUntil = [&](const std::function<bool()>& condition) {
        for (int i = 0; i < 400; ++i) {
            if (WaitUntil(condition, 20))
                return true;
            m_clock.Advance(CVRFlexAir::kPollMs);
        }
        return false;
    };
    EXPECT_TRUE(tickUntil([&] { return !m_persona.Starting("$27,4,1,100,1,133\r").empty(); }));
    ASSERT_TRUE(tickUntil([&] { return driver->GetAppliedRate() < 1e300; }));
    EXPECT_NEAR(112.08, driver->GetAppliedRate(), 0.01);
    manager->Stop(); // the driver's Stop closes the port, then it is deleted
    EXPECT_TRUE(WaitUntil([&] { return !m_port->IsOpen(); }, 5000));
    EXPECT_EQ(nullptr, m_port->GetDataReceiver());
}
