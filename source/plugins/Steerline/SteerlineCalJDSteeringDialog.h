#ifndef PLUGINS_STEERLINE_STEERLINECALJDSTEERINGDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALJDSTEERINGDIALOG_H

// The valve steering calibration: finds the centre setting of the steering
// signal (2.00 to 3.00 V) at which the vehicle's left and right turn rates
// balance. The controller calibrates its gyro with the vehicle parked; the
// operator then starts short automatic turns and moves the centre slider
// until the two measured rates on the bars match. Centre moves go to the
// controller at once (code 2 of (8, 74)); OK ends with codes 3 and 1,
// Cancel with 1. Commands carry the form's selector and only its
// controller's records are read.

#include "core/GUI/SteeringDialog.h"
#include "plugins/Steerline/SteerlineCalTurnRateParts.h"

#include <memory>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

class CSteerlineCalJDSteeringDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalJDSteeringDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalJDSteeringDialog() override;

    virtual void setStep(int step);
    virtual void OnSXEvent(SThreadedMessagePtr message);
    virtual void sendSteeringCommand(int command);
    virtual void sendSteeringCommand(int command, float value);
    // Shows a centre voltage without sending it.
    virtual void setCenterVoltage(float volts);
    virtual void postUIMessage(int code);

    int Step() const { return m_Step; }
    float CenterVoltage() const;

public slots:
    void onButtonOK();
    void onButtonClose();
    void onButtonNext();
    void onButtonTurnRight();
    void onButtonTurnLeft();
    void onButtonResetCenterVoltage();
    void onSliderValueChange(float volts);
    void onTimer();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();
    bool MayTurn();

    QLabel* textLabelInstructions;
    QGroupBox* groupBoxSteerControl;
    TurnCalibration::STurnRows m_Rows;
    QProgressBar* progressBarTurnRightRate;
    QLabel* textLabelTurnRightRate;
    QPushButton* pushButtonTurnRight;
    QProgressBar* progressBarTurnLeftRate;
    QLabel* textLabelTurnLeftRate;
    QPushButton* pushButtonTurnLeft;
    QLabel* textLabel8;
    QLabel* textLabel9;
    QLabel* textLabel7;
    QLabel* textLabelCenterVoltage;
    QSlider* sliderCenterVoltage;
    QPushButton* pushButtonResetCenterVoltage;
    QLabel* textLabelWarning;
    QPushButton* pushButtonCancel;
    QPushButton* pushButtonNext;
    QPushButton* pushButtonOK;

    int m_Step = 0;
    TurnCalibration::CCalibrationPoll m_Poll;
    std::unique_ptr<TurnCalibration::CTurnRateBars> m_Bars;
    std::unique_ptr<TurnCalibration::CCentreVoltage> m_Centre;
    std::unique_ptr<TurnCalibration::CSteeringRecordView> m_View;
    std::unique_ptr<TurnCalibration::CStatusChanges> m_Status;
};

#endif
