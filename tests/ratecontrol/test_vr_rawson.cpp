// The Rawson and New Leader driver against a simulated drive controller on
// a pseudo-terminal, and its status bytes and step arithmetic on their own.

#include "RawsonPersona.h"
#include "SerialDriverRig.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/SubscriberThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/RateControlServices.h"
#include "ratecontrol/VRRawson.h"

#include <gtest/gtest.h>

#include <memory>

using namespace RawsonTest;
using RateTest::CountOf;

namespace {

class RawsonDriverTest : public RateTest::CSerialDriverTest<CVRRawson, CRawsonPersona>
{
protected:
    // The lead byte, its pause on the clock, the connect command and its answer.
    void Connect()
    {
        ASSERT_TRUE(m_driver->Start());
        ASSERT_TRUE(StepUntil([&] { return !m_persona.Values().empty(); }));
        for (int i = 0; i < 10; ++i)
            m_driver->Update();
        EXPECT_EQ(std::vector<int>{0x3F}, m_persona.Values()); // the command waits for the pause
        EXPECT_FALSE(m_driver->IsConnected());
        m_clock.Advance(CVRRawson::kLeadPauseMs);
        ASSERT_TRUE(StepUntil([&] { return m_driver->IsConnected(); }));
        EXPECT_TRUE(WaitUntil([&] { return m_persona.Values() == std::vector<int>{0x3F, 0x20}; }, 5000));
    }
    // One poll period on, then steps until the status of the command sent
    // has been read; the command.
    int Poll()
    {
        const std::size_t before = m_persona.Received().size();
        const int answers = m_persona.Answers();
        m_clock.Advance(CVRRawson::kPollMs);
        if (!StepUntil([&] { return m_persona.Received().size() > before && m_persona.Answers() > answers; }))
            return -1;
        // The answer crosses the line: read once it is there.
        const int command = m_persona.Values()[before];
        StepUntil([&] { return m_driver->GetActualRate() == ExpectedFor(command); }, 1000);
        return command;
    }
    float ExpectedFor(int command) const
    {
        const int status = CRawsonPersona::StatusFor(static_cast<std::uint8_t>(command));
        if (status & 0x20)
            return 0.0f;
        return 130.0f + static_cast<float>(16 - (status & 0x1F)) * 4.0f * 130.0f / 100.0f;
    }

};

} // namespace

TEST_F(RawsonDriverTest, ConnectsAt9600EightNoneOneBehindTheLeadByte)
{
    Connect();
    const auto record = LineRecord();
    EXPECT_TRUE(record.configured);
    EXPECT_EQ(9600, record.settings.baudRate);
    EXPECT_EQ(8, record.settings.dataBits);
    EXPECT_EQ('N', record.settings.parity);
    EXPECT_EQ(10, record.settings.stopBitsTenths);
    EXPECT_EQ(0, record.settings.flowControl);
    EXPECT_TRUE(record.rts);
    EXPECT_EQ("Rawson", m_driver->GetName());
    EXPECT_EQ(1, m_driver->GetChannelCount());
    EXPECT_EQ("Hydraulic Drive", m_driver->GetChannel(0).m_name);
    // The connect's answer: drive off at the nominal rate.
    EXPECT_FALSE(m_driver->IsDriveOn());
    EXPECT_FLOAT_EQ(0.0f, m_driver->GetActualRate());
    // The step of the +/- buttons and their limits: 4 % of 130.
    double max = 0.0, min = 0.0;
    EXPECT_NEAR(5.2, m_driver->GetRateLimits(&max, &min), 1e-5);
    EXPECT_NEAR(213.2, max, 1e-4);
    EXPECT_NEAR(52.0, min, 1e-4);
    EXPECT_TRUE(m_driver->Boxes().empty());
}

TEST_F(RawsonDriverTest, TargetsBecomeTheNearestStepAndTheStatusTheActualRate)
{
    struct Case {
        double target;
        int command;
        double actual;
        int section;
    };
    const Case cases[] = {
        {150.0, 0x0C, 150.8, 1}, {100.0, 0x16, 98.8, 1}, {1000.0, 0x00, 213.2, 1},
        {1.0, 0x1F, 52.0, 1},    {130.0, 0x10, 130.0, 1}, {0.0, 0x30, 0.0, 0},
        {150.0, 0x0C, 150.8, 1},
    };
    Connect();
    EXPECT_EQ(0x10, Poll()); // the display's default target, 130
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(0, m_driver->SetChannelTarget(0, c.target));
        EXPECT_EQ(c.command, Poll());
        ASSERT_TRUE(StepUntil([&] { return std::abs(m_driver->GetAppliedRate() - c.actual) < 1e-3; }));
        int on = -1;
        ASSERT_EQ(0, m_driver->GetBoomSectionState(0, &on));
        EXPECT_EQ(c.section, on);
        EXPECT_EQ(c.section, m_driver->GetSwitchMask());
    }
    EXPECT_EQ(3, m_driver->SetChannelTarget(1, 100.0));
    EXPECT_TRUE(m_driver->IsConnected());
    EXPECT_TRUE(m_driver->Boxes().empty());
}

TEST_F(RawsonDriverTest, AChangedCommandUnansweredFor200MsLosesTheContact)
{
    Connect();
    EXPECT_EQ(0x10, Poll());
    m_persona.silent = true;
    m_driver->SetChannelTarget(0, 150.0);
    const std::size_t before = m_persona.Received().size();
    m_clock.Advance(CVRRawson::kPollMs);
    ASSERT_TRUE(StepUntil([&] { return m_persona.Received().size() > before; }));
    m_clock.Advance(CVRRawson::kReplyTimeoutMs);
    m_driver->Update();
    EXPECT_TRUE(m_driver->IsConnected());
    m_clock.Advance(1);
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    ASSERT_EQ(1u, m_driver->Boxes().size());
    EXPECT_EQ("Rawson \nLost contact with device", m_driver->Boxes()[0]);
    EXPECT_EQ(1, CountOf(m_root.logText(), "PollDriver() returned error 31"));

    // The drive is turned off once the line has been quiet 250 ms, then the
    // driver connects again, behind a new lead byte.
    m_persona.silent = false;
    for (int i = 0; i < 10; ++i)
        m_driver->Update();
    // The commands sent so far: the last is the repeated 0x0C.
    ASSERT_TRUE(WaitUntil([&] { return m_persona.Values().size() >= before + 2; }, 5000));
    const std::size_t sent = m_persona.Values().size();
    EXPECT_EQ(0x0C, m_persona.Values().back());
    m_clock.Advance(CVRRawson::kQuietBeforeCloseMs);
    ASSERT_TRUE(StepUntil([&] { return m_persona.Values().size() >= sent + 2; }));
    auto after = [&] {
        const std::vector<int> all = m_persona.Values();
        return std::vector<int>(all.begin() + static_cast<long>(sent), all.end());
    };
    EXPECT_EQ((std::vector<int>{0x30, 0x3F}), after());
    m_clock.Advance(CVRRawson::kLeadPauseMs);
    ASSERT_TRUE(StepUntil([&] { return m_driver->IsConnected(); }));
    // (The answer to the "0" may have come in late and been taken for the
    // connect's: the connect is on its way all the same.)
    EXPECT_TRUE(WaitUntil([&] { return after() == std::vector<int>{0x30, 0x3F, 0x20}; }, 5000));
}

TEST_F(RawsonDriverTest, TwoSecondsOfSilenceWhileTheCommandIsSteadyLoseTheContact)
{
    Connect();
    EXPECT_EQ(0x10, Poll());
    m_persona.silent = true;
    m_persona.ClearReceived();
    for (int t = 100; t <= CVRRawson::kSilenceTimeoutMs; t += 100) {
        m_clock.Advance(100);
        m_driver->Update();
        ASSERT_TRUE(m_driver->IsConnected()) << t;
    }
    m_clock.Advance(1);
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
    EXPECT_EQ(1, CountOf(m_root.logText(), "PollDriver() returned error 31"));
    // Only the one command went out all along (and the "0" of the
    // disable after it): the silence was not provoked.
    ASSERT_TRUE(WaitUntil([&] { return m_persona.Values().size() >= 20; }, 5000));
    const std::vector<int> sent = m_persona.Values();
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(i + 1 == sent.size() && sent[i] == 0x30 ? 0x30 : 0x10, sent[i]) << i;
}

TEST_F(RawsonDriverTest, BytesWithBitsSixOrSevenAreRefused)
{
    Connect();
    EXPECT_EQ(0x10, Poll());
    m_persona.replaceWith = 0xCC;
    m_driver->SetChannelTarget(0, 150.0);
    const std::size_t before = m_persona.Received().size();
    m_clock.Advance(CVRRawson::kPollMs);
    ASSERT_TRUE(StepUntil([&] { return m_driver->GetRefusedCount() >= 1; }));
    EXPECT_EQ(0x0C, static_cast<std::uint8_t>(m_persona.Received()[before].bytes[0]));
    EXPECT_NEAR(130.0, m_driver->GetActualRate(), 1e-4);
    EXPECT_TRUE(m_driver->IsDriveOn());
    EXPECT_EQ(1, CountOf(m_root.logText(), "Rawson: byte 0xCC is no status byte, refused"));
    // A refused byte is no answer.
    m_clock.Advance(CVRRawson::kReplyTimeoutMs + 1);
    m_driver->Update();
    EXPECT_FALSE(m_driver->IsConnected());
}

TEST_F(RawsonDriverTest, StopTurnsTheDriveOffAndTheNextStartLeadsAgain)
{
    Connect();
    EXPECT_EQ(0x10, Poll());
    m_persona.ClearReceived();
    EXPECT_TRUE(m_driver->Stop());
    ASSERT_TRUE(WaitUntil([&] { return !m_persona.Values().empty(); }, 5000));
    EXPECT_EQ(std::vector<int>{0x30}, m_persona.Values());
    EXPECT_TRUE(WaitUntil([&] { return !m_port->IsOpen(); }, 5000));
    EXPECT_FALSE(LineRecord().rts);
    m_persona.ClearReceived();
    Connect();
}

TEST_F(RawsonDriverTest, TheServicesMakeBothNames)
{
    m_driver.reset();
    for (const char* name : {"Rawson", "New Leader"}) {
        std::unique_ptr<CLegacyVRProcessor> driver(RateControlServices::MakeDriver(QLatin1String(name), m_port));
        ASSERT_NE(nullptr, driver);
        EXPECT_EQ(QLatin1String(name), driver->GetName());
        EXPECT_FALSE(driver->IsSectionControlEnabled());
        EXPECT_TRUE(driver->HasLoggingSwitch());
    }
}

namespace {

class CBoxes : public CSubscriberThread
{
public:
    CBoxes() : CSubscriberThread(10, 10) { Subscribe(kMessageBoxMessage, false); }
    ~CBoxes() override { UnSubAll(); }
    QString GetName() override { return "CBoxes"; }
    std::vector<SThreadedMessagePtr> Take()
    {
        std::vector<SThreadedMessagePtr> all;
        SThreadedMessagePtr message;
        while (TakeMessage(message))
            all.push_back(message);
        return all;
    }
};

} // namespace

TEST_F(RawsonDriverTest, ANominalRateOfZeroBecomes130WithABox)
{
    m_driver.reset(); // one driver at a time: these are made with other settings
    g_pPreferences->m_defaultRate.Set(0.0);
    {
        CBoxes boxes;
        CVRRawson driver(m_port);
        EXPECT_TRUE(driver.NominalReplaced());
        EXPECT_FLOAT_EQ(130.0f, driver.GetNominalRate());
        // The driver's box (the system's own boxes, such as a port's, aside).
        const QString heading = QStringLiteral("Rawson VR Controller\n\nSetting Nominal Rate to 130");
        int found = 0;
        for (const SThreadedMessagePtr& m : boxes.Take()) {
            const auto* box = static_cast<const SMessageBoxDataMessage*>(m.get());
            if (box->m_pRequest && box->m_pRequest->m_Heading == heading) {
                ++found;
                EXPECT_EQ(3, box->m_pRequest->m_IconKind);
                EXPECT_TRUE(box->m_pRequest->m_Text.isEmpty());
            }
        }
        EXPECT_EQ(1, found);
        // The limits come from the setting itself.
        ASSERT_TRUE(driver.Start());
        double max = 1.0, min = 1.0;
        EXPECT_EQ(0.0, driver.GetRateLimits(&max, &min));
        EXPECT_EQ(0.0, max);
        EXPECT_EQ(0.0, min);
        // Steps are still taken around 130.
        EXPECT_EQ(0x0C, driver.CommandFor(150.0f));
        driver.Stop();
    }
}

TEST_F(RawsonDriverTest, TheStepSizeSettingChoosesThePercentage)
{
    m_driver.reset(); // one driver at a time: these are made with other settings
    struct Case {
        int setting;
        float percent;
        double step, max, min;
    };
    const Case cases[] = {
        {0, 2.0f, 2.6, 171.6, 91.0},
        {1, 4.0f, 5.2, 213.2, 52.0},
        {2, 6.6666665f, 8.6666667, 268.6666667, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        g_pPreferences->m_rawsonStepSize.Set(c.setting);
        CVRRawson driver(m_port);
        ASSERT_TRUE(driver.Start());
        EXPECT_FLOAT_EQ(c.percent, driver.GetStepPercent());
        double max = 0.0, min = 0.0;
        EXPECT_NEAR(c.step, driver.GetRateLimits(&max, &min), 1e-4);
        EXPECT_NEAR(c.max, max, 1e-3);
        EXPECT_NEAR(c.min, min, 1e-3);
        driver.Stop();
    }
}

TEST(RawsonParser, TheLastValidStatusByteCounts)
{
    LoggedTempRoot root{8};
    CTestPortClock clock;
    CVRRawson driver(nullptr);
    driver.Start();
    auto feed = [&](const std::string& bytes) {
        return driver.ParseBytes(bytes.data(), static_cast<int>(bytes.size()));
    };
    EXPECT_EQ(0, feed("\x10\x0C\x16"));
    EXPECT_NEAR(98.8f, driver.GetActualRate(), 1e-4);
    EXPECT_EQ(0, feed(std::string("\x0C\xC0\x80\x40", 4)));
    EXPECT_NEAR(150.8f, driver.GetActualRate(), 1e-4);
    EXPECT_EQ(3, driver.GetRefusedCount());
    EXPECT_EQ(30, feed("\xFF"));
    EXPECT_NEAR(150.8f, driver.GetActualRate(), 1e-4);
    EXPECT_EQ(0, feed("\x2C")); // bit 5: the drive is off
    EXPECT_FALSE(driver.IsDriveOn());
    EXPECT_FLOAT_EQ(0.0f, driver.GetActualRate());
    EXPECT_EQ(0, feed(std::string("\x00", 1)));
    EXPECT_NEAR(213.2f, driver.GetActualRate(), 1e-4);
    EXPECT_EQ(0, feed("\x1F"));
    EXPECT_NEAR(52.0f, driver.GetActualRate(), 1e-4);
    // Lead bytes: the complement of the step code with bit 5.
    EXPECT_EQ(0x3F, CVRRawson::LeadFor(0x20));
    EXPECT_EQ(0x2F, CVRRawson::LeadFor(0x30));
    EXPECT_EQ(0x33, CVRRawson::LeadFor(0x0C));
    driver.Stop();
}
