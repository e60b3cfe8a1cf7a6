#ifndef PLUGINS_PDCONTROL_FILLDISKDIALOG_H
#define PLUGINS_PDCONTROL_FILLDISKDIALOG_H

// "Fill Disk": the working-set master fills the seed disks of a channel (or
// of every channel sharing its material when virtual channels are on)
// before work. The operator raises the implement and presses Start; the
// form switches the channels on, sends the fill request and follows the
// master's status until it completes, a channel alarm, 30 seconds or Stop
// end it. However the fill ends (also OK, Escape or the form going away),
// the stop goes to the master and each channel is put back on or off as it
// was when the form was set up.
//
// The caller builds the form, calls SetChannel, shows it only when IsReady
// answers true (the master switch is off) and destroys it afterwards. The
// plugin hands the form the manager's events while it is registered with
// the manager (GUI thread).

#include "plugins/PDControl/BaseCalibrationDialog.h"

class CKelto;
class CMasterSwitchDialog;
class QLabel;
class QPushButton;
class QTimer;

class CFillDiskDialog : public CBaseCalibrationDialog
{
    Q_OBJECT

public:
    enum EState { eStateBuilt = 0, eStateReady = 1, eStateFilling = 2, eStateStopping = 3 };
    static constexpr int kChannels = 4;
    static constexpr qint64 kFillTimeoutMs = 30000;
    // How often the time-out is looked at (it is read from the form's clock).
    static constexpr int kTimeoutCheckMs = 250;
    static constexpr int kMasterSwitchCheckMs = 200;
    static constexpr int kStatusStarting = 0;
    static constexpr int kStatusRunning = 21;
    static constexpr int kStatusComplete = 22;

    explicit CFillDiskDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CFillDiskDialog() override;

    bool HandleEvent(QEvent* event) override;
    void SetChannel(int channel) override;
    int GetChannel() override { return m_channel; }
    bool IsReady() override;
    void ShowStatus(const QString& text) override;
    void ShowReady();

    int State() const { return m_state; }
    bool IsCombined() const { return m_combined; }
    // The sub-element the fill request goes to (0 for a combined fill).
    int SubElement() const { return m_combined ? 0 : m_channel + 1; }

public slots:
    void onStartStopClick();
    void onOKClick();
    void onTimeout();
    void onTimeoutCheckMasterSwitch();
    void languageChange();
    void reject() override;

private:
    void StartFill();
    // Ends a fill: the stop to the master, the channels back as they were.
    void StopFill();
    // Ends any fill and lets go of the manager (every way out of the form).
    void Leave();

    int m_state = eStateBuilt;
    int m_channel = 0;
    bool m_runningReported = false;
    // The set-up went through (the operator did not give up on the switch).
    bool m_channelSet = false;
    bool m_combined = false;
    bool m_selected[kChannels] = {false, false, false, false};
    bool m_savedOn[kChannels] = {true, true, true, true};
    qint64 m_fillStartMs = 0;
    QTimer* m_pTimeoutTimer = nullptr;
    QTimer* m_pMasterSwitchTimer = nullptr;
    CMasterSwitchDialog* m_pMasterSwitchDialog = nullptr;
    CKelto* m_pKelto = nullptr;

    QLabel* m_pIcon = nullptr;
    QLabel* m_pDescription = nullptr;
    QLabel* m_pCombined = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pInstructions = nullptr;
    QLabel* m_pCaution = nullptr;
    QPushButton* m_pStartStop = nullptr;
    QPushButton* m_pOk = nullptr;
};

#endif
