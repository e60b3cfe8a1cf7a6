#ifndef PLUGINS_PDCONTROL_KELTOVALVECALIBRATIONDIALOG_H
#define PLUGINS_PDCONTROL_KELTOVALVECALIBRATIONDIALOG_H

// The valve calibration of one product channel: the working-set master steps
// the channel's control valve through its own sequence while the form shows
// the valve's output. On granular and liquid channels the operator may first
// limit the valve's output; on anhydrous channels the run's highest rate and
// speed are set instead. "Parameters" opens the control-loop parameters once
// the master has reported them.
//
// However the form ends (OK, Escape, closing, being deleted) a run or the
// output-limit mode it started is stopped on the master, and a channel it
// switched on for the run is switched off again.

#include "plugins/PDControl/BaseCalibrationDialog.h"

class CKelto;
class CNumberEdit;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

class CKeltoValveCalibrationDialog : public CBaseCalibrationDialog
{
    Q_OBJECT

public:
    // Calibration values are polled for at this period until they arrive.
    static constexpr int kValuesPollMs = 250;

    explicit CKeltoValveCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);
    ~CKeltoValveCalibrationDialog() override;

    bool HandleEvent(QEvent* event) override;
    void SetChannel(int channel) override;
    void StartCalibration() override;
    void StopCalibration() override;
    void CompleteCalibration() override;
    void FailCalibration() override;
    void CancelCalibration() override;
    void ShowStatus(const QString& text) override;

    bool IsStarted() const { return m_started; }
    bool IsLimitSet() const { return m_limitSet; }
    QString InstructionText() const;

public slots:
    void onStartClick();
    void onStopClick();
    void onOKClick();
    void onMasterButtonToggled(bool isOn);
    void onLimitOutputClick();
    void onIncrementMaxPWMClick();
    void onDecrementMaxPWMClick();
    void onResetLimitClick();
    void onEditChannelParameters();
    void onTimeout();
    void languageChange();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnCalibrationStatus(QEvent* event);
    void OnChannelAlarm(QEvent* event);
    void OnGroundSpeed(QEvent* event);
    void OnSections();
    void UpdateMasterButton();
    void ShowPageForChannelType();
    void ShowLimitControls(bool show);
    // Ends a run or the output-limit mode; sendStop also stops every
    // channel's calibration on the master.
    void EndRun(bool sendStop);
    // A run left open when the form goes: stopped on the master.
    void StopLeftRun();
    int ChannelType() const;
    void SetInstructions(const QString& text);

    CKelto* m_pKelto = nullptr;
    bool m_started = false;
    bool m_limitAvailable = false;
    bool m_limitControlsShown = false;
    bool m_limitSet = false;
    // The channel was off before the run and switched on for it.
    bool m_switchedChannelOn = false;
    int m_lastSectionMask = static_cast<int>(0xDEADBEEF);
    QString m_savedInstructions = "~~~~~~~~";
    QTimer* m_timer = nullptr;

    QLabel* m_pIcon = nullptr;
    QLabel* m_pDescription = nullptr;
    QLabel* m_pInstructions = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pStop = nullptr;
    QPushButton* m_pMaster = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pParameters = nullptr;
    QPushButton* m_pLimitOutput = nullptr;
    QPushButton* m_pReset = nullptr;
    QPushButton* m_pIncrement = nullptr;
    QPushButton* m_pDecrement = nullptr;
    QLabel* m_pCaution = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QWidget* m_pStandardPage = nullptr;
    QWidget* m_pAnhydrousPage = nullptr;
    QLabel* m_pPwmCaption = nullptr;
    QLabel* m_pPwm = nullptr;
    QLabel* m_pFrequencyCaption = nullptr;
    QLabel* m_pFrequency = nullptr;
    QLabel* m_pRpmCaption = nullptr;
    QLabel* m_pRpm = nullptr;
    QLabel* m_pFlowCaption = nullptr;
    QLabel* m_pFlow = nullptr;
    QLabel* m_pMaxRateCaption = nullptr;
    CNumberEdit* m_pMaxRate = nullptr;
    QLabel* m_pMaxSpeedCaption = nullptr;
    CNumberEdit* m_pMaxSpeed = nullptr;
    QLabel* m_pSpeedCaption = nullptr;
    QLabel* m_pSpeed = nullptr;
    QLabel* m_pNh3FlowCaption = nullptr;
    QLabel* m_pNh3Flow = nullptr;
    QLabel* m_pNh3FrequencyCaption = nullptr;
    QLabel* m_pNh3Frequency = nullptr;
};

#endif
