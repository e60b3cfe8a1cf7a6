#ifndef PLUGINS_PDCONTROL_SEEDCHANNELTESTDIALOG_H
#define PLUGINS_PDCONTROL_SEEDCHANNELTESTDIALOG_H

// The seed channel test of a planter channel, opened from the calibration
// menu: the working-set master turns the channel's seed meters for a chosen
// number of revolutions as if the vehicle drove at a chosen speed with a
// chosen target rate, and the form shows the seed count of one row while
// the operator checks the meters with the implement raised.
//
// The form only asks the manager to start and stop the test, keeps the test
// settings in the channel's configuration and shows what the master
// reports. However the form ends (OK, Escape, or being destroyed) a test it
// started is stopped, the reports it asked for are stopped, and a channel it
// switched on for the test is switched off again.

#include "plugins/PDControl/BaseCalibrationDialog.h"

class CKelto;
class CNumberEdit;
class QGroupBox;
class QLabel;
class QPushButton;

class CSeedChannelTestDialog : public CBaseCalibrationDialog
{
    Q_OBJECT

public:
    // The master's calibration state while the meters turn.
    static constexpr int kStateRunning = 21;
    static constexpr int kMinRevolutions = 1;
    static constexpr int kMaxRevolutions = 999;
    static constexpr int kDefaultRevolutions = 5;
    static constexpr double kMaxGroundSpeedKmh = 199.99;
    // 5 mph in km/h.
    static constexpr double kDefaultGroundSpeedKmh = 5.0 * 1.6093472186960724;
    static constexpr int kMaxRow = 148;
    static constexpr double kMinTargetRate = 1.0;   // kS/ha
    static constexpr double kMaxTargetRate = 999.0; // kS/ha
    // The row sensor kind that counts seeds.
    static constexpr int kPopulationSensor = 1;

    explicit CSeedChannelTestDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSeedChannelTestDialog() override;

    bool HandleEvent(QEvent* event) override;
    void SetChannel(int channel) override;
    void StartCalibration() override;
    void StopCalibration() override;
    void CompleteCalibration() override;
    void FailCalibration() override;
    void CancelCalibration() override;
    void ShowStatus(const QString& text) override;

    // A test was started here and not stopped (still set after it completed).
    bool IsTesting() const { return m_running; }
    int MonitoredRow() const { return m_monitoredRow; }

    // Escape: the test and the reports end as with OK.
    void reject() override;

public slots:
    void onStartClick();
    void onStopClick();
    void onOKClick();
    void onRowToMonitorChanged();
    void languageChange();

private:
    void init();
    void SetInstructions(const QString& text);
    // The channel goes back to off when the test switched it on.
    void RestoreChannelState();
    // Stops the channel's and the row's reports and the test on the manager
    // (once; OK does it again, as the operator asked for it).
    void EndTestAndReports();

    CKelto* m_pKelto = nullptr;
    bool m_running = false;
    int m_monitoredRow = 0;
    bool m_switchedChannelOn = false;
    // Reports or a test this form asked for are still to be stopped.
    bool m_endPending = false;

    QLabel* channelMaterialIcon = nullptr;
    QLabel* descriptionLabel = nullptr;
    QLabel* numRevsLabel = nullptr;
    CNumberEdit* numRevsEdit = nullptr;
    QLabel* groundSpeedLabel = nullptr;
    CNumberEdit* groundSpeedEdit = nullptr;
    QLabel* rowToMonitorLabel = nullptr;
    CNumberEdit* rowToMonitorEdit = nullptr;
    QLabel* targetRateLabel = nullptr;
    CNumberEdit* targetRateEdit = nullptr;
    QLabel* seedCountLabel = nullptr;
    QLabel* seedCountValue = nullptr;
    QLabel* seedCountUnavailableLabel = nullptr;
    QGroupBox* instructionsGroup = nullptr;
    QLabel* instructionsBodyLabel = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* okButton = nullptr;
};

#endif
