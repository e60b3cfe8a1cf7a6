#include "plugins/Steerline/SteerlineCalOrientationDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalOrientationDialog::CSteerlineCalOrientationDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalOrientationDialog", tr("Steerline Controller Orientation"));
}
