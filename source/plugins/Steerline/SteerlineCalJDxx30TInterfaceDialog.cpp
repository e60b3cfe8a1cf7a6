#include "plugins/Steerline/SteerlineCalJDxx30TInterfaceDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

cSteerlineCalJDxx30TInterfaceDialog::cSteerlineCalJDxx30TInterfaceDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "cSteerlineCalJDxx30TInterfaceDialog", tr("JD Steering Interface Calibration"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
