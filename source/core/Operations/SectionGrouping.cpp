/*
 * Splits a bit mask into runs of set bits and keeps the first and last bit number of each, lowest
 * run first. Build and Assign both overwrite the table from the start and set m_Count, which
 * decides how many entries are valid; older entries beyond it stay in place and are ignored by the
 * getters and the comparison.
 */
#include "core/Operations/SectionGrouping.h"

#include "utilities/ProgramLog.h"

#include <cstring>

CSectionGrouping::CSectionGrouping() : m_Count(0)
{
    std::memset(m_Groups, 0, sizeof m_Groups);
}

void CSectionGrouping::Build(int mask)
{
    // Unsigned, so that testing bit 31 involves no signed shift.
    const unsigned int bits = static_cast<unsigned int>(mask);
    m_Count = 0;
    int bit = 0;
    while (bit < 32) {
        if (!(bits & (1u << bit))) {
            ++bit;
            continue;
        }
        // Mask 0x37 has bits 0 to 2 and 4 to 5 set, which gives the groups (0,2) and (4,5).
        const int first = bit;
        // The limit is tested first, since shifting by 32 would be undefined when the run reaches
        // bit 31.
        while (bit < 32 && (bits & (1u << bit)))
            ++bit;
        // 32 bits hold at most 16 runs: the table always has room.
        m_Groups[m_Count][0] = static_cast<signed char>(first);
        m_Groups[m_Count][1] = static_cast<signed char>(bit - 1);
        ++m_Count;
    }
    // Masks of the display's own layouts have at most eight runs; an outside
    // controller may send more. They are all kept, and the unusual mask noted.
    if (m_Count > kUsualGroups)
        CProgramLog::Log(eLogWarning, "Section mask 0x%08x has %d runs of sections on (more than %d)", bits,
                         m_Count, kUsualGroups);
}

int CSectionGrouping::GetGroupFirst(int group) const
{
    return group >= 0 && group < m_Count ? m_Groups[group][0] : -1;
}

int CSectionGrouping::GetGroupLast(int group) const
{
    return group >= 0 && group < m_Count ? m_Groups[group][1] : -1;
}

void CSectionGrouping::Assign(int count, const int* values)
{
    // A null array empties the grouping, whatever the count.
    if (count < 0 || !values)
        count = 0;
    if (count > kMaxGroups)
        count = kMaxGroups;
    for (int i = 0; i < count; ++i) {
        m_Groups[i][0] = static_cast<signed char>(values[2 * i]);
        m_Groups[i][1] = static_cast<signed char>(values[2 * i + 1]);
    }
    m_Count = count;
}

bool CSectionGrouping::operator==(const CSectionGrouping& other) const
{
    if (m_Count != other.m_Count)
        return false;
    for (int i = 0; i < m_Count; ++i) {
        if (m_Groups[i][0] != other.m_Groups[i][0] || m_Groups[i][1] != other.m_Groups[i][1])
            return false;
    }
    return true;
}
