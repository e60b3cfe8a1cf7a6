/*
 * Builds a two-level tree in init(), where the id stored in each row decides what a touch opens,
 * and runs the chosen form in a nested event loop. onCalibrationItemClick reads the ids of the
 * touched row and its parent, then goes through RunChannelCalibration or straight to RunForm.
 * m_calibrationDialog points to the form from before its exec() until it is deleted, and
 * HandleEvent and OnPosition forward through it meanwhile. Code that sets the pointer must also
 * delete the form and null the pointer again, or later events would go to a dead object.
 */
#include "plugins/PDControl/KeltoCalibrationDialog.h"

#include "core/GUI/MessageBox.h"
#include "plugins/PDControl/CalibrationFormParts.h"
#include "plugins/PDControl/GroundSpeedCalibrationDialog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoValveCalibrationDialog.h"
#include "plugins/PDControl/LiquidFlowCalibrationDialog.h"
#include "plugins/PDControl/LiquidPressureSensorsCalibrationDialog.h"
#include "plugins/PDControl/MasterSwitchDialog.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/PDSensor.h"
#include "plugins/PDControl/SeedChannelTestDialog.h"
#include "plugins/PDControl/SpeedSources.h"
#include "plugins/PDControl/SpreaderConstantCalibrationDialog.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The context must match the one in the QT_TRANSLATE_NOOP marks below: ChannelItems returns the
// untranslated texts and init() translates them through this function.
QString Tr(const char* text)
{
    return QCoreApplication::translate("KeltoCalibrationDialog", text);
}

constexpr int kNoMaterial = 5;
constexpr int kNoMaterialNode = 6;
constexpr int kGroundSpeedSensorKind = 4;
constexpr int kLiquidPressureSensorKind = 6;

// The calibrations a channel offers by its material type, in menu order.
std::vector<std::pair<int, const char*>> ChannelItems(int materialType)
{
    const std::pair<int, const char*> valve{KeltoCalibrationDialog::eValve,
                                            QT_TRANSLATE_NOOP("KeltoCalibrationDialog", "Control Valve Calibration")};
    switch (materialType) {
    case 0: return {valve, {KeltoCalibrationDialog::eSeedTest, QT_TRANSLATE_NOOP("KeltoCalibrationDialog", "Seed Channel Test")}};
    case 1: return {valve, {KeltoCalibrationDialog::eLiquidFlow, QT_TRANSLATE_NOOP("KeltoCalibrationDialog", "Liquid Flow Calibration")}};
    case 2:
    case 3:
        return {valve,
                {KeltoCalibrationDialog::eSpreader, QT_TRANSLATE_NOOP("KeltoCalibrationDialog", "Spreader Constant Calibration")}};
    case 4: return {valve};
    // Any other type gives an empty list, so the channel's heading would stand without rows to
    // open.
    default: return {};
    }
}

// Used both when the tree is built and when a row is touched, so a click obeys the same rule as
// the listing, read from the configuration again.
bool IsListedChannel(CKeltoConfig& config, int channel)
{
    const int type = config.GetChannelMaterialType(channel);
    return type != kNoMaterial && type != kNoMaterialNode && !config.IsChannelMonitorOnly(channel);
}

} // namespace

KeltoCalibrationDialog::KeltoCalibrationDialog(QWidget* parent, const char* name)
    : CBaseCalibrationDialog(parent, name ? name : "KeltoCalibrationDialog", true)
{
    setFixedSize(640, 480);
    m_pItems = new QTreeWidget(this);
    m_pItems->setObjectName("calibrationItems");
    m_pItems->setColumnCount(1);
    m_pItems->setGeometry(10, kTitleHeight + 8, 620, 370);
    m_pStatusText = CalibrationForm::Label(this, "statusText", QRect(10, 420, 480, 50), 10, true);
    m_pOk = CalibrationForm::Button(this, "okButton", QRect(510, 420, 120, 50));
    languageChange();
    connect(m_pItems, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { onCalibrationItemClick(item); });
    connect(m_pOk, &QPushButton::clicked, this, &KeltoCalibrationDialog::onOkClick);
    init();
}

KeltoCalibrationDialog::~KeltoCalibrationDialog()
{
    // Both pointers are null while no form is open, and deleting null does nothing.
    delete m_pMasterSwitchDialog;
    delete m_calibrationDialog;
}

void KeltoCalibrationDialog::languageChange()
{
    setWindowTitle(Tr("Multi-Application Control"));
    m_pOk->setText(Tr("OK"));
}

// Null gives -1, which is neither a channel number nor an EItem value.
int KeltoCalibrationDialog::ItemId(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

QTreeWidgetItem* KeltoCalibrationDialog::AddGroup(const QString& text, int id, const QPixmap& icon)
{
    auto* item = new QTreeWidgetItem(m_pItems, QStringList(text));
    item->setData(0, Qt::UserRole, id);
    item->setIcon(0, QIcon(icon));
    // A group opens nothing itself.
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    item->setExpanded(true);
    return item;
}

QTreeWidgetItem* KeltoCalibrationDialog::AddChild(QTreeWidgetItem* parent, const QString& text, int id,
                                                  bool selectable)
{
    auto* item = new QTreeWidgetItem(parent, QStringList(text));
    item->setData(0, Qt::UserRole, id);
    if (!selectable)
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    parent->setExpanded(true);
    return item;
}

void KeltoCalibrationDialog::init()
{
    SetTitle(Tr("Multi-Application Control Calibration"));
    m_calibrationDialog = nullptr;
    m_pMasterSwitchDialog = nullptr;
    if (parentWidget())
        move(parentWidget()->window()->frameGeometry().topLeft());
    m_pKelto = CalibrationForm::FindKelto();
    m_pItems->setHeaderHidden(true);
    m_pItems->clear();
    CKeltoConfig config;
    for (int channel = 0; channel < CPDController::kChannelCount; ++channel) {
        if (!IsListedChannel(config, channel))
            continue;
        const int type = config.GetChannelMaterialType(channel);
        const QString title = config.GetChannelTitle(channel);
        // An incomplete channel gets its heading only. Without child rows there is nothing under
        // it that onCalibrationItemClick could open.
        if (!config.IsChannelConfigComplete(channel)) {
            AddGroup(title + Tr(" (Configuration required)"), channel, CMaterial::GetTypeIcon(type));
            continue;
        }
        QTreeWidgetItem* item = AddGroup(title, channel, CMaterial::GetTypeIcon(type));
        for (const auto& child : ChannelItems(type))
            AddChild(item, Tr(child.second), child.first, true);
    }
    const SGroundSpeedSettings speeds = config.GetGroundSpeedSettings();
    AddSpeedSensorItem(speeds.primary.speedSource, Tr("Primary Speed Sensor Calibration"), ePrimarySpeed);
    AddSpeedSensorItem(speeds.secondary.speedSource, Tr("Secondary Speed Sensor Calibration"), eSecondarySpeed);
    addLiquidPressureSensors();
}

// The heading is created by the first source that is a sensor and reused by the second, so no
// empty group appears when neither is one.
void KeltoCalibrationDialog::AddSpeedSensorItem(int source, const QString& text, int id)
{
    if (!IsSensorSpeedSource(source))
        return;
    if (!m_pSpeedGroup)
        m_pSpeedGroup = AddGroup(Tr("Ground Speed Sensors"), ePrimarySpeed, CPDSensor::GetTypeIcon(kGroundSpeedSensorKind));
    AddChild(m_pSpeedGroup, text, id, true);
}

void KeltoCalibrationDialog::addLiquidPressureSensors()
{
    CKeltoConfig config;
    if (!config.HasLiquidPressureInputs())
        return;
    QTreeWidgetItem* group =
        AddGroup(Tr("Liquid Pressure Sensors"), eLiquidPressure, CPDSensor::GetTypeIcon(kLiquidPressureSensorKind));
    if (config.GetLiquidPressureSensorCount() >= 1)
        AddChild(group, Tr("Pressure Sensors"), eLiquidPressure, true);
    else
        AddChild(group, Tr("All Disabled"), eLiquidPressure, false);
}

// The pointer is set first because exec() returns only when the form closes, and events arriving
// during its loop must already find the form. The form is not deleted here; that is left to the
// caller.
void KeltoCalibrationDialog::RunForm(CBaseCalibrationDialog* form)
{
    m_calibrationDialog = form;
    form->exec();
}

// An unknown id returns before anything is created. Otherwise the form gets its channel before it
// is asked whether it is ready, and it is deleted at the end whether or not it was run.
void KeltoCalibrationDialog::RunChannelCalibration(int id, int channel)
{
    CBaseCalibrationDialog* form = nullptr;
    switch (id) {
    case eValve:
        form = new CKeltoValveCalibrationDialog(nullptr);
        // The values the form's "Parameters" waits for.
        if (m_pKelto)
            m_pKelto->RequestCalibrationValues(channel);
        break;
    case eSeedTest: form = new CSeedChannelTestDialog(nullptr); break;
    case eSpreader: form = new CSpreaderConstantCalibrationDialog(nullptr); break;
    case eLiquidFlow: form = new CLiquidFlowCalibrationDialog(nullptr); break;
    default: return;
    }
    m_calibrationDialog = form;
    form->SetChannel(channel);
    if (form->IsReady()) {
        RunForm(form);
        // The finished form is kept until the master switch box has closed. HandleEvent returns
        // early when there is no form, so deleting it sooner would cut the box off from the master
        // switch events.
        if (m_pKelto && m_pKelto->IsMasterSwitchOn()) {
            m_pMasterSwitchDialog =
                new CMasterSwitchDialog(nullptr, CMessageBox::eRetry, CMessageBox::eIgnore, m_pKelto);
            m_pMasterSwitchDialog->Exec();
            delete m_pMasterSwitchDialog;
            m_pMasterSwitchDialog = nullptr;
        }
    }
    delete m_calibrationDialog;
    m_calibrationDialog = nullptr;
}

void KeltoCalibrationDialog::onCalibrationItemClick(QTreeWidgetItem* item)
{
    if (m_calibrationDialog)
        CProgramLog::Log(eLogWarning, "ASSERT: \"%s\" in %s (%d)", "m_calibrationDialog == __null", __FILE__,
                         __LINE__);
    if (!item)
        return;
    QTreeWidgetItem* parent = item->parent();
    // Headings have no parent, so a touch on one ends here.
    if (!parent)
        return;
    const int id = ItemId(item);
    // The child ids 0 to 3 are the same numbers as the channels, so the parent decides what they
    // mean: id 1 under parent 2 is the seed test of channel 2. The speed and pressure headings
    // carry 4 and 6, outside the channel numbers, and their rows are told apart by their own id.
    const int p = ItemId(parent);
    CKeltoConfig config;
    CProgramLog::Log(eLogTrace4, "CalMenu: item %d of %d", id, p);
    if (p >= 0 && p < CPDController::kChannelCount && IsListedChannel(config, p)) {
        RunChannelCalibration(id, p);
    } else if (id == ePrimarySpeed || id == eSecondarySpeed) {
        auto* form = new CGroundSpeedCalibrationDialog(nullptr);
        form->SetSensor(id == ePrimarySpeed ? 1 : 2);
        RunForm(form);
        delete m_calibrationDialog;
        m_calibrationDialog = nullptr;
    } else if (id == eLiquidPressure) {
        RunForm(new CLiquidPressureSensorsCalibrationDialog(nullptr));
        delete m_calibrationDialog;
        m_calibrationDialog = nullptr;
    }
    // The form has closed by now; no row stays highlighted in the menu.
    m_pItems->clearSelection();
}

// The counter also includes events that no form took. A master switch event goes to the open box
// and then to the form as well, and the result is the form's alone.
bool KeltoCalibrationDialog::HandleEvent(QEvent* event)
{
    ++m_events;
    if (!m_calibrationDialog || !event)
        return false;
    if (m_pMasterSwitchDialog && KeltoEventNumber(event->type()) == eKeltoMasterSwitch)
        m_pMasterSwitchDialog->HandleEvent(event);
    return m_calibrationDialog->HandleEvent(event);
}

// Fixes are counted even when no form is open to take them.
void KeltoCalibrationDialog::OnPosition(const SGPSData& fix)
{
    ++m_positions;
    if (m_calibrationDialog)
        m_calibrationDialog->OnPosition(fix);
}

void KeltoCalibrationDialog::onOkClick()
{
    accept();
}
