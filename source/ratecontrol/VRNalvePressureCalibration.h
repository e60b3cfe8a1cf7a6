#ifndef RATECONTROL_VRNALVEPRESSURECALIBRATION_H
#define RATECONTROL_VRNALVEPRESSURECALIBRATION_H

// "Swiftarm Pressure Calibration": whether each of the two pressure
// sensors is fitted and its slope, and (NalvePressureCalibrateDialog) the
// live reading of one sensor against the operator's gauge, which the
// controller calibrates the sensor from.

#include "core/GUI/BaseDialog.h"

#include <QTimer>

class CLineEditX;
class CVRNalve;
class QComboBox;
class QLabel;
class QPushButton;

class CVRNalvePressureCalibration : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr double kSlopeScale = 10000.0;
    static constexpr double kImperialSlopeLimit = 150.0;

    explicit CVRNalvePressureCalibration(QWidget* parent = nullptr, const char* name = nullptr);

    // The stored value (10000 / (mV/kPa)) of a slope in mV/kPa, and back.
    static double StoredSlope(double millivoltsPerKpa);
    static double SlopeOf(double stored);
    CLineEditX* GetSlopeField(bool primary) const { return primary ? m_primary : m_secondary; }
    QComboBox* GetEnabledCombo(bool primary) const { return primary ? primarySensorEnabled : secondarySensorEnabled; }

public slots:
    void onOkClick();
    void onCancelClick();
    void onUsePrimarySensorChange(int index);
    void onUseSecondarySensorChange(int index);
    void onPrimaryCalibrateClick();
    void onSecondaryCalibrateClick();
    void languageChange();

private:
    void StoreSensor(bool primary);
    void Calibrate(bool primary);

    CLineEditX* m_primary = nullptr;
    CLineEditX* m_secondary = nullptr;
    QComboBox* primarySensorEnabled;
    QComboBox* secondarySensorEnabled;
    QPushButton* primarySensorCalibrate;
    QPushButton* secondarySensorCalibrate;
};

class NalvePressureCalibrateDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 20;
    static constexpr double kMaxReadingKpa = 689.475728;

    explicit NalvePressureCalibrateDialog(QWidget* parent = nullptr, const char* name = nullptr);

    CLineEditX* GetReadingField() const { return m_reading; }
    QTimer* GetTimer() { return &m_timer; }

public slots:
    void setUsePrimarySensor(bool usePrimary);
    void onDoneClick();
    void onTimerTick();
    void onSendCalibrationClick();
    void languageChange();

private:
    // The unit label moved on the reading's line, a space after its text.
    void PlaceUnitAfterReading();

    CVRNalve* m_nalve = nullptr;
    QTimer m_timer;
    bool m_usePrimary = true;
    bool m_warned = false;
    CLineEditX* m_reading = nullptr;
    QLabel* status;
    QLabel* pressure;
    QLabel* pressureUnits;
    QPushButton* sendCalibration;
    QPushButton* doneButton;
};

#endif
