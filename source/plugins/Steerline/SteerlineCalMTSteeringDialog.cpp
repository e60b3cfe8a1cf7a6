#include "plugins/Steerline/SteerlineCalMTSteeringDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalMTSteeringDialog::CSteerlineCalMTSteeringDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalMTSteeringDialog", tr("Steerline Track Steering Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
