#include "plugins/PDControl/SpreaderConstantCalibrationDialog.h"

#include <QCoreApplication>

CSpreaderConstantCalibrationDialog::CSpreaderConstantCalibrationDialog(QWidget* parent, const char* name, bool modal)
    : CPlainCalibrationForm(parent, name ? name : "CSpreaderConstantCalibrationDialog", modal,
                            QCoreApplication::translate("CSpreaderConstantCalibrationDialog", "Spreader Constant Calibration"))
{
}
