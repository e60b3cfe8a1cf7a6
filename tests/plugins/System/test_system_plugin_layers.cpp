// The System plugin's product layer pages: one page per registered layer
// source with its product caption, the themes of the enabled kinds, the
// arrows that walk the pages, and what a restart leaves behind.
#include "core/ConfigGroups/ConfigStore.h"
#include "core/GUI/Panels/LayerInfoPanel.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "utilities/Configuration.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/SectionLayout.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/System/SystemPlugin.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace GuiHarness;

namespace {

// Collects the kinds in slot order and skips a slot that gives a null theme, so the result can be
// shorter than GetLayerThemeCount.
std::vector<int> Kinds(const CSystemPlugin& plugin, int page)
{
    std::vector<int> kinds;
    for (int slot = 0; slot < plugin.GetLayerThemeCount(page); ++slot)
        if (std::shared_ptr<CCoverageTheme> theme = plugin.GetLayerThemeAt(page, slot))
            kinds.push_back(theme->GetKind());
    return kinds;
}

QString Caption(const CSystemPlugin& plugin, int page)
{
    // The placeholder keeps a missing page apart from a page whose caption is blank, since an
    // expected QString() would match the blank one only.
    CLayerInfoPanel* panel = plugin.layerPage(page);
    return panel ? panel->TitleLabel()->text() : QStringLiteral("<no page>");
}

// The product-control plugin with its variety layer.
class CVarietyKelto : public CKeltoPlugin
{
public:
    // Sets the inherited m_varietyLayer directly, so a test can choose the variety layer without
    // any product-control setup.
    explicit CVarietyKelto(int layer) { m_varietyLayer = layer; }
};

// The plugin and the logging thread work with raw pointers to the layouts. Members are destroyed
// in reverse order, so the layouts, declared before the thread and the manager, outlive both.
class SystemPluginLayersTest : public GuiTest
{
protected:
    // Product layouts of these kinds, registered as the product plugins do.
    void Register(const std::vector<int>& kinds)
    {
        // Layouts are only ever appended, so those of an earlier registration stay alive after a
        // restart, and layouts.back() is the one registered last. The material type is set before
        // AddLayer, so the plugin meets each layout with its type in place.
        for (int kind : kinds) {
            layouts.push_back(std::make_unique<CSectionLayout>());
            layouts.back()->SetMaterialType(kind);
            plugin->AddLayer(layouts.back().get());
        }
    }
    void Attach()
    {
        // Empties the thread first, so that a second attach in the same test does not add to the
        // layers of the one before.
        thread->RemoveAllLayers();
        plugin->AttachCoverageLayers(thread.get(), nullptr);
    }

    LoggedTempRoot root;
    CPreferences preferences;
    std::vector<std::unique_ptr<CSectionLayout>> layouts;
    std::unique_ptr<CCoverageLoggingThread> thread = std::make_unique<CCoverageLoggingThread>(nullptr);
    CPluginManager manager;
    // The initialiser uses manager, so this member has to stay declared after it.
    CSystemPlugin* plugin = [this] {
        auto* system = new CSystemPlugin();
        manager.addPlugin(system);
        return system;
    }();
};

} // namespace

TEST_F(SystemPluginLayersTest, WithoutAProductPluginTheOwnLayoutIsOneCaptionlessPageWithBothArrowsOff)
{
    Attach();
    EXPECT_EQ(plugin->GetLayerCount(), 1);
    ASSERT_EQ(thread->GetLayerCount(), 1);
    // With no product registered, the plugin's own layout stands in as layer 0 and is what the
    // thread logs from.
    EXPECT_EQ(thread->GetLayer(0)->GetSource(), plugin->GetOwnLayout());
    EXPECT_EQ(Caption(*plugin, 0), QString());
    EXPECT_FALSE(plugin->layerUpButton()->isEnabled());
    EXPECT_FALSE(plugin->layerDownButton()->isEnabled());
    EXPECT_EQ(Kinds(*plugin, 0), (std::vector<int>{0, 1, 2, 5}));
    EXPECT_EQ(plugin->GetLayerTheme(0, 1)->GetKind(), 1);
    // GetLayerTheme looks up by kind and GetLayerThemeAt by slot. Kind 3 is not enabled and gives
    // null although slot 3 is filled by kind 5; slot 4 is one past the four themes and page 1 one
    // past the only page.
    EXPECT_EQ(plugin->GetLayerTheme(0, 3), nullptr);
    EXPECT_EQ(plugin->GetLayerThemeAt(0, 4), nullptr);
    EXPECT_EQ(plugin->GetLayerThemeAt(1, 0), nullptr);
    EXPECT_EQ(plugin->GetLayerIndex(plugin->GetOwnLayout()), 0);
    // The panel's geometry on the bottom tab.
    EXPECT_EQ(plugin->layerUpButton()->geometry(), QRect(8, 8, 40, 40));
    // The down arrow starts where the up arrow ends (8 + 40 = 48), and the page stack starts at
    // the arrows' right edge, also 48.
    EXPECT_EQ(plugin->layerDownButton()->geometry(), QRect(8, 48, 40, 40));
    EXPECT_EQ(plugin->layerStack()->geometry(), QRect(48, 0, 288, 94));
}

TEST_F(SystemPluginLayersTest, LayersOfOneProductAreNumberedFromTheSecondOn)
{
    struct SCase
    {
        std::vector<int> kinds;
        std::vector<QString> captions;
    };
    // A caption is numbered only when its material occurs more than once, and the number is the
    // page's position, not a count within the material. In {0, 1, 0, 4} the second Seed is on the
    // third page and so reads "3. Seed". Type 9 has no caption and stays blank.
    const SCase cases[] = {
        {{0, 0}, {"1. Seed", "2. Seed"}},
        {{0, 0, 0}, {"1. Seed", "2. Seed", "3. Seed"}},
        {{1, 0}, {"Liquid Flow", "Seed"}},
        {{0, 1, 0, 4}, {"1. Seed", "Liquid Flow", "3. Seed", "Anhydrous"}},
        {{2, 3, 9}, {"Granular Seed", "Granular Fert", ""}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.captions.front().toStdString());
        // A QPointer turns null when its widget is deleted, so the old page can be checked without
        // touching freed memory.
        QPointer<CLayerInfoPanel> earlier = plugin->layerPage(0);
        // The stop is what makes the next AddLayer begin a new set; the counts below are those of
        // this case alone.
        plugin->stop();
        Register(c.kinds);
        // Runs the event loop before the check, so that a deletion still queued there is carried
        // out.
        if (earlier)
            ProcessEvents(0);
        EXPECT_TRUE(earlier.isNull()) << "a restart's first layer deletes the old pages";
        ASSERT_EQ(plugin->GetLayerCount(), static_cast<int>(c.kinds.size()));
        EXPECT_EQ(plugin->layerStack()->count(), static_cast<int>(c.kinds.size()));
        for (size_t i = 0; i < c.captions.size(); ++i)
            EXPECT_EQ(Caption(*plugin, static_cast<int>(i)), c.captions[i]) << i;
        EXPECT_EQ(plugin->layerStack()->currentIndex(), 0);
        EXPECT_EQ(plugin->GetLayerIndex(layouts.back().get()), static_cast<int>(c.kinds.size()) - 1);
    }
    CSectionLayout stranger;
    // An unregistered layout also yields index 0, so a result of 0 does not prove that a layout is
    // registered.
    EXPECT_EQ(plugin->GetLayerIndex(&stranger), 0);
}

TEST_F(SystemPluginLayersTest, AFifthLayerIsRefusedWithALogLine)
{
    Register({0, 1, 2, 3});
    auto fifth = std::make_unique<CSectionLayout>();
    // Four layers are the limit: the refusal returns false, leaves the count at 4 and writes a log
    // line.
    EXPECT_FALSE(plugin->AddLayer(fifth.get()));
    EXPECT_EQ(plugin->GetLayerCount(), 4);
    EXPECT_NE(root.logText().find("a fifth product layer is refused"), std::string::npos);
    EXPECT_FALSE(plugin->AddLayer(layouts.front().get())) << "registered once";
}

TEST_F(SystemPluginLayersTest, TheArrowsWalkThePagesAndStopAtEachEnd)
{
    Register({0, 1, 3});
    Attach();
    QPushButton* up = plugin->layerUpButton();
    QPushButton* down = plugin->layerDownButton();
    struct SStep
    {
        QPushButton* press;
        int layer;
        bool upOn;
        bool downOn;
    };
    // The first step presses nothing and checks the starting state. The fourth presses down on the
    // last page, where the button is disabled and click() has no effect, so layer 2 stays.
    const SStep steps[] = {
        {nullptr, 0, false, true}, {down, 1, true, true}, {down, 2, true, false},
        {down, 2, true, false},    {up, 1, true, true},   {up, 0, false, true},
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        const SStep& s = steps[i];
        SCOPED_TRACE(i);
        if (s.press)
            s.press->click();
        EXPECT_EQ(plugin->GetCurrentLayer(), s.layer);
        EXPECT_EQ(plugin->layerStack()->currentIndex(), s.layer);
        EXPECT_EQ(up->isEnabled(), s.upOn);
        EXPECT_EQ(down->isEnabled(), s.downOn);
    }
    // The slot itself holds the ends too.
    plugin->onLayerUpClick();
    EXPECT_EQ(plugin->GetCurrentLayer(), 0);
}

TEST_F(SystemPluginLayersTest, ARestartWithFewerLayersBringsTheCurrentLayerBack)
{
    Register({0, 0, 1});
    Attach();
    // Calls the slots directly to reach page 2, an index that no longer exists once the restart
    // leaves a single layer.
    plugin->onLayerDownClick();
    plugin->onLayerDownClick();
    ASSERT_EQ(plugin->GetCurrentLayer(), 2);
    plugin->stop();
    Register({0});
    Attach();
    EXPECT_EQ(plugin->GetCurrentLayer(), 0);
    EXPECT_EQ(plugin->layerStack()->currentIndex(), 0);
    EXPECT_FALSE(plugin->layerDownButton()->isEnabled());
}

TEST_F(SystemPluginLayersTest, AppliedRateComesOnceEnabledAndVarietyFollowsTheProductControlPlugin)
{
    // Registered but not yet active; the cases below switch it with setActive.
    auto* kelto = new CVarietyKelto(1);
    manager.addPlugin(kelto);
    Register({0, 0, 2});
    struct SCase
    {
        const char* what;
        bool rateOn;
        bool keltoActive;
        // Indexed by page, then by slot.
        std::vector<std::vector<int>> kinds;
    };
    // The cases build on each other: kind 3 stays enabled from the second on. While the
    // product-control plugin is inactive every page offers kind 5; once it is active with variety
    // layer 1, only page 1 keeps it, and pages 0 and 2 end at kind 3.
    const SCase cases[] = {
        {"from the start", false, false, {{0, 1, 2, 5}, {0, 1, 2, 5}, {0, 1, 2, 5}}},
        {"applied rate", true, false, {{0, 1, 2, 3, 5}, {0, 1, 2, 3, 5}, {0, 1, 2, 3, 5}}},
        {"variety page 1", true, true, {{0, 1, 2, 3}, {0, 1, 2, 3, 5}, {0, 1, 2, 3}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rateOn)
            plugin->EnableThemeKind(3, true);
        kelto->setActive(c.keltoActive);
        // Attaches again after the switches, so the themes are read for the new state.
        Attach();
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(Kinds(*plugin, page), c.kinds[static_cast<size_t>(page)]) << page;
        QComboBox* box = plugin->layerPage(0)->ThemeBox();
        EXPECT_EQ(box->findText("Applied Rate") >= 0, c.rateOn);
        EXPECT_EQ(box->currentIndex(), 0);
    }
}

TEST_F(SystemPluginLayersTest, TheVarietyLayerTakesTheSavedRowAssignmentsWhenAFieldOpens)
{
    // Static, so the hook below can return its address without a capture and the item outlives the
    // test body.
    static ConfigItem configuration("root");
    ConfigStore::SHooks hooks;
    hooks.root = [] { return &configuration; };
    hooks.saveGroup = [](const char*) {};
    ConfigStore::Install(hooks);
    CVarietyList varieties;
    auto* wheat = new CVariety();
    wheat->SetName("Wheat");
    varieties.Add(wheat);
    ConfigItem* layer = new ConfigItem("layer");
    configuration.getItem("rowAssignments", true)->addChild(layer);
    ConfigItem* materials = new ConfigItem("materials");
    layer->addChild(materials);
    ConfigItem* group = new ConfigItem("variety_group");
    materials->addChild(group);
    // Saved rows count from 1 and layout rows from 0: the group covering 1 to 4 puts its variety
    // on row 0, as checked below. Its group_id 0 resolves to Wheat, the only variety in the list.
    group->setInt("group_id", 0);
    group->setInt("group_start_row", 1);
    group->setInt("group_end_row", 4);
    // The source captures the local list by reference, so it has to be removed before the test
    // returns.
    CSystemPlugin::SetVarietySource([&varieties] { return &varieties; });

    Register({1, 0});
    // The rows must exist before fieldOpened, which hands out the saved assignments.
    layouts[0]->SetRowCount(4);
    layouts[1]->SetRowCount(4);
    auto* kelto = new CVarietyKelto(1);
    manager.addPlugin(kelto);
    kelto->setActive(true);
    plugin->fieldOpened();
    EXPECT_EQ(layouts[1]->GetRowVariety(0), wheat) << "the product-control plugin's variety layer";
    EXPECT_EQ(layouts[0]->GetRowVariety(0), nullptr);
    EXPECT_FALSE(plugin->IsVarietyUnused(wheat));
    plugin->fieldClosing();
    // Once the field is closed and the rows are cleared, no row holds Wheat any more and it counts
    // as unused.
    layouts[1]->ClearRowVarieties();
    EXPECT_TRUE(plugin->IsVarietyUnused(wheat));
    // Both the variety source and the store's hooks are set for the whole process, so they are put
    // back for the tests that follow.
    CSystemPlugin::SetVarietySource(nullptr);
    ConfigStore::Install(ConfigStore::SHooks());
}
