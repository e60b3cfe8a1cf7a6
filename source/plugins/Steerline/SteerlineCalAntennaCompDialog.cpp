#include "plugins/Steerline/SteerlineCalAntennaCompDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalAntennaCompDialog::CSteerlineCalAntennaCompDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalAntennaCompDialog", tr("Steerline Roll/Antenna Compensation"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}

void CSteerlineCalAntennaCompDialog::SetController(int controller)
{
    CSteeringDialog::SetController(controller);
    m_bImplement = controller == 4;
}
