#ifndef PLUGINS_STEERLINE_STEERLINECONTROLPANEL_H
#define PLUGINS_STEERLINE_STEERLINECONTROLPANEL_H

// The run-screen page with which the driver nudges the steering line left or
// right and changes the steering aggressiveness while driving. One panel per
// steering controller: the vehicle's (purpose 1) and the implement's. The
// panel never talks to the controller: it publishes operation events (bus
// type 11) that the steering manager of the matching controller turns into
// controller commands, and keeps the aggressiveness in its preference. The
// nudge total shown is the one the controller reports, handed back by the
// owning plugin through SetNudgeTotal.
//
// Aggressiveness is shown on a 50..150 scale in steps of 5; the preference
// holds it as 0..1 (display value = preference x 100 + 50).

#include "core/GUI/WindowSubscription.h"

#include <QWidget>

class QLabel;
class QPushButton;

class CSteerlineControlPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumAggressiveness = 50;
    static constexpr int kMaximumAggressiveness = 150;
    static constexpr int kAggressivenessStep = 5;

    // The operation events (type 11) the panels publish.
    static constexpr int kVehicleAggressivenessEvent = 33;
    static constexpr int kVehicleNudgeLeftEvent = 34;
    static constexpr int kVehicleNudgeRightEvent = 35;
    static constexpr int kImplementAggressivenessEvent = 36;
    static constexpr int kImplementNudgeLeftEvent = 37;
    static constexpr int kImplementNudgeRightEvent = 38;

    // vehicle: the vehicle controller's panel; false: the implement's.
    CSteerlineControlPanel(QWidget* parent, bool vehicle);

    bool IsVehicle() const { return m_bVehicle; }

    // Reads the aggressiveness preference again and shows it.
    void ReloadAggressiveness();
    int GetAggressiveness() const { return m_nAggressiveness; }

    // Captions for a trim (true) or nudge controller.
    void SetTrimMode(bool trim);
    bool IsTrimMode() const { return m_bTrimMode; }

    // The controller's nudge total in metres, shown in the display units.
    void SetNudgeTotal(double metres);
    double GetNudgeTotal() const { return m_dNudgeTotal; }

    // Shows the nudge controls when "Guidance"."Nudge Increment" is set and
    // the "no increment" text when it is 0. Done on every show and whenever
    // the steering settings change (setting change 0 on the bus), as they do
    // from a form opened over the run screen while the panel stays shown.
    void UpdateNudgeControls();

    // The preference of one controller on the display scale (rounded to a
    // step), and a display value stored back into it (clamped to 0..1).
    static int ReadAggressiveness(bool vehicle);
    static void StoreAggressiveness(bool vehicle, int value);

public slots:
    void onNudgeLeftClick();
    void onNudgeRightClick();
    void onAggrIncrementClick();
    void onAggrDecrementClick();

protected:
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void ChangeAggressiveness(int step);
    void Publish(int event);
    void ShowAggressiveness();

    const bool m_bVehicle;
    bool m_bTrimMode = false;
    int m_nAggressiveness = 100;
    double m_dNudgeTotal = 0.0;

    QPushButton* m_pNudgeLeft;
    QPushButton* m_pNudgeRight;
    QLabel* m_pNudgeCaption;
    QLabel* m_pNoIncrement;
    QLabel* m_pNudgeTotal;
    QPushButton* m_pAggrDecrement;
    QPushButton* m_pAggrIncrement;
    QLabel* m_pAggrCaption;
    QLabel* m_pAggressiveness;
    CWindowSubscription m_subscription;
};

#endif
