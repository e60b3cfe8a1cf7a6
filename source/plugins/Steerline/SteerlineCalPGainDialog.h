#ifndef PLUGINS_STEERLINE_STEERLINECALPGAINDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALPGAINDIALOG_H

// The steering gain calibration: the driver enters a test gain, has the
// controller make a sudden left or right turn and reads the slew time and
// overshoot it measured; OK makes the last test gain the current gain.
// The hub sets the controller and the gain in use, runs the form and reads
// currentGain() back after Accepted.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/SteeringDialog.h"

class CCalibrationTestDriver;
class CLineEditX;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CSteerlineCalPGainDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalPGainDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalPGainDialog() override;

    // The step texts follow the controller (4: the implement's coulters).
    void SetController(int controller) override;

    virtual void OnSXEvent(SThreadedMessagePtr message);
    // A gain outside (0, 50] is taken as 30.
    virtual void setCurrentGain(float gain);
    virtual float currentGain() const { return m_CurrentGain; }
    virtual void sendGainCommand(int code);
    virtual void sendGainCommand(int code, float value);
    virtual void setStep(int step);
    virtual void postUIMessage(int number);

    int Step() const { return m_Step; }
    float TestGain() const { return m_TestGain; }
    CLineEditX* TestGainEdit() const { return m_TestGainEdit; }
    CCalibrationTestDriver& Driver() const { return *m_Driver; }

    // The gain a wizard falls back to.
    static constexpr float kDefaultGain = 30.0f;
    static constexpr float kMaximumGain = 50.0f;

public slots:
    void onButtonOK();
    void onButtonCancel();
    void onButtonTurnLeft();
    void onButtonNext();
    void onButtonTurnRight();
    void onLineEditTestGainValueChanged();
    void onTimer();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();
    void StartTurn(int code, int step);
    void ShowGainRecord(const SThreadedMessagePtr& message);

    QLabel* textLabelInstructions;
    QLabel* textLabelTestGain;
    QLineEdit* lineEditTestGain;
    QLabel* textLabelPermGain;
    QLineEdit* lineEditPermGain;
    QGroupBox* groupBoxProgress;
    QProgressBar* progressBarSlewProgress;
    QGroupBox* groupBoxResults;
    QLabel* textLabelSlewTime;
    QProgressBar* progressBarSlewTime;
    QLabel* textLabelSlewTimeData;
    QLabel* textLabelOvershoot;
    QProgressBar* progressBarOvershoot;
    QLabel* textLabelOvershootData;
    QPushButton* pushButtonTurnLeft;
    QPushButton* pushButtonTurnRight;
    QPushButton* pushButtonNext;
    QPushButton* pushButtonCancel;
    QPushButton* pushButtonOK;

    CLineEditX* m_TestGainEdit = nullptr;
    CCalibrationTestDriver* m_Driver = nullptr;
    bool m_HasStatus = false;
    int m_LastStatus = 0;
    int m_Step = 0;
    float m_CurrentGain = 0.0f;
    float m_TestGain = 0.0f;
};

#endif
