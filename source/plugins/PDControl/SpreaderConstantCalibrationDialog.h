#ifndef PLUGINS_PDCONTROL_SPREADERCONSTANTCALIBRATIONDIALOG_H
#define PLUGINS_PDCONTROL_SPREADERCONSTANTCALIBRATIONDIALOG_H

// The spreader constant calibration of a granular channel, opened from the
// calibration menu; its catch test comes with the spreader work.

#include "plugins/PDControl/PlainCalibrationForm.h"

class CSpreaderConstantCalibrationDialog : public CPlainCalibrationForm
{
    Q_OBJECT

public:
    explicit CSpreaderConstantCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);
};

#endif
