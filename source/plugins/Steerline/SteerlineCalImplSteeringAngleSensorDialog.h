#ifndef PLUGINS_STEERLINE_STEERLINECALIMPLSTEERINGANGLESENSORDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALIMPLSTEERINGANGLESENSORDIALOG_H

// The wizard of the implement steering angle sensor calibration: after
// Start (code 3) the implement's controller steers its coulter wheels by
// itself and reports its calibration state, 4 complete, 5 failed with its
// own error text. Showing the form enters the calibration (code 1), Cancel
// leaves it (code 2); OK only closes the form. The live sensor voltage and
// scaled angle are polled twice a second, with the calibration state.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/SteeringDialog.h"

class QLabel;
class QPushButton;
class QTimer;

class CSteerlineCalImplSteeringAngleSensorDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalImplSteeringAngleSensorDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalImplSteeringAngleSensorDialog() override;

    static constexpr int kPollMs = 500;

    int Step() const { return m_nStep; }
    virtual void OnSXEvent(SThreadedMessagePtr message);
    void setVisible(bool visible) override;

public slots:
    virtual void onButtonOK();
    virtual void onButtonCancel();
    virtual void onButtonStart();
    virtual void onTimer();
    virtual void sendImplSteerCommand(int code);
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();
    void ShowStep(int step);

    QLabel* textLabelError;
    QLabel* textLabelInstructions;
    QPushButton* pushButtonCancel;
    QPushButton* pushButtonStart;
    QPushButton* pushButtonOK;
    QLabel* textLabelDegrees;
    QLabel* textLabelVolts;
    QLabel* textLabelAngleRaw;
    QLabel* textLabelAngleScaled;
    int m_nStep = 0;
    QTimer* m_pTimer = nullptr;
    // No report yet: the first report of a result shows it.
    int m_nLastState = 0;
};

#endif
