#include "plugins/Steerline/SteerlineCalTrackWidthDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalTrackWidthDialog::CSteerlineCalTrackWidthDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalTrackWidthDialog", tr("Steerline Track Spacing Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
