// The configuration tree of a product-control benchmark, installed as the
// program's: the current working-set master (serial 0x012345) and its
// stored working set, which the benchmark fills in.
#pragma once

#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"

#include <memory>

inline std::unique_ptr<ConfigItem>& KeltoBenchRoot()
{
    static std::unique_ptr<ConfigItem> root;
    return root;
}

// A new tree for a master of the model; the stored working set.
inline ConfigItem* InstallKeltoBenchTree(int model)
{
    KeltoBenchRoot() = std::make_unique<ConfigItem>("root");
    ConfigStore::SHooks hooks;
    hooks.root = [] { return KeltoBenchRoot().get(); };
    hooks.saveGroup = [](const char*) {};
    ConfigStore::Install(hooks);
    ConfigItem* root = KeltoBenchRoot().get();
    ConfigItem* plugin = root->getItem("plugins.Multi-Application Control", true);
    plugin->setInt("current_WSMT_serial", 0x012345);
    plugin->setInt("current_WSMT_model", model);
    auto* set = new ConfigItem("workingSet");
    set->setInt("WSMT_serial", 0x012345);
    set->setInt("WSMT_model", model);
    root->getItem("VRWorkingSets", true)->addChild(set);
    return set;
}

// A material appended to the tree's materials.
inline ConfigItem* AddKeltoBenchMaterial(const char* name, int type)
{
    auto* material = new ConfigItem("material");
    material->setString("name", name);
    material->setInt("type", type);
    KeltoBenchRoot()->getItem("VRMaterials", true)->addChild(material);
    return material;
}

// Gives a material count presets from first upward by step, with the
// preset at defaultPreset as its default.
inline void AddKeltoBenchPresets(ConfigItem* material, int count, double first, double step, int defaultPreset)
{
    ConfigItem* presets = material->getItem("rates.presets", true);
    for (int p = 0; p < count; ++p) {
        auto* preset = new ConfigItem("preset");
        preset->setType(ConfigItem::eFloat);
        preset->setDoubleValue(first + step * p);
        presets->addChild(preset);
    }
    material->setInt("rates.defaultPreset", defaultPreset);
}
