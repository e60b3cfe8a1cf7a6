#include "plugins/Steerline/SteerlineCalHydPumpKneesDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalHydPumpKneesDialog::CSteerlineCalHydPumpKneesDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalHydPumpKneesDialog", tr("Steerline Steering Pump Knees Calibration"));
}
