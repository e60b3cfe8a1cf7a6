#include "plugins/Steerline/SteerlineCalHydPumpKneesDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalHydPumpKneesDialog::CSteerlineCalHydPumpKneesDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name)
{
    const CalibrationForm::SButtons buttons = CalibrationForm::SetUp(this, "CSteerlineCalHydPumpKneesDialog",
                                                                     tr("Steerline Steering Pump Knees Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
