#include "plugins/Steerline/SteerlineCalManualOverride.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalManualOverride::CSteerlineCalManualOverride(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalManualOverride", tr("Steerline Manual Override Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
