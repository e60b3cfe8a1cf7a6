#include "plugins/Steerline/SteerlineCalELCManualOverrideDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalELCManualOverrideDialog::CSteerlineCalELCManualOverrideDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalELCManualOverrideDialog", tr("Steerline Manual Override Calibration"));
}
