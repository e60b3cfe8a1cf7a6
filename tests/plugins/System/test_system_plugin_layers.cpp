// The System plugin's product layer pages as the event summary walks them:
// one page per layer registered with the coverage recording, each with a
// theme of every enabled kind, made anew at each registration.
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/CoverageTheme.h"
#include "core/Operations/SectionLayout.h"
#include "plugins/System/SystemPlugin.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<int> Kinds(const CSystemPlugin& plugin, int page)
{
    std::vector<int> kinds;
    for (int slot = 0; slot < plugin.GetLayerThemeCount(page); ++slot)
        if (std::shared_ptr<CCoverageTheme> theme = plugin.GetLayerThemeAt(page, slot))
            kinds.push_back(theme->GetKind());
    return kinds;
}

} // namespace

TEST(SystemPluginLayers, EachRegisteredLayerHasAPageWithTheEnabledThemes)
{
    LoggedTempRoot root;
    CSystemPlugin plugin;
    EXPECT_EQ(plugin.GetLayerCount(), 0);
    EXPECT_EQ(plugin.GetLayerThemeCount(0), 0);
    EXPECT_EQ(plugin.GetLayerThemeAt(0, 0), nullptr);

    struct SCase
    {
        int productLayouts; // 0: the plugin's own layout
        int enable;         // a theme kind enabled first, -1 none
        int pages;
        std::vector<int> kinds;
    };
    const SCase cases[] = {
        {0, -1, 1, {0, 1, 2}},
        {2, 3, 2, {0, 1, 2, 3}},
        {5, 4, 4, {0, 1, 2, 3, 4}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.productLayouts);
        std::vector<std::unique_ptr<CSectionLayout>> layouts;
        for (int i = 0; i < c.productLayouts; ++i) {
            layouts.push_back(std::make_unique<CSectionLayout>());
            plugin.AddProductLayout(layouts.back().get());
        }
        if (c.enable >= 0)
            plugin.EnableThemeKind(c.enable, true);
        CCoverageLoggingThread thread(nullptr);
        plugin.RegisterLayers(&thread, nullptr);
        EXPECT_EQ(plugin.GetLayerCount(), c.pages);
        for (int page = 0; page < CSystemPlugin::kMaxLayerPages; ++page)
            EXPECT_EQ(Kinds(plugin, page), page < c.pages ? c.kinds : std::vector<int>{});
        EXPECT_EQ(plugin.GetLayerThemeAt(0, static_cast<int>(c.kinds.size())), nullptr);
        EXPECT_EQ(plugin.GetLayerThemeAt(-1, 0), nullptr);
        for (auto& layout : layouts) {
            thread.ForgetSource(layout.get());
            plugin.RemoveProductLayout(layout.get());
        }
    }
}
