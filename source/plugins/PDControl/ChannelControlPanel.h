#ifndef PLUGINS_PDCONTROL_CHANNELCONTROLPANEL_H
#define PLUGINS_PDCONTROL_CHANNELCONTROLPANEL_H

// The run-screen panel of one product channel: applied rate (or the
// channel's state in words), flow, total and product level; the target rate
// with increase, decrease and preset buttons; the channel's on button; and
// the disc-fill, tank-fill, NH3 tank pressure and flush functions.
//
// The owner binds it to the manager with SetChannel, feeds it the channel's
// status (SetFlow, SetTotal, SetLevel, SetChannelStatus, SetChannelStatus2,
// then SetAppliedRate) and passes it the manager's master-switch and flush
// events (HandleEvent). Commands go to the manager directly; the manager's
// commands take its mutex themselves. GUI thread only.

#include "utilities/Unit.h"

#include <QElapsedTimer>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class CKelto;
class CLabelTable;
class QEvent;
class QLabel;
class QPushButton;

class CChannelControlPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxPresets = 8;
    static constexpr double kMinimumStepPercent = 5.0;
    // The colours of the App Rate cell and the label column.
    static constexpr QRgb kValueColour = qRgb(204, 204, 153);
    static constexpr QRgb kFullOpenColour = qRgb(204, 102, 102);
    static constexpr QRgb kLabelColour = qRgb(153, 153, 102);
    // The highest tank pressure the keypad takes, kPa (150 psi).
    static constexpr double kMaxTankPressureKpa = 1034.21;

    explicit CChannelControlPanel(QWidget* parent = nullptr);
    ~CChannelControlPanel() override;

    void SetChannel(CKelto* manager, int channel);
    void SetAppliedRate(double rate);
    void SetFlow(double flow);
    void SetTotal(double total);
    void SetLevel(double level);
    void SetManualOutput(double value);
    // True when the word differs from the stored one.
    bool SetChannelStatus(int word);
    void SetChannelStatus2(int word);
    void SetTargetRate(double rate);
    // The manager's master-switch and flush-state events; others are left.
    virtual void HandleEvent(QEvent* event);
    virtual void UpdateFlushButtons();
    // The run state and the display units, set from outside without a signal.
    void SetChannelOn(bool on) { ApplyRunState(on); }
    void RefreshUnits() { SelectUnits(); }

    // For the owner and the tests.
    int GetChannel() const { return m_channel; }
    double GetTargetRate() const { return m_targetRate; }
    double GetRateStep() const { return m_rateStep; }
    double GetMinimumRate() const { return m_minimumRate; }
    double GetMaximumRate() const { return m_maximumRate; }
    const std::vector<double>& GetPresets() const { return m_presets; }
    int GetFlushState() const { return m_flushState; }
    bool IsFlushInUse() const { return m_flushInUse; }
    bool IsManual() const { return m_manual; }
    int GetManualSteps() const { return m_manualSteps; }
    const CUnit& GetRateDisplayUnit() const { return m_units[1]; }
    CLabelTable* GetInfoTable() const { return m_pInfoTable; }
    QLabel* GetTargetCaption() const { return m_pTargetCaption; }
    QLabel* GetTargetValue() const { return m_pTargetValue; }
    QPushButton* GetRunButton() const { return m_pRunButton; }
    QPushButton* GetPresetsButton() const { return m_pPresetsButton; }
    QPushButton* GetDiscFillButton() const { return m_pDiscFillButton; }
    QPushButton* GetTankPressureButton() const { return m_pTankPressureButton; }
    QPushButton* GetTankFillButton() const { return m_pTankFillButton; }
    QPushButton* GetFlushButton() const { return m_pFlushButton; }
    QPushButton* GetIncreaseButton() const { return m_pIncreaseButton; }
    QPushButton* GetDecreaseButton() const { return m_pDecreaseButton; }
    QPushButton* GetBackButton() const { return m_pBackButton; }
    // The text of an info-table value cell (0 App Rate .. 3 Level).
    QString GetCellText(int row) const;
    // A product level (in the base unit of its product type) as the Level
    // row shows it: in the display unit with one decimal and the unit's
    // name, "n/a" for the unset value.
    static QString LevelText(int productType, double level);

    // The material type whose channels fill their metering discs; the flush
    // button gives way to the disc-fill button on it.
    static bool IsDiscFillMaterial(int materialType);

    // The blink clock (milliseconds, monotonic); a steady clock when none.
    using Clock = std::function<qint64()>;
    void SetClock(Clock clock);

signals:
    void backClicked();
    void targetRateChange(int channel, double rate);
    void channelEnabled(int channel, bool on);

public slots:
    void onBackClick();
    void onRunToggle(bool on);
    void onTargetRateInc();
    void onTargetRateDec();
    void onPresetsClick();
    void onDiscFillClick();
    void onRefillTankFillClick();
    void onTankPressureClick();
    void onFlushEnableClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SelectUnits();
    void ApplyRunState(bool on);
    void ManualIncrease();
    void ManualDecrease();
    void UpdateBlink();
    qint64 NowMs() const;
    void SetCell(int row, const QString& text);
    void ShowSteps();
    int MaterialType() const;
    bool RunIsOn() const;
    QPushButton* MakeButton(const char* name, const QString& picture, int x, int y, int w, int h);

    CKelto* m_pManager = nullptr;
    int m_channel = 0;
    int m_productType = -1;
    int m_controlMode = 0;
    int m_manualKind = 0;
    bool m_manual = false;
    int m_manualSteps = 0;
    double m_manualOutput = 0.0;
    QPushButton* m_pRunButton;
    QPushButton* m_pBackButton;
    QPushButton* m_pIncreaseButton;
    QPushButton* m_pDecreaseButton;
    QPushButton* m_pDiscFillButton;
    QPushButton* m_pTankPressureButton;
    QPushButton* m_pPresetsButton;
    QPushButton* m_pTankFillButton;
    QPushButton* m_pFlushButton;
    CLabelTable* m_pInfoTable;
    QLabel* m_pTargetCaption;
    QLabel* m_pTargetValue;
    double m_targetRate = 0.0;
    double m_rateStep = 0.0;
    // Base and display unit of rate, flow, level and total.
    CUnit m_units[8] = {kUnitNone, kUnitNone, kUnitNone, kUnitNone, kUnitNone, kUnitNone, kUnitNone, kUnitNone};
    QString m_stateText;
    QString m_lastText;
    QElapsedTimer m_blinkClock;
    Clock m_clock;
    qint64 m_blinkStart = 0;
    std::vector<double> m_presets;
    double m_minimumRate = 0.0;
    double m_maximumRate = 0.0;
    int m_channelStatus = 0;
    int m_channelStatus2 = 0;
    CKelto* m_pShownManager = nullptr;
    bool m_masterOn = false;
    int m_flushState = 255;
    bool m_flushInUse = false;
};

#endif
