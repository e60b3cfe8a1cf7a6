/*
 * Reads and writes the product-control settings in the configuration tree and derives channel,
 * section and sensor facts from them. The stored serial and model of the current WSMT pick one
 * working set, and that set holds the channels, modules and sensors; materials live in a group of
 * their own, and channels refer to them by index. Most accessors resolve the working set afresh on
 * each call under one recursive lock, so a change of WSMT takes effect at the next call.
 * UpgradeConfiguration brings older layouts into this form. Reading a value with a default also
 * stores that default, so even a getter can change the tree.
 */
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/ProductKinds.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/Material.h"
#include "core/Bus/MessagingProtocol.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

const char* const kPluginPath = "plugins.Multi-Application Control";
const char* const kMaterialsGroup = "VRMaterials";
const char* const kWorkingSetsGroup = "VRWorkingSets";
const char* const kPluginsGroup = "plugins";

const double kDefaultChannelWidth = 0.9144018288045866; // three feet
const double kFiveMiles = 5.0 * CKeltoConfig::kKilometresPerMile;
// Passed as a width to mean "none given, use the stored one". IsNullDouble accepts anything from
// 1e38 up, so the value need not match exactly.
const double kNullDouble = 1e308;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CKeltoConfig", text);
}

// Every operation of the accessor runs under this lock; operations call one
// another, so it is recursive.
std::recursive_mutex& AccessorLock()
{
    // One lock for all instances, as they work on the same tree. A function-local static is built
    // on first use, so an accessor that runs during start-up finds it ready.
    static std::recursive_mutex lock;
    return lock;
}

#define KELTO_LOCKED std::lock_guard<std::recursive_mutex> accessorGuard(AccessorLock())

// A consistency check with the expression text given.
#define KELTO_CHECK(cond, text)                                              \
    do {                                                                      \
        if (!(cond))                                                          \
            PelvanAssertFailed(text, __FILE__, __LINE__);                    \
    } while (0)

// Nodes replaced by a restore. Other code may still hold pointers into them
// for the rest of its operation, so they are kept until the program ends.
std::vector<std::unique_ptr<ConfigItem>>& RetiredNodes()
{
    static std::vector<std::unique_ptr<ConfigItem>> retired;
    return retired;
}

bool NameIs(const ConfigItem* node, const char* name)
{
    return node && node->getName() == name;
}

// The node at a dotted path, walked a level at a time; creates nothing.
ConfigItem* Find(ConfigItem* node, const char* path)
{
    // For "rates.presets" it fetches "rates" and then looks for "presets" in it; a missing level
    // ends the walk with null. Using this or Has before a read with a default keeps the read from
    // storing that default.
    if (!node || !path)
        return nullptr;
    const char* start = path;
    for (;;) {
        const char* dot = std::strchr(start, '.');
        if (!dot)
            return node->getItem(std::string(start), false);
        node = node->getItem(std::string(start, dot - start), false);
        if (!node)
            return nullptr;
        start = dot + 1;
    }
}

bool Has(ConfigItem* node, const char* path)
{
    return Find(node, path) != nullptr;
}

int CountNamed(ConfigItem* parent, const char* name)
{
    if (!parent)
        return 0;
    int count = 0;
    const int children = parent->getChildCount();
    for (int i = 0; i < children; ++i) {
        if (NameIs(parent->getChild(i), name))
            ++count;
    }
    return count;
}

// The n-th child of that name, or null.
ConfigItem* NthNamed(ConfigItem* parent, const char* name, int n)
{
    if (!parent || n < 0)
        return nullptr;
    const int children = parent->getChildCount();
    for (int i = 0; i < children; ++i) {
        ConfigItem* child = parent->getChild(i);
        // The name is tested first, so n counts down only on children that match; children of
        // other names do not shift the index.
        if (NameIs(child, name) && n-- == 0)
            return child;
    }
    return nullptr;
}

// Calls f for every child of that name, in order.
template <typename F>
void ForEachNamed(ConfigItem* parent, const char* name, F f)
{
    if (!parent)
        return;
    const int children = parent->getChildCount();
    for (int i = 0; i < children; ++i) {
        ConfigItem* child = parent->getChild(i);
        if (NameIs(child, name))
            f(child);
    }
}

// Moves every child of from to the end of to, in order.
void MoveChildren(ConfigItem* from, ConfigItem* to)
{
    // Taking a child shortens the list, so the loop takes the first one until none is left.
    // Stepping an index upwards would skip every second child.
    while (from->getChildCount() > 0) {
        ConfigItem* child = from->takeChild(from->getChild(0));
        to->addChild(child);
    }
}

// The stored node takes the type, values and children of fresh. Children
// matched by name stay the same objects; the others are retired, not freed.
void ReplaceContents(ConfigItem* stored, ConfigItem& fresh)
{
    // Collected locally and then handed to the list that lives until the program ends, so that a
    // pointer held by a caller further up the stack still points at a live node after the merge.
    std::vector<std::unique_ptr<ConfigItem>> retired;
    stored->assignFrom(fresh, retired);
    for (auto& node : retired)
        RetiredNodes().push_back(std::move(node));
}

bool IsNullDouble(double value)
{
    return value >= 1e38;
}

} // namespace

// ===========================================================================
// Nodes, working sets and the current WSMT

CKeltoConfig::CKeltoConfig(const SKeltoImplement* implement) : m_pImplement(implement)
{
    // Without a configuration root the node members are not fetched, which is why the accessors
    // test them. The error is logged once per program run, however many instances are made.
    KELTO_LOCKED;
    ConfigItem* root = ConfigStore::Root();
    if (!root) {
        static std::atomic<bool> s_logged{false};
        if (!s_logged.exchange(true))
            CProgramLog::Log(eLogError, "Product-control settings: no configuration root");
        return;
    }
    m_config = root->getItem(kPluginPath, true);
    m_materials = root->getItem(kMaterialsGroup, true);
    m_workingSets = root->getItem(kWorkingSetsGroup, true);
}

ConfigItem* CKeltoConfig::GetMaterialsNode() const
{
    KELTO_CHECK(m_materials != nullptr, "m_materials != __null");
    return m_materials;
}

ConfigItem* CKeltoConfig::GetWorkingSetsNode() const
{
    KELTO_CHECK(m_workingSets != nullptr, "m_workingSets != __null");
    return m_workingSets;
}

// Returns -1 while no WSMT is current. It looks the leaf up without creating it, so asking does
// not make a serial appear in the settings.
int CKeltoConfig::GetCurrentWSMTSerial() const
{
    KELTO_LOCKED;
    ConfigItem* leaf = Find(m_config, "current_WSMT_serial");
    return leaf ? leaf->getIntValue() : -1;
}

void CKeltoConfig::SetCurrentWSMTSerial(int serial)
{
    KELTO_LOCKED;
    if (m_config)
        m_config->setInt("current_WSMT_serial", serial);
}

// A plain read that creates nothing and does not look at the legacy key. GetCurrentWSMTModel does
// more: it also moves a legacy "system_model" to the new key.
int CKeltoConfig::GetCurrentWorkingSetModel() const
{
    KELTO_LOCKED;
    ConfigItem* leaf = Find(m_config, "current_WSMT_model");
    return leaf ? leaf->getIntValue() : kUnknownModel;
}

void CKeltoConfig::SetCurrentWSMTModel(int model)
{
    KELTO_LOCKED;
    if (m_config)
        m_config->setInt("current_WSMT_model", model);
}

int CKeltoConfig::GetCurrentWSMTModel()
{
    KELTO_LOCKED;
    if (!m_config)
        return kUnknownModel;
    if (Has(m_config, "current_WSMT_model"))
        return m_config->getInt("current_WSMT_model", 0);
    // The legacy value is moved, not just read: it is written under the new key and the old leaf
    // is removed, so later calls take the branch above.
    if (ConfigItem* legacy = Find(m_config, "system_model")) {
        const int model = legacy->getIntValue();
        m_config->setInt("current_WSMT_model", model);
        m_config->removeChild(legacy);
        return model;
    }
    return kUnknownModel;
}

QString CKeltoConfig::GetWSMTModelCode(int model)
{
    switch (model) {
    case 0: return QStringLiteral("PDC");
    case 2: return QStringLiteral("AS");
    case 7: return QStringLiteral("2CG");
    case 8: return QStringLiteral("4CG");
    case 9: return QStringLiteral("2CL");
    case 10: return QStringLiteral("4CL");
    case 11: return QStringLiteral("MGL");
    case 17: return QStringLiteral("NH3");
    default: return QStringLiteral("WSMT");
    }
}

QString CKeltoConfig::GetCurrentWSMTModelCode()
{
    return GetWSMTModelCode(GetCurrentWSMTModel());
}

// A set without a serial belongs to no WSMT yet. The first such set is returned, and
// FindWorkingSet gives it an identity once a WSMT needs a set.
ConfigItem* CKeltoConfig::FindUnboundWorkingSet()
{
    ConfigItem* found = nullptr;
    ForEachNamed(m_workingSets, "workingSet", [&found](ConfigItem* set) {
        if (!found && !Has(set, "WSMT_serial"))
            found = set;
    });
    return found;
}

// Looks for a set with this serial and model. With create it falls back to the unbound set, and to
// a new one if there is none, then stamps the identity on it. Serial -1 matches no stored set and
// leads to the unbound set, which stays unstamped. Null comes back without a match when create is
// false, or when the working sets group is missing.
ConfigItem* CKeltoConfig::FindWorkingSet(int serial, int model, bool create)
{
    KELTO_LOCKED;
    if (!m_workingSets)
        return nullptr;
    ConfigItem* match = nullptr;
    if (serial != -1) {
        const int children = m_workingSets->getChildCount();
        for (int i = 0; i < children && !match; ++i) {
            ConfigItem* set = m_workingSets->getChild(i);
            // The presence of the serial is checked first, so that the read below does not store a
            // default serial on the unbound set.
            if (!NameIs(set, "workingSet") || !Has(set, "WSMT_serial"))
                continue;
            if (set->getInt("WSMT_serial", 0) != serial)
                continue;
            // A set stored without a model takes the model asked for: only
            // the set of this serial, never one of another WSMT.
            if (set->getInt("WSMT_model", model) == model)
                match = set;
        }
    }
    if (match || !create)
        return match;

    // Settings written while no WSMT was current go to the first WSMT that
    // gets a working set of its own.
    ConfigItem* set = FindUnboundWorkingSet();
    if (serial == -1) {
        if (!set)
            set = AddWorkingSet();
        return set;
    }
    if (!set)
        set = AddWorkingSet();
    set->setInt("WSMT_serial", serial);
    set->setInt("WSMT_model", model);
    return set;
}

ConfigItem* CKeltoConfig::GetWorkingSet(int index)
{
    KELTO_LOCKED;
    return NthNamed(m_workingSets, "workingSet", index);
}

ConfigItem* CKeltoConfig::AddWorkingSet()
{
    KELTO_LOCKED;
    if (!m_workingSets)
        return nullptr;
    auto* set = new ConfigItem("workingSet");
    m_workingSets->addChild(set);
    return set;
}

// Decides which set all the channel, module and sensor accessors work on. A current serial whose
// set is missing gives null unless create is true; the unbound set is not used in its place, as
// its settings may belong to another WSMT.
ConfigItem* CKeltoConfig::ResolveWorkingSet(bool create)
{
    const int serial = GetCurrentWSMTSerial();
    const int model = GetCurrentWorkingSetModel();
    if (serial >= 0)
        return FindWorkingSet(serial, model, create);
    // No WSMT current: the one unbound working set, made only for a request
    // that may create.
    if (ConfigItem* unbound = FindUnboundWorkingSet())
        return unbound;
    return create ? FindWorkingSet(-1, model, true) : nullptr;
}

ConfigItem* CKeltoConfig::GetCurrentWorkingSet()
{
    KELTO_LOCKED;
    KELTO_CHECK(m_workingSets != nullptr, "m_workingSets != __null");
    return ResolveWorkingSet(false);
}

// Makes the given WSMT current if it has a working set. It returns true without selecting anything
// when no serial is current and there are no sets at all, the state of a fresh installation.
// changed is only ever set to true, so the caller must start it at false.
bool CKeltoConfig::SelectWorkingSet(int serial, int model, bool& changed)
{
    KELTO_LOCKED;
    if (!m_config)
        return false;
    const int currentSerial = GetCurrentWSMTSerial();
    const int currentModel = GetCurrentWorkingSetModel();
    const bool known = FindWorkingSet(serial, model, false) != nullptr;
    bool result = true;
    if (currentSerial == -1) {
        if (known) {
            SetCurrentWSMTSerial(serial);
            SetCurrentWSMTModel(model);
            changed = true;
        } else if (CountNamed(m_workingSets, "workingSet") > 0) {
            result = false;
        }
    } else if (currentSerial != serial || currentModel != model) {
        if (known) {
            SetCurrentWSMTSerial(serial);
            SetCurrentWSMTModel(model);
            changed = true;
        } else {
            result = false;
        }
    } else if (!known) {
        result = false;
    }
    // On failure the stored serial is dropped, so that the accessors do not go on working with the
    // previous WSMT's set. With no serial current, ResolveWorkingSet turns to the unbound set.
    if (!result)
        m_config->removeChild(std::string("current_WSMT_serial"));
    return result;
}

// Takes ownership of the set. One with a known identity gives its contents to the stored node,
// which stays the same object; an unknown one is added only if addIfNew is set. A set without both
// serial and model is refused, because it could not be matched to a WSMT. The result for a known
// set is whether it has any children afterwards.
bool CKeltoConfig::MergeWorkingSet(std::unique_ptr<ConfigItem> workingSet, bool addIfNew)
{
    KELTO_LOCKED;
    if (!workingSet || !Has(workingSet.get(), "WSMT_serial") || !Has(workingSet.get(), "WSMT_model"))
        return false;
    const int serial = workingSet->getInt("WSMT_serial", 0);
    const int model = workingSet->getInt("WSMT_model", kUnknownModel);
    if (ConfigItem* stored = FindWorkingSet(serial, model, false)) {
        ReplaceContents(stored, *workingSet);
        return stored->getChildCount() > 0;
    }
    if (addIfNew && m_workingSets) {
        m_workingSets->addChild(workingSet.release());
        return true;
    }
    return false;
}

void CKeltoConfig::NormaliseWorkingSetIds(ConfigItem* workingSet)
{
    KELTO_LOCKED;
    for (const char* key : {"WSMT_serial", "WSMT_model"}) {
        if (ConfigItem* leaf = Find(workingSet, key)) {
            // The value is read before the type changes and written back after it, so the identity
            // survives the change to an integer leaf.
            const int value = leaf->getIntValue();
            leaf->setType(ConfigItem::eInteger);
            leaf->setIntValue(value);
        }
    }
}

bool CKeltoConfig::HasLegacyWorkingSets() const
{
    KELTO_LOCKED;
    return Has(m_config, "WorkingSets") && Has(m_config, "WorkingSets.workingSet")
           && Has(m_config, "WorkingSets.workingSet.WSMT_serial");
}

ConfigItem* CKeltoConfig::GetLegacyWorkingSetsNode(ConfigItem* root)
{
    return root ? root->getItem("WorkingSets", true) : nullptr;
}

// Works on a configuration tree passed in, not on the current settings. A tree without
// "WorkingSets" is taken to be a single set itself. An unknown serial or model selects the first
// set; otherwise both must match, and null is returned if none does.
ConfigItem* CKeltoConfig::FindModulesNode(ConfigItem* keltoConfigRoot, int serial, int model)
{
    KELTO_CHECK(keltoConfigRoot != nullptr, "keltoConfigRoot != __null");
    if (!keltoConfigRoot)
        return nullptr;
    KELTO_LOCKED;
    ConfigItem* set = nullptr;
    if (!Has(keltoConfigRoot, "WorkingSets")) {
        set = keltoConfigRoot;
    } else {
        ConfigItem* sets = GetLegacyWorkingSetsNode(keltoConfigRoot);
        if (serial == -1 || model == kUnknownModel) {
            set = NthNamed(sets, "workingSet", 0);
        } else if (serial >= 0) {
            ForEachNamed(sets, "workingSet", [&](ConfigItem* candidate) {
                if (!set && Has(candidate, "WSMT_serial") && Has(candidate, "WSMT_model")
                    && candidate->getInt("WSMT_serial", 0) == serial && candidate->getInt("WSMT_model", 0) == model)
                    set = candidate;
            });
        }
    }
    return set ? set->getItem("modules", true) : nullptr;
}

// The order matters: legacy groups are moved first, then keys renamed, then sets given a model,
// and channel records completed last, since that step looks up the current working set through the
// results of the others. Running it again on upgraded settings finds nothing left to move or
// rename.
void CKeltoConfig::UpgradeConfiguration()
{
    KELTO_LOCKED;
    if (!m_config)
        return;
    ConfigItem* root = ConfigStore::Root();
    bool moved = false;
    struct SMove {
        const char* legacy;
        const char* group;
        ConfigItem** field;
    };
    for (const SMove& move : {SMove{"materials", kMaterialsGroup, &m_materials},
                              SMove{"WorkingSets", kWorkingSetsGroup, &m_workingSets}}) {
        ConfigItem* legacy = Find(m_config, move.legacy);
        if (!legacy)
            continue;
        if (root)
            *move.field = root->getItem(move.group, true);
        if (!*move.field)
            continue;
        MoveChildren(legacy, *move.field);
        m_config->removeChild(legacy); // empty now
        // The new group is saved before the plugins group, which loses the legacy branch, is saved
        // below. If the program stops in between, the data is stored in both places rather than in
        // neither.
        ConfigStore::SaveGroup(move.group);
        // Fetched again after the save, so that the member refers to the node the tree holds now.
        if (root)
            *move.field = root->getItem(move.group, true);
        CProgramLog::Log(eLogInfo, "Product-control settings: legacy \"%s\" moved to %s", move.legacy, move.group);
        moved = true;
    }
    if (moved)
        ConfigStore::SaveGroup(kPluginsGroup);

    // The keys and identities are brought up to date before the current
    // working set is looked up: a lookup by the old keys would find no set,
    // or stamp the unknown model onto a set stored without one, which the
    // current WSMT then no longer matches. Of the old and the new name of a
    // key, the new one is newer and stays.
    struct SRename {
        const char* legacy;
        const char* current;
    };
    for (const SRename& rename : {SRename{"current_WSMT", "current_WSMT_serial"},
                                  SRename{"system_model", "current_WSMT_model"}}) {
        ConfigItem* legacy = Find(m_config, rename.legacy);
        if (!legacy)
            continue;
        if (!Has(m_config, rename.current))
            m_config->setInt(rename.current, legacy->getIntValue());
        m_config->removeChild(legacy);
    }

    // Working sets stored without a model: the current WSMT's model for its
    // own set, unknown for the others. The unbound set has no identity and
    // gets none.
    ConfigItem* currentLeaf = Find(m_config, "current_WSMT_serial");
    const bool hasCurrent = currentLeaf != nullptr;
    const int currentSerial = hasCurrent ? currentLeaf->getIntValue() : -1;
    ForEachNamed(m_workingSets, "workingSet", [&](ConfigItem* set) {
        if (!Has(set, "WSMT_serial") || Has(set, "WSMT_model"))
            return;
        const int serial = set->getInt("WSMT_serial", 0);
        // A read with a default would store that default as the current
        // model: without a stored model the set's model is unknown.
        ConfigItem* currentModel = Find(m_config, "current_WSMT_model");
        const int model = hasCurrent && serial == currentSerial && currentModel ? currentModel->getIntValue()
                                                                                : kUnknownModel;
        set->setInt("WSMT_model", model);
    });

    // Channel records need a current working set with modules.
    if (!GetModulesNode(false))
        return;

    // Channel records: one more than the model's channels.
    if (ConfigItem* channels = GetChannelsNode(true)) {
        const int wanted = ModelChannelCount() + 1;
        std::vector<ConfigItem*> added;
        // For a model with two channels and no records yet, three are added: the first two get all
        // the defaults, the last only material -1. Records already present are left alone, and
        // surplus ones are not removed.
        for (int count = CountNamed(channels, "channel"); count < wanted; ++count) {
            auto* channel = new ConfigItem("channel");
            channels->addChild(channel);
            added.push_back(channel);
        }
        for (std::size_t i = 0; i < added.size(); ++i) {
            added[i]->setInt("material", -1);
            if (i + 1 == added.size())
                break;
            added[i]->setInt("control_mode", 0);
            added[i]->setDouble("timing_adjustment", 0.0);
            added[i]->setBool("spreader_constant_calibrated", false);
        }
    }
}

int CKeltoConfig::ModelChannelCount()
{
    return CKelto::GetChannelCountForModel(GetCurrentWSMTModel());
}

int CKeltoConfig::MaterialCount()
{
    return CountNamed(m_materials, "material");
}

// ===========================================================================
// Channels and materials

ConfigItem* CKeltoConfig::GetChannelsNode(bool create)
{
    KELTO_LOCKED;
    ConfigItem* set = ResolveWorkingSet(create);
    return set ? set->getItem("channels", true) : nullptr;
}

// Returns null for an index out of range, for a missing record and when there is no current
// working set. The per-channel getters below pass the index on unchecked and rely on this, which
// also lets them be called with -1.
ConfigItem* CKeltoConfig::GetChannelNode(int channel)
{
    KELTO_LOCKED;
    if (channel < 0 || channel >= kMaxChannels)
        return nullptr;
    return NthNamed(GetChannelsNode(false), "channel", channel);
}

bool CKeltoConfig::GetUseVirtualChannels()
{
    KELTO_LOCKED;
    ConfigItem* channels = GetChannelsNode(false);
    return channels ? channels->getBool("use_virtual_channels", false) : false;
}

void CKeltoConfig::SetUseVirtualChannels(bool use)
{
    KELTO_LOCKED;
    if (ConfigItem* channels = GetChannelsNode(false))
        channels->setBool("use_virtual_channels", use);
}

int CKeltoConfig::GetChannelMaterialIndex(int channel)
{
    KELTO_LOCKED;
    ConfigItem* node = GetChannelNode(channel);
    return node ? node->getInt("material", -1) : -1;
}

// The channel stores an index into the material records, with -1 for none. The index is checked
// against the records present now, so one left over from a longer material list gives null.
ConfigItem* CKeltoConfig::GetChannelMaterial(int channel)
{
    KELTO_LOCKED;
    if (channel < 0 || channel >= kMaxChannels)
        return nullptr;
    const int index = GetChannelMaterialIndex(channel);
    if (index < 0 || index >= kMaxMaterials || index >= MaterialCount())
        return nullptr;
    return NthNamed(m_materials, "material", index);
}

int CKeltoConfig::GetChannelMaterialType(int channel)
{
    KELTO_LOCKED;
    ConfigItem* material = GetChannelMaterial(channel);
    return material ? material->getInt("type", 0) : CMaterial::eNone;
}

int CKeltoConfig::GetMaterialType(ConfigItem* material)
{
    KELTO_LOCKED;
    return material ? material->getInt("type", 0) : CMaterial::eInvalid;
}

// Tells "no material" from a bad index: -1 gives eNone and anything outside the list eInvalid.
// GetChannelMaterialType answers eNone in both cases.
int CKeltoConfig::GetMaterialTypeAt(int index)
{
    KELTO_LOCKED;
    if (index == -1)
        return CMaterial::eNone;
    if (index < 0 || index >= kMaxMaterials || index >= MaterialCount())
        return CMaterial::eInvalid;
    return GetMaterialType(NthNamed(m_materials, "material", index));
}

QString CKeltoConfig::GetMaterialName(ConfigItem* material)
{
    KELTO_LOCKED;
    if (!material)
        return QString();
    return QString::fromStdString(material->getString("name", ""));
}

QString CKeltoConfig::GetChannelMaterialName(int channel)
{
    KELTO_LOCKED;
    ConfigItem* material = GetChannelMaterial(channel);
    return material ? GetMaterialName(material) : Tr("Disabled");
}

QString CKeltoConfig::GetChannelTitle(int channel)
{
    KELTO_LOCKED;
    QString title = IsChannelMonitorOnly(channel) ? Tr("Monitor") : Tr("Channel") + " " + QString::number(channel + 1);
    return title + ": " + GetChannelMaterialName(channel);
}

// Returns -1.0 when there is no usable default: no material, no presets, no default chosen, or an
// index outside the presets. Only the first 8 presets count, so a stored index of 8 is refused
// even if ten are present. CheckConfiguration treats zero and below as missing.
double CKeltoConfig::GetChannelDefaultRate(int channel)
{
    KELTO_LOCKED;
    KELTO_CHECK(channel >= 0 && channel < kMaxChannels, "channelNum >= 0 && channelNum < (4)");
    ConfigItem* material = GetChannelMaterial(channel);
    ConfigItem* presets = Find(material, "rates.presets");
    if (!presets || presets->getChildCount() < 1)
        return -1.0;
    ConfigItem* defaultPreset = Find(material, "rates.defaultPreset");
    if (!defaultPreset)
        return -1.0;
    const int index = defaultPreset->getIntValue();
    const int limit = std::min(presets->getChildCount(), 8);
    if (index < 0 || index >= limit)
        return -1.0;
    ConfigItem* preset = presets->getChild(index);
    return preset ? preset->getDoubleValue() : -1.0;
}

bool CKeltoConfig::ChannelHasMaterial(int channel)
{
    return CMaterial::IsValidType(GetChannelMaterialType(channel));
}

int CKeltoConfig::CountChannelsWithMaterial()
{
    KELTO_LOCKED;
    int count = 0;
    const int channels = ModelChannelCount();
    for (int channel = 0; channel < channels; ++channel) {
        if (ChannelHasMaterial(channel))
            ++count;
    }
    return count;
}

int CKeltoConfig::GetChannelControlMode(int channel)
{
    KELTO_LOCKED;
    ConfigItem* node = GetChannelNode(channel);
    return node ? node->getInt("control_mode", 0) : 0;
}

bool CKeltoConfig::IsChannelMonitorOnly(int channel)
{
    KELTO_LOCKED;
    ConfigItem* node = GetChannelNode(channel);
    return node && node->getInt("control_mode", 0) == 3;
}

// Searches all the channel records, not just those the model has, and returns the first in control
// mode 3. The result is -1 without one, and the per-channel getters accept that as "no channel".
int CKeltoConfig::GetMonitorChannel()
{
    KELTO_LOCKED;
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        if (IsChannelMonitorOnly(channel))
            return channel;
    }
    return -1;
}

// Only one channel may be the Monitor, so a seeding channel qualifies if none is chosen yet or if
// it is the Monitor already.
bool CKeltoConfig::CanChannelBeMonitor(int channel)
{
    KELTO_LOCKED;
    if (!IsSeedingChannel(channel))
        return false;
    const int monitor = GetMonitorChannel();
    return monitor == channel || monitor == -1;
}

bool CKeltoConfig::IsSeedingChannel(int channel)
{
    KELTO_LOCKED;
    const int model = GetCurrentWSMTModel();
    const int type = GetChannelMaterialType(channel);
    return (model == 0 || model == 2) && (type == CMaterial::eSeed || type == CMaterial::eGranularSeed);
}

// Compares type and name rather than the material index, so two separate records that describe the
// same product count as the same material. Asked about the Monitor channel itself, it answers true
// if that has a material.
bool CKeltoConfig::SharesMonitorMaterial(int channel)
{
    KELTO_LOCKED;
    const int monitor = GetMonitorChannel();
    if (monitor == -1)
        return false;
    ConfigItem* monitorMaterial = GetChannelMaterial(monitor);
    ConfigItem* material = GetChannelMaterial(channel);
    if (!monitorMaterial || !material)
        return false;
    return GetMaterialType(monitorMaterial) == GetMaterialType(material)
           && GetMaterialName(monitorMaterial) == GetMaterialName(material);
}

bool CKeltoConfig::IsChannelOn(int channel)
{
    KELTO_LOCKED;
    ConfigItem* node = GetChannelNode(channel);
    return node ? node->getBool("channel_on", false) : false;
}

bool CKeltoConfig::IsChannelFlushEnabled(int channel)
{
    KELTO_LOCKED;
    ConfigItem* node = GetChannelNode(channel);
    return node && node->getInt("flush_enable", 0) == 1;
}

bool CKeltoConfig::IsChannelConfigComplete(int channel)
{
    KELTO_LOCKED;
    ConfigItem* node = GetChannelNode(channel);
    return node ? node->getBool("config_complete", false) : false;
}

// A record without a stored width gives three feet, but a missing record gives 0.0, so that a
// channel that does not exist claims no sections in HandOutSections.
double CKeltoConfig::GetChannelWidth(int channel)
{
    KELTO_LOCKED;
    ConfigItem* node = GetChannelNode(channel);
    return node ? node->getDouble("channel_width", kDefaultChannelWidth) : 0.0;
}

void CKeltoConfig::GetChannelDelays(int channel, double& offDelay, double& onDelay)
{
    KELTO_LOCKED;
    offDelay = 0.0;
    onDelay = 0.0;
    if (ConfigItem* node = GetChannelNode(channel)) {
        offDelay = node->getDouble("off_delay", 0.0);
        onDelay = node->getDouble("on_delay", 0.0);
    }
}

bool CKeltoConfig::IsBoomMaterialType(int type)
{
    return type == CMaterial::eLiquid || type == CMaterial::eGranularFertilizer || type == CMaterial::eAnhydrous;
}

bool CKeltoConfig::IsBoomChannel(int channel)
{
    return IsBoomMaterialType(GetChannelMaterialType(channel));
}

// Everything that is not a boom material is a row channel, and that includes a channel with no
// material at all.
bool CKeltoConfig::IsRowChannel(int channel)
{
    return !IsBoomChannel(channel);
}

int CKeltoConfig::GetChannelRowCount(int channel)
{
    KELTO_LOCKED;
    if (!IsRowChannel(channel))
        return 0;
    return GetRowCountOfChannelNode(GetChannelNode(channel));
}

int CKeltoConfig::GetRowCountOfChannelNode(ConfigItem* channelNode)
{
    KELTO_LOCKED;
    return channelNode ? channelNode->getInt("number_of_rows", 0) : 0;
}

int CKeltoConfig::GetChannelFirstRow(int channel)
{
    KELTO_LOCKED;
    if (channel < 0 || channel >= ModelChannelCount() || GetChannelRowCount(channel) <= 0)
        return 0;
    // Rows are numbered from 1 through all the channels in order. With 8 rows on channel 0, a boom
    // material on channel 1 and 16 rows on channel 2, the last starts at row 9, because a boom
    // channel counts as zero rows. A return of 0 means the channel has no rows.
    int first = 1;
    for (int lower = 0; lower < channel; ++lower)
        first += GetChannelRowCount(lower);
    return first;
}

// Marks the channels that carry this material and returns true when more than one does, so a
// single match is marked but gives false. The Monitor channel is left out. Entries from the
// model's channel count upwards are not written, so the caller must clear marks first if it passes
// them on to the formatters, which read all kMaxChannels.
bool CKeltoConfig::FindChannelsWithMaterial(int type, const QString& name, bool marks[kMaxChannels])
{
    KELTO_LOCKED;
    const int monitor = GetMonitorChannel();
    const int channels = ModelChannelCount();
    int marked = 0;
    for (int channel = 0; channel < channels; ++channel) {
        const int channelType = GetChannelMaterialType(channel);
        marks[channel] = CMaterial::IsValidType(channelType) && channel != monitor && channelType == type
                         && GetChannelMaterialName(channel) == name;
        if (marks[channel])
            ++marked;
    }
    return marked > 1;
}

namespace {

// Drops the last "&" and the character after it: "1 & 3 & " becomes "1 & 3 ".
QString DropLastAmpersand(QString text)
{
    const int at = text.lastIndexOf('&');
    if (at >= 0)
        text.remove(at, 2);
    return text;
}

} // namespace

QString CKeltoConfig::FormatChannelList(const bool marks[kMaxChannels])
{
    QString text;
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        if (marks[channel])
            text += QString::asprintf("%d & ", channel + 1);
    }
    return DropLastAmpersand(text);
}

QString CKeltoConfig::FormatChannelRowRanges(const bool marks[kMaxChannels])
{
    KELTO_LOCKED;
    int first[kMaxChannels];
    int last[kMaxChannels];
    int count = 0;
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        if (!marks[channel])
            continue;
        const int rows = GetChannelRowCount(channel);
        first[count] = GetChannelFirstRow(channel);
        last[count] = rows > 0 ? first[count] + rows - 1 : first[count];
        ++count;
    }
    // Adjacent ranges join.
    int position = 0;
    // Each pass either joins the range at position with its neighbour or moves on, so count - 1
    // passes are enough. After a join position stays put, as the longer range may touch the next
    // one too. 1..8, 9..16 and 25..32 become 1..16 in the first pass, the second finds a gap, and
    // the text is "1..16 & 25..32 ".
    int remaining = count;
    for (int pass = 0; pass + 1 < count; ++pass) {
        if (position + 1 < remaining && last[position] + 1 == first[position + 1]) {
            last[position] = last[position + 1];
            for (int i = position + 1; i + 1 < remaining; ++i) {
                first[i] = first[i + 1];
                last[i] = last[i + 1];
            }
            --remaining;
        } else {
            ++position;
        }
    }
    QString text;
    for (int i = 0; i < remaining && i < count; ++i)
        text += QString::asprintf("%d..%d & ", first[i], last[i]);
    return DropLastAmpersand(text);
}

int CKeltoConfig::MaterialTypeToProductType(int materialType)
{
    return ProductKinds::MaterialToChannelType(materialType);
}

int CKeltoConfig::GetChannelProductType(int channel)
{
    return MaterialTypeToProductType(GetChannelMaterialType(channel));
}

int CKeltoConfig::GetWSMTProductCode(int productType)
{
    return ProductKinds::ChannelTypeToMaterialCode(productType);
}

int CKeltoConfig::GetDefaultDriveType(int materialType)
{
    return materialType == CMaterial::eAnhydrous ? 1 : 0;
}

double CKeltoConfig::GetDefaultDriveFrequency(int driveType)
{
    return driveType != 0 ? 40.0 : 100.0;
}

// The material must be of a boom kind, and the modules together must report both boom sections and
// boom section switches; outputs without switches, or the reverse, are not enough.
bool CKeltoConfig::CanChannelUseBoomSections(int channel)
{
    KELTO_LOCKED;
    int sections = 0;
    int switches = 0;
    ForEachNamed(GetModulesNode(false), "module", [&](ConfigItem* module) {
        sections += module->getInt("boom_sections", 0);
        switches += module->getInt("boom_section_switches", 0);
    });
    const int product = GetChannelProductType(channel);
    return (product == 2 || product == 4 || product == 5) && sections > 0 && switches > 0;
}

int CKeltoConfig::GetChannelNumberOfSections(int channel)
{
    KELTO_LOCKED;
    if (!CanChannelUseBoomSections(channel))
        return 0;
    ConfigItem* node = GetChannelNode(channel);
    return node ? node->getInt("number_of_sections", 0) : 0;
}

// Hands implement sections, from the first, to the channels below channel of
// the same family (boom or row) by their remaining widths; returns the first
// section left for channel.
int CKeltoConfig::HandOutSections(int channel, double remaining[kMaxChannels], bool boom, bool materialTest,
                                  int sectionCount)
{
    int next = 0;
    for (int lower = 0; lower < channel && lower < kMaxChannels; ++lower) {
        if (materialTest && !ChannelHasMaterial(lower))
            continue;
        if (IsBoomChannel(lower) != boom)
            continue;
        // Sections are handed out whole, so the last one may reach past the channel's width: with
        // sections 1.0 wide, a width of 2.5 takes three and leaves -0.5. The remaining array is
        // used up here, so callers must fill it anew for each calculation.
        while (remaining[lower] > 0.0 && next < sectionCount)
            remaining[lower] -= m_pImplement->SectionWidth(next++);
    }
    return next;
}

int CKeltoConfig::GetChannelSectionCount(int channel, double width)
{
    KELTO_LOCKED;
    ConfigItem* modules = GetModulesNode(false);
    if (!modules || channel < 0 || channel >= kMaxChannels)
        return 0;
    int boomSections = 0;
    int boomSwitches = 0;
    int clutchSwitches = 0;
    int clutchOutputs = 0;
    ForEachNamed(modules, "module", [&](ConfigItem* module) {
        const int address = module->getInt("address", -1);
        const int type = module->getInt("type", 255);
        // A module without an address or a type is skipped, as the defaults of the two reads, -1
        // and 255, fail this test.
        if (address < 1 || type == 255)
            return;
        switch (type) {
        case 5: boomSections += module->getInt("boom_sections", 0); break;
        // Section outputs add up over the modules, but for switches the last module of the kind
        // decides. One switch is taken off the count and the tests below want more than zero, so a
        // module with a single switch gives no sections.
        case 6: boomSwitches = module->getInt("boom_section_switches", 0) - 1; break;
        case 7: clutchSwitches = module->getInt("clutch_switches", 0) - 1; break;
        case 8:
        case 11: clutchOutputs += module->getInt("clutch_outputs", 0); break;
        default: break;
        }
    });

    double remaining[kMaxChannels] = {0.0, 0.0, 0.0, 0.0};
    const int channels = ModelChannelCount();
    for (int i = 0; i < channels && i < kMaxChannels; ++i)
        remaining[i] = GetChannelWidth(i);
    // Applied after the stored widths are loaded, so a form can try out a width that has not been
    // saved.
    if (!IsNullDouble(width))
        remaining[channel] = width;
    const int sectionCount = m_pImplement ? std::min(m_pImplement->sectionCount, SKeltoImplement::kMaxSections) : 0;

    // This channel's own share, after the lower channels of its family.
    auto ownShare = [&](bool boom) {
        // Must run before the loop below: it gives the lower channels their sections first and
        // says where this channel's share begins.
        int next = HandOutSections(channel, remaining, boom, true, sectionCount);
        int result = 0;
        while (remaining[channel] > 0.0 && next < sectionCount) {
            remaining[channel] -= m_pImplement->SectionWidth(next++);
            ++result;
        }
        return result;
    };

    int result = 0;
    if (clutchOutputs > 0 && clutchSwitches > 0 && IsRowChannel(channel))
        result = ownShare(false);
    if (boomSections > 0 && boomSwitches > 0 && IsBoomChannel(channel)) {
        result = GetChannelNumberOfSections(channel);
        if (result <= 0)
            result = ownShare(true);
    }
    return result;
}

// offset counts from the channel's first section, not from the implement's. An offset outside the
// implement is moved to the nearest end and logged once per program run, so a repeated request
// does not flood the log. Without implement sections the width is 0.0.
double CKeltoConfig::GetChannelSectionWidth(int channel, int offset)
{
    KELTO_LOCKED;
    static std::atomic<bool> s_loggedPastEnd{false};
    static std::atomic<bool> s_loggedNoSections{false};
    const int sectionCount = m_pImplement ? std::min(m_pImplement->sectionCount, SKeltoImplement::kMaxSections) : 0;
    if (sectionCount <= 0 || channel < 0 || channel >= kMaxChannels) {
        if (!s_loggedNoSections.exchange(true))
            CProgramLog::Log(eLogWarning, "Channel %d section %d asked without implement sections", channel + 1, offset);
        return 0.0;
    }
    double remaining[kMaxChannels];
    for (int i = 0; i < kMaxChannels; ++i)
        remaining[i] = GetChannelWidth(i);
    const int first = HandOutSections(channel, remaining, IsBoomChannel(channel), false, sectionCount);
    int section = first + offset;
    if (section < 0 || section >= sectionCount) {
        if (!s_loggedPastEnd.exchange(true))
            CProgramLog::Log(eLogWarning, "Channel %d section %d lies past the implement's %d sections: the last is used",
                             channel + 1, offset, sectionCount);
        section = section < 0 ? 0 : sectionCount - 1;
    }
    return m_pImplement->SectionWidth(section);
}

bool CKeltoConfig::ChannelLacksSections(int channel)
{
    KELTO_LOCKED;
    return ChannelHasMaterial(channel) && GetChannelSectionCount(channel, kNullDouble) <= 0;
}

bool CKeltoConfig::IsChannelSwitchingWithoutSections(int channel)
{
    KELTO_LOCKED;
    if (!ChannelLacksSections(channel))
        return false;
    ConfigItem* node = GetChannelNode(channel);
    return node && node->getInt("coverage_switching", 0) == 1;
}

bool CKeltoConfig::AnyChannelSwitchingWithoutSections()
{
    KELTO_LOCKED;
    const int channels = ModelChannelCount();
    for (int channel = 0; channel < channels; ++channel) {
        if (IsChannelSwitchingWithoutSections(channel))
            return true;
    }
    return false;
}

bool CKeltoConfig::IsCoverageSwitchingOn()
{
    KELTO_LOCKED;
    const int channels = ModelChannelCount();
    for (int channel = 0; channel < channels; ++channel) {
        if (!ChannelHasMaterial(channel))
            continue;
        ConfigItem* node = GetChannelNode(channel);
        if (node && node->getInt("coverage_switching", 0) == 1)
            return true;
    }
    return false;
}

// Returns the larger of the two counts, not their sum, and gives both through the parameters,
// which are reset first. Unlike GetChannelSectionCount it counts modules whatever their address.
int CKeltoConfig::GetMaxSectionOutputs(int& boomSections, int& clutchOutputs)
{
    KELTO_LOCKED;
    boomSections = 0;
    clutchOutputs = 0;
    ForEachNamed(GetModulesNode(false), "module", [&](ConfigItem* module) {
        const int type = module->getInt("type", 255);
        if (type == 5)
            boomSections += module->getInt("boom_sections", 0);
        else if (type == 8 || type == 11)
            clutchOutputs += module->getInt("clutch_outputs", 0);
    });
    return std::max(boomSections, clutchOutputs);
}

// More than one output is enough by itself. A single boom section or clutch output counts only
// when section control is switched on in the settings and a section material is stored.
bool CKeltoConfig::UsesSectionControl(int& boomSections, int& clutchOutputs)
{
    KELTO_LOCKED;
    const int outputs = GetMaxSectionOutputs(boomSections, clutchOutputs);
    int sectionMaterial = CMaterial::eInvalid;
    if (m_config && m_config->getInt("section_control", 0) != 0)
        sectionMaterial = m_config->getInt("section_material", CMaterial::eInvalid);
    return outputs > 1 || sectionMaterial != CMaterial::eInvalid;
}

bool CKeltoConfig::UsesSectionControl()
{
    int boomSections = 0;
    int clutchOutputs = 0;
    return UsesSectionControl(boomSections, clutchOutputs);
}

// Name and type must both match, since one name can be used for products of different types. If
// several records match, the last one is returned.
ConfigItem* CKeltoConfig::FindMaterial(const QString& name, int type)
{
    KELTO_LOCKED;
    ConfigItem* found = nullptr;
    const std::string wanted = name.toStdString();
    ForEachNamed(m_materials, "material", [&](ConfigItem* material) {
        if (material->getString("name", "") == wanted && material->getInt("type", 0) == type)
            found = material;
    });
    return found;
}

bool CKeltoConfig::AddMaterial(std::unique_ptr<ConfigItem> material)
{
    KELTO_LOCKED;
    if (!material || !m_materials)
        return false;
    const int before = m_materials->getChildCount();
    m_materials->addChild(material.release());
    return m_materials->getChildCount() > before;
}

// Updates a known material in place, so its position in the list, and with it the index stored in
// the channels, stays valid. An unknown material is not added; that is what AddMaterial is for.
bool CKeltoConfig::MergeMaterial(std::unique_ptr<ConfigItem> material)
{
    KELTO_LOCKED;
    if (!material)
        return false;
    const QString name = QString::fromStdString(material->getString("name", ""));
    ConfigItem* stored = FindMaterial(name, material->getInt("type", 0));
    if (!stored)
        return false;
    ReplaceContents(stored, *material);
    return stored->getChildCount() > 0;
}

// ===========================================================================
// Modules, sensors and switches

ConfigItem* CKeltoConfig::GetModulesNode(bool create)
{
    KELTO_LOCKED;
    ConfigItem* set = ResolveWorkingSet(create);
    return set ? set->getItem("modules", create) : nullptr;
}

int CKeltoConfig::GetModuleCount()
{
    KELTO_LOCKED;
    return CountNamed(GetModulesNode(false), "module");
}

ConfigItem* CKeltoConfig::GetMasterModule()
{
    KELTO_LOCKED;
    ConfigItem* master = nullptr;
    ForEachNamed(GetModulesNode(false), "module", [&master](ConfigItem* module) {
        // A module without a stored type reads as 255 and so is not mistaken for the master, whose
        // type is 0.
        if (!master && module->getInt("type", 255) == 0)
            master = module;
    });
    return master;
}

int CKeltoConfig::GetModuleRowCount(int module)
{
    KELTO_LOCKED;
    ConfigItem* node = NthNamed(GetModulesNode(false), "module", module);
    return node ? node->getInt("row_count", 0) : 0;
}

int CKeltoConfig::GetTotalRowCount()
{
    KELTO_LOCKED;
    int rows = 0;
    ForEachNamed(GetModulesNode(false), "module", [&rows](ConfigItem* module) {
        if (module->getInt("type", 255) <= 2)
            rows += module->getInt("row_count", 0);
    });
    return rows;
}

SModuleTotals CKeltoConfig::GetModuleTotals()
{
    KELTO_LOCKED;
    SModuleTotals totals;
    ForEachNamed(GetModulesNode(false), "module", [&totals](ConfigItem* module) {
        totals.rows += module->getInt("row_count", 0);
        totals.hoppers += module->getInt("hopper_count", 0);
        totals.accessories += module->getInt("accessory_count", 0);
        totals.rpmSensors += module->getInt("rpm_count", 0);
        totals.pressureSensors += module->getInt("pressure_count", 0);
        totals.clutchOutputs += module->getInt("clutch_outputs", 0);
        totals.boomSections += module->getInt("boom_sections", 0);
        totals.boomSectionSwitches += module->getInt("boom_section_switches", 0);
        totals.clutchSwitches += module->getInt("clutch_switches", 0);
        totals.liquidPressureSensors += module->getInt("liquid_pressure_count", 0);
    });
    return totals;
}

int CKeltoConfig::GetModuleFirstOutput(int module)
{
    KELTO_LOCKED;
    ConfigItem* modules = GetModulesNode(false);
    ConfigItem* node = NthNamed(modules, "module", module);
    if (!node)
        return 0;
    const int type = node->getInt("type", 255);
    // The module type chooses which kind of output is counted; a type with no key starts at 1.
    // Outputs are numbered from 1 through the modules in order: if two row modules with 8 and 16
    // rows come before it, a third starts at 25. Modules of other types usually lack the key and
    // then add 0.
    const char* key = type <= 2 ? "row_count" : type == 5 ? "boom_sections" : type > 7 ? "clutch_outputs" : nullptr;
    int first = 1;
    if (key) {
        // No null check is needed: the module itself was found above, so every lower index exists
        // as well.
        for (int i = 0; i < module; ++i)
            first += NthNamed(modules, "module", i)->getInt(key, 0);
    }
    return first;
}

ConfigItem* CKeltoConfig::GetSensorsNode(bool create)
{
    KELTO_LOCKED;
    ConfigItem* set = ResolveWorkingSet(create);
    return set ? set->getItem("sensors", true) : nullptr;
}

namespace {

char RowSensorChar(int kind)
{
    switch (kind) {
    case 0: return 'D';
    case 1: return 'P';
    case 2: return 'B';
    default: return '\0';
    }
}

} // namespace

int CKeltoConfig::CountRowSensors(int kind)
{
    KELTO_LOCKED;
    const char wanted = RowSensorChar(kind);
    ConfigItem* sensors = GetSensorsNode(false);
    // An unknown kind maps to '\0' and is answered here, before the pattern is searched. In a
    // pattern "DDPB", with one character per position, kind 0 counts two sensors.
    if (!wanted || !sensors)
        return 0;
    const std::string pattern = sensors->getString("row_sensors.boom_pattern", "");
    int count = 0;
    for (char c : pattern) {
        if (c == wanted)
            ++count;
    }
    return count;
}

int CKeltoConfig::GetRowSensorKind(int position)
{
    KELTO_LOCKED;
    ConfigItem* sensors = GetSensorsNode(false);
    if (!sensors || position < 0)
        return -1;
    const std::string pattern = sensors->getString("row_sensors.boom_pattern", "");
    if (static_cast<std::size_t>(position) >= pattern.size())
        return -1;
    switch (pattern[position]) {
    case 'D': return 0;
    case 'P': return 1;
    case 'B': return 2;
    default: return -1;
    }
}

// With at least one sensor of kind 0 the stored spacing is used. Otherwise it is the implement's
// width divided by its rows, or 0.0 when the implement or its rows are not known.
double CKeltoConfig::GetSeedSpacing()
{
    KELTO_LOCKED;
    ConfigItem* sensors = GetSensorsNode(false);
    if (CountRowSensors(0) > 0 && sensors)
        return sensors->getDouble("seed_spacing", 0.0);
    if (!m_pImplement || m_pImplement->rows <= 0)
        return 0.0;
    return m_pImplement->width / m_pImplement->rows;
}

ConfigItem* CKeltoConfig::CreateOnDemand(const char* groupName, const char* record, int index)
{
    ConfigItem* sensors = GetSensorsNode(false);
    if (!sensors || index < 0)
        return nullptr;
    ConfigItem* group = sensors->getItem(groupName, true);
    // Sensor records are found by position, so the gaps are filled as well: asking for index 2 in
    // an empty group creates three records. Each gets its defaults at once.
    while (group->getChildCount() <= index) {
        auto* node = new ConfigItem(record);
        if (std::strcmp(record, "hopper_sensor") == 0) {
            node->setInt("logicLevel", 0);
            node->setDouble("alarmDelay", 1.0);
        } else {
            const bool rpm = std::strcmp(record, "rpm_sensor") == 0;
            node->setDouble("highAlarm", 0.0);
            node->setDouble("lowAlarm", 0.0);
            node->setDouble("highAlarmDelay", 1.0);
            node->setDouble("lowAlarmDelay", 1.0);
            // Only RPM sensors have a constant. It starts at 0.0, which CheckConfiguration reports
            // until a real value is entered.
            if (rpm)
                node->setDouble("constant", 0.0);
            node->setDouble("filter", 0.0);
            if (rpm)
                node->setInt("disableOnLowAlarm", 0);
        }
        group->addChild(node);
    }
    return group->getChild(index);
}

ConfigItem* CKeltoConfig::GetHopperSensorNode(int index)
{
    KELTO_LOCKED;
    // The master module has at most five hopper inputs; a larger index would
    // only grow the group without end.
    KELTO_CHECK(index < kMaxHopperSensors, "index < (5)");
    if (index >= kMaxHopperSensors)
        return nullptr;
    return CreateOnDemand("hopper_sensors", "hopper_sensor", index);
}

ConfigItem* CKeltoConfig::GetRPMSensorNode(int index)
{
    KELTO_LOCKED;
    KELTO_CHECK(index < 4, "index < (4)");
    if (index > 2)
        return nullptr;
    return CreateOnDemand("rpm_sensors", "rpm_sensor", index);
}

ConfigItem* CKeltoConfig::GetPressureSensorNode(int index)
{
    KELTO_LOCKED;
    KELTO_CHECK(index < 4, "index < (4)");
    if (index > 3)
        return nullptr;
    return CreateOnDemand("pressure_sensors", "pressure_sensor", index);
}

SLiquidPressureSensorSettings CKeltoConfig::GetLiquidPressureSensorSettings(int index)
{
    KELTO_LOCKED;
    SLiquidPressureSensorSettings settings;
    KELTO_CHECK(index < 4, "index < (4)");
    if (index > 3 || index < 0)
        return settings;
    // Called with true, so unlike the other sensor getters this one makes a working set if none
    // exists. Reading the settings can therefore add to the configuration.
    ConfigItem* sensors = GetSensorsNode(true);
    if (!sensors)
        return settings;
    ConfigItem* group = sensors->getItem("liquid_pressure_sensors", true);
    while (group->getChildCount() <= index)
        group->addChild(new ConfigItem("liquid_pressure_sensor"));
    ConfigItem* sensor = group->getChild(index);
    // A new record reads as range 253, which GetLiquidPressureSensorCount does not count as
    // installed, since it takes ranges up to 252.
    settings.range = sensor->getInt("range", 253);
    settings.highAlarm = sensor->getDouble("highAlarm", 0.0);
    settings.lowAlarm = sensor->getDouble("lowAlarm", 0.0);
    settings.highAlarmDelay = sensor->getDouble("highAlarmDelay", 1.0);
    settings.lowAlarmDelay = sensor->getDouble("lowAlarmDelay", 1.0);
    return settings;
}

void CKeltoConfig::SetLiquidPressureSensorSettings(int index, const SLiquidPressureSensorSettings& settings)
{
    KELTO_LOCKED;
    KELTO_CHECK(index < 4, "index < (4)");
    if (index > 3 || index < 0)
        return;
    ConfigItem* sensors = GetSensorsNode(true);
    if (!sensors)
        return;
    ConfigItem* group = sensors->getItem("liquid_pressure_sensors", true);
    while (group->getChildCount() <= index)
        group->addChild(new ConfigItem("liquid_pressure_sensor"));
    ConfigItem* sensor = group->getChild(index);
    sensor->setInt("range", settings.range);
    sensor->setDouble("highAlarm", settings.highAlarm);
    sensor->setDouble("lowAlarm", settings.lowAlarm);
    sensor->setDouble("highAlarmDelay", settings.highAlarmDelay);
    sensor->setDouble("lowAlarmDelay", settings.lowAlarmDelay);
}

int CKeltoConfig::GetLiquidPressureSensorCount()
{
    KELTO_LOCKED;
    ConfigItem* modules = GetModulesNode(false);
    if (!modules)
        return 0;
    int fromModules = 0;
    ForEachNamed(modules, "module", [&fromModules](ConfigItem* module) {
        fromModules += module->getInt("liquid_pressure_count", 0);
    });
    int installed = 0;
    for (int i = 0; i < 4; ++i) {
        if (GetLiquidPressureSensorSettings(i).range <= 252)
            ++installed;
    }
    // The modules' report and the configured ranges are two views of the same sensors, so the
    // larger is taken instead of adding them: two reported and three configured give three.
    return std::max(fromModules, installed);
}

bool CKeltoConfig::HasLiquidPressureInputs()
{
    const int model = GetCurrentWSMTModel();
    return model == 2 || model == 9 || model == 10 || model == 11;
}

ConfigItem* CKeltoConfig::GetExternalSwitchesNode()
{
    KELTO_LOCKED;
    ConfigItem* sensors = GetSensorsNode(false);
    return sensors ? sensors->getItem("external_switches", true) : nullptr;
}

ConfigItem* CKeltoConfig::GetExternalSwitchNode(int index)
{
    KELTO_LOCKED;
    if (index < 0 || index > 1) {
        KELTO_CHECK(0, "0");
        return nullptr;
    }
    ConfigItem* group = GetExternalSwitchesNode();
    if (!group)
        return nullptr;
    // The records are told apart by position: 0 is the lift switch and 1 the master switch. Asking
    // for the master switch first still creates the lift switch before it, which keeps that order.
    while (group->getChildCount() <= index) {
        if (group->getChildCount() == 0) {
            auto* lift = new ConfigItem("implement_lift_switch");
            lift->setInt("switchStatus", 0);
            group->addChild(lift);
        } else {
            auto* master = new ConfigItem("master_switch");
            master->setInt("switchStatus", 1);
            master->setDouble("masterSwitchTimeout", 10.0);
            group->addChild(master);
        }
    }
    return group->getChild(index);
}

int CKeltoConfig::GetSwitchStatus(int index)
{
    KELTO_LOCKED;
    ConfigItem* node = GetExternalSwitchNode(index);
    return node ? node->getInt("switchStatus", 0) : 0;
}

// A newly created master switch record has status 1, so the switch counts as enabled until it is
// turned off. Without a working set the answer is false.
bool CKeltoConfig::IsMasterSwitchEnabled()
{
    return GetSwitchStatus(1) == 1;
}

double CKeltoConfig::GetMasterSwitchTimeout()
{
    KELTO_LOCKED;
    ConfigItem* node = GetExternalSwitchNode(1);
    return node ? node->getDouble("masterSwitchTimeout", 10.0) : 10.0;
}

// The logic level is kept in the lift switch record and is 1 unless stored otherwise.
int CKeltoConfig::GetSwitchLogicLevel()
{
    KELTO_LOCKED;
    ConfigItem* node = GetExternalSwitchNode(0);
    return node ? node->getInt("switchLogicLevel", 1) : 1;
}

// ===========================================================================
// Speeds, population and per-channel calibration

SSpeedSensorSettings CKeltoConfig::GetSpeedSensorSettings(int sensor, int defaultSource)
{
    KELTO_LOCKED;
    SSpeedSensorSettings settings{defaultSource, 10000};
    ConfigItem* sensors = GetSensorsNode(false);
    if (!sensors)
        return settings;
    ConfigItem* ground = sensors->getItem("ground_speed_sensors.ground_speed_sensor", true);
    ConfigItem* node = ground->getItem(sensor == 2 ? "secondary" : "primary", true);
    settings.speedSource = node->getInt("speedSource", defaultSource);
    settings.groundSpeedConstant = node->getInt("groundSpeedConstant", 10000);
    return settings;
}

void CKeltoConfig::SetSpeedSensorSettings(int sensor, const SSpeedSensorSettings& settings)
{
    KELTO_LOCKED;
    ConfigItem* sensors = GetSensorsNode(false);
    if (!sensors)
        return;
    ConfigItem* ground = sensors->getItem("ground_speed_sensors.ground_speed_sensor", true);
    ConfigItem* node = ground->getItem(sensor == 2 ? "secondary" : "primary", true);
    node->setInt("speedSource", settings.speedSource);
    node->setInt("groundSpeedConstant", settings.groundSpeedConstant);
}

namespace {

// Ties a stored key to its field and default, so that reading and writing go through the same
// table and cannot drift apart. A further speed setting of type double needs only a new row here.
struct SSpeedKey {
    const char* key;
    double SGroundSpeedSettings::*field;
    double fallback;
};

const SSpeedKey kSpeedKeys[] = {
    {"manualSpeed", &SGroundSpeedSettings::manualSpeed, kFiveMiles},
    {"shutOffSpeed", &SGroundSpeedSettings::shutOffSpeed, CKeltoConfig::kKilometresPerMile},
    {"minimumOverrideSpeed", &SGroundSpeedSettings::minimumOverrideSpeed, 0.0},
    {"monitorAlarmDelay", &SGroundSpeedSettings::monitorAlarmDelay, 5.0},
    {"precharge_speed", &SGroundSpeedSettings::prechargeSpeed, kFiveMiles},
    {"flush_speed", &SGroundSpeedSettings::flushSpeed, kFiveMiles},
};

} // namespace

SGroundSpeedSettings CKeltoConfig::GetGroundSpeedSettings()
{
    KELTO_LOCKED;
    SGroundSpeedSettings settings;
    settings.primary = GetSpeedSensorSettings(1, 5);
    settings.secondary = GetSpeedSensorSettings(2, 255);
    ConfigItem* sensors = GetSensorsNode(false);
    ConfigItem* ground = sensors ? sensors->getItem("ground_speed_sensors.ground_speed_sensor", true) : nullptr;
    // Without a sensors node every field still gets its fallback, so the caller always receives a
    // complete set of speeds.
    for (const SSpeedKey& key : kSpeedKeys)
        settings.*key.field = ground ? ground->getDouble(key.key, key.fallback) : key.fallback;
    return settings;
}

void CKeltoConfig::SetGroundSpeedSettings(const SGroundSpeedSettings& settings)
{
    KELTO_LOCKED;
    ConfigItem* sensors = GetSensorsNode(false);
    if (!sensors)
        return;
    SetSpeedSensorSettings(1, settings.primary);
    SetSpeedSensorSettings(2, settings.secondary);
    ConfigItem* ground = sensors->getItem("ground_speed_sensors.ground_speed_sensor", true);
    for (const SSpeedKey& key : kSpeedKeys)
        ground->setDouble(key.key, settings.*key.field);
}

// Adjustment and filter come from the Monitor channel's record, alarm delays and the row-fail pair
// from its material. GetMonitorChannel may give -1, in which case both lookups return null and the
// seeding channels decide instead.
SPopulationSettings CKeltoConfig::GetPopulationSettings()
{
    KELTO_LOCKED;
    SPopulationSettings settings;
    const int monitor = GetMonitorChannel();
    if (ConfigItem* node = GetChannelNode(monitor)) {
        settings.populationAdjustment = node->getDouble("population_adjustment", 100.0);
        settings.populationFilter = node->getDouble("population_filter", 0.0);
    }
    if (ConfigItem* material = GetChannelMaterial(monitor)) {
        settings.lowAlarmDelay = material->getDouble("rates.low_alarm_delay", 5.0);
        settings.highAlarmDelay = material->getDouble("rates.high_alarm_delay", 5.0);
        settings.rowFailSeeds = material->getInt("rates.row_fail_rate_seeds", 2);
        settings.rowFailSeconds = material->getInt("rates.row_fail_rate_seconds", 1);
        return settings;
    }
    // Without a Monitor material: the shortest delays of the seeding
    // channels and the row-fail pair with the fewest seeds per second.
    double lowMinimum = 1000.0;
    double highMinimum = 1000.0;
    float ratioMinimum = 1000.0f;
    const int channels = ModelChannelCount();
    for (int channel = 0; channel < channels; ++channel) {
        const int type = GetChannelMaterialType(channel);
        ConfigItem* material = GetChannelMaterial(channel);
        if ((type != CMaterial::eSeed && type != CMaterial::eGranularSeed) || !material)
            continue;
        const double low = material->getDouble("rates.low_alarm_delay", 5.0);
        const double high = material->getDouble("rates.high_alarm_delay", 5.0);
        const int seeds = material->getInt("rates.row_fail_rate_seeds", 2);
        const int seconds = material->getInt("rates.row_fail_rate_seconds", 1);
        if (low < lowMinimum) {
            lowMinimum = low;
            settings.lowAlarmDelay = low;
        }
        if (high < highMinimum) {
            highMinimum = high;
            settings.highAlarmDelay = high;
        }
        // No seconds: an unbounded ratio, never the smallest.
        if (type == CMaterial::eSeed && seconds != 0) {
            // The pair is kept together and chosen by its ratio: 2 seeds in 1 second is 2.0 and 3
            // seeds in 2 seconds is 1.5, so 3 and 2 are taken. On a tie the lower channel stays.
            // Only eSeed channels take part here, while the delays above also consider
            // eGranularSeed.
            const float ratio = static_cast<float>(seeds) / static_cast<float>(seconds);
            if (ratio < ratioMinimum) {
                ratioMinimum = ratio;
                settings.rowFailSeeds = seeds;
                settings.rowFailSeconds = seconds;
            }
        }
    }
    return settings;
}

SSeedChannelTestSettings CKeltoConfig::GetSeedChannelTestSettings(int channel)
{
    KELTO_LOCKED;
    // These defaults come back unstored when the channel has no record. Five revolutions and row 1
    // fall within the ranges StartSeedChannelTest asserts.
    SSeedChannelTestSettings settings{kFiveMiles, 5, 1};
    ConfigItem* node = GetChannelNode(channel);
    if (!node)
        return settings;
    ConfigItem* branch = node->getItem("seed_channel_test_settings", true);
    settings.targetGroundSpeed = branch->getDouble("target_ground_speed", kFiveMiles);
    settings.numRevs = branch->getInt("num_revs", 5);
    settings.rowToMonitor = branch->getInt("row_to_monitor", 1);
    return settings;
}

void CKeltoConfig::SetSeedChannelTestSettings(int channel, const SSeedChannelTestSettings& settings)
{
    KELTO_LOCKED;
    ConfigItem* node = GetChannelNode(channel);
    if (!node)
        return;
    ConfigItem* branch = node->getItem("seed_channel_test_settings", true);
    branch->setDouble("target_ground_speed", settings.targetGroundSpeed);
    branch->setInt("num_revs", settings.numRevs);
    branch->setInt("row_to_monitor", settings.rowToMonitor);
}

SSpreaderCalSettings CKeltoConfig::GetSpreaderCalSettings(int channel)
{
    KELTO_LOCKED;
    SSpreaderCalSettings settings{20.0, 5};
    ConfigItem* node = GetChannelNode(channel);
    if (!node)
        return settings;
    ConfigItem* branch = node->getItem("spreader_cal_settings", true);
    settings.targetMeterRpm = branch->getDouble("target_meter_rpm", 20.0);
    settings.numRevs = branch->getInt("num_revs", 5);
    return settings;
}

void CKeltoConfig::SetSpreaderCalSettings(int channel, const SSpreaderCalSettings& settings)
{
    KELTO_LOCKED;
    ConfigItem* node = GetChannelNode(channel);
    if (!node)
        return;
    ConfigItem* branch = node->getItem("spreader_cal_settings", true);
    branch->setDouble("target_meter_rpm", settings.targetMeterRpm);
    branch->setInt("num_revs", settings.numRevs);
}

double CKeltoConfig::GetAnhydrousValveCalSettings(int channel)
{
    KELTO_LOCKED;
    ConfigItem* node = GetChannelNode(channel);
    if (!node)
        return 8.0;
    return node->getItem("anhydrous_valve_cal_settings", true)->getDouble("max_speed", 8.0);
}

void CKeltoConfig::SetAnhydrousValveCalSettings(int channel, double maxSpeed)
{
    KELTO_LOCKED;
    if (ConfigItem* node = GetChannelNode(channel))
        node->getItem("anhydrous_valve_cal_settings", true)->setDouble("max_speed", maxSpeed);
}

SProductLevelSettings CKeltoConfig::GetProductLevelSettings(int channel)
{
    KELTO_LOCKED;
    SProductLevelSettings settings;
    ConfigItem* node = GetChannelNode(channel);
    if (!node)
        return settings;
    ConfigItem* branch = node->getItem("product_level_settings", true);
    settings.capacity = branch->getDouble("capacity", 0.0);
    settings.resetLevel = branch->getDouble("reset_level", 0.0);
    settings.topupAmount = branch->getDouble("topup_amount", 0.0);
    return settings;
}

void CKeltoConfig::SetProductLevelSettings(int channel, const SProductLevelSettings& settings)
{
    KELTO_LOCKED;
    ConfigItem* node = GetChannelNode(channel);
    if (!node)
        return;
    ConfigItem* branch = node->getItem("product_level_settings", true);
    branch->setDouble("capacity", settings.capacity);
    branch->setDouble("reset_level", settings.resetLevel);
    branch->setDouble("topup_amount", settings.topupAmount);
}

// ===========================================================================
// Configuration check

bool CKeltoConfig::CheckConfiguration(unsigned short& flags)
{
    KELTO_LOCKED;
    flags = 0;
    if (MaterialCount() == 0)
        flags |= eCheckNoMaterials;
    ConfigItem* modules = GetModulesNode(false);
    if (!modules || modules->getChildCount() == 0) {
        flags |= eCheckNoModules;
        // The remaining checks need modules and channels to look at, so the check ends here,
        // keeping a missing-materials flag that was set before.
        return false;
    }
    // A Monitor channel is enough to pass, even when no channel has a material.
    if (CountChannelsWithMaterial() == 0 && !HasMonitorChannel())
        flags |= eCheckNoChannelMaterial;

    const int channels = ModelChannelCount();
    for (int channel = 0; channel < channels; ++channel) {
        if (ChannelHasMaterial(channel) && GetChannelDefaultRate(channel) <= 0.0) {
            flags |= eCheckNoDefaultRate;
            break;
        }
    }
    const int model = GetCurrentWSMTModel();
    if (model == 0 && GetChannelMaterialType(0) == CMaterial::eGranularFertilizer)
        flags |= eCheckFertilizerOnChannel1;
    // Index 2 is the third channel, so for model 0 anhydrous is accepted on the first two channels
    // only.
    if (model == 0) {
        for (int channel = 2; channel < channels; ++channel) {
            if (GetChannelMaterialType(channel) == CMaterial::eAnhydrous)
                flags |= eCheckAnhydrousOnChannel3Or4;
        }
    }
    for (int channel = 0; channel < channels; ++channel) {
        const int type = GetChannelMaterialType(channel);
        if (type != CMaterial::eGranularSeed && type != CMaterial::eGranularFertilizer)
            continue;
        ConfigItem* node = GetChannelNode(channel);
        if (node && !node->getBool("spreader_constant_calibrated", false)) {
            flags |= eCheckSpreaderNotCalibrated;
            break;
        }
    }
    if (ConfigItem* master = GetMasterModule()) {
        const int rpmCount = master->getInt("rpm_count", 0);
        for (int i = 0; i < rpmCount; ++i) {
            // Asking for the sensor creates a missing record with constant 0.0, so a sensor the
            // master reports but nobody has configured raises the flag. GetRPMSensorNode gives
            // null past its limit, which the test below passes over.
            ConfigItem* sensor = GetRPMSensorNode(i);
            if (sensor && sensor->getDouble("constant", 0.0) <= 0.0) {
                flags |= eCheckZeroRPMConstant;
                break;
            }
        }
    }
    // The lift switch is record 0 and starts with status 0, so a newly chosen Monitor channel
    // raises this until the switch is enabled.
    if (HasMonitorChannel() && GetSwitchStatus(0) == 0)
        flags |= eCheckMonitorNeedsLiftSwitch;
    return flags == 0;
}

// Gives the text for one problem only, the first in this order. If both materials and modules are
// missing, the operator reads about the materials first and about the modules once that is solved.
QString CKeltoConfig::GetConfigurationProblemText(unsigned short flags)
{
    if (flags & eCheckNoMaterials)
        return Tr("No materials have been set up.");
    if (flags & eCheckNoModules)
        return Tr("No modules have been detected. Further configuration requires connection to the WSMT. Ensure the "
                  "system is properly connected and then try and do an auto-config from the Module Setup screen.");
    if (flags & eCheckNoChannelMaterial)
        return Tr("At least one channel must have a material assigned to it. Ensure channels are assigned the "
                  "correct mode (eg Monitor for switching only).");
    if (flags & eCheckNoDefaultRate)
        return Tr("One or more of the materials does not have a default target rate.");
    if (flags & eCheckFertilizerOnChannel1)
        return Tr("Granular Fertilizer is currently assigned to Channel 1. For this type of system, Channel 1 may "
                  "only be assigned Seed, Granular Seed, or Liquid.");
    // The caller reminds the operator of the calibration itself.
    if (flags & eCheckSpreaderNotCalibrated)
        return QString();
    if (flags & eCheckZeroRPMConstant)
        return Tr("RPM Constant should not be 0.");
    if (flags & eCheckMonitorNeedsLiftSwitch)
        return Tr("Monitor Only requires the implement switch to be enabled.");
    return QString();
}

void CKeltoConfig::ShowConfigurationProblem(unsigned short flags)
{
    const QString text = GetConfigurationProblemText(flags);
    // An empty text means there is nothing to show here, either because no flag is set or because
    // the caller gives the reminder itself, so no empty box is published.
    if (text.isEmpty())
        return;
    SMessageBoxRequest request(2, text, QString(), QString(), QString(), QString(), 0, -1);
    g_Dispatcher.Publish(SThreadedMessagePtr(new SMessageBoxDataMessage(request)));
}
