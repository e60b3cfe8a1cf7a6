// The configuration screen on the program's own plugins through the system's
// configuration host, and the system forms it and the debug plugin open.
#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/ConfigScreen.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/IdListItems.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "core/SystemConfigHost.h"
#include "plugins/Debug/DebugDialog.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/System/SystemForms.h"
#include "utilities/Configuration.h"
#include "GuiHarness.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace GuiHarness;

namespace {

constexpr int kManualGuidance = 2;
constexpr int kDebug = 16;

// Installs the fixture's own service callbacks and configuration host for the length of each test.
// The plugin manager and its plugins come from CSystem and aren't owned here, so what a test does
// to a plugin can outlast it.
class ConfigHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SGuiServices services;
        // Captures the fixture, not a copy of the value: a test changes what the screens see by
        // assigning state, even after the install.
        services.appState = [this] { return state; };
        services.externalCardReady = [] { return true; };
        services.isAdminMode = [] { return true; };
        GuiServices::Install(services);
        ConfigHost::Install(&host);
        manager = CSystem::getPluginManager();
        ASSERT_NE(manager, nullptr);
        guidance = manager->findPlugin(kManualGuidance);
        ASSERT_NE(guidance, nullptr);
        // Set for each test, since TearDown doesn't put the plugin's active flag back.
        guidance->setActive(true);
    }
    void TearDown() override
    {
        // googletest runs this even when an assertion in SetUp failed. The host is a member, so
        // its pointer has to be withdrawn before the fixture is destroyed.
        ConfigHost::Install(nullptr);
        GuiServices::Uninstall();
    }

    int state = eNoField;
    CSystemConfigHost host;
    CPluginManager* manager = nullptr;
    CPlugin* guidance = nullptr;
};

} // namespace

TEST_F(ConfigHostTest, WithAFieldOpenManualGuidanceOffersSetupOnlyOnItsFirstSubPage)
{
    // Set before the screen is built, so it finds a field open from the start.
    state = eFieldDefined;
    CConfigScreen screen(nullptr);
    ShowFrameless(&screen);
    const std::vector<int> types = host.ActivePluginTypes();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), 0) << "the System plugin leads the list";
    EXPECT_EQ(screen.GetPluginList()->topLevelItemCount(), static_cast<int>(types.size()));

    ASSERT_TRUE(screen.Select(kManualGuidance, 0));
    screen.onPluginSelect();
    EXPECT_FALSE(screen.GetSetupButton()->isEnabled());
    // The plugin's own reason takes precedence; the general text is expected only when that reason
    // is empty.
    EXPECT_EQ(screen.GetStatusLabel()->text(), guidance->unavailableReason(0).isEmpty()
                                                   ? QString("Field Open.")
                                                   : guidance->unavailableReason(0));
    ASSERT_TRUE(screen.Select(kManualGuidance, 1));
    screen.onPluginSelect();
    EXPECT_TRUE(screen.GetSetupButton()->isEnabled());
}

TEST_F(ConfigHostTest, ThePluginChoiceWritesWhichPluginsAreActive)
{
    // The plugin's node, as the configuration gives it (kept for the
    // process: the plugin holds it).
    static ConfigItem node("manual_guidance");
    // The static node is constructed once, so a repeated run needs the flag set again after the
    // removal below cleared it.
    node.setBool("active", true);
    guidance->setConfiguration(&node);
    SelectPluginsDialog form(manager);
    QListWidget* active = form.GetActiveList();
    QListWidgetItem* entry = nullptr;
    for (QListWidget* list : {form.GetActiveList(), form.GetInactiveList()})
        for (int i = 0; i < list->count(); ++i) {
            // The cast is unchecked: it relies on both lists holding only CIdListBoxPixmap items.
            const int type = static_cast<CIdListBoxPixmap*>(list->item(i))->GetId();
            EXPECT_NE(type, 0) << "the System plugin is not offered";
            if (type == kManualGuidance)
                entry = list->item(i);
        }
    ASSERT_NE(entry, nullptr);
    // The loop keeps the last match and visits the inactive list second, so an entry found in both
    // lists would fail here.
    ASSERT_EQ(entry->listWidget(), active);
    entry->setSelected(true);
    // click() does nothing on a disabled button, so this has to hold first.
    ASSERT_TRUE(form.GetRemoveButton()->isEnabled());
    form.GetRemoveButton()->click();
    ASSERT_NE(guidance->configurationNode(), nullptr);
    // With true as the fallback, a missing key fails too: the removal must have written an
    // explicit false.
    EXPECT_FALSE(guidance->configurationNode()->getBool("active", true));
    bool listedInactive = false;
    for (int i = 0; i < form.GetInactiveList()->count(); ++i)
        listedInactive |= static_cast<CIdListBoxPixmap*>(form.GetInactiveList()->item(i))->GetId() == kManualGuidance;
    EXPECT_TRUE(listedInactive);
}

TEST_F(ConfigHostTest, TheDebugFormStartsTheHopperTestWithTheChosenDuration)
{
    CPlugin* debug = manager->findPlugin(kDebug);
    ASSERT_NE(debug, nullptr);
    ASSERT_TRUE(g_pPreferences);
    BusProbe probe({kButtonStateMessage});
    ModalWatchdog watchdog;
    // Registered before runDiagnostics opens the form. An ASSERT inside the lambda leaves only the
    // lambda, not the test.
    WhenModal(
        [](QWidget* modal) {
            auto* form = qobject_cast<DebugDialog*>(modal);
            ASSERT_NE(form, nullptr);
            // Index 1 is the second duration in the box, expected below as a stored preference of
            // 5.
            form->DurationBox()->setCurrentIndex(1);
            form->StartButton()->click();
            form->findChild<QPushButton*>("okButton")->click();
        },
        "DebugDialog");
    debug->runDiagnostics(0);
    ASSERT_TRUE(probe.WaitFor(kButtonStateMessage, 0));
    EXPECT_EQ(g_pPreferences->m_hopperTestDuration.Get(), 5);
}
