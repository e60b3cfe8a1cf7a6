#include "plugins/Steerline/SteerlineCalJDSteeringDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalJDSteeringDialog::CSteerlineCalJDSteeringDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalJDSteeringDialog", tr("Steerline Valve Steering Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
