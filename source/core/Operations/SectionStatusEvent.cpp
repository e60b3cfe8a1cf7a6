/*
 * Turns two bit masks into one state per section; single entries are then read or changed under a
 * range check.
 */
#include "core/Operations/SectionStatusEvent.h"

#include "core/Operations/Implement.h"

CSectionStatusEvent::CSectionStatusEvent(const CImplement* implement, unsigned controlledMask, unsigned onBits)
    : QEvent(static_cast<QEvent::Type>(kEventType)), m_pImplement(implement)
{
    const int count = implement ? implement->getSectionCount() : 0;
    for (int i = 0; i < count && i < CImplement::kMaxSections; ++i) {
        const unsigned bit = 1u << i;
        // With controlledMask 3 and onBits 1 three sections get 1, 0 and 2: a clear controlled bit
        // decides first.
        m_states[i] = (controlledMask & bit) == 0 ? 2 : ((onBits & bit) != 0 ? 1 : 0);
    }
}

int CSectionStatusEvent::GetState(int entry) const
{
    return (entry >= 0 && entry < kNumEntries) ? m_states[entry] : 0;
}

void CSectionStatusEvent::SetState(int entry, int state)
{
    if (entry >= 0 && entry < kNumEntries)
        m_states[entry] = state;
}
