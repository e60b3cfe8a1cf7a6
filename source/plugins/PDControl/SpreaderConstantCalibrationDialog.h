#ifndef PLUGINS_PDCONTROL_SPREADERCONSTANTCALIBRATIONDIALOG_H
#define PLUGINS_PDCONTROL_SPREADERCONSTANTCALIBRATIONDIALOG_H

// The spreader constant calibration of a granular channel, opened from the
// calibration menu. For now the form shows its channel and the master's
// steps and ends with OK; the catch test itself comes with the spreader work.

#include "plugins/PDControl/BaseCalibrationDialog.h"

class QLabel;

class CSpreaderConstantCalibrationDialog : public CBaseCalibrationDialog
{
    Q_OBJECT

public:
    explicit CSpreaderConstantCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);
    ~CSpreaderConstantCalibrationDialog() override;

    void SetChannel(int channel) override;
    void ShowStatus(const QString& text) override;

private:
    QLabel* m_pDescription = nullptr;
    QLabel* m_pInstructions = nullptr;
};

#endif
