/*
 * Implements the section switching and the extent arithmetic shared by rate controllers. Requested
 * sections are bits of one atomic mask, while IsSectionOn and the look-ups built on it read the
 * applied mask, which a derived controller may override. Extents are found by starting at both
 * ends of the boom and walking inward over section widths.
 */
#include "ratecontrol/VRController.h"

#include "core/Operations/Implement.h"

#include <QCoreApplication>

CVRController::CVRController() : CAbstractController(kControllerKind) {}

CVRController::~CVRController() = default;

QString CVRController::GetName()
{
    return QCoreApplication::translate("CVRController", "Default Boom Controller");
}

// An implement with 40 sections gives 31, one with 6 gives 5, and one with none gives -1, which
// callers treat as nothing to switch.
int CVRController::LastSectionIndex() const
{
    if (m_pImplement) {
        const int count = m_pImplement->getSectionCount();
        return count > kMaxSections ? kMaxSections - 1 : count - 1;
    }
    return kMaxSections - 1;
}

int CVRController::GetFirstActiveSection()
{
    for (int i = 0; i < kMaxSections; ++i) {
        if (IsSectionOn(i))
            return i;
    }
    return kMaxSections;
}

// Switches off everything below n, then fills upward from n until it meets a section already
// requested. With 4 to 7 on and n = 2, sections 2 and 3 are switched on and the loop stops at 4.
void CVRController::SetFirstActiveSection(int n)
{
    for (int i = 0; i < n && i < kMaxSections; ++i)
        SetSectionState(i, false);
    for (int i = n < 0 ? 0 : n; i < kMaxSections; ++i) {
        if ((static_cast<unsigned>(GetSectionOnMask()) >> i) & 1u)
            break;
        SetSectionState(i, true);
    }
}

int CVRController::GetLastActiveSection()
{
    for (int i = kMaxSections - 1; i >= 0; --i) {
        if (IsSectionOn(i))
            return i;
    }
    return -1;
}

void CVRController::SetLastActiveSection(int n)
{
    for (int i = kMaxSections - 1; i > n && i >= 0; --i)
        SetSectionState(i, false);
    for (int i = n >= kMaxSections ? kMaxSections - 1 : n; i >= 0; --i) {
        if ((static_cast<unsigned>(GetSectionOnMask()) >> i) & 1u)
            break;
        SetSectionState(i, true);
    }
}

bool CVRController::IsSectionOn(int i)
{
    if (i < 0 || i >= kMaxSections)
        return false;
    return ((static_cast<unsigned>(GetAppliedSectionMask()) >> i) & 1u) != 0;
}

void CVRController::SetSectionState(int i, bool on)
{
    const int last = LastSectionIndex();
    if (last < 0)
        return; // an implement without sections
    if (i < 0)
        i = 0;
    if (i > last)
        i = last;
    // The shift is unsigned because i can be 31, the sign bit of an int. The atomic or/and keeps a
    // change made to another bit by another thread at the same time.
    const int bit = static_cast<int>(1u << i);
    if (on)
        m_sectionOnMask.fetch_or(bit);
    else
        m_sectionOnMask.fetch_and(~bit);
}

// A width of 0 means the implement's own application width; another width scales each section in
// proportion. With four 3 m sections and 1 and 2 on, the edges are -3 and 3; a width of 24 doubles
// them to -6 and 6.
void CVRController::GetActiveSectionExtents(double* left, double* right, double width)
{
    if (!m_pImplement || !left || !right)
        return;
    const double application = m_pImplement->getApplicationWidth();
    const double w = width == 0.0 ? application : width;
    const double scale = width == 0.0 || application <= 0.0 ? 1.0 : w / application;
    const int count = LastSectionIndex() + 1;
    const int first = GetFirstActiveSection();
    const int lastOn = GetLastActiveSection();
    double l = -w / 2.0;
    for (int i = 0; i < first && i < count; ++i)
        l += scale * m_pImplement->getSectionWidth(i);
    double r = w / 2.0;
    for (int i = lastOn + 1; i < count; ++i)
        r -= scale * m_pImplement->getSectionWidth(i);
    *left = l;
    *right = r;
}

// The result tells whether any section is on, not whether the edges were written. The edges follow
// the range passed in, whichever sections are on.
bool CVRController::GetSectionRangeExtents(double* left, double* right, int first, int last)
{
    const bool any = IsAnySectionOn();
    if (!any || !m_pImplement || !left || !right)
        return any;
    const int top = LastSectionIndex();
    if (top < 0)
        return any;
    first = first < 0 ? 0 : (first > top ? top : first);
    last = last < 0 ? 0 : (last > top ? top : last);
    const double application = m_pImplement->getApplicationWidth();
    double l = -application / 2.0;
    for (int i = 0; i < first; ++i)
        l += m_pImplement->getSectionWidth(i);
    double r = application / 2.0;
    for (int i = last + 1; i <= top; ++i)
        r -= m_pImplement->getSectionWidth(i);
    *left = l;
    *right = r;
    return any;
}
