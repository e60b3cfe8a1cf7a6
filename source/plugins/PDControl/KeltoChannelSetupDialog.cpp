/*
 * Lets the operator give channels a material and a control mode, and opens further dialogs for a
 * channel's configuration and product level. The dialog is built empty; setConfig hands it the
 * channel and material nodes, repairs assignments the model rules out and selects the first row.
 * Selecting a row runs onChannelSelect, which rebuilds the material list, loads the stored values
 * and adapts the controls. Material, control mode and timing go to the channel's node as they
 * change, while population values wait for OK. Handlers write a node and read the outcome back
 * through CKeltoConfig, so both must refer to the same settings.
 */
#include "plugins/PDControl/KeltoChannelSetupDialog.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoChannelConfigDialog.h"
#include "plugins/PDControl/KeltoChannelProductLevelDialog.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoFormWidgets.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PluginManager/PluginServices.h"

#include "core/GUI/MessageBox.h"
#include "core/GUI/NumberEdit.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

using keltoforms::Make;
using keltoforms::MakeEdit;

// Both the stored control_mode value for monitoring and the index of the fourth entry in
// controlModeSelect, so the entries must stay in the order of the stored modes.
constexpr int kMonitorOnly = 3;

// The translation context is spelled out because this is a free function; it has to stay equal to
// the class name under which the texts are catalogued.
QString Tr(const char* text)
{
    return QCoreApplication::translate("KeltoChannelSetupDialog", text);
}

// Either value means the channel carries nothing: outside Monitor Only its controls are then
// disabled, and OK sets its rows and width to 0.
bool IsNoMaterial(int type)
{
    return type == CMaterial::eNone || type == CMaterial::eInvalid;
}

// The types a monitored channel needs, and the ones refused to the other channels while one is
// monitored.
bool IsSeedType(int type)
{
    return type == CMaterial::eSeed || type == CMaterial::eGranularSeed;
}

} // namespace

KeltoChannelSetupDialog::KeltoChannelSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "KeltoChannelSetupDialog", true)
{
    setFixedSize(640, 480);
    const int top = kTitleHeight + 8;
    channelList = Make<QListWidget>(this, "channelList", 10, top, 300, 200);
    const int lx = 320, ex = 470, lw = 145, ew = 160, h = 40;
    materialLabel = Make<QLabel>(this, "materialLabel", lx, top, lw, h);
    materialSelect = Make<QComboBox>(this, "materialSelect", ex, top, ew, h);
    controlModeLabel = Make<QLabel>(this, "controlModeLabel", lx, top + 50, lw, h);
    controlModeSelect = Make<QComboBox>(this, "controlModeSelect", ex, top + 50, ew, h);
    timingAdjustmentLabel = Make<QLabel>(this, "timingAdjustmentLabel", lx, top + 100, lw, h);
    timingAdjustmentEdit = MakeEdit(this, "timingAdjustmentEdit", ex, top + 100, ew, h);
    // The population fields take the same place as the timing field, so the two sets must not be
    // visible together; updateControls shows one and hides the other according to the control
    // mode.
    popAdjustLabel = Make<QLabel>(this, "popAdjustLabel", lx, top + 100, lw, h);
    popAdjustEdit = MakeEdit(this, "popAdjustEdit", ex, top + 100, ew, h);
    popFilterLabel = Make<QLabel>(this, "popFilterLabel", lx, top + 150, lw, h);
    popFilterEdit = MakeEdit(this, "popFilterEdit", ex, top + 150, ew, h);
    configureChannel = Make<QPushButton>(this, "configureChannel", lx, top + 210, 150, 50);
    productLevelButton = Make<QPushButton>(this, "productLevelButton", lx + 160, top + 210, 150, 50);
    useVirtualChannelsButton = Make<QPushButton>(this, "useVirtualChannelsButton", 10, top + 210, 200, 50);
    channelCombinedLabel = Make<QLabel>(this, "channelCombinedLabel", 10, top + 266, 480, 100);
    channelCombinedLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Rich text is needed for the line breaks updateControls puts between materials, which is also
    // why it escapes the names.
    channelCombinedLabel->setTextFormat(Qt::RichText);
    okButton = Make<QPushButton>(this, "okButton", 510, 420, 120, 50);
    languageChange();

    connect(okButton, &QPushButton::clicked, this, &KeltoChannelSetupDialog::onOkClick);
    connect(channelList, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item, QListWidgetItem*) { onChannelSelect(item); });
    // activated fires for the operator's choices and not for setCurrentIndex, so showChannel and
    // updateControls can set both combo boxes without running the handlers that write to the node.
    connect(materialSelect, qOverload<int>(&QComboBox::activated), this, &KeltoChannelSetupDialog::onMaterialSelect);
    connect(configureChannel, &QPushButton::clicked, this, &KeltoChannelSetupDialog::onConfigurationClick);
    connect(controlModeSelect, qOverload<int>(&QComboBox::activated), this,
            &KeltoChannelSetupDialog::onControlModeSelect);
    connect(timingAdjustmentEdit, &CNumberEdit::valueChanged, this, &KeltoChannelSetupDialog::onValueChanged);
    connect(productLevelButton, &QPushButton::clicked, this, &KeltoChannelSetupDialog::onProductLevelClick);
    connect(useVirtualChannelsButton, &QPushButton::toggled, this,
            [this](bool on) { onVirtualChannelsButtonStateChange(on ? 2 : 0); });
    init();
}

KeltoChannelSetupDialog::~KeltoChannelSetupDialog() = default;

// Runs once from the constructor, after the widgets exist. Stored settings are upgraded here,
// before setConfig reads any of them.
void KeltoChannelSetupDialog::init()
{
    // The cast leaves a null pointer when there is no controller or it is of another kind;
    // systemModel and channelCount then fall back to the stored model and to 4 channels.
    m_pKelto = dynamic_cast<CKelto*>(PluginServices::FindProductController(CPDController::kProductControlType));
    CKeltoConfig().UpgradeConfiguration();
    std::fill(std::begin(m_materialIndex), std::end(m_materialIndex), -1);
    SetTitle("Channel Setup");
    timingAdjustmentEdit->SetKeypadTitle(Tr("Enter Precharge/Delay (in seconds)"));
    timingAdjustmentEdit->SetAllowNegative(7);
    timingAdjustmentEdit->SetSignTexts(Tr("Delay"), Tr("Pre-Charge"));
    timingAdjustmentEdit->SetUnits(kUnitSeconds);
    timingAdjustmentEdit->SetRange(-10.0, 10.0);
    popAdjustEdit->SetKeypadTitle(Tr("Enter population adjustment (%)"));
    popAdjustEdit->SetAllowNegative(0);
    popAdjustEdit->SetUnits(kUnitPercent);
    popAdjustEdit->SetRange(0.0, 999.9);
    popFilterEdit->SetKeypadTitle(Tr("Enter population filter (%)"));
    popFilterEdit->SetAllowNegative(0);
    popFilterEdit->SetUnits(kUnitPercent);
    popFilterEdit->SetRange(0.0, 99.9);
    // A button that is not checkable never emits toggled and ignores setChecked, so combining
    // channels depends on this.
    useVirtualChannelsButton->setCheckable(true);
    // The list is still empty, so no channel is selected and this call just disables the inputs
    // until setConfig fills the list.
    updateControls(false);
    m_channelMaterialType = 6;
}

void KeltoChannelSetupDialog::languageChange()
{
    setWindowTitle(Tr("Form1"));
    // Leaves the three modes open to every channel; updateControls rebuilds the list and adds
    // Monitor Only where the selected channel may have it.
    controlModeSelect->clear();
    controlModeSelect->addItems({Tr("Auto"), Tr("Manual with F/B"), Tr("Manual w/out F/B")});
    materialLabel->setText(Tr("Material"));
    controlModeLabel->setText(Tr("Control Mode"));
    timingAdjustmentLabel->setText(Tr("Precharge/Delay"));
    popAdjustLabel->setText(Tr("Population Adjust"));
    popFilterLabel->setText(Tr("Population Filter"));
    configureChannel->setText(Tr("Configuration"));
    productLevelButton->setText(Tr("Product Level"));
    useVirtualChannelsButton->setText(Tr("Combine Channels"));
    okButton->setText(Tr("OK"));
}

// Gives the operator's text for a code from validateMaterial; a code without a text, such as
// eValid, gives an empty string.
QString KeltoChannelSetupDialog::Message(int code)
{
    switch (code) {
    case eAnhydrousChannel: return Tr("Anhydrous (N or NH3) may only be assigned to Channel 1 or Channel 2.");
    case eOnlyAnhydrous: return Tr("Only Anhydrous (N or NH3) materials supported by this model.");
    case eNoAnhydrous: return Tr("Anhydrous (N or NH3) not supported with this model.");
    case eNoSeeding: return Tr("Seeding is not supported with this model.");
    case eOnlyLiquid: return Tr("Only Liquid materials are supported by this model.");
    case eOnlyGranular: return Tr("Only Granular materials are supported by this model.");
    case eOnlyGranularOrLiquid: return Tr("Only Granular or Liquid materials are supported by this model.");
    case eInvalid: return Tr("A Material/Channel setup is invalid.");
    case eMonitorNeedsSeed:
        return Tr("Monitor Only is not available with this material. It is only available for Planter Seed and "
                  "Granular Seed.");
    case eSeedTakenByMonitor:
        return Tr("If Monitor Only is in use, then Planter Seed and Granular Seed are not available for other "
                  "channels.");
    default: return QString();
    }
}

// The model reported by the manager wins over the stored one, which serves when there is no
// manager or it does not know its model yet. The result can still be kUnknownModel.
int KeltoChannelSetupDialog::systemModel()
{
    const int model = m_pKelto ? m_pKelto->GetSystemModel() : CKeltoConfig::kUnknownModel;
    if (model != CKeltoConfig::kUnknownModel)
        return model;
    return CKeltoConfig().GetCurrentWSMTModel();
}

// Tells whether a channel may carry a material type, as eValid or the code of the first rule
// broken. The order of the rules decides which message the operator sees: on model 9, type 0 gives
// eNoSeeding because that test comes before the liquid one, while type 3 gets past it and gives
// eOnlyLiquid.
int KeltoChannelSetupDialog::validateMaterial(int channel, int type)
{
    CKeltoConfig config;
    const int model = systemModel();
    int result = eValid;
    // An unknown model (none reported, none stored) rules nothing out: the
    // assignments stay as they are until a master says what it can do.
    const bool known = model != CKeltoConfig::kUnknownModel;
    auto accepts = [type](std::initializer_list<int> types) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    // A model without a row in the table is not judged by the table, but the anhydrous and seeding
    // rules further down still hold for it: a known model 5 refuses types 4 and 0.
    bool listed = true;
    bool accepted = true;
    switch (model) {
    case 0: accepted = accepts({0, 1, 2, 3, 5}); break;
    case 2: accepted = accepts({1, 2, 3, 4, 5}); break;
    case 7:
    case 8: accepted = accepts({3, 5}); break;
    case 9:
    case 10: accepted = accepts({1, 5}); break;
    case 11: accepted = accepts({1, 5, kMultifunctionGranularType}); break;
    case 17: accepted = accepts({4, 5}); break;
    default: listed = false; break;
    }
    // Kept as a fallback and not returned yet, so that a rule below can answer with a more precise
    // code. On model 0, type 4 is not accepted here but leaves as eNoAnhydrous.
    if (listed && !accepted)
        result = eInvalid;

    const bool isNone = type == 5;
    // Channels count from 0, so 0 and 1 are the Channel 1 and Channel 2 of the message.
    if (known && (model == 17 || model == 2) && type == 4 && channel >= 2)
        return eAnhydrousChannel;
    if (known && model == 17 && type != 4 && !isNone)
        return eOnlyAnhydrous;
    if (known && type == 4 && model != 17 && model != 2)
        return eNoAnhydrous;
    if (known && type == 0 && model != 0)
        return eNoSeeding;
    if (known && (model == 9 || model == 10) && type != 1 && !isNone)
        return eOnlyLiquid;
    if (known && (model == 7 || model == 8) && type != 3 && !isNone)
        return eOnlyGranular;
    if (known && model == 11 && type != 1 && !isNone && type != kMultifunctionGranularType)
        return eOnlyGranularOrLiquid;
    // The two monitoring rules do not test the model, so they also limit the material list while
    // the model is unknown.
    if (config.IsChannelMonitorOnly(channel) && !IsSeedType(type))
        return eMonitorNeedsSeed;
    if (config.HasMonitorChannel() && !config.IsChannelMonitorOnly(channel) && IsSeedType(type))
        return eSeedTakenByMonitor;
    return result;
}

// Finds the node by counting children named "channel" and skipping others, so the number is not a
// child index: with children other, channel, channel, number 1 is the third child. Gives null
// before setConfig, for a negative number and past the last channel; callers must test for it.
ConfigItem* KeltoChannelSetupDialog::channelNode(int channel) const
{
    if (!m_channels || channel < 0)
        return nullptr;
    int seen = 0;
    for (int i = 0; i < m_channels->getChildCount(); ++i) {
        ConfigItem* child = m_channels->getChild(i);
        // The name is compared first, so seen goes up for channel nodes alone.
        if (child && child->getName() == "channel" && seen++ == channel)
            return child;
    }
    return nullptr;
}

// Number of rows in the list, at most 4 even when the manager has more channels.
int KeltoChannelSetupDialog::channelCount() const
{
    return m_pKelto ? std::min(4, m_pKelto->GetChannelCount()) : 4;
}

// Row and channel number are the same because updateChannelList adds the channels in order from 0.
// It is -1 while nothing is selected.
int KeltoChannelSetupDialog::selectedChannel() const
{
    return channelList->currentRow();
}

// Both nodes are kept as plain pointers and used by later handlers, so they must outlive their use
// by the dialog. Broken assignments are repaired in the nodes before the list is drawn, so that it
// shows the repaired state.
void KeltoChannelSetupDialog::setConfig(ConfigItem* channels, ConfigItem* materials)
{
    m_channels = channels;
    m_materialsNode = materials;
    // One flag per code, so a rule broken by several channels brings up one warning while each of
    // those channels is still repaired.
    bool shown[kCodeCount] = {};
    CKeltoConfig config;
    const int model = systemModel();
    if (model == CKeltoConfig::kUnknownModel) {
        CProgramLog::Log(eLogInfo, "Channel setup: no master model known, the channels are not checked");
    } else {
        const int count = CKelto::GetChannelCountForModel(config.GetCurrentWSMTModel());
        for (int channel = 0; channel < count && channel < CKeltoConfig::kMaxChannels; ++channel) {
            const int code = validateMaterial(channel, config.GetChannelMaterialType(channel));
            // The code is used as an index into shown, so values outside the array are dropped
            // here.
            if (code == eValid || code < 0 || code >= kCodeCount)
                continue;
            if (!shown[code]) {
                const QString second = code == eSeedTakenByMonitor
                                           ? Tr("Non-monitor channels that have been assigned seed will be disabled.")
                                           : Tr("Please review your channel configuration.");
                CMessageBox::Warning(this, Message(code) + "\n\n" + second, CMessageBox::eOk);
                shown[code] = true;
            }
            ConfigItem* node = channelNode(channel);
            if (!node)
                continue;
            // A monitored channel without seed goes back to Auto and keeps its material; for the
            // other codes the material is what is wrong, and -1 removes it.
            if (code == eMonitorNeedsSeed)
                node->setInt("control_mode", 0);
            else
                node->setInt("material", -1);
        }
    }
    updateChannelList();
    showChannel(0);
    // On first use this changes the current row from none to 0 and so runs onChannelSelect, which
    // fills the material list and enables the controls. If row 0 was already restored there is no
    // signal, but updateChannelList has made that call itself.
    if (channelList->count() > 0)
        channelList->setCurrentRow(0);
    m_channelMaterialType = config.GetChannelMaterialType(std::max(0, selectedChannel()));
}

// Redraws icons and titles from the settings and puts the selection back, which also refreshes the
// right-hand side. Without an earlier selection, or when that row is gone, no channel is loaded.
void KeltoChannelSetupDialog::updateChannelList()
{
    const int selected = selectedChannel();
    // Clearing the list would otherwise report a change to no item and run onChannelSelect for
    // channel -1 in the middle of the rebuild. Signals stay blocked to the end, hence the direct
    // call below.
    const QSignalBlocker blocker(channelList);
    channelList->clear();
    CKeltoConfig config;
    for (int channel = 0; channel < channelCount(); ++channel) {
        auto* item = new QListWidgetItem(CMaterial::GetTypeIcon(config.GetChannelMaterialType(channel)),
                                         config.GetChannelTitle(channel));
        channelList->addItem(item);
    }
    if (selected >= 0 && selected < channelList->count()) {
        channelList->setCurrentRow(selected);
        onChannelSelect(channelList->item(selected));
    }
}

// Offers None and the materials validateMaterial accepts for the selected channel. m_materialIndex
// translates a combo entry to the number stored in the node; entry 0 stays at -1, which means no
// material.
void KeltoChannelSetupDialog::updateMaterialList()
{
    materialSelect->clear();
    std::fill(std::begin(m_materialIndex), std::end(m_materialIndex), -1);
    materialSelect->addItem(CMaterial::GetTypeIcon(CMaterial::eNone), Tr("None"));
    if (!m_materialsNode)
        return;
    const int channel = selectedChannel();
    int index = -1;
    for (int i = 0; i < m_materialsNode->getChildCount() && materialSelect->count() < kMaterialEntries; ++i) {
        ConfigItem* material = m_materialsNode->getChild(i);
        if (!material || material->getName() != "material")
            continue;
        // Counts refused materials too, because the stored number is a position among all
        // materials. If the first is refused and the second accepted, the second becomes entry 1
        // with m_materialIndex[1] = 1; if the third is accepted as well, entry 2 maps to 2.
        ++index;
        const int type = material->getInt("type", 0);
        if (validateMaterial(channel, type) != eValid)
            continue;
        // Must come before addItem, while count() is still the index the new entry will get.
        m_materialIndex[materialSelect->count()] = index;
        materialSelect->addItem(CMaterial::GetTypeIcon(type),
                                QString::fromStdString(material->getString("name", "New Material")));
    }
}

// The order matters: showChannel looks the stored material up in the list that updateMaterialList
// has just built for this channel. The type is remembered so that onMaterialSelect can tell
// whether a new choice changes it.
void KeltoChannelSetupDialog::onChannelSelect(QListWidgetItem* item)
{
    const int channel = item ? channelList->row(item) : -1;
    m_channelMaterialType = CKeltoConfig().GetChannelMaterialType(channel);
    updateMaterialList();
    showChannel(channel);
    updateControls(true);
}

// Loads the node's values into the fields; without a node the fields keep what they had.
void KeltoChannelSetupDialog::showChannel(int channel)
{
    ConfigItem* node = channelNode(channel);
    if (!node)
        return;
    const int stored = node->getInt("material", 0);
    // A stored material that is not in the list, because it was refused or is -1, is shown as
    // None.
    int entry = 0;
    for (int i = 0; i < materialSelect->count() && i < kMaterialEntries; ++i)
        if (m_materialIndex[i] == stored && stored >= 0) {
            entry = i;
            break;
        }
    materialSelect->setCurrentIndex(entry);
    if (node->getInt("control_mode", 0) == kMonitorOnly) {
        popAdjustEdit->SetValue(node->getDouble("population_adjustment", 100.0));
        popFilterEdit->SetValue(node->getDouble("population_filter", 0.0));
    } else {
        // Keeps a stored mode outside the list from leaving the box without a selection.
        controlModeSelect->setCurrentIndex(std::clamp(node->getInt("control_mode", 0), 0, controlModeSelect->count() - 1));
        timingAdjustmentEdit->SetValue(node->getDouble("timing_adjustment", 0.0));
    }
}

// Adapts the right-hand side to the selected channel's mode and material, then refreshes the
// notice on combined channels. With enable false the inputs stay disabled outside Monitor Only.
void KeltoChannelSetupDialog::updateControls(bool enable)
{
    const int channel = selectedChannel();
    if (channel < 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{materialSelect, controlModeSelect, configureChannel,
                                                          productLevelButton})
            w->setEnabled(false);
        timingAdjustmentEdit->setEnabled(false);
        return;
    }
    CKeltoConfig config;
    materialSelect->setEnabled(enable);
    materialLabel->setEnabled(enable);
    // Rebuilt on each pass because the fourth entry depends on the channel. Clearing loses the
    // selection, so both branches below set it again.
    controlModeSelect->clear();
    controlModeSelect->addItems({Tr("Auto"), Tr("Manual with F/B"), Tr("Manual w/out F/B")});
    if (config.CanChannelBeMonitor(channel))
        controlModeSelect->addItem(Tr("Monitor Only"));
    const int type = config.GetChannelMaterialType(channel);
    ConfigItem* node = channelNode(channel);
    const int mode = node ? node->getInt("control_mode", 0) : 0;
    if (mode == kMonitorOnly) {
        controlModeLabel->setEnabled(true);
        controlModeSelect->setEnabled(true);
        // The stored mode may be Monitor Only although the channel does not qualify for it now;
        // without the entry, index 3 could not be selected.
        if (controlModeSelect->count() <= kMonitorOnly)
            controlModeSelect->addItem(Tr("Monitor Only"));
        controlModeSelect->setCurrentIndex(kMonitorOnly);
        for (QWidget* w : std::initializer_list<QWidget*>{popAdjustLabel, popAdjustEdit, popFilterLabel, popFilterEdit})
            w->show();
        popAdjustLabel->setEnabled(true);
        popFilterLabel->setEnabled(true);
        popAdjustEdit->setEnabled(true);
        popFilterEdit->setEnabled(true);
        for (QWidget* w : std::initializer_list<QWidget*>{timingAdjustmentLabel, timingAdjustmentEdit, configureChannel,
                                                          productLevelButton})
            w->hide();
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{popAdjustLabel, popAdjustEdit, popFilterLabel, popFilterEdit})
            w->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{timingAdjustmentLabel, timingAdjustmentEdit, configureChannel,
                                                          productLevelButton})
            w->show();
        if (IsNoMaterial(type))
            enable = false;
        const bool anhydrous = type == CMaterial::eAnhydrous;
        // Anhydrous is shown as Auto whatever mode is stored, with the choice locked and the
        // timing hidden; OK then stores that Auto.
        controlModeSelect->setCurrentIndex(anhydrous ? 0 : std::clamp(mode, 0, controlModeSelect->count() - 1));
        controlModeLabel->setEnabled(enable && !anhydrous);
        controlModeSelect->setEnabled(enable && !anhydrous);
        timingAdjustmentLabel->setVisible(!anhydrous);
        timingAdjustmentEdit->setVisible(!anhydrous);
        // Timing does not apply in the two manual modes; onControlModeSelect sets it to 0 when one
        // of them is chosen.
        const bool manual = mode == 1 || mode == 2;
        timingAdjustmentLabel->setEnabled(enable && !manual);
        timingAdjustmentEdit->setEnabled(enable && !manual);
        configureChannel->setEnabled(enable);
        productLevelButton->setEnabled(enable);
    }

    useVirtualChannelsButton->hide();
    channelCombinedLabel->hide();
    QString text;
    QStringList names;
    for (int ch = 0; ch < CKeltoConfig::kMaxChannels; ++ch) {
        bool marks[CKeltoConfig::kMaxChannels] = {};
        const QString name = config.GetChannelMaterialName(ch);
        // A material shared by channels 0 and 2 is met twice in this loop; names lets the first
        // meeting list it and skips the second.
        if (!config.FindChannelsWithMaterial(config.GetChannelMaterialType(ch), name, marks) || names.contains(name))
            continue;
        names << name;
        if (!text.isEmpty())
            text += "<br>";
        // The name is the operator's own text: it must not be read as markup.
        text += name.toHtmlEscaped() + ": " + CKeltoConfig::FormatChannelList(marks).trimmed().toHtmlEscaped();
    }
    if (!text.isEmpty()) {
        useVirtualChannelsButton->show();
        const bool on = config.GetUseVirtualChannels();
        {
            // Without the blocker, showing the stored state would fire toggled and write the
            // setting back as if the operator had pressed the button.
            const QSignalBlocker blocker(useVirtualChannelsButton);
            useVirtualChannelsButton->setChecked(on);
        }
        channelCombinedLabel->setText(text);
        channelCombinedLabel->setVisible(on);
    } else {
        // With nothing to combine the button is hidden, so the setting is switched off here;
        // otherwise it could stay on with no way to change it.
        config.SetUseVirtualChannels(false);
    }
}

// Stores the chosen material and, when its type differs from the remembered one, starts the
// channel afresh with the default drive for the new type. A change between two materials of one
// type keeps the channel's other settings.
void KeltoChannelSetupDialog::onMaterialSelect(int index)
{
    if (index > 16) {
        PELVAN_ASSERT(index <= (16));
        index = 16;
    }
    const int channel = selectedChannel();
    ConfigItem* node = channelNode(channel);
    if (node && index >= 0) {
        node->setInt("material", m_materialIndex[index]);
        // Read back after the write, so this is the type of the material just chosen.
        const int type = CKeltoConfig().GetChannelMaterialType(channel);
        if (type != m_channelMaterialType) {
            node->removeAllChildren();
            // Written a second time so that the choice is present whatever removeAllChildren took
            // away.
            node->setInt("material", m_materialIndex[index]);
            const int driveType = CKeltoConfig::GetDefaultDriveType(type);
            node->setInt("drive_type", driveType);
            node->setDouble("drive_frequency", CKeltoConfig::GetDefaultDriveFrequency(driveType));
            m_channelMaterialType = type;
        }
    }
    updateChannelList();
}

// Stores the new mode and its consequences: entering Monitor Only takes rows and width from the
// implement and clears other seeding channels, leaving it resets both to 0, and a manual mode sets
// the timing to 0.
void KeltoChannelSetupDialog::onControlModeSelect(int mode)
{
    const int channel = selectedChannel();
    ConfigItem* node = channelNode(channel);
    if (channel < 0 || mode < 0 || !node)
        return;
    CKeltoConfig config;
    // The mode is read through the settings before and after the write, so the steps below follow
    // the mode in effect rather than the entry clicked.
    const int oldMode = config.GetChannelControlMode(channel);
    node->setInt("control_mode", mode);
    const int newMode = config.GetChannelControlMode(channel);
    if (oldMode == newMode) {
        updateChannelList();
        return;
    }
    if (newMode == kMonitorOnly) {
        const int answer = CMessageBox::InformationCustom(
            this,
            Tr("For purposes of monitoring, the number of rows for the monitored channel will be set to the same as "
               "the number of implement rows.") +
                "\n\n" +
                Tr("Any other channels that have been assigned a seeding material will be disabled and you will not "
                   "be able to assign seeding material to any other channels while in Monitor Only mode."),
            Tr("Continue"), Tr("Cancel"));
        // 0 is Continue. For another answer the old mode goes back into the node, and the redraw
        // at the end returns the box to it; no other channel has been touched yet.
        if (answer != 0) {
            node->setInt("control_mode", oldMode);
        } else {
            const CImplement* implement = COperationsManager::CurrentImplement();
            node->setDouble("channel_width", implement ? implement->getApplicationWidth() : 0.0);
            node->setInt("number_of_rows", implement ? implement->getRows() : 0);
            for (int other = 0; other < CKeltoConfig::kMaxChannels; ++other) {
                // The monitored channel itself is left out, since it carries seed too and would
                // lose its settings.
                ConfigItem* otherNode = channelNode(other);
                if (other == channel || !otherNode || !config.IsSeedingChannel(other))
                    continue;
                otherNode->removeAllChildren();
                otherNode->setInt("material", -1);
                otherNode->setInt("number_of_rows", 0);
                otherNode->setDouble("channel_width", 0.0);
            }
        }
    } else {
        QString message;
        if ((newMode == 1 || newMode == 2) &&
            (timingAdjustmentEdit->GetValue() != 0.0 || node->getDouble("timing_adjustment", 0.0) != 0.0)) {
            message = Tr("When operating in Manual control mode, the Precharge/Delay is disabled and will be set to 0.");
            timingAdjustmentEdit->SetValue(0.0);
            node->setDouble("timing_adjustment", 0.0);
        }
        // Both notes can apply: going from Monitor Only to mode 1 with a timing of 2.0 gives one
        // box with two paragraphs.
        if (oldMode == kMonitorOnly) {
            node->setDouble("channel_width", 0.0);
            node->setInt("number_of_rows", 0);
            if (!message.isEmpty())
                message += "\n\n";
            message += Tr("Control mode was previously Monitor Only. Number of Rows and Channel Width have been reset "
                          "to 0.");
        }
        if (!message.isEmpty())
            CMessageBox::Information(this, message, CMessageBox::eOk);
    }
    updateChannelList();
}

void KeltoChannelSetupDialog::onValueChanged()
{
    const int channel = selectedChannel();
    ConfigItem* node = channelNode(channel);
    // A monitored channel shows population fields in place of the timing, so a value from the
    // hidden field must not reach its node.
    if (node && !CKeltoConfig().IsChannelMonitorOnly(channel))
        node->setDouble("timing_adjustment", timingAdjustmentEdit->GetValue());
}

// 2 means on and other values mean off; the button's toggled connection passes 2 or 0.
void KeltoChannelSetupDialog::onVirtualChannelsButtonStateChange(int state)
{
    CKeltoConfig().SetUseVirtualChannels(state == 2);
    channelCombinedLabel->setVisible(state == 2);
}

void KeltoChannelSetupDialog::onConfigurationClick()
{
    configureChannel->setText(Tr("Loading..."));
    configureChannel->setDown(true);
    {
        KeltoChannelConfigDialog dialog;
        const int channel = selectedChannel();
        if (ConfigItem* node = channelNode(channel)) {
            dialog.setChannel(channel, node);
            configureChannel->setText(Tr("Loaded"));
            configureChannel->setEnabled(false);
            dialog.exec();
            // The dialog may have changed the node, so list and fields are loaded again.
            updateChannelList();
        }
    }
    configureChannel->setEnabled(true);
    configureChannel->setDown(false);
    configureChannel->setText(Tr("Configuration"));
}

// The manager is handed over before SetChannel, which needs it to decide whether the dialog can be
// shown.
void KeltoChannelSetupDialog::onProductLevelClick()
{
    KeltoChannelProductLevelDialog dialog;
    if (m_pKelto)
        dialog.SetKelto(m_pKelto);
    const int channel = selectedChannel();
    if (ConfigItem* node = channelNode(channel))
        if (dialog.SetChannel(channel, node) == 1)
            dialog.exec();
}

// Stores the fields of the selected channel, then goes over all channels to settle values that
// depend on mode and material. Other channels' materials and modes were stored when they were
// chosen.
void KeltoChannelSetupDialog::onOkClick()
{
    CKeltoConfig config;
    const int channel = selectedChannel();
    if (ConfigItem* node = channelNode(channel)) {
        const int entry = materialSelect->currentIndex();
        // The combo entry is translated to the stored number; None gives -1.
        if (entry >= 0 && entry < kMaterialEntries)
            node->setInt("material", m_materialIndex[entry]);
        if (config.IsChannelMonitorOnly(channel)) {
            node->setDouble("population_adjustment", popAdjustEdit->GetValue());
            node->setDouble("population_filter", popFilterEdit->GetValue());
        } else {
            // No selection gives -1, which is stored as Auto.
            node->setInt("control_mode", std::max(0, controlModeSelect->currentIndex()));
            node->setDouble("timing_adjustment", timingAdjustmentEdit->GetValue());
        }
    }
    // Runs to kMaxChannels and not to channelCount, so channels with a node but no row in the list
    // are settled too.
    for (int ch = 0; ch < CKeltoConfig::kMaxChannels; ++ch) {
        ConfigItem* node = channelNode(ch);
        if (!node)
            continue;
        if (config.IsChannelMonitorOnly(ch))
            node->setBool("new_toolbar", true);
        if (IsNoMaterial(config.GetChannelMaterialType(ch))) {
            node->setInt("number_of_rows", 0);
            node->setDouble("channel_width", 0.0);
        }
    }
    accept();
}
