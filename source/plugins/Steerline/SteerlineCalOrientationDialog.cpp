#include "plugins/Steerline/SteerlineCalOrientationDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalOrientationDialog::CSteerlineCalOrientationDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalOrientationDialog", tr("Steerline Controller Orientation"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
