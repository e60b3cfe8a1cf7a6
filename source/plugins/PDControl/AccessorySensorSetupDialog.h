#ifndef PLUGINS_PDCONTROL_ACCESSORYSENSORSETUPDIALOG_H
#define PLUGINS_PDCONTROL_ACCESSORYSENSORSETUPDIALOG_H

// The settings of every sensor of the working-set master but the row seed
// sensors: hopper, RPM, pressure and liquid pressure sensors, the ground
// speed sources and the implement lift and master switches. A tree on the
// left lists what the master's modules say is fitted, grouped by kind; the
// page on the right shows the selected sensor. A sensor's page is written
// back when another is selected and on OK; no file is saved.

#include "core/GUI/BaseDialog.h"

#include <array>
#include <utility>

class CKelto;
class CLineEditX;
class CNumberEdit;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CAccessorySensorSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CAccessorySensorSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CAccessorySensorSetupDialog() override;

    // The sensor the next form opens on (kind, 0-based index).
    static void preselectSensor(int kind, int index);
    // The manager whose liquid pressure records tell whether a sensor answers
    // (none: the page cannot tell). Set before the form is built.
    static void setKelto(CKelto* kelto) { s_pKelto = kelto; }

    static QString liquidPressureRangeText(int range);
    int currentType() const { return m_currentType; }
    int currentIndex() const { return m_currentIndex; }

    void showSensorSettings(int kind, int index);
    void saveSensorSettings(int kind, int index);

public slots:
    void onOkClick();
    void onSelectSensor(QTreeWidgetItem* item);
    void onGroundSpeedSourceChange();
    void onLiquidPressureRangeChange(int item);
    void languageChange();

private:
    void init();
    void applyPreselection();
    void populateSensorList();
    void addSensorItems(int kind, const QString& group, const QString& item, int count);
    void showHopperSettings(int index);
    void showRpmSettings(int index);
    void showPressureSettings(int index);
    void showLiquidPressureSettings(int index);
    void showGroundSpeedSettings();
    void showExternalSwitchSettings(int index);
    void BuildSensorPages();
    void BuildSpeedAndSwitchPages();
    void StackGroundSpeedRows();
    QWidget* Page(const char* name, const char* headingName, QLabel*& heading);
    CLineEditX* Touch(QWidget* page, const char* placeholderName, int y, const char* prompt, int kind,
                      double lower, double upper);
    static QString GroupCaption(int kind);

    static CKelto* s_pKelto;

    int m_currentType = 0;
    int m_currentIndex = -1;

    QLabel* sensorListLabel = nullptr;
    QTreeWidget* sensorListView = nullptr;
    QStackedWidget* sensorConfigStack = nullptr;
    QPushButton* okButton = nullptr;

    QWidget* noSensorsPage = nullptr;
    QLabel* noSensorsLabel = nullptr;

    QWidget* hopperPage = nullptr;
    QLabel* hopperPageLabel = nullptr;
    QLabel* logicLevelLabel = nullptr;
    QComboBox* hopperLogicLevelComboBox = nullptr;
    QLabel* alarmDelayLabel = nullptr;
    CLineEditX* m_hopperAlarmDelay = nullptr;

    QWidget* rpmPage = nullptr;
    QLabel* rpmPageLabel = nullptr;
    CNumberEdit* rpmHighAlarmEdit = nullptr;
    CNumberEdit* rpmLowAlarmEdit = nullptr;
    CLineEditX* m_rpmHighAlarmDelay = nullptr;
    CLineEditX* m_rpmLowAlarmDelay = nullptr;
    CNumberEdit* rpmConstantEdit = nullptr;
    CLineEditX* m_rpmFilter = nullptr;
    QComboBox* rpmDisableOnLowAlarmComboBox = nullptr;

    QWidget* pressurePage = nullptr;
    QLabel* pressurePageLabel = nullptr;
    CLineEditX* m_pressureHighAlarm = nullptr;
    CLineEditX* m_pressureLowAlarm = nullptr;
    CLineEditX* m_pressureHighAlarmDelay = nullptr;
    CLineEditX* m_pressureLowAlarmDelay = nullptr;
    CLineEditX* m_pressureFilter = nullptr;

    QWidget* liquidPressurePage = nullptr;
    QLabel* liquidPressurePageLabel = nullptr;
    QLabel* liquidpressurePortNumber = nullptr;
    QLabel* sensorNotDetectedLabel = nullptr;
    QComboBox* liquidPressureRangeComboBox = nullptr;
    QWidget* m_liquidAlarmWidgets[8] = {};
    CNumberEdit* liquidPressureHighAlarmEdit = nullptr;
    CNumberEdit* liquidPressureLowAlarmEdit = nullptr;
    CNumberEdit* liquidPressureHighAlarmDelayEdit = nullptr;
    CNumberEdit* liquidPressureLowAlarmDelayEdit = nullptr;

    QWidget* groundSpeedPage = nullptr;
    QLabel* groundSpeedPageLabel = nullptr;
    QComboBox* groundSpeedSourceComboBoxPrimary = nullptr;
    QComboBox* groundSpeedSourceComboBoxSecond = nullptr;
    QLabel* groundSpeedBackupSourceLabel = nullptr;
    QLabel* primaryConstantLabel = nullptr;
    CNumberEdit* primaryConstantEdit = nullptr;
    QLabel* primaryManualSpeedLabel = nullptr;
    CNumberEdit* primaryManualSpeedEdit = nullptr;
    QLabel* secondaryConstantLabel = nullptr;
    CNumberEdit* secondaryConstantEdit = nullptr;
    QLabel* secondaryManualSpeedLabel = nullptr;
    CNumberEdit* secondaryManualSpeedEdit = nullptr;
    QLabel* groundSpeedShutOffSpeedLabel = nullptr;
    CNumberEdit* groundSpeedShutOffSpeedEdit = nullptr;
    QLabel* groundSpeedMinimumOverrideLabel = nullptr;
    CNumberEdit* groundSpeedMinimumOverrideEdit = nullptr;
    QLabel* groundSpeedMonitorAlarmDelay = nullptr;
    CNumberEdit* groundSpeedMonitorAlarmDelayEdit = nullptr;
    QLabel* prechargeSpeedLabel = nullptr;
    CNumberEdit* prechargeSpeedEdit = nullptr;
    QLabel* flushSpeedLabel = nullptr;
    CNumberEdit* flushSpeedEdit = nullptr;
    QFrame* groundSpeedSourceFrame = nullptr;
    // Caption and field of each ground speed row, in reading order: the
    // sources' rows, then the speed limits'.
    std::array<std::pair<QWidget*, QWidget*>, 6> m_groundSpeedSourceRows{};
    std::array<std::pair<QWidget*, QWidget*>, 5> m_groundSpeedLimitRows{};

    QWidget* externalSwitchesPage = nullptr;
    QLabel* externalSwitchPageLabel = nullptr;
    QLabel* textLabel1 = nullptr;
    QComboBox* switchSettingComboBox = nullptr;
    QLabel* labelImplSwitchLevel = nullptr;
    QComboBox* comboImplSwitchLevel = nullptr;
    QLabel* masterSwitchTimeoutLabel = nullptr;
    CNumberEdit* masterSwitchTimeoutEdit = nullptr;
    QLabel* masterConnectedLabel = nullptr;
};

#endif
