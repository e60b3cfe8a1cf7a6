#ifndef PLUGINS_PDCONTROL_SEEDCHANNELTESTDIALOG_H
#define PLUGINS_PDCONTROL_SEEDCHANNELTESTDIALOG_H

// The seed channel test of a planter channel, opened from the calibration
// menu; its settings and run come with the seed-test work.

#include "plugins/PDControl/PlainCalibrationForm.h"

class CSeedChannelTestDialog : public CPlainCalibrationForm
{
    Q_OBJECT

public:
    explicit CSeedChannelTestDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);
};

#endif
