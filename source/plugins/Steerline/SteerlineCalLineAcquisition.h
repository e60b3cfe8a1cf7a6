#ifndef PLUGINS_STEERLINE_STEERLINECALLINEACQUISITION_H
#define PLUGINS_STEERLINE_STEERLINECALLINEACQUISITION_H

// The form of the line acquisition aggressiveness: a slider from "Slow"
// (50 %) to "Fast" (150 %), positions 8 to 33 standing for 50 / position,
// with the speed (mph) at which the vehicle's stability has to be checked.
// While open it polls the controller's raw sensor values. OK hands a changed
// value back (Accepted); an unchanged one ends as Rejected.

#include "core/GUI/SteeringDialog.h"

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

class CSteerlineCalLineAcquisition : public CSteeringDialog
{
    Q_OBJECT

public:
    explicit CSteerlineCalLineAcquisition(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSteerlineCalLineAcquisition() override;

    virtual void setLineAcquisition(float value);
    virtual float lineAcquisition() const { return m_Current; }

    static constexpr int kSlowest = 8;
    static constexpr int kFastest = 33;
    static constexpr int kPollMs = 500;

public slots:
    void onButtonOK();
    void onButtonCancel();
    void onTimer();
    void onSliderChange();
    virtual void languageChange();

private:
    void init();
    void destroy();
    void ShowPercentage();
    void ShowWarning(float value);

    QLabel* textLabelInstructions = nullptr;
    QLabel* textLabel2 = nullptr;
    QLabel* textLabel3 = nullptr;
    QSlider* sliderSensitivity = nullptr;
    QLabel* textLabelPercentageValue = nullptr;
    QLabel* textLabelWarning = nullptr;
    QPushButton* pushButtonCancel = nullptr;
    QPushButton* pushButtonOK = nullptr;
    QTimer* m_pTimer = nullptr;

    float m_Current = 0.0f;
    float m_Given = 0.0f;
    QString m_WarningText;
};

#endif
