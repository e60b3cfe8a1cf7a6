#ifndef PLUGINS_STEERLINE_STEERLINECALHYDINTGAINDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALHYDINTGAINDIALOG_H

// The pump response time calibration: the controller runs a response test
// of the right and the left steering pump and reports each pump's rise time
// and overshoot; the driver adjusts each pump's gain between tests, and OK
// makes the new gains the saved ones. The hub hands it its controller and
// the saved gains, runs it and reads rightGain() and leftGain() back after
// Accepted.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/BaseDialog.h"

class CCalibrationTestDriver;
class CLineEditX;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CSteerlineCalHydIntGainDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalHydIntGainDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalHydIntGainDialog() override;

    // The controller the form addresses and listens to (1 or 4); 0, the
    // default, is any controller.
    void SetController(int controller);
    int GetController() const;

    virtual void OnSXEvent(SThreadedMessagePtr message);
    virtual void setStep(int step);
    virtual void sendPumpGainCommand(int code);
    virtual void sendPumpGainCommand(int code, float right, float left);
    // A gain outside (0, 50] is taken as 4, each side by itself.
    virtual void setGains(float right, float left);
    virtual float rightGain() const { return m_RightGain; }
    virtual float leftGain() const { return m_LeftGain; }
    virtual void postUIMessage(int number);

    int Step() const { return m_Step; }
    float RightNewGain() const { return m_RightNewGain; }
    float LeftNewGain() const { return m_LeftNewGain; }
    CLineEditX* RightGainEdit() const { return m_RightGainEdit; }
    CLineEditX* LeftGainEdit() const { return m_LeftGainEdit; }
    CCalibrationTestDriver& Driver() const { return *m_Driver; }

    static constexpr float kDefaultGain = 4.0f;
    static constexpr float kMaximumGain = 50.0f;

public slots:
    void onTimer();
    void onButtonOK();
    void onButtonCancel();
    void onButtonNext();
    void onEditRightNewGainValueChanged();
    void onEditLeftNewGainValueChanged();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    // One pump's box.
    struct SPumpBox
    {
        QGroupBox* box;
        QLabel* riseTimeLabel;
        QProgressBar* riseTime;
        QLabel* riseTimeText;
        QLabel* overshootLabel;
        QProgressBar* overshoot;
        QLabel* overshootText;
        QFrame* line;
        QLabel* newGainLabel;
        QLineEdit* newGainPlaceholder;
        QLabel* currentGainLabel;
        QLineEdit* currentGain;
    };

    void init();
    void destroy();
    void MakeBox(SPumpBox& b, bool right);
    // The pump's test readings open to the driver or greyed out.
    static void SetTestsEnabled(SPumpBox& b, bool enabled);
    CLineEditX* MakeGainEdit(const QString& title, QLineEdit* placeholder, const char* name);
    void ShowResults(SPumpBox& b, int riseMs, float overshoot);
    void ShowPumpRecord(const SThreadedMessagePtr& message);
    void GainEntered(CLineEditX* edit, float& gain);

    QLabel* textLabelInstructions;
    SPumpBox m_Right;
    SPumpBox m_Left;
    QPushButton* pushButtonNext;
    QPushButton* pushButtonCancel;
    QPushButton* pushButtonOK;

    CLineEditX* m_RightGainEdit = nullptr;
    CLineEditX* m_LeftGainEdit = nullptr;
    CCalibrationTestDriver* m_Driver = nullptr;
    bool m_HasStatus = false;
    int m_LastStatus = 0;
    int m_Step = 0;
    float m_RightGain = 0.0f;
    float m_LeftGain = 0.0f;
    float m_RightNewGain = 0.0f;
    float m_LeftNewGain = 0.0f;
};

#endif
