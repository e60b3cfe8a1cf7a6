#ifndef PLUGINS_PDCONTROL_SEEDCHANNELTESTDIALOG_H
#define PLUGINS_PDCONTROL_SEEDCHANNELTESTDIALOG_H

// The seed channel test of a planter channel, opened from the calibration
// menu. For now the form shows its channel and the master's steps and ends
// with OK; the test's own settings and run come with the seed-test work.

#include "plugins/PDControl/BaseCalibrationDialog.h"

class QLabel;

class CSeedChannelTestDialog : public CBaseCalibrationDialog
{
    Q_OBJECT

public:
    explicit CSeedChannelTestDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);
    ~CSeedChannelTestDialog() override;

    void SetChannel(int channel) override;
    void ShowStatus(const QString& text) override;

private:
    QLabel* m_pDescription = nullptr;
    QLabel* m_pInstructions = nullptr;
};

#endif
