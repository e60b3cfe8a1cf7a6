#ifndef CORE_OPERATIONS_VARIETYLIST_H
#define CORE_OPERATIONS_VARIETYLIST_H

// The materials store: the list of materials (varieties) kept in the
// configuration group "materials".

#include <memory>
#include <vector>

class ConfigItem;

class CVarietyList
{
public:
    CVarietyList();
    ~CVarietyList();

    // Rebuilds the list from the configuration node "materials".
    void LoadFromConfiguration();
    // Writes the list back as the "material" children of "materials"; the
    // group's nodes are left alone while the list is as it was read.
    void SaveToConfiguration();
    int Count() const { return static_cast<int>(m_entries.size()); }

private:
    std::vector<std::unique_ptr<ConfigItem>> m_entries; // one "material" subtree each
    bool m_modified = false;
};

#endif
