// The System plugin's logging control: the button, the lock bits and the
// texts a locked press shows, the programmatic switch, the remote log
// switch, field closing and the listeners across a stop and start.
#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/System/LoggingButton.h"
#include "plugins/System/SystemPlugin.h"

#include "GuiHarness.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <vector>

using namespace GuiHarness;

namespace {

// Each text belongs to one lock bit: loading to bit 0, remote to 1, rate to 2, engaged to 3 and
// monitor to 4. They are compared as whole strings, so a change of wording in the plugin has to be
// made here too.
const QString kLoadingText = "Can not log while loading existing coverage.";
const QString kRemoteText = "Logging cannot be controlled manually because a remote log switch is configured.";
const QString kRateText =
    "Logging cannot be controlled manually because there is a variable rate controller connected.";
const QString kEngagedText =
    "Logging cannot be controlled manually because Steerline 'Log When Engaged' is enabled.";
const QString kMonitorText =
    "While in Monitor Only mode, logging is controlled by the Implement Switch and reported average rate.";

// Keeps what it hears in its own list and, when given one, adds its id to a list shared between
// recorders. The shared list shows the order in which several listeners were called, which the
// separate lists cannot.
class CLoggingRecorder : public ISystemPluginListener
{
public:
    explicit CLoggingRecorder(std::vector<int>* order = nullptr, int id = 0) : m_order(order), m_id(id) {}
    void LoggingChanged(bool logging) override
    {
        heard.push_back(logging);
        if (m_order)
            m_order->push_back(m_id);
    }
    std::vector<bool> heard;

private:
    // Not owned and may be null; the list has to outlive the recorder.
    std::vector<int>* m_order;
    int m_id;
};

// A plugin of some type that does nothing but may be active.
class CIdlePlugin : public CPlugin
{
public:
    // The type number is what lets this plugin stand in for a real one, together with setActive.
    explicit CIdlePlugin(int type) : CPlugin("Idle", type, QPixmap()) {}
    void start() override {}
};

// The plugin here is a plain member that belongs to no manager, so a test that needs other plugins
// beside it builds its own manager and system plugin. The probe is created after the plugin and
// records both logging commands and message boxes.
class SystemPluginLoggingTest : public GuiTest
{
protected:
    // Logging command values (type 0) seen since the last call.
    std::vector<int> Commands()
    {
        // Waits for the messages already published to arrive, since reading earlier could miss
        // some. It is EXPECT and not ASSERT because a fatal assertion cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(probe.Flush(ScaledTimeoutMs(5000)));
        std::vector<int> values;
        for (const BusProbe::Received& r : probe.Of(kCoreUIMessage))
            values.push_back(r.subType);
        // Emptying the probe makes each call report only what came after the previous one; this
        // also drops any message boxes collected so far.
        probe.Clear();
        return values;
    }

    TempRoot root;
    CPreferences preferences;
    CSystemPlugin plugin;
    BusProbe probe{kCoreUIMessage, kMessageBoxMessage};
};

} // namespace

TEST_F(SystemPluginLoggingTest, ALockedPressRestoresTheButtonAndExplainsTheFirstReason)
{
    CLoggingRecorder listener;
    plugin.AddListener(&listener);
    CLoggingButton* button = plugin.loggingButton();
    ASSERT_NE(button, nullptr);
    struct SCase
    {
        unsigned int mask;
        bool loggingBefore;
        QString text;
    };
    // The lowest set bit that has a text decides: bits 0 and 3 give the loading text, bits 2 and 4
    // the rate text. Bit 7 has no text of its own, so alone it falls back to the remote one, but
    // bit 31 beside bit 4 gives way to the monitor text.
    const SCase cases[] = {
        {(1u << 0) | (1u << 3), false, kLoadingText},
        {(1u << 2) | (1u << 4), true, kRateText},
        {1u << 3, false, kEngagedText},
        {1u << 4, true, kMonitorText},
        {1u << 1, false, kRemoteText},
        {1u << 7, true, kRemoteText},
        {(1u << 31) | (1u << 4), false, kMonitorText},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << std::hex << c.mask);
        // Logging is set before the locks, then the command and the listener call it causes are
        // dropped, so whatever is found after the click comes from the click.
        plugin.SetLogging(c.loggingBefore);
        Commands();
        listener.heard.clear();
        for (int bit = 0; bit < 32; ++bit)
            if (c.mask & (1u << bit))
                plugin.SetLoggingLock(bit);
        ASSERT_EQ(plugin.GetLoggingLock(), c.mask);
        button->click();
        EXPECT_EQ(button->isOn(), c.loggingBefore) << "the button is put back";
        EXPECT_EQ(plugin.IsLogging(), c.loggingBefore);
        EXPECT_TRUE(listener.heard.empty());
        EXPECT_TRUE(Commands().empty()) << "no logging command";
        // Clears all 32 bits, including those never set, so the next case starts from an empty
        // lock.
        for (int bit = 0; bit < 32; ++bit)
            plugin.ClearLoggingLock(bit);
        EXPECT_EQ(plugin.GetLoggingLock(), 0u);
        // LockText works from the mask it is given, so it can be asked after the plugin's own lock
        // is cleared.
        EXPECT_EQ(CSystemPlugin::LockText(c.mask), c.text);
    }
}

TEST_F(SystemPluginLoggingTest, ALockedPressPostsOneWarningBoxWithTheReasonAsItsHeading)
{
    plugin.SetLoggingLock(CSystemPlugin::eLogWhenEngaged);
    probe.Clear();
    plugin.loggingButton()->click();
    ASSERT_TRUE(probe.WaitFor(kMessageBoxMessage, 0, 1, ScaledTimeoutMs(5000)));
    // The wait ends at the first box; the flush gives a second one time to arrive, so the count of
    // one below means something.
    ASSERT_TRUE(probe.Flush(ScaledTimeoutMs(5000)));
    const std::vector<BusProbe::Received> boxes = probe.Of(kMessageBoxMessage);
    ASSERT_EQ(boxes.size(), 1u);
    const auto* box = static_cast<const SMessageBoxDataMessage*>(boxes[0].message.get());
    ASSERT_NE(box->m_pRequest, nullptr);
    EXPECT_EQ(box->m_pRequest->m_IconKind, 2);
    // The reason goes into the heading and the body stays empty.
    EXPECT_EQ(box->m_pRequest->m_Heading, kEngagedText);
    EXPECT_TRUE(box->m_pRequest->m_Text.isEmpty());
    EXPECT_EQ(probe.Count(kCoreUIMessage), 0);
}

TEST_F(SystemPluginLoggingTest, SetLoggingAlwaysActsTellsListenersInOrderAndPublishes)
{
    std::vector<int> order;
    CLoggingRecorder first(&order, 1);
    CLoggingRecorder second(&order, 2);
    plugin.AddListener(&first);
    plugin.AddListener(&first); // once
    plugin.AddListener(&second);
    // Gives the layout sections to switch. The on mask is nevertheless -1, all bits set, and not 7
    // for the three sections.
    plugin.GetOwnLayout()->SetSectionCount(3);
    // Two locks are held during all the steps to show that SetLogging, unlike a press, does not
    // heed them.
    plugin.SetLoggingLock(CSystemPlugin::eLoadingCoverage);
    plugin.SetLoggingLock(CSystemPlugin::eRateControllerConnected);

    struct SStep
    {
        bool on;
        int command;
    };
    // Each state is set twice, because a call that changes nothing must still tell the listeners
    // and publish. Command 1 stands for on and 2 for off.
    const SStep steps[] = {{true, 1}, {true, 1}, {false, 2}, {false, 2}};
    for (const SStep& s : steps) {
        EXPECT_TRUE(plugin.SetLogging(s.on));
        EXPECT_EQ(plugin.IsLogging(), s.on);
        EXPECT_EQ(plugin.loggingButton()->isOn(), s.on);
        EXPECT_EQ(plugin.GetOwnLayout()->GetSectionOnMask(), s.on ? -1 : 0);
        EXPECT_EQ(Commands(), std::vector<int>{s.command});
    }
    EXPECT_EQ(first.heard, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(second.heard, first.heard);
    // Four steps with two listeners make eight calls, in the order the listeners were added; the
    // doubled AddListener of the first adds none.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2}));
    EXPECT_NE(plugin.GetLoggingLock(), 0u) << "the lock is untouched";

    // Unlocked, a press follows the button.
    plugin.ClearLoggingLock(CSystemPlugin::eLoadingCoverage);
    // Both locks have to go before a press takes effect, as any remaining bit would put the button
    // back.
    plugin.ClearLoggingLock(CSystemPlugin::eRateControllerConnected);
    plugin.loggingButton()->click();
    EXPECT_TRUE(plugin.IsLogging());
    EXPECT_EQ(Commands(), std::vector<int>{1});
    plugin.loggingButton()->click();
    EXPECT_FALSE(plugin.IsLogging());
    EXPECT_EQ(Commands(), std::vector<int>{2});
    // Four calls from the steps and two from the presses.
    EXPECT_EQ(first.heard.size(), 6u);
}

TEST_F(SystemPluginLoggingTest, EachListenerHearsAChangeOnceAcrossStopAndStartCycles)
{
    CLoggingRecorder listener;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        plugin.start();
        // Has to be repeated in every round because stop empties the listener list.
        plugin.AddListener(&listener); // as a plugin's start does
        EXPECT_EQ(plugin.ListenerCount(), 1);
        // Drops anything heard during the start, so the count below covers the one SetLogging
        // call.
        listener.heard.clear();
        plugin.SetLogging(round % 2 == 0);
        EXPECT_EQ(listener.heard.size(), 1u);
        plugin.stop();
        EXPECT_EQ(plugin.ListenerCount(), 0);
    }
    listener.heard.clear();
    plugin.SetLogging(true);
    EXPECT_TRUE(listener.heard.empty()) << "a stop forgets the listeners";
}

TEST_F(SystemPluginLoggingTest, TheRemoteSwitchRulesOnlyWithoutARateOrProductController)
{
    CPluginManager manager;
    // Has its own manager, through which the system plugin can find the rate plugin.
    auto* system = new CSystemPlugin();
    manager.addPlugin(system);
    auto* rate = new CIdlePlugin(CSystemPlugin::kSerialRatePlugin);
    manager.addPlugin(rate);

    struct SCase
    {
        int remoteType;
        bool rateActive;
        bool remoteSwitch;
    };
    // Type 0 means no remote switch. Types 1 and 2 give one, but only while the rate plugin is
    // inactive: {2, false} has it and {2, true} does not.
    const SCase cases[] = {{0, false, false}, {1, true, false}, {1, false, true}, {2, false, true}, {2, true, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.remoteType << " rate " << c.rateActive);
        // The preference and the rate plugin's state are set before fieldOpened, after which the
        // switch and its lock bit must agree with them.
        preferences.m_remoteLoggingType.Set(c.remoteType);
        rate->setActive(c.rateActive);
        system->fieldOpened();
        EXPECT_EQ(system->HasRemoteSwitch(), c.remoteSwitch);
        EXPECT_EQ((system->GetLoggingLock() & (1u << CSystemPlugin::eRemoteLogSwitch)) != 0, c.remoteSwitch);
        // Starts from off, so logging found on afterwards can only come from the event. Where the
        // remote switch rules, the event turns logging on although its own lock bit is set.
        system->SetLogging(false);
        system->OnHardwareEvent(SHardwareEvent{CSystemPlugin::kRemoteLogOn});
        EXPECT_EQ(system->IsLogging(), c.remoteSwitch);
        system->OnHardwareEvent(SHardwareEvent{17});
        EXPECT_EQ(system->IsLogging(), c.remoteSwitch) << "other events change nothing";
        system->OnHardwareEvent(SHardwareEvent{CSystemPlugin::kRemoteLogOff});
        EXPECT_FALSE(system->IsLogging());
        // Closing the field releases the remote lock bit, so the next case opens without it.
        system->fieldClosing();
        EXPECT_EQ(system->GetLoggingLock() & (1u << CSystemPlugin::eRemoteLogSwitch), 0u);
    }
}

TEST_F(SystemPluginLoggingTest, ClosingAFieldSwitchesLoggingOffAndPublishesOffEvenWhenItWasOff)
{
    for (bool loggingBefore : {true, false}) {
        SCOPED_TRACE(loggingBefore);
        plugin.SetLogging(loggingBefore);
        // Drops the command from SetLogging, leaving only what closing the field publishes: a
        // single off command in both cases.
        Commands();
        plugin.fieldClosing();
        EXPECT_FALSE(plugin.IsLogging());
        EXPECT_FALSE(plugin.loggingButton()->isOn());
        EXPECT_EQ(Commands(), std::vector<int>{2});
    }
}

TEST_F(SystemPluginLoggingTest, ThemeKindsStartWithOverlapHeightQualityAndVariety)
{
    // The range runs past the kinds at both ends; -1 and 6 must read as disabled.
    for (int kind = -1; kind <= 6; ++kind)
        EXPECT_EQ(plugin.IsThemeKindEnabled(kind), kind == 0 || kind == 1 || kind == 2 || kind == 5) << kind;
    plugin.EnableThemeKind(3, true);
    plugin.EnableThemeKind(9, true); // no such kind: nothing
    EXPECT_TRUE(plugin.IsThemeKindEnabled(3));
    EXPECT_FALSE(plugin.IsThemeKindEnabled(4));
    EXPECT_FALSE(plugin.IsThemeKindEnabled(9));
}
