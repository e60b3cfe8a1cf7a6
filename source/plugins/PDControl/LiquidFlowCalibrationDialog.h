#ifndef PLUGINS_PDCONTROL_LIQUIDFLOWCALIBRATIONDIALOG_H
#define PLUGINS_PDCONTROL_LIQUIDFLOWCALIBRATIONDIALOG_H

// The catch test of a liquid channel: at a set calibration speed and flow
// the channel dispenses into a container until the operator turns the
// master switch off; the amount caught goes to the working-set master, which
// reports the new K-factor (flow-meter pulses per litre); Save stores it in
// the channel's settings, writes them to their file and sends it back.
//
// Save is offered only once the master has reported the K-factor computed
// from the amount just sent, and never for a K-factor of 0 or less. However
// the form ends a running test is stopped on the master, and a channel it
// switched on for the test is switched off again.

#include "plugins/PDControl/BaseCalibrationDialog.h"

class CKelto;
class CMasterSwitchDialog;
class CNumberEdit;
class QLabel;
class QPushButton;
class QStackedWidget;

class CLiquidFlowCalibrationDialog : public CBaseCalibrationDialog
{
    Q_OBJECT

public:
    static constexpr int kScreenMode = 4;
    static constexpr int kStateRunning = 21;

    explicit CLiquidFlowCalibrationDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);
    ~CLiquidFlowCalibrationDialog() override;

    bool HandleEvent(QEvent* event) override;
    void SetChannel(int channel) override;
    bool IsReady() override { return m_channelReady; }
    void StartCalibration() override;
    void StopCalibration() override;
    void CompleteCalibration() override;
    void FailCalibration() override;
    void CancelCalibration() override {}
    void ShowStatus(const QString& text) override;

    bool IsTesting() const { return m_running; }
    double NewKFactor() const { return m_newKFactor; }

public slots:
    void onStartClick();
    void onRestartClick();
    void onStopClick();
    void onOKClick();
    void onContinueClick();
    void onSaveClick();
    void onMasterButtonToggled(bool on);
    void onTargetGroundSpeedEdited();
    void onTargetFlowRateEdited();
    void languageChange();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // False when the operator gave up waiting for the master switch.
    bool WaitForMasterSwitchOff();
    void SetupChannel(int channel);
    void UpdateMasterButton();
    void OnChannelDetails(QEvent* event);
    void StopLeftTest();
    void SetInstructions(const QString& text);

    CKelto* m_pKelto = nullptr;
    bool m_channelReady = false;
    bool m_running = false;
    bool m_switchedChannelOn = false;
    // The amount went to the master; Save waits for its next report.
    bool m_awaitingKFactor = false;
    int m_resultReportsAtAmount = 0;
    double m_newKFactor = 0.0;
    CMasterSwitchDialog* m_pMasterSwitchDialog = nullptr;

    QLabel* m_pIcon = nullptr;
    QLabel* m_pDescription = nullptr;
    QLabel* m_pInstructions = nullptr;
    QLabel* m_pOldKCaption = nullptr;
    QLabel* m_pOldK = nullptr;
    QLabel* m_pPulsesCaption = nullptr;
    QLabel* m_pPulses = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pStop = nullptr;
    QPushButton* m_pRestart = nullptr;
    QPushButton* m_pMaster = nullptr;
    QPushButton* m_pOk = nullptr;
    QLabel* m_pCaution = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QWidget* m_pSettingsPage = nullptr;
    QWidget* m_pAmountPage = nullptr;
    QWidget* m_pSavePage = nullptr;
    QWidget* m_pBlankPage = nullptr;
    QLabel* m_pRateCaption = nullptr;
    QLabel* m_pRate = nullptr;
    QLabel* m_pSpeedCaption = nullptr;
    CNumberEdit* m_pSpeed = nullptr;
    QLabel* m_pFlowCaption = nullptr;
    CNumberEdit* m_pFlow = nullptr;
    QLabel* m_pAmountCaption = nullptr;
    CNumberEdit* m_pAmount = nullptr;
    QPushButton* m_pContinue = nullptr;
    QLabel* m_pNewKCaption = nullptr;
    QLabel* m_pNewK = nullptr;
    QPushButton* m_pSave = nullptr;
};

#endif
