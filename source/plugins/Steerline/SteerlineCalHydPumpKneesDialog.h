#ifndef PLUGINS_STEERLINE_STEERLINECALHYDPUMPKNEESDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALHYDPUMPKNEESDIALOG_H

// The calibration of the right and left steering pump knees: the pump
// pressure just below the one that makes the vehicle slowly turn. The
// controller computes its gyro bias with the vehicle standing, then the
// operator starts a left or right turn, moves that side's knee until the
// turn rate shown is zero and stops the turn. Knee moves go to the
// controller at once (code 12 of (8, 80)); OK makes the knees tried the
// saved ones, which the hub writes. The form carries no selector: its
// commands go to any controller (value 0) and it reads any controller's
// knees record (6, 31).

#include "core/GUI/BaseDialog.h"
#include "plugins/Steerline/SteerlineCalTurnRateParts.h"

class CReadOnlySlider;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class CSteerlineCalHydPumpKneesDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalHydPumpKneesDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalHydPumpKneesDialog() override;

    // Right knee first. A negative knee, or not a number, leaves its side as it is.
    virtual void setKnees(float right, float left);
    virtual float rightKnee() const { return m_RightSavedKnee; }
    virtual float leftKnee() const { return m_LeftSavedKnee; }
    virtual void setStep(int step);
    virtual void OnSXEvent(SThreadedMessagePtr message);
    virtual void sendKneesCommand(int command);
    virtual void sendKneesCommand(int command, float right, float left);
    virtual void postUIMessage(int code);

    int Step() const { return m_Step; }
    float RightKneeTried() const { return m_RightKnee; }
    float LeftKneeTried() const { return m_LeftKnee; }

public slots:
    void onButtonOK();
    void onButtonCancel();
    void onButtonNext();
    void onButtonTurnRight();
    void onButtonTurnLeft();
    void onSliderLeftPumpKneeValueChanged(int value);
    void onSliderRightPumpKneeValueChanged(int value);
    void onTimer();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();
    void ShowKnee(QSlider* slider, QLabel* label, float knee);

    QLabel* textLabelInstructions;
    QGroupBox* groupBoxPumpKnees;
    QLabel* textLabel1;
    QSlider* sliderTurnRate;
    CReadOnlySlider* m_TurnRateIndicator = nullptr;
    QLabel* textLabelTurnRateData;
    QLabel* textLabel4;
    QSlider* sliderLeftPumpKnee;
    QLabel* textLabelLeftPumpKnee;
    QLabel* textLabel5;
    QLineEdit* lineEditLeftPermKnee;
    QLabel* textLabel4_2;
    QSlider* sliderRightPumpKnee;
    QLabel* textLabelRightPumpKnee;
    QLabel* textLabel5_2;
    QLineEdit* lineEditRightPermKnee;
    QPushButton* pushButtonTurnLeft;
    QPushButton* pushButtonNext;
    QPushButton* pushButtonTurnRight;
    QPushButton* pushButtonCancel;
    QPushButton* pushButtonOK;

    int m_LastStatus = 0;
    float m_LeftKnee = 0.0f;
    float m_RightKnee = 0.0f;
    float m_LeftSavedKnee = 0.0f;
    float m_RightSavedKnee = 0.0f;
    int m_Step = 0;
    TurnCalibration::CCalibrationPoll m_Poll;
};

#endif
