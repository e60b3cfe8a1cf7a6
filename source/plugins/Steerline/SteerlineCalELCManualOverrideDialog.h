#ifndef PLUGINS_STEERLINE_STEERLINECALELCMANUALOVERRIDEDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALELCMANUALOVERRIDEDIALOG_H

// The wizard in which the controller measures a new bias of its manual
// override while the vehicle stands parked with the steering wheel
// released: Next, Next send codes 0 and 2, the controller works on its own
// and the form shows its current and new bias; when the controller's state
// comes back to 1 the run is complete, OK keeps the new bias (code 3) and
// both OK and Cancel leave the procedure (code 1). The hub hands the form
// its controller's selector, which every command carries (0, until one is
// handed, reaches any controller).

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/SteeringDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class CSteerlineCalELCManualOverrideDialog : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalELCManualOverrideDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalELCManualOverrideDialog() override;

    static constexpr int kLastStep = 4;
    static constexpr int kPollMs = 500;

    virtual void setBias(float value);
    virtual float getBias() const { return m_fCurrentBias; }
    virtual void OnSXEvent(SThreadedMessagePtr message);
    virtual void setStep(int step);
    virtual void sendCalCommand(int code);

    int Step() const { return m_nStep; }

public slots:
    virtual void onButtonNext();
    virtual void onButtonOK();
    virtual void onButtonCancel();
    virtual void onTimer();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();

    QPushButton* pushButtonNext;
    QLabel* textLabelNewBias;
    QLabel* textLabelCurrentBias;
    QPushButton* pushButtonOK;
    QPushButton* pushButtonCancel;
    QLabel* textLabelInstructions;
    QLineEdit* lineEditNewBias;
    QLineEdit* lineEditCurrentBias;
    int m_nLastState = 0;
    float m_fNewBias = 0.0f;
    float m_fCurrentBias = 0.0f;
    int m_nStep = 0;
    QTimer* m_pTimer = nullptr;
};

#endif
