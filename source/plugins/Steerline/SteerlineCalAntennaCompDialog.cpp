#include "plugins/Steerline/SteerlineCalAntennaCompDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalAntennaCompDialog::CSteerlineCalAntennaCompDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalAntennaCompDialog", tr("Steerline Roll/Antenna Compensation"));
}

void CSteerlineCalAntennaCompDialog::SetController(int controller)
{
    CSteeringDialog::SetController(controller);
    m_bImplement = controller == 4;
}
