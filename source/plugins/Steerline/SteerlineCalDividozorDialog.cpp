#include "plugins/Steerline/SteerlineCalDividozorDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalDividozorDialog::CSteerlineCalDividozorDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalDividozorDialog", tr("Steerline DiviDozor Calibration"));
}
