#include "plugins/Steerline/SteerlineCalTrackWidthDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalTrackWidthDialog::CSteerlineCalTrackWidthDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalTrackWidthDialog", tr("Steerline Track Spacing Calibration"));
}
