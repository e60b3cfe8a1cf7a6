/*
 * Runs the hub window from which the product-control setup forms are opened. A visit starts with
 * setKelto, which takes digests of two settings files and clears the flags; the button slots then
 * open one form each and mark the visit as changed. OK matches the implement's sections to the
 * section outputs, validates, adjusts the master switch, saves, and compares the files with the
 * first digests to decide on a restart. Row pattern, channel, accumulator and master-reset actions
 * can ask for that restart earlier, and nothing before the next setKelto takes the request back
 * here. Summary and buttons are rebuilt from the stored settings, with the manager's live values
 * where it has them.
 */
#include "plugins/PDControl/KeltoSetupDialog.h"

#include "plugins/PDControl/AccessorySensorSetupDialog.h"
#include "plugins/PDControl/ApplicationRateSetupDialog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoChannelSetupDialog.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/MaterialSetupDialog.h"
#include "plugins/PDControl/ModuleSetupDialog.h"
#include "plugins/PDControl/PDSensor.h"
#include "plugins/PDControl/RowSensorSetupDialog.h"
#include "plugins/PluginManager/PluginServices.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/ConfigGroups/ConfigGroups.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "core/Field/Files/FieldFileUtilities.h"
#include "core/Forms/ImplementFormServices.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Operations/Implement.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// A length of the implement as its own forms show it.
QString Length(double metres)
{
    return CUnitsTranslation::Units().FormatDistance(metres, CUnitsConverter::kLengthDecimals);
}

// The context is spelled out because free functions and class methods both translate through here;
// Qt finds a text only under the context it was catalogued with and otherwise returns the source
// text.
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
    // A missing sensors node, a missing pattern and a pattern stored as empty text give strings
    // that compare equal, so a before-and-after comparison needs no null checks.
    ConfigItem* sensors = CKeltoConfig().GetSensorsNode(false);
    ConfigItem* pattern = sensors ? sensors->getItem("row_sensors.boom_pattern", false) : nullptr;
    return pattern ? QString::fromStdString(pattern->getStringValue()) : QString();
}

// Every leaf below node as "path=value" lines, to tell whether a form
// changed anything.
void Fingerprint(ConfigItem* node, const std::string& prefix, std::string& out)
{
    // A missing node adds no lines, so a branch that is absent before a form and has leaves after
    // it still makes the two texts differ.
    if (!node)
        return;
    for (int i = 0; i < node->getChildCount(); ++i) {
        ConfigItem* child = node->getChild(i);
        // The position keeps siblings of the same name apart and makes a reordering count as a
        // change: the second child "b" of a first child "a" gets the path "/a#0/b#1".
        const std::string path = prefix + "/" + child->getName() + "#" + std::to_string(i);
        switch (child->getType()) {
        case ConfigItem::eInteger: out += path + "=" + std::to_string(child->getIntValue()) + "\n"; break;
        // std::to_string writes six decimals, so a change counts only when it shows within them.
        case ConfigItem::eFloat: out += path + "=" + std::to_string(child->getDoubleValue()) + "\n"; break;
        case ConfigItem::eString: out += path + "=" + child->getStringValue() + "\n"; break;
        case ConfigItem::eBoolean: out += path + "=" + (child->getBoolValue() ? "1\n" : "0\n"); break;
        // A type without a value of its own is taken as a container, and its path becomes the
        // prefix of the leaves below it.
        default: Fingerprint(child, path, out); break;
        }
    }
}

// The icon of a material type; an unknown stored type shows as none.
QString MaterialIcon(int type)
{
    // The test relies on eSeed being the lowest and eInvalid the highest value that has an icon;
    // eInvalid itself passes through unchanged.
    if (type < CMaterial::eSeed || type > CMaterial::eInvalid) {
        CProgramLog::Log(eLogWarning, "Setup summary: unknown material type %d shown as no material", type);
        type = CMaterial::eNone;
    }
    return CMaterial::GetTypeIconName(type);
}

bool IsProductMaterialType(int type)
{
    // Counts as product whatever lies between eSeed and eAnhydrous in the enum, so the place where
    // a new material type is inserted decides whether it belongs.
    return type >= CMaterial::eSeed && type <= CMaterial::eAnhydrous;
}

constexpr int kProductControlPlugin = 10;
constexpr int kProductControllerType = 6;
// Used twice by applyMasterSwitchRules: as the upper limit of the timeout and as the value taken
// when none is stored.
constexpr double kAnhydrousTimeoutCap = 10.0;

} // namespace

KeltoSetupDialog::KeltoSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "KeltoSetupDialog", true)
{
    // The size is fixed because the widgets are placed by pixel positions rather than by a layout.
    setFixedSize(640, 480);
    m_pFrame = new QFrame(this);
    m_pFrame->setObjectName("frame3");
    m_pFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_pFrame->setLineWidth(2);
    m_pFrame->setGeometry(10, kTitleHeight + 8, 430, 314);
    m_pSystemSummary = new QLabel(m_pFrame);
    m_pSystemSummary->setObjectName("systemSummary");
    m_pSystemSummary->setGeometry(8, 8, 414, 30);
    m_pChannelSummary = new QLabel(m_pFrame);
    m_pChannelSummary->setObjectName("channelSummary");
    // The table is built by updateSummary with every typed name escaped.
    m_pChannelSummary->setTextFormat(Qt::RichText);
    m_pChannelSummary->setGeometry(8, 44, 414, 262);

    const int x = 450;
    const int w = 180;
    int y = kTitleHeight + 8;
    m_pMaterialSetup = MakeButton(this, "materialSetupButton", x, y, w, 50);
    // The y += 56 inside the argument moves down before placing: buttons 50 high with gaps of 6,
    // the first at kTitleHeight + 8, this one at kTitleHeight + 64.
    m_pChannelSetup = MakeButton(this, "channelSetupButton", x, y += 56, w, 50);
    m_pRowSensorSetup = MakeButton(this, "rowSensorSetupButton", x, y += 56, w, 50);
    m_pOtherSensorSetup = MakeButton(this, "otherSensorSetupButton", x, y += 56, w, 50);
    m_pModuleSetup = MakeButton(this, "moduleSetupButton", x, y += 56, w, 50);
    // Wide enough for its caption with room on either side.
    m_pAccumulators = MakeButton(this, "accumulatorsButton", 10, 362, 170, 50);
    m_pBackupConfig = MakeButton(this, "backupConfigButton", 10, 420, 150, 50);
    m_pRestoreConfig = MakeButton(this, "restoreConfigButton", 170, 420, 150, 50);
    m_pStatusText = new QLabel(this);
    m_pStatusText->setObjectName("statusText");
    m_pStatusText->setGeometry(330, 420, 170, 50);
    m_pOk = MakeButton(this, "okButton", 510, 420, 120, 50);
    connect(m_pRowSensorSetup, &QPushButton::clicked, this, &KeltoSetupDialog::onRowSetupClick);
    connect(m_pMaterialSetup, &QPushButton::clicked, this, &KeltoSetupDialog::onMaterialSetupClick);
    // A lambda, because the slot has two overloads and its plain address would be ambiguous to
    // connect.
    connect(m_pOtherSensorSetup, &QPushButton::clicked, this, [this] { onAccessorySensorSetupClick(); });
    connect(m_pChannelSetup, &QPushButton::clicked, this, &KeltoSetupDialog::onChannelSetupClick);
    connect(m_pModuleSetup, &QPushButton::clicked, this, &KeltoSetupDialog::onModuleSetupClick);
    connect(m_pAccumulators, &QPushButton::clicked, this, &KeltoSetupDialog::onAccumulatorsClick);
    connect(m_pBackupConfig, &QPushButton::clicked, this, &KeltoSetupDialog::onBackupConfigClick);
    connect(m_pRestoreConfig, &QPushButton::clicked, this, &KeltoSetupDialog::onRestoreConfigClick);
    connect(m_pOk, &QPushButton::clicked, this, &KeltoSetupDialog::onOkClick);
    // Must follow the creation of the labels and buttons, since it sets their texts without
    // checking the pointers.
    languageChange();

    // End of construction: the settings in their current layout, then the
    // summary and the sequence timer.
    CKeltoConfig config;
    m_pPluginNode = config.GetPluginNode();
    m_pKelto = nullptr;
    m_operation = 0;
    m_step = 0;
    // Unlike the other forms, which are built anew for each opening, this one is kept and reused,
    // so it has to be given the manager and settings again before it is shown.
    m_pModuleSetupDialog = new ModuleSetupDialog(this);
    config.UpgradeConfiguration();
    m_pBackupConfig->setText(Tr("Backup Config"));
    QFont font = kFontHelvetica16;
    font.setBold(false);
    m_pSystemSummary->setFont(font);
    m_pChannelSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    updateSummary();
    m_pTimer = new QTimer(this);
    m_pTimer->setObjectName("sequenceTimer");
    // Fires once per start, so a sequence that needs another step has to start the timer again.
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &KeltoSetupDialog::onTimeout);
}

KeltoSetupDialog::~KeltoSetupDialog() = default;

void KeltoSetupDialog::languageChange()
{
    setWindowTitle(Tr("Form1"));
    // Only a placeholder: updateSummary replaces it with the controller's name, in the constructor
    // right after this and later at each showing.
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

// Hashes the group's file on disk, not the settings in memory, so a change shows only after the
// group has been saved. An unknown group or a failed hash leaves the digest invalid.
KeltoSetupDialog::SFileDigest KeltoSetupDialog::DigestOfGroup(const char* group)
{
    SFileDigest digest;
    const int row = FindConfigGroupRow(group);
    if (row < 0) {
        CProgramLog::Log(eLogWarning, "Setup: no file for configuration group %s", group);
        return digest;
    }
    const std::string path = Platform::Path(std::string(kConfigGroups[row].file));
    digest.valid = ComputeFileMd5(path.c_str(), digest.bytes);
    return digest;
}

// An invalid digest equals nothing, not even another invalid one. A file that could not be read
// therefore counts as changed, which leads to a restart rather than to a missed one.
bool KeltoSetupDialog::SameDigest(const SFileDigest& a, const SFileDigest& b)
{
    return a.valid && b.valid && std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// Has to run before each visit: m_restartRequired starts out true, and the digests taken here are
// what OK compares against. The summary is left to showEvent, and the module form gets the manager
// only when it is opened or reloaded.
void KeltoSetupDialog::setKelto(CKelto* kelto)
{
    m_pKelto = kelto;
    m_pPluginNode = CKeltoConfig().GetPluginNode();
    m_workingSetsDigest = DigestOfGroup("VRWorkingSets");
    m_materialsDigest = DigestOfGroup("VRMaterials");
    m_restartRequired = false;
    m_changed = false;
    m_rowPatternChanged = false;
    updateButtons();
}

// The module form outlives its openings and holds the manager too, so clearing only the hub's
// pointer would leave that one dangling.
void KeltoSetupDialog::dropKelto()
{
    m_pKelto = nullptr;
    m_pModuleSetupDialog->setKelto(nullptr);
}

// The cast gives null both when no controller of this type is registered and when the registered
// one is of another class, so callers must check the result.
CKelto* KeltoSetupDialog::activeKelto() const
{
    if (m_pKelto)
        return m_pKelto;
    return dynamic_cast<CKelto*>(PluginServices::FindProductController(kProductControllerType));
}

void KeltoSetupDialog::updateButtons()
{
    CKeltoConfig config;
    int modules = 0;
    int rows = 0;
    if (ConfigItem* node = config.GetModulesNode(false)) {
        modules = node->getChildCount();
        // Adds up the rows of the modules; one without a row_count adds none. Two modules with 8
        // and 0 rows give modules 2 and rows 8, which enables the row sensor button, while two
        // with 0 rows leave it off and the other-sensor button on.
        for (int i = 0; i < modules; ++i)
            if (ConfigItem* module = node->getChild(i))
                rows += module->getInt("row_count", 0);
    }
    ConfigItem* materials = config.GetMaterialsNode();
    bool ok = materials && materials->getChildCount() > 0 && modules > 0;
    // Settings of an older layout that no master has claimed yet.
    if (config.HasLegacyWorkingSets() && config.GetCurrentWSMTSerial() < 0)
        ok = false;
    m_pRowSensorSetup->setEnabled(modules > 0 && rows > 0);
    m_pOtherSensorSetup->setEnabled(modules > 0);
    m_pChannelSetup->setEnabled(ok);
    m_pAccumulators->setEnabled(ok);
    // Materials and modules stay reachable in every state, because the conditions of the other
    // buttons are met through these two forms.
    m_pMaterialSetup->setEnabled(true);
    m_pModuleSetup->setEnabled(true);
}

// Works with or without a manager, since the constructor calls it before one is bound.
void KeltoSetupDialog::updateSummary()
{
    // The master's own model is used only while it is communicating; otherwise the one last stored
    // is shown, and 255 is passed on when neither source has a model.
    int model = 255;
    if (m_pKelto && m_pKelto->IsCommsActive())
        model = m_pKelto->GetSystemModel();
    else if (m_pPluginNode)
        model = m_pPluginNode->getInt("current_WSMT_model", 255);
    const QString name = CKelto::GetSystemModelName(model);
    m_pSystemSummary->setText(name + " " + Tr("Controller"));
    SetTitle(name + " " + Tr("Setup"));
    // Here the registered controller goes before the hub's own manager, the reverse of
    // activeKelto. At most four rows are shown: a count of 2 gives two, a count of 6 gives four,
    // and with no manager at all there are four.
    int channels = 4;
    if (CKelto* registered = dynamic_cast<CKelto*>(PluginServices::FindProductController(kProductControllerType)))
        channels = qMin(4, registered->GetChannelCount());
    else if (m_pKelto)
        channels = qMin(4, m_pKelto->GetChannelCount());
    CKeltoConfig config;
    QString html = "<html><table>";
    // Every material picture at one size (the seed picture is larger than the
    // others), so that the channel rows stand evenly.
    for (int channel = 0; channel < channels; ++channel) {
        html += "<tr><td><img src='" + MaterialIcon(config.GetChannelMaterialType(channel)) +
                "' width='24' height='24'></img></td><td>" +
                config.GetChannelTitle(channel).toHtmlEscaped() + "</td></tr>";
    }
    html += "</table></html>";
    m_pChannelSummary->setText(html);
}

void KeltoSetupDialog::showEvent(QShowEvent* event)
{
    // The hub is reused and setKelto does not refresh the summary, so it is rebuilt each time the
    // window appears.
    updateSummary();
    CBaseDialog::showEvent(event);
}

// Either sign of a new pattern is enough, the form's own flag or a stored text that differs from
// the one read before. Both count only when the form was accepted, whereas the visit is marked as
// changed even after a cancel, which merely makes OK compare the digests.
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

// No restart is requested here: a changed material shows up in the file digests on OK. The buttons
// are refreshed because the first material added, or the last one removed, switches the channel
// and accumulator buttons.
void KeltoSetupDialog::onMaterialSetupClick()
{
    CMaterialSetupDialog dialog(nullptr);
    dialog.setKelto(m_pKelto);
    dialog.setMaterialsNode(CKeltoConfig().GetMaterialsNode());
    dialog.exec();
    updateSummary();
    m_changed = true;
    updateButtons();
}

void KeltoSetupDialog::openAccessorySensorForm()
{
    // The liquid pressure page reads the sensors' records when it is shown;
    // the answers to this request fill them meanwhile, without holding up
    // the GUI thread.
    if (m_pKelto)
        m_pKelto->RequestLiquidPressureStates();
    // The manager is handed over through a static, set before the form is constructed and cleared
    // once it closes, so that no pointer to the manager stays behind in the class.
    CAccessorySensorSetupDialog::setKelto(m_pKelto);
    CAccessorySensorSetupDialog dialog(nullptr);
    dialog.exec();
    CAccessorySensorSetupDialog::setKelto(nullptr);
}

void KeltoSetupDialog::onAccessorySensorSetupClick()
{
    openAccessorySensorForm();
    m_changed = true;
}

void KeltoSetupDialog::onAccessorySensorSetupClick(int kind, int index)
{
    // Also a static setting, so it must come before openAccessorySensorForm constructs the form.
    CAccessorySensorSetupDialog::preselectSensor(kind, index);
    openAccessorySensorForm();
    // A sensor mended from OK's question reaches the master only through a
    // restart, which the digests on OK decide; marking the visit costs only
    // the digests when nothing was changed.
    m_changed = true;
}

void KeltoSetupDialog::onChannelSetupClick()
{
    CKeltoConfig config;
    ConfigItem* channels = config.GetChannelsNode(false);
    ConfigItem* materials = config.GetMaterialsNode();
    if (!channels || !materials) {
        CProgramLog::Log(eLogWarning, "Channel setup: the working set has no channels or there is no material list");
        CMessageBox::Warning(this, Tr("No channels or materials. Cannot perform channel setup."), CMessageBox::eOk);
        return;
    }
    // Materials are included because the channel form is given both nodes. Comparing the settings
    // in memory finds a change at once, without waiting for the saves on OK.
    std::string before;
    Fingerprint(channels, "", before);
    Fingerprint(materials, "", before);
    KeltoChannelSetupDialog dialog;
    dialog.setKelto(m_pKelto);
    dialog.setConfig(channels, materials);
    dialog.exec();
    std::string after;
    // The nodes are looked up again, so the comparison does not depend on pointers taken before
    // the form ran.
    Fingerprint(config.GetChannelsNode(false), "", after);
    Fingerprint(config.GetMaterialsNode(), "", after);
    // The master takes new channel settings at the next start.
    if (after != before)
        m_restartRequired = true;
    updateSummary();
    m_changed = true;
}

void KeltoSetupDialog::onModuleSetupClick()
{
    // The manager or the plugin node may have changed since the form was last open, so both are
    // handed over each time.
    m_pModuleSetupDialog->setKelto(m_pKelto);
    m_pModuleSetupDialog->setConfig(m_pPluginNode);
    m_pModuleSetupDialog->exec();
    updateButtons();
    updateSummary();
    m_changed = true;
    // The master forgot its settings: the system starts again from the
    // master's own state, so the visit ends here.
    if (m_pKelto && m_pKelto->IsMasterReset()) {
        CProgramLog::Log(eLogInfo, "Setup: the master was reset; the system restarts");
        m_restartRequired = true;
        // Closes the hub without passing through onOkClick, so neither the section check nor the
        // validation and saves of OK run on this path.
        accept();
    }
}

void KeltoSetupDialog::reloadConfig()
{
    m_pModuleSetupDialog->setKelto(m_pKelto);
    m_pModuleSetupDialog->setConfig(m_pPluginNode);
}

void KeltoSetupDialog::onAccumulatorsClick()
{
    if (CMessageBox::Question(this, Tr("Are you sure want to reset ALL accumulators?"), CMessageBox::eYes,
                              CMessageBox::eNo) != CMessageBox::eYes)
        return;
    if (m_pKelto)
        m_pKelto->ResetAllAccumulators();
    else
        CProgramLog::Log(eLogWarning, "Setup: no product-control manager to reset the accumulators of");
    // The digests cannot show a reset of accumulators on the master, so the restart is requested
    // directly.
    m_restartRequired = true;
    m_changed = true;
}

// The order matters: sections are reconciled first, then the settings are validated, and saving
// comes last so that the files hold what the earlier steps wrote.
void KeltoSetupDialog::onOkClick()
{
    int boomSections = 0;
    int clutchOutputs = 0;
    CKeltoConfig config;
    const int count = config.GetMaxSectionOutputs(boomSections, clutchOutputs);
    int value = 0;
    if (count > 0) {
        // The count is stored negated, and 0 stands for no section outputs: 6 outputs give -6.
        // With 6 outputs and an implement of 4 sections the user is asked to update it; with 6 and
        // 6, or with a single output, the plugin's row check runs instead.
        value = -count;
        CImplement* implement = COperationsManager::CurrentImplement();
        if (count > 1 && implement && implement->getSectionCount() != count) {
            checkImplementSections(QString(), *implement, count, implement->getApplicationWidth());
        } else if (m_pPlugin) {
            m_pPlugin->CheckRowsToSections(implement);
        }
    }
    if (m_pPluginNode)
        m_pPluginNode->setInt("section_control", value);

    // The switch rules come after the validation so that they see what a form opened by its retry
    // has changed. They are applied even when the hub stays open; only the saves wait for an OK
    // that may close it.
    const bool mayClose = validateForOk();
    applyMasterSwitchRules();
    if (!mayClose)
        return;
    saveAndDecideRestart();
    accept();
}

// True lets the hub close. That is the result for a clean check, a mere reminder, a problem
// without a text, and a user who chose to ignore the question.
bool KeltoSetupDialog::validateForOk()
{
    CKeltoConfig config;
    unsigned short problems = 0;
    if (config.CheckConfiguration(problems))
        return true;
    // A missing calibration brings only a reminder and does not hold up OK.
    if (problems & CKeltoConfig::eCheckSpreaderNotCalibrated) {
        CMessageBox::InformationCustom(this, Tr("Please remember to do calibration for your granular materials."),
                                       Tr("OK"));
        return true;
    }
    const QString text = CKeltoConfig::GetConfigurationProblemText(problems);
    if (text.isEmpty())
        return true;
    CProgramLog::Log(eLogInfo, "Setup: configuration check found problems 0x%03x", problems);
    const int answer = CMessageBox::Question(
        this, text + "\n\n" + Tr("Press RETRY to return to setup or IGNORE to continue."), CMessageBox::eRetry,
        CMessageBox::eIgnore);
    if (answer == CMessageBox::eIgnore)
        return true;
    // False whatever the user does in the form that opens, so OK has to be pressed again, and that
    // press checks the whole configuration anew.
    retryValidation(problems);
    return false;
}

// Opens the form for the first matching problem only. With both the no-materials and the
// no-channel-material bits set, the material form comes up now and the channel form can follow
// after the next OK, when there are materials to choose from.
void KeltoSetupDialog::retryValidation(unsigned short problems)
{
    CKeltoConfig config;
    if (problems & CKeltoConfig::eCheckNoMaterials) {
        onMaterialSetupClick();
    } else if (problems & CKeltoConfig::eCheckNoModules) {
        onModuleSetupClick();
    } else if (problems & CKeltoConfig::eCheckNoDefaultRate) {
        // Counted from the stored model rather than the manager, so this also works when no
        // manager is bound.
        const int channels = CKelto::GetChannelCountForModel(config.GetCurrentWSMTModel());
        for (int channel = 0; channel < channels; ++channel) {
            // Finds the first channel that has a material but no positive rate. If channel 0 has a
            // rate of 2.5, channel 1 no material and channel 2 a material with rate 0, the form
            // opens for channel 2.
            if (!config.ChannelHasMaterial(channel) || config.GetChannelDefaultRate(channel) > 0.0)
                continue;
            if (ConfigItem* material = config.GetChannelMaterial(channel)) {
                CApplicationRateSetupDialog form(nullptr);
                form.setMaterial(material);
                form.exec();
                m_changed = true;
            }
            // One form per press of OK; a further channel without a rate is found by the next
            // check.
            break;
        }
    } else if (problems & CKeltoConfig::eCheckNoChannelMaterial) {
        onChannelSetupClick();
    } else if (problems & CKeltoConfig::eCheckZeroRPMConstant) {
        ConfigItem* master = config.GetMasterModule();
        // Without a master module the count is 0 and no form opens. A sensor with no stored
        // constant reads as 0.0 and so counts as not set.
        const int sensors = master ? master->getInt("rpm_count", 0) : 0;
        for (int i = 0; i < sensors; ++i) {
            ConfigItem* sensor = config.GetRPMSensorNode(i);
            if (sensor && sensor->getDouble("constant", 0.0) <= 0.0) {
                onAccessorySensorSetupClick(CPDSensor::eRpm, i);
                break;
            }
        }
    } else if (problems & CKeltoConfig::eCheckMonitorNeedsLiftSwitch) {
        onAccessorySensorSetupClick(CPDSensor::eExternalSwitches, 1);
    }
}

void KeltoSetupDialog::applyMasterSwitchRules()
{
    CKeltoConfig config;
    ConfigItem* masterSwitch = config.GetExternalSwitchNode(1);
    if (!masterSwitch)
        return;
    // An anhydrous channel counts for the timeout even if it is only monitored, but a monitored
    // channel never counts as product. One monitored channel alone gives switchStatus 0; a
    // monitored one beside a controlled seed channel gives 1, and so does a setup with neither.
    bool anhydrous = false;
    bool monitor = false;
    bool product = false;
    for (int channel = 0; channel < CKeltoConfig::kMaxChannels; ++channel) {
        const int type = config.GetChannelMaterialType(channel);
        anhydrous |= type == CMaterial::eAnhydrous;
        if (config.IsChannelMonitorOnly(channel))
            monitor = true;
        else if (IsProductMaterialType(type))
            product = true;
    }
    // An anhydrous system must not wait long for the switch.
    if (anhydrous) {
        // The timeout is only ever shortened: 25 becomes 10, 4 stays 4, and a missing one is
        // stored as 10.
        const double timeout = masterSwitch->getDouble("masterSwitchTimeout", kAnhydrousTimeoutCap);
        masterSwitch->setDouble("masterSwitchTimeout", std::min(timeout, kAnhydrousTimeoutCap));
    }
    // Only monitored channels: nothing for the master switch to switch.
    masterSwitch->setInt("switchStatus", monitor && !product ? 0 : 1);
}

// Saves even when no form was opened, because OK itself has written the section count and the
// switch settings by now.
void KeltoSetupDialog::saveAndDecideRestart()
{
    if (m_pPluginNode)
        ConfigStore::SaveGroup("plugins");
    ConfigStore::SaveGroup("VRMaterials");
    ConfigStore::SaveGroup("VRWorkingSets");
    // Without a visited form the digests are not compared, so values written by OK alone do not
    // cause a restart.
    if (!m_changed)
        return;
    // Must follow the saves, since the digests are read from the files. The flag is only ever
    // raised here, so a restart requested by an earlier form stands even when both files are
    // unchanged.
    const SFileDigest materials = DigestOfGroup("VRMaterials");
    const SFileDigest workingSets = DigestOfGroup("VRWorkingSets");
    if (!SameDigest(materials, m_materialsDigest) || !SameDigest(workingSets, m_workingSetsDigest)) {
        CProgramLog::Log(eLogInfo, "Setup: the product-control settings changed; the system restarts");
        m_restartRequired = true;
    }
}

void KeltoSetupDialog::checkImplementSections(const QString& prefix, CImplement& implement, int outputs, double width)
{
    if (!GuiServices::IsPluginActive(kProductControlPlugin))
        return;
    // Without a manager the question is skipped, as the note that it has been asked is kept there.
    CKelto* kelto = activeKelto();
    if (!kelto || kelto->IsSectionOutputCheckDone())
        return;
    const QString lead = prefix.isEmpty() ? QString() : prefix + "<br><br>";
    QString question = Tr("The number of section outputs (%NUM1%) does not match the number of implement sections "
                          "(%NUM2%).<br><br>Would you like to update the implement?");
    question.replace("%NUM1%", QString::number(outputs))
        .replace("%NUM2%", QString::number(implement.getSectionCount()));
    // The method is public and can run while the hub is hidden, in which case the box gets no
    // parent.
    const int answer = CMessageBox::Question(isVisible() ? this : nullptr, lead + question, CMessageBox::eYes, CMessageBox::eNo);
    // Asked once in the manager's life, whatever the answer.
    kelto->SetSectionOutputCheckDone(true);
    if (answer != CMessageBox::eYes)
        return;

    // Taken before the first change, so that Undo can put back the count, width and fence sections
    // together.
    const int oldCount = implement.getSectionCount();
    const double oldWidth = implement.getApplicationWidth();
    const bool oldLeft = implement.hasLeftFenceSection();
    const bool oldRight = implement.hasRightFenceSection();
    implement.setSectionCount(outputs);
    if (width != -1.0)
        implement.setApplicationWidth(width);
    implement.setFenceSections(false, false);

    // The figures are read back from the implement instead of repeating the arguments, so the user
    // confirms what it really took on.
    QString settings = Tr("The implement now has the following settings:<br>%NUM1% sections<br>%NUM2% rows<br>"
                          "%NUM3% application width<br>%NUM4% row width<br>");
    settings.replace("%NUM1%", QString::number(implement.getSectionCount()))
        .replace("%NUM2%", QString::number(implement.getRows()))
        .replace("%NUM3%", Length(implement.getApplicationWidth()))
        .replace("%NUM4%", Length(implement.getRowSpacing()));
    const int choice = CMessageBox::InformationCustom(isVisible() ? this : nullptr, lead + settings, Tr("Confirm"), Tr("Undo"));
    // 0 is the first button, Confirm, and only that saves the implement; any other result falls
    // through to the undo below.
    if (choice == 0) {
        ImplementForms::Save();
        CProgramLog::Log(eLogInfo, "Setup: the implement now has %d sections", implement.getSectionCount());
        SMessageBoxRequest request(2, Tr("Section count changed!"),
                                   Tr("You may need to review the sections and/or application width in the "
                                      "Implement Setup."),
                                   QString(), QString(), QString(), 0, -1);
        g_Dispatcher.Publish(SThreadedMessagePtr(new SMessageBoxDataMessage(request)));
        return;
    }
    // The width is put back even when the caller asked to keep it, which covers whatever the new
    // section count did to it.
    implement.setSectionCount(oldCount);
    implement.setApplicationWidth(oldWidth);
    implement.setFenceSections(oldLeft, oldRight);
}
