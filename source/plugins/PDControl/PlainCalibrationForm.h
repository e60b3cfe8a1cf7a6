#ifndef PLUGINS_PDCONTROL_PLAINCALIBRATIONFORM_H
#define PLUGINS_PDCONTROL_PLAINCALIBRATIONFORM_H

// A channel calibration form with a heading, the channel's title, the
// master's steps in its instructions and OK: what the seed channel test and
// the spreader constant calibration show until their own runs are built.

#include "plugins/PDControl/BaseCalibrationDialog.h"

class QLabel;

class CPlainCalibrationForm : public CBaseCalibrationDialog
{
public:
    CPlainCalibrationForm(QWidget* parent, const char* name, bool modal, const QString& title);
    ~CPlainCalibrationForm() override;

    void SetChannel(int channel) override;
    void ShowStatus(const QString& text) override;

private:
    QLabel* m_pDescription = nullptr;
    QLabel* m_pInstructions = nullptr;
};

#endif
