#include "plugins/Steerline/SteerlineCalAutoDeadzoneDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalAutoDeadzoneDialog::CSteerlineCalAutoDeadzoneDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalAutoDeadzoneDialog", tr("Steerline Automated Deadzone Calibration"));
}
