// The configuration screen against a host of fake plugins: the list, what
// Setup, Calibrate and Diagnostics offer with and without a field, the status
// text, the padlocks and the information slots after a plugin goes.
#include "RootWindowTestSupport.h"

#include "ConfigHostTestSupport.h"
#include "core/GUI/ConfigScreen.h"
#include "core/GUI/IdListItems.h"
#include "core/Preferences/PreferencesEntry.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

using namespace GuiHarness;

namespace {

// Gives each test three fake plugins, of types 0, 2 and 7, behind ConfigHost, and a screen that
// does not exist until Show() is called. Tests set services and host first and then call Show(),
// so the screen meets that state from the start.
class ConfigScreenTest : public RootWindowFixture
{
protected:
    void SetUp() override
    {
        RootWindowFixture::SetUp();
        InstallPictures({"padlock_05.png"});
        // Only plugin 2 gets sub-pages here: its argument 2 gives pages 1 and 2 below page 0. A
        // test that needs another plugin or page adds it before Show().
        host.Add(0, SFakePlugin());
        host.Add(2, SFakePlugin(2));
        host.Add(7, SFakePlugin());
        ConfigHost::Install(&host);
    }
    void TearDown() override
    {
        // The screen goes first: its timer and slots ask the installed host, so none of them may
        // be left when the host is taken away.
        screen.reset();
        ConfigHost::Install(nullptr);
        RootWindowFixture::TearDown();
    }

    // Must come before Choose() or any use of screen, which is null until then.
    CConfigScreen& Show()
    {
        screen = std::make_unique<CConfigScreen>(nullptr);
        ShowFrameless(screen.get());
        return *screen;
    }
    // Selects the entry and lets the screen follow.
    void Choose(int type, int page)
    {
        // A failed assertion leaves only this helper and not the calling test, so the message
        // names the entry that could not be selected.
        ASSERT_TRUE(screen->Select(type, page)) << type << "/" << page;
        // Calling the slot directly brings the buttons and the status text up to date before
        // Choose() returns, without waiting for the refresh timer.
        screen->onPluginSelect();
    }

    ScopedConfiguration configuration;
    CPreferences preferences;
    // ConfigHost is given this object's address. Being declared before screen, it is also
    // destroyed after it.
    CFakeHost host;
    std::unique_ptr<CConfigScreen> screen;
};

} // namespace

TEST_F(ConfigScreenTest, ListsTheActivePluginsWithTheLastSubPageFirst)
{
    CConfigScreen& config = Show();
    QTreeWidget* list = config.GetPluginList();
    EXPECT_EQ(list->geometry(), QRect(48, 118, 352, 346));
    EXPECT_TRUE(list->isHeaderHidden());
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // Row 1 is plugin 2, as the types 0, 2 and 7 are listed in that order. Its children run
    // backwards: page 2 is child 0 and page 1 is child 1.
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Plugin 2 page 0");
    ASSERT_EQ(list->topLevelItem(1)->childCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->child(0)->text(0), "Plugin 2 page 2");
    EXPECT_EQ(list->topLevelItem(1)->child(1)->text(0), "Plugin 2 page 1");
    EXPECT_TRUE(list->topLevelItem(1)->isExpanded());
    // No plugin has type -1, so a GetSelection() that wrote nothing could not pass for the
    // expected type 0.
    int type = -1;
    int page = -1;
    config.GetSelection(type, page);
    EXPECT_EQ(type, 0) << "the System plugin is selected at first";
    EXPECT_EQ(config.GetImplementLabel()->text(), "<b>Test implement</b>");
    EXPECT_TRUE(config.GetRefreshTimer()->isActive());
    EXPECT_EQ(config.GetRefreshTimer()->interval(), 500);
    EXPECT_FALSE(config.GetDisplaySetupButton()->isVisible());

    // Shown again, the last selected plugin stays selected.
    Choose(7, 0);
    // Hiding must stop the timer, and showing again must not fall back to type 0.
    config.hide();
    EXPECT_FALSE(config.GetRefreshTimer()->isActive());
    config.show();
    config.GetSelection(type, page);
    EXPECT_EQ(type, 7);
}

// With a field open, setup is offered by plugin type: the Manual Guidance
// plugin (2) only on its first sub-page.
struct SSetupCase
{
    int type;
    int page;
    // Decides whether services report eFieldDefined or eNoField.
    bool fieldOpen;
    // Expected both of the Setup button and of the static rule behind it.
    bool setupEnabled;
};

class ConfigSetupTest : public ConfigScreenTest, public ::testing::WithParamInterface<SSetupCase>
{
};

TEST_P(ConfigSetupTest, SetupFollowsTheFieldAndThePage)
{
    const SSetupCase& c = GetParam();
    // Plugin 7 has no sub-page in the fixture; without this one, Choose(7, 1) would find nothing
    // to select.
    host.plugins[7].subPages = 1;
    services.state = c.fieldOpen ? eFieldDefined : eNoField;
    Show();
    Choose(c.type, c.page);
    EXPECT_EQ(screen->GetSetupButton()->isEnabled(), c.setupEnabled);
    // Asking the rule with the same values tells a wrong rule from a screen that hands it the
    // wrong page or field state.
    EXPECT_EQ(CConfigScreen::IsSetupAllowed(c.type, c.page, c.fieldOpen), c.setupEnabled);
}

// With a field open, plugin 2 has setup on page 1 only, plugin 0 keeps it, and plugin 7 has it on
// neither page. Page 2 of plugin 2 appears twice, with only the field differing, to show that
// closing the field is enough to enable it.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigSetupTest,
                         ::testing::Values(SSetupCase {2, 0, true, false}, SSetupCase {2, 1, true, true},
                                           SSetupCase {2, 2, true, false}, SSetupCase {2, 0, false, true},
                                           SSetupCase {2, 2, false, true}, SSetupCase {0, 0, true, true},
                                           SSetupCase {7, 0, true, false}, SSetupCase {7, 1, true, false},
                                           SSetupCase {7, 1, false, true}));

TEST_F(ConfigScreenTest, AFieldOpenShowsFieldOpenUnlessThePluginSaysWhy)
{
    services.state = eFieldDefined;
    Show();
    // These two buttons are checked before any Choose(), as the field alone disables them,
    // whatever plugin is selected.
    EXPECT_FALSE(screen->GetImplementSetupButton()->isEnabled());
    EXPECT_FALSE(screen->GetAddRemoveButton()->isEnabled());
    Choose(7, 0);
    EXPECT_EQ(screen->GetStatusLabel()->text(), "Field Open.");
    EXPECT_FALSE(screen->GetCalibrateButton()->isEnabled()) << "calibration waits for the field to close";
    EXPECT_TRUE(screen->GetDiagnosticsButton()->isEnabled());

    // Nothing calls onPluginSelect() after this change, so only the timer can bring the new text
    // to the label. Three periods leave room for a late tick.
    host.plugins[7].status = "Controller not found.";
    ProcessUntil([this] { return screen->GetStatusLabel()->text() == "Controller not found."; },
                 3 * CConfigScreen::kRefreshMs);
    EXPECT_EQ(screen->GetStatusLabel()->text(), "Controller not found.") << "the refresh timer follows the plugin";

    services.state = eNoField;
    // The fake still holds "Controller not found."; the label is empty because all three actions
    // are offered again and the card is ready.
    screen->onPluginSelect();
    EXPECT_EQ(screen->GetStatusLabel()->text(), "") << "everything offered: the plugin's text is not shown";
}

TEST_F(ConfigScreenTest, EverythingOfferedWithoutACardShowsNoDatacard)
{
    // Set so that the plugin has a text of its own, which "No Datacard." must displace while all
    // three actions are offered.
    host.plugins[7].status = "Own text";
    services.cardReady = false;
    Show();
    Choose(7, 0);
    EXPECT_TRUE(screen->GetSetupButton()->isEnabled());
    EXPECT_TRUE(screen->GetCalibrateButton()->isEnabled());
    EXPECT_TRUE(screen->GetDiagnosticsButton()->isEnabled());
    EXPECT_EQ(screen->GetStatusLabel()->text(), "No Datacard.");

    // One action missing: the plugin's own text, card or not.
    host.plugins[7].calibration = false;
    screen->onPluginSelect();
    EXPECT_EQ(screen->GetStatusLabel()->text(), "Own text");
}

TEST_F(ConfigScreenTest, SteeringCalibrationAsksThePlugin)
{
    // Type 3 keeps Setup with a field open, and its Calibrate button follows steeringCalibration,
    // whereas plugin 7 loses calibration whenever a field is open.
    host.Add(3, SFakePlugin());
    host.plugins[3].steeringCalibration = false;
    services.state = eFieldDefined;
    Show();
    Choose(3, 0);
    EXPECT_TRUE(screen->GetSetupButton()->isEnabled());
    EXPECT_FALSE(screen->GetCalibrateButton()->isEnabled());
    host.plugins[3].steeringCalibration = true;
    screen->onPluginSelect();
    EXPECT_TRUE(screen->GetCalibrateButton()->isEnabled()) << "with a field open, as the controller allows";
}

TEST_F(ConfigScreenTest, RemovingAPluginGivesItsInformationSlotsBack)
{
    // A slot packs the plugin type above bit 16 and the item below it: (7 << 16) | 3 is 458755,
    // item 3 of plugin 7. A plain 4 is therefore item 4 of plugin 0.
    preferences.m_infoSlot1.Set((7 << 16) | 3);
    preferences.m_infoSlot2.Set((2 << 16) | 1);
    preferences.m_infoBarSlot1.Set((7 << 16) | 0);
    preferences.m_infoSlot4.Set(4);
    Show();
    // Stands in for the user's choice in the plugin selection: plugin 7 goes inactive while the
    // click is being handled, so the slots can only be cleaned up afterwards.
    host.onPluginSelection = [this] { host.plugins[7].active = false; };
    Click(screen->GetAddRemoveButton());
    EXPECT_EQ(host.restarts, 1);
    // The two kinds of slot are given back differently: an information slot falls back to 1, which
    // unpacks to item 1 of plugin 0, and a bar slot to -1.
    EXPECT_EQ(preferences.m_infoSlot1.Get(), 1);
    EXPECT_EQ(preferences.m_infoSlot2.Get(), (2 << 16) | 1) << "an active plugin keeps its slot";
    EXPECT_EQ(preferences.m_infoBarSlot1.Get(), -1);
    EXPECT_EQ(preferences.m_infoSlot4.Get(), 4) << "the System plugin's items stay";
    EXPECT_EQ(screen->GetPluginList()->topLevelItemCount(), 2);
}

TEST_F(ConfigScreenTest, SetupNeedsAdministrationAndDiagnosticsSavesFirst)
{
    host.plugins[7].diagnostics = false;
    Show();
    Choose(7, 0);
    host.admin = false;
    Click(screen->GetSetupButton());
    EXPECT_TRUE(host.setups.empty()) << "a refused password changes nothing";
    host.admin = true;
    host.plugins[7].restartAfterSetup = true;
    Click(screen->GetSetupButton());
    ASSERT_EQ(host.setups.size(), 1u);
    // The host is told both the type and the page. The restart counted next comes from
    // restartAfterSetup, as the refused click opened no setup.
    EXPECT_EQ(host.setups[0], std::make_pair(7, 0));
    EXPECT_EQ(host.restarts, 1);

    // Diagnostics is not offered, but the slot still saves the configuration.
    screen->onDiagnosticsClick();
    // One save in total, so neither of the Setup clicks saved anything. The slot is called
    // directly because a disabled button would swallow a click.
    EXPECT_EQ(host.saves, 1);
    EXPECT_TRUE(host.diagnostics.empty());
}

TEST_F(ConfigScreenTest, PadlocksShowWhileAdministrationModeIsOff)
{
    services.adminMode = false;
    Show();
    EXPECT_FALSE(screen->GetSetupButton()->icon().isNull());
    EXPECT_FALSE(screen->GetAddRemoveButton()->icon().isNull());
    EXPECT_TRUE(screen->GetDiagnosticsButton()->icon().isNull());
    // The mode changes while the screen is hidden, so the next show has to read it again and take
    // the padlock off.
    screen->hide();
    services.adminMode = true;
    screen->show();
    EXPECT_TRUE(screen->GetSetupButton()->icon().isNull());
}

TEST_F(ConfigScreenTest, ImplementSetupWithoutACardWarns)
{
    services.cardReady = false;
    Show();
    // No field is open, so the button can be pressed; the missing card is met only after the
    // click, by a warning.
    Click(screen->GetImplementSetupButton());
    ASSERT_EQ(services.cardWarnings.size(), 1u);
    EXPECT_EQ(services.cardWarnings[0], "Function not available due to storage being removed.");
}
