#ifndef PLUGINS_STEERLINE_STEERLINECALENGINESPEEDDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALENGINESPEEDDIALOG_H

// The wizard that matches the engine speed the steering controller measures
// to the one on the vehicle's console. It polls the controller's raw engine
// speed twice a second and shows it times the scale factor; "Change RPM"
// freezes the display and lets the operator type the console's reading,
// "Accept RPM" makes the factor reading / raw speed. OK hands the factor back
// (Accepted) only after an "Accept RPM"; otherwise the form ends Rejected.
// A typed reading of 0 or less leaves the factor as it was: a factor of 0
// would blank the engine speed.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/SteeringDialog.h"

class CLineEditX;
class QLabel;
class QPushButton;
class QTimer;

class CSteerlineCalEngineSpeedDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalEngineSpeedDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalEngineSpeedDialog() override;

    virtual void SetRPMScaleFactor(float value) { m_RPMScaleFactor = value; }
    virtual float GetRPMScaleFactor() const { return m_RPMScaleFactor; }
    virtual void OnSXEvent(SThreadedMessagePtr message);

    static constexpr int kPollMs = 500;

public slots:
    void onButtonOK();
    void onButtonCancel();
    void onButtonNext();
    void onTimer();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();

    QLabel* textLabelInstructions = nullptr;
    QLabel* textLabel1 = nullptr;
    QWidget* lineEditEngineRPM = nullptr;
    QPushButton* pushButtonNext = nullptr;
    QPushButton* pushButtonCancel = nullptr;
    QPushButton* pushButtonOK = nullptr;

    int m_Step = 0;
    bool m_ShowLiveRPM = true;
    float m_RPMScaleFactor = 0.0f;
    CLineEditX* m_RPMEdit = nullptr;
    float m_RawRPM = 0.0f;
    bool m_Calibrated = false;
    QTimer* m_Timer = nullptr;
};

#endif
