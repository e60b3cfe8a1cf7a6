#include "plugins/PDControl/AccessorySensorSetupDialog.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/PDSensor.h"
#include "plugins/PDControl/SetupFormParts.h"
#include "plugins/PDControl/SpeedSources.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/IdListItems.h"
#include "core/GUI/NumberEdit.h"
#include "core/Preferences/PreferenceAccess.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"
#include "utilities/Unit.h"

#include <QComboBox>
#include <QFrame>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <cmath>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CAccessorySensorSetupDialog", text);
}

// The sensor the next form opens on.
struct SPreselection
{
    int kind = 0;
    int index = 0;
    bool pending = false;
};
SPreselection g_preselection;

constexpr int kFieldX = 185;
constexpr int kFieldW = 170;
constexpr int kRowH = 30;
constexpr int kRowStep = 36;
constexpr int kSensorIndent = 12;    // of a sensor under its group in the list
constexpr int kSensorRowPixels = 14; // "Ground Speed Sensor 2" whole in the list's width
constexpr int kPrimarySources[] = {0, 2, 3, 4, 5};
constexpr int kBackupSources[] = {255, 0, 2, 3, 4};
constexpr int kRangeCodes[] = {0, 1, 2, 3, 253};
constexpr int kDisabledRangeItem = 4;
constexpr int kGpsSource = 5;
constexpr int kManualSource = 4;

QLabel* RowLabel(QWidget* page, const char* name, const QString& caption, int y)
{
    QLabel* label = setupform::Label(page, name, 0, y, kFieldX - 5, kRowH);
    label->setText(caption);
    return label;
}

CNumberEdit* RowNumber(QWidget* page, const char* name, int y, const QString& title, const CUnit& units,
                       double lower, double upper, int decimals = 2)
{
    CNumberEdit* field = setupform::Number(page, name, kFieldX, y, kFieldW, kRowH, title);
    field->SetUnits(units);
    field->SetRange(lower, upper);
    field->SetDecimals(decimals);
    return field;
}

QComboBox* RowCombo(QWidget* page, const char* name, int y, std::initializer_list<QString> items)
{
    auto* combo = new QComboBox(page);
    combo->setObjectName(name);
    combo->setGeometry(kFieldX, y, kFieldW, kRowH);
    for (const QString& item : items)
        combo->addItem(item);
    return combo;
}

void SelectText(QComboBox* combo, const QString& text)
{
    const int item = combo->findText(text);
    if (item >= 0)
        combo->setCurrentIndex(item);
}

} // namespace

CKelto* CAccessorySensorSetupDialog::s_pKelto = nullptr;

CAccessorySensorSetupDialog::CAccessorySensorSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CAccessorySensorSetupDialog", true)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight + 6;
    sensorListLabel = setupform::Label(this, "sensorListLabel", 10, top, 220, 28);
    sensorListLabel->setFont(kFontHelvetica16);
    sensorListView = new QTreeWidget(this);
    sensorListView->setObjectName("sensorListView");
    sensorListView->setGeometry(10, top + 30, 220, 340);
    sensorConfigStack = new QStackedWidget(this);
    sensorConfigStack->setObjectName("sensorConfigStack");
    sensorConfigStack->setGeometry(240, top, 390, 374);
    okButton = setupform::Button(this, "okButton", 510, 420, 120, 50);

    QLabel* heading = nullptr;
    noSensorsPage = Page("noSensorsPage", "noSensorsPageLabel", heading);
    heading->hide();
    noSensorsLabel = setupform::Label(noSensorsPage, "noSensorsLabel", 0, 60, 390, 40);
    BuildSensorPages();
    BuildSpeedAndSwitchPages();

    connect(okButton, &QPushButton::clicked, this, &CAccessorySensorSetupDialog::onOkClick);
    connect(sensorListView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { onSelectSensor(item); });
    connect(groundSpeedSourceComboBoxPrimary, QOverload<int>::of(&QComboBox::activated), this,
            &CAccessorySensorSetupDialog::onGroundSpeedSourceChange);
    connect(groundSpeedSourceComboBoxSecond, QOverload<int>::of(&QComboBox::activated), this,
            &CAccessorySensorSetupDialog::onGroundSpeedSourceChange);
    connect(liquidPressureRangeComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &CAccessorySensorSetupDialog::onLiquidPressureRangeChange);
    languageChange();
    init();
}

CAccessorySensorSetupDialog::~CAccessorySensorSetupDialog() = default;

QWidget* CAccessorySensorSetupDialog::Page(const char* name, const char* headingName, QLabel*& heading)
{
    auto* page = new QWidget(sensorConfigStack);
    page->setObjectName(name);
    heading = setupform::Label(page, headingName, 0, 0, 390, 30);
    heading->setFont(kFontHelvetica16);
    sensorConfigStack->addWidget(page);
    return page;
}

CLineEditX* CAccessorySensorSetupDialog::Touch(QWidget* page, const char* placeholderName, int y,
                                               const char* prompt, int kind, double lower, double upper)
{
    auto* placeholder = new QLineEdit(page);
    placeholder->setObjectName(placeholderName);
    placeholder->setGeometry(kFieldX, y, kFieldW, kRowH);
    const QByteArray title = Tr(prompt).toUtf8();
    auto* field = new CLineEditX(page, title.constData());
    field->Attach(placeholder, kind, 0, 2);
    field->SetDouble(0.0, 2);
    field->SetRange(lower, upper);
    return field;
}

void CAccessorySensorSetupDialog::BuildSensorPages()
{
    int y = 40;
    hopperPage = Page("hopperPage", "hopperPageLabel", hopperPageLabel);
    logicLevelLabel = RowLabel(hopperPage, "logicLevelLabel", Tr("Logic Level"), y);
    hopperLogicLevelComboBox = RowCombo(hopperPage, "hopperLogicLevelComboBox", y, {Tr("Active Low"), Tr("Active High")});
    alarmDelayLabel = RowLabel(hopperPage, "alarmDelayLabel", Tr("Alarm Delay"), y += kRowStep);
    m_hopperAlarmDelay = Touch(hopperPage, "hopperAlarmDelayEdit", y, "Enter alarm delay", eSeconds, 0.0, 25.0);

    y = 40;
    rpmPage = Page("rpmPage", "rpmPageLabel", rpmPageLabel);
    RowLabel(rpmPage, "rpmHighAlarmLabel", Tr("High Alarm"), y);
    rpmHighAlarmEdit = RowNumber(rpmPage, "rpmHighAlarmEdit", y, Tr("Enter high alarm level (in rpm)"),
                                 kUnitRevolutionsPerMinute, 0.0, 999999.9);
    RowLabel(rpmPage, "rpmLowAlarmLabel", Tr("Low Alarm"), y += kRowStep);
    rpmLowAlarmEdit = RowNumber(rpmPage, "rpmLowAlarmEdit", y, Tr("Enter low alarm level (in rpm)"),
                                kUnitRevolutionsPerMinute, 0.0, 999999.9);
    RowLabel(rpmPage, "rpmHighAlarmDelayLabel", Tr("High Alarm Delay"), y += kRowStep);
    m_rpmHighAlarmDelay = Touch(rpmPage, "rpmHighAlarmDelayEdit", y, "Enter high alarm delay", eSeconds, 0.0, 25.0);
    RowLabel(rpmPage, "rpmLowAlarmDelayLabel", Tr("Low Alarm Delay"), y += kRowStep);
    m_rpmLowAlarmDelay = Touch(rpmPage, "rpmLowAlarmDelayEdit", y, "Enter low alarm delay", eSeconds, 0.0, 25.0);
    RowLabel(rpmPage, "rpmConstantLabel", Tr("RPM Constant"), y += kRowStep);
    rpmConstantEdit = RowNumber(rpmPage, "rpmConstantEdit", y, Tr("Enter RPM constant (in pulses per revolution)"),
                                kUnitPulsesPerRevolution, 0.0, 9999.0);
    RowLabel(rpmPage, "rpmFilterLabel", Tr("RPM Filter"), y += kRowStep);
    m_rpmFilter = Touch(rpmPage, "rpmFilterEdit", y, "Enter RPM filter level", ePercent, 0.0, 99.9);
    RowLabel(rpmPage, "disableOnLowAlarmLabel", Tr("Disable on Low Alarm"), y += kRowStep);
    rpmDisableOnLowAlarmComboBox = RowCombo(rpmPage, "rpmDisableOnLowAlarmComboBox", y, {Tr("No"), Tr("Yes")});

    y = 40;
    pressurePage = Page("pressurePage", "pressurePageLabel", pressurePageLabel);
    RowLabel(pressurePage, "pressureHighAlarmLabel", Tr("High Alarm"), y);
    m_pressureHighAlarm = Touch(pressurePage, "pressureHighAlarmEdit", y, "Enter high alarm level", ePressure, 0.0, 99.9);
    RowLabel(pressurePage, "pressureLowAlarmLabel", Tr("Low Alarm"), y += kRowStep);
    m_pressureLowAlarm = Touch(pressurePage, "pressureLowAlarmEdit", y, "Enter low alarm level", ePressure, 0.0, 99.9);
    RowLabel(pressurePage, "pressureHighAlarmDelayLabel", Tr("High Alarm Delay"), y += kRowStep);
    m_pressureHighAlarmDelay =
        Touch(pressurePage, "pressureHighAlarmDelayEdit", y, "Enter high alarm delay", eSeconds, 0.0, 25.0);
    RowLabel(pressurePage, "pressureLowAlarmDelayLabel", Tr("Low Alarm Delay"), y += kRowStep);
    m_pressureLowAlarmDelay =
        Touch(pressurePage, "pressureLowAlarmDelayEdit", y, "Enter low alarm delay", eSeconds, 0.0, 25.0);
    RowLabel(pressurePage, "pressureFilter", Tr("Pressure Filter"), y += kRowStep);
    m_pressureFilter = Touch(pressurePage, "pressureFilterEdit", y, "Enter pressure filter level", ePercent, 0.0, 99.9);

    y = 40;
    liquidPressurePage = Page("liquidPressurePage", "liquidPressurePageLabel", liquidPressurePageLabel);
    RowLabel(liquidPressurePage, "liquidpressurePortLabel", Tr("Port"), y);
    liquidpressurePortNumber = setupform::Label(liquidPressurePage, "liquidpressurePortNumber", kFieldX, y, 55, kRowH);
    sensorNotDetectedLabel = setupform::Label(liquidPressurePage, "sensorNotDetectedLabel", kFieldX + 55, y, 150, kRowH);
    sensorNotDetectedLabel->setText(Tr("Sensor Not Detected"));
    RowLabel(liquidPressurePage, "liquidPressureRangeLabel", Tr("Range"), y += kRowStep);
    liquidPressureRangeComboBox = RowCombo(liquidPressurePage, "liquidPressureRangeComboBox", y, {});
    struct SRow
    {
        const char* label;
        const char* caption;
        const char* field;
        const char* title;
        CNumberEdit** edit;
        const CUnit* units;
        double upper;
    };
    const SRow rows[] = {
        {"liquidPressureHighAlarmLabel", "High Alarm", "liquidPressureHighAlarmEdit", "Enter high alarm level",
         &liquidPressureHighAlarmEdit, &kUnitKilopascals, 99990.0},
        {"liquidPressureLowAlarmLabel", "Low Alarm", "liquidPressureLowAlarmEdit", "Enter low alarm level",
         &liquidPressureLowAlarmEdit, &kUnitKilopascals, 99990.0},
        {"liquidPressureHighAlarmDelayLabel", "High Alarm Delay", "liquidPressureHighAlarmDelayEdit",
         "Enter high alarm delay", &liquidPressureHighAlarmDelayEdit, &kUnitSeconds, 25.0},
        {"liquidPressureLowAlarmDelayLabel", "Low Alarm Delay", "liquidPressureLowAlarmDelayEdit",
         "Enter low alarm delay", &liquidPressureLowAlarmDelayEdit, &kUnitSeconds, 25.0},
    };
    int w = 0;
    for (const SRow& row : rows) {
        y += kRowStep;
        m_liquidAlarmWidgets[w++] = RowLabel(liquidPressurePage, row.label, Tr(row.caption), y);
        *row.edit = RowNumber(liquidPressurePage, row.field, y, Tr(row.title), *row.units, 0.0, row.upper);
        m_liquidAlarmWidgets[w++] = *row.edit;
    }
}

void CAccessorySensorSetupDialog::BuildSpeedAndSwitchPages()
{
    // The rows are built in the order they read; the sources decide which
    // of them show, and StackGroundSpeedRows places those.
    int y = 40;
    groundSpeedPage = Page("groundSpeedPage", "groundSpeedPageLabel", groundSpeedPageLabel);
    groundSpeedSourceFrame = new QFrame(groundSpeedPage);
    groundSpeedSourceFrame->setObjectName("frame17");
    groundSpeedSourceFrame->lower();
    const QString speedTitle = Tr("Enter the ground speed constant");
    const QString manualTitle = Tr("Enter the manual ground speed");
    QLabel* sourceLabel = RowLabel(groundSpeedPage, "groundSpeedSourceLabel", Tr("Primary Source"), y);
    groundSpeedSourceComboBoxPrimary = RowCombo(groundSpeedPage, "groundSpeedSourceComboBoxPrimary", y, {});
    primaryConstantLabel = RowLabel(groundSpeedPage, "primaryConstantLabel", Tr("Speed Constant"), y);
    primaryConstantEdit =
        RowNumber(groundSpeedPage, "primaryConstantEdit", y, speedTitle, kUnitPulsesPer100Metres, 100.0, 25000.0, 0);
    primaryManualSpeedLabel = RowLabel(groundSpeedPage, "primaryManualSpeedLabel", Tr("Manual Speed"), y);
    primaryManualSpeedEdit =
        RowNumber(groundSpeedPage, "primaryManualSpeedEdit", y, manualTitle, kUnitKilometresPerHour, 0.0, 99.9);
    groundSpeedBackupSourceLabel = RowLabel(groundSpeedPage, "groundSpeedBackupSourceLabel", Tr("Backup Source"), y);
    groundSpeedSourceComboBoxSecond = RowCombo(groundSpeedPage, "groundSpeedSourceComboBoxSecond", y, {});
    secondaryConstantLabel = RowLabel(groundSpeedPage, "secondaryConstantLabel", Tr("Speed Constant"), y);
    secondaryConstantEdit =
        RowNumber(groundSpeedPage, "secondaryConstantEdit", y, speedTitle, kUnitPulsesPer100Metres, 100.0, 25000.0, 0);
    secondaryManualSpeedLabel = RowLabel(groundSpeedPage, "secondaryManualSpeedLabel", Tr("Manual Speed"), y);
    secondaryManualSpeedEdit =
        RowNumber(groundSpeedPage, "secondaryManualSpeedEdit", y, manualTitle, kUnitKilometresPerHour, 0.0, 99.9);
    groundSpeedShutOffSpeedLabel = RowLabel(groundSpeedPage, "groundSpeedShutOffSpeedLabel", Tr("Shut Off Speed"), y);
    groundSpeedShutOffSpeedEdit = RowNumber(groundSpeedPage, "groundSpeedShutOffSpeedEdit", y,
                                            Tr("Enter shut off speed"), kUnitKilometresPerHour, 0.01, 99.99);
    groundSpeedMinimumOverrideLabel =
        RowLabel(groundSpeedPage, "groundSpeedMinimumOverrideLabel", Tr("Minimum Override"), y);
    groundSpeedMinimumOverrideEdit = RowNumber(groundSpeedPage, "groundSpeedMinimumOverrideEdit", y,
                                               Tr("Enter minimum override speed"), kUnitKilometresPerHour, 0.0, 99.9);
    groundSpeedMonitorAlarmDelay = RowLabel(groundSpeedPage, "groundSpeedMonitorAlarmDelay", Tr("Alarm Delay"), y);
    groundSpeedMonitorAlarmDelayEdit = RowNumber(groundSpeedPage, "groundSpeedMonitorAlarmDelayEdit", y,
                                                 Tr("Enter monitor alarm delay"), kUnitSeconds, 0.0, 99.0);
    prechargeSpeedLabel = RowLabel(groundSpeedPage, "prechargeSpeedLabel", Tr("Precharge Speed"), y);
    prechargeSpeedEdit = RowNumber(groundSpeedPage, "prechargeSpeedEdit", y, Tr("Enter the precharge speed"),
                                   kUnitKilometresPerHour, 0.0, 99.9);
    flushSpeedLabel = RowLabel(groundSpeedPage, "flushSpeedLabel", Tr("Flush Speed"), y);
    flushSpeedEdit = RowNumber(groundSpeedPage, "flushSpeedEdit", y, Tr("Enter the flush speed"),
                               kUnitKilometresPerHour, 0.1, 99.9);
    m_groundSpeedSourceRows = {{
        {sourceLabel, groundSpeedSourceComboBoxPrimary},
        {primaryConstantLabel, primaryConstantEdit},
        {primaryManualSpeedLabel, primaryManualSpeedEdit},
        {groundSpeedBackupSourceLabel, groundSpeedSourceComboBoxSecond},
        {secondaryConstantLabel, secondaryConstantEdit},
        {secondaryManualSpeedLabel, secondaryManualSpeedEdit},
    }};
    m_groundSpeedLimitRows = {{
        {groundSpeedShutOffSpeedLabel, groundSpeedShutOffSpeedEdit},
        {groundSpeedMinimumOverrideLabel, groundSpeedMinimumOverrideEdit},
        {groundSpeedMonitorAlarmDelay, groundSpeedMonitorAlarmDelayEdit},
        {prechargeSpeedLabel, prechargeSpeedEdit},
        {flushSpeedLabel, flushSpeedEdit},
    }};

    y = 40;
    externalSwitchesPage = Page("externalSwitchesPage", "externalSwitchPageLabel", externalSwitchPageLabel);
    textLabel1 = RowLabel(externalSwitchesPage, "textLabel1", Tr("Switch Status"), y);
    switchSettingComboBox = RowCombo(externalSwitchesPage, "switchSettingComboBox", y, {});
    labelImplSwitchLevel = RowLabel(externalSwitchesPage, "labelImplSwitchLevel", Tr("Switch Level"), y += kRowStep);
    comboImplSwitchLevel =
        RowCombo(externalSwitchesPage, "comboImplSwitchLevel", y, {Tr("Active Low"), Tr("Active High")});
    masterSwitchTimeoutLabel = RowLabel(externalSwitchesPage, "masterSwitchTimeoutLabel", Tr("Timeout"), y += kRowStep);
    masterSwitchTimeoutEdit = RowNumber(externalSwitchesPage, "masterSwitchTimeoutEdit", y,
                                        Tr("Enter the master switch timeout"), kUnitSeconds, 5.0, 99.0);
    masterConnectedLabel = setupform::Label(externalSwitchesPage, "masterConnectedLabel", 0, y += kRowStep, 390, kRowH);
    masterConnectedLabel->setText(Tr("Must be connected"));
}

void CAccessorySensorSetupDialog::languageChange()
{
    setWindowTitle(Tr("Other Sensor Setup"));
    sensorListLabel->setText(Tr("Sensors"));
    okButton->setText(Tr("OK"));
    noSensorsLabel->setText(Tr("There are no sensors to configure"));
    hopperPageLabel->setText(Tr("Hopper Sensor Settings"));
    rpmPageLabel->setText(Tr("RPM Sensor Settings"));
    pressurePageLabel->setText(Tr("Pressure Sensor Settings"));
    liquidPressurePageLabel->setText(Tr("Liquid Pressure Sensor"));
    groundSpeedPageLabel->setText(Tr("Ground Speed Settings"));
    externalSwitchPageLabel->setText(Tr("External Switch Settings"));
}

void CAccessorySensorSetupDialog::preselectSensor(int kind, int index)
{
    g_preselection.kind = kind;
    g_preselection.index = index;
    g_preselection.pending = true;
}

QString CAccessorySensorSetupDialog::liquidPressureRangeText(int range)
{
    static const char* const kMetric[] = {"0 - 700 ", "0 - 1500 ", "0 - 2000 ", "0 - 4400 "};
    static const char* const kImperial[] = {"0 - 100 ", "0 - 225 ", "0 - 300 ", "0 - 650 "};
    const bool imperial = PreferenceAccess::UnitsSystem() != 0;
    if (range >= 0 && range <= 3)
        return imperial ? QLatin1String(kImperial[range]) + Tr("psi") : QLatin1String(kMetric[range]) + Tr("kPa");
    if (range == 253)
        return Tr("Disabled");
    CProgramLog::Log(eLogWarning, "Invalid liquid pressure sensor range type %d", range);
    return Tr("Invalid");
}

QString CAccessorySensorSetupDialog::GroupCaption(int kind)
{
    switch (kind) {
    case CPDSensor::eHopperLevel: return Tr("Hopper Sensors");
    case CPDSensor::eRpm: return Tr("RPM Sensors");
    case CPDSensor::ePressure: return Tr("Pressure Sensors");
    case CPDSensor::eGroundSpeed: return Tr("Ground Speed Sensors");
    case CPDSensor::eExternalSwitches: return Tr("External Switches");
    case CPDSensor::eLiquidPressure: return Tr("Liquid Pressure Sensors");
    default: return QString();
    }
}

void CAccessorySensorSetupDialog::init()
{
    SetTitle(Tr("Other Sensor Setup"));
    m_currentType = 0;
    m_currentIndex = -1;
    sensorListView->setHeaderHidden(true);
    sensorListView->setSortingEnabled(false);
    // Every sensor's whole name in the list's width: a narrow indent for the
    // sensors under their group, no sideways scrolling.
    sensorListView->setIndentation(kSensorIndent);
    sensorListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont rows = sensorListView->font();
    rows.setPixelSize(kSensorRowPixels);
    sensorListView->setFont(rows);
    sensorListView->setColumnWidth(0, sensorListView->viewport()->width());
    liquidpressurePortNumber->clear();
    liquidPressureRangeComboBox->setToolTip(Tr("Select the range of the sensor"));
    for (int code : kRangeCodes)
        liquidPressureRangeComboBox->addItem(liquidPressureRangeText(code));
    liquidPressureRangeComboBox->setCurrentIndex(0);

    for (int code : kPrimarySources)
        groundSpeedSourceComboBoxPrimary->addItem(SpeedSourceName(code));
    for (int code : kBackupSources)
        groundSpeedSourceComboBoxSecond->addItem(SpeedSourceName(code));
    groundSpeedSourceComboBoxPrimary->setCurrentIndex(0);
    groundSpeedSourceComboBoxSecond->setCurrentIndex(0);
    CKeltoConfig config;
    double timeoutLimit = 99.0;
    for (int channel = 0; channel < CKeltoConfig::kMaxChannels; ++channel) {
        if (config.GetChannelMaterialType(channel) == CMaterial::eAnhydrous) {
            timeoutLimit = 10.0;
            break;
        }
    }
    masterSwitchTimeoutEdit->SetRange(5.0, timeoutLimit);

    populateSensorList();
    if (g_preselection.pending) {
        g_preselection.pending = false;
        applyPreselection();
    }
}

void CAccessorySensorSetupDialog::addSensorItems(int kind, const QString& group, const QString& item, int count)
{
    const QIcon icon(CPDSensor::GetTypeIcon(kind));
    QTreeWidgetItem* groupItem = nullptr;
    for (int i = 0; i < sensorListView->topLevelItemCount() && !groupItem; ++i) {
        if (sensorListView->topLevelItem(i)->text(0) == group)
            groupItem = sensorListView->topLevelItem(i);
    }
    if (!groupItem) {
        auto* made = new CIdListViewItem(sensorListView, group, kind);
        // Groups stand in front of those added before them.
        sensorListView->takeTopLevelItem(sensorListView->indexOfTopLevelItem(made));
        sensorListView->insertTopLevelItem(0, made);
        made->setIcon(0, icon);
        made->setFlags(made->flags() & ~Qt::ItemIsSelectable);
        made->setExpanded(true);
        groupItem = made;
    }
    auto addChild = [groupItem, &icon](const QString& text, int id) {
        auto* child = new CIdListViewItem(groupItem, text, id);
        groupItem->removeChild(child);
        groupItem->insertChild(0, child);
        child->setIcon(0, icon);
    };
    if (group.startsWith(item)) {
        for (int n = count; n >= 1; --n)
            addChild(item + " " + QString::number(n), n - 1);
    } else {
        addChild(item, count - 1);
    }
}

void CAccessorySensorSetupDialog::populateSensorList()
{
    sensorListView->clear();
    sensorConfigStack->setCurrentWidget(noSensorsPage);
    CKeltoConfig config;
    ConfigItem* modules = config.GetModulesNode(false);
    const int count = modules ? modules->getChildCount() : 0;
    const int model = config.GetCurrentWSMTModel();
    for (int m = 0; m < count; ++m) {
        ConfigItem* module = modules->getChild(m);
        if (module->getInt("type", 255) != 0)
            continue;
        if (model != 8 && model != 10)
            addSensorItems(CPDSensor::eExternalSwitches, GroupCaption(CPDSensor::eExternalSwitches),
                           Tr("Implement Lift Switch"), 1);
        bool monitor = false;
        bool controlled = false;
        for (int channel = 0; channel < CKeltoConfig::kMaxChannels; ++channel) {
            if (config.IsChannelMonitorOnly(channel)) {
                monitor = true;
            } else {
                const int type = config.GetChannelProductType(channel);
                controlled = controlled || (type >= 0 && type <= 5);
            }
        }
        if (!monitor || controlled)
            addSensorItems(CPDSensor::eExternalSwitches, GroupCaption(CPDSensor::eExternalSwitches),
                           Tr("Master Switch"), 2);
        addSensorItems(CPDSensor::eGroundSpeed, GroupCaption(CPDSensor::eGroundSpeed), Tr("Ground Speed Sensor"), 1);
        addSensorItems(CPDSensor::ePressure, GroupCaption(CPDSensor::ePressure), Tr("Pressure Sensor"),
                       module->getInt("pressure_count", 0));
        addSensorItems(CPDSensor::eLiquidPressure, GroupCaption(CPDSensor::eLiquidPressure),
                       Tr("Liquid Pressure Sensor"), config.HasLiquidPressureInputs() ? 4 : 0);
        addSensorItems(CPDSensor::eRpm, GroupCaption(CPDSensor::eRpm), Tr("RPM Sensor"), module->getInt("rpm_count", 0));
        addSensorItems(CPDSensor::eHopperLevel, GroupCaption(CPDSensor::eHopperLevel), Tr("Hopper Sensor"),
                       module->getInt("hopper_count", 0));
    }
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < sensorListView->topLevelItemCount() && !first; ++i) {
        QTreeWidgetItem* group = sensorListView->topLevelItem(i);
        if (group->childCount() > 0)
            first = group->child(0);
    }
    if (first)
        sensorListView->setCurrentItem(first);
    else if (sensorListView->topLevelItemCount() > 0)
        sensorListView->setCurrentItem(sensorListView->topLevelItem(0));
}

void CAccessorySensorSetupDialog::applyPreselection()
{
    const QString caption = GroupCaption(g_preselection.kind);
    if (caption.isEmpty())
        return;
    for (int i = 0; i < sensorListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = sensorListView->topLevelItem(i);
        if (group->text(0) != caption)
            continue;
        if (group->childCount() == 0)
            return;
        const int index = g_preselection.index < group->childCount() ? g_preselection.index : 0;
        sensorListView->setCurrentItem(group->child(index));
        return;
    }
}

void CAccessorySensorSetupDialog::onSelectSensor(QTreeWidgetItem* item)
{
    if (m_currentIndex != -1)
        saveSensorSettings(m_currentType, m_currentIndex);
    auto* sensor = dynamic_cast<CIdListViewItem*>(item);
    auto* group = sensor ? dynamic_cast<CIdListViewItem*>(sensor->parent()) : nullptr;
    if (sensor && group) {
        m_currentIndex = sensor->GetId();
        m_currentType = group->GetId();
        showSensorSettings(m_currentType, m_currentIndex);
    } else {
        sensorConfigStack->setCurrentWidget(noSensorsPage);
        m_currentIndex = -1;
        m_currentType = 0;
    }
}

void CAccessorySensorSetupDialog::onOkClick()
{
    if (m_currentIndex != -1)
        saveSensorSettings(m_currentType, m_currentIndex);
    accept();
}

void CAccessorySensorSetupDialog::showSensorSettings(int kind, int index)
{
    switch (kind) {
    case CPDSensor::eHopperLevel: showHopperSettings(index); break;
    case CPDSensor::eRpm: showRpmSettings(index); break;
    case CPDSensor::ePressure: showPressureSettings(index); break;
    case CPDSensor::eGroundSpeed: showGroundSpeedSettings(); break;
    case CPDSensor::eExternalSwitches: showExternalSwitchSettings(index); break;
    case CPDSensor::eLiquidPressure: showLiquidPressureSettings(index); break;
    default: sensorConfigStack->setCurrentWidget(noSensorsPage); break;
    }
}

void CAccessorySensorSetupDialog::showHopperSettings(int index)
{
    ConfigItem* node = CKeltoConfig().GetHopperSensorNode(index);
    if (!node)
        return;
    hopperLogicLevelComboBox->setCurrentIndex(node->getInt("logicLevel", 0));
    m_hopperAlarmDelay->SetDouble(node->getDouble("alarmDelay", 0.0), 2);
    sensorConfigStack->setCurrentWidget(hopperPage);
}

void CAccessorySensorSetupDialog::showRpmSettings(int index)
{
    ConfigItem* node = CKeltoConfig().GetRPMSensorNode(index);
    if (!node)
        return;
    rpmHighAlarmEdit->SetValue(node->getDouble("highAlarm", 0.0));
    rpmLowAlarmEdit->SetValue(node->getDouble("lowAlarm", 0.0));
    m_rpmHighAlarmDelay->SetDouble(node->getDouble("highAlarmDelay", 0.0), 2);
    m_rpmLowAlarmDelay->SetDouble(node->getDouble("lowAlarmDelay", 0.0), 2);
    rpmConstantEdit->SetValue(node->getDouble("constant", 0.0));
    m_rpmFilter->SetDouble(node->getDouble("filter", 0.0), 2);
    rpmDisableOnLowAlarmComboBox->setCurrentIndex(node->getInt("disableOnLowAlarm", 0));
    sensorConfigStack->setCurrentWidget(rpmPage);
}

void CAccessorySensorSetupDialog::showPressureSettings(int index)
{
    ConfigItem* node = CKeltoConfig().GetPressureSensorNode(index);
    if (!node)
        return;
    m_pressureHighAlarm->SetDouble(node->getDouble("highAlarm", 0.0), 2);
    m_pressureLowAlarm->SetDouble(node->getDouble("lowAlarm", 0.0), 2);
    m_pressureHighAlarmDelay->SetDouble(node->getDouble("highAlarmDelay", 0.0), 2);
    m_pressureLowAlarmDelay->SetDouble(node->getDouble("lowAlarmDelay", 0.0), 2);
    m_pressureFilter->SetDouble(node->getDouble("filter", 0.0), 2);
    sensorConfigStack->setCurrentWidget(pressurePage);
}

void CAccessorySensorSetupDialog::showLiquidPressureSettings(int index)
{
    const SLiquidPressureSensorSettings s = CKeltoConfig().GetLiquidPressureSensorSettings(index);
    liquidpressurePortNumber->setText(QString::number(index + 1));
    liquidPressureHighAlarmEdit->SetValue(s.highAlarm);
    liquidPressureLowAlarmEdit->SetValue(s.lowAlarm);
    liquidPressureHighAlarmDelayEdit->SetValue(s.highAlarmDelay);
    liquidPressureLowAlarmDelayEdit->SetValue(s.lowAlarmDelay);
    liquidPressureRangeComboBox->setCurrentIndex(s.range >= 0 && s.range <= 3 ? s.range : kDisabledRangeItem);
    const bool absent = s_pKelto && index >= 0 && index < CKelto::kLiquidPressureSensorCount
                        && !s_pKelto->GetLiquidPressureSensor(index).IsPresent();
    sensorNotDetectedLabel->setVisible(absent);
    sensorConfigStack->setCurrentWidget(liquidPressurePage);
    onLiquidPressureRangeChange(liquidPressureRangeComboBox->currentIndex());
}

void CAccessorySensorSetupDialog::onLiquidPressureRangeChange(int item)
{
    for (QWidget* widget : m_liquidAlarmWidgets)
        widget->setVisible(item != kDisabledRangeItem);
}

void CAccessorySensorSetupDialog::showGroundSpeedSettings()
{
    const SGroundSpeedSettings s = CKeltoConfig().GetGroundSpeedSettings();
    SelectText(groundSpeedSourceComboBoxPrimary, SpeedSourceName(s.primary.speedSource));
    primaryConstantEdit->SetValue(s.primary.groundSpeedConstant);
    primaryManualSpeedEdit->SetValue(s.manualSpeed);
    SelectText(groundSpeedSourceComboBoxSecond, SpeedSourceName(s.secondary.speedSource));
    secondaryConstantEdit->SetValue(s.secondary.groundSpeedConstant);
    secondaryManualSpeedEdit->SetValue(s.manualSpeed);
    groundSpeedShutOffSpeedEdit->SetValue(s.shutOffSpeed);
    groundSpeedMinimumOverrideEdit->SetValue(s.minimumOverrideSpeed);
    groundSpeedMonitorAlarmDelayEdit->SetValue(s.monitorAlarmDelay);
    prechargeSpeedEdit->SetValue(s.prechargeSpeed);
    flushSpeedEdit->SetValue(s.flushSpeed);
    onGroundSpeedSourceChange();
    sensorConfigStack->setCurrentWidget(groundSpeedPage);
}

void CAccessorySensorSetupDialog::onGroundSpeedSourceChange()
{
    using setupform::ShowAll;
    ShowAll({primaryManualSpeedLabel, primaryManualSpeedEdit, secondaryManualSpeedLabel, secondaryManualSpeedEdit,
             primaryConstantLabel, primaryConstantEdit, secondaryConstantLabel, secondaryConstantEdit},
            false);
    bool sensorOrGps = false;
    const int primary = SpeedSourceCode(groundSpeedSourceComboBoxPrimary->currentText());
    if (primary != kGpsSource)
        SelectText(groundSpeedSourceComboBoxSecond, SpeedSourceName(kSpeedSourceNone));
    ShowAll({groundSpeedBackupSourceLabel, groundSpeedSourceComboBoxSecond}, primary == kGpsSource);
    if (primary == kManualSource)
        ShowAll({primaryManualSpeedLabel, primaryManualSpeedEdit}, true);
    if (IsSensorSpeedSource(primary))
        ShowAll({primaryConstantLabel, primaryConstantEdit}, true);
    sensorOrGps = IsSensorSpeedSource(primary) || primary == kGpsSource;
    const int backup = SpeedSourceCode(groundSpeedSourceComboBoxSecond->currentText());
    if (backup == kManualSource)
        ShowAll({secondaryManualSpeedLabel, secondaryManualSpeedEdit}, true);
    if (IsSensorSpeedSource(backup))
        ShowAll({secondaryConstantLabel, secondaryConstantEdit}, true);
    sensorOrGps = sensorOrGps || IsSensorSpeedSource(backup) || backup == kGpsSource;
    ShowAll({groundSpeedShutOffSpeedLabel, groundSpeedShutOffSpeedEdit, groundSpeedMinimumOverrideLabel,
             groundSpeedMinimumOverrideEdit, groundSpeedMonitorAlarmDelay, groundSpeedMonitorAlarmDelayEdit},
            sensorOrGps);
    ShowAll({prechargeSpeedLabel, prechargeSpeedEdit, flushSpeedLabel, flushSpeedEdit}, true);
    StackGroundSpeedRows();
}

void CAccessorySensorSetupDialog::StackGroundSpeedRows()
{
    // The shown rows one under the other at the other pages' step, with no
    // empty lines where the sources hide theirs; the source frame round the
    // shown source rows.
    constexpr int kTop = 40;
    const int below = setupform::StackShownRows(m_groundSpeedSourceRows, kTop, kRowStep);
    groundSpeedSourceFrame->setGeometry(0, kTop - 2, 390, below - kRowStep + kRowH - kTop + 4);
    setupform::StackShownRows(m_groundSpeedLimitRows, below, kRowStep);
}

void CAccessorySensorSetupDialog::showExternalSwitchSettings(int index)
{
    using setupform::ShowAll;
    sensorConfigStack->setCurrentWidget(externalSwitchesPage);
    switchSettingComboBox->clear();
    ShowAll({masterSwitchTimeoutLabel, masterSwitchTimeoutEdit, labelImplSwitchLevel, comboImplSwitchLevel,
             switchSettingComboBox, textLabel1, masterConnectedLabel},
            false);
    if (index == 0) {
        externalSwitchPageLabel->setText(Tr("Implement Lift Switch"));
        switchSettingComboBox->addItem(Tr("Disabled"));
        switchSettingComboBox->addItem(Tr("Enabled"));
        ShowAll({switchSettingComboBox, textLabel1, labelImplSwitchLevel, comboImplSwitchLevel}, true);
    } else if (index == 1) {
        externalSwitchPageLabel->setText(Tr("Master Switch"));
        ShowAll({masterSwitchTimeoutLabel, masterSwitchTimeoutEdit, masterConnectedLabel}, true);
        // In place of the lift switch's hidden rows: the timeout on the
        // page's first row, its note right under it.
        masterSwitchTimeoutLabel->move(masterSwitchTimeoutLabel->x(), textLabel1->y());
        masterSwitchTimeoutEdit->move(masterSwitchTimeoutEdit->x(), textLabel1->y());
        masterConnectedLabel->move(masterConnectedLabel->x(), labelImplSwitchLevel->y());
    } else {
        externalSwitchPageLabel->setText(Tr("External Switch Settings"));
    }
    int status = 0;
    double timeout = 10.0;
    int level = 1;
    if (ConfigItem* node = index == 0 || index == 1 ? CKeltoConfig().GetExternalSwitchNode(index) : nullptr) {
        status = node->getInt("switchStatus", 0);
        if (index == 1)
            timeout = node->getDouble("masterSwitchTimeout", 10.0);
        if (index == 0) {
            level = node->getInt("switchLogicLevel", 1);
            switchSettingComboBox->setCurrentIndex(status);
        }
    }
    if (index == 1)
        masterSwitchTimeoutEdit->SetValue(timeout);
    if (index == 0 && (level == 0 || level == 1))
        comboImplSwitchLevel->setCurrentIndex(level);
}

void CAccessorySensorSetupDialog::saveSensorSettings(int kind, int index)
{
    CKeltoConfig config;
    if (!config.GetSensorsNode(false))
        return;
    switch (kind) {
    case CPDSensor::eHopperLevel:
        if (ConfigItem* node = config.GetHopperSensorNode(index)) {
            node->setInt("logicLevel", hopperLogicLevelComboBox->currentIndex());
            node->setDouble("alarmDelay", m_hopperAlarmDelay->GetDouble());
        }
        break;
    case CPDSensor::eRpm:
        if (ConfigItem* node = config.GetRPMSensorNode(index)) {
            node->setDouble("highAlarm", rpmHighAlarmEdit->GetValue());
            node->setDouble("lowAlarm", rpmLowAlarmEdit->GetValue());
            node->setDouble("highAlarmDelay", m_rpmHighAlarmDelay->GetDouble());
            node->setDouble("lowAlarmDelay", m_rpmLowAlarmDelay->GetDouble());
            node->setDouble("constant", rpmConstantEdit->GetValue());
            node->setDouble("filter", m_rpmFilter->GetDouble());
            node->setInt("disableOnLowAlarm", rpmDisableOnLowAlarmComboBox->currentIndex());
        }
        break;
    case CPDSensor::ePressure:
        if (ConfigItem* node = config.GetPressureSensorNode(index)) {
            node->setDouble("highAlarm", m_pressureHighAlarm->GetDouble());
            node->setDouble("lowAlarm", m_pressureLowAlarm->GetDouble());
            node->setDouble("highAlarmDelay", m_pressureHighAlarmDelay->GetDouble());
            node->setDouble("lowAlarmDelay", m_pressureLowAlarmDelay->GetDouble());
            node->setDouble("filter", m_pressureFilter->GetDouble());
        }
        break;
    case CPDSensor::eLiquidPressure: {
        SLiquidPressureSensorSettings s = config.GetLiquidPressureSensorSettings(index);
        const int item = liquidPressureRangeComboBox->currentIndex();
        if (item > 3) {
            s.range = 253;
        } else {
            s.range = item;
            s.highAlarm = liquidPressureHighAlarmEdit->GetValue();
            s.lowAlarm = liquidPressureLowAlarmEdit->GetValue();
            s.highAlarmDelay = liquidPressureHighAlarmDelayEdit->GetValue();
            s.lowAlarmDelay = liquidPressureLowAlarmDelayEdit->GetValue();
        }
        config.SetLiquidPressureSensorSettings(index, s);
        break;
    }
    case CPDSensor::eGroundSpeed: {
        SGroundSpeedSettings s = config.GetGroundSpeedSettings();
        s.primary.speedSource = SpeedSourceCode(groundSpeedSourceComboBoxPrimary->currentText());
        s.secondary.speedSource = SpeedSourceCode(groundSpeedSourceComboBoxSecond->currentText());
        s.primary.groundSpeedConstant = static_cast<int>(std::floor(primaryConstantEdit->GetValue() + 0.5));
        s.secondary.groundSpeedConstant = static_cast<int>(std::floor(secondaryConstantEdit->GetValue() + 0.5));
        s.shutOffSpeed = groundSpeedShutOffSpeedEdit->GetValue();
        s.minimumOverrideSpeed = groundSpeedMinimumOverrideEdit->GetValue();
        s.monitorAlarmDelay = groundSpeedMonitorAlarmDelayEdit->GetValue();
        s.prechargeSpeed = prechargeSpeedEdit->GetValue();
        s.flushSpeed = flushSpeedEdit->GetValue();
        s.manualSpeed = s.secondary.speedSource == kManualSource ? secondaryManualSpeedEdit->GetValue()
                                                                 : primaryManualSpeedEdit->GetValue();
        config.SetGroundSpeedSettings(s);
        break;
    }
    case CPDSensor::eExternalSwitches: {
        ConfigItem* node = index == 0 || index == 1 ? config.GetExternalSwitchNode(index) : nullptr;
        if (!node)
            break;
        if (index == 1) {
            node->setInt("switchStatus", 1);
            node->setDouble("masterSwitchTimeout", masterSwitchTimeoutEdit->GetValue());
        } else {
            node->setInt("switchStatus", switchSettingComboBox->currentIndex());
            node->setInt("switchLogicLevel", comboImplSwitchLevel->currentIndex());
        }
        break;
    }
    default: break;
    }
}
