#ifndef CORE_GUI_ENGAGEBUTTON_H
#define CORE_GUI_ENGAGEBUTTON_H

// The 64 x 64 button with which the operator engages and disengages
// automatic steering. Its picture shows the vehicle controller's engage
// state; a small lamp below the caption shows the implement controller's
// state when an implement controller is in use. A press changes the state
// shown at once, as a request; the owner hears clicked() (after the change)
// and corrects the states from what the controllers report.

#include <QAbstractButton>
#include <QPixmap>

class CEngageButton : public QAbstractButton
{
public:
    enum EState { CANNOT_ENGAGE = 0, NOT_ENGAGED = 1, ENGAGED = 2 };

    explicit CEngageButton(QWidget* parent = nullptr, const char* name = nullptr);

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

    int m_nVehicleState = CANNOT_ENGAGE;
    int m_nImplementState = CANNOT_ENGAGE;
    bool m_bAvailable = true;
    bool m_bShowImplementState = false;
    bool m_bImplementOnlyEngage = false;
    int m_nRepaints = 0;
    QPixmap m_pictures[3];
};

#endif
