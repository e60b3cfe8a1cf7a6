/*
 * Turns the section mask, section widths and row varieties into zones, the stretches of the boom
 * that are on, cut where the variety changes. A new mask or section count passes through
 * RebuildGrouping to RebuildZones; a new width goes straight to RebuildZones. SetRowVariety,
 * ClearRowVarieties and SetRowCount raise m_bChanged but leave the zones as they are, so
 * RefreshVarieties has to follow for them to be cut anew. RebuildGrouping, RebuildZones and
 * ReplaceVariety take no lock themselves and rely on the caller holding m_Lock.
 */
#include "core/Operations/SectionLayout.h"

#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Variety.h"

#include <QMutexLocker>

#include <cmath>
#include <mutex>

namespace {

// The registrar is shared by all layouts, so it has its own lock apart from each layout's m_Lock.
std::mutex s_RegistrarLock;
CSectionLayout::VarietyRegistrar s_Registrar;

} // namespace

void CSectionLayout::SetVarietyRegistrar(VarietyRegistrar registrar)
{
    std::lock_guard<std::mutex> guard(s_RegistrarLock);
    s_Registrar = std::move(registrar);
}

CSectionLayout::CSectionLayout()
{
    QMutexLocker guard(&m_Lock);
    // Starts raised, so the first TestAndClearChanged reports a change.
    m_bChanged = true;
    m_ZoneCount = 0;
    for (auto& zone : m_Zones)
        zone[0] = zone[1] = 0.0;
    for (double& width : m_SectionWidths)
        width = 0.0;
    m_SectionCount = 0;
    m_SectionOnMask = 0;
    m_AppliedRate = 0.0;
    m_RateSampleCount = 0;
    m_RateSampleSum = 0.0;
    m_TargetRate = 0.0;
    m_RowCount = 0;
    m_MaterialType = kDefaultMaterialType;
    for (CVariety*& variety : m_RowVarieties)
        variety = nullptr;
}

CSectionLayout::~CSectionLayout() = default;

double CSectionLayout::TotalWidthLocked() const
{
    double total = 0.0;
    for (int i = 0; i < m_SectionCount; ++i)
        total += m_SectionWidths[i];
    return total;
}

double CSectionLayout::GetTotalWidth()
{
    return TotalWidthLocked();
}

int CSectionLayout::GetZoneCount()
{
    return m_ZoneCount;
}

void CSectionLayout::GetZoneEdges(int zone, double& left, double& right)
{
    QMutexLocker guard(&m_Lock);
    // An unknown zone leaves left and right as the caller set them.
    if (zone < 0 || zone >= m_ZoneCount)
        return;
    left = m_Zones[zone][0];
    right = m_Zones[zone][1];
}

bool CSectionLayout::IsAnySectionOn()
{
    return m_SectionOnMask != 0;
}

void CSectionLayout::StampAppliedRate(int, CCoveragePolygon& strip)
{
    QMutexLocker guard(&m_Lock);
    // The strip gets the mean of the samples since the last stamp: 100, 110 and 120 give 110. With
    // no new samples the previous mean is used again.
    if (m_RateSampleCount > 0) {
        m_AppliedRate = m_RateSampleSum / m_RateSampleCount;
        m_RateSampleSum = 0.0;
        m_RateSampleCount = 0;
    }
    strip.SetRate(m_AppliedRate);
}

// Reading and clearing under one lock keeps a change flagged under that lock from being lost
// between the two steps.
bool CSectionLayout::TestAndClearChanged()
{
    QMutexLocker guard(&m_Lock);
    const bool changed = m_bChanged;
    m_bChanged = false;
    return changed;
}

int CSectionLayout::GetMaterialType()
{
    return m_MaterialType;
}

CVariety* CSectionLayout::GetZoneVariety(int zone)
{
    QMutexLocker guard(&m_Lock);
    int row = 0;
    if (zone >= 0 && zone < kMaxZones) {
        double rowWidth = m_RowCount >= 1 ? TotalWidthLocked() / m_RowCount : TotalWidthLocked();
        // The middle of the zone picks the row. With 12 m over 4 rows a row is 3 m wide, and a
        // zone from 3 to 9 has its middle at 6, so row 2. Without any width, row 0 is used.
        if (rowWidth > 0.0)
            row = static_cast<int>((m_Zones[zone][0] + m_Zones[zone][1]) / 2.0 / rowWidth);
    }
    if (row < 0 || row >= kMaxRows)
        return nullptr;
    return m_RowVarieties[row];
}

void CSectionLayout::ClearRowVarieties()
{
    QMutexLocker guard(&m_Lock);
    for (CVariety*& variety : m_RowVarieties)
        variety = nullptr;
    m_bChanged = true;
}

void CSectionLayout::SetRowVariety(int row, CVariety* variety)
{
    QMutexLocker guard(&m_Lock);
    if (row < 0 || row >= kMaxRows)
        return;
    // A variety equal to one already in a row is replaced by that row's pointer. CountVarietyRuns
    // and FindRun compare pointers, so two equal objects in neighbouring rows would otherwise
    // split into two runs.
    if (variety) {
        for (int i = 0; i < m_RowCount && i < kMaxRows; ++i) {
            if (m_RowVarieties[i] && m_RowVarieties[i]->IsSame(variety)) {
                variety = m_RowVarieties[i];
                break;
            }
        }
    }
    m_RowVarieties[row] = variety;
    m_bChanged = true;
}

void CSectionLayout::RefreshVarieties()
{
    // The registrar is copied so that s_RegistrarLock is released before the call; m_Lock is held
    // while it runs.
    VarietyRegistrar registrar;
    {
        std::lock_guard<std::mutex> guard(s_RegistrarLock);
        registrar = s_Registrar;
    }
    QMutexLocker guard(&m_Lock);
    if (registrar) {
        for (int i = 0; i < m_RowCount && i < kMaxRows; ++i) {
            CVariety* variety = m_RowVarieties[i];
            // An index of -1 selects the varieties to hand to the registrar; the others keep their
            // pointer.
            if (!variety || variety->GetIndex() != -1)
                continue;
            CVariety* registered = registrar(variety);
            if (registered && registered != variety)
                ReplaceVariety(variety, registered);
        }
    }
    RebuildZones();
}

void CSectionLayout::SetSectionCount(int count)
{
    if (count < 0)
        count = 0;
    if (count > kMaxSections)
        count = kMaxSections;
    QMutexLocker guard(&m_Lock);
    m_SectionCount = count;
    // The zones follow the new boom at once, not only at the next mask.
    RebuildGrouping();
}

void CSectionLayout::SetSectionWidth(int index, double metres)
{
    if (index < 0 || index >= kMaxSections)
        return;
    QMutexLocker guard(&m_Lock);
    m_SectionWidths[index] = metres;
    // Widths do not affect which sections form a group, so the grouping can stay.
    RebuildZones();
}

double CSectionLayout::GetSectionWidth(int index) const
{
    return index >= 0 && index < kMaxSections ? m_SectionWidths[index] : 0.0;
}

void CSectionLayout::SetMaterialType(int type)
{
    m_MaterialType = type;
    m_bChanged = true;
}

void CSectionLayout::SetRowCount(int rows)
{
    QMutexLocker guard(&m_Lock);
    if (rows < 0)
        rows = 0;
    if (rows > kMaxRows)
        rows = kMaxRows;
    m_RowCount = rows;
    m_bChanged = true;
}

void CSectionLayout::AddAppliedRateSample(double rate)
{
    QMutexLocker guard(&m_Lock);
    m_RateSampleSum += rate;
    ++m_RateSampleCount;
}

void CSectionLayout::SetSectionOnMask(int mask)
{
    QMutexLocker guard(&m_Lock);
    if (mask == m_SectionOnMask)
        return;
    m_SectionOnMask = mask;
    RebuildGrouping();
}

void CSectionLayout::RebuildGrouping()
{
    unsigned int bits = static_cast<unsigned int>(m_SectionOnMask.load());
    // Bits beyond the last section are dropped: with 6 sections the filter is 0x3F. At 32 or more
    // the shift would be undefined and there is nothing to drop. m_SectionOnMask keeps its full
    // value, so those bits count again if the section count grows.
    if (m_SectionCount < 32)
        bits &= (1u << m_SectionCount) - 1u;
    m_Grouping.Build(static_cast<int>(bits));
    RebuildZones();
}

int CSectionLayout::GetSectionOnMask()
{
    QMutexLocker guard(&m_Lock);
    return m_SectionOnMask;
}

bool CSectionLayout::HasVariety(const CVariety* variety)
{
    QMutexLocker guard(&m_Lock);
    if (!variety)
        return false;
    for (int i = 0; i < m_RowCount && i < kMaxRows; ++i) {
        if (m_RowVarieties[i] && m_RowVarieties[i]->IsSame(variety))
            return true;
    }
    return false;
}

CVariety* CSectionLayout::GetRowVariety(int row)
{
    QMutexLocker guard(&m_Lock);
    return row >= 0 && row < kMaxRows ? m_RowVarieties[row] : nullptr;
}

double CSectionLayout::GetRowWidth()
{
    const double total = TotalWidthLocked();
    return m_RowCount < 1 ? total : total / m_RowCount;
}

// Counts stretches of neighbouring rows with the same pointer: A A B B A gives 3. The result is 1
// even without rows, which lets RebuildZones treat the whole width as one run.
int CSectionLayout::CountVarietyRuns()
{
    int runs = 1;
    for (int i = 1; i < m_RowCount && i < kMaxRows; ++i) {
        if (m_RowVarieties[i] != m_RowVarieties[i - 1])
            ++runs;
    }
    return runs;
}

bool CSectionLayout::FindRun(int run, int& first, int& last) const
{
    if (run < 0 || m_RowCount < 1)
        return false;
    int current = 0;
    int start = 0;
    for (int i = 1; i <= m_RowCount; ++i) {
        // The loop goes one past the last row to close the final run. The end test must stand
        // first, so that the row after the last is not read. For A A B, run 1 is found at i = 3
        // with first and last both 2.
        if (i == m_RowCount || m_RowVarieties[i] != m_RowVarieties[i - 1]) {
            if (current == run) {
                first = start;
                last = i - 1;
                return true;
            }
            ++current;
            start = i;
        }
    }
    return false;
}

void CSectionLayout::GetVarietyRunRows(int run, int& first, int& last)
{
    QMutexLocker guard(&m_Lock);
    // For a run that does not exist, first and last keep the caller's values.
    FindRun(run, first, last);
}

CVariety* CSectionLayout::GetVarietyOfRun(int run)
{
    QMutexLocker guard(&m_Lock);
    int first = 0;
    int last = 0;
    if (!FindRun(run, first, last))
        return nullptr;
    return m_RowVarieties[first];
}

void CSectionLayout::GetVarietyRunExtent(int run, double& start, double& end)
{
    const double total = TotalWidthLocked();
    if (m_RowCount < 1) {
        start = 0.0;
        end = total;
        return;
    }
    int first = 0;
    int last = 0;
    if (!FindRun(run, first, last)) {
        start = 0.0;
        end = 0.0;
        return;
    }
    // With 12 m over 4 rows, a run of rows 2 to 3 extends from 2 * 3 = 6 to 4 * 3 = 12.
    const double rowWidth = total / m_RowCount;
    start = first * rowWidth;
    end = (last + 1) * rowWidth;
}

// Adds up the widths before the group for its left edge, then those within it for the right.
// Widths 3, 3, 2 and 4 with the group 1 to 2 give 3 and 8.
void CSectionLayout::GetGroupExtent(int first, int last, double& left, double& right) const
{
    left = 0.0;
    for (int i = 0; i < first && i < kMaxSections; ++i)
        left += m_SectionWidths[i];
    right = left;
    for (int i = first < 0 ? 0 : first; i <= last && i < kMaxSections; ++i)
        right += m_SectionWidths[i];
}

CSectionGrouping CSectionLayout::GetGrouping()
{
    QMutexLocker guard(&m_Lock);
    return m_Grouping;
}

void CSectionLayout::ReplaceVariety(CVariety* oldVariety, CVariety* replacement)
{
    // Each row holding the old pointer is changed, so a run of one variety stays a single run.
    for (int i = 0; i < kMaxRows; ++i) {
        if (m_RowVarieties[i] == oldVariety)
            m_RowVarieties[i] = replacement;
    }
    m_bChanged = true;
}

void CSectionLayout::RebuildZones()
{
    int k = 0;
    const int runs = CountVarietyRuns();
    for (int g = 0; g < m_Grouping.GetGroupCount() && k < kMaxZones; ++g) {
        double left = 0.0;
        double right = 0.0;
        GetGroupExtent(m_Grouping.GetGroupFirst(g), m_Grouping.GetGroupLast(g), left, right);
        m_Zones[k][0] = left;
        for (int r = 0; r < runs; ++r) {
            double start = 0.0;
            double end = 0.0;
            GetVarietyRunExtent(r, start, end);
            // Cuts the group where a variety run ends inside it. With 12 m on and rows A A B B,
            // the first run ends at 6 and gives zones 0..6 and 6..12; the second ends at the right
            // edge and cuts nothing. An end within 0.1 m of that edge is passed over, which avoids
            // a sliver of a zone. Keeping k + 1 below kMaxZones leaves the current slot to be
            // closed below, so once the table is full the last zone takes the rest of the group.
            if (left < end && end < right && std::fabs(end - right) > 0.1 && k + 1 < kMaxZones) {
                m_Zones[k][1] = end;
                ++k;
                m_Zones[k][0] = end;
            }
        }
        m_Zones[k][1] = right;
        ++k;
    }
    m_ZoneCount = k;
    m_bChanged = true;
}
