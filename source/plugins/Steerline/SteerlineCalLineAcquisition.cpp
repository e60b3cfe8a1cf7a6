#include "plugins/Steerline/SteerlineCalLineAcquisition.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

CSteerlineCalLineAcquisition::CSteerlineCalLineAcquisition(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    CalibrationForm::SetUp(this, "CSteerlineCalLineAcquisition", tr("Steerline Line Acquisition"));
}
