#ifndef PLUGINS_VRCONTROL_VRLEGACYCONTROLPANEL_H
#define PLUGINS_VRCONTROL_VRLEGACYCONTROLPANEL_H

// The run-screen page of the serial rate-control plugin: the serial rate
// controller's target rate and the operator's offset, with "+" and "-"
// buttons that move the offset by the controller's rate step. The offset
// goes to the controller, which adds it to the next target rate it is
// given. The texts are refreshed every 500 ms. The panel keeps the
// controller it shows but does not own it; everything runs on the GUI
// thread.

#include "plugins/PluginManager/ControllerPanel.h"

class ILegacyRateDriver;
class QLabel;
class QPushButton;
class QTimer;

class CVRLegacyControlPanel : public CControllerPanel
{
    Q_OBJECT

public:
    enum EIncrementDecrement
    {
        eIncrement = 0,
        eDecrement = 1,
        eRefresh = 2
    };
    static constexpr int kRefreshMs = 500;

    explicit CVRLegacyControlPanel(QWidget* parent);
    ~CVRLegacyControlPanel() override;

    // The controller shown from now on (null for none); settings re-read
    // and the buttons brought up to date.
    virtual void SetVRController(ILegacyRateDriver* controller);
    // The DICKEY-john choice and application type from the preferences.
    virtual void ReloadSettings();
    // Offset back to 0, also on the controller.
    virtual void ResetOffset();
    void UpdatePanel() override { updateRate(eRefresh); }

    double Offset() const { return m_offset; }
    ILegacyRateDriver* VRController() const { return m_pVRController; }

public slots:
    void onRateIncrement() { updateRate(eIncrement); }
    void onRateDecrement() { updateRate(eDecrement); }
    void updateRate(int action);
    void timerTick();
    void languageChange();

private:
    QPushButton* m_pPlusButton;
    QPushButton* m_pMinusButton;
    QLabel* m_pOffsetValue;
    QLabel* m_pOffsetLabel;
    QLabel* m_pRateLabel;
    QLabel* m_pRateValue;
    QTimer* m_pTimer;
    double m_offset = 0.0;
    bool m_isDickeyJohn = false;
    int m_applicationType = 0;
    ILegacyRateDriver* m_pVRController = nullptr;
};

#endif
