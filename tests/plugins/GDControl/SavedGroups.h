#ifndef TESTS_PLUGINS_GDCONTROL_SAVEDGROUPS_H
#define TESTS_PLUGINS_GDCONTROL_SAVEDGROUPS_H

// A configuration root installed as the one the lower layers see, whose
// group saves write the group files inside the test's temporary root, and
// the files read back through Python's xml.etree (KeltoTree::ReadBack), not
// through the tree's own XML code.

#include "../PDControl/KeltoTree.h"

#include "TempRoot.h"

#include "core/ConfigGroups/ConfigGroups.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

class CSavedGroups
{
public:
    using Leaves = std::map<std::string, std::string>;

    CSavedGroups(ConfigItem& root, const TempRoot& temp) : m_root(root), m_temp(temp)
    {
        s_current = this;
        ConfigStore::SHooks hooks;
        hooks.root = [] { return s_current ? &s_current->m_root : nullptr; };
        hooks.saveGroup = [](const char* group) {
            if (s_current)
                s_current->Save(group);
        };
        ConfigStore::Install(hooks);
    }
    ~CSavedGroups()
    {
        ConfigStore::Uninstall();
        s_current = nullptr;
    }
    CSavedGroups(const CSavedGroups&) = delete;
    CSavedGroups& operator=(const CSavedGroups&) = delete;

    int Saves(const char* group) const
    {
        auto found = m_saves.find(group);
        return found == m_saves.end() ? 0 : found->second;
    }
    std::string File(const char* group) const
    {
        const int row = FindConfigGroupRow(group);
        return row < 0 ? std::string() : m_temp.path(kConfigGroups[row].file);
    }
    // The group's file as Python reads it: "a[0]/b[0]" to "type:value"
    // (floats in single precision); empty when it was never written.
    Leaves Read(const char* group) const
    {
        if (Saves(group) == 0)
            return Leaves();
        return KeltoTree::ReadBack(File(group));
    }
    static bool HavePython() { return KeltoTree::HavePython(); }
    // The leaf as the file holds it, or "" when missing.
    static std::string Leaf(const Leaves& leaves, const std::string& path)
    {
        auto found = leaves.find(path);
        return found == leaves.end() ? std::string() : found->second;
    }
    static bool IsFloat(const Leaves& leaves, const std::string& path, double value)
    {
        return KeltoTree::IsFloat(Leaf(leaves, path), value);
    }

private:
    void Save(const char* group)
    {
        const std::string path = File(group);
        ASSERT_FALSE(path.empty()) << group;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ++m_saves[group];
        ASSERT_TRUE(m_root.getItem(group, true)->save(path)) << path;
    }

    ConfigItem& m_root;
    const TempRoot& m_temp;
    std::map<std::string, int> m_saves;
    static inline CSavedGroups* s_current = nullptr;
};

#endif
