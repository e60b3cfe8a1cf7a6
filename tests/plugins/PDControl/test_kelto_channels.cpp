// Product-control channels and materials: which material a channel applies,
// titles, default rates, row numbering, the texts that list channels, and
// how implement sections are handed out to channels.
#include "KeltoTree.h"

#include "core/Operations/Coverage/SectionSwitchController.h"
#include "core/Operations/SectionLayout.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/Material.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Fixture for the channel tests. A test first fills the settings tree with addMaterial and
// addChannel, then asks a CKeltoConfig about it. Channels and materials are numbered from 0 in the
// order they are added, so the order of these calls is part of each expectation.
class Channels : public KeltoTree
{
protected:
    // A current four-channel planter (model 0) with one master module.
    Channels() : m_set(addCurrentWorkingSet(12, 0)) { addModule(m_set, 0); }
    // The working set that channels and modules are added to. ChannelLayoutsFromTheSettings points
    // it at a new set for each case, so helpers that use it act on the set of the moment.
    ConfigItem* m_set;
};

// The channels refer to materials 1, 3, -1 and 0. A reference past the list keeps its stored index
// 3 but reads as type 5 and "Disabled", just like -1. Channel 4, which was not added, and channel
// -1 give the same disabled values with index -1.
TEST_F(Channels, MaterialOfAChannel)
{
    addMaterial("Corn", 0);
    addMaterial("Liquid N", 1);
    addMaterial("Wheat", 2);
    addChannel(m_set, 1);
    addChannel(m_set, 3); // past the three materials
    addChannel(m_set, -1);
    addChannel(m_set, 0);
    CKeltoConfig config;
    const struct {
        int channel, index, type;
        const char* name;
    } cases[] = {{0, 1, 1, "Liquid N"}, {1, 3, 5, "Disabled"}, {2, -1, 5, "Disabled"}, {3, 0, 0, "Corn"},
                 {4, -1, 5, "Disabled"}, {-1, -1, 5, "Disabled"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(config.GetChannelMaterialIndex(c.channel), c.index);
        EXPECT_EQ(config.GetChannelMaterialType(c.channel), c.type);
        EXPECT_EQ(config.GetChannelMaterialName(c.channel), c.name);
        EXPECT_EQ(config.ChannelHasMaterial(c.channel), CMaterial::IsValidType(c.type));
    }
    EXPECT_EQ(config.GetChannelDefaultRate(1), -1.0);
    // Channels 0 and 3 count; channels 1 and 2 have a node but no usable material.
    EXPECT_EQ(config.CountChannelsWithMaterial(), 2);
    EXPECT_EQ(config.GetMaterialTypeAt(2), 2);
    // The lookup by material index tells two failures apart: -1 gives 5, the disabled type, while
    // an index with no material behind it gives 6. A channel that refers to such an index still
    // reports 5, as channel 1 does above.
    EXPECT_EQ(config.GetMaterialTypeAt(-1), 5);
    EXPECT_EQ(config.GetMaterialTypeAt(3), 6);
    EXPECT_EQ(config.GetMaterialTypeAt(16), 6);
    EXPECT_EQ(CKeltoConfig::GetMaterialType(nullptr), 6);
    EXPECT_TRUE(CKeltoConfig::GetMaterialName(nullptr).isNull());
}

TEST_F(Channels, OnlySixteenMaterialsCanBeReferred)
{
    // The names run from M0 to M17, so material 16 does exist in the tree. Channel 0 reaches M15,
    // the sixteenth, while channel 1 refers to M16 and reads as disabled because of the limit, not
    // because the material is absent.
    for (int i = 0; i < 18; ++i)
        addMaterial(("M" + std::to_string(i)).c_str(), 0);
    addChannel(m_set, 15);
    addChannel(m_set, 16);
    CKeltoConfig config;
    EXPECT_EQ(config.GetChannelMaterialName(0), "M15");
    EXPECT_EQ(config.GetChannelMaterialType(1), 5);
}

// The number in a title is the channel's position plus one, and disabled channels keep their place
// in the count. The Monitor channel has no number in its title.
TEST_F(Channels, Titles)
{
    addMaterial("Corn", 0);
    addMaterial("Soybeans", 0);
    addChannel(m_set, -1);
    addChannel(m_set, 0);
    addChannel(m_set, -1);
    // The third argument stores the control mode, and 3 is the Monitor mode that
    // MonitorChannelRules reads back.
    addChannel(m_set, 1, 3);
    CKeltoConfig config;
    EXPECT_EQ(config.GetChannelTitle(0), "Channel 1: Disabled");
    EXPECT_EQ(config.GetChannelTitle(1), "Channel 2: Corn");
    EXPECT_EQ(config.GetChannelTitle(2), "Channel 3: Disabled");
    EXPECT_EQ(config.GetChannelTitle(3), "Monitor: Soybeans");
}

TEST_F(Channels, DefaultRates)
{
    // The presets are 1000, 2000 and so on up to 12000, so a returned rate shows which position
    // was read: 8000 can come from index 7 alone.
    ConfigItem* twelve = addMaterial("Twelve", 0);
    std::vector<double> presets;
    for (int i = 0; i < 12; ++i)
        presets.push_back(1000.0 * (i + 1));
    setPresets(twelve, presets, 7);
    ConfigItem* past = addMaterial("Past", 0);
    // Index 9 does exist in the stored list and holds 10000. The expected -1 therefore shows the
    // limit of eight at work, not a missing preset.
    setPresets(past, presets, 9);
    ConfigItem* none = addMaterial("None", 0);
    setPresets(none, presets, -1);
    ConfigItem* empty = addMaterial("Empty", 0);
    // A default index without any list of presets, the reverse of "None", which has presets but no
    // default index.
    empty->setInt("rates.defaultPreset", 0);
    ConfigItem* negative = addMaterial("Negative", 0);
    setPresets(negative, presets, -1);
    // Passing -1 to setPresets leaves the default index out, as the hasItem check on "None" shows.
    // Here the -1 is stored explicitly, so that a negative index in the tree is covered too.
    negative->setInt("rates.defaultPreset", -1);
    for (int i = 0; i < 4; ++i)
        addChannel(m_set, i);
    // A fifth channel with a valid material, one more than the four that the rate lookup accepts.
    addChannel(m_set, 4);
    CKeltoConfig config;
    EXPECT_EQ(config.GetChannelDefaultRate(0), 8000.0); // the eighth preset
    EXPECT_EQ(config.GetChannelDefaultRate(1), -1.0);   // only the first eight count
    EXPECT_EQ(config.GetChannelDefaultRate(2), -1.0);
    EXPECT_EQ(config.GetChannelDefaultRate(3), -1.0);
    // Asking creates nothing in the materials.
    EXPECT_FALSE(none->hasItem("rates.defaultPreset"));
    EXPECT_FALSE(empty->hasItem("rates.presets"));

    // The catcher is set up just before the out-of-range call, whose check must report once and
    // still return -1 instead of reading the fifth channel.
    WarningCatcher warnings;
    EXPECT_EQ(config.GetChannelDefaultRate(4), -1.0);
    EXPECT_EQ(WarningCatcher::Count("channelNum >= 0 && channelNum < (4)"), 1);
}

TEST_F(Channels, MonitorChannelRules)
{
    // Two separate materials with the same name and type. Channel 0 uses the first and the Monitor
    // channel uses the second, so SharesMonitorMaterial(0) can hold only if materials are compared
    // by their values and not by their index.
    addMaterial("Corn", 0);
    addMaterial("Corn", 0);
    addMaterial("Liquid", 1);
    addChannel(m_set, 0);
    addChannel(m_set, 1, 3);
    addChannel(m_set, 2);
    CKeltoConfig config;
    EXPECT_EQ(config.GetMonitorChannel(), 1);
    EXPECT_TRUE(config.HasMonitorChannel());
    EXPECT_FALSE(config.HasNoMonitorChannel());
    EXPECT_TRUE(config.IsChannelMonitorOnly(1));
    EXPECT_EQ(config.GetChannelControlMode(1), 3);
    EXPECT_TRUE(config.SharesMonitorMaterial(0));
    EXPECT_FALSE(config.SharesMonitorMaterial(2));
    // The channel that is already the Monitor remains eligible, so the test for another Monitor
    // must leave out the channel being asked about.
    EXPECT_TRUE(config.CanChannelBeMonitor(1));
    EXPECT_FALSE(config.CanChannelBeMonitor(0)); // another channel is the Monitor
    EXPECT_FALSE(config.CanChannelBeMonitor(2)); // liquid
    EXPECT_TRUE(config.IsSeedingChannel(0));
    EXPECT_FALSE(config.IsSeedingChannel(2));
    // The model is changed both in the config and in the working set so that the two agree.
    // Channel 0 still has its seed material, which shows that the answer depends on the model as
    // well.
    config.SetCurrentWSMTModel(8);
    m_set->setInt("WSMT_model", 8);
    EXPECT_FALSE(config.IsSeedingChannel(0)); // not a planter or air seeder
}

TEST_F(Channels, ChannelFlagsAndWidths)
{
    // Channel 0 has each setting stored with a value that differs from the default checked on
    // channel 1, so a read that ignored the tree would be noticed.
    ConfigItem* a = addChannel(m_set, -1);
    a->setBool("channel_on", true);
    a->setInt("flush_enable", 1);
    a->setBool("config_complete", true);
    a->setDouble("channel_width", 4.5);
    a->setDouble("off_delay", 0.5);
    a->setDouble("on_delay", 1.25);
    addChannel(m_set, -1);
    CKeltoConfig config;
    EXPECT_TRUE(config.IsChannelOn(0));
    EXPECT_TRUE(config.IsChannelFlushEnabled(0));
    EXPECT_TRUE(config.IsChannelConfigComplete(0));
    EXPECT_EQ(config.GetChannelWidth(0), 4.5);
    // Both start at -1, a value the call should not give, so the checks prove that the two outputs
    // are written.
    double off = -1.0, on = -1.0;
    config.GetChannelDelays(0, off, on);
    EXPECT_EQ(off, 0.5);
    EXPECT_EQ(on, 1.25);
    // Defaults, created by the reads.
    EXPECT_FALSE(config.IsChannelOn(1));
    EXPECT_FALSE(config.IsChannelFlushEnabled(1));
    EXPECT_FALSE(config.IsChannelConfigComplete(1));
    // The default is a float constant widened to double. The comparison is exact, so writing the
    // same figure as a double literal would give a slightly different number and fail.
    EXPECT_EQ(config.GetChannelWidth(1), static_cast<double>(0.9144018288045866f));
    // Reading a missing flag or width stores its default in the channel node. The rate lookup
    // tested in DefaultRates differs: it leaves the material as it was.
    ConfigItem* second = config.GetChannelNode(1);
    EXPECT_TRUE(second->hasItem("channel_on"));
    EXPECT_TRUE(second->hasItem("channel_width"));
    // No node: the none values.
    config.GetChannelDelays(3, off, on);
    // The variables still held 0.5 and 1.25 from channel 0, so the zeros show that a missing
    // channel overwrites the outputs instead of leaving them alone. Its width is likewise 0 and
    // not the default width.
    EXPECT_EQ(off, 0.0);
    EXPECT_EQ(on, 0.0);
    EXPECT_EQ(config.GetChannelWidth(3), 0.0);
    EXPECT_FALSE(config.GetUseVirtualChannels());
    config.SetUseVirtualChannels(true);
    EXPECT_TRUE(config.GetUseVirtualChannels());
}

TEST_F(Channels, RowNumberingAndRanges)
{
    addMaterial("Corn", 0);
    addMaterial("Liquid", 1);
    // Rows are numbered from 1 across the row channels: 8 rows each give first rows 1, 1 + 8 = 9
    // and 9 + 8 = 17.
    for (int rows : {8, 8, 8}) {
        ConfigItem* channel = addChannel(m_set, 0);
        channel->setInt("number_of_rows", rows);
    }
    ConfigItem* boom = addChannel(m_set, 1);
    boom->setInt("number_of_rows", 30); // a boom channel has no rows
    CKeltoConfig config;
    EXPECT_EQ(config.GetChannelFirstRow(0), 1);
    EXPECT_EQ(config.GetChannelFirstRow(1), 9);
    EXPECT_EQ(config.GetChannelFirstRow(2), 17);
    // Without the boom rule, channel 3 would start at row 25 and report its 30 stored rows. Zero
    // stands for no rows in both calls.
    EXPECT_EQ(config.GetChannelFirstRow(3), 0);
    EXPECT_EQ(config.GetChannelRowCount(3), 0);

    // The marks are indexed by channel, while the list shows numbers from 1. Ranges that touch are
    // joined: channels 0 and 1 cover 1..8 and 9..16 and give "1..16 ", but channels 0 and 2 leave
    // a gap and stay apart. The trailing space is part of each non-empty text, and a marked boom
    // channel shows as "0..0 ".
    const struct {
        bool marks[4];
        const char* list;
        const char* ranges;
    } cases[] = {
        {{true, true, false, false}, "1 & 2 ", "1..16 "},
        {{true, false, true, false}, "1 & 3 ", "1..8 & 17..24 "},
        {{true, true, true, false}, "1 & 2 & 3 ", "1..24 "},
        {{false, true, false, false}, "2 ", "9..16 "},
        {{false, false, false, false}, "", ""},
        {{false, false, false, true}, "4 ", "0..0 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CKeltoConfig::FormatChannelList(c.marks), c.list);
        EXPECT_EQ(config.FormatChannelRowRanges(c.marks), c.ranges);
    }
}

TEST_F(Channels, ATwoChannelModelCountsTwoChannels)
{
    // The model is stored twice, as the plugin's current model and in the working set, and the
    // test keeps both at 9.
    plugin()->setInt("current_WSMT_model", 9);
    m_set->setInt("WSMT_model", 9);
    addMaterial("Corn", 0);
    // Together with the Monitor below, four channels have Corn, twice as many as the model offers.
    // This shows which lookups stop at two channels and which go on.
    for (int i = 0; i < 3; ++i)
        addChannel(m_set, 0)->setInt("number_of_rows", 6);
    addChannel(m_set, 0, 3);
    CKeltoConfig config;
    EXPECT_EQ(config.CountChannelsWithMaterial(), 2);
    // Continuing the count would give row 13 after two channels of 6 rows. Channel 2 lies beyond
    // the model and gets 0, although its title is still made.
    EXPECT_EQ(config.GetChannelFirstRow(2), 0);
    EXPECT_EQ(config.GetChannelTitle(2), "Channel 3: Corn");
    EXPECT_EQ(config.GetMonitorChannel(), 3); // all four are looked at
    // The last mark starts as true on purpose: if the search cleared or set marks beyond the
    // model's two channels, the difference between marks 2 and 3 would be lost.
    bool marks[4] = {false, false, false, true};
    EXPECT_TRUE(config.FindChannelsWithMaterial(0, "Corn", marks));
    EXPECT_TRUE(marks[0]);
    EXPECT_TRUE(marks[1]);
    EXPECT_FALSE(marks[2]);
    EXPECT_TRUE(marks[3]); // beyond the model: left as it was
    // The name is compared with case. A search that finds nothing returns false and also clears
    // the marks of the model's channels, so old results don't survive.
    EXPECT_FALSE(config.FindChannelsWithMaterial(0, "corn", marks));
    EXPECT_FALSE(marks[0]);
}

TEST_F(Channels, TypeMappings)
{
    // Indexed by material type 0 to 6. Types 1 and 2 change places, nothing maps to product 3, and
    // types 5 and 6, which stand for no usable material, give -1.
    const int product[] = {0, 2, 1, 4, 5, -1, -1};
    for (int type = 0; type <= 6; ++type)
        EXPECT_EQ(CKeltoConfig::MaterialTypeToProductType(type), product[type]) << type;
    // The second step, from product type to code. Liquid, type 1, becomes product 2 and then code
    // 3. Products 3 and -1 both end at code 0.
    const struct {
        int product, code;
    } codes[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {-1, 0}};
    for (const auto& c : codes)
        EXPECT_EQ(CKeltoConfig::GetWSMTProductCode(c.product), c.code) << c.product;
    EXPECT_EQ(CKeltoConfig::GetDefaultDriveType(4), 1);
    EXPECT_EQ(CKeltoConfig::GetDefaultDriveType(1), 0);
    EXPECT_EQ(CKeltoConfig::GetDefaultDriveFrequency(1), 40.0);
    EXPECT_EQ(CKeltoConfig::GetDefaultDriveFrequency(0), 100.0);
    // Types 1, 3 and 4 are the boom materials. They take sections through the boom modules, while
    // the other types belong to the row side.
    for (int type = 0; type <= 6; ++type)
        EXPECT_EQ(CKeltoConfig::IsBoomMaterialType(type), type == 1 || type == 3 || type == 4) << type;
}

// An implement of sections of the given widths.
SKeltoImplement MakeImplement(std::vector<double> widths)
{
    // The count is taken from the list, so the two can't disagree. The list must fit into
    // sectionWidths, as the loop writes by index without a check; the tests here pass at most six
    // widths.
    SKeltoImplement implement;
    implement.sectionCount = static_cast<int>(widths.size());
    for (std::size_t i = 0; i < widths.size(); ++i)
        implement.sectionWidths[i] = widths[i];
    return implement;
}

// Adds the modules that section handling needs. A channel gets sections by two separate paths:
// boom materials need boom outputs and boom switches, row materials need clutch outputs and clutch
// switches.
class Sections : public Channels
{
protected:
    // Modules offering row clutches and boom sections, on bus addresses.
    void addSectionModules(int boomSwitches = 3, int clutchSwitches = 3)
    {
        // Outputs and switches sit on different modules: types 5 and 6 serve the boom path, types
        // 7 and 8 the clutch path. The switch counts are parameters because a count of 1 turns a
        // path off, as SingleSwitchesDisableThePaths shows.
        addModule(m_set, 5)->setInt("boom_sections", 6);
        addModule(m_set, 6)->setInt("boom_section_switches", boomSwitches);
        addModule(m_set, 7)->setInt("clutch_switches", clutchSwitches);
        addModule(m_set, 8)->setInt("clutch_outputs", 8);
    }
};

// Each row channel takes sections from where the previous one stopped until their widths add up to
// its own. With sections of 1.0, channel 0 takes the first three for its 3.0 and channel 1 the
// next two for its 2.0.
TEST_F(Sections, RowChannelsShareTheSectionsByWidth)
{
    addSectionModules();
    addMaterial("Corn", 0);
    addMaterial("Liquid", 1);
    addChannel(m_set, 0)->setDouble("channel_width", 3.0);
    addChannel(m_set, 0)->setDouble("channel_width", 2.0);
    addChannel(m_set, 1)->setDouble("channel_width", 6.0);
    const SKeltoImplement implement = MakeImplement({1.0, 1.0, 1.0, 1.0, 1.0, 1.0});
    CKeltoConfig config(&implement);
    EXPECT_EQ(config.GetChannelSectionCount(0), 3);
    EXPECT_EQ(config.GetChannelSectionCount(1), 2);
    // The second argument replaces the stored width of 2.0 for this query. Channel 1 still starts
    // at the fourth section, so a width of 10.0 gets the remaining 6 - 3 = 3.
    EXPECT_EQ(config.GetChannelSectionCount(1, 10.0), 3); // only three are left
    // The boom channel hands out from the first section again.
    EXPECT_EQ(config.GetChannelSectionCount(2), 6);
    EXPECT_EQ(config.GetChannelSectionCount(3), 0);
    EXPECT_TRUE(config.CanChannelUseBoomSections(2));
    EXPECT_FALSE(config.CanChannelUseBoomSections(0));
    EXPECT_FALSE(config.ChannelLacksSections(0));
}

// A section count stored on a boom channel wins over both other sources: the width of 0.5 would be
// filled by one section, and the implement has just two.
TEST_F(Sections, BoomChannelsWithTheirOwnSectionCount)
{
    addSectionModules();
    addMaterial("Liquid", 1);
    ConfigItem* channel = addChannel(m_set, 0);
    channel->setInt("number_of_sections", 6);
    channel->setDouble("channel_width", 0.5);
    const SKeltoImplement implement = MakeImplement({1.0, 1.0});
    CKeltoConfig config(&implement);
    EXPECT_EQ(config.GetChannelNumberOfSections(0), 6);
    EXPECT_EQ(config.GetChannelSectionCount(0), 6);
}

TEST_F(Sections, SingleSwitchesDisableThePaths)
{
    // The outputs stay at 6 and 8; just the switches drop to one each, so the zero counts below
    // come from the switches.
    addSectionModules(1, 1);
    addMaterial("Liquid", 1);
    addMaterial("Corn", 0);
    addChannel(m_set, 0);
    // Coverage switching is turned on for the corn channel and left unset for the liquid one. Both
    // lack sections, so the two differ in this setting alone when
    // IsChannelSwitchingWithoutSections is asked.
    addChannel(m_set, 1)->setInt("coverage_switching", 1);
    const SKeltoImplement implement = MakeImplement({1.0, 1.0});
    CKeltoConfig config(&implement);
    EXPECT_EQ(config.GetChannelSectionCount(0), 0);
    EXPECT_EQ(config.GetChannelSectionCount(1), 0);
    EXPECT_TRUE(config.ChannelLacksSections(0));
    EXPECT_FALSE(config.IsChannelSwitchingWithoutSections(0));
    EXPECT_TRUE(config.IsChannelSwitchingWithoutSections(1));
    EXPECT_TRUE(config.AnyChannelSwitchingWithoutSections());
}

TEST_F(Sections, ModulesWithoutAddressOrTypeDoNotCount)
{
    // The third argument is the bus address, and 0 means none. The switches on the next module are
    // enough for the boom path, so the missing sections must come from the outputs being refused.
    addModule(m_set, 5, 0)->setInt("boom_sections", 6);
    addModule(m_set, 6)->setInt("boom_section_switches", 4);
    // The opposite case: this module has an address but loses its type, so its two boom sections
    // don't count for a channel either.
    ConfigItem* untyped = addModule(m_set, 5);
    untyped->removeChild(std::string("type"));
    untyped->setInt("boom_sections", 2);
    addMaterial("Liquid", 1);
    addChannel(m_set, 0);
    const SKeltoImplement implement = MakeImplement({2.0, 2.0});
    CKeltoConfig config(&implement);
    EXPECT_EQ(config.GetChannelSectionCount(0), 0);
    // The 6 matches the boom_sections of the module without an address, which the channel's
    // section count refused. The two queries use different rules for which modules count.
    int boom = 0, clutch = 0;
    EXPECT_EQ(config.GetMaxSectionOutputs(boom, clutch), 6); // counts every module
}

// Sections are handed out whole, so a channel may get more than its width. Channel 0 wants 2.0 and
// takes 1.0 + 1.5, channel 1 takes 0.5 + 2.0, and 0.75 is left for channel 2.
TEST_F(Sections, SectionWidthsAndTheImplementsEnd)
{
    addSectionModules();
    addMaterial("Corn", 0);
    addChannel(m_set, 0)->setDouble("channel_width", 2.0);
    addChannel(m_set, -1)->setDouble("channel_width", 2.0); // no material: still takes sections here
    addChannel(m_set, 0)->setDouble("channel_width", 2.0);
    const SKeltoImplement implement = MakeImplement({1.0, 1.5, 0.5, 2.0, 0.75});
    LoggedTempRoot* log = &m_temp;
    CKeltoConfig config(&implement);
    EXPECT_EQ(config.GetChannelSectionWidth(0, 0), 1.0);
    EXPECT_EQ(config.GetChannelSectionWidth(0, 1), 1.5);
    EXPECT_EQ(config.GetChannelSectionWidth(1, 0), 0.5);
    EXPECT_EQ(config.GetChannelSectionWidth(2, 0), 0.75);
    // Channel 3 counts one section; asking past the implement's last gives
    // the last section, logged once.
    EXPECT_EQ(config.GetChannelSectionWidth(2, 1), 0.75);
    EXPECT_EQ(config.GetChannelSectionWidth(2, 5), 0.75);
    const std::string text = log->logText();
    const std::string line = "lies past the implement's 5 sections";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // The first and the last occurrence are at the same position, so the line was logged once
    // although two queries went past the end.
    EXPECT_EQ(text.find(line), text.rfind(line));

    // Without an implement there are no widths to share out, so both calls give 0 even though the
    // modules and channel widths are still stored.
    CKeltoConfig noImplement;
    EXPECT_EQ(noImplement.GetChannelSectionWidth(0, 0), 0.0);
    EXPECT_EQ(noImplement.GetChannelSectionCount(0), 0);
}

TEST_F(Sections, SectionControl)
{
    CKeltoConfig config;
    // Starting at -1 shows that both counts are written even when the answer is false.
    int boom = -1, clutch = -1;
    EXPECT_FALSE(config.UsesSectionControl(boom, clutch));
    EXPECT_EQ(boom, 0);
    EXPECT_EQ(clutch, 0);
    // The config made above sees this change and those below, so section control is worked out
    // from the tree at each call and not kept from construction. The setting alone is enough here,
    // without any section outputs.
    plugin()->setInt("section_control", 1);
    plugin()->setInt("section_material", 0);
    EXPECT_TRUE(config.UsesSectionControl());
    // Switched off again, so that the next true result can come from the module's clutch outputs
    // alone.
    plugin()->setInt("section_control", 0);
    EXPECT_FALSE(config.UsesSectionControl());
    addModule(m_set, 11)->setInt("clutch_outputs", 2);
    EXPECT_TRUE(config.UsesSectionControl(boom, clutch));
    EXPECT_EQ(clutch, 2);
}

// Restoring a material replaces its values; before, they were appended
// behind the stored ones and the lookups kept the old values.
TEST_F(Channels, MergeMaterialReplacesTheStoredValues)
{
    // The second Corn has type 2. A material is identified by name and type together, so the merge
    // below must change the first and leave the other alone.
    ConfigItem* corn = addMaterial("Corn", 0);
    corn->setDouble("density", 0.7);
    setPresets(corn, {100.0}, 0);
    addMaterial("Corn", 2);
    addChannel(m_set, 0);
    CKeltoConfig config;
    EXPECT_EQ(config.FindMaterial("Corn", 0), corn);
    EXPECT_EQ(config.FindMaterial("Corn", 3), nullptr);

    auto saved = std::make_unique<ConfigItem>("material");
    saved->setString("name", "Corn");
    saved->setInt("type", 0);
    saved->setDouble("density", 0.75);
    // The second argument creates the list, which the new item doesn't have yet.
    ConfigItem* presets = saved->getItem("rates.presets", true);
    auto* preset = new ConfigItem("preset");
    preset->setType(ConfigItem::eFloat);
    preset->setDoubleValue(200.0);
    presets->addChild(preset);
    saved->setInt("rates.defaultPreset", 0);
    EXPECT_TRUE(config.MergeMaterial(std::move(saved)));

    // The same node is still found: values are replaced inside it, so its position, by which
    // channels refer to it, and pointers to it stay valid.
    EXPECT_EQ(config.FindMaterial("Corn", 0), corn);
    EXPECT_EQ(corn->getDouble("density", 0.0), 0.75);
    // The default index is 0 before and after the merge. Had the new preset been appended behind
    // the old one, index 0 would still give 100.
    EXPECT_EQ(config.GetChannelDefaultRate(0), 200.0);
    // Counts the children directly, because a lookup by name returns one value and would not
    // reveal a second density entry.
    int densities = 0;
    for (int i = 0; i < corn->getChildCount(); ++i)
        densities += corn->getChild(i)->getName() == "density" ? 1 : 0;
    EXPECT_EQ(densities, 1);
    EXPECT_EQ(materials()->getChildCount(), 2);

    // Merging needs an existing match and does not add the material when there is none.
    // AddMaterial is the call for that, and both return false for a null pointer.
    auto unknown = std::make_unique<ConfigItem>("material");
    unknown->setString("name", "Barley");
    EXPECT_FALSE(config.MergeMaterial(std::move(unknown)));
    EXPECT_FALSE(config.MergeMaterial(nullptr));
    EXPECT_FALSE(config.AddMaterial(nullptr));
    auto barley = std::make_unique<ConfigItem>("material");
    barley->setString("name", "Barley");
    EXPECT_TRUE(config.AddMaterial(std::move(barley)));
    // Barley was stored without a type and is found as type 0.
    EXPECT_NE(config.FindMaterial("Barley", 0), nullptr);
}

// Name and type are equal here, so the pointer tells which of the two was returned.
TEST_F(Channels, FindMaterialGivesTheLastMatch)
{
    addMaterial("Corn", 0);
    ConfigItem* second = addMaterial("Corn", 0);
    CKeltoConfig config;
    EXPECT_EQ(config.FindMaterial("Corn", 0), second);
}

} // namespace

namespace {

// A channel as stored for the layout table.
struct SLayoutChannel
{
    int material; // index into the materials below, -1 none
    int sections; // "number_of_sections" (boom materials)
    double width;
    // Stored as "new_toolbar" and also passed to JoinChannelLayer, where it keeps the channel from
    // sharing an existing layer.
    bool ownLayer;
    bool on;
    double onDelay;
    double offDelay;
};

// One row of the table: the channels and implement are the input, the rest is the expected result.
// channelLayers needs one entry per channel, and widths and switchWidths one per layer, because
// the test indexes them by those numbers.
struct SLayoutCase
{
    const char* name;
    std::vector<SLayoutChannel> channels;
    std::vector<double> implement;
    int layers;
    std::vector<int> channelLayers;             // per channel, -1 none
    std::vector<std::vector<double>> widths;     // per layer: the layout's sections
    std::vector<std::vector<double>> switchWidths; // per layer: the switching's sections
};

} // namespace

// In the first case channel 0 takes sections 1.0 and 1.5. Channel 1 wants three, starts at 2.0 and
// runs past the end, where the last width repeats, giving 2.0, 2.0, 2.0. In the second case
// channel 1 still starts at 2.0 although it has its own layer, so the position on the implement
// runs on across layers.
TEST_F(Sections, ChannelLayoutsFromTheSettings)
{
    // Materials: 0 seed, 1 liquid, 2 granular fertiliser. A later channel's
    // sections continue on the implement where the earlier one's ended.
    const SLayoutCase cases[] = {
        {"two liquid channels share one layer, the first's sections first",
         {{1, 2, 4.0, false, true, 0.5, 0.25}, {1, 3, 6.0, false, false, 0.0, 0.0}},
         {1.0, 1.5, 2.0},
         1, {0, 0}, {{1.0, 1.5, 2.0, 2.0, 2.0}}, {{1.0, 1.5, 2.0, 2.0, 2.0}}},
        {"a liquid channel asking for its own layer gets one",
         {{1, 2, 4.0, false, true, 0.0, 0.0}, {1, 1, 6.0, true, true, 0.0, 0.0}},
         {1.0, 1.5, 2.0},
         2, {0, 1}, {{1.0, 1.5}, {2.0}}, {{1.0, 1.5}, {2.0}}},
        {"a channel without sections counts its own width",
         {{2, 0, 7.5, false, false, 0.0, 0.0}},
         {},
         1, {0}, {{7.5}}, {{7.5}}},
    };
    // Added once for all cases, in the order that the material indices in the table count on.
    addMaterial("Corn", 0);
    addMaterial("Liquid", 1);
    addMaterial("Potash", 3);
    int serial = 100;
    for (const SLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a working set of its own, made current.
        m_set = addCurrentWorkingSet(serial++, 0);
        // m_set has to point at the new set before this, because addSectionModules adds to m_set.
        addModule(m_set, 0);
        addSectionModules();
        for (const SLayoutChannel& ch : c.channels) {
            ConfigItem* node = addChannel(m_set, ch.material);
            node->setInt("number_of_sections", ch.sections);
            node->setDouble("channel_width", ch.width);
            node->setBool("new_toolbar", ch.ownLayer);
            node->setBool("channel_on", ch.on);
            node->setDouble("on_delay", ch.onDelay);
            node->setDouble("off_delay", ch.offDelay);
        }
        const SKeltoImplement implement = MakeImplement(c.implement);
        CKeltoConfig config(&implement);
        CKelto kelto;
        for (int n = 0; n < int(c.channels.size()); ++n)
            if (config.GetChannelMaterialType(n) >= 0)
                kelto.JoinChannelLayer(n, config.GetChannelMaterialType(n), c.channels[n].ownLayer);
        // The joins come first, as they decide which layer each channel is on; this call then
        // fills those layers from the config.
        CKeltoPlugin::ApplyChannelLayouts(kelto, config, nullptr);

        // A fatal check, because the loops below use the layer numbers to reach into kelto and the
        // expected lists.
        ASSERT_EQ(kelto.GetLayerCount(), c.layers);
        for (int n = 0; n < int(c.channels.size()); ++n) {
            EXPECT_EQ(kelto.GetChannelLayer(n), c.channelLayers[n]) << n;
            if (c.channelLayers[n] >= 0) {
                EXPECT_EQ(kelto.IsChannelOn(n), c.channels[n].on) << n;
            }
        }
        for (int layer = 0; layer < c.layers; ++layer) {
            CSectionLayout* layout = kelto.GetLayerSource(layer);
            CSectionSwitchController* switching = kelto.GetLayerSwitchController(layer);
            // Also fatal: the loop below runs to the layout's own count and would read past the
            // expected widths if the two differed.
            ASSERT_EQ(layout->GetSectionCount(), int(c.widths[layer].size())) << layer;
            for (int j = 0; j < layout->GetSectionCount(); ++j)
                EXPECT_DOUBLE_EQ(layout->GetSectionWidth(j), c.widths[layer][j]) << layer << " " << j;
            ASSERT_EQ(switching->GetSectionCount(), int(c.switchWidths[layer].size())) << layer;
            // The layer takes the kind, rate and rows of its first channel.
            const int first = int(std::find(c.channelLayers.begin(), c.channelLayers.end(), layer) -
                                  c.channelLayers.begin());
            // The search gives the lowest channel number on the layer. With channel layers {0, 1},
            // layer 1 gives channel 1; with {0, 0}, layer 0 gives channel 0, and channel 1 has no
            // say in these values.
            EXPECT_EQ(layout->GetMaterialType(), config.GetChannelMaterialType(first));
            EXPECT_DOUBLE_EQ(layout->GetTargetRate(), config.GetChannelDefaultRate(first));
            EXPECT_EQ(layout->GetRowCount(), config.GetChannelRowCount(first));
        }
    }
}

TEST_F(Sections, ARowChannelTakesItsRowsAndRateIntoItsLayout)
{
    ConfigItem* corn = addMaterial("Corn", 0);
    // The default is index 1, the second preset, so the layout should carry 34000 and not the
    // first rate.
    setPresets(corn, {30000.0, 34000.0}, 1);
    ConfigItem* node = addChannel(m_set, 0);
    node->setInt("number_of_rows", 8);
    node->setDouble("channel_width", 6.0);
    // There is neither an implement nor any section module, so the channel has no sections and the
    // layout falls back to one section as wide as the channel, 6.0.
    CKeltoConfig config;
    CKelto kelto;
    kelto.JoinChannelLayer(0, 0, false);
    CKeltoPlugin::ApplyChannelLayouts(kelto, config, nullptr);
    CSectionLayout* layout = kelto.GetChannelLayout(0);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetRowCount(), 8);
    EXPECT_DOUBLE_EQ(layout->GetTargetRate(), config.GetChannelDefaultRate(0));
    // The comparison above would also pass if both sides were -1, the value for no default rate,
    // so this check makes sure that a real rate arrived.
    EXPECT_GT(layout->GetTargetRate(), 0.0);
    ASSERT_EQ(layout->GetSectionCount(), 1);
    EXPECT_DOUBLE_EQ(layout->GetSectionWidth(0), 6.0);
    EXPECT_EQ(layout->GetSectionOnMask(), 0);
}

// The implement forms show their overlap options when a channel with a
// material switches by coverage, whatever the modules offer.
TEST_F(Sections, ImplementFormsSeeCoverageSwitching)
{
    // A stored value of 1 is what gets reported; 0 and 2 are not, even with a material.
    const struct {
        bool material;
        int switching;
        bool reported;
    } cases[] = {
        {true, 1, true},
        {false, 1, false}, // a channel without a material is not in use
        {true, 0, false},
        {true, 2, false},
    };
    addMaterial("Liquid", 1);
    int serial = 100;
    for (const auto& c : cases) {
        // Each case on a working set of its own, made current.
        ConfigItem* set = addCurrentWorkingSet(++serial, 0);
        addModule(set, 0);
        // Liquid is the one material, so index 7 points past the list and leaves the channel
        // without a material.
        addChannel(set, c.material ? 0 : 7)->setInt("coverage_switching", c.switching);
        // The report takes no config or working set, so it depends on the set made current above.
        const SProductSectionReport report = CKeltoPlugin::ImplementFormReport();
        EXPECT_EQ(report.m_coverageSwitching, c.reported) << c.material << " " << c.switching;
        // The set has just its master module and no section outputs, so coverage switching is
        // reported independently of section control.
        EXPECT_FALSE(report.m_sectionControl);
    }
}
