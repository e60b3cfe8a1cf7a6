#include "plugins/Steerline/SteerlineCalPGainDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalPGainDialog::CSteerlineCalPGainDialog(QWidget* parent, const char* name) : CSteeringDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalPGainDialog", tr("Steerline Steering Gain Calibration"));
}
