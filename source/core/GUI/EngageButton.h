#ifndef CORE_GUI_ENGAGEBUTTON_H
#define CORE_GUI_ENGAGEBUTTON_H

// The 64 x 64 button with which the operator engages and disengages
// automatic steering. Its picture shows the vehicle controller's engage
// state; a small lamp below the caption shows the implement controller's
// state when an implement controller is in use. A press changes the state
// shown at once, as a request; the owner hears clicked() (after the change)
// and corrects the states from what the controllers report. A button on a
// form may follow the run screen's: it shows the same and its presses are
// the run screen's button's.

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>

#include <vector>

class CEngageButton : public QAbstractButton
{
public:
    enum EState { CANNOT_ENGAGE = 0, NOT_ENGAGED = 1, ENGAGED = 2 };

    explicit CEngageButton(QWidget* parent = nullptr, const char* name = nullptr);
    ~CEngageButton() override;

    // Available: both states become NOT_ENGAGED; unavailable: CANNOT_ENGAGE
    // and presses do nothing.
    void SetAvailable(bool available);
    bool IsAvailable() const { return m_bAvailable; }
    // Ignored while unavailable, and for a state outside the three.
    void SetVehicleState(int state);
    void SetImplementState(int state);
    int GetVehicleState() const { return m_nVehicleState; }
    int GetImplementState() const { return m_nImplementState; }
    bool IsVehicleEngaged() const { return m_nVehicleState == ENGAGED; }
    bool IsImplementEngaged() const { return m_nImplementState == ENGAGED; }
    void SetShowImplementState(bool show);
    // A press from both NOT_ENGAGED engages the implement alone first.
    void SetImplementOnlyEngage(bool allowed) { m_bImplementOnlyEngage = allowed; }

    // From now on this button shows what the source shows (its
    // availability, both states and the implement lamp) and hands every
    // press on to it: the source changes its state and emits clicked() as
    // on a press of its own, so its owner acts as it always does. This
    // button still emits clicked() after. Null: on its own again, as it is.
    void Follow(CEngageButton* source);
    // What a driver's completed press does: the state changes as a request,
    // then clicked(). Nothing while unavailable or disabled.
    void Press();

    // Repaints asked for since construction (state changes, not paints).
    int RepaintRequests() const { return m_nRepaints; }

    static QString PictureName(int state);
    static QColor LampColour(int state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Repaint();
    void Pressed();
    void TellFollowers();
    void CopyOf(const CEngageButton& source);

    int m_nVehicleState = CANNOT_ENGAGE;
    int m_nImplementState = CANNOT_ENGAGE;
    bool m_bAvailable = true;
    bool m_bShowImplementState = false;
    bool m_bImplementOnlyEngage = false;
    int m_nRepaints = 0;
    QPixmap m_pictures[3];
    QPointer<CEngageButton> m_pSource;
    std::vector<QPointer<CEngageButton>> m_followers;
};

#endif
