#ifndef PLUGINS_PDCONTROL_FILLDISKDIALOG_H
#define PLUGINS_PDCONTROL_FILLDISKDIALOG_H

// The fill-disk form: the product-control manager reports the fill's
// progress to the form that registered with it, and the product-control
// plugin hands the master's events to it, which follow the calibration
// step flow. For now the least of the form: the registration, its end and
// the status line. Its page and the wait for the master switch come with
// the calibration forms.

#include "plugins/PDControl/BaseCalibrationDialog.h"

class CKelto;
class QLabel;

class CFillDiskDialog : public CBaseCalibrationDialog
{
public:
    CFillDiskDialog(QWidget* parent, const char* name);
    // Leaves the manager first: it never keeps a form that is gone.
    ~CFillDiskDialog() override;

    // Starts the fill of a channel (0..3; -1 all channels) with this form to
    // report to. False while the master switch is on: the fill must wait
    // for it to be turned off, and nothing is sent.
    bool Prepare(CKelto& kelto, int channel);
    // Another step of the fill (the master reported one finished).
    void NextStep();
    // Stops the fill and leaves the manager.
    void Finish();
    CKelto* Manager() const { return m_pKelto; }

    void StopCalibration() override { Finish(); }
    void ShowStatus(const QString& text) override;
    QLabel* StatusLabel() const { return m_pStatus; }

private:
    CKelto* m_pKelto = nullptr;
    QLabel* m_pStatus;
};

#endif
