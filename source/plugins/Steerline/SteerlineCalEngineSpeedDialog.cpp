#include "plugins/Steerline/SteerlineCalEngineSpeedDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalEngineSpeedDialog::CSteerlineCalEngineSpeedDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalEngineSpeedDialog", tr("Steerline RPM Sensor Calibration"));
}
