#include "plugins/Steerline/SteerlineCalJDSteeringDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalJDSteeringDialog::CSteerlineCalJDSteeringDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalJDSteeringDialog", tr("Steerline Valve Steering Calibration"));
}
