/*
 * Presents several section layouts side by side as one. Zones and rows are numbered through the
 * parts in the order they were added, and MapZone and MapRow turn such a number into a part and a
 * number within it. Totals are summed over the parts on each call. Variety changes go to the parts
 * and to the base class, which keeps the combined rows.
 */
#include "core/Operations/CombinedSectionLayout.h"

#include "utilities/ProgramLog.h"

#include <QMutexLocker>

CCombinedSectionLayout::CCombinedSectionLayout()
{
    QMutexLocker guard(&m_Lock);
    m_LayoutCount = 0;
    for (CSectionLayout*& layout : m_Layouts)
        layout = nullptr;
}

// Parts count from left to right in the order of these calls. The row count grows by that of the
// new part, and the target rate is taken from the part added last.
bool CCombinedSectionLayout::AddLayout(CSectionLayout* layout)
{
    if (!layout)
        return false;
    int rows = 0;
    {
        QMutexLocker guard(&m_Lock);
        if (m_LayoutCount >= kMaxLayouts) {
            CProgramLog::Log(eLogError, "Combined section layout: no room for a fifth layout");
            return false;
        }
        m_Layouts[m_LayoutCount++] = layout;
        rows = GetRowCount() + layout->GetRowCount();
        SetTargetRate(layout->GetTargetRate());
    }
    SetRowCount(rows);
    return true;
}

// Expects the caller to hold m_Lock. With parts of 3 and 4 zones, zone 5 becomes part 1, local
// zone 2, and offset is the total width of part 0. When -1 is returned, local is not set and
// offset must not be used.
int CCombinedSectionLayout::MapZone(int zone, int& local, double& offset)
{
    offset = 0.0;
    if (zone < 0)
        return -1;
    for (int i = 0; i < m_LayoutCount; ++i) {
        const int count = m_Layouts[i]->GetZoneCount();
        if (zone < count) {
            local = zone;
            return i;
        }
        zone -= count;
        offset += m_Layouts[i]->GetTotalWidth();
    }
    return -1;
}

// The same walk for rows, without widths, also under the caller's lock: with parts of 8 and 8
// rows, row 10 is row 2 of part 1.
int CCombinedSectionLayout::MapRow(int row, int& local)
{
    if (row < 0)
        return -1;
    for (int i = 0; i < m_LayoutCount; ++i) {
        const int count = m_Layouts[i]->GetRowCount();
        if (row < count) {
            local = row;
            return i;
        }
        row -= count;
    }
    return -1;
}

double CCombinedSectionLayout::GetTotalWidth()
{
    QMutexLocker guard(&m_Lock);
    double total = 0.0;
    for (int i = 0; i < m_LayoutCount; ++i)
        total += m_Layouts[i]->GetTotalWidth();
    return total;
}

int CCombinedSectionLayout::GetZoneCount()
{
    QMutexLocker guard(&m_Lock);
    int count = 0;
    for (int i = 0; i < m_LayoutCount; ++i)
        count += m_Layouts[i]->GetZoneCount();
    return count;
}

// The part measures from its own edge, so the widths of the parts before it are added. For an
// unknown zone, left and right keep the caller's values.
void CCombinedSectionLayout::GetZoneEdges(int zone, double& left, double& right)
{
    QMutexLocker guard(&m_Lock);
    int local = 0;
    double offset = 0.0;
    const int part = MapZone(zone, local, offset);
    if (part < 0)
        return;
    double l = 0.0;
    double r = 0.0;
    m_Layouts[part]->GetZoneEdges(local, l, r);
    left = l + offset;
    right = r + offset;
}

bool CCombinedSectionLayout::IsAnySectionOn()
{
    QMutexLocker guard(&m_Lock);
    for (int i = 0; i < m_LayoutCount; ++i) {
        if (m_Layouts[i]->IsAnySectionOn())
            return true;
    }
    return false;
}

void CCombinedSectionLayout::StampAppliedRate(int zone, CCoveragePolygon& strip)
{
    QMutexLocker guard(&m_Lock);
    int local = 0;
    double offset = 0.0;
    const int part = MapZone(zone, local, offset);
    if (part >= 0)
        m_Layouts[part]->StampAppliedRate(zone, strip);
}

bool CCombinedSectionLayout::TestAndClearChanged()
{
    QMutexLocker guard(&m_Lock);
    for (int i = 0; i < m_LayoutCount; ++i) {
        // Stops at the first part that reports a change. The parts after it are not asked, so
        // their changes show up in later calls.
        if (m_Layouts[i]->TestAndClearChanged())
            return true;
    }
    return false;
}

int CCombinedSectionLayout::GetMaterialType()
{
    // The first part speaks for all of them; without parts it is the default.
    return m_LayoutCount > 0 ? m_Layouts[0]->GetMaterialType() : kDefaultMaterialType;
}

CVariety* CCombinedSectionLayout::GetZoneVariety(int zone)
{
    QMutexLocker guard(&m_Lock);
    int local = 0;
    double offset = 0.0;
    const int part = MapZone(zone, local, offset);
    return part >= 0 ? m_Layouts[part]->GetZoneVariety(local) : nullptr;
}

void CCombinedSectionLayout::ClearRowVarieties()
{
    {
        QMutexLocker guard(&m_Lock);
        for (int i = 0; i < m_LayoutCount; ++i)
            m_Layouts[i]->ClearRowVarieties();
    }
    CSectionLayout::ClearRowVarieties();
}

// The part gets its local row number, the base class the combined one. A row outside the parts
// still reaches the base class.
void CCombinedSectionLayout::SetRowVariety(int row, CVariety* variety)
{
    {
        QMutexLocker guard(&m_Lock);
        int local = 0;
        const int part = MapRow(row, local);
        if (part >= 0)
            m_Layouts[part]->SetRowVariety(local, variety);
    }
    CSectionLayout::SetRowVariety(row, variety);
}

void CCombinedSectionLayout::RefreshVarieties()
{
    // The base class refreshes before m_Lock is taken, then the parts under it.
    CSectionLayout::RefreshVarieties();
    QMutexLocker guard(&m_Lock);
    for (int i = 0; i < m_LayoutCount; ++i)
        m_Layouts[i]->RefreshVarieties();
}
