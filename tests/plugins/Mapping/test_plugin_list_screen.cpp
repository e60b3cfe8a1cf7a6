// A first start of the display's plugin list with an empty "plugins"
// group: the built-in System and Mapping plugins run whatever "active"
// holds and put their parts on the run screen; the guidance plugins keep
// their places in the list and wait for the plugin selection.
#include "core/ConfigGroups/ConfigStore.h"
#include "core/SystemPlugins.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/InfoOverlay.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/NorthArrowOverlay.h"
#include "core/GUI/TabPanels.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/Configuration.h"

#include "GuiHarness.h"
#include "RunScreenTestSupport.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <QStackedWidget>

#include <memory>

using namespace GuiHarness;

namespace {

ConfigItem* s_pRoot = nullptr;

ConfigItem* Root()
{
    return s_pRoot;
}

void SaveGroup(const char*) {}

class PluginListScreenTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        s_pRoot = new ConfigItem("root");
        ConfigStore::SHooks hooks;
        hooks.root = &Root;
        hooks.saveGroup = &SaveGroup;
        ConfigStore::Install(hooks);
        preferences = std::make_unique<CPreferences>();
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(field, subscriber, screen, map));
    }
    void TearDown() override
    {
        manager.reset();
        delete screen;
        preferences.reset();
        ConfigStore::Uninstall();
        delete s_pRoot;
        s_pRoot = nullptr;
        FPL_ltp_clear_origin();
        CloseModals();
        GuiTest::TearDown();
    }

    TempRoot root;
    std::unique_ptr<CPreferences> preferences;
    CField field;
    std::unique_ptr<CGUISubscriber> subscriber;
    CRunScreen* screen = nullptr;
    CRunScreenMap* map = nullptr;
    std::unique_ptr<CPluginManager> manager;
};

TEST_F(PluginListScreenTest, FirstStartRunsTheBuiltInPluginsAndListsTheGuidancePluginsInOrder)
{
    manager = std::make_unique<CPluginManager>();
    manager->setGUISubscriber(subscriber.get());
    AddSystemPlugins(manager.get());
    // The built-in two stay active even when their nodes say otherwise.
    s_pRoot->setBool("plugins.System.active", false);
    s_pRoot->setBool("plugins.Mapping.active", false);
    manager->start(screen, &field);

    struct Row { int type; const char* name; bool builtIn; };
    const Row rows[] = {{0, "System", true}, {1, "Mapping", true}, {2, "Manual Guidance", false},
                        {4, "Implement Guidance", false}};
    int lastIndex = -1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPlugin* plugin = manager->findPlugin(row.type);
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(plugin->name(0), row.name);
        const int index = manager->getPlugins().indexOf(plugin);
        EXPECT_GT(index, lastIndex) << "list order";
        lastIndex = index;
        EXPECT_EQ(manager->isPluginActive(row.type), row.builtIn);
        EXPECT_EQ(plugin->hiddenFromSelection(), row.builtIn);
        EXPECT_NE(s_pRoot->getItem(std::string("plugins.") + row.name + ".active", false), nullptr);
    }
    EXPECT_EQ(manager->getPlugins().indexOf(manager->findPlugin(0)), 0);
    EXPECT_EQ(manager->getPlugins().indexOf(manager->findPlugin(1)), 1);

    // On the run screen: the Mapping page in the side tab with its
    // toolbar, the System plugin's arrow first on the main map.
    auto* mapping = static_cast<CMappingPlugin*>(manager->findPlugin(1));
    auto* system = static_cast<CSystemPlugin*>(manager->findPlugin(0));
    QWidget* page = screen->findChild<QWidget*>("MappingPage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page, mapping->Page());
    EXPECT_NE(screen->findChild<QStackedWidget*>("MappingToolbar"), nullptr);
    EXPECT_GE(screen->GetSideTabPanel()->PageCount(), 1);
    auto* mainMap = static_cast<CMapWidget*>(map->MainWidget());
    ASSERT_NE(system->northArrow(), nullptr);
    ASSERT_FALSE(mainMap->Items().isEmpty());
    EXPECT_EQ(mainMap->Items().first(), system->northArrow());
    EXPECT_TRUE(mainMap->Items().contains(static_cast<CMapItem*>(system->infoBar())));
    EXPECT_EQ(mapping->infoItems().Count(), 8);
    EXPECT_EQ(manager->findPlugin(2)->infoItems().Count(), 17);
    manager->stop();
}

} // namespace
