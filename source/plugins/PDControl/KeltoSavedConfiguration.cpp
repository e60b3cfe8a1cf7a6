/*
 * Reads, checks and writes saved configurations, each a tree with a working set and a material
 * list. Read loads the file and runs Check on the whole tree before it fills in the result, so a
 * rejected file hands nothing on. Check first tests the outer shape, then walks all nodes against
 * the leaf and count tables, and last adds up the rows across modules, which relies on the limits
 * already tested. The first problem found ends the check and is described in the caller's why
 * string. KeysOf lists a material list's names and types, and Write saves two branches in the form
 * of a named root with two items.
 */
#include "plugins/PDControl/KeltoSavedConfiguration.h"

#include "platform/Card.h"
#include "utilities/Configuration.h"
#include "utilities/FileUtilities.h"
#include "utilities/ProgramLog.h"

#include <QByteArray>
#include <QSaveFile>

#include <tinyxml2.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace KeltoSavedConfiguration {

namespace {

// What a known leaf must hold. Numbers and flags may be stored as integer,
// float or boolean leaves (the settings tree converts between them on
// reading, and older forms wrote some flags as integers); a text must be a
// string leaf.
enum EKind { eNumber, eWhole, eText };

// One table row: a leaf is matched by its own name together with that of its parent, and both
// limits are inclusive.
struct SLeafRule
{
    // Only the direct parent counts, not the full path, so a rule applies wherever a node of this
    // name appears in the tree.
    const char* parent; // name of the node holding the leaf
    const char* leaf;
    EKind kind;
    double min;
    double max; // for a text: its longest length
};

// A wide upper limit for quantities with no tighter one; it still keeps absurd values out.
constexpr double kBig = 1.0e9;
// The largest 32-bit signed integer. The serial rules use -kAnyInt - 1.0 = -2147483648 as their
// minimum, and a double holds both ends exactly.
constexpr double kAnyInt = 2147483647.0;

// The leaves this program reads of a saved configuration and that reach the
// master or index into its records.
constexpr SLeafRule kLeafRules[] = {
    // The working set's identity.
    {"workingSet", "WSMT_serial", eWhole, -kAnyInt - 1.0, kAnyInt},
    {"workingSet", "WSMT_model", eWhole, 0, 255},
    {"workingSet", "master_reset", eWhole, 0, 1},
    // Modules.
    {"module", "type", eWhole, 0, 255},
    {"module", "address", eWhole, 0, 255},
    {"module", "serial", eWhole, -kAnyInt - 1.0, kAnyInt},
    {"module", "row_count", eWhole, 0, 214},
    {"module", "hopper_count", eWhole, 0, 5},
    {"module", "rpm_count", eWhole, 0, 3},
    {"module", "pressure_count", eWhole, 0, 4},
    {"module", "liquid_pressure_count", eWhole, 0, 4},
    {"module", "accessory_count", eWhole, 0, 255},
    {"module", "boom_sections", eWhole, 0, 255},
    {"module", "boom_section_switches", eWhole, 0, 255},
    {"module", "clutch_outputs", eWhole, 0, 255},
    {"module", "clutch_switches", eWhole, 0, 255},
    {"module", "first_hopper", eWhole, 0, 255},
    {"module", "max_accessories", eWhole, 0, 255},
    {"module", "first_rpm", eWhole, 0, 255},
    {"module", "max_rpm_count", eWhole, 0, 255},
    {"module", "first_pressure", eWhole, 0, 255},
    {"module", "max_pressure_count", eWhole, 0, 255},
    {"module", "first_section", eWhole, 0, 255},
    {"module", "max_sections", eWhole, 0, 255},
    {"module", "first_section_switch", eWhole, 0, 255},
    {"module", "max_section_switches", eWhole, 0, 255},
    {"module", "first_clutch", eWhole, 0, 255},
    {"module", "max_clutches", eWhole, 0, 255},
    {"module", "first_clutch_switch", eWhole, 0, 255},
    {"module", "max_clutch_switches", eWhole, 0, 255},
    // Channels.
    {"channels", "use_virtual_channels", eWhole, 0, 1},
    {"channel", "material", eWhole, -1, 15},
    {"channel", "control_mode", eWhole, 0, 3},
    {"channel", "number_of_rows", eWhole, 0, 214},
    {"channel", "number_of_sections", eWhole, 0, 32},
    {"channel", "channel_width", eNumber, 0, 1000},
    {"channel", "channel_on", eWhole, 0, 1},
    {"channel", "flush_enable", eWhole, 0, 1},
    {"channel", "coverage_switching", eWhole, 0, 1},
    {"channel", "config_complete", eWhole, 0, 1},
    {"channel", "spreader_constant_calibrated", eWhole, 0, 1},
    {"channel", "send_calibration_value", eWhole, 0, 1},
    {"channel", "new_toolbar", eWhole, 0, 1},
    {"channel", "on_delay", eNumber, 0, 600},
    {"channel", "off_delay", eNumber, 0, 600},
    {"channel", "timing_adjustment", eNumber, -100000, 100000},
    {"channel", "population_adjustment", eNumber, 0, 100000},
    {"channel", "population_filter", eNumber, 0, 100000},
    {"channel", "k_factor", eNumber, 0, kBig},
    {"channel", "max_flow_rate", eNumber, 0, kBig},
    {"channel", "drive_type", eWhole, 0, 2},
    {"channel", "drive_frequency", eNumber, 0, 100000},
    {"channel", "gear_ratio", eNumber, 0, kBig},
    {"channel", "sensor_constant", eNumber, 0, kBig},
    {"channel", "input_filter", eNumber, 0, kBig},
    {"channel", "valve_locking", eWhole, 0, 255},
    {"channel", "anhydrous_measure", eWhole, 0, 255},
    // The valve-control parameters, as the master's wire fields hold them.
    {"calibration_parameters", "system_gain", eNumber, 0, 4294.967295},
    {"calibration_parameters", "offset", eNumber, 0, 4294.967295},
    {"calibration_parameters", "min_PWM", eNumber, 0, 255},
    {"calibration_parameters", "max_PWM", eNumber, 0, 255},
    {"calibration_parameters", "PWM_ramp", eNumber, 0, 655.35},
    {"calibration_parameters", "prop_gain", eNumber, 0, 4294.967295},
    {"calibration_parameters", "int_gain", eNumber, 0, 4294.967295},
    {"calibration_parameters", "filter_gain", eNumber, 0, 4294.967295},
    {"calibration_parameters", "start_cycles", eNumber, 0, 255},
    {"calibration_parameters", "start_delay", eNumber, 0, 255},
    {"calibration_parameters", "delay_cycles", eNumber, 0, 255},
    {"calibration_parameters", "pulse_gain", eNumber, 0, 4294.967295},
    {"calibration_parameters", "time_constant", eNumber, 0, 4294.967295},
    {"seed_channel_test_settings", "target_ground_speed", eNumber, 0, 100},
    {"seed_channel_test_settings", "num_revs", eWhole, 0, 999},
    {"seed_channel_test_settings", "row_to_monitor", eWhole, 0, 214},
    {"spreader_cal_settings", "target_meter_rpm", eNumber, 0, 100000},
    {"spreader_cal_settings", "num_revs", eWhole, 0, 999},
    {"anhydrous_valve_cal_settings", "max_speed", eNumber, 0, 100},
    {"product_level_settings", "capacity", eNumber, 0, kBig},
    {"product_level_settings", "reset_level", eNumber, 0, kBig},
    {"product_level_settings", "topup_amount", eNumber, 0, kBig},
    // Sensors and switches.
    {"row_sensors", "boom_pattern", eText, 0, 214},
    {"sensors", "seed_spacing", eNumber, 0, 1000},
    {"hopper_sensor", "logicLevel", eWhole, 0, 1},
    {"hopper_sensor", "alarmDelay", eNumber, 0, 3600},
    {"rpm_sensor", "constant", eNumber, 0, kBig},
    {"rpm_sensor", "disableOnLowAlarm", eWhole, 0, 1},
    {"liquid_pressure_sensor", "range", eWhole, 0, 253},
    {"primary", "speedSource", eWhole, 0, 255},
    {"primary", "groundSpeedConstant", eWhole, 0, kAnyInt},
    {"secondary", "speedSource", eWhole, 0, 255},
    {"secondary", "groundSpeedConstant", eWhole, 0, kAnyInt},
    {"ground_speed_sensor", "manualSpeed", eNumber, 0, 1000},
    {"ground_speed_sensor", "shutOffSpeed", eNumber, 0, 1000},
    {"ground_speed_sensor", "minimumOverrideSpeed", eNumber, 0, 1000},
    {"ground_speed_sensor", "monitorAlarmDelay", eNumber, 0, 3600},
    {"ground_speed_sensor", "precharge_speed", eNumber, 0, 1000},
    {"ground_speed_sensor", "flush_speed", eNumber, 0, 1000},
    {"implement_lift_switch", "switchStatus", eWhole, 0, 1},
    {"master_switch", "switchStatus", eWhole, 0, 1},
    {"master_switch", "masterSwitchTimeout", eNumber, 0, 3600},
    // Materials.
    {"material", "name", eText, 0, 256},
    {"material", "type", eWhole, 0, 4},
    {"material", "density", eNumber, 0, kBig},
    {"material", "seeds_per_kilogram", eNumber, 0, kBig},
    {"material", "seeds_per_revolution", eNumber, 0, kBig},
    {"material", "spreader_constant", eNumber, 0, kBig},
    {"material", "min_rpm", eNumber, 0, kBig},
    {"material", "max_rpm", eNumber, 0, kBig},
    {"material", "low_flow_limit", eNumber, 0, kBig},
    {"material", "high_flow_limit", eNumber, 0, kBig},
    {"rates", "defaultPreset", eWhole, -1, 7},
    {"rates", "min_rate", eNumber, 0, kBig},
    {"rates", "max_rate", eNumber, 0, kBig},
    {"presets", "preset", eNumber, 0, kBig},
};

// How many children of a name a node may hold.
struct SCountRule
{
    // Compared with the name of the node being checked; a node whose name is not in the table has
    // no limit here.
    const char* parent;
    const char* child;
    int max;
};

// The entry for a list does two things in CheckCounts: it limits the named records and forbids
// branches of any other name beside them.
constexpr SCountRule kCountRules[] = {
    {"modules", "module", 20},
    // A four-channel master's channels and the spare record the store keeps
    // beyond them.
    {"channels", "channel", 5},
    {kMaterialsItem, "material", 16},
    {"presets", "preset", 8},
    {"hopper_sensors", "hopper_sensor", 5},
    {"rpm_sensors", "rpm_sensor", 3},
    {"pressure_sensors", "pressure_sensor", 4},
    {"liquid_pressure_sensors", "liquid_pressure_sensor", 4},
};

// Texts the tree may hold without a rule of their own.
constexpr std::size_t kLongestText = 4096;
// Far more nodes than any real configuration holds (a few thousand).
constexpr int kMostNodes = 50000;
// Applied to the sum over all modules; the row_count rule limits each module to the same number by
// itself.
constexpr int kRowLimit = 214;

// The parent is part of the key because one leaf name can have different limits: type may reach
// 255 in a module but only 4 in a material. Null means that only the general limits apply.
const SLeafRule* FindLeafRule(const std::string& parent, const std::string& leaf)
{
    for (const SLeafRule& rule : kLeafRules)
        if (parent == rule.parent && leaf == rule.leaf)
            return &rule;
    return nullptr;
}

// Gives the quoted place used in the messages, such as "module/row_count".
std::string Describe(const std::string& parent, const std::string& leaf)
{
    return "\"" + parent + "/" + leaf + "\"";
}

// Expects a leaf, not a branch: any type other than string, integer and float is read as a
// boolean. On failure why says which leaf is wrong and the result is false.
bool CheckLeaf(ConfigItem* leaf, const std::string& parent, std::string& why)
{
    const std::string name = leaf->getName();
    const int type = leaf->getType();
    const SLeafRule* rule = FindLeafRule(parent, name);
    if (type == ConfigItem::eString) {
        const std::string text = leaf->getStringValue();
        // An unknown leaf is accepted, so files with extra settings still load, but its text may
        // not be longer than the general limit.
        if (!rule) {
            if (text.size() > kLongestText) {
                why = Describe(parent, name) + " is too long";
                return false;
            }
            return true;
        }
        // A text is refused for a numeric rule even if it spells a number, such as "12"; nothing
        // is parsed here.
        if (rule->kind != eText) {
            why = Describe(parent, name) + " holds text where a number belongs";
            return false;
        }
        // For a text rule the limits are lengths in bytes of the std::string, so a boom_pattern of
        // 214 bytes passes and one of 215 fails.
        if (text.size() < static_cast<std::size_t>(rule->min) || text.size() > static_cast<std::size_t>(rule->max)) {
            why = Describe(parent, name) + " has a length out of range";
            return false;
        }
        return true;
    }
    // All numeric forms are brought to a double so that one set of comparisons serves them; a
    // boolean true becomes 1.0 and passes a rule of 0 to 1.
    double value = 0.0;
    if (type == ConfigItem::eInteger)
        value = leaf->getIntValue();
    else if (type == ConfigItem::eFloat)
        value = leaf->getDoubleValue();
    else
        value = leaf->getBoolValue() ? 1.0 : 0.0;
    // Has to come before the range test, because comparisons with NaN are false and would let it
    // through. It also covers leaves without a rule.
    if (!std::isfinite(value)) {
        why = Describe(parent, name) + " is not a finite number";
        return false;
    }
    if (!rule)
        return true;
    if (rule->kind == eText) {
        why = Describe(parent, name) + " holds a number where a text belongs";
        return false;
    }
    // A whole number stored as a float is accepted: 3.0 equals its floor, while 3.5 does not and
    // is refused.
    if (rule->kind == eWhole && value != std::floor(value)) {
        why = Describe(parent, name) + " is not a whole number";
        return false;
    }
    // Both ends are allowed: a row_count of 214 passes and 215 is refused.
    if (value < rule->min || value > rule->max) {
        why = Describe(parent, name) + " is out of range";
        return false;
    }
    return true;
}

// Looks at the direct children only; CheckTree calls it for each branch it visits.
bool CheckCounts(ConfigItem* node, const std::string& name, std::string& why)
{
    for (const SCountRule& rule : kCountRules) {
        if (name != rule.parent)
            continue;
        int count = 0;
        for (int i = 0; i < node->getChildCount(); ++i) {
            ConfigItem* child = node->getChild(i);
            // Names are compared exactly; records and other children are told apart by this alone.
            const bool named = child->getName() == rule.child;
            // A list holds its records and, at most, plain values beside them.
            if (!named && child->getType() == ConfigItem::eUntyped) {
                why = "\"" + child->getName() + "\" in \"" + name + "\"";
                return false;
            }
            // Counting goes on past the limit so that the message can give the real number, for
            // example 21 modules where at most 20 may be held.
            count += named ? 1 : 0;
        }
        if (count > rule.max) {
            why = "\"" + name + "\" holds " + std::to_string(count) + " \"" + rule.child + "\" (at most " +
                  std::to_string(rule.max) + ")";
            return false;
        }
    }
    return true;
}

// Walks the subtree a level at a time (no recursion: the depth is the
// file's to choose).
bool CheckTree(ConfigItem* top, std::string& why)
{
    // The name is kept with the node because it is the parent name by which the rules for its
    // leaves are found.
    struct SPending
    {
        ConfigItem* node;
        std::string name;
    };
    // Used as a stack: the branch added last is visited next. The order decides only which of
    // several problems is reported, not whether the tree passes.
    std::vector<SPending> pending{{top, top->getName()}};
    int visited = 0;
    while (!pending.empty()) {
        // Moved out before pop_back destroys the entry; pushing children later may also reallocate
        // the vector, so a reference into it would not do.
        SPending current = std::move(pending.back());
        pending.pop_back();
        // The counts come before the children, so an overfull list is refused before its records
        // are queued.
        if (!CheckCounts(current.node, current.name, why))
            return false;
        for (int i = 0; i < current.node->getChildCount(); ++i) {
            ConfigItem* child = current.node->getChild(i);
            // Counted before the child is queued, which bounds the pending list as well as the
            // work. Every node below the top counts, leaves included.
            if (++visited > kMostNodes) {
                why = "too many items";
                return false;
            }
            // An untyped item is treated as a branch and waits for its own turn; anything else is
            // a leaf and is checked at once.
            if (child->getType() == ConfigItem::eUntyped)
                pending.push_back({child, child->getName()});
            else if (!CheckLeaf(child, current.name, why))
                return false;
        }
    }
    return true;
}

// A null node counts as having no children, so callers can pass on the result of Child untested.
int CountNamed(ConfigItem* node, const char* name)
{
    int count = 0;
    for (int i = 0; node && i < node->getChildCount(); ++i)
        count += node->getChild(i)->getName() == name ? 1 : 0;
    return count;
}

// Returns the first match or null. Since a null node gives null, calls can be nested to follow a
// path whose parts may be absent.
ConfigItem* Child(ConfigItem* node, const char* name)
{
    for (int i = 0; node && i < node->getChildCount(); ++i)
        if (node->getChild(i)->getName() == name)
            return node->getChild(i);
    return nullptr;
}

// The integer value of a leaf, the default when it is missing or a branch.
int IntOf(ConfigItem* node, const char* name, int otherwise)
{
    ConfigItem* leaf = Child(node, name);
    return leaf && leaf->getType() != ConfigItem::eUntyped ? leaf->getIntValue() : otherwise;
}

} // namespace

// The steps build on one another: the outer shape is settled before the walk, and the walk before
// the row sum. The working set and the materials may each be missing, but neither may occur twice.
// The tree is only read.
bool Check(ConfigItem* tree, std::string& why)
{
    if (!tree) {
        why = "no configuration";
        return false;
    }
    if (tree->getName() != kRootName) {
        why = "the configuration is not named \"" + std::string(kRootName) + "\"";
        return false;
    }
    // Only the two known names are allowed at the top level; anything else is refused rather than
    // ignored.
    for (int i = 0; i < tree->getChildCount(); ++i) {
        const std::string name = tree->getChild(i)->getName();
        if (name != kWorkingSetItem && name != kMaterialsItem) {
            why = "unknown item \"" + name + "\"";
            return false;
        }
    }
    // A second item of the same name has to be refused, because Child finds only the first and the
    // other would go unused.
    for (const char* item : {kWorkingSetItem, kMaterialsItem}) {
        const int count = CountNamed(tree, item);
        if (count > 1) {
            why = "more than one \"" + std::string(item) + "\"";
            return false;
        }
        ConfigItem* node = Child(tree, item);
        if (node && node->getType() != ConfigItem::eUntyped) {
            why = "\"" + std::string(item) + "\" is a value, not a branch";
            return false;
        }
    }
    // Stricter than the count rule, which tolerates plain values beside the records: here each
    // entry must be a branch named material.
    ConfigItem* materials = Child(tree, kMaterialsItem);
    for (int i = 0; materials && i < materials->getChildCount(); ++i) {
        ConfigItem* material = materials->getChild(i);
        if (material->getName() != "material" || material->getType() != ConfigItem::eUntyped) {
            why = "\"" + material->getName() + "\" in the material list";
            return false;
        }
    }
    if (!CheckTree(tree, why))
        return false;
    // The rows of all modules together must fit the master's row records.
    int rows = 0;
    // Null when the working set or its module list is missing, in which case the sum stays 0.
    ConfigItem* modules = Child(Child(tree, kWorkingSetItem), "modules");
    // Each row_count has passed its limit of 214 and there are at most 20 modules, so the sum
    // cannot exceed 4280 and cannot overflow. A module without the leaf adds 0.
    for (int i = 0; modules && i < modules->getChildCount(); ++i)
        rows += IntOf(modules->getChild(i), "row_count", 0);
    // Modules that are fine singly can fail together: two of 120 rows make 240.
    if (rows > kRowLimit) {
        why = "the modules hold " + std::to_string(rows) + " rows (at most " + std::to_string(kRowLimit) + ")";
        return false;
    }
    return true;
}

// Missing and Invalid come from loading the file, while Rejected means that it loaded but did not
// pass Check. Only Loaded comes with a filled result.
EReadResult Read(const std::string& path, SConfiguration& out, std::string& why)
{
    // Cleared first, so that no failure leaves values from an earlier call in out.
    out = SConfiguration();
    std::unique_ptr<ConfigItem> tree;
    switch (ConfigItem::loadFile(path, tree, &why)) {
    case ConfigLoadResult::Missing: return EReadResult::Missing;
    case ConfigLoadResult::Invalid: return EReadResult::Invalid;
    case ConfigLoadResult::Loaded: break;
    }
    if (!Check(tree.get(), why))
        return EReadResult::Rejected;
    // These point into the tree, so they can be used only while out.tree keeps it.
    out.workingSet = tree->getItem(kWorkingSetItem, true);
    out.materials = tree->getItem(kMaterialsItem, true);
    // A missing serial or model is no error and reads as 0.
    out.serial = IntOf(out.workingSet, "WSMT_serial", 0);
    out.model = IntOf(out.workingSet, "WSMT_model", 0);
    out.moduleCount = CountNamed(Child(out.workingSet, "modules"), "module");
    out.materialCount = CountNamed(out.materials, "material");
    // Moving the unique_ptr hands over ownership without moving the nodes, so the two pointers
    // taken above stay valid.
    out.tree = std::move(tree);
    return EReadResult::Loaded;
}

// One key per material, in list order; a null list gives no keys. Other children are skipped and
// take no place, so a key's position counts materials only.
MaterialKeys KeysOf(ConfigItem* materials)
{
    MaterialKeys keys;
    for (int i = 0; materials && i < materials->getChildCount(); ++i) {
        ConfigItem* material = materials->getChild(i);
        if (material->getName() != "material")
            continue;
        // A material without a name still gets a key, with a null QString, so that later keys keep
        // their positions.
        ConfigItem* name = Child(material, "name");
        keys.emplace_back(name ? QString::fromStdString(name->getStringValue()) : QString(),
                          IntOf(material, "type", 0));
    }
    return keys;
}

// Returns true only once the file has been committed. Both branches are required, and they are
// written as they are, without a call to Check.
bool Write(const std::string& path, ConfigItem* workingSet, ConfigItem* materials)
{
    if (!workingSet || !materials)
        return false;
    // Tested before anything is built or opened, so a refusal leaves the card as it was.
    if (WriteWouldLeaveCard(path) || !Platform::Card::WriteAllowed(path)) {
        CProgramLog::Log(eLogWarning, "Saved configuration %s: the card may not be written", path.c_str());
        return false;
    }
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("configuration");
    document.InsertEndChild(root);
    // Check compares the loaded tree's name with this same constant and refuses any other.
    root->SetAttribute("name", kRootName);
    // Each branch writes itself into its own item element, working set first.
    for (ConfigItem* node : {workingSet, materials}) {
        tinyxml2::XMLElement* item = document.NewElement("item");
        root->InsertEndChild(item);
        node->writeXml(item);
    }
    // The text is built completely in memory, so its size is known before the file is opened.
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // The printer's size counts the closing zero.
    const int size = printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0;

    // QSaveFile writes to a temporary file and puts it in place of the target on commit, so a
    // failed write leaves an earlier configuration intact.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        CProgramLog::Log(eLogWarning, "Saved configuration %s: %s", path.c_str(),
                         file.errorString().toLocal8Bit().constData());
        return false;
    }
    // A short write counts as a failure, and commit is then not tried because the condition is
    // already true.
    if (file.write(printer.CStr(), size) != size || !file.commit()) {
        CProgramLog::Log(eLogWarning, "Saved configuration %s not written: %s", path.c_str(),
                         file.errorString().toLocal8Bit().constData());
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace KeltoSavedConfiguration
