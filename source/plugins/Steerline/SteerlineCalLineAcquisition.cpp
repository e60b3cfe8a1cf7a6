#include "plugins/Steerline/SteerlineCalLineAcquisition.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalLineAcquisition::CSteerlineCalLineAcquisition(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    const CalibrationForm::SButtons buttons =
        CalibrationForm::SetUp(this, "CSteerlineCalLineAcquisition", tr("Steerline Line Acquisition"));
    m_pOKButton = buttons.ok;
    m_pCancelButton = buttons.cancel;
}
