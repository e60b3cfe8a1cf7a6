#ifndef CORE_OPERATIONS_VARIETYLIST_H
#define CORE_OPERATIONS_VARIETYLIST_H

// The materials store: the materials (varieties) the operator defined, kept
// in the configuration group "materials", and the row assignments (which
// material each planter row of a section layout applies), kept in the group
// "rowAssignments". A material's place in the list is its group id there.

#include <vector>

class CEventAttributes;
class CSectionLayout;
class CVariety;
class ConfigItem;

class CVarietyList
{
public:
    CVarietyList();
    virtual ~CVarietyList();
    CVarietyList(const CVarietyList&) = delete;
    CVarietyList& operator=(const CVarietyList&) = delete;

    int GetCount() const { return static_cast<int>(m_Varieties.size()); }
    int Count() const { return GetCount(); }
    // The list takes ownership; null is ignored.
    void Add(CVariety* variety);
    CVariety* GetVariety(int i) const;
    // By name; -1 when none.
    int IndexOf(const CVariety* variety) const;
    // An index outside the list does nothing.
    void Remove(int i);
    void Clear();

    // Rebuilds the list from the configuration node "materials".
    void LoadFromConfiguration();
    static void ReadAttributes(ConfigItem* node, CEventAttributes& attributes);
    // Rebuilds the "material" children of "materials" from the list.
    void WriteToConfiguration();
    // WriteToConfiguration, then the group is written to its file.
    void Save();

    // Applies the stored row runs to a layout whose row count they span.
    // Only runs with 1 <= start <= end <= rows <= 214 are taken; a stored
    // run outside that is logged and skipped.
    void LoadRowAssignments(CSectionLayout* layout);
    void SaveRowAssignments(CSectionLayout* layout);

private:
    std::vector<CVariety*> m_Varieties;
};

#endif
