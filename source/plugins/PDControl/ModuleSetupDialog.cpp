/*
 * Runs the form that lists the modules of the master and edits the selected one's counts in the
 * settings tree. m_currentIndex ties the edit fields to one stored module: onModuleSelect loads
 * the fields from it, and saveCurrentModule writes them back before the selection, the order or
 * the form goes away. A visit starts with setKelto, which turns the manager's reports on and
 * starts the timer, and ends in closeVisit. That single timer drives everything that takes time,
 * and onTimeout picks its meaning from the flags: reset watch, end of a setup check, a step of a
 * move, or a plain refresh of the list.
 */
#include "plugins/PDControl/ModuleSetupDialog.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoFormWidgets.h"
#include "plugins/PDControl/KeltoSetupDialog.h"

#include "core/GUI/MessageBox.h"
#include "core/GUI/NumberEdit.h"
#include "core/GUI/Pictures.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Looks the text up under one fixed context, so that the free functions here and the member
// functions share their translations. The lookup is made at each call, which is why languageChange
// has to set the labels again.
QString Tr(const char* text)
{
    return QCoreApplication::translate("ModuleSetupDialog", text);
}

// The pages of the two option stacks.
enum ESensorPage { eRowSensorPage = 0, eOutputPage = 1, eSwitchPage = 2, eNoSensorPage = 3 };
// The values are indexes into m_pModelOptions and hold only as long as the constructor adds the
// pages in this same order. A page inserted in between needs its number here too.
enum EModelPage { eAccessoryPage = 0, eSensorCountPage = 1, eNoModelPage = 2, eThresholdPage = 3 };
// The accessory sensor choices, in the order of the combo box.
enum EAccessory { eAccessoryDisabled = 0, eAccessoryRpm = 1, eAccessoryPressure = 2 };
// Statuses the master reports for a module.
constexpr int kStatusNoResponse = 255;
// The capacity kinds the master reports per module.
constexpr int kRowsKind = 0;
constexpr int kHoppersKind = 1;
constexpr int kRpmKind = 3;
constexpr int kPressureKind = 4;
constexpr int kClutchKind = 5;
constexpr int kBoomKind = 6;

// The "module" children of a modules node, in order.
std::vector<ConfigItem*> Modules(ConfigItem* modules)
{
    // The pointers belong to the settings tree; the vector is only a snapshot. A position in it is
    // the module index used throughout the form, so children with other names do not count. A null
    // node gives an empty vector, which callers rely on before the settings are set.
    std::vector<ConfigItem*> out;
    for (int c = 0; modules && c < modules->getChildCount(); ++c) {
        ConfigItem* child = modules->getChild(c);
        if (child && child->getName() == "module")
            out.push_back(child);
    }
    return out;
}

// The leaf that holds a module type's count of rows or outputs (null when
// the type has none).
const char* CountLeaf(int type)
{
    // onModuleSelect adds up this leaf over the modules before the selected one to number its rows
    // or outputs. Types 3, 4, 6 and 7 have no such count, and neither has a negative one. The
    // default type 255 falls under the last rule, where a missing leaf reads as 0.
    if (type >= 0 && type <= 2)
        return "row_count";
    if (type == 5)
        return "boom_sections";
    if (type > 7)
        return "clutch_outputs";
    return nullptr;
}

// Any value beyond the four known ones reads as no response, which covers kStatusNoResponse as
// well.
QString StatusWord(int status)
{
    switch (status) {
    case 0: return Tr("OK");
    case 1: return Tr("OFFLINE");
    case 2: return Tr("FAILED");
    case 3: return Tr("NOT INSTALLED");
    default: return Tr("NO RESPONSE");
    }
}

QString IconName(int type, int status)
{
    // Rows: master, member, switch box; columns: answering, offline, failed.
    // Whole names, so that every picture name stands in the code as it is.
    static const char* const kIcons[3][3] = {
        {"kelto_master_icon.png", "kelto_master_offline_icon.png", "kelto_master_failed_icon.png"},
        {"kelto_member_icon.png", "kelto_member_offline_icon.png", "kelto_member_failed_icon.png"},
        {"kelto_switch_box_icon.png", "kelto_switch_box_offline_icon.png", "kelto_switch_box_failed_icon.png"}};
    // Type 0 takes the first row, types 6 and 7 the third, and the remaining types the second. No
    // response shares the failed column with status 2: type 7 with status 255 gives row 2, column
    // 2, the failed switch box picture.
    const int row = type == 0 ? 0 : (type == 6 || type == 7 ? 2 : 1);
    const int column = status == 1 ? 1 : (status == 2 || status == kStatusNoResponse ? 2 : 0);
    return QString::fromLatin1(kIcons[row][column]);
}

} // namespace

// Builds the whole form at fixed positions. languageChange and init come last because they write
// into the widgets made here. The option pages are filled and switched later by onModuleSelect.
ModuleSetupDialog::ModuleSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "ModuleSetupDialog", true)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight + 8;

    m_pList = new QListWidget(this);
    m_pList->setObjectName("workingSetList");
    m_pList->setGeometry(10, top, 290, 372);
    m_pList->setIconSize(QSize(24, 24));
    m_pMoveUp = keltoforms::Make<QPushButton>(this, "moveUp", 308, top, 54, 54);
    m_pMoveDown = keltoforms::Make<QPushButton>(this, "moveDown", 308, top + 62, 54, 54);

    // Counts of the row sensors or outputs, or the switch distribution.
    m_pSensorOptions = new QStackedWidget(this);
    m_pSensorOptions->setObjectName("sensorOptions");
    m_pSensorOptions->setGeometry(370, top, 260, 104);
    auto* rowPage = new QWidget(m_pSensorOptions);
    m_pLabelSensors = keltoforms::Make<QLabel>(rowPage, "labelSensors", 0, 4, 140, 40);
    m_pRowSensors = keltoforms::MakeEdit(rowPage, "rowSensors", 150, 4, 100, 40);
    m_pLabelRows = keltoforms::Make<QLabel>(rowPage, "labelRows", 0, 56, 140, 40);
    m_pRowRange = keltoforms::Make<QLabel>(rowPage, "rowRange", 150, 56, 100, 40);
    auto* outputPage = new QWidget(m_pSensorOptions);
    m_pLabelSections = keltoforms::Make<QLabel>(outputPage, "labelSections", 0, 4, 140, 40);
    m_pNumSections = keltoforms::MakeEdit(outputPage, "numSections", 150, 4, 100, 40);
    m_pLabelOutputs = keltoforms::Make<QLabel>(outputPage, "labelRows_2", 0, 56, 140, 40);
    m_pOutputRange = keltoforms::Make<QLabel>(outputPage, "outputRange", 150, 56, 100, 40);
    auto* switchPage = new QWidget(m_pSensorOptions);
    m_pLabelActive = keltoforms::Make<QLabel>(switchPage, "labelActive", 0, 4, 140, 40);
    m_pLabelMaxSwitches = keltoforms::Make<QLabel>(switchPage, "labelMaxSwitches", 150, 4, 100, 40);
    m_pLabelSwitches = keltoforms::Make<QLabel>(switchPage, "labelSwitches", 0, 56, 100, 40);
    m_pLabelNumSwitches = keltoforms::Make<QLabel>(switchPage, "labelNumSwitches", 100, 56, 160, 40);
    // The order of these calls gives the pages their numbers in ESensorPage. The empty widget
    // added last is eNoSensorPage, shown when there is nothing to edit.
    m_pSensorOptions->addWidget(rowPage);
    m_pSensorOptions->addWidget(outputPage);
    m_pSensorOptions->addWidget(switchPage);
    m_pSensorOptions->addWidget(new QWidget(m_pSensorOptions));

    // What the master module's model adds.
    m_pModelOptions = new QStackedWidget(this);
    m_pModelOptions->setObjectName("modelSpecificOptions");
    m_pModelOptions->setGeometry(370, top + 110, 260, 150);
    auto* accessoryPage = new QWidget(m_pModelOptions);
    m_pAccessoryLabel = keltoforms::Make<QLabel>(accessoryPage, "textLabel1_2_3", 0, 4, 260, 30);
    m_pAccessorySensor = new QComboBox(accessoryPage);
    m_pAccessorySensor->setObjectName("accessorySensor");
    m_pAccessorySensor->setGeometry(0, 40, 250, 40);
    auto* countPage = new QWidget(m_pModelOptions);
    m_pHopperLabel = keltoforms::Make<QLabel>(countPage, "labelHopperSensors", 0, 2, 160, 34);
    m_pHopperSensors = keltoforms::MakeEdit(countPage, "hopperSensors", 180, 2, 70, 34);
    m_pRpmLabel = keltoforms::Make<QLabel>(countPage, "labelRpmSensors", 0, 39, 160, 34);
    m_pRpmSensors = keltoforms::MakeEdit(countPage, "rpmSensors", 180, 39, 70, 34);
    m_pPressureLabel = keltoforms::Make<QLabel>(countPage, "labelPressureSensors", 0, 76, 160, 34);
    m_pPressureSensors = keltoforms::MakeEdit(countPage, "pressureSensors", 180, 76, 70, 34);
    m_pLiquidPressureLabel = keltoforms::Make<QLabel>(countPage, "liquidPressureSensorsLabel", 0, 113, 176, 34);
    m_pLiquidPressure = keltoforms::Make<QLabel>(countPage, "liquidPressureSensors", 180, 113, 70, 34);
    m_pLiquidPressure->setAlignment(Qt::AlignCenter);
    auto* thresholdPage = new QWidget(m_pModelOptions);
    m_pThresholdLabel = keltoforms::Make<QLabel>(thresholdPage, "textLabel2_3", 0, 4, 260, 30);
    m_pSwitchThreshold = new QSlider(Qt::Horizontal, thresholdPage);
    m_pSwitchThreshold->setObjectName("switchThreshold");
    m_pSwitchThreshold->setGeometry(0, 40, 250, 40);
    m_pSwitchThreshold->setRange(1, 99);
    m_pSwitchThreshold->setValue(99);
    m_pModelOptions->addWidget(accessoryPage);
    m_pModelOptions->addWidget(countPage);
    // The empty page sits at position 2, before the threshold page, because eNoModelPage is 2.
    m_pModelOptions->addWidget(new QWidget(m_pModelOptions));
    m_pModelOptions->addWidget(thresholdPage);

    m_pProgress = keltoforms::Make<QLabel>(this, "resetMasterProgressLabel", 370, top + 266, 260, 110);
    m_pProgress->setWordWrap(true);
    m_pProgress->setAlignment(Qt::AlignCenter);

    const int bottom = 480 - 60;
    m_pAutoConfig = keltoforms::Make<QPushButton>(this, "autoConfigButton", 10, bottom, 140, 50);
    m_pCheckSetup = keltoforms::Make<QPushButton>(this, "checkSetupButton", 160, bottom, 140, 50);
    m_pResetMaster = keltoforms::Make<QPushButton>(this, "resetMasterbutton", 340, bottom, 140, 50);
    m_pOk = keltoforms::Make<QPushButton>(this, "okButton", 510, bottom, 120, 50);

    connect(m_pMoveUp, &QPushButton::clicked, this, &ModuleSetupDialog::onMoveUpClick);
    connect(m_pMoveDown, &QPushButton::clicked, this, &ModuleSetupDialog::onMoveDownClick);
    connect(m_pAutoConfig, &QPushButton::clicked, this, &ModuleSetupDialog::onAutoConfigClick);
    connect(m_pCheckSetup, &QPushButton::clicked, this, &ModuleSetupDialog::checkSetupButton_clicked);
    connect(m_pResetMaster, &QPushButton::clicked, this, &ModuleSetupDialog::onResetMasterClick);
    connect(m_pOk, &QPushButton::clicked, this, &ModuleSetupDialog::onOkClick);
    // The previous item is dropped on purpose: what has to be saved is found through
    // m_currentIndex, which still names the old module when the slot runs.
    connect(m_pList, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current, QListWidgetItem*) { onModuleSelect(current); });
    connect(m_pRowSensors, &CNumberEdit::valueChanged, this, &ModuleSetupDialog::onRowCountEdit);
    languageChange();
    init();
}

ModuleSetupDialog::~ModuleSetupDialog() = default;

// Puts the form into its idle state, with no module selected and no operation running. It starts
// no timer; that waits for setKelto.
void ModuleSetupDialog::init()
{
    SetTitle(Tr("Multi-Application Control Setup"));
    m_pPluginNode = CKeltoConfig().GetPluginNode();
    // Goes to -1 before the fields are zeroed below. Should a field signal its change,
    // onRowCountEdit then finds no module and the zeros reach no settings.
    m_currentIndex = -1;
    struct SField
    {
        CNumberEdit* edit;
        const char* title;
        int upper;
    };
    const SField fields[] = {
        {m_pRowSensors, "Enter number of row sensors", CKeltoModule::kMaxRows},
        {m_pHopperSensors, "Enter number of hoppers", 5},
        {m_pRpmSensors, "Enter number of RPM sensors", 3},
        {m_pPressureSensors, "Enter number of pressure sensors", 4},
    };
    // These are the widest ranges; setLimits narrows them for the selected module from what the
    // master reports.
    for (const SField& f : fields) {
        f.edit->SetKeypadTitle(Tr(f.title));
        f.edit->SetIntRange(0, f.upper);
        f.edit->SetInt(0);
    }
    m_pNumSections->SetIntRange(0, 24);
    m_pNumSections->SetInt(0);
    m_pMoveUp->setIcon(Pictures::Icon("up_arrow.png"));
    m_pMoveDown->setIcon(Pictures::Icon("down_arrow.png"));
    m_pMoveUp->setIconSize(QSize(40, 40));
    m_pMoveDown->setIconSize(QSize(40, 40));
    // Made once only. A second timer or a second connection would run onTimeout twice per interval
    // and count m_ticks too fast.
    if (!m_pTimer) {
        m_pTimer = new QTimer(this);
        connect(m_pTimer, &QTimer::timeout, this, &ModuleSetupDialog::onTimeout);
    }
    m_pProgress->hide();
    m_resetting = false;
    m_wsmtWentOffline = false;
    m_autoConfiguring = false;
    m_listBusy = false;
    m_checkingSetup = false;
    m_ticks = 0;
    m_moveStep = 0;
}

// Sets the texts that do not depend on the selected module. The two operation buttons keep their
// running text while their flag is set. The ranges and switch counts go back to placeholders until
// the next onModuleSelect fills them.
void ModuleSetupDialog::languageChange()
{
    setWindowTitle(Tr("Form1"));
    m_pAutoConfig->setText(m_autoConfiguring ? Tr("Configuring...") : Tr("Auto Config"));
    m_pCheckSetup->setText(m_checkingSetup ? Tr("Detecting...") : Tr("Check Setup"));
    m_pResetMaster->setText(Tr("Reset Master"));
    m_pProgress->setText(progressText("Busy"));
    m_pOk->setText(Tr("OK"));
    m_pLabelSensors->setText(Tr("Row Sensors"));
    m_pLabelRows->setText(Tr("Rows"));
    m_pRowRange->setText("-");
    m_pLabelSections->setText(Tr("Module Outputs"));
    m_pLabelOutputs->setText(Tr("Outputs"));
    m_pOutputRange->setText("-");
    m_pLabelActive->setText(Tr("Active Switches"));
    m_pLabelMaxSwitches->setText("#");
    m_pLabelSwitches->setText(Tr("Switches"));
    m_pLabelNumSwitches->setText("#");
    m_pAccessoryLabel->setText(Tr("Accessory Sensor"));
    // Clearing the combo box loses its index, so it is kept and set again. On the first call the
    // box is empty and gives -1, which becomes Disabled. The items must stay in the order of
    // EAccessory, since saveCurrentModule reads the bare index.
    const int accessory = m_pAccessorySensor->currentIndex();
    m_pAccessorySensor->clear();
    m_pAccessorySensor->addItem(Tr("Disabled"));
    m_pAccessorySensor->addItem(Tr("RPM Sensor"));
    m_pAccessorySensor->addItem(Tr("Pressure Sensor"));
    m_pAccessorySensor->setCurrentIndex(accessory < 0 ? eAccessoryDisabled : accessory);
    m_pHopperLabel->setText(Tr("Hopper Sensors"));
    m_pRpmLabel->setText(Tr("RPM Sensors"));
    m_pPressureLabel->setText(Tr("Pressure Sensors"));
    m_pLiquidPressureLabel->setText(Tr("Liquid Pressure Sensors"));
    m_pLiquidPressure->setText("0");
    m_pThresholdLabel->setText(Tr("Threshold"));
}

QString ModuleSetupDialog::progressText(const char* word) const
{
    return "<b>" + Tr(word) + "...</b>";
}

QString ModuleSetupDialog::LinkFailureText()
{
    return Tr("Unable to establish link to WSMT.") + "\n\n"
           + Tr("Please check that the cabling is connected properly and that there is power being supplied to "
                "the members.")
           + "\n\n" + Tr("It is also possible that incompatible modules and/or firmware are configured.");
}

// An unknown type shows the address instead of a name, so that several such modules can be told
// apart: address 7 gives "unknown (7)".
QString ModuleSetupDialog::ModuleTypeText(int type, int masterModel, int address)
{
    const QString name = CKelto::GetModuleShortName(type, masterModel);
    return name == "unknown" ? QString("unknown (%1)").arg(address) : name;
}

// Builds one digit per switch for how many sections it takes, and puts the switches with one more
// towards the middle. For 10 sections on 4 switches the loop ends with q = 2 and r = 2, so h = 2
// and the larger digits start at the second place: "2332".
QString ModuleSetupDialog::DistributionText(int total, int switches)
{
    if (switches < 1)
        return Tr("No output modules!");
    // q sections per switch, r switches with one more (negative when there
    // are fewer sections than switches: each of them gets one).
    int q = 0;
    int r = total;
    do {
        ++q;
        r -= switches;
    } while (r >= switches);
    // The number of switches without an extra section. Half of them, rounded up, come first, then
    // the r larger ones, then the rest. With 11 sections on 4 switches, r = 3 and h = 1, which
    // gives "2333".
    const int h = switches - r;
    QString text;
    for (int j = 1; j <= total; ++j) {
        if (r > 0 && j > (h + 1) / 2) {
            text += QString::number(q + 1);
            --r;
        } else {
            text += QString::number(q);
        }
        // With fewer sections than switches the loop ends by its own condition instead, and the
        // dashes below stand for the switches without a section: 3 sections on 5 switches give
        // "111--".
        if (j >= switches)
            break;
        if (j % 6 == 0)
            text += ' ';
    }
    while (text.size() < switches)
        text += '-';
    return text;
}

// 255 stands for a model not known. It matches no case in onModuleSelect, so the master then gets
// no model options.
int ModuleSetupDialog::pluginModel() const
{
    return m_pPluginNode ? m_pPluginNode->getInt("current_WSMT_model", 255) : 255;
}

// Resolves the index anew at each call instead of keeping a pointer, since modules can be moved or
// replaced between two calls. Null when nothing is selected or the index lies past the end.
ConfigItem* ModuleSetupDialog::currentModule() const
{
    if (m_currentIndex < 0)
        return nullptr;
    const std::vector<ConfigItem*> modules = Modules(m_pModulesNode);
    return m_currentIndex < static_cast<int>(modules.size()) ? modules[m_currentIndex] : nullptr;
}

// Both start functions use the same timer, and starting it again replaces the interval that was
// running. An operation that calls startOnce therefore halts the refreshes until someone calls
// startPeriodic.
void ModuleSetupDialog::startPeriodic(int ms)
{
    m_pTimer->setSingleShot(false);
    m_pTimer->start(ms);
}

void ModuleSetupDialog::startOnce(int ms)
{
    m_pTimer->setSingleShot(true);
    m_pTimer->start(ms);
}

void ModuleSetupDialog::clearList()
{
    // Emptying the list is no selection of a module.
    const bool busy = m_listBusy;
    m_listBusy = true;
    m_pList->clear();
    // The earlier value is put back rather than false, so that a call in the middle of a longer
    // busy phase does not end that phase.
    m_listBusy = busy;
}

void ModuleSetupDialog::setRowPageEnabled(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(m_pLabelSensors), static_cast<QWidget*>(m_pRowSensors),
                       static_cast<QWidget*>(m_pLabelRows), static_cast<QWidget*>(m_pRowRange)})
        w->setEnabled(on);
}

void ModuleSetupDialog::setMoveArrowsEnabled(bool on)
{
    m_pMoveUp->setEnabled(on);
    m_pMoveDown->setEnabled(on);
}

// Begins or ends the work with a manager. A null manager only stops the timer. Otherwise the
// reports are switched on, the modules node is fetched again and the fields stay disabled until
// the first refresh selects a module.
void ModuleSetupDialog::setKelto(CKelto* kelto)
{
    m_pKelto = kelto;
    m_setupOpenSent = false;
    if (!kelto) {
        // The manager is going: nothing more is asked of it.
        m_pTimer->stop();
        return;
    }
    m_resetting = false;
    m_wsmtWentOffline = false;
    // Handed over again: a running auto-config has its result.
    m_autoConfigWaiting = false;
    kelto->StartModuleStatusReporting();
    // The master's module reports now go into the stored modules.
    kelto->SetModuleSetupOpen(true);
    m_setupOpenSent = true;
    m_pModulesNode = CKeltoConfig().GetModulesNode(false);
    m_pAutoConfig->setEnabled(true);
    m_pCheckSetup->setEnabled(true);
    m_pAutoConfig->setText(Tr("Auto Config"));
    m_pCheckSetup->setText(Tr("Check Setup"));
    m_pProgress->hide();
    setRowPageEnabled(false);
    m_pModelOptions->setEnabled(false);
    setMoveArrowsEnabled(false);
    // Starting from 0 lets the first timeout count as tick 1, which makes onTimeout change over
    // from the short first interval to kRefreshMs.
    m_ticks = 0;
    startPeriodic(kFirstRefreshMs);
}

// Takes over another settings node without saving the fields. The list stays empty until the next
// refreshList.
void ModuleSetupDialog::setConfig(ConfigItem* pluginNode)
{
    m_pPluginNode = pluginNode;
    m_pModulesNode = CKeltoConfig().GetModulesNode(false);
    // The fields no longer hold a module of these settings: nothing of
    // them is saved into the new list.
    m_currentIndex = -1;
    clearList();
}

// Brings the list in line with the stored modules without rebuilding it, so that the periodic
// calls leave unchanged rows and the selection alone. It also ends the busy phases by clearing
// m_autoConfiguring and m_listBusy.
void ModuleSetupDialog::refreshList()
{
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const std::vector<ConfigItem*> modules = Modules(m_pModulesNode);
    const int model = pluginModel();
    const bool online = m_pKelto && m_pKelto->IsWSMTOnline();
    // A first filling is not counted as a change. Otherwise a list with a single module would look
    // like one where that module had just changed.
    const bool wasEmpty = m_pList->count() == 0;
    int changed = 0;
    int changedRow = -1;
    for (int i = 0; i < static_cast<int>(modules.size()); ++i) {
        ConfigItem* module = modules[i];
        const int type = module->getInt("type", 255);
        const int status = online ? m_pKelto->GetModuleStatus(i) : kStatusNoResponse;
        QString text = ModuleTypeText(type, model, module->getInt("address", 0)) + "  #"
                       + QString::number(module->getInt("serial", 0));
        // During the first four ticks a module that has not answered shows dots, as it may still
        // do so. From the fifth tick on it reads "[NO RESPONSE]".
        if (status == kStatusNoResponse && m_ticks <= 4)
            text += "...";
        else
            text += " [" + StatusWord(status) + "]";
        QListWidgetItem* item = wasEmpty ? nullptr : m_pList->item(i);
        // The status is part of the text, so equal texts mean that nothing shown has changed and
        // the icon can stay as well.
        if (item && item->text() == text)
            continue;
        const QIcon icon = Pictures::Icon(IconName(type, status));
        if (item) {
            item->setText(text);
            item->setIcon(icon);
            ++changed;
            changedRow = i;
        } else {
            m_pList->addItem(new QListWidgetItem(icon, text));
            if (!wasEmpty) {
                ++changed;
                changedRow = i;
            }
        }
    }
    // Modules gone from the settings leave the list.
    const bool busy = m_listBusy;
    // Taking out the current row makes the list choose another one. The flag keeps that signal
    // from reaching onModuleSelect as if a module had been picked.
    m_listBusy = true;
    while (m_pList->count() > static_cast<int>(modules.size()))
        delete m_pList->takeItem(m_pList->count() - 1);
    m_listBusy = busy;

    m_autoConfiguring = false;
    m_listBusy = false;
    // Exactly one changed row is selected, so the form jumps to the module that has just changed.
    // With none or several the selection stays at m_currentIndex, or goes to row 0 if that is out
    // of range. During a move nothing is selected here, as runMoveStep does it at the end.
    // Selecting the row that is already current sends no signal, so the fields keep what is being
    // typed.
    if (m_moveStep == 0 && m_pList->count() > 0) {
        int row = changed == 1 ? changedRow : m_currentIndex;
        if (row < 0 || row >= m_pList->count())
            row = 0;
        m_pList->setCurrentRow(row);
    }
    m_pOk->setEnabled(true);
}

// Saves the fields into the module they belong to, then loads them from the newly selected one and
// chooses the option pages by its type and, for the master, by its model.
void ModuleSetupDialog::onModuleSelect(QListWidgetItem* entry)
{
    if (m_listBusy || !entry)
        return;
    // Must run before m_currentIndex changes, or the old module's numbers would be written into
    // the new one. When the same module is selected again, as onRowCountEdit does, this is what
    // puts the edited count into the settings before the range is worked out from them.
    saveCurrentModule();
    const int index = m_pList->row(entry);
    const std::vector<ConfigItem*> modules = Modules(m_pModulesNode);
    if (index < 0 || index >= static_cast<int>(modules.size())) {
        CProgramLog::Log(eLogWarning, "Module setup: entry %d has no module in the settings", index);
        m_currentIndex = -1;
        return;
    }
    m_currentIndex = index;
    ConfigItem* module = modules[index];
    const int model = pluginModel();
    const int type = module->getInt("type", 255);

    const char* leaf = CountLeaf(type);
    const int count = leaf ? module->getInt(leaf, 0) : 0;
    int first = 1;
    int totalBoom = 0;
    int totalClutch = 0;
    // Rows and outputs are numbered through all modules that have the same leaf. With row counts
    // 6, 8 and 4 the third module starts at 1 + 6 + 8 = 15 and shows "15 - 18". The two totals run
    // over all modules, for the switch boxes below.
    for (int i = 0; i < static_cast<int>(modules.size()); ++i) {
        if (leaf && i < index)
            first += modules[i]->getInt(leaf, 0);
        totalBoom += modules[i]->getInt("boom_sections", 0);
        totalClutch += modules[i]->getInt("clutch_outputs", 0);
    }
    const QString range = count > 0 ? QString("%1 - %2").arg(first).arg(first + count - 1) : Tr("None");

    // The arrows are shown first and hidden again by the types that cannot be moved, so nothing is
    // left over from the module selected before.
    m_pMoveUp->show();
    m_pMoveDown->show();
    m_pResetMaster->hide();
    // Needs the new m_currentIndex, since both the type and the master's capacities are looked up
    // by it.
    setLimits();

    if (type >= 0 && type <= 2) {
        m_pRowSensors->SetInt(count);
        m_pRowRange->setText(range);
        m_pSensorOptions->setCurrentIndex(eRowSensorPage);
        m_pModelOptions->setCurrentIndex(eNoModelPage);
    }
    switch (type) {
    case 0: {
        m_pResetMaster->show();
        m_pResetMaster->setEnabled(true);
        // Loaded for each master model, even where the number fields are not shown: the accessory
        // choice of model 0 is derived from these two fields.
        m_pRpmSensors->SetInt(module->getInt("rpm_count", 0));
        m_pPressureSensors->SetInt(module->getInt("pressure_count", 0));
        m_pLiquidPressure->setText(QString::number(module->getInt("liquid_pressure_count", 0)));
        m_pLiquidPressureLabel->hide();
        m_pLiquidPressure->hide();
        switch (model) {
        case 2: case 9: case 10: case 11:
            m_pLiquidPressureLabel->show();
            m_pLiquidPressure->show();
            [[fallthrough]];
        case 7: case 8: case 17:
            // Model 17 shares the row page with its neighbours but has no counts to edit.
            // saveCurrentModule leaves its counts alone for the same reason.
            if (model == 17) {
                m_pModelOptions->setCurrentIndex(eNoModelPage);
                break;
            }
            m_pHopperSensors->SetInt(module->getInt("hopper_count", 0));
            m_pRpmSensors->SetInt(module->getInt("rpm_count", 0));
            m_pPressureSensors->SetInt(module->getInt("pressure_count", 0));
            m_pModelOptions->setCurrentIndex(eSensorCountPage);
            // When the manager has no record of the master, or one without rows, the row page
            // chosen above is replaced by the empty one. The hidden field has been given the
            // stored count, which is what saveCurrentModule writes back.
            if (m_pKelto) {
                CKeltoModule record;
                if (!m_pKelto->GetModuleRecord(index, record) || record.m_rowCount < 1)
                    m_pSensorOptions->setCurrentIndex(eNoSensorPage);
            }
            break;
        case 0: {
            // Only one accessory can be chosen, so an RPM count above 0 wins over a pressure
            // count. Without any accessory capacity the box is disabled and shows Disabled, and
            // saving then writes 0 to both counts.
            int choice = eAccessoryDisabled;
            if (m_pRpmSensors->GetInt() > 0)
                choice = eAccessoryRpm;
            else if (m_pPressureSensors->GetInt() > 0)
                choice = eAccessoryPressure;
            const bool enabled = module->getInt("max_accessories", 0) > 0;
            m_pAccessorySensor->setEnabled(enabled);
            m_pAccessorySensor->setCurrentIndex(enabled ? choice : eAccessoryDisabled);
            m_pModelOptions->setCurrentIndex(eAccessoryPage);
            break;
        }
        default:
            m_pModelOptions->setCurrentIndex(eNoModelPage);
            break;
        }
        break;
    }
    case 1:
    case 2:
        break;
    case 5:
        m_pNumSections->SetInt(module->getInt("boom_sections", 0));
        m_pOutputRange->setText(range);
        m_pSensorOptions->setCurrentIndex(eOutputPage);
        break;
    case 8:
    case 11:
        m_pNumSections->SetInt(module->getInt("clutch_outputs", 0));
        m_pOutputRange->setText(range);
        m_pSensorOptions->setCurrentIndex(eOutputPage);
        break;
    case 6:
    case 7: {
        // One less than the stored number is shown and used for the distribution: a stored 7 gives
        // 6 switches. A missing or zero leaf gives -1, which DistributionText answers with its
        // text for no output modules.
        const int switches =
            module->getInt(type == 6 ? "boom_section_switches" : "clutch_switches", 0) - 1;
        m_pLabelMaxSwitches->setText(QString::number(switches));
        m_pLabelNumSwitches->setText(DistributionText(type == 6 ? totalBoom : totalClutch, switches));
        m_pSensorOptions->setCurrentIndex(eSwitchPage);
        if (type == 6) {
            m_pMoveUp->hide();
            m_pMoveDown->hide();
        }
        break;
    }
    // Types with no case of their own, among them 255 for a module without a type, get the row
    // page and cannot be moved.
    default:
        m_pSensorOptions->setCurrentIndex(eRowSensorPage);
        m_pMoveUp->hide();
        m_pMoveDown->hide();
        break;
    }
    if (type < 0 || type > 2)
        m_pModelOptions->setCurrentIndex(eNoModelPage);

    setRowPageEnabled(true);
    m_pModelOptions->setEnabled(true);
    updateMoveButtons();
}

// Narrows the number fields to what the master reports for the selected module. Without a manager
// the ranges stay as they were.
void ModuleSetupDialog::setLimits()
{
    if (!m_pKelto)
        return;
    ConfigItem* module = currentModule();
    const int type = module ? module->getInt("type", 255) : 255;
    const int index = m_currentIndex;
    // The master's reported maximum when it is within the field's own cap.
    auto limit = [this, index](int kind, int cap) {
        const int v = m_pKelto->GetModuleCapacity(index, kind, true);
        // A report of 0, a negative one or one above the cap is not used as a limit. With a cap of
        // 5, a reported 3 gives 3, while 0 and 9 both give 5.
        return v >= 1 && v <= cap ? v : cap;
    };
    // Boom and clutch modules share one field, so its range has to follow the type; the clutch
    // limit must not remain when a boom module is selected.
    if (type == 5)
        m_pNumSections->SetIntRange(0, limit(kBoomKind, 6));
    else if (type == 8 || type == 11)
        m_pNumSections->SetIntRange(0, limit(kClutchKind, 24));
    m_pRowSensors->SetIntRange(0, limit(kRowsKind, type == 0 ? 16 : 18));
    m_pHopperSensors->SetIntRange(0, limit(kHoppersKind, 5));
    m_pRpmSensors->SetIntRange(0, limit(kRpmKind, 3));
    m_pPressureSensors->SetIntRange(0, limit(kPressureKind, 4));
}

// Writes the fields into the module at m_currentIndex and does nothing when there is none. Setting
// that index to -1 is thus the way to drop the fields unsaved. Only leaves that belong to the
// module's type are written, since the hidden pages may still hold another module's numbers.
void ModuleSetupDialog::saveCurrentModule()
{
    ConfigItem* module = currentModule();
    if (!module)
        return;
    const int type = module->getInt("type", 255);
    const int model = pluginModel();
    if (type == 0 && model == 0) {
        // The choice is stored as counts: the chosen kind gets its maximum, the other 0. With
        // max_rpm_count at 1, RPM Sensor stores rpm_count 1 and pressure_count 0, from which
        // onModuleSelect finds the same choice again.
        const int choice = m_pAccessorySensor->currentIndex();
        module->setInt("rpm_count", choice == eAccessoryRpm ? module->getInt("max_rpm_count", 0) : 0);
        module->setInt("pressure_count", choice == eAccessoryPressure ? module->getInt("max_pressure_count", 0) : 0);
    } else if (type == 0 && model != 17) {
        module->setInt("hopper_count", m_pHopperSensors->GetInt());
        module->setInt("rpm_count", m_pRpmSensors->GetInt());
        module->setInt("pressure_count", m_pPressureSensors->GetInt());
    }
    if (type >= 0 && type <= 2)
        module->setInt("row_count", m_pRowSensors->GetInt());
    else if (type == 5)
        module->setInt("boom_sections", m_pNumSections->GetInt());
    else if (type == 8 || type == 11)
        module->setInt("clutch_outputs", m_pNumSections->GetInt());
}

// Selects the current module once more, which saves the new count and works out the row range
// again. The index check ignores changes made while no module is loaded.
void ModuleSetupDialog::onRowCountEdit()
{
    if (m_currentIndex >= 0 && m_pList->currentItem())
        onModuleSelect(m_pList->currentItem());
}

// The first row cannot go up and the last cannot go down. In a list of three with row 2 selected,
// only the up arrow is enabled.
void ModuleSetupDialog::updateMoveButtons()
{
    const int count = m_pList->count();
    const int row = m_pList->currentRow();
    if (count < 2 || row < 0) {
        setMoveArrowsEnabled(false);
        return;
    }
    m_pMoveUp->setEnabled(row > 0);
    m_pMoveDown->setEnabled(row < count - 1);
}

// The arrows get a finer answer than the rest: after enabling, updateMoveButtons takes back those
// that have no meaning for the current row.
void ModuleSetupDialog::setControlsEnabled(bool on)
{
    m_pResetMaster->setEnabled(on);
    m_pOk->setEnabled(on);
    setRowPageEnabled(on);
    m_pModelOptions->setEnabled(on);
    m_pAutoConfig->setEnabled(on);
    m_pCheckSetup->setEnabled(on);
    setMoveArrowsEnabled(on);
    if (on)
        updateMoveButtons();
}

void ModuleSetupDialog::onMoveUpClick()
{
    moveModule(-1);
}

void ModuleSetupDialog::onMoveDownClick()
{
    moveModule(+1);
}

// Swaps the selected module with its neighbour, offset -1 for up and +1 for down, at the master
// and in the settings. The list itself is redrawn later by runMoveStep. Another operation in
// progress blocks it, as they share the timer.
void ModuleSetupDialog::moveModule(int offset)
{
    if (m_listBusy || m_autoConfiguring || m_checkingSetup || m_resetting)
        return;
    // The fields are saved while m_currentIndex still fits the old order.
    saveCurrentModule();
    const int i = m_pList->currentRow();
    const std::vector<ConfigItem*> modules = Modules(m_pModulesNode);
    const int count = static_cast<int>(modules.size());
    const int j = i + offset;
    if (i < 0 || i >= count || j < 0 || j >= count)
        return;
    if (!m_pKelto) {
        CProgramLog::Log(eLogWarning, "Module setup: no manager, module %d is not moved", i + 1);
        return;
    }
    // The master takes the new order; the settings follow it.
    m_pKelto->SwapModules(i + 1, j + 1);
    // Taking the node out does not disturb the vector, so modules[j] still names the neighbour to
    // place it by. Going up it lands before that neighbour, going down after it.
    ConfigItem* moved = m_pModulesNode->takeChild(modules[i]);
    const bool placed = offset < 0 ? m_pModulesNode->insertChildBefore(moved, modules[j])
                                   : m_pModulesNode->insertChildAfter(moved, modules[j]);
    if (!placed) {
        CProgramLog::Log(eLogError, "Module setup: module %d could not be placed again; it goes last", i + 1);
        m_pModulesNode->addChild(moved);
    }
    // A module's address is its position at the master.
    const int address = moved->getInt("address", -1);
    const int otherAddress = modules[j]->getInt("address", -1);
    // Swapped only when both are set, so that the addresses stay with the positions: if 3 and 4
    // trade places, the upper module is 3 again.
    if (address > 0 && otherAddress > 0) {
        moved->setInt("address", otherAddress);
        modules[j]->setInt("address", address);
    }
    // The fields still show the moved module, so the index follows it. The save made when the row
    // is selected again then reaches the right module.
    m_currentIndex = j;
    // While this is set, onModuleSelect ignores the list and onTimeout hands its ticks to
    // runMoveStep.
    m_listBusy = true;
    m_moveStep = 1;
    startOnce(kMoveStartMs);
}

// One step per timeout, each starting the timer for the next: the form is locked, the master is
// asked for its order with the status reports paused, and the list is refreshed and unlocked. The
// waits are left to the timer so that the form keeps repainting.
void ModuleSetupDialog::runMoveStep()
{
    switch (m_moveStep) {
    case 1:
        // Dropping the selection now makes the setCurrentRow of the last step a real change, so
        // that onModuleSelect runs and loads the module at its new place.
        m_pList->setCurrentItem(nullptr);
        m_pList->clearSelection();
        m_pProgress->setText(progressText("Busy"));
        m_pProgress->show();
        setControlsEnabled(false);
        m_moveStep = 2;
        startOnce(kMoveSettleMs);
        break;
    case 2:
        if (m_pKelto) {
            m_pKelto->PauseModuleStatus();
            m_pKelto->RequestModuleOrder();
        }
        m_moveStep = 3;
        startOnce(kMoveReadMs);
        break;
    default: {
        if (m_pKelto)
            m_pKelto->ResumeModuleStatus();
        setControlsEnabled(true);
        m_pProgress->hide();
        const int moved = m_currentIndex;
        // m_moveStep is still set here, which keeps refreshList from choosing a row itself. Only
        // then is the step cleared and the moved module selected.
        refreshList();
        m_listBusy = false;
        m_moveStep = 0;
        if (moved >= 0 && moved < m_pList->count())
            m_pList->setCurrentRow(moved);
        startPeriodic(kRefreshMs);
        break;
    }
    }
}

// Starts the master's own configuration and empties the list. It ends in one of two ways: setKelto
// is called again with the result, or the single timeout comes first and onTimeout reports the
// failed link.
void ModuleSetupDialog::onAutoConfigClick()
{
    if (m_autoConfiguring || m_listBusy || m_checkingSetup || m_resetting)
        return;
    if (!m_pKelto) {
        CProgramLog::Log(eLogWarning, "Module setup: no manager for an auto-config");
        return;
    }
    if (m_pResetMaster->isVisible())
        m_pResetMaster->setEnabled(false);
    // The timeout must count as tick 1. That is what makes onTimeout go back to periodic refreshes
    // after this single shot.
    m_ticks = 0;
    startOnce(kAutoConfigWaitMs);
    m_pOk->setEnabled(false);
    m_autoConfiguring = true;
    m_autoConfigWaiting = true;
    m_pProgress->hide();
    m_pKelto->StartAutoConfig(kAutoConfigMode);
    clearList();
    // Set without saving first: the fields of the old list are not carried into the one being
    // made.
    m_currentIndex = -1;
    m_pAutoConfig->setText(Tr("Configuring..."));
    m_pCheckSetup->setEnabled(false);
    setRowPageEnabled(false);
    m_pModelOptions->setEnabled(false);
    setMoveArrowsEnabled(false);
    m_pSensorOptions->setCurrentIndex(eNoSensorPage);
    m_pModelOptions->setCurrentIndex(eNoModelPage);
}

// Starts a check by the manager and locks the form for a fixed time. onTimeout ends it when the
// wait is over. Unlike the auto-config, the modules stay, so the fields are saved first.
void ModuleSetupDialog::checkSetupButton_clicked()
{
    if (m_autoConfiguring || m_listBusy || m_checkingSetup || m_resetting)
        return;
    if (!m_pKelto) {
        CProgramLog::Log(eLogWarning, "Module setup: no manager for a setup check");
        return;
    }
    if (m_pResetMaster->isVisible())
        m_pResetMaster->setEnabled(false);
    startOnce(kCheckSetupWaitMs);
    m_pOk->setEnabled(false);
    m_pProgress->hide();
    saveCurrentModule();
    m_checkingSetup = true;
    m_pKelto->StartCheckSetup();
    m_pCheckSetup->setText(Tr("Detecting..."));
    m_pAutoConfig->setEnabled(false);
    setRowPageEnabled(false);
    m_pModelOptions->setEnabled(false);
    setMoveArrowsEnabled(false);
}

void ModuleSetupDialog::onResetMasterClick()
{
    if (m_autoConfiguring || m_listBusy || m_checkingSetup || m_resetting)
        return;
    const QString text =
        Tr("DO NOT press the Reset Master softkey unless you want ALL system data settings to be reset to factory "
           "standard defaults.")
        + "\n\n"
        + Tr("It is recommended that you do NOT reset the Master's NOVRAM unless instructed to do so by Technical "
             "Support.");
    const int answer = CMessageBox::WarningCustom(this, text, Tr("Cancel"), Tr("Reset"));
    // The buttons count from 0, so 1 is Reset. Any other answer leaves the master alone.
    if (answer != 1)
        return;
    if (!m_pKelto) {
        CProgramLog::Log(eLogWarning, "Module setup: no manager, the master is not reset");
        return;
    }
    CProgramLog::Log(eLogVerbose, "Reset WSMT");
    m_pKelto->ResetMaster();
    setControlsEnabled(false);
    // m_currentIndex is kept, so that refreshList can select the same module again if the watch
    // ends without the master having gone offline.
    clearList();
    m_ticks = 0;
    m_resetting = true;
    m_wsmtWentOffline = false;
    startPeriodic(kResetWatchMs);
    // Called at once so that the progress text fits the state before the label is shown. It also
    // counts as the first tick of the watch.
    onTimeout();
    m_pProgress->show();
}

// Ends the watch in two ways. If the master was seen offline, the form closes through onOkClick;
// if not, the list is filled again and the normal refreshes go on.
void ModuleSetupDialog::endResetWatch()
{
    if (m_pKelto)
        m_pKelto->EndReset(m_wsmtWentOffline);
    m_pProgress->hide();
    setControlsEnabled(true);
    const bool wentOffline = m_wsmtWentOffline;
    m_resetting = false;
    m_wsmtWentOffline = false;
    if (wentOffline) {
        // The master starts afresh: the settings are not saved into, and the
        // hub restarts the system.
        m_pModulesNode = nullptr;
        m_currentIndex = -1;
        // onOkClick reads this flag to leave out the save, and the null modules node keeps it from
        // checking the sections and the row pattern. The flag is cleared again for the next visit.
        m_wsmtWentOffline = true;
        onOkClick();
        m_wsmtWentOffline = false;
        return;
    }
    refreshList();
    startPeriodic(kRefreshMs);
}

// The order of the checks is the order of precedence; each of the first three returns, so the list
// is not refreshed under a running operation.
void ModuleSetupDialog::onTimeout()
{
    ++m_ticks;
    if (m_resetting) {
        // Without a manager, or after too many ticks, the watch ends with whatever has been seen
        // so far. This bounds it even if the master never goes offline or never comes back.
        if (!m_pKelto || m_ticks > kResetWatchTicks) {
            endResetWatch();
            return;
        }
        // A reset counts as done only when the master has been seen offline and is then online
        // again. Online alone proves nothing, as the master may not have started the reset yet; in
        // that case the text stays at Busy.
        if (!m_wsmtWentOffline && m_pKelto->IsResetPending()) {
            m_pProgress->setText(progressText("Resetting WSMT"));
        } else if (!m_pKelto->IsWSMTOnline()) {
            m_wsmtWentOffline = true;
            m_pProgress->setText(progressText("WSMT Resetting"));
        } else if (!m_wsmtWentOffline) {
            m_pProgress->setText(progressText("Busy"));
        } else {
            endResetWatch();
        }
        return;
    }
    // The wait for the check is over. The timer was a single shot, so the periodic refreshes are
    // started again here, and the next one shows what the check has changed.
    if (m_checkingSetup) {
        m_checkingSetup = false;
        m_pOk->setEnabled(true);
        m_pCheckSetup->setText(Tr("Check Setup"));
        m_pAutoConfig->setEnabled(true);
        m_pResetMaster->setEnabled(true);
        setRowPageEnabled(true);
        m_pModelOptions->setEnabled(true);
        updateMoveButtons();
        startPeriodic(kRefreshMs);
        return;
    }
    if (m_listBusy) {
        runMoveStep();
        return;
    }
    // Read before refreshList, which clears m_autoConfiguring. The waiting flag is already false
    // if setKelto has been called in the meantime, and then no failure is shown.
    const bool noResult = m_autoConfiguring && m_autoConfigWaiting;
    m_autoConfigWaiting = false;
    refreshList();
    if (noResult) {
        // The master brought no result: the form is usable again and says
        // why nothing changed.
        CProgramLog::Log(eLogWarning, "Module setup: the auto-config brought no result in %d s",
                         kAutoConfigWaitMs / 1000);
        m_pAutoConfig->setText(Tr("Auto Config"));
        m_pAutoConfig->setEnabled(true);
        m_pCheckSetup->setEnabled(true);
        m_pResetMaster->setEnabled(true);
        m_pProgress->setText(LinkFailureText());
        m_pProgress->show();
    }
    // The first tick comes from the short first interval or from the single shot of an
    // auto-config. Both change over to the normal rate here.
    if (m_ticks == 1)
        startPeriodic(kRefreshMs);
}

// Shared by OK and Escape. The timer stops first, so no refresh runs after the reports have ended.
// The setup is reported closed only if setKelto had reported it open.
void ModuleSetupDialog::closeVisit()
{
    m_pTimer->stop();
    if (m_pKelto) {
        m_pKelto->StopModuleStatusReporting();
        if (m_setupOpenSent)
            m_pKelto->SetModuleSetupOpen(false);
        m_setupOpenSent = false;
    }
}

// Saves the fields, then brings the implement's section count and the row sensor pattern in line
// with the modules. Both steps read the settings, so the save has to come before them.
void ModuleSetupDialog::onOkClick()
{
    closeVisit();
    if (!m_wsmtWentOffline)
        saveCurrentModule();
    if (m_pModulesNode) {
        CKeltoConfig config;
        int boomSections = 0;
        int clutchOutputs = 0;
        const int outputs = config.GetMaxSectionOutputs(boomSections, clutchOutputs);
        CImplement* implement = COperationsManager::CurrentImplement();
        // Nothing is asked for one output or none, for a missing implement, or when the section
        // count already fits.
        if (outputs > 1 && implement && implement->getSectionCount() != outputs) {
            // The hub's check, on a hub made for it alone (never shown).
            KeltoSetupDialog hub(nullptr);
            hub.checkImplementSections(QString(), *implement, outputs, -1.0);
        }
        ConfigItem* sensors = config.GetSensorsNode(false);
        if (sensors && implement) {
            const std::string pattern = sensors->getString("row_sensors.boom_pattern", "");
            const int rows = config.GetTotalRowCount();
            const int assigned = static_cast<int>(std::count_if(
                pattern.begin(), pattern.end(), [](char c) { return c == 'B' || c == 'P' || c == 'D'; }));
            // Only a pattern that no longer covers the modules' rows is
            // built anew; unassigned positions do not count.
            if (assigned != rows) {
                // Rows up to the implement's own count become 'P', rows beyond it 'B', and
                // implement rows without a sensor '_'. With 8 module rows on a 6-row implement
                // this gives "PPPPPPBB", with 4 it gives "PPPP__". Either way the assigned
                // positions equal the module rows, so the next OK leaves the pattern as it is.
                const int implementRows = implement->getRows();
                const int length = std::max(rows, implementRows);
                std::string rebuilt(static_cast<std::size_t>(std::max(length, 0)), '_');
                for (int i = 0; i < length; ++i)
                    rebuilt[static_cast<std::size_t>(i)] = i >= implementRows ? 'B' : (i < rows ? 'P' : '_');
                CProgramLog::Log(eLogInfo, "Module setup: row sensor pattern of %d assigned rows rebuilt for %d rows",
                                 assigned, rows);
                sensors->setString("row_sensors.boom_pattern", rebuilt);
            }
        } else if (sensors) {
            CProgramLog::Log(eLogWarning, "Module setup: no current implement, the row sensor pattern is kept");
        }
    }
    accept();
}

// The fields are not saved here, but what earlier selections or moves have written into the
// settings tree stays there.
void ModuleSetupDialog::reject()
{
    // Closed without OK (Escape): the reports stop all the same.
    closeVisit();
    CBaseDialog::reject();
}
