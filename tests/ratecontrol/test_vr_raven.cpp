// The Raven driver against a simulated controller on a pseudo-terminal,
// and its line parser and rate command on their own.

#include "RavenPersona.h"
#include "SerialDriverRig.h"

#include "core/ControllerManager.h"
#include "ratecontrol/RateControlServices.h"
#include "ratecontrol/VRRaven.h"

#include <gtest/gtest.h>

#include <memory>

using namespace RavenTest;
using RateTest::CountOf;

namespace {

const Bytes kRates035 = "$R035x,AR,13.0\r\n";
const Bytes kStatus035 = "$R035x,C1," + Hex({0x85, 0x2C, 0x80, 0x2C}) + "100,100,0,\r\n";
const Bytes kRates014 = "$R014x,AR,12.5,3,0.25,0,0\r\n";
const Bytes kStatus014 =
    "$R014x,C1," + Hex({0x83, 0x2C, 0x80, 0x2C, 0x80, 0x2C}) + "10,10,10,10,10,10,10,10,10,10,\r\n";

class RavenDriverTest : public RateTest::CSerialDriverTest<CVRRaven, CRavenPersona>
{
protected:
    void Prepare() override { m_persona.SetReport({kRates035, kStatus035}); }
    // One poll period on: the next line the driver sends.
    Bytes NextSent()
    {
        const std::size_t before = m_persona.Received().size();
        m_clock.Advance(CVRRaven::kPollMs);
        if (!StepUntil([&] { return m_persona.Received().size() > before; }))
            return Bytes();
        return m_persona.Received()[before].bytes;
    }
};

} // namespace

TEST_F(RavenDriverTest, ConnectsAt9600TwoStopBitsWithTheHandshakeAndReadsTheModel)
{
    Connect();
    const std::vector<RateTest::SFrame> got = m_persona.Received();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(kRequestBytes, got[0].bytes); // 8 bytes: a NUL ends the request

    const auto record = LineRecord();
    EXPECT_TRUE(record.configured);
    EXPECT_EQ(9600, record.settings.baudRate);
    EXPECT_EQ(8, record.settings.dataBits);
    EXPECT_EQ('N', record.settings.parity);
    EXPECT_EQ(20, record.settings.stopBitsTenths);
    EXPECT_EQ(0, record.settings.flowControl); // the handshake is the port thread's, not the line's

    // Model 035: one product, the layout of the C1 line.
    EXPECT_EQ(0, m_driver->GetModel());
    EXPECT_EQ("Raven", m_driver->GetName());
    EXPECT_EQ(1, m_driver->GetChannelCount());
    EXPECT_EQ("Product 1", m_driver->GetChannel(0).m_name);
    EXPECT_EQ(0, m_driver->GetActiveChannelIndex());
    EXPECT_EQ(CVRRaven::kPollMs, m_driver->GetPollPeriod());
    int n = 0;
    ASSERT_EQ(0, m_driver->GetNumberBoomSections(&n));
    EXPECT_EQ(2, n);
    float share = 0.0f;
    ASSERT_EQ(0, m_driver->GetBoomSectionWidth(1, &share));
    EXPECT_FLOAT_EQ(0.5f, share);
    int on = -1;
    ASSERT_EQ(0, m_driver->GetBoomSectionState(0, &on));
    EXPECT_EQ(1, on);
    ASSERT_EQ(0, m_driver->GetBoomSectionState(1, &on));
    EXPECT_EQ(0, on);
    EXPECT_EQ(4, m_driver->GetBoomSectionState(2, &on));
    float width = 0.0f;
    ASSERT_EQ(0, m_driver->GetActiveBoomWidth(12.0f, &width));
    EXPECT_FLOAT_EQ(6.0f, width);
    ASSERT_EQ(0, m_driver->GetActiveBoomOffset(12.0f, &width));
    EXPECT_FLOAT_EQ(-6.0f, width);
    EXPECT_NEAR(13.0, m_driver->GetActualRate(0), 1e-6);
    EXPECT_EQ(10, m_driver->GetMultiplier(0));
    EXPECT_TRUE(m_driver->Boxes().empty());

    // Every send goes through the handshake (RTS up for CTS, then down),
    // and RTS is raised again for the answer.
    const int raises = record.rtsRaises;
    ASSERT_EQ(Bytes("$R,RC,1300\r\n"), NextSent());
    EXPECT_TRUE(WaitUntil([&] { return LineRecord().rtsRaises >= raises + 2; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return LineRecord().rts; }, 5000));
}

TEST_F(RavenDriverTest, RateCommandsAndRequestsAlternateEveryPollAndCarryEachProduct)
{
    m_persona.SetReport({kRates014, kStatus014});
    Connect();
    EXPECT_EQ(5, m_driver->GetChannelCount());
    const float rates[] = {12.5f, 3.0f, 0.25f, 0.0f, 0.0f};
    const int multipliers[] = {10, 1, 100, 1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(rates[i], m_driver->GetActualRate(i)) << i;
        EXPECT_EQ(multipliers[i], m_driver->GetMultiplier(i)) << i;
    }
    // Targets 12.5, none, 0.05, 0 and 7.
    const double targets[] = {12.5, -1.0, 0.05, 0.0, 7.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0, m_driver->SetChannelTarget(i, targets[i]));
    EXPECT_EQ(3, m_driver->SetChannelTarget(5, 1.0));
    m_persona.ClearReceived();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Bytes("$R,RC,125,,005,0,7\r\n"), NextSent()) << round;
        EXPECT_EQ(kRequestBytes, NextSent()) << round;
    }
    EXPECT_TRUE(m_driver->IsConnected());
    // Sections 0 and 1 on (bits 0 and 1 of the first status byte).
    ASSERT_TRUE(StepUntil([&] { return m_driver->GetSwitchMask() == 0x3; }));
    EXPECT_GE(m_driver->events, 1);
}

TEST_F(RavenDriverTest, TwoSecondsOfSilenceWhilePollingLoseTheContact)
{
    Connect();
    m_persona.silent = true;
    for (int t = 100; t <= CVRRaven::kSilenceTimeoutMs; t += 100) {
        m_clock.Advance(100);
        m_driver->Update();
        ASSERT_TRUE(m_driver->IsConnected()) << t;
    }
    m_clock.Advance(1);
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    EXPECT_TRUE(m_driver->HasLostContact());
    ASSERT_EQ(1u, m_driver->Boxes().size());
    EXPECT_EQ("Raven \nLost contact with device", m_driver->Boxes()[0]);
    EXPECT_EQ(1, CountOf(m_root.logText(), "PollDriver() returned error 31"));
    // The controller answers again: connected again at once.
    m_persona.silent = false;
    ASSERT_TRUE(StepUntil([&] { return m_driver->IsConnected(); }));
}

TEST_F(RavenDriverTest, AnEnableAgainstASilentControllerWaitsOnTheClockNotTheThread)
{
    m_persona.silent = true;
    ASSERT_TRUE(m_driver->Start());
    // With the clock standing still the enable goes on answering "still
    // working": every step returns, and the controller thread is free.
    ASSERT_TRUE(StepUntil([&] { return !m_persona.Starting("$R,CR").empty(); }));
    for (int i = 0; i < 20; ++i)
        m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    EXPECT_EQ(0, m_driver->GetEnableState());
    m_clock.Advance(CVRRaven::kAnswerTimeoutMs - 1);
    m_driver->Update();
    EXPECT_EQ(0, CountOf(m_root.logText(), "Raven not enabled"));
    m_clock.Advance(1);
    m_driver->Update();
    EXPECT_EQ(1, CountOf(m_root.logText(),
                         "Raven not enabled. Decimalshift = -1, Channels = 0, Boomsections = 0"));
    EXPECT_EQ(2, m_driver->GetEnableState()); // the first failure is silent
    EXPECT_TRUE(m_driver->Boxes().empty());
    EXPECT_TRUE(WaitUntil([&] { return !m_port->IsOpen(); }, 5000));
    // The next attempt comes a second later, with a new request.
    m_persona.ClearReceived();
    m_clock.Advance(CLegacyVRProcessor::kEnableRetryMs);
    ASSERT_TRUE(StepUntil([&] { return !m_persona.Starting("$R,CR").empty(); }));
}

TEST_F(RavenDriverTest, AnUnknownModelIsLoggedOnceAndNeverEnabled)
{
    m_persona.SetReport({"$R999x,AR,13.0\r\n", "$R999x,C1," + Hex({0x85, 0x2C, 0x80, 0x2C}) + "100,100,0,\r\n"});
    ASSERT_TRUE(m_driver->Start());
    ASSERT_TRUE(StepUntil([&] { return m_driver->GetEnableState() == 2; }));
    m_clock.Advance(CLegacyVRProcessor::kEnableRetryMs);
    ASSERT_TRUE(StepUntil([&] { return m_driver->GetEnableState() == 3; }));
    m_clock.Advance(CLegacyVRProcessor::kEnableRetryMs);
    ASSERT_TRUE(StepUntil([&] { return m_persona.Starting("$R,CR").size() >= 3; }));
    m_clock.Advance(CLegacyVRProcessor::kEnableRetryMs);
    for (int i = 0; i < 50; ++i)
        m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    EXPECT_EQ(-1, m_driver->GetModel());
    EXPECT_EQ(1, CountOf(m_root.logText(), "Unknown Raven model number: \"999\""));
    EXPECT_EQ(1, CountOf(m_root.logText(), "Couldn't enable VR driver, error code = 9"));
    ASSERT_EQ(1u, m_driver->Boxes().size());
    EXPECT_EQ("Raven \nUnable to connect to device", m_driver->Boxes()[0]);
}

TEST_F(RavenDriverTest, StopSendsZeroRatesThenClosesTheLine)
{
    Connect();
    m_persona.ClearReceived();
    EXPECT_TRUE(m_driver->Stop());
    ASSERT_TRUE(WaitUntil([&] { return !m_persona.Received().empty(); }, 5000));
    EXPECT_EQ(Bytes("$R,RC,00\r\n"), m_persona.Received()[0].bytes); // 130 becomes 0, one decimal
    EXPECT_TRUE(WaitUntil([&] { return !m_port->IsOpen(); }, 5000));
    EXPECT_FALSE(LineRecord().rts);
    EXPECT_EQ(-1, m_driver->GetModel());
    int n = 0;
    EXPECT_EQ(101, m_driver->GetNumberBoomSections(&n));
}

TEST_F(RavenDriverTest, TheControllerManagerRunsTheDriverMadeByTheServices)
{
    CControllerManager* manager = CSystem::getControllerManager();
    m_driver.reset();
    CLegacyVRProcessor* driver = RateControlServices::MakeDriver(QStringLiteral("Raven"), m_port);
    ASSERT_NE(nullptr, driver);
    EXPECT_EQ("Raven", driver->GetName());
    driver->SetPublisher([](const std::shared_ptr<SThreadedMessage>&) {});
    manager->AddController(driver); // the manager owns it now
    manager->StartThread();
    ASSERT_TRUE(WaitUntil([&] { return driver->IsConnected(); }, 5000));
    driver->SetTargetRate(12.0);
    // The manager's thread may still be finishing the enable step when the
    // clock moves on, and the driver alternates rate commands with requests:
    // a poll period at a time, each once the previous line has gone out. On
    // a loaded machine the thread may miss a step's wait, so the clock goes
    // on until the command is out (a dozen periods at most: three would do).
    const auto commandSent = [&] { return !m_persona.Starting("$R,RC,120\r\n").empty(); };
    for (int i = 0; i < 12 && !commandSent(); ++i) {
        const std::size_t before = m_persona.Received().size();
        m_clock.Advance(CVRRaven::kPollMs);
        WaitUntil([&] { return m_persona.Received().size() > before || commandSent(); }, 2000);
    }
    ASSERT_TRUE(WaitUntil(commandSent, 5000));
    manager->Stop();
    EXPECT_TRUE(WaitUntil([&] { return !m_port->IsOpen(); }, 5000));
    EXPECT_EQ(nullptr, m_port->GetDataReceiver());
}

// The parser and the rate command without a port.
class RavenParserTest : public ::testing::Test
{
protected:
    int Feed(const Bytes& bytes) { return m_driver.ParseBytes(bytes.data(), static_cast<int>(bytes.size())); }

    LoggedTempRoot m_root{8};
    CTestPortClock m_clock;
    CVRRaven m_driver{nullptr};
};

TEST_F(RavenParserTest, LinesAreCheckedAndReadByTheirModel)
{
    struct Case {
        const char* name;
        Bytes first; // a line that sets the model (empty: none)
        Bytes line;
        int result;
        float rate0;
        float rate1;
    };
    const Case cases[] = {
        {"five products", "", kRates014, 0, 12.5f, 3.0f},
        {"048 reads its first value only", "", "$R048x,AR,7.5,99\r\n", 0, 7.5f, -1.0f},
        {"one product, two values", "", "$R035x,AR,7,8\r\n", 0, 7.0f, 8.0f},
        {"one product, three values", kRates035, "$R035x,AR,7,8,9\r\n", 8, 13.0f, -1.0f},
        {"six values for five products", kRates014, "$R014x,AR,1,2,3,4,5,6\r\n", 8, 12.5f, 3.0f},
        {"a letter in a value", kRates035, "$R035x,AR,1x.5\r\n", 666, 13.0f, -1.0f},
        {"short", kRates035, "$R035\r\n", 8, 13.0f, -1.0f},
        {"bad separator", kRates035, "$R035x;AR,1\r\n", 8, 13.0f, -1.0f},
        {"unknown type", kRates035, "$R035x,ZZ,1\r\n", 0, 13.0f, -1.0f},
        {"a C3 line", kRates035, "$R035x,C3,1,2\r\n", 0, 13.0f, -1.0f},
        {"a short C3 line", kRates035, "$R035x,C3\r\n", 8, 13.0f, -1.0f},
        {"question marks are a model", "", "$R???x,AR,4\r\n", 0, 4.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_driver.DisableVRDriver(); // forgets the model
        if (!c.first.empty()) {
            ASSERT_EQ(0, Feed(c.first));
        }
        EXPECT_EQ(c.result, Feed(c.line));
        EXPECT_FLOAT_EQ(c.rate0, m_driver.GetActualRate(0));
        EXPECT_FLOAT_EQ(c.rate1, m_driver.GetActualRate(1));
    }
}

TEST_F(RavenParserTest, TheSwitchesComeFromEveryStatusLineAndTheLayoutFromTheFirst)
{
    ASSERT_EQ(0, Feed(kStatus035));
    int n = 0;
    ASSERT_EQ(0, m_driver.GetNumberBoomSections(&n));
    EXPECT_EQ(2, n);
    int on = 0;
    m_driver.GetBoomSectionState(0, &on);
    EXPECT_EQ(1, on);
    // A second line: new switches, the layout kept.
    ASSERT_EQ(0, Feed("$R035x,C1," + Hex({0x82, 0x2C, 0x80, 0x2C}) + "50,0,0,\r\n"));
    m_driver.GetBoomSectionState(0, &on);
    EXPECT_EQ(0, on);
    m_driver.GetBoomSectionState(1, &on);
    EXPECT_EQ(1, on);
    ASSERT_EQ(0, m_driver.GetNumberBoomSections(&n));
    EXPECT_EQ(2, n);
    // Status bytes without bit 7, or without their ',': bad.
    EXPECT_EQ(8, Feed("$R035x,C1," + Hex({0x05, 0x2C, 0x80, 0x2C}) + "1,1,1,\r\n"));
    EXPECT_EQ(8, Feed("$R035x,C1," + Hex({0x85, 0x2D, 0x80, 0x2C}) + "1,1,1,\r\n"));
    EXPECT_EQ(8, Feed("$R035x,C1," + Hex({0x85}) + "\r\n"));
}

TEST_F(RavenParserTest, AStatusLineWithTooFewOrBadWidthsIsRefused)
{
    EXPECT_EQ(666, Feed("$R035x,C1," + Hex({0x85, 0x2C, 0x80, 0x2C}) + "100,100\r\n"));
    EXPECT_EQ(666, Feed("$R035x,C1," + Hex({0x85, 0x2C, 0x80, 0x2C}) + "100,1z0,0,\r\n"));
    EXPECT_EQ(8, Feed("$R035x,C1," + Hex({0x85, 0x2C, 0x80, 0x2C}) + "123456,1,1,\r\n"));
    int n = 0;
    EXPECT_EQ(101, m_driver.GetNumberBoomSections(&n));
}

TEST_F(RavenParserTest, LongLinesAreDroppedAndSplitLinesJoined)
{
    Bytes noEnd = "$" + Bytes(CVRRaven::kLineSize - 1, 'A');
    EXPECT_EQ(8, Feed(noEnd + kRates035));
    EXPECT_EQ(-1, m_driver.GetModel()); // the line after it went with the queue
    // A line in pieces: nothing yet, then the line.
    EXPECT_EQ(30, Feed("noise$R035x,A"));
    EXPECT_EQ(0, Feed("R,13.0\r"+ Bytes("\n")));
    EXPECT_FLOAT_EQ(13.0f, m_driver.GetActualRate(0));
    EXPECT_EQ(30, Feed("no line here"));
}

TEST_F(RavenParserTest, TheRateCommandWritesEachFieldWithItsDecimals)
{
    ASSERT_EQ(0, Feed(kRates014));
    ASSERT_EQ(0, Feed(kStatus014));
    struct Case {
        double targets[5];
        const char* command;
    };
    const Case cases[] = {
        {{12.5, -1.0, 0.05, 0.0, 7.0}, "$R,RC,125,,005,0,7\r\n"},
        {{0.0, 0.0, 0.0, 0.0, 0.0}, "$R,RC,00,0,000,0,0\r\n"},
        {{5000.0, 20000.0, 1.0, 10.0, 1234.0}, "$R,RC,9999,9999,100,10,1234\r\n"},
        {{-1.0, -1.0, -1.0, -1.0, -1.0}, "$R,RC,,,,,\r\n"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(0, m_driver.SetChannelTargetRate(i, static_cast<float>(c.targets[i])));
        char out[CVRRaven::kCommandSize];
        const int length = m_driver.BuildRateCommand(out);
        EXPECT_EQ(Bytes(c.command), Bytes(out, static_cast<std::size_t>(length > 0 ? length : 0)));
    }
    // Models 114 and 117 go up to 99999.
    m_driver.DisableVRDriver();
    ASSERT_EQ(0, Feed("$R114x,AR,1.5,2\r\n"));
    ASSERT_EQ(0, Feed("$R114x,C1," + Hex({0x81, 0x2C, 0x80, 0x2C, 0x80, 0x2C}) + "1,1,1,1,1,1,1,1,1,1,\r\n"));
    // Products the AR line left out have no decimals known: whole units,
    // never a negative multiplier.
    const double targets[] = {123456.0, 54321.0, 2.4, 3.6, 0.0};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(0, m_driver.SetChannelTargetRate(i, static_cast<float>(targets[i])));
    char out[CVRRaven::kCommandSize];
    const int length = m_driver.BuildRateCommand(out);
    EXPECT_EQ(Bytes("$R,RC,99999,54321,2,4,0\r\n"), Bytes(out, static_cast<std::size_t>(length > 0 ? length : 0)));
}

TEST_F(RavenParserTest, NothingIsSentBeforeAModelIsKnown)
{
    char out[CVRRaven::kCommandSize];
    EXPECT_EQ(0, m_driver.BuildRateCommand(out));
    EXPECT_EQ(3, m_driver.SetChannelTargetRate(0, 1.0f));
    float rate = 0.0f;
    EXPECT_EQ(3, m_driver.GetChannelRate(0, &rate, 0));
    EXPECT_EQ(100, m_driver.GetChannelRate(0, &rate, 1));
    EXPECT_EQ(2, m_driver.GetChannelRate(0, nullptr, 0));
}
