#include "plugins/Steerline/SteerlineCalSteeringAngleSensorDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalSteeringAngleSensorDialog::CSteerlineCalSteeringAngleSensorDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalSteeringAngleSensorDialog", tr("Steerline Steering Sensor Calibration"));
}
