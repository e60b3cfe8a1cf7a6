#ifndef RATECONTROL_VRNALVEFLOWCALIBRATION_H
#define RATECONTROL_VRNALVEFLOWCALIBRATION_H

// "Swiftarm Flow Calibration": close valve on zero flow, flow control
// delay, minimum flow, allowable error and the flowmeter calibration, which
// "Recalibrate" computes anew from the flow calibration wizard.

#include "core/GUI/BaseDialog.h"

class CLineEditX;
class QComboBox;

class CVRNalveFlowCalibration : public CBaseDialog
{
    Q_OBJECT

public:
    enum EField { eDelay, eMinFlow, eAllowableError, eCalibration, eFields };
    static constexpr double kCalibrationScale = 100000.0;
    static constexpr double kMinFlowFactor = 0.06;

    explicit CVRNalveFlowCalibration(QWidget* parent = nullptr, const char* name = nullptr);

    CLineEditX* GetField(int field) const { return (field >= 0 && field < eFields) ? m_fields[field] : nullptr; }
    QComboBox* GetCloseValveCombo() const { return closeValveOnZeroFlow; }

    // The stored calibration of pulses per 10 litres shown, and back.
    static double PulsesFromCalibration(double calibration);
    static double CalibrationFromPulses(double pulses);
    // The new calibration from the old one, the flowmeter's averaged flow
    // and the flow measured at the nozzles: old x measured / averaged.
    static double Recalibrated(double old, double averaged, double measured);

public slots:
    void onOkClick();
    void onCancelClick();
    void onFlowmeterCalibrateClick();
    void languageChange();

private:
    CLineEditX* m_fields[eFields] = {};
    QComboBox* closeValveOnZeroFlow;
};

#endif
