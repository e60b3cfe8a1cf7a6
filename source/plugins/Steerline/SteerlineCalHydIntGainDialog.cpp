#include "plugins/Steerline/SteerlineCalHydIntGainDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalHydIntGainDialog::CSteerlineCalHydIntGainDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalHydIntGainDialog", tr("Steerline Pump Response Time Calibration"));
}
