#ifndef CORE_FORMS_MOUSECALIBRATIONDLG_H
#define CORE_FORMS_MOUSECALIBRATIONDLG_H

// The full-screen touch calibration page, run modally by the System
// plugin's Calibrate. For now it shows its title, the instruction and a
// Cancel button; it leaves the stored calibration as it is until the
// target sequence that measures a new one is in place.

#include "core/GUI/BaseDialog.h"

class QLabel;
class QPushButton;

class CMouseCalibrationDlg : public CBaseDialog
{
public:
    explicit CMouseCalibrationDlg(QWidget* parent = nullptr);

    QPushButton* CancelButton() const { return m_pCancel; }

private:
    QLabel* m_pText;
    QPushButton* m_pCancel;
};

#endif
