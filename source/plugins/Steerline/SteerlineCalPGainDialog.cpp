#include "plugins/Steerline/SteerlineCalPGainDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalPGainDialog::CSteerlineCalPGainDialog(QWidget* parent, const char* name) : CSteeringDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalPGainDialog", tr("Steerline Steering Gain Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
