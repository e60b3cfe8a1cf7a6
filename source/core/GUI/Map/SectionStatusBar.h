#ifndef CORE_GUI_MAP_SECTIONSTATUSBAR_H
#define CORE_GUI_MAP_SECTIONSTATUSBAR_H

// A row of shapes, one per boom section of the implement, coloured by the
// section's state, with an arrow at each end for the fence sections.

#include <QWidget>

class CImplement;
class CSectionStatusEvent;

class CSectionStatusBar : public QWidget
{
public:
    static constexpr int kMaxSections = 32;

    CSectionStatusBar(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The implement whose sections are drawn (held, not owned: hand the
    // bar the current one whenever the implement list changes).
    void SetImplement(const CImplement* implement);
    const CImplement* GetImplement() const { return m_pImplement; }
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    // Takes the states of the event's sections and its fence states (the
    // rate controllers' event, header-only, plugins/VRControl); repaints
    // when anything changed.
    void SetSectionStates(const CSectionStatusEvent& event);
    void SetSectionState(int index, int state, bool repaint);
    void SetLeftState(int state);
    void SetRightState(int state);
    int SectionState(int index) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const CImplement* m_pImplement = nullptr;
    int m_states[kMaxSections] = {};
    int m_leftState = 0;
    int m_rightState = 0;
    bool m_active = false;
};

#endif
