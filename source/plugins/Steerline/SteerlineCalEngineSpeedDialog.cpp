#include "plugins/Steerline/SteerlineCalEngineSpeedDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalEngineSpeedDialog::CSteerlineCalEngineSpeedDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalEngineSpeedDialog", tr("Steerline RPM Sensor Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
