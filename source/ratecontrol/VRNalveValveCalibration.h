#ifndef RATECONTROL_VRNALVEVALVECALIBRATION_H
#define RATECONTROL_VRNALVEVALVECALIBRATION_H

// "Swiftarm Valve Calibration": the control valve's type, the servo
// responses and threshold, and the PWM offset, frequency and gain. OK
// stores them (each clamped into its range) and has the driver re-read
// them; Cancel stores nothing.

#include "core/GUI/BaseDialog.h"

class CLineEditX;
class QComboBox;

class CVRNalveValveCalibration : public CBaseDialog
{
    Q_OBJECT

public:
    enum EField { eResponse1, eResponse2, eThreshold, eZeroFlowOffset, eFrequency, eGain, eFields };
    static constexpr int kValveTypes = 7;
    static constexpr int kNoneIndex = 6;
    static constexpr int kNoneValveType = 10;
    static constexpr double kGainFactor = 1.0 / 60.0;

    explicit CVRNalveValveCalibration(QWidget* parent = nullptr, const char* name = nullptr);

    CLineEditX* GetField(int field) const { return (field >= 0 && field < eFields) ? m_fields[field] : nullptr; }
    QComboBox* GetValveType() const { return valveType; }
    // The stored valve type of a list index, and the index shown for one.
    static int StoredValveType(int index) { return index <= 5 ? index : kNoneValveType; }
    static int IndexOfValveType(int stored) { return stored > kNoneIndex || stored < 0 ? kNoneIndex : stored; }

public slots:
    void onOkClick();
    void onCancelClick();
    void languageChange();

private:
    void init();

    CLineEditX* m_fields[eFields] = {};
    QWidget* m_placeholders[eFields] = {};
    QComboBox* valveType;
};

#endif
