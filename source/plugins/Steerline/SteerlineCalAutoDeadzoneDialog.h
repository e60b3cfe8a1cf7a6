#ifndef PLUGINS_STEERLINE_STEERLINECALAUTODEADZONEDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALAUTODEADZONEDIALOG_H

// The wizard of the automated deadzone calibration: the controller sweeps
// the steering right then left, coarsely then finely, and measures each
// side's deadzone; the form starts each sweep (command 3 coarse, 4 fine),
// follows the sweep state it polls twice a second, and hands the right and
// left deadzones of the last completed left fine sweep back to the hub.
// On platform type 9 (an implement steered by coulter wheels) the form
// chains the sweeps itself after one Start and stops after the third left
// fine sweep; otherwise the driver starts every sweep.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/SteeringDialog.h"
#include "core/Bus/SteerlineMessages.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class CSteerlineCalAutoDeadzoneDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalAutoDeadzoneDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalAutoDeadzoneDialog() override;

    static constexpr int kLastStep = 12;
    static constexpr int kPollMs = 500;
    static constexpr int kImplementPlatform = 9;

    // The deadzones the hub holds: shown, and handed back by getDeadzones
    // until a left fine sweep of this run has completed.
    virtual void setDeadzones(float right, float left);
    virtual void getDeadzones(float& right, float& left) const;
    virtual void OnSXEvent(SThreadedMessagePtr message);
    virtual void sendAutoDeadzoneCommand(int code);
    virtual void setStep(int step);
    virtual void postUIMessage(int number);

    int Step() const { return m_nStep; }
    bool IsImplement() const { return m_nPlatformType == kImplementPlatform; }
    void setVisible(bool visible) override;

public slots:
    virtual void onButtonOK();
    virtual void onButtonCancel();
    virtual void onTimer();
    virtual void onButtonNext();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();
    void StartSweep(int code);
    void OnSweepEnd(int state, int previous, const SSX_CalibrationAutoDeadzoneInfo& r);
    void ShowValues(bool on);

    QLabel* textLabelInstructions;
    QLabel* textLabelCount;
    QLineEdit* lineEditCount;
    QLabel* textLabelDZLeft;
    QLineEdit* lineEditDeadzoneLeft;
    QLabel* textLabelDZRight;
    QLineEdit* lineEditDeadzoneRight;
    QProgressBar* progressBarAutoDZ;
    QLabel* textLabelError;
    QPushButton* pushButtonCancel;
    QPushButton* pushButtonNext;
    QPushButton* pushButtonOK;

    int m_nStep = 0;
    int m_nPreviousState = 0;
    int m_nFineCount = 0;
    int m_nPlatformType = 0;
    // Sweep ends count only once this form has started a sweep: a state
    // left from an earlier calibration is no result of this run.
    bool m_bSweepStarted = false;
    bool m_bResults = false;
    float m_fRightResult = 0.0f;
    float m_fLeftResult = 0.0f;
    float m_fRightGiven = 0.0f;
    float m_fLeftGiven = 0.0f;
    QTimer* m_pTimer = nullptr;
};

#endif
