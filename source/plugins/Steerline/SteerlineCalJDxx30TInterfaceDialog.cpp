#include "plugins/Steerline/SteerlineCalJDxx30TInterfaceDialog.h"

#include "plugins/Steerline/CalibrationFormSupport.h"

cSteerlineCalJDxx30TInterfaceDialog::cSteerlineCalJDxx30TInterfaceDialog(QWidget* parent, const char* name)
    : CSteeringDialog(parent, name)
{
    CalibrationForm::SetUp(this, "cSteerlineCalJDxx30TInterfaceDialog", tr("JD Steering Interface Calibration"));
}
