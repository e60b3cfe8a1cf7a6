#include "plugins/Steerline/SteerlineCalDividozorDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalDividozorDialog::CSteerlineCalDividozorDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalDividozorDialog", tr("Steerline DiviDozor Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
