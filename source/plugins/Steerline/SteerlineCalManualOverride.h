#ifndef PLUGINS_STEERLINE_STEERLINECALMANUALOVERRIDE_H
#define PLUGINS_STEERLINE_STEERLINECALMANUALOVERRIDE_H

// The form of the manual override threshold: a slider between high and low
// sensitivity, 0.5 to 2.5 (volts of the override sensor, in tenths) or 3 to
// 15, chosen once from the value handed in. While it is open it polls the
// controller's raw sensor values and shows, from the steering status,
// whether the override is active and (in the voltage range) the sensor's
// voltage. OK hands a changed threshold back (Accepted); an unchanged one
// ends as Rejected, so the hub writes nothing.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/SteeringDialog.h"

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

class CSteerlineCalManualOverride : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalManualOverride(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalManualOverride() override;

    virtual void setThreshold(float value);
    virtual float getThreshold() const { return m_CurrentThreshold; }
    virtual void OnSXEvent(SThreadedMessagePtr message);

    static constexpr int kPollMs = 500;

public slots:
    void onButtonOK();
    void onButtonCancel();
    void onSliderChange();
    void onTimer();
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void destroy();

    QPushButton* pushButtonCancel = nullptr;
    QSlider* sliderSensitivity = nullptr;
    QLabel* textLabel2 = nullptr;
    QLabel* textLabelThresholdValue = nullptr;
    QLabel* textLabelOverrideActive = nullptr;
    QLabel* textLabel3 = nullptr;
    QPushButton* pushButtonOK = nullptr;
    QLabel* textLabelWarning = nullptr;
    QLabel* textLabelInstructions = nullptr;
    QTimer* m_pTimer = nullptr;

    float m_InitialThreshold = 0.0f;
    float m_CurrentThreshold = 0.0f;
    float m_SliderScale = 10.0f;
    float m_SensorVoltage = 0.0f;
};

#endif
