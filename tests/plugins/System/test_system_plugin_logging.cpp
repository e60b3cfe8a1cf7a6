// The System plugin's coverage logging as the product plugins use it: the
// lock bits refuse the logging button, a plugin that holds a bit switches
// logging itself, listeners hear each change once, and the map theme kinds
// offered on the layer pages.

#include "core/Preferences/PreferencesEntry.h"
#include "plugins/System/SystemPlugin.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CLoggingRecorder : public ISystemPluginListener
{
public:
    void OnLoggingChanged(bool logging) override { heard.push_back(logging); }
    std::vector<bool> heard;
};

TEST(SystemPluginLogging, AHeldBitLetsItsHolderSwitchLoggingAndListenersHearEachChangeOnce)
{
    TempRoot root;
    CPreferences preferences;
    CSystemPlugin plugin;
    ASSERT_EQ(CSystemPlugin::Instance(), &plugin);
    CLoggingRecorder first;
    CLoggingRecorder second;
    plugin.AddListener(&first);
    plugin.AddListener(&first); // once
    plugin.AddListener(&second);

    struct SStep { const char* what; bool on; unsigned int heldBits; bool accepted; bool logging; };
    plugin.SetLoggingLock(2);
    const SStep steps[] = {
        {"the button under bit 2", true, 0u, false, false},
        {"the holder of bit 2", true, 1u << 2, true, true},
        {"the holder again (no change)", true, 1u << 2, true, true},
        {"off is never refused", false, 0u, true, false},
    };
    for (const SStep& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(plugin.SetLogging(s.on, s.heldBits), s.accepted);
        EXPECT_EQ(plugin.IsLogging(), s.logging);
    }
    // A second bit held by someone else refuses the holder of bit 2 too.
    plugin.SetLoggingLock(0);
    EXPECT_FALSE(plugin.SetLogging(true, 1u << 2));
    plugin.ClearLoggingLock(0);
    plugin.ClearLoggingLock(2);
    EXPECT_TRUE(plugin.SetLogging(true));
    EXPECT_EQ(first.heard, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(second.heard, first.heard);
    plugin.RemoveListener(&second);
    plugin.SetLogging(false);
    EXPECT_EQ(first.heard.size(), 4u);
    EXPECT_EQ(second.heard.size(), 3u);
}

TEST(SystemPluginLogging, ThemeKindsAreOfferedOneByOne)
{
    TempRoot root;
    CPreferences preferences;
    CSystemPlugin plugin;
    // Overlap, height and GPS quality are always offered; the others when a
    // plugin asks for them.
    for (int kind = -1; kind <= 6; ++kind)
        EXPECT_EQ(plugin.IsThemeKindEnabled(kind), kind >= 0 && kind <= 2) << kind;
    plugin.EnableThemeKind(3, true);
    plugin.EnableThemeKind(9, true); // no such kind: nothing
    EXPECT_TRUE(plugin.IsThemeKindEnabled(3));
    EXPECT_FALSE(plugin.IsThemeKindEnabled(4));
    plugin.EnableThemeKind(3, false);
    EXPECT_FALSE(plugin.IsThemeKindEnabled(3));
}

} // namespace
