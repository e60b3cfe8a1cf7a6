#include "plugins/PDControl/KeltoSetupDialog.h"

#include "plugins/PDControl/AccessorySensorSetupDialog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoChannelSetupDialog.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/MaterialSetupDialog.h"
#include "plugins/PDControl/ModuleSetupDialog.h"
#include "plugins/PDControl/RowSensorSetupDialog.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "core/Operations/Implement.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("KeltoSetupDialog", text);
}

QPushButton* MakeButton(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    return button;
}

// The stored row sensor pattern (empty when none is stored).
QString StoredRowPattern()
{
    ConfigItem* sensors = CKeltoConfig().GetSensorsNode(false);
    ConfigItem* pattern = sensors ? sensors->getItem("row_sensors.boom_pattern", false) : nullptr;
    return pattern ? QString::fromStdString(pattern->getStringValue()) : QString();
}

// Every leaf below node as "path=value" lines, to tell whether a form
// changed anything.
void Fingerprint(ConfigItem* node, const std::string& prefix, std::string& out)
{
    if (!node)
        return;
    for (int i = 0; i < node->getChildCount(); ++i) {
        ConfigItem* child = node->getChild(i);
        const std::string path = prefix + "/" + child->getName() + "#" + std::to_string(i);
        switch (child->getType()) {
        case ConfigItem::eInteger: out += path + "=" + std::to_string(child->getIntValue()) + "\n"; break;
        case ConfigItem::eFloat: out += path + "=" + std::to_string(child->getDoubleValue()) + "\n"; break;
        case ConfigItem::eString: out += path + "=" + child->getStringValue() + "\n"; break;
        case ConfigItem::eBoolean: out += path + "=" + (child->getBoolValue() ? "1\n" : "0\n"); break;
        default: Fingerprint(child, path, out); break;
        }
    }
}

} // namespace

KeltoSetupDialog::KeltoSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "KeltoSetupDialog", true)
{
    setFixedSize(640, 480);
    m_pFrame = new QFrame(this);
    m_pFrame->setObjectName("frame3");
    m_pFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_pFrame->setLineWidth(2);
    m_pFrame->setGeometry(10, kTitleHeight + 8, 430, 330);
    m_pSystemSummary = new QLabel(m_pFrame);
    m_pSystemSummary->setObjectName("systemSummary");
    m_pSystemSummary->setFont(kFontHelvetica16);
    m_pSystemSummary->setGeometry(8, 8, 414, 30);
    m_pChannelSummary = new QLabel(m_pFrame);
    m_pChannelSummary->setObjectName("channelSummary");
    m_pChannelSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Channel titles carry material names the operator typed: plain text.
    m_pChannelSummary->setTextFormat(Qt::PlainText);
    m_pChannelSummary->setGeometry(8, 44, 414, 278);

    const int x = 450;
    const int w = 180;
    int y = kTitleHeight + 8;
    m_pMaterialSetup = MakeButton(this, "materialSetupButton", x, y, w, 50);
    m_pChannelSetup = MakeButton(this, "channelSetupButton", x, y += 56, w, 50);
    m_pRowSensorSetup = MakeButton(this, "rowSensorSetupButton", x, y += 56, w, 50);
    m_pOtherSensorSetup = MakeButton(this, "otherSensorSetupButton", x, y += 56, w, 50);
    m_pModuleSetup = MakeButton(this, "moduleSetupButton", x, y += 56, w, 50);
    m_pAccumulators = MakeButton(this, "accumulatorsButton", x, y += 62, w, 44);
    m_pBackupConfig = MakeButton(this, "backupConfigButton", 10, 420, 150, 50);
    m_pRestoreConfig = MakeButton(this, "restoreConfigButton", 170, 420, 150, 50);
    m_pStatusText = new QLabel(this);
    m_pStatusText->setObjectName("statusText");
    m_pStatusText->setGeometry(330, 420, 170, 50);
    m_pOk = MakeButton(this, "okButton", 510, 420, 120, 50);
    // The accumulator reset comes with its own form; until then it is off.
    m_pAccumulators->setEnabled(false);
    // The backup and restore sequence runs on this timer (KeltoSetupBackup.cpp).
    m_pTimer = new QTimer(this);
    m_pTimer->setObjectName("sequenceTimer");
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &KeltoSetupDialog::onTimeout);
    connect(m_pBackupConfig, &QPushButton::clicked, this, &KeltoSetupDialog::onBackupConfigClick);
    connect(m_pRestoreConfig, &QPushButton::clicked, this, &KeltoSetupDialog::onRestoreConfigClick);
    connect(m_pRowSensorSetup, &QPushButton::clicked, this, &KeltoSetupDialog::onRowSetupClick);
    connect(m_pMaterialSetup, &QPushButton::clicked, this, &KeltoSetupDialog::onMaterialSetupClick);
    connect(m_pOtherSensorSetup, &QPushButton::clicked, this, [this] { onAccessorySensorSetupClick(); });
    connect(m_pChannelSetup, &QPushButton::clicked, this, &KeltoSetupDialog::onChannelSetupClick);
    connect(m_pModuleSetup, &QPushButton::clicked, this, &KeltoSetupDialog::onModuleSetupClick);
    connect(m_pOk, &QPushButton::clicked, this, &KeltoSetupDialog::onOkClick);
    languageChange();

    m_pPluginNode = CKeltoConfig().GetPluginNode();
    m_pModuleSetupDialog = new ModuleSetupDialog(this);
    m_pBackupConfig->setText(Tr("Backup Config"));
    updateSummary();
}

KeltoSetupDialog::~KeltoSetupDialog() = default;

void KeltoSetupDialog::languageChange()
{
    setWindowTitle(Tr("Form1"));
    m_pSystemSummary->setText(Tr("System"));
    m_pMaterialSetup->setText(Tr("Materials"));
    m_pChannelSetup->setText(Tr("Channels"));
    m_pRowSensorSetup->setText(Tr("Row Sensors"));
    m_pOtherSensorSetup->setText(Tr("Other Sensors"));
    m_pModuleSetup->setText(Tr("Modules"));
    m_pAccumulators->setText(Tr("Reset Accumulators"));
    m_pBackupConfig->setText(Tr("Save Config"));
    m_pRestoreConfig->setText(Tr("Restore Config"));
    m_pOk->setText(Tr("OK"));
}

void KeltoSetupDialog::setKelto(CKelto* kelto)
{
    m_pKelto = kelto;
    m_pPluginNode = CKeltoConfig().GetPluginNode();
    m_restartRequired = false;
    m_changed = false;
    m_rowPatternChanged = false;
    updateButtons();
}

void KeltoSetupDialog::dropKelto()
{
    m_pKelto = nullptr;
    m_pModuleSetupDialog->setKelto(nullptr);
}

void KeltoSetupDialog::updateButtons()
{
    int modules = 0;
    int rows = 0;
    if (ConfigItem* node = CKeltoConfig().GetModulesNode(false)) {
        modules = node->getChildCount();
        for (int i = 0; i < modules; ++i)
            if (ConfigItem* module = node->getChild(i))
                rows += module->getInt("row_count", 0);
    }
    m_pRowSensorSetup->setEnabled(modules > 0 && rows > 0);
}

void KeltoSetupDialog::updateSummary()
{
    int model = 255;
    if (m_pKelto && m_pKelto->IsCommsActive())
        model = m_pKelto->GetSystemModel();
    else if (m_pPluginNode)
        model = m_pPluginNode->getInt("current_WSMT_model", 255);
    const QString name = CKelto::GetSystemModelName(model);
    m_pSystemSummary->setText(name + " " + Tr("Controller"));
    SetTitle(name + " " + Tr("Setup"));
    const int channels = m_pKelto ? qMin(4, m_pKelto->GetChannelCount()) : 4;
    CKeltoConfig config;
    QStringList lines;
    for (int channel = 0; channel < channels; ++channel)
        lines << config.GetChannelTitle(channel);
    m_pChannelSummary->setText(lines.join('\n'));
}

void KeltoSetupDialog::showEvent(QShowEvent* event)
{
    updateSummary();
    CBaseDialog::showEvent(event);
}

void KeltoSetupDialog::onRowSetupClick()
{
    const QString before = StoredRowPattern();
    CRowSensorSetupDialog dialog(nullptr);
    dialog.setConfig(m_pPluginNode);
    if (dialog.exec() == QDialog::Accepted) {
        if (dialog.isPatternChanged() || StoredRowPattern() != before) {
            m_rowPatternChanged = true;
            m_restartRequired = true;
        }
    }
    m_changed = true;
}

void KeltoSetupDialog::onMaterialSetupClick()
{
    CMaterialSetupDialog dialog(nullptr);
    dialog.setKelto(m_pKelto);
    dialog.setMaterialsNode(CKeltoConfig().GetMaterialsNode());
    dialog.exec();
    updateSummary();
    m_changed = true;
}

void KeltoSetupDialog::onAccessorySensorSetupClick()
{
    // The liquid pressure page reads the sensors' records when it is shown;
    // the answers to this request fill them meanwhile, without holding up
    // the GUI thread.
    if (m_pKelto)
        m_pKelto->RequestLiquidPressureStates();
    CAccessorySensorSetupDialog::setKelto(m_pKelto);
    CAccessorySensorSetupDialog dialog(nullptr);
    dialog.exec();
    CAccessorySensorSetupDialog::setKelto(nullptr);
    m_changed = true;
}

void KeltoSetupDialog::onAccessorySensorSetupClick(int kind, int index)
{
    CAccessorySensorSetupDialog::preselectSensor(kind, index);
    onAccessorySensorSetupClick();
}

void KeltoSetupDialog::onChannelSetupClick()
{
    CKeltoConfig config;
    ConfigItem* channels = config.GetChannelsNode(false);
    ConfigItem* materials = config.GetMaterialsNode();
    m_changed = true;
    if (!channels || !materials) {
        CProgramLog::Log(eLogWarning, "Channel setup: the working set has no channels or there is no material list");
        return;
    }
    std::string before;
    Fingerprint(channels, "", before);
    Fingerprint(materials, "", before);
    KeltoChannelSetupDialog dialog;
    dialog.setKelto(m_pKelto);
    dialog.setConfig(channels, materials);
    dialog.exec();
    std::string after;
    Fingerprint(config.GetChannelsNode(false), "", after);
    Fingerprint(config.GetMaterialsNode(), "", after);
    // The master takes new channel settings at the next start.
    if (after != before)
        m_restartRequired = true;
    updateSummary();
}

void KeltoSetupDialog::onModuleSetupClick()
{
    m_pModuleSetupDialog->setKelto(m_pKelto);
    m_pModuleSetupDialog->setConfig(m_pPluginNode);
    m_pModuleSetupDialog->exec();
    updateButtons();
    updateSummary();
    m_changed = true;
}

void KeltoSetupDialog::reloadConfig()
{
    m_pModuleSetupDialog->setKelto(m_pKelto);
    m_pModuleSetupDialog->setConfig(m_pPluginNode);
}

void KeltoSetupDialog::onOkClick()
{
    int boomSections = 0;
    int clutchOutputs = 0;
    const int outputs = CKeltoConfig().GetMaxSectionOutputs(boomSections, clutchOutputs);
    const CImplement* implement = COperationsManager::CurrentImplement();
    CKeltoPlugin* plugin = m_pPlugin;
    if (outputs > 1 && implement && implement->getSectionCount() != outputs) {
        // The operator is told once per manager that the implement's
        // sections and the modules' outputs differ.
        if (plugin)
            plugin->CheckSectionOutputs(implement);
        if (m_pKelto)
            m_pKelto->SetSectionOutputCheckDone(true);
    } else if (plugin) {
        plugin->CheckRowsToSections(implement);
    }
    if (m_pPluginNode) {
        m_pPluginNode->setInt("section_control", outputs > 0 ? -outputs : 0);
        ConfigStore::SaveGroup("plugins");
    }
    ConfigStore::SaveGroup("VRWorkingSets");
    ConfigStore::SaveGroup("VRMaterials");
    accept();
}

void KeltoSetupDialog::checkImplementSections(const QString&, CImplement&, int, double) {}
