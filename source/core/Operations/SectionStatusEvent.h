#ifndef CORE_OPERATIONS_SECTIONSTATUSEVENT_H
#define CORE_OPERATIONS_SECTIONSTATUSEVENT_H

// The Qt event (type 1013) with which a rate controller, or the planter
// manager, tells the GUI thread which boom sections apply and which section
// switches are off. Made on the controller thread, posted to the plugin that
// owns the controller, freed by Qt after delivery. Header only, beside the
// implement it describes, so the map bars, the plugins and the drivers
// above them all read it.
//
// Section states: 1 switch on and applying, 0 switch on but not applying
// (automatic section control turned it off), 2 switch off.

#include "core/Operations/Implement.h"

#include <QEvent>

#include <cstdint>

class CSectionStatusEvent : public QEvent
{
public:
    static constexpr int kEventType = 1013;
    static constexpr int kMaxSections = 32;
    enum EState { eNotApplying = 0, eApplying = 1, eSwitchOff = 2 };

    // The implement is the one current when the event is made (null: no
    // sections). data: null from the rate controllers; the planter manager
    // passes the index of the channel the event belongs to.
    CSectionStatusEvent(int onMask, int switchMask, void* data, const CImplement* implement)
        : QEvent(static_cast<QEvent::Type>(kEventType)), m_data(data)
    {
        int count = implement ? implement->getSectionCount() : 0;
        count = count < 0 ? 0 : (count > kMaxSections ? kMaxSections : count);
        m_sectionCount = count;
        for (int i = 0; i < kMaxSections; ++i)
            m_states[i] = 0;
        const auto on = static_cast<std::uint32_t>(onMask);
        const auto switches = static_cast<std::uint32_t>(switchMask);
        for (int i = 0; i < count; ++i) {
            const std::uint32_t bit = 1u << i;
            m_states[i] = (switches & bit) == 0 ? eSwitchOff : ((on & bit) != 0 ? eApplying : eNotApplying);
        }
    }

    void SetFenceSections(int left, int right)
    {
        m_leftFence = left;
        m_rightFence = right;
    }

    int GetSectionCount() const { return m_sectionCount; }
    // 0 for an index outside the sections.
    int GetState(int i) const { return i >= 0 && i < m_sectionCount ? m_states[i] : 0; }
    int GetLeftFenceState() const { return m_leftFence; }
    int GetRightFenceState() const { return m_rightFence; }
    void* GetData() const { return m_data; }
    int GetChannel() const { return static_cast<int>(reinterpret_cast<std::intptr_t>(m_data)); }

    // The sections in state 1 as a bit mask; -1 when every section of the
    // implement applies (also for an implement without sections).
    int GetOnMask() const
    {
        std::uint32_t mask = 0;
        for (int i = 0; i < m_sectionCount; ++i) {
            if (m_states[i] == eApplying)
                mask |= 1u << i;
        }
        const std::uint32_t all = m_sectionCount >= 32 ? 0xFFFFFFFFu : ((1u << m_sectionCount) - 1u);
        return mask == all ? -1 : static_cast<int>(mask);
    }

private:
    void* m_data;
    int m_sectionCount = 0;
    int m_states[kMaxSections];
    int m_leftFence = 0;
    int m_rightFence = 0;
};

#endif
