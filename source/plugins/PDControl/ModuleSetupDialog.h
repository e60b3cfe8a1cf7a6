#ifndef PLUGINS_PDCONTROL_MODULESETUPDIALOG_H
#define PLUGINS_PDCONTROL_MODULESETUPDIALOG_H

// The module setup form: the current working set's modules as the master
// orders them, each with its type, serial number and live status, and the
// counts per module that the master cannot detect itself (row sensors,
// hoppers, RPM and pressure sensors, outputs, the accessory sensor). Auto
// Config asks the master to detect its modules, Check Setup to check the
// stored setup; Reset Master clears the master's stored settings; the
// arrows move a module within the master's order. The detected modules reach
// the settings through the plugin; the hub then hands the form the manager
// and the plugin node again, which shows the new list.
//
// One timer drives the form: the list and the statuses refresh every 3 s
// (first after 250 ms), and the sequences (auto-config, check setup, a move,
// a master reset) wait on it.

#include "core/GUI/BaseDialog.h"

class CKelto;
class CNumberEdit;
class ConfigItem;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTimer;

class ModuleSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    // The master is asked for a full detection with this code.
    static constexpr int kAutoConfigMode = 1000;
    // Without a result the list is rebuilt from the settings after this.
    static constexpr int kAutoConfigWaitMs = 45000;
    static constexpr int kCheckSetupWaitMs = 8000;
    static constexpr int kFirstRefreshMs = 250;
    static constexpr int kRefreshMs = 3000;
    static constexpr int kResetWatchMs = 1000;
    static constexpr int kResetWatchTicks = 60;
    // The three steps of a module move.
    static constexpr int kMoveStartMs = 100;
    static constexpr int kMoveSettleMs = 800;
    static constexpr int kMoveReadMs = 600;

    explicit ModuleSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~ModuleSetupDialog() override;

    bool IsAutoConfiguring() const { return m_autoConfiguring; }
    bool IsListBusy() const { return m_listBusy; }
    int CurrentIndex() const { return m_currentIndex; }
    QTimer* Timer() const { return m_pTimer; }
    // The list text of a module type (without serial and status).
    static QString ModuleTypeText(int type, int masterModel, int address);
    // The sections per switch of t sections shared by n switches.
    static QString DistributionText(int total, int switches);
    // The link-failure text shown when an auto-config brings no result.
    static QString LinkFailureText();

public slots:
    void setKelto(CKelto* kelto);
    // The plugin node; the list is rebuilt on the next timer expiry.
    void setConfig(ConfigItem* pluginNode);
    void onModuleSelect(QListWidgetItem* entry);
    void saveCurrentModule();
    void onAutoConfigClick();
    void onMoveUpClick();
    void onMoveDownClick();
    void onOkClick();
    void onRowCountEdit();
    void onResetMasterClick();
    void onTimeout();
    void checkSetupButton_clicked();
    void languageChange();
    void updateMoveButtons();
    void setControlsEnabled(bool on);
    void setLimits();

    // Closing without OK (Escape) stops the reports all the same.
    void reject() override;

private:
    void init();
    void refreshList();
    void clearList();
    ConfigItem* currentModule() const;
    int pluginModel() const;
    void moveModule(int offset);
    void runMoveStep();
    void endResetWatch();
    void setRowPageEnabled(bool on);
    void setMoveArrowsEnabled(bool on);
    void startPeriodic(int ms);
    void startOnce(int ms);
    void closeVisit();
    QString progressText(const char* word) const;

    CKelto* m_pKelto = nullptr;
    ConfigItem* m_pPluginNode = nullptr;
    ConfigItem* m_pModulesNode = nullptr;
    int m_currentIndex = -1;
    QTimer* m_pTimer = nullptr;
    int m_ticks = 0;
    bool m_resetting = false;
    bool m_wsmtWentOffline = false;
    bool m_autoConfiguring = false;
    bool m_listBusy = false;
    bool m_checkingSetup = false;
    int m_moveStep = 0;
    // The manager was told that this form holds the modules open.
    bool m_setupOpenSent = false;
    // The 45 s wait of an auto-config runs (no result handed over yet).
    bool m_autoConfigWaiting = false;

    QListWidget* m_pList = nullptr;
    QPushButton* m_pMoveUp = nullptr;
    QPushButton* m_pMoveDown = nullptr;
    QPushButton* m_pAutoConfig = nullptr;
    QPushButton* m_pCheckSetup = nullptr;
    QPushButton* m_pResetMaster = nullptr;
    QLabel* m_pProgress = nullptr;
    QPushButton* m_pOk = nullptr;
    QStackedWidget* m_pSensorOptions = nullptr;
    QLabel* m_pLabelSensors = nullptr;
    CNumberEdit* m_pRowSensors = nullptr;
    QLabel* m_pLabelRows = nullptr;
    QLabel* m_pRowRange = nullptr;
    QLabel* m_pLabelSections = nullptr;
    CNumberEdit* m_pNumSections = nullptr;
    QLabel* m_pLabelOutputs = nullptr;
    QLabel* m_pOutputRange = nullptr;
    QLabel* m_pLabelActive = nullptr;
    QLabel* m_pLabelMaxSwitches = nullptr;
    QLabel* m_pLabelSwitches = nullptr;
    QLabel* m_pLabelNumSwitches = nullptr;
    QStackedWidget* m_pModelOptions = nullptr;
    QLabel* m_pAccessoryLabel = nullptr;
    QComboBox* m_pAccessorySensor = nullptr;
    QLabel* m_pHopperLabel = nullptr;
    CNumberEdit* m_pHopperSensors = nullptr;
    QLabel* m_pRpmLabel = nullptr;
    CNumberEdit* m_pRpmSensors = nullptr;
    QLabel* m_pPressureLabel = nullptr;
    CNumberEdit* m_pPressureSensors = nullptr;
    QLabel* m_pLiquidPressureLabel = nullptr;
    QLabel* m_pLiquidPressure = nullptr;
    QSlider* m_pSwitchThreshold = nullptr;
    QLabel* m_pThresholdLabel = nullptr;
};

#endif
