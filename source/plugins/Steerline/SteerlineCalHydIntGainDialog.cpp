#include "plugins/Steerline/SteerlineCalHydIntGainDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalHydIntGainDialog::CSteerlineCalHydIntGainDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalHydIntGainDialog", tr("Steerline Pump Response Time Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
