#ifndef RATECONTROL_NALVETESTDIALOG_H
#define RATECONTROL_NALVETESTDIALOG_H

// "Swiftarm Diagnostics": the boom controller's link, version, flow and
// pressure, rates, mode, tank and speed, with hand control of the speed,
// the target, the tank and ten section buttons while no field is open
// (the form then steps the driver itself every 100 ms). With a field open,
// or without a driver, it only watches. "View Error Log" shows the
// controller's fault log (NalveErrorHistory).

#include "core/GUI/BaseDialog.h"

#include <QTime>
#include <QTimer>

class CImplement;
class CLineEditX;
class CSectionStatusBar;
class CSectionStatusEvent;
class CVRNalve;
class QDial;
class QLabel;
class QListWidget;
class QPushButton;

class CNalveTestDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 100;
    static constexpr int kButtons = 10;
    static constexpr int kErrorHoldMs = 10000;
    static constexpr int kShortErrorHoldMs = 2000;
    static constexpr int kShortHoldError = 70;

    explicit CNalveTestDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CNalveTestDialog() override;

    bool IsReadOnly() const { return m_readOnly; }
    QPushButton* GetSectionButton(int i) const { return (i >= 0 && i < kButtons) ? m_sectionButtons[i] : nullptr; }
    CSectionStatusBar* GetSectionBar() const { return m_sectionBar; }
    CLineEditX* GetTankField() const { return m_tank; }
    CLineEditX* GetSpeedField() const { return m_speed; }
    CLineEditX* GetTargetField() const { return m_target; }
    int SectionMask() const;

public slots:
    void setVRController(CVRNalve* pNalve, bool boFieldOpened);
    void setImplement(CImplement* pImplement);
    void onDoneClick();
    void onTankVolumeEdit();
    void onRateEdit();
    void onSpeedEdit();
    void onRateIncrement();
    void onRateDecrement();
    void onSpeedIncrement();
    void onSpeedDecrement();
    void onViewFaultLogClick();
    void onRefilTank();
    void onSectionEdit();
    void onTimerTick();
    void setSwitchIndicators(CSectionStatusEvent* status);
    void languageChange();

public:
    // The tick's timer (100 ms while a driver is set).
    QTimer* GetTimer() { return &m_timer; }

protected:
    bool event(QEvent* e) override;

private:
    void init();
    double SpeedStep() const;
    void SendSpeed(double kph);

    CVRNalve* m_nalve = nullptr;
    CImplement* m_implement = nullptr;
    bool m_readOnly = true;
    bool m_metric = true;
    QTime m_statusHoldUntil;
    QTimer m_timer;
    CSectionStatusBar* m_sectionBar = nullptr;
    CLineEditX* m_tank = nullptr;
    CLineEditX* m_speed = nullptr;
    CLineEditX* m_target = nullptr;

    QPushButton* doneButton;
    QPushButton* viewFaultLogButton;
    QPushButton* m_sectionButtons[kButtons];
    QPushButton* targetRateIncrement;
    QPushButton* targetRateDecrement;
    QPushButton* speedIncrement;
    QPushButton* speedDecrement;
    QPushButton* refilTank;
    QDial* flowDial;
    QDial* pressureDial;
    QLabel* flowLabel;
    QLabel* pressureLabel;
    QLabel* statusLabel;
    QLabel* status;
    QLabel* versionLabel;
    QLabel* version;
    QLabel* tankVolumeLabel;
    QLabel* targetRateLabel;
    QLabel* speedLabel;
    QLabel* appliedRateLabel;
    QLabel* appliedRate;
    QLabel* modeLabel;
    QLabel* nalveMode;
    QWidget* tankVolume;
    QWidget* targetRate;
    QWidget* speed;
};

// "Swiftarm Error History": the controller's fault log, oldest first.
class NalveErrorHistory : public CBaseDialog
{
    Q_OBJECT

public:
    explicit NalveErrorHistory(QWidget* parent = nullptr, const char* name = nullptr);
    QListWidget* GetList() const { return errorHistoryList; }

public slots:
    void onDoneClick();
    void languageChange();

private:
    void init();
    QListWidget* errorHistoryList;
    QPushButton* doneButton;
};

#endif
