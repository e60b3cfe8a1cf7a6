// Product-control settings: where they live, working sets and their
// selection, the restore of saved sets, the upgrade of older layouts, and
// what reaches the files.
#include "KeltoTree.h"

#include "utilities/Configuration.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "core/GUI/Map/AbstractMap.h"
#include "core/Operations/Coverage/CoverageLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Working = KeltoTree;

// Counts direct children by name. The loop tests the parent first, so a null parent gives 0 and a
// missing branch shows up as a failed count instead of a crash.
int CountNamed(ConfigItem* parent, const char* name)
{
    int count = 0;
    for (int i = 0; parent && i < parent->getChildCount(); ++i)
        count += parent->getChild(i)->getName() == name ? 1 : 0;
    return count;
}

// The lookups on the tree pass false, so they cannot create the node they check for. The child
// counts come last on purpose: still being 0, they show that the serial and model getters called
// before them stored no defaults.
TEST_F(Working, ConstructionMakesTheThreeNodesAndNothingElse)
{
    CKeltoConfig config;
    EXPECT_EQ(config.GetPluginNode(), root()->getItem("plugins.Multi-Application Control", false));
    EXPECT_EQ(config.GetMaterialsNode(), root()->getItem("VRMaterials", false));
    EXPECT_EQ(config.GetWorkingSetsNode(), root()->getItem("VRWorkingSets", false));
    EXPECT_EQ(config.GetCurrentWSMTSerial(), -1);
    // 255 is the answer for an unknown model and -1 for an unknown serial. The model code of 255
    // falls back to "WSMT", as two lines further down.
    EXPECT_EQ(config.GetCurrentWorkingSetModel(), 255);
    EXPECT_EQ(config.GetCurrentWSMTModel(), 255);
    EXPECT_EQ(config.GetCurrentWSMTModelCode(), "WSMT");
    EXPECT_EQ(config.GetPluginNode()->getChildCount(), 0);
    EXPECT_EQ(config.GetWorkingSetsNode()->getChildCount(), 0);
}

TEST_F(Working, WithoutARootEveryAnswerIsTheNoneValue)
{
    // The store has to be gone before the accessor is constructed, because the constructor is what
    // looks up or makes the three nodes.
    ConfigStore::Uninstall();
    CKeltoConfig config;
    EXPECT_EQ(config.GetPluginNode(), nullptr);
    EXPECT_EQ(config.GetCurrentWSMTSerial(), -1);
    // Even with creation asked for, the answer is null, since there is no tree to put the new set
    // into. Callers must test the result also when they pass true.
    EXPECT_EQ(config.FindWorkingSet(3, 8, true), nullptr);
    bool changed = false;
    EXPECT_FALSE(config.SelectWorkingSet(3, 8, changed));
    EXPECT_EQ(config.GetChannelNode(0), nullptr);
    EXPECT_EQ(config.GetModuleCount(), 0);
    // There is nothing to compare after this call; the test is that the upgrade returns at all
    // when no node exists.
    config.UpgradeConfiguration();
    // The flags start at 0, so both bits expected below must have been set by the check itself.
    unsigned short flags = 0;
    EXPECT_FALSE(config.CheckConfiguration(flags));
    EXPECT_EQ(flags, CKeltoConfig::eCheckNoMaterials | CKeltoConfig::eCheckNoModules);
}

TEST_F(Working, ModelCodes)
{
    // The table mixes known models with numbers that have no code of their own. 1, 255 and the
    // negative -3 all fall back to "WSMT", so an unknown model never yields an empty code.
    const struct {
        int model;
        const char* code;
    } cases[] = {{0, "PDC"}, {2, "AS"}, {7, "2CG"}, {8, "4CG"}, {9, "2CL"}, {10, "4CL"}, {11, "MGL"},
                 {17, "NH3"}, {1, "WSMT"}, {255, "WSMT"}, {-3, "WSMT"}};
    for (const auto& c : cases)
        EXPECT_EQ(CKeltoConfig::GetWSMTModelCode(c.model), c.code) << c.model;
}

// The two model getters differ. GetCurrentWorkingSetModel reads the new key alone, while
// GetCurrentWSMTModel also moves a stored system_model over: 9 leaves the old key and appears
// under current_WSMT_model. The first getter must be asked before the second, because afterwards
// both answer 9.
TEST_F(Working, TheLegacySystemModelIsConvertedWhenTheModelIsAsked)
{
    plugin()->setInt("system_model", 9);
    CKeltoConfig config;
    EXPECT_EQ(config.GetCurrentWorkingSetModel(), 255); // never looks at the old key
    EXPECT_EQ(config.GetCurrentWSMTModel(), 9);
    EXPECT_FALSE(plugin()->hasItem("system_model"));
    EXPECT_EQ(plugin()->getInt("current_WSMT_model", 0), 9);
    EXPECT_EQ(config.GetCurrentWorkingSetModel(), 9);
}

// A set is identified by serial and model together: serial 100 exists with models 8 and 9, and
// model 8 exists with serials 100 and 200, so matching on one of the two would return a wrong set
// for some of these lookups.
TEST_F(Working, FindWorkingSetMatchesSerialAndModel)
{
    ConfigItem* a = addWorkingSet(100, 8);
    ConfigItem* b = addWorkingSet(100, 9);
    ConfigItem* c = addWorkingSet(200, 8);
    CKeltoConfig config;
    EXPECT_EQ(config.FindWorkingSet(100, 8, false), a);
    EXPECT_EQ(config.FindWorkingSet(100, 9, false), b);
    EXPECT_EQ(config.FindWorkingSet(200, 8, false), c);
    EXPECT_EQ(config.FindWorkingSet(200, 9, false), nullptr);
    EXPECT_EQ(config.FindWorkingSet(-1, 8, false), nullptr);
    EXPECT_EQ(config.GetWorkingSet(1), b);
    // Three sets are stored, so index 3 is one past the end; it and -1 give null rather than a
    // neighbour.
    EXPECT_EQ(config.GetWorkingSet(3), nullptr);
    EXPECT_EQ(config.GetWorkingSet(-1), nullptr);

    // The created set goes behind the three stored ones, at index 3, and carries its identity at
    // once. That is why the same request further down finds it again instead of adding a fifth.
    ConfigItem* made = config.FindWorkingSet(300, 10, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, config.GetWorkingSet(3));
    EXPECT_EQ(made->getInt("WSMT_serial", 0), 300);
    EXPECT_EQ(made->getInt("WSMT_model", 0), 10);
    EXPECT_EQ(config.FindWorkingSet(300, 10, true), made);
    EXPECT_EQ(CountNamed(workingSets(), "workingSet"), 4);
}

TEST_F(Working, ASetWithoutModelIsFoundBySerialAndTakesTheModelAsked)
{
    // This set stands before the one looked for, so the search has to pass it. Passing -1 for the
    // model leaves the key out of the node.
    ConfigItem* other = addWorkingSet(41, -1);
    ConfigItem* old = addWorkingSet(42, -1);
    CKeltoConfig config;
    // The lookup writes although creation is off: the set matches by serial, and model 7 is stored
    // into it. From then on it is an ordinary set, and asking for model 8 finds nothing.
    EXPECT_EQ(config.FindWorkingSet(42, 7, false), old);
    EXPECT_EQ(old->getInt("WSMT_model", 0), 7);
    EXPECT_EQ(config.FindWorkingSet(42, 8, false), nullptr); // carries model 7 from now on
    // The set of another WSMT walked past on the way keeps having no model.
    EXPECT_FALSE(other->hasItem("WSMT_model"));
}

// With no current WSMT: nothing is created by the reading accessors.
TEST_F(Working, NoCurrentSerialCreatesNothingOnReads)
{
    // A stored set exists but no current serial names it, so the getters must not fall back to it
    // merely because it is the one set in the list.
    addWorkingSet(5, 8);
    CKeltoConfig config;
    EXPECT_EQ(config.GetCurrentWorkingSet(), nullptr);
    EXPECT_EQ(config.GetChannelsNode(false), nullptr);
    EXPECT_EQ(config.GetChannelNode(0), nullptr);
    EXPECT_EQ(config.GetModulesNode(false), nullptr);
    EXPECT_EQ(config.GetSensorsNode(false), nullptr);
    EXPECT_EQ(config.GetChannelMaterialIndex(0), -1);
    // Without a set each getter has a fixed answer that callers can rely on: material index -1
    // with type 5, width 0, timeout 10 and logic level 1.
    EXPECT_EQ(config.GetChannelMaterialType(0), 5);
    EXPECT_EQ(config.GetChannelWidth(0), 0.0);
    EXPECT_FALSE(config.IsChannelOn(0));
    EXPECT_EQ(config.GetModuleCount(), 0);
    EXPECT_EQ(config.GetRowSensorKind(0), -1);
    EXPECT_EQ(config.GetHopperSensorNode(0), nullptr);
    EXPECT_EQ(config.GetExternalSwitchNode(1), nullptr);
    EXPECT_FALSE(config.IsMasterSwitchEnabled());
    EXPECT_EQ(config.GetMasterSwitchTimeout(), 10.0);
    EXPECT_EQ(config.GetSwitchLogicLevel(), 1);
    EXPECT_EQ(config.GetLiquidPressureSensorCount(), 0);
    EXPECT_EQ(config.GetGroundSpeedSettings().primary.speedSource, 5);
    // These two setters drop their value when no set is current, which the following read of false
    // shows. The liquid pressure setter behaves otherwise and makes an unbound set, as the next
    // test shows.
    config.SetGroundSpeedSettings(SGroundSpeedSettings());
    config.SetUseVirtualChannels(true);
    EXPECT_FALSE(config.GetUseVirtualChannels());
    EXPECT_EQ(CountNamed(workingSets(), "workingSet"), 1);
    // The two children are the serial and the model written by the fixture. A higher count would
    // mean that one of the reads above had stored a default.
    EXPECT_EQ(workingSets()->getChild(0)->getChildCount(), 2); // only its identity
    EXPECT_EQ(plugin()->getChildCount(), 0);
}

// Writes made while no WSMT is current go to one unbound working set, found
// again by every later request, and kept by the first WSMT configured.
TEST_F(Working, WritesWithoutACurrentWSMTShareOneUnboundSet)
{
    // No serial or model is stored at this point, so the first setter call below has to make the
    // set it writes to.
    CKeltoConfig config;
    SLiquidPressureSensorSettings settings;
    settings.range = 2;
    settings.highAlarm = 1500.0;
    config.SetLiquidPressureSensorSettings(1, settings);
    // The value comes back although there is still no current serial: reads and writes agree on
    // the same unbound set.
    EXPECT_EQ(config.GetLiquidPressureSensorSettings(1).range, 2);
    EXPECT_EQ(config.GetLiquidPressureSensorSettings(1).highAlarm, 1500.0);
    EXPECT_EQ(config.GetModulesNode(true), config.GetModulesNode(true));
    // Serial -1 with model 255 is the identity of the unbound set in a lookup. The set itself
    // holds no serial key, and that absence is what marks it as free to be taken over.
    EXPECT_EQ(config.FindWorkingSet(-1, 255, true), config.GetCurrentWorkingSet());
    ASSERT_EQ(CountNamed(workingSets(), "workingSet"), 1);
    ConfigItem* unbound = workingSets()->getChild(0);
    EXPECT_FALSE(unbound->hasItem("WSMT_serial"));

    // The first master's own working set takes these settings over.
    ConfigItem* set = config.FindWorkingSet(77, 8, true);
    // The lookup for a real master returns the very node that was unbound and stamps serial 77
    // into it, so no settings are copied and pointers to the node keep their meaning.
    EXPECT_EQ(set, unbound);
    EXPECT_EQ(set->getInt("WSMT_serial", 0), 77);
    config.SetCurrentWSMTSerial(77);
    config.SetCurrentWSMTModel(8);
    // The range is now reached through the stored serial and model instead of through the missing
    // identity, and still reads 2.
    EXPECT_EQ(config.GetLiquidPressureSensorSettings(1).range, 2);
    // A second master starts from nothing.
    ConfigItem* second = config.FindWorkingSet(78, 8, true);
    // The first set now has a serial, so it can no longer be adopted. Master 78 gets a new node
    // with two children, its serial and model, and none of the earlier settings.
    EXPECT_NE(second, set);
    EXPECT_EQ(second->getChildCount(), 2);
    EXPECT_EQ(CountNamed(workingSets(), "workingSet"), 2);
}

// Each case runs one selection on a freshly built tree and checks the result, the changed flag and
// the current keys afterwards. When a selection fails while a master is current, the serial is
// dropped but the model stays: from 6/8, asking for unknown 5/8 ends with serial -1 and model 8.
TEST_F(Working, SelectWorkingSetCases)
{
    // For the current keys -1 means that the key is not written at all, which differs from storing
    // -1; for the expected serial it is simply the answer of the getter.
    enum { kNone = -1 };
    // An empty list is a success without a change, as there is nothing to choose from; a list
    // without the asked master is a failure. The same request for 5/8 therefore returns true on an
    // empty list and false when only 6/8 is stored.
    const struct {
        const char* what;
        int currentSerial, currentModel;
        std::vector<std::pair<int, int>> stored;
        int serial, model;
        bool result, changed;
        int serialAfter, modelAfter;
    } cases[] = {
        {"empty list, none current", kNone, kNone, {}, 5, 8, true, false, kNone, 255},
        {"unknown master, none current", kNone, kNone, {{6, 8}}, 5, 8, false, false, kNone, 255},
        {"known master, none current", kNone, kNone, {{6, 8}, {5, 8}}, 5, 8, true, true, 5, 8},
        {"another known master", 6, 8, {{6, 8}, {5, 8}}, 5, 8, true, true, 5, 8},
        {"another model of the master", 5, 8, {{5, 8}, {5, 10}}, 5, 10, true, true, 5, 10},
        {"another, unknown master", 6, 8, {{6, 8}}, 5, 8, false, false, kNone, 8},
        {"the current master again", 5, 8, {{5, 8}}, 5, 8, true, false, 5, 8},
        {"the current set vanished", 5, 8, {{6, 8}}, 5, 8, false, false, kNone, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so both nodes are emptied first; otherwise sets and current
        // keys of the previous case would decide the next one.
        workingSets()->removeAllChildren();
        plugin()->removeAllChildren();
        if (c.currentSerial != kNone)
            plugin()->setInt("current_WSMT_serial", c.currentSerial);
        if (c.currentModel != kNone)
            plugin()->setInt("current_WSMT_model", c.currentModel);
        for (const auto& id : c.stored)
            addWorkingSet(id.first, id.second);
        CKeltoConfig config;
        bool changed = false;
        EXPECT_EQ(config.SelectWorkingSet(c.serial, c.model, changed), c.result);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(config.GetCurrentWSMTSerial(), c.serialAfter);
        EXPECT_EQ(config.GetCurrentWorkingSetModel(), c.modelAfter);
        // Selection neither adds nor removes sets, also when it fails: the list keeps the length
        // it was given.
        EXPECT_EQ(CountNamed(workingSets(), "workingSet"), static_cast<int>(c.stored.size()));
    }
}

// The flag is only ever raised by a selection that changes something, here it is left as it came
// in. A caller may thus pass one variable through several calls and must initialise it itself.
TEST_F(Working, ReportingTheCurrentMasterAgainLeavesChangedAlone)
{
    addCurrentWorkingSet(5, 8);
    CKeltoConfig config;
    bool changed = true;
    EXPECT_TRUE(config.SelectWorkingSet(5, 8, changed));
    EXPECT_TRUE(changed);
}

// A restore replaces what the stored set holds; before, the restored children
// went behind the stored ones and every lookup still found the old values.
TEST_F(Working, MergeWorkingSetReplacesTheStoredContents)
{
    ConfigItem* stored = addCurrentWorkingSet(5, 8);
    // The pointer is kept to check later that the merge fills this node instead of replacing it.
    ConfigItem* channel = addChannel(stored, 1);
    addModule(stored, 0);
    CKeltoConfig config;
    EXPECT_EQ(config.GetChannelMaterialIndex(0), 1);

    auto saved = std::make_unique<ConfigItem>("workingSet");
    saved->setInt("WSMT_serial", 5);
    saved->setInt("WSMT_model", 8);
    auto* savedChannel = new ConfigItem("channel");
    savedChannel->setInt("material", 3);
    savedChannel->setBool("channel_on", true);
    saved->getItem("channels", true)->addChild(savedChannel);
    // The saved set holds one channel more than the stored one, so the merge has to reuse the
    // first channel node and add a second.
    saved->getItem("channels", true)->addChild(new ConfigItem("channel"));
    // False means that a missing set is not to be added. It does not hinder this merge, since 5/8
    // is already stored. The saved node is moved in, so it must not be used afterwards.
    EXPECT_TRUE(config.MergeWorkingSet(std::move(saved), false));

    EXPECT_EQ(config.GetChannelMaterialIndex(0), 3);
    EXPECT_TRUE(config.IsChannelOn(0));
    EXPECT_EQ(channel->getInt("material", 0), 3); // pointers held into the set stay valid
    EXPECT_EQ(CountNamed(stored, "channels"), 1);
    EXPECT_EQ(CountNamed(stored->getItem("channels", false), "channel"), 2);
    // Replacing includes removing: a branch that the saved set lacks disappears from the stored
    // one, so a pointer to the old modules must not be used after a restore.
    EXPECT_EQ(config.GetModulesNode(false), nullptr); // the saved set had no modules
    EXPECT_EQ(CountNamed(workingSets(), "workingSet"), 1);
}

TEST_F(Working, MergeWorkingSetOfANewOrAnonymousSet)
{
    addWorkingSet(5, 8);
    CKeltoConfig config;
    // Negative numbers leave the key out, which gives sets with an incomplete identity for the
    // refusals below.
    auto make = [](int serial, int model) {
        auto node = std::make_unique<ConfigItem>("workingSet");
        if (serial >= 0)
            node->setInt("WSMT_serial", serial);
        if (model >= 0)
            node->setInt("WSMT_model", model);
        return node;
    };
    // The set 6/8 is complete but not stored, so the flag alone decides: it is refused with false
    // and added with true.
    EXPECT_FALSE(config.MergeWorkingSet(make(6, 8), false));
    EXPECT_EQ(CountNamed(workingSets(), "workingSet"), 1);
    EXPECT_TRUE(config.MergeWorkingSet(make(6, 8), true));
    EXPECT_NE(config.FindWorkingSet(6, 8, false), nullptr);
    // With the model or the serial missing, a set is refused even when adding is allowed, because
    // later lookups could not tell whose it is. The final count of 2 stands for 5/8 and 6/8.
    EXPECT_FALSE(config.MergeWorkingSet(make(7, -1), true));
    EXPECT_FALSE(config.MergeWorkingSet(make(-1, 8), true));
    EXPECT_FALSE(config.MergeWorkingSet(nullptr, true));
    EXPECT_EQ(CountNamed(workingSets(), "workingSet"), 2);
}

TEST_F(Working, NormaliseWorkingSetIdsStoresIntegers)
{
    // Both identity keys are left out here so that they can be stored as a string and a
    // floating-point value instead of integers.
    ConfigItem* set = addWorkingSet(-1, -1);
    set->setString("WSMT_serial", "123");
    set->setDouble("WSMT_model", 8.0);
    CKeltoConfig config;
    config.NormaliseWorkingSetIds(set);
    // The stored type is checked apart from the value, since a correct 123 or 8 alone would not
    // show that the item had been turned into an integer.
    EXPECT_EQ(set->getItem("WSMT_serial", false)->getType(), ConfigItem::eInteger);
    EXPECT_EQ(set->getItem("WSMT_model", false)->getType(), ConfigItem::eInteger);
    EXPECT_EQ(set->getInt("WSMT_serial", 0), 123);
    EXPECT_EQ(set->getInt("WSMT_model", 0), 8);
}

TEST_F(Working, LegacyWorkingSetsAndModulesOfAnotherTree)
{
    CKeltoConfig config;
    EXPECT_FALSE(config.HasLegacyWorkingSets());
    // This call creates the legacy node when it is absent. An empty node does not count as legacy
    // data, hence the same answer before and after; a set inside it does.
    ConfigItem* legacy = CKeltoConfig::GetLegacyWorkingSetsNode(plugin());
    EXPECT_FALSE(config.HasLegacyWorkingSets());
    addWorkingSet(9, 8, legacy);
    EXPECT_TRUE(config.HasLegacyWorkingSets());

    // A module report: the root itself is the working set...
    ConfigItem report("report");
    // The report has no working sets and no modules, so the node returned here was made directly
    // under its root. The lookup that follows passes false and finds the same one.
    ConfigItem* reportModules = CKeltoConfig::FindModulesNode(&report, 5, 8);
    EXPECT_NE(reportModules, nullptr);
    EXPECT_EQ(reportModules, report.getItem("modules", false));
    // ...or it holds working sets.
    ConfigItem tree("tree");
    ConfigItem* sets = CKeltoConfig::GetLegacyWorkingSetsNode(&tree);
    ConfigItem* first = addWorkingSet(3, 8, sets);
    ConfigItem* second = addWorkingSet(4, 9, sets);
    // Model 255 returns the first set whatever the serial, so 4/255 gives the set with serial 3.
    // Serial -1 with model 8 also gives the first set, but -2 is no such wildcard: -2/9 finds
    // nothing although model 9 exists.
    const struct {
        int serial, model;
        ConfigItem* set;
    } cases[] = {{-1, 8, first}, {4, 255, first}, {4, 9, second}, {3, 8, first}, {4, 8, nullptr}, {-2, 9, nullptr}};
    for (const auto& c : cases) {
        ConfigItem* modules = CKeltoConfig::FindModulesNode(&tree, c.serial, c.model);
        EXPECT_EQ(modules, c.set ? c.set->getItem("modules", false) : nullptr) << c.serial << " " << c.model;
    }
    // The catcher has to exist before the call with the null root, as it is to count the warning
    // raised there.
    WarningCatcher warnings;
    EXPECT_EQ(CKeltoConfig::FindModulesNode(nullptr, 1, 1), nullptr);
    // The text holds __null because that is what NULL expands to with GCC and Clang once a macro
    // has turned the checked expression into a string.
    EXPECT_EQ(WarningCatcher::Count("keltoConfigRoot != __null"), 1);
}

// A tree of the old layout: materials and working sets in the plugin node.
void MakeLegacyTree(ConfigItem* pluginNode)
{
    for (const char* name : {"Corn", "Potash"}) {
        auto* material = new ConfigItem("material");
        material->setString("name", name);
        // Asking with true creates the branch for the first material and finds it again for the
        // second, so both end up in one node.
        pluginNode->getItem("materials", true)->addChild(material);
    }
    // Neither set gets a model, as the old layout had none. Set 5 has a module and set 6 has none;
    // the upgrade tests depend on this difference, because channels are completed only for a
    // current set with modules.
    auto* set = new ConfigItem("workingSet");
    set->setInt("WSMT_serial", 5);
    set->getItem("modules", true)->addChild(new ConfigItem("module"));
    pluginNode->getItem("WorkingSets", true)->addChild(set);
    auto* other = new ConfigItem("workingSet");
    other->setInt("WSMT_serial", 6);
    pluginNode->getItem("WorkingSets", true)->addChild(other);
}

// The oldest layout: branches in the plugin node, the current WSMT under its
// old key names, sets stored without a model. The upgrade must leave the
// current WSMT matching its own set (looking the set up by the old keys
// stamped the unknown model 255 onto it, and the set was lost).
TEST_F(Working, UpgradeOfTheOldestLayoutKeepsTheCurrentSet)
{
    MakeLegacyTree(plugin());
    plugin()->setInt("current_WSMT", 5);
    plugin()->setInt("system_model", 8);
    CKeltoConfig config;
    config.UpgradeConfiguration();
    EXPECT_FALSE(plugin()->hasItem("materials"));
    EXPECT_FALSE(plugin()->hasItem("WorkingSets"));
    EXPECT_EQ(CountNamed(materials(), "material"), 2);
    // The second material is still the second one. Channels refer to materials by index, so the
    // move must keep their order.
    EXPECT_EQ(materials()->getChild(1)->getString("name", ""), "Potash");
    EXPECT_EQ(CountNamed(workingSets(), "workingSet"), 2);
    // One save for each group that changed: the two that received branches, and the plugin group
    // that lost them along with the old keys.
    EXPECT_EQ(savesOf("VRMaterials"), 1);
    EXPECT_EQ(savesOf("VRWorkingSets"), 1);
    EXPECT_EQ(savesOf("plugins"), 1);
    EXPECT_EQ(config.GetMaterialsNode(), materials());

    EXPECT_FALSE(plugin()->hasItem("current_WSMT"));
    EXPECT_FALSE(plugin()->hasItem("system_model"));
    EXPECT_EQ(config.GetCurrentWSMTSerial(), 5);
    EXPECT_EQ(config.GetCurrentWorkingSetModel(), 8);
    ConfigItem* current = config.GetCurrentWorkingSet();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current, workingSets()->getChild(0));
    // The 8 has travelled from system_model to the current model key and from there into the set
    // with serial 5. Both sides then match, which is what makes the current set findable.
    EXPECT_EQ(current->getInt("WSMT_model", 0), 8);
    EXPECT_EQ(config.GetModuleCount(), 1);
    // Set 5 has a module, so its channels are completed: four for model 8 and one further channel
    // make 5.
    EXPECT_EQ(CountNamed(config.GetChannelsNode(false), "channel"), 5);
}

TEST_F(Working, UpgradeWithoutCurrentModulesMakesNoChannels)
{
    MakeLegacyTree(plugin());
    // Set 6 is the one without modules. It receives its model, 10, but no channels branch, while
    // set 5, not being current, gets the unknown model 255.
    plugin()->setInt("current_WSMT_serial", 6);
    plugin()->setInt("current_WSMT_model", 10);
    CKeltoConfig config;
    config.UpgradeConfiguration();
    EXPECT_EQ(CountNamed(workingSets(), "workingSet"), 2);
    ConfigItem* current = config.GetCurrentWorkingSet();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->getInt("WSMT_serial", 0), 6);
    EXPECT_FALSE(current->hasItem("channels"));
    EXPECT_EQ(workingSets()->getChild(0)->getInt("WSMT_model", 0), 255);
    // Moved once: nothing more to save the second time.
    config.UpgradeConfiguration();
    // The count is still 1 after two upgrades, so a second run that finds no legacy branch does
    // not write the file again.
    EXPECT_EQ(savesOf("VRWorkingSets"), 1);
}

TEST_F(Working, UpgradeCompletesChannelsKeysAndModels)
{
    MakeLegacyTree(plugin());
    plugin()->setInt("current_WSMT_serial", 5);
    plugin()->setInt("system_model", 8);
    // This set is in the new node before the upgrade runs, so the moved sets line up behind it at
    // positions 1 and 2, and it stays at position 0 for the checks at the end.
    addWorkingSet(-1, -1); // an unbound set keeps having no identity
    CKeltoConfig config;
    config.UpgradeConfiguration();

    ConfigItem* set = config.FindWorkingSet(5, 8, false);
    ASSERT_NE(set, nullptr);
    ConfigItem* channels = set->getItem("channels", false);
    ASSERT_NE(channels, nullptr);
    ASSERT_EQ(CountNamed(channels, "channel"), 5);
    // The first four channels get four keys each. Most reads pass a fallback that differs from the
    // expected value, such as 1 for a control mode of 0, so a key that was not stored fails the
    // test.
    for (int i = 0; i < 4; ++i) {
        ConfigItem* channel = channels->getChild(i);
        EXPECT_EQ(channel->getChildCount(), 4);
        EXPECT_EQ(channel->getInt("material", 0), -1);
        EXPECT_EQ(channel->getInt("control_mode", 1), 0);
        EXPECT_EQ(channel->getDouble("timing_adjustment", 1.0), 0.0);
        EXPECT_FALSE(channel->getBool("spreader_constant_calibrated", true));
    }
    // The channel behind the four regular ones holds nothing but its material index.
    ConfigItem* fifth = channels->getChild(4);
    EXPECT_EQ(fifth->getChildCount(), 1);
    EXPECT_EQ(fifth->getInt("material", 0), -1);

    EXPECT_FALSE(plugin()->hasItem("system_model"));
    EXPECT_EQ(plugin()->getInt("current_WSMT_model", 0), 8);
    EXPECT_EQ(config.FindWorkingSet(6, 255, false)->getInt("WSMT_model", 0), 255);
    EXPECT_FALSE(workingSets()->getChild(0)->hasItem("WSMT_serial"));
    EXPECT_FALSE(workingSets()->getChild(0)->hasItem("WSMT_model"));
}

// The current WSMT known by its serial only: its set stays of unknown
// model, and no model is made up for the current WSMT (a stored 0 would
// name a real model).
TEST_F(Working, UpgradeWithoutAStoredModelLeavesTheModelUnknown)
{
    MakeLegacyTree(plugin());
    plugin()->setInt("current_WSMT", 5);
    CKeltoConfig config;
    config.UpgradeConfiguration();
    // The old serial key is converted although no model came with it. The missing model remains a
    // missing key, which the getter reports as 255.
    EXPECT_FALSE(plugin()->hasItem("current_WSMT_model"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(workingSets()->getChild(i)->getInt("WSMT_model", 0), 255) << i;
    EXPECT_EQ(config.GetCurrentWSMTSerial(), 5);
}

TEST_F(Working, UpgradeTopsUpChannelsOfATwoChannelModel)
{
    ConfigItem* set = addCurrentWorkingSet(5, 9);
    // The module is what makes the upgrade look at the channels of this set at all.
    addModule(set, 0);
    addChannel(set, 2);
    CKeltoConfig config;
    config.UpgradeConfiguration();
    ConfigItem* channels = set->getItem("channels", false);
    // Model 9 has two channels, and one further channel follows, so 3 are expected. One existed
    // already: it keeps material 2 in first place and two new ones are added behind it.
    ASSERT_EQ(CountNamed(channels, "channel"), 3);
    EXPECT_EQ(channels->getChild(0)->getInt("material", 0), 2);
    EXPECT_EQ(channels->getChild(1)->getChildCount(), 4);
    EXPECT_EQ(channels->getChild(2)->getChildCount(), 1);
    // Nothing more the second time.
    config.UpgradeConfiguration();
    EXPECT_EQ(CountNamed(channels, "channel"), 3);
}

TEST_F(Working, UpgradeKeepsTheNewerCurrentKeys)
{
    ConfigItem* set = addCurrentWorkingSet(5, 8);
    addModule(set, 0);
    // Old and new keys are present together with different values. The new ones, 5 and 8, win, and
    // the old ones are removed without being copied, so they cannot overwrite the current master
    // at a later start.
    plugin()->setInt("current_WSMT", 4);
    plugin()->setInt("system_model", 2);
    CKeltoConfig config;
    config.UpgradeConfiguration();
    EXPECT_EQ(config.GetCurrentWSMTSerial(), 5);
    EXPECT_EQ(config.GetCurrentWSMTModel(), 8);
    EXPECT_FALSE(plugin()->hasItem("current_WSMT"));
    EXPECT_FALSE(plugin()->hasItem("system_model"));
    EXPECT_EQ(CountNamed(plugin(), "current_WSMT_serial"), 1);
}

// The plugin's start upgrades and stores; the files read back, through an
// XML reader of their own, as the upgraded tree.
TEST_F(Working, PluginStartStoresTheUpgradedTree)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is missing: the saved files cannot be checked independently";
    MakeLegacyTree(plugin());
    // The serial is under its new key and the model under its old one, so the start has to cope
    // with a half-converted plugin node.
    plugin()->setInt("current_WSMT_serial", 5);
    plugin()->setInt("system_model", 8);
    CKeltoPlugin keltoPlugin;
    // The plugin needs its node before the start, since the start is what runs the upgrade on it
    // and saves the groups.
    keltoPlugin.setConfiguration(plugin());
    keltoPlugin.start();

    auto sets = ReadBack(groupFile("VRWorkingSets"));
    EXPECT_EQ(sets["@root"], "name:VRWorkingSets");
    EXPECT_EQ(sets["workingSet[0]/WSMT_serial[0]"], Int(5));
    EXPECT_EQ(sets["workingSet[0]/WSMT_model[0]"], Int(8));
    EXPECT_EQ(sets["workingSet[1]/WSMT_serial[0]"], Int(6));
    EXPECT_EQ(sets["workingSet[1]/WSMT_model[0]"], Int(255));
    for (int i = 0; i < 4; ++i) {
        const std::string channel = "workingSet[0]/channels[0]/channel[" + std::to_string(i) + "]/";
        EXPECT_EQ(sets[channel + "material[0]"], Int(-1));
        EXPECT_EQ(sets[channel + "control_mode[0]"], Int(0));
        EXPECT_TRUE(IsFloat(sets[channel + "timing_adjustment[0]"], 0.0));
        EXPECT_EQ(sets[channel + "spreader_constant_calibrated[0]"], Bool(false));
    }
    EXPECT_EQ(sets["workingSet[0]/channels[0]/channel[4]/material[0]"], Int(-1));
    // Absence is checked with count, because the index operator of a map would insert the missing
    // path and return an empty entry.
    EXPECT_EQ(sets.count("workingSet[0]/channels[0]/channel[4]/control_mode[0]"), 0u);
    EXPECT_EQ(sets.count("workingSet[0]/channels[0]/channel[5]/material[0]"), 0u);

    auto mats = ReadBack(groupFile("VRMaterials"));
    EXPECT_EQ(mats["material[0]/name[0]"], Str("Corn"));
    EXPECT_EQ(mats["material[1]/name[0]"], Str("Potash"));

    auto plugins = ReadBack(groupFile("plugins"));
    EXPECT_EQ(plugins["Multi-Application Control[0]/current_WSMT_serial[0]"], Int(5));
    EXPECT_EQ(plugins["Multi-Application Control[0]/current_WSMT_model[0]"], Int(8));
    EXPECT_EQ(plugins.count("Multi-Application Control[0]/system_model[0]"), 0u);
    // Walks every leaf of the plugin file, so a leftover of the moved branch is noticed at
    // whatever depth it sits.
    for (const auto& leaf : plugins)
        EXPECT_EQ(leaf.first.find("WorkingSets"), std::string::npos) << leaf.first;
}

// Values set through the accessor, and defaults its reads create, reach the
// files.
TEST_F(Working, SetValuesAndReadDefaultsReachTheFiles)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 is missing: the saved files cannot be checked independently";
    ConfigItem* set = addCurrentWorkingSet(31, 0);
    addChannel(set, 0);
    addModule(set, 0);
    ConfigItem* corn = addMaterial("Corn", 0);
    // The 1 is the index of the default preset, counted from 0, so the channel's default rate
    // below is the second value, 32500.5.
    setPresets(corn, {30000.0, 32500.5}, 1);
    {
        CKeltoConfig config;
        EXPECT_NEAR(config.GetChannelWidth(0), 0.9144018288045866, 1e-6); // read: stored
        // The settings are read, changed and written back as a whole. Members not touched here
        // keep their defaults, and these reach the file too: the secondary source 255 and the
        // shut-off speed 1.609344.
        SGroundSpeedSettings speeds = config.GetGroundSpeedSettings();
        speeds.primary.speedSource = 0;
        speeds.primary.groundSpeedConstant = 9876;
        speeds.manualSpeed = 12.3;
        config.SetGroundSpeedSettings(speeds);
        // The braces fill the struct by position: 9.5 is read back as target_ground_speed, 7 as
        // num_revs and 3 as row_to_monitor. Reordering the members would compile in places but
        // store values under wrong keys.
        config.SetSeedChannelTestSettings(0, {9.5, 7, 3});
        config.SetProductLevelSettings(0, {1200.0, 800.0, 250.0});
        config.SetLiquidPressureSensorSettings(0, {1, 900.0, 100.0, 2.5, 3.5});
        // The returned node is not used. The call is made for the switch defaults it leaves in the
        // tree, which are checked in the file below.
        config.GetExternalSwitchNode(1);
        EXPECT_EQ(config.GetChannelDefaultRate(0), 32500.5);
    }
    // The accessor calls above changed the tree in memory; the groups are saved here so that the
    // reader finds them in the files.
    ConfigStore::SaveGroup("VRWorkingSets");
    ConfigStore::SaveGroup("VRMaterials");

    auto leaves = ReadBack(groupFile("VRWorkingSets"));
    const std::string ws = "workingSet[0]/";
    EXPECT_TRUE(IsFloat(leaves[ws + "channels[0]/channel[0]/channel_width[0]"], 0.9144018288045866));
    const std::string ground = ws + "sensors[0]/ground_speed_sensors[0]/ground_speed_sensor[0]/";
    EXPECT_EQ(leaves[ground + "primary[0]/speedSource[0]"], Int(0));
    EXPECT_EQ(leaves[ground + "primary[0]/groundSpeedConstant[0]"], Int(9876));
    EXPECT_EQ(leaves[ground + "secondary[0]/speedSource[0]"], Int(255));
    EXPECT_TRUE(IsFloat(leaves[ground + "manualSpeed[0]"], 12.3));
    EXPECT_TRUE(IsFloat(leaves[ground + "shutOffSpeed[0]"], 1.609344));
    EXPECT_TRUE(IsFloat(leaves[ground + "flush_speed[0]"], 5 * 1.609344));
    const std::string test = ws + "channels[0]/channel[0]/seed_channel_test_settings[0]/";
    EXPECT_TRUE(IsFloat(leaves[test + "target_ground_speed[0]"], 9.5));
    EXPECT_EQ(leaves[test + "num_revs[0]"], Int(7));
    EXPECT_EQ(leaves[test + "row_to_monitor[0]"], Int(3));
    const std::string level = ws + "channels[0]/channel[0]/product_level_settings[0]/";
    EXPECT_TRUE(IsFloat(leaves[level + "capacity[0]"], 1200.0));
    EXPECT_TRUE(IsFloat(leaves[level + "topup_amount[0]"], 250.0));
    const std::string lp = ws + "sensors[0]/liquid_pressure_sensors[0]/liquid_pressure_sensor[0]/";
    EXPECT_EQ(leaves[lp + "range[0]"], Int(1));
    EXPECT_TRUE(IsFloat(leaves[lp + "lowAlarmDelay[0]"], 3.5));
    const std::string switches = ws + "sensors[0]/external_switches[0]/";
    EXPECT_EQ(leaves[switches + "implement_lift_switch[0]/switchStatus[0]"], Int(0));
    EXPECT_EQ(leaves[switches + "master_switch[0]/switchStatus[0]"], Int(1));
    EXPECT_TRUE(IsFloat(leaves[switches + "master_switch[0]/masterSwitchTimeout[0]"], 10.0));

    auto mats = ReadBack(groupFile("VRMaterials"));
    EXPECT_TRUE(IsFloat(mats["material[0]/rates[0]/presets[0]/preset[1]"], 32500.5));
    EXPECT_EQ(mats["material[0]/rates[0]/defaultPreset[0]"], Int(1));
}

// Threads asking at once for the working set of a new master end with one
// set for it; writes without a current master with one unbound set.
TEST_F(Working, ConcurrentRequestsMakeOneSetPerMaster)
{
    const int kRounds = 300;
    // The threads spin on this flag until all have been launched, which makes their first requests
    // overlap instead of running one after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&go] {
            while (!go.load()) {
            }
            for (int i = 0; i < kRounds; ++i) {
                // Each round uses an accessor of its own, so the threads can agree only through
                // the shared tree and its locking, not through state in one object.
                CKeltoConfig config;
                // Serials 1000 to 1299 are each requested by four threads: 1200 requests must
                // leave 300 sets. A search and an insertion that were not one locked step would
                // leave duplicates.
                config.FindWorkingSet(1000 + i, 8, true);
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(CountNamed(workingSets(), "workingSet"), kRounds);
}

TEST_F(Working, ConcurrentWritesWithoutAMasterShareOneSet)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&go, t] {
            while (!go.load()) {
            }
            for (int i = 0; i < 200; ++i) {
                CKeltoConfig config;
                SLiquidPressureSensorSettings settings;
                settings.range = t;
                // The index runs through 0 to 3 in every thread, so 800 writes must leave four
                // sensor nodes. Which thread's range is stored last is open and therefore not
                // checked.
                config.SetLiquidPressureSensorSettings(i % 4, settings);
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(CountNamed(workingSets(), "workingSet"), 1);
    // The dotted path descends from the set through sensors to the branch in one lookup; false
    // keeps the check from creating it.
    EXPECT_EQ(CountNamed(workingSets()->getChild(0)->getItem("sensors.liquid_pressure_sensors", false),
                         "liquid_pressure_sensor"),
              4);
}

TEST_F(Working, ConcurrentSelectionAndCreationAgree)
{
    addWorkingSet(1, 8);
    std::thread selector([] {
        for (int i = 0; i < 300; ++i) {
            CKeltoConfig config;
            bool changed = false;
            config.SelectWorkingSet(1, 8, changed);
        }
    });
    // Until the selector has made serial 1 current, these writes go to an unbound set; afterwards
    // they go to the master's. Either order is valid, which is why the number of sets is only
    // bounded.
    std::thread writer([] {
        for (int i = 0; i < 300; ++i) {
            CKeltoConfig config;
            config.SetLiquidPressureSensorSettings(0, SLiquidPressureSensorSettings());
        }
    });
    selector.join();
    writer.join();
    // The master's set and at most the one unbound set.
    EXPECT_LE(CountNamed(workingSets(), "workingSet"), 2);
    CKeltoConfig config;
    EXPECT_EQ(config.GetCurrentWSMTSerial(), 1);
}

} // namespace

namespace {

// The maps' side of the channel lookup, reached as a view reaches it.
struct SChannelProbe : CAbstractMap
{
    // The lookup is a static member of the map class, so deriving from it is enough to call it and
    // no map has to be built.
    static int ChannelFor(CCoverageLayer* layer)
    {
        // The braces zero the whole view state, so the layer is the one thing that can influence
        // the answer.
        SViewState state{};
        state.layer = layer;
        return PrescriptionChannel(state);
    }
};

} // namespace

// While the plugin runs the maps ask it which channel a coverage layer shows;
// before it starts and after it stops they show channel 0.
TEST_F(Working, TheRunningPluginTellsTheMapsEachLayersChannel)
{
    CCoverageLayer layer;
    layer.SetIndex(5);
    EXPECT_EQ(SChannelProbe::ChannelFor(&layer), 0);
    {
        // The plugin lives in a block of its own, because its destruction, without an explicit
        // stop, is what has to take the lookup away again.
        CKeltoPlugin keltoPlugin;
        keltoPlugin.setConfiguration(plugin());
        // The assignment is made before the start and is kept, but the maps see it only once the
        // plugin runs: 0 before, 2 after.
        keltoPlugin.SetChannelLayer(2, 5);
        keltoPlugin.SetChannelLayer(7, 5); // no such channel: refused
        EXPECT_EQ(SChannelProbe::ChannelFor(&layer), 0) << "not started yet";
        keltoPlugin.start();
        EXPECT_EQ(SChannelProbe::ChannelFor(&layer), 2);
        EXPECT_EQ(SChannelProbe::ChannelFor(nullptr), -1) << "no layer selected";
        keltoPlugin.SetChannelLayer(2, -1);
        EXPECT_EQ(SChannelProbe::ChannelFor(&layer), -1) << "the layer shows no channel";
        // Channel 2 has just been given -1, meaning no layer. Looking for layer -1 must
        // nevertheless not return channel 2.
        EXPECT_EQ(keltoPlugin.FindChannelByLayer(-1), -1);
    }
    EXPECT_EQ(SChannelProbe::ChannelFor(&layer), 0) << "the plugin took its lookup away";
}
