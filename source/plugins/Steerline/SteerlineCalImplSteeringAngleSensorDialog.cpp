#include "plugins/Steerline/SteerlineCalImplSteeringAngleSensorDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalImplSteeringAngleSensorDialog::CSteerlineCalImplSteeringAngleSensorDialog(QWidget* parent,
                                                                                       const char* name)
    : CSteeringDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalImplSteeringAngleSensorDialog",
                           tr("Implement Steering Sensor Calibration"));
}
