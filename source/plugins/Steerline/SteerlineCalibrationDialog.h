#ifndef PLUGINS_STEERLINE_STEERLINECALIBRATIONDIALOG_H
#define PLUGINS_STEERLINE_STEERLINECALIBRATIONDIALOG_H

// The "Vehicle Calibration" form: the hub from which the driver runs the
// calibrations of one steering controller, told by its purpose (1 the
// vehicle's controller, 4 the implement's). The steering plugins open it
// modally, centred on the main window, through Run. For now it names the
// controller it calibrates and closes with OK or Cancel; the calibration
// pages it leads to are added to it later.

#include "core/GUI/BaseDialog.h"

class QLabel;
class QPushButton;

class CSteerlineCalibrationDialog : public CBaseDialog
{
    Q_OBJECT

public:
    CSteerlineCalibrationDialog(QWidget* parent, int purpose);

    // 1 vehicle, 4 implement; any other value is taken as the vehicle's.
    void SetPurpose(int purpose);
    int GetPurpose() const { return m_nPurpose; }
    bool IsImplement() const;

    QPushButton* GetOKButton() const { return m_pOKButton; }
    QPushButton* GetCancelButton() const { return m_pCancelButton; }

    // Centres the form on the window (the root window when null, else the
    // screen).
    void CentreOn(QWidget* window);

    // Opens the form for the purpose modally, centred on the parent's window;
    // QDialog::Accepted or Rejected.
    static int Run(QWidget* parent, int purpose);

public slots:
    void onOKClick();
    void onCancelClick();

private:
    int m_nPurpose = 1;
    QLabel* m_pControllerLabel;
    QPushButton* m_pOKButton;
    QPushButton* m_pCancelButton;
};

#endif
