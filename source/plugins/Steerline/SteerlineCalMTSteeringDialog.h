#ifndef PLUGINS_STEERLINE_STEERLINECALMTSTEERINGDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALMTSTEERINGDIALOG_H

// The track steering calibration of tracked vehicles: the centre setting
// of the steering signal (2.00 to 3.00 V) that balances the left and right
// turn rates, the steering deadband (0.000 to 0.200) and the track spacing
// (metres) that fills the turn-rate bars half way. After the controller's
// gyro calibration the operator starts short automatic turns and adjusts
// the values; centre and deadband moves go to the controller at once, a
// track spacing when Set is pressed. The hub hands in the deadband and the
// track spacing and, after OK, writes them back (the deadband into both
// deadzones). Commands carry the form's selector and only its controller's
// records are read.

#include "core/GUI/SteeringDialog.h"
#include "plugins/Steerline/SteerlineCalTurnRateParts.h"

#include <memory>

class CLineEditX;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

class CSteerlineCalMTSteeringDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalMTSteeringDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalMTSteeringDialog() override;

    // The handed-in values show without going to the controller.
    virtual void setDeadband(float value);
    virtual float deadband() const { return m_Deadband; }
    virtual void setTrackSpacing(float metres);
    virtual float trackSpacing() const { return m_TrackSpacing; }
    virtual void postUIMessage(int code);

    int Step() const { return m_Step; }
    float CenterVoltage() const;
    CLineEditX* TrackSpacingEdit() const { return m_TrackSpacingEdit; }

public slots:
    void onButtonOK();
    void onButtonClose();
    void onButtonNext();
    void onButtonTurnRight();
    void onButtonTurnLeft();
    void onButtonResetCenterVoltage();
    void onTimer();
    void updateScreen(int step);
    void OnSXEvent(SThreadedMessagePtr pEvent);
    void sendCalCommand(int command);
    void sendCalCommand(int command, float value);
    void onSliderCenterVoltageValueChange(float volts);
    void onSliderDeadbandValueChanged(int position);
    void setSliderCenterVoltagePosition(float volts);
    void setSliderDeadbandPosition(float value);
    void onButtonSetTrackWidth();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();
    bool MayTurn();
    void Turn(int command, QProgressBar* bar, int fromTurns, int fromSpacing);

    QLabel* textLabelInstructions;
    QGroupBox* groupBoxSteerControl;
    TurnCalibration::STurnRows m_Rows;
    QProgressBar* progressBarTurnRightRate;
    QLabel* textLabelTurnRightRate;
    QPushButton* pushButtonTurnRight;
    QProgressBar* progressBarTurnLeftRate;
    QLabel* textLabelTurnLeftRate;
    QPushButton* pushButtonTurnLeft;
    QGroupBox* groupBoxCenterVoltage;
    QLabel* textLabel7;
    QLabel* textLabel8;
    QLabel* textLabel9;
    QLabel* textLabelCenterVoltage;
    QSlider* sliderCenterVoltage;
    QPushButton* pushButtonResetCenterVoltage;
    QGroupBox* groupBoxDeadband;
    QLabel* textLabel2;
    QSlider* sliderDeadband;
    QLabel* textLabelDeadbandValue;
    QLabel* textLabelTrackSpacing;
    QWidget* lineEditTrackWidth;
    QPushButton* pushButtonSetTrackWidth;
    QLabel* textLabelWarning;
    QPushButton* pushButtonCancel;
    QPushButton* pushButtonNext;
    QPushButton* pushButtonOK;

    float m_Deadband = 0.0f;
    float m_TrackSpacing = 0.0f;
    int m_Step = 0;
    TurnCalibration::CCalibrationPoll m_Poll;
    CLineEditX* m_TrackSpacingEdit = nullptr;
    std::unique_ptr<TurnCalibration::CTurnRateBars> m_Bars;
    std::unique_ptr<TurnCalibration::CCentreVoltage> m_Centre;
    std::unique_ptr<TurnCalibration::CSteeringRecordView> m_View;
    std::unique_ptr<TurnCalibration::CStatusChanges> m_Status;
};

#endif
