#include "plugins/Steerline/SteerlineCalELCManualOverrideDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalELCManualOverrideDialog::CSteerlineCalELCManualOverrideDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    const CalibrationForm::SButtons buttons = CalibrationForm::SetUp(this, "CSteerlineCalELCManualOverrideDialog",
                                                                     tr("Steerline Manual Override Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
