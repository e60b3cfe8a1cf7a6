#include "plugins/Steerline/SteerlineCalManualOverride.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalManualOverride::CSteerlineCalManualOverride(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalManualOverride", tr("Steerline Manual Override Calibration"));
}
