#ifndef CORE_OPERATIONS_SECTIONSTATUSEVENT_H
#define CORE_OPERATIONS_SECTIONSTATUSEVENT_H

// The section states of the implement as a window event (type 1013): entry
// i of the first 32 is 1 on, 0 off, 2 not controlled; entries 32 and 33 are
// the left and right fence sections.

#include <QEvent>

class CImplement;

class CSectionStatusEvent : public QEvent
{
public:
    static constexpr int kEventType = QEvent::User + 13;
    static constexpr int kNumEntries = 34;
    static constexpr int kLeftFenceEntry = 32;
    static constexpr int kRightFenceEntry = 33;

    // For each section i of the implement: 2 when bit i of controlledMask is
    // clear, else bit i of onBits. The fence entries start off (0).
    CSectionStatusEvent(const CImplement* implement, unsigned controlledMask, unsigned onBits);

    const CImplement* GetImplement() const { return m_pImplement; }
    int GetState(int entry) const;
    void SetState(int entry, int state);

private:
    const CImplement* m_pImplement;
    int m_states[kNumEntries] = {};
};

#endif
