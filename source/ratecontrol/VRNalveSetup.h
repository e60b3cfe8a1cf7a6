#ifndef RATECONTROL_VRNALVESETUP_H
#define RATECONTROL_VRNALVESETUP_H

// "Swiftarm Setup": boom switching, valve latencies, the two preset rates
// and the rate step, the tank figures, and the manual flush. Stores on OK
// only (each entry clamped into its range); "Refill Tank" and a flush
// closed with its OK store the current volume at once.

#include "core/GUI/BaseDialog.h"

class CLineEditX;
class CVRNalve;
class QComboBox;
class QGroupBox;
class QPushButton;

class CVRNalveSetup : public CBaseDialog
{
    Q_OBJECT

public:
    enum EField { eValveOn, eValveOff, eRate1, eRate2, eRateIncrement, eCapacity, eCurrent, eWarning, eFields };

    explicit CVRNalveSetup(QWidget* parent = nullptr, const char* name = nullptr);

    CLineEditX* GetField(int field) const { return (field >= 0 && field < eFields) ? m_fields[field] : nullptr; }
    QComboBox* GetSwitchingCombo() const { return overlapSwitchingEnabled; }
    QComboBox* GetTurnOffCombo() const { return turnOffWhenStopped; }

public slots:
    void setVRController(CVRNalve* pNalve);
    void onCancelClick();
    void onOkClick();
    void onManualFlushClick();
    void onRefillTankClick();
    void TankVolumeChanged();
    void languageChange();

private:
    void init();
    // Lowers a dependent volume to the capacity (with a box) and limits it.
    void LimitToCapacity(CLineEditX* field, double capacity, const QString& text);

    CVRNalve* m_nalve = nullptr;
    CLineEditX* m_fields[eFields] = {};

    QPushButton* cancelButton;
    QPushButton* okButton;
    QGroupBox* boomGroup;
    QGroupBox* rateGroup;
    QGroupBox* tankGroup;
    QComboBox* overlapSwitchingEnabled;
    QComboBox* turnOffWhenStopped;
    QPushButton* manualFlush;
    QPushButton* refillTank;
    QWidget* m_placeholders[eFields] = {};
};

#endif
