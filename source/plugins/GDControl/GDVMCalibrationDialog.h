#ifndef PLUGINS_GDCONTROL_GDVMCALIBRATIONDIALOG_H
#define PLUGINS_GDCONTROL_GDVMCALIBRATIONDIALOG_H

// The valve-module calibration form: runs the blade controller's automatic
// calibration on a 10 ms timer with its progress and status, and lets the
// operator set the raise and lower valve gains, the dead band and the
// default valve table. The controller and the node stay the opener's.

#include "core/GUI/BaseDialog.h"

#include <QTimer>

class CGDController;
class CLineEditX;
class ConfigItem;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CGDVMCalibrationDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CGDVMCalibrationDialog(QWidget* parent = nullptr, const char* name = "CGDVMCalibrationDialog");
    // A form closed any other way than OK or Cancel still ends the
    // controller's calibration mode.
    ~CGDVMCalibrationDialog() override;

    // Binds the form and puts the controller into calibration mode; false
    // (and nothing started) without a controller or a node.
    bool setGDController(CGDController* controller, ConfigItem* config);
    void LoadSettings();
    void SaveSettings();

    bool IsRunning() const { return m_running; }
    const QTimer& GetTimer() const { return m_timer; }

    // The warning box shown when no valve module is on the bus.
    static constexpr int kBoxNoValveModule = 57409;
    static constexpr int kTickMs = 10;
    // The gains are shown as percent of half the stored value.
    static constexpr double kGainScale = 50.0;

public slots:
    void onTimerTick();
    void onStartStopCal();
    void onDoneClick();
    void onCancelClick();
    void onSetDefaultValveTable();
    void languageChange();

private:
    void EndCalibration();

    CGDController* m_controller = nullptr;
    ConfigItem* m_config = nullptr;
    bool m_running = false;
    bool m_calibrating = false;
    QTimer m_timer;
    QGroupBox* groupBox1;
    QPushButton* StartStopCal;
    QLabel* statusLabel;
    QLabel* status;
    QProgressBar* progressBarCal;
    QGroupBox* groupBox2;
    QLabel* textLabel1;
    QLabel* textLabel1_2;
    QLabel* textLabel1_3;
    QLabel* textLabel1_3_2;
    QLineEdit* Pgainraise;
    QLineEdit* PgainLower;
    QLineEdit* Deadzone;
    QPushButton* setDefaultValveTableButton;
    QPushButton* doneButton;
    QPushButton* cancelButton;
    CLineEditX* m_pGainRaise;
    CLineEditX* m_pGainLower;
    CLineEditX* m_pDeadBand;
};

#endif
