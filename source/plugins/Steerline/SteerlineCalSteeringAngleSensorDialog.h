#ifndef PLUGINS_STEERLINE_STEERLINECALSTEERINGANGLESENSORDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALSTEERINGANGLESENSORDIALOG_H

// The wizard of the steering angle sensor calibration, which runs in the
// controller: the driver steers full left, full right and straight ahead,
// pressing Next at each, and the controller takes each point (codes 0, 1, 2)
// and then computes the calibration (code 3). The live sensor voltage and
// the scaled angle are polled twice a second. OK and Cancel only close the
// form (Rejected); nothing is sent then.

#include "core/GUI/SteeringDialog.h"
#include "core/Bus/MessagingProtocol.h"

class QLabel;
class QPushButton;
class QTimer;

class CSteerlineCalSteeringAngleSensorDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalSteeringAngleSensorDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalSteeringAngleSensorDialog() override;

    static constexpr int kLastStep = 6;
    static constexpr int kPollMs = 500;

    int Step() const { return m_nStep; }

    virtual void OnSXEvent(SThreadedMessagePtr message);
    virtual void sendSteerCommand(int code);

public slots:
    virtual void onButtonOK();
    virtual void onButtonCancel();
    virtual void onButtonNext();
    virtual void onTimer();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();
    void ShowStep();
    void ShowScaledAngle(bool on);
    void OnResponse(bool accepted);

    QLabel* textLabelWarning;
    QPushButton* pushButtonCancel;
    QLabel* textLabelInstructions;
    QPushButton* pushButtonOK;
    QPushButton* pushButtonNext;
    QLabel* textLabelVolts;
    QLabel* textLabelAngleRaw;
    QLabel* textLabelDegrees;
    QLabel* textLabelAngleScaled;
    QTimer* m_pTimer = nullptr;
    int m_nStep = 0;
};

#endif
