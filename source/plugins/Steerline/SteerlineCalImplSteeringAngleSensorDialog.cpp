#include "plugins/Steerline/SteerlineCalImplSteeringAngleSensorDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalImplSteeringAngleSensorDialog::CSteerlineCalImplSteeringAngleSensorDialog(QWidget* parent,
                                                                                       const char* name)
    : CSteeringDialog(parent, name)
{
    const CalibrationForm::SButtons buttons = CalibrationForm::SetUp(this, "CSteerlineCalImplSteeringAngleSensorDialog",
                                                                     tr("Implement Steering Sensor Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
