#include "plugins/Steerline/SteerlineCalSteeringAngleSensorDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalSteeringAngleSensorDialog::CSteerlineCalSteeringAngleSensorDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    const CalibrationForm::SButtons buttons = CalibrationForm::SetUp(this, "CSteerlineCalSteeringAngleSensorDialog",
                                                                     tr("Steerline Steering Sensor Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
