#include "plugins/Steerline/SteerlineCalAutoDeadzoneDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalAutoDeadzoneDialog::CSteerlineCalAutoDeadzoneDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalAutoDeadzoneDialog", tr("Steerline Automated Deadzone Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
