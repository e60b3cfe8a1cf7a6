#include "plugins/Steerline/SteerlineCalMTSteeringDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalMTSteeringDialog::CSteerlineCalMTSteeringDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalMTSteeringDialog", tr("Steerline Track Steering Calibration"));
}
