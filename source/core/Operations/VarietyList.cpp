/*
 * Keeps the materials in memory and moves them, along with the row assignments of a section
 * layout, to and from the configuration tree. The list owns its varieties through raw pointers,
 * and Remove and Clear are where they are deleted. Loading and writing go through one shared table
 * of attribute leaves. Row assignments refer to a material by its position in the list, so the
 * materials have to be loaded before LoadRowAssignments can resolve them, and a change of order
 * changes what a stored id means.
 */
#include "core/Operations/VarietyList.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <vector>

namespace {

// The attribute leaves of a material in their stored order: a text of the
// attributes (rate < 0) or a rate (text < 0).
struct SAttributeLeaf {
    const char* name;
    int text;
    int rate;
};

// One row here serves both ReadAttributes and WriteToConfiguration, so a new attribute needs a row
// to be stored at all. The name is the key in the stored data: after a rename the old value is no
// longer found and reads as empty or 0.0. Name and colour are handled apart from this table.
const SAttributeLeaf kLeaves[] = {
    {"seed variety", CEventAttributes::eSeedVariety, -1},
    {"seed rate", -1, CEventAttributes::eSeedRate},
    {"seed rate units", CEventAttributes::eSeedRateUnits, -1},
    {"fertiliser type", CEventAttributes::eFertiliserType, -1},
    {"fertiliser rate", -1, CEventAttributes::eFertiliserRate},
    {"fertiliser rate units", CEventAttributes::eFertiliserRateUnits, -1},
    {"chemical 1 type", CEventAttributes::eChemical1Type, -1},
    {"chemical 1 rate", -1, CEventAttributes::eChemical1Rate},
    {"chemical 1 EPA", CEventAttributes::eChemical1EPA, -1},
    {"chemical 1 carrier", CEventAttributes::eChemical1Carrier, -1},
    {"chemical 2 type", CEventAttributes::eChemical2Type, -1},
    {"chemical 2 rate", -1, CEventAttributes::eChemical2Rate},
    {"chemical 2 EPA", CEventAttributes::eChemical2EPA, -1},
    {"chemical 2 carrier", CEventAttributes::eChemical2Carrier, -1},
    {"chemical 3 type", CEventAttributes::eChemical3Type, -1},
    {"chemical 3 rate", -1, CEventAttributes::eChemical3Rate},
    {"chemical 3 EPA", CEventAttributes::eChemical3EPA, -1},
    {"chemical 3 carrier", CEventAttributes::eChemical3Carrier, -1},
    {"chemical 4 type", CEventAttributes::eChemical4Type, -1},
    {"chemical 4 rate", -1, CEventAttributes::eChemical4Rate},
    {"chemical 4 EPA", CEventAttributes::eChemical4EPA, -1},
    {"chemical 4 carrier", CEventAttributes::eChemical4Carrier, -1},
    {"user defined 1", CEventAttributes::eUserDefined1, -1},
    {"user defined 2", CEventAttributes::eUserDefined2, -1},
    {"user defined 3", CEventAttributes::eUserDefined3, -1},
    {"user defined 4", CEventAttributes::eUserDefined4, -1},
    {"user defined 5", CEventAttributes::eUserDefined5, -1},
    {"user defined 6", CEventAttributes::eUserDefined6, -1},
    {"user defined 7", CEventAttributes::eUserDefined7, -1},
    {"user defined 8", CEventAttributes::eUserDefined8, -1},
    {"user defined 9", CEventAttributes::eUserDefined9, -1},
    {"user defined 10", CEventAttributes::eUserDefined10, -1},
};

// A leaf's text without creating it; empty when missing.
QString TextOf(ConfigItem* node, const char* name)
{
    ConfigItem* leaf = node ? node->getItem(name, false) : nullptr;
    return leaf ? QString::fromStdString(leaf->getStringValue()) : QString();
}

// Leaves value untouched when the leaf is missing, so the default set by the caller stays in
// force.
bool IntOf(ConfigItem* node, const char* name, int& value)
{
    ConfigItem* leaf = node ? node->getItem(name, false) : nullptr;
    if (!leaf)
        return false;
    value = leaf->getIntValue();
    return true;
}

} // namespace

CVarietyList::CVarietyList() = default;

CVarietyList::~CVarietyList()
{
    Clear();
}

void CVarietyList::Add(CVariety* variety)
{
    if (variety)
        m_Varieties.push_back(variety);
}

CVariety* CVarietyList::GetVariety(int i) const
{
    if (i < 0 || i >= GetCount())
        return nullptr;
    return m_Varieties[static_cast<size_t>(i)];
}

// Compares by name through IsSame, not by pointer, so a separate object with the same name is
// found too. Of two materials with the same name the first position is returned.
int CVarietyList::IndexOf(const CVariety* variety) const
{
    if (!variety)
        return -1;
    for (int i = 0; i < GetCount(); ++i) {
        if (m_Varieties[static_cast<size_t>(i)]->IsSame(variety))
            return i;
    }
    return -1;
}

void CVarietyList::Remove(int i)
{
    if (i < 0 || i >= GetCount())
        return;
    delete m_Varieties[static_cast<size_t>(i)];
    // The later materials move down by one: after Remove(1) the material with id 3 has id 2. Row
    // assignments saved earlier keep the old numbers until SaveRowAssignments runs again.
    m_Varieties.erase(m_Varieties.begin() + i);
}

void CVarietyList::Clear()
{
    for (CVariety* variety : m_Varieties)
        delete variety;
    m_Varieties.clear();
}

// Sets every attribute in the table, also those the node lacks: a missing leaf or a null node
// writes an empty text or 0.0, so nothing from an earlier use of the object remains.
void CVarietyList::ReadAttributes(ConfigItem* node, CEventAttributes& attributes)
{
    for (const SAttributeLeaf& leaf : kLeaves) {
        ConfigItem* item = node ? node->getItem(leaf.name, false) : nullptr;
        if (leaf.text >= 0)
            attributes.SetText(leaf.text, item ? QString::fromStdString(item->getStringValue()) : QString());
        else
            attributes.SetRate(leaf.rate, item ? item->getDoubleValue() : 0.0);
    }
}

void CVarietyList::LoadFromConfiguration()
{
    // Emptied before the configuration is looked for, so without a root the list ends up empty
    // instead of keeping old materials.
    Clear();
    ConfigItem* root = ConfigStore::Root();
    if (!root)
        return;
    ConfigItem* materials = root->getItem("materials", true);
    for (int i = 0; i < materials->getChildCount(); ++i) {
        ConfigItem* child = materials->getChild(i);
        if (!child)
            continue;
        CVariety* variety = new CVariety();
        variety->SetName(TextOf(child, "name"));
        int colour = 0;
        IntOf(child, "colour", colour);
        variety->SetColour(static_cast<QRgb>(colour));
        ReadAttributes(child, variety->GetAttributes());
        m_Varieties.push_back(variety);
    }
}

void CVarietyList::WriteToConfiguration()
{
    ConfigItem* root = ConfigStore::Root();
    if (!root)
        return;
    ConfigItem* materials = root->getItem("materials", true);
    materials->removeChild(std::string("material"));
    for (const CVariety* variety : m_Varieties) {
        ConfigItem* material = new ConfigItem("material");
        materials->addChild(material);
        material->setString("name", variety->GetName().toStdString());
        material->setInt("colour", static_cast<int>(variety->GetColour()));
        const CEventAttributes& attributes = variety->GetAttributes();
        for (const SAttributeLeaf& leaf : kLeaves) {
            if (leaf.text >= 0)
                material->setString(leaf.name, attributes.GetText(leaf.text).toStdString());
            else
                material->setDouble(leaf.name, attributes.GetRate(leaf.rate));
        }
    }
}

void CVarietyList::Save()
{
    WriteToConfiguration();
    ConfigStore::SaveGroup("materials");
}

// Each stored layer is judged by itself: its groups are read, its span is compared with the
// layout, then its runs are applied. Where two layers fit, the later one overwrites the rows they
// share.
void CVarietyList::LoadRowAssignments(CSectionLayout* layout)
{
    if (!layout)
        return;
    ConfigItem* root = ConfigStore::Root();
    ConfigItem* assignments = root ? root->getItem("rowAssignments", true) : nullptr;
    const int rows = layout->GetRowCount();
    struct SGroup
    {
        ConfigItem* node;
        int start;
        int end;
        bool hasRows;
    };
    std::vector<SGroup> groups;
    for (int l = 0; assignments && l < assignments->getChildCount(); ++l) {
        ConfigItem* layer = assignments->getChild(l);
        ConfigItem* materials = layer ? layer->getItem("materials", false) : nullptr;
        if (!materials)
            continue;
        // Every row number is checked as it is read, before any sum is taken
        // of it: a layer holding a row outside 1 .. kMaxRows is damaged (the
        // display never stores one) and is left out whole.
        groups.clear();
        bool damaged = false;
        for (int g = 0; g < materials->getChildCount() && !damaged; ++g) {
            ConfigItem* group = materials->getChild(g);
            // A row leaf that is missing keeps the 1 set here, which passes the range check;
            // hasRows then keeps the group from being applied.
            SGroup read{group, 1, 1, false};
            const bool hasStart = IntOf(group, "group_start_row", read.start);
            const bool hasEnd = IntOf(group, "group_end_row", read.end);
            read.hasRows = hasStart && hasEnd;
            if (read.start < 1 || read.start > CSectionLayout::kMaxRows || read.end < 1 ||
                read.end > CSectionLayout::kMaxRows) {
                CProgramLog::Log(eLogWarning, "Row assignment of rows %d to %d skipped: rows are numbered 1 to %d",
                                 read.start, read.end, CSectionLayout::kMaxRows);
                damaged = true;
            }
            groups.push_back(read);
        }
        if (damaged)
            continue;
        int lowest = 1;
        int highest = 1;
        for (const SGroup& group : groups) {
            lowest = std::min(lowest, group.start);
            highest = std::max(highest, group.end);
        }
        // Since starts are at least 1, lowest stays 1 and the span equals the highest end row.
        // Groups 1 to 6 and 7 to 12 give 12 - 1 + 1 = 12 and fit a layout of 12 rows, not one of
        // 8.
        if (rows != highest - lowest + 1)
            continue;
        for (const SGroup& group : groups) {
            int id = -1;
            if (!group.hasRows || !IntOf(group.node, "group_id", id))
                continue;
            // GetVariety answers null for an id outside the current list, and such a group is
            // passed over.
            CVariety* variety = GetVariety(id);
            if (!variety)
                continue;
            // A run such as 8 to 5 passes the checks made on the whole layer and is dropped here,
            // while the other runs of the layer still apply.
            if (group.start > group.end || group.end > rows || rows > CSectionLayout::kMaxRows) {
                CProgramLog::Log(eLogWarning, "Row assignment of rows %d to %d skipped: the layout has rows 1 to %d",
                                 group.start, group.end, rows);
                continue;
            }
            // Stored rows count from 1 and layout rows from 0: a run of 7 to 12 sets rows 6 to 11.
            for (int row = group.start - 1; row <= group.end - 1; ++row)
                layout->SetRowVariety(row, variety);
        }
    }
    layout->RefreshVarieties();
}

void CVarietyList::SaveRowAssignments(CSectionLayout* layout)
{
    if (!layout)
        return;
    ConfigItem* root = ConfigStore::Root();
    if (!root)
        return;
    ConfigItem* assignments = root->getItem("rowAssignments", true);
    assignments->removeChild(std::string("layer"));
    ConfigItem* layer = new ConfigItem("layer");
    assignments->addChild(layer);
    ConfigItem* materials = new ConfigItem("materials");
    layer->addChild(materials);
    const int runs = layout->CountVarietyRuns();
    for (int r = 0; r < runs; ++r) {
        CVariety* variety = layout->GetVarietyOfRun(r);
        const int index = IndexOf(variety);
        // Rows without a material, or with one that is not in the list, have no id to store and
        // get no group.
        if (!variety || index < 0)
            continue;
        int first = 0;
        int last = 0;
        layout->GetVarietyRunRows(r, first, last);
        ConfigItem* group = new ConfigItem("variety_group");
        materials->addChild(group);
        group->setInt("group_id", index);
        group->setInt("group_start_row", first + 1);
        group->setInt("group_end_row", last + 1);
    }
    ConfigStore::SaveGroup("rowAssignments");
}
