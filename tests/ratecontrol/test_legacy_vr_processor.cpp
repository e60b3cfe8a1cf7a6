// The serial processor's cycle against a scripted driver, stepped by the
// test on a port clock it moves itself: enabling every second (at once
// after "still working"), the error boxes and when they come, losing and
// regaining contact, choosing the active channel, the section events and
// the logging switch.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "ratecontrol/LegacyVRProcessor.h"
#include "core/Operations/SectionStatusEvent.h"
#include "RateTestSupport.h"
#include "TempRoot.h"
#include "TestPortClock.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using RateTest::CountOf;

namespace {

// Scripts a fake rate driver and steps the real CLegacyVRProcessor cycle with it, so timing, error
// boxes, channel choice and section events can be checked without hardware. CScriptedDriver
// answers the processor's calls from its public fields and counts or records what it is asked to
// do. The fixture owns the port and the clock: Make starts a driver, Step calls Update, and time
// moves when a test advances m_clock. After Start, the first step makes an enable attempt and
// polling follows once that succeeds, so scripts must be set between Make and the step that uses
// them.
class CScriptedDriver : public CLegacyVRProcessor
{
public:
    explicit CScriptedDriver(CPortThread* port) : CLegacyVRProcessor(port)
    {
        // Attached in the constructor body, when the members are already built, so that boxes and
        // hardware events are captured from before Start.
        published.Attach(*this);
    }

    // Scripts: results taken in order, then the default.
    std::deque<int> enableResults;
    // Returned whenever enableResults is empty. A test that sets no script therefore connects on
    // its first step.
    int enableDefault = eVROk;
    std::deque<int> pollResults;
    // Busy means no fresh data, so a connected driver that is stepped without a poll script posts
    // no section event and adds no volume.
    int pollDefault = eVRBusy;
    int channelCount = 4;
    std::vector<int> types{1, 2, 3, 4};
    std::vector<std::string> names{"Liquid", "Granular", "Seed", "Anhydrous"};
    bool hasSections = true;
    int switchState = 1;
    bool hasLoggingSwitch = false;
    bool loggingSwitch = false;

    // What the processor did.
    int enableCalls = 0;
    int disableCalls = 0;
    int pollCalls = 0;
    int stopCalls = 0;
    std::vector<int> eventMasks;
    std::vector<std::pair<int, float>> targets;
    RateTest::CPublished published;
    std::vector<QString> Boxes() { return published.Boxes(); }
    std::vector<int> HardwareEvents() { return published.HardwareEvents(); }

    QString GetName() override { return QStringLiteral("Scripted VRC"); }
    bool Start() override
    {
        StartCycle();
        // These limits come back through GetRateLimits, where the target test expects 500 and 0.
        m_maxRate.store(500.0f);
        m_minRate.store(0.0f);
        return true;
    }
    bool Stop() override
    {
        // Lets the channel test tell that the processor itself stopped the driver after an invalid
        // active channel. Stop also raises disableCalls, through DisableVRDriver.
        ++stopCalls;
        StopCycle();
        return DisableVRDriver() == eVROk;
    }
    bool HasLoggingSwitch() override { return hasLoggingSwitch; }
    bool IsLoggingSwitchOn() override { return loggingSwitch; }
    void PostEvent(QEvent* event) override
    {
        // The cast is unchecked: it relies on section status events being the kind posted here.
        // The event is owned by this override once passed in, so the mask is copied out before the
        // delete.
        eventMasks.push_back(static_cast<CSectionStatusEvent*>(event)->GetOnMask());
        delete event;
    }

    int ProcessReceivedData() override { return eVRBusy; }
    int EnableVRDriver() override
    {
        ++enableCalls;
        return Take(enableResults, enableDefault);
    }
    int DisableVRDriver() override
    {
        ++disableCalls;
        return eVROk;
    }
    int GetPollRate(int* ms) override
    {
        *ms = 100;
        return eVROk;
    }
    int GetTimeoutPeriod(int*) override { return eVRNotSupported; }
    // Ignores its argument and takes one script entry a call, so the n-th poll gets the n-th
    // result until the script runs out.
    int PollDriver(int) override
    {
        ++pollCalls;
        return Take(pollResults, pollDefault);
    }
    int SetVehicleSpeed(float) override { return eVRNotSupported; }
    int GetNumberChannels(int* n) override
    {
        *n = channelCount;
        return eVROk;
    }
    int GetChannelMode(int, int*) override { return eVRNotSupported; }
    // Channels beyond the table get type 9, which keeps a channelCount larger than the table from
    // reading past its end.
    int GetStandardChannelType(int channel, int* type) override
    {
        *type = channel < static_cast<int>(types.size()) ? types[static_cast<std::size_t>(channel)] : 9;
        return eVROk;
    }
    // The pointer handed out belongs to the names vector, so it holds only until that string is
    // changed or destroyed.
    int GetChannelName(int channel, const char** name) override
    {
        *name = channel < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(channel)].c_str() : "Extra";
        return eVROk;
    }
    // The section event test expects this code to be shown as "L/Ha".
    int GetChannelUnits(int, int* code) override
    {
        *code = 2;
        return eVROk;
    }
    // Together with CanSetTargetRate this describes a driver that accepts a target but reports
    // none back. Accepted targets are kept in the order they arrive.
    bool ReportsTargetRate() override { return false; }
    bool CanSetTargetRate() override { return true; }
    int SetChannelTargetRate(int channel, float rate) override
    {
        targets.emplace_back(channel, rate);
        return eVROk;
    }
    // Kind 0 has a value; other kinds fail and leave the output untouched. That is why the tests
    // see an applied rate of 42 but 1e308 for the flow.
    int GetChannelRate(int, float* value, int kind) override
    {
        if (kind != 0)
            return eVRNoValue2;
        *value = 42.0f;
        return eVROk;
    }
    // An increment, not a total: two fresh polls at 0.5 each make the processor's applied volume
    // 1.0.
    int GetChannelVolumeIncrement(int, float* volume) override
    {
        *volume = 0.5f;
        return eVROk;
    }
    // With hasSections false the count is refused rather than given as zero, which is the case in
    // which no section event may be posted.
    int GetNumberBoomSections(int* n) override
    {
        if (!hasSections)
            return eVRNotSupported;
        *n = 1;
        return eVROk;
    }
    int GetBoomSectionWidth(int, float*) override { return eVRNotSupported; }
    int GetBoomSectionState(int, int* on) override
    {
        *on = switchState;
        return eVROk;
    }
    int GetActiveBoomWidth(float, float* width) override
    {
        *width = switchState ? 12.0f : 0.0f;
        return eVROk;
    }
    int GetActiveBoomOffset(float, float*) override { return eVRNotSupported; }
    int GetControllerTargetRate(float*) override { return eVRNotSupported; }
    int GetControllerReading(float*) override { return eVRNotSupported; }
    int GetBaudRate(int*) override { return eVRNotSupported; }
    int CheckControllerData() override { return eVRNotSupported; }

private:
    // Consumes the script from the front. With {busy, busy, ok} three calls return those in turn
    // and a fourth returns the fallback.
    static int Take(std::deque<int>& script, int fallback)
    {
        if (script.empty())
            return fallback;
        const int r = script.front();
        script.pop_front();
        return r;
    }
};

class LegacyVRProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override { CSystem::create(); }
    void TearDown() override { CSystem::destroy(); }

    // Starts the driver but does not step it, so a test can still change results, types or the
    // channel count before the first enable attempt. The port is a fixture member and outlives the
    // returned driver.
    std::unique_ptr<CScriptedDriver> Make()
    {
        auto driver = std::make_unique<CScriptedDriver>(&m_port);
        driver->Start();
        return driver;
    }
    // Steps the driver n times at the present clock.
    static void Step(CScriptedDriver& driver, int n = 1)
    {
        // The clock stands still here, so repeated steps show what the processor does without
        // waiting for time to pass.
        for (int i = 0; i < n; ++i)
            driver.Update();
    }

    LoggedTempRoot m_root{8};
    CTestPortClock m_clock;
    CPortThread m_port{1};
};

} // namespace

TEST_F(LegacyVRProcessorTest, NothingHappensBeforeStart)
{
    CScriptedDriver driver(&m_port);
    driver.Update();
    EXPECT_EQ(0, driver.enableCalls);
    EXPECT_FALSE(driver.IsConnected());
    // The constructor alone registers the driver as the port's receiver; Start is not needed for
    // that.
    EXPECT_EQ(&driver, m_port.GetDataReceiver());
}

TEST_F(LegacyVRProcessorTest, FailedEnablesAreRetriedEverySecondAndReportedOnceAtTheSecond)
{
    auto driver = Make();
    driver->enableDefault = eVRPortFailed;
    Step(*driver, 3); // the first attempt comes at once, then none for a second
    EXPECT_EQ(1, driver->enableCalls);
    EXPECT_TRUE(driver->Boxes().empty()); // the first failure is silent
    EXPECT_EQ(2, driver->GetEnableState());

    // One millisecond short of the second must not retry; the next one must. This pins the
    // interval at exactly 1000 ms.
    m_clock.Advance(999);
    Step(*driver);
    EXPECT_EQ(1, driver->enableCalls);
    m_clock.Advance(1);
    Step(*driver);
    EXPECT_EQ(2, driver->enableCalls);
    ASSERT_EQ(1u, driver->Boxes().size());
    EXPECT_EQ("Scripted VRC \nUnable to connect to device", driver->Boxes()[0]);

    // Five more seconds with two steps in each give one attempt a second, 2 + 5 = 7, while the box
    // and the log line stay at one.
    for (int i = 0; i < 5; ++i) {
        m_clock.Advance(1000);
        Step(*driver, 2);
    }
    EXPECT_EQ(7, driver->enableCalls);
    EXPECT_EQ(1u, driver->Boxes().size());
    EXPECT_EQ(1, CountOf(m_root.logText(), "Couldn't enable VR driver, error code = 21"));
    EXPECT_FALSE(driver->IsConnected());
}

TEST_F(LegacyVRProcessorTest, StillWorkingIsCalledAgainAtTheNextStep)
{
    auto driver = Make();
    // Three steps with no clock movement use up all three results, so a busy answer must not start
    // the one-second wait that a failure does.
    driver->enableResults = {eVRBusy, eVRBusy, eVROk};
    Step(*driver, 3);
    EXPECT_EQ(3, driver->enableCalls);
    EXPECT_TRUE(driver->IsConnected());
    EXPECT_TRUE(driver->Boxes().empty());
    // The display's default target goes to channel 0 on enabling.
    ASSERT_EQ(1u, driver->targets.size());
    EXPECT_EQ(0, driver->targets[0].first);
    EXPECT_FLOAT_EQ(130.0f, driver->targets[0].second);
    EXPECT_EQ(100, driver->GetPollPeriod());
}

TEST_F(LegacyVRProcessorTest, LostContactIsReportedOnceAndRetriedAtOnceThenEveryHalfSecond)
{
    // Each code gets a new driver, but the clock and the log carry on from one pass to the next,
    // which is why the log is counted after the loop.
    for (const int code : {31, 32, 666}) {
        SCOPED_TRACE(code);
        auto driver = Make();
        Step(*driver); // enabled
        ASSERT_TRUE(driver->IsConnected());
        // The first of the two polls succeeds and the second loses contact, so the loss strikes a
        // driver that was already delivering data.
        driver->pollResults = {eVROk, code};
        driver->enableDefault = eVRPortFailed;
        Step(*driver, 2);
        EXPECT_FALSE(driver->IsConnected());
        EXPECT_TRUE(driver->HasLostContact());
        EXPECT_EQ(1, driver->disableCalls);
        ASSERT_EQ(1u, driver->Boxes().size());
        EXPECT_EQ("Scripted VRC \nLost contact with device", driver->Boxes()[0]);
        EXPECT_EQ(1, driver->enableCalls);

        Step(*driver); // at once
        EXPECT_EQ(2, driver->enableCalls);
        m_clock.Advance(499);
        Step(*driver);
        EXPECT_EQ(2, driver->enableCalls);
        m_clock.Advance(1);
        Step(*driver);
        EXPECT_EQ(3, driver->enableCalls);
        // Four more half seconds take the count from 3 to 7, six of them failed retries after the
        // loss.
        for (int i = 0; i < 4; ++i) {
            m_clock.Advance(500);
            Step(*driver);
        }
        EXPECT_EQ(7, driver->enableCalls);
        EXPECT_EQ(1u, driver->Boxes().size()); // no box for the failed retries
        // After a loss the flow reads zero, whereas the applied rate goes to 1e308, the value also
        // seen when a driver reports no flow.
        EXPECT_EQ(0.0, driver->GetFlowRate());
        EXPECT_EQ(1e308, driver->GetAppliedRate());

        driver->enableDefault = eVROk;
        m_clock.Advance(500);
        Step(*driver);
        EXPECT_TRUE(driver->IsConnected());
        EXPECT_FALSE(driver->HasLostContact());
    }
    // Each loss logs its failed retries once, not once a retry.
    EXPECT_EQ(3, CountOf(m_root.logText(), "Couldn't enable VR driver again after lost contact"));
}

TEST_F(LegacyVRProcessorTest, TheActiveChannelIsChosenByTypeNameOrInitial)
{
    struct Case {
        const char* name;
        std::vector<int> types;
        int expected; // -1: none, reported
    };
    // A number is matched against the channel type, not its position: "1" with types {3, 2, 1, 4}
    // gives index 2. Names match whole and in any case, or by a single initial, so "a" finds
    // "Anhydrous" but "Gran" finds nothing.
    const Case cases[] = {
        {"2", {1, 2, 3, 4}, 1},  {"1", {3, 2, 1, 4}, 2},  {"liquid", {1, 2, 3, 4}, 0},
        {"SEED", {1, 2, 3, 4}, 2}, {"a", {1, 2, 3, 4}, 3}, {"g", {1, 2, 3, 4}, 1},
        {"12", {1, 2, 3, 4}, -1}, {"Gran", {1, 2, 3, 4}, -1}, {"", {1, 2, 3, 4}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the driver is stepped, because the active channel is chosen when enabling
        // succeeds.
        g_pPreferences->m_activeChannelName.Set(std::string(c.name));
        auto driver = Make();
        driver->types = c.types;
        Step(*driver);
        EXPECT_EQ(c.expected, driver->GetActiveChannelIndex());
        if (c.expected < 0) {
            ASSERT_EQ(1u, driver->Boxes().size());
            EXPECT_EQ("Scripted VRC \nInvalid active channel", driver->Boxes()[0]);
            EXPECT_EQ(1, driver->stopCalls);
            EXPECT_FALSE(driver->IsRunning());
        } else {
            EXPECT_TRUE(driver->Boxes().empty());
            EXPECT_TRUE(driver->IsRunning());
        }
    }
}

TEST_F(LegacyVRProcessorTest, AtMostTenChannelsAreLoaded)
{
    auto driver = Make();
    driver->channelCount = 12;
    Step(*driver);
    EXPECT_EQ(10, driver->GetChannelCount());
    // Index 9 is the last channel kept and lies past the four scripted names, hence the fallback
    // name.
    EXPECT_EQ("Extra", driver->GetChannel(9).m_name);
    EXPECT_EQ(9, driver->GetChannel(9).m_channel);
}

TEST_F(LegacyVRProcessorTest, EachFreshPollPostsOneSectionEventAndUpdatesTheChannels)
{
    auto driver = Make();
    Step(*driver);
    // The two steps that follow take the fresh result and the busy one, and just one event and one
    // volume increment result. The last entry is left for the step after the switch goes off.
    driver->pollResults = {eVROk, eVRBusy, eVROk};
    driver->switchState = 1;
    Step(*driver, 2);
    ASSERT_EQ(1u, driver->eventMasks.size());
    EXPECT_TRUE(driver->IsAnySectionOn());
    EXPECT_EQ(1, driver->GetAppliedSectionMask());
    EXPECT_EQ(42.0, driver->GetAppliedRate());
    EXPECT_EQ(0.5, driver->GetVolumeApplied());
    EXPECT_EQ(1e308, driver->GetFlowRate()); // no flow reported
    driver->switchState = 0;
    Step(*driver);
    EXPECT_EQ(2u, driver->eventMasks.size());
    EXPECT_FALSE(driver->IsAnySectionOn());
    EXPECT_EQ(1.0, driver->GetVolumeApplied()); // increments add up
    EXPECT_EQ("L/Ha", driver->GetRateUnitsText());
}

TEST_F(LegacyVRProcessorTest, ADriverWithoutSectionsPostsNoEvent)
{
    auto driver = Make();
    driver->hasSections = false;
    driver->pollDefault = eVROk;
    Step(*driver, 5);
    EXPECT_TRUE(driver->eventMasks.empty());
    // Of five steps the first enables and the other four poll. All four polls are fresh, so the
    // missing events are due to the missing sections.
    EXPECT_EQ(4, driver->pollCalls);
}

TEST_F(LegacyVRProcessorTest, TheDisplayTargetCarriesTheOffsetForADriverWithoutItsOwn)
{
    auto driver = Make();
    Step(*driver);
    driver->SetTargetRate(80.0);
    EXPECT_EQ(80.0, driver->GetTargetRate());
    driver->SetRateOffset(5.0);
    EXPECT_EQ(85.0, driver->GetTargetRate());
    // The offset is added to the effective target only, 80 + 5 = 85; the requested rate stays as
    // it was set.
    EXPECT_EQ(80.0, driver->GetRequestedRate());
    double max = 0.0, min = 0.0;
    EXPECT_EQ(1.0, driver->GetRateLimits(&max, &min));
    EXPECT_EQ(500.0, max);
    EXPECT_EQ(0.0, min);
}

TEST_F(LegacyVRProcessorTest, TheLoggingSwitchPublishesItsChangesAfterHalfASecond)
{
    auto driver = Make();
    driver->hasLoggingSwitch = true;
    Step(*driver);
    driver->loggingSwitch = true;
    Step(*driver);
    EXPECT_TRUE(driver->HardwareEvents().empty()); // within 500 ms of the start
    m_clock.Advance(501);
    Step(*driver);
    EXPECT_EQ(std::vector<int>{20}, driver->HardwareEvents());
    EXPECT_TRUE(driver->IsLoggingOn());
    driver->loggingSwitch = false;
    // Only 300 ms after the ON event the change to off is held back; 201 ms later, at 501 ms, it
    // is published. The switch must stay off until then.
    m_clock.Advance(300);
    Step(*driver);
    EXPECT_EQ(std::vector<int>{20}, driver->HardwareEvents());
    m_clock.Advance(201);
    Step(*driver, 3);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // Three steps still give a single 21, so an unchanged switch is not published again.
    EXPECT_EQ((std::vector<int>{20, 21}), driver->HardwareEvents());
    const std::string log = m_root.logText();
    EXPECT_EQ(1, CountOf(log, "Logging: ON"));
    EXPECT_EQ(1, CountOf(log, "Logging: OFF"));
}
