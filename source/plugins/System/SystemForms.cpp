/*
 * Lets the user pick which plugins are active by moving them between an inactive and an active
 * list. Add and Remove write the "active" flag to the plugin's configuration node and then rebuild
 * both lists from the nodes, so the nodes hold the state and the list widgets only show it. Each
 * rebuild also checks the whole selection and disables OK while a rule is broken. Choosing an
 * inactive entry checks that one plugin against the active ones and disables Add, with a reason in
 * the hint line, when it may not join them.
 */
#include "plugins/System/SystemForms.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/IdListItems.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// The plugin types the selection rules name.
constexpr int kSteerline = 3;
constexpr int kManualGuidance = 2;
constexpr int kImplementGuidance = 4;
constexpr int kYawguard = 5;
constexpr int kSerialRate = 6;
constexpr int kSwiftarm = 7;
constexpr int kGradeon = 8;
constexpr int kTandem = 9;
constexpr int kMultiApplication = 10;
// The display's serial ports for devices (P4 and P5).
constexpr int kSerialPorts = 2;

} // namespace

SelectPluginsDialog::SelectPluginsDialog(CPluginManager* manager)
    : CBaseDialog(nullptr, "SelectPluginsDialog", true), m_pManager(manager)
{
    m_pOk = FormWidgets::Button(this, QString(), "okButton", QRect(496, 408, 129, 49));
    m_pRemove = FormWidgets::Button(this, QString(), "removeButton", QRect(264, 248, 105, 48));
    m_pInactiveLabel = FormWidgets::Label(this, QString(), "inactivePluginsLabel", QRect(16, 64, 240, 32));
    m_pActiveLabel = FormWidgets::Label(this, QString(), "activePluginsLabel", QRect(376, 64, 240, 32));
    m_pAdd = FormWidgets::Button(this, QString(), "addButton", QRect(264, 184, 105, 48));
    m_pHints = FormWidgets::Label(this, QString(), "txtHints", QRect(21, 390, 460, 80));
    m_pHints->setAlignment(Qt::AlignCenter);
    m_pHints->setWordWrap(true);
    m_pInactive = new QListWidget(this);
    m_pInactive->setObjectName("inactivePlugins");
    m_pInactive->setGeometry(16, 112, 240, 265);
    m_pActive = new QListWidget(this);
    m_pActive->setObjectName("activePlugins");
    m_pActive->setGeometry(376, 112, 240, 265);
    // Both lists need the same icon size: updateLists takes the inactive list's size for its blank
    // picture, whichever list the entry goes to.
    for (QListWidget* list : {m_pInactive, m_pActive}) {
        list->setFont(kFontHelvetica16);
        list->setIconSize(QSize(32, 32));
    }
    languageChange();

    connect(m_pOk, &QPushButton::clicked, this, &SelectPluginsDialog::onOkClick);
    connect(m_pAdd, &QPushButton::clicked, this, &SelectPluginsDialog::onAddClick);
    connect(m_pRemove, &QPushButton::clicked, this, &SelectPluginsDialog::onRemoveClick);
    connect(m_pInactive, &QListWidget::itemSelectionChanged, this, &SelectPluginsDialog::onInactiveSelected);
    connect(m_pActive, &QListWidget::itemSelectionChanged, this, &SelectPluginsDialog::onActiveSelected);

    SetTitle(tr("Select Active Plugins"));
    updateLists();
    // Nothing is selected in freshly filled lists, and the selection slots are what enable these
    // two buttons.
    m_pAdd->setEnabled(false);
    m_pRemove->setEnabled(false);
}

// Sets the fixed texts only. Entry names and hints are translated where they are made, in
// updateLists and onInactiveSelected.
void SelectPluginsDialog::languageChange()
{
    setWindowTitle(tr("Select Active Plugins"));
    m_pOk->setText(tr("OK"));
    m_pRemove->setText(tr("< Remove"));
    m_pAdd->setText(tr("Add >"));
    m_pInactiveLabel->setText(tr("Inactive Plugins"));
    m_pActiveLabel->setText(tr("Active Plugins"));
}

// Without a manager every lookup gives null, so the rules below see each plugin as missing and not
// selected.
CPlugin* SelectPluginsDialog::Find(int type) const
{
    return m_pManager ? m_pManager->findPlugin(type) : nullptr;
}

bool SelectPluginsDialog::IsSelected(int type) const
{
    CPlugin* plugin = Find(type);
    ConfigItem* node = plugin ? plugin->configurationNode() : nullptr;
    return node && node->getBool("active", false);
}

// Callers end each sentence with '|' outside tr(), so the separator never depends on a
// translation. Here it becomes a line break: "A.|B.|" shows as two lines.
void SelectPluginsDialog::ShowHint(const QString& text, Qt::Alignment alignment)
{
    m_pHints->setAlignment(alignment);
    QString shown = text;
    shown.replace(QLatin1Char('|'), QLatin1Char('\n'));
    m_pHints->setText(shown);
}

void SelectPluginsDialog::updateLists()
{
    m_pInactive->clear();
    m_pActive->clear();
    if (m_pManager) {
        for (CPlugin* plugin : m_pManager->getPlugins()) {
            if (plugin->hiddenFromSelection())
                continue;
            // The plugin's own name is the translation key in this dialog's context; a name
            // without a translation shows unchanged.
            const QByteArray name = plugin->name(0).toUtf8();
            const QString shown = QCoreApplication::translate("SelectPluginsDialog", name.constData());
            // A plugin without a picture keeps its name in line with the
            // others': an empty picture of the same size stands in.
            QPixmap icon = plugin->icon(0);
            if (icon.isNull()) {
                icon = QPixmap(m_pInactive->iconSize());
                icon.fill(Qt::transparent);
            }
            // The type is stored as the entry's id, which is how the slots get from a selected
            // entry back to its plugin through Find.
            new CIdListBoxPixmap(IsSelected(plugin->type()) ? m_pActive : m_pInactive, icon, shown, plugin->type());
        }
    }

    bool ok = true;
    QString text;
    // Where both are present, exactly one of Manual Guidance and Steerline must be active. Both
    // off still passes when Gradeon is on; both on is refused whatever Gradeon is.
    if (Find(kManualGuidance) && Find(kSteerline) && IsSelected(kManualGuidance) == IsSelected(kSteerline) &&
        !(!IsSelected(kSteerline) && IsSelected(kGradeon))) {
        ok = false;
        text = tr("GPS Source required.") + "|";
    }
    if (IsSelected(kYawguard) && !IsSelected(kSteerline)) {
        ok = false;
        text += tr("Yawgard requires Steerline.") + "|";
    }
    // Adds the three flags as 0 or 1: Swiftarm and Serial Rate together give 2, which disables OK.
    if (int(IsSelected(kMultiApplication)) + int(IsSelected(kSwiftarm)) + int(IsSelected(kSerialRate)) > 1) {
        ok = false;
        text += tr("Only one VR controller can be activated at a time.") + "|";
    }
    m_pOk->setEnabled(ok);
    ShowHint(text, ok ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
}

void SelectPluginsDialog::onActiveSelected()
{
    // The focus test stops a loop of clears. Clearing the other list runs its slot, which would
    // otherwise clear the selection just made here.
    if (m_pActive->hasFocus())
        m_pInactive->clearSelection();
    // Set after the clear above, because the other list's slot may have just set both buttons the
    // opposite way.
    m_pAdd->setEnabled(false);
    m_pRemove->setEnabled(true);
}

void SelectPluginsDialog::onInactiveSelected()
{
    if (m_pInactive->hasFocus())
        m_pActive->clearSelection();
    m_pRemove->setEnabled(false);
    m_pAdd->setEnabled(true);

    const QList<QListWidgetItem*> chosen = m_pInactive->selectedItems();
    const auto* item = chosen.isEmpty() ? nullptr : static_cast<const CIdListBoxPixmap*>(chosen.first());
    CPlugin* plugin = item ? Find(item->GetId()) : nullptr;
    if (!plugin)
        return;

    const int type = item->GetId();
    const bool vr = type == kSerialRate || type == kSwiftarm || type == kMultiApplication;
    QString hint;
    // A met condition disables Add and replaces the hint. Passing with enableOtherwise false
    // leaves Add alone, which a second check on the same plugin needs: the VR and Gradeon check
    // below must not undo a refusal for two VR controllers.
    auto refuse = [&](bool condition, const QString& text, bool enableOtherwise) {
        if (condition) {
            m_pAdd->setEnabled(false);
            hint = text;
        } else if (enableOtherwise) {
            m_pAdd->setEnabled(true);
        }
    };
    const QString vrTwice = tr("Cannot have two VR controllers active at the same time.") + "|";
    switch (type) {
    case kManualGuidance:
        refuse(IsSelected(kSteerline),
               tr("Manual Guidance cannot be selected") + "|" + tr("when Steerline is configured.") + "|", false);
        break;
    case kSteerline:
        refuse(IsSelected(kManualGuidance),
               tr("Steerline cannot be selected") + "|" + tr("when Manual Guidance is configured.") + "|", false);
        break;
    case kYawguard:
        refuse(!IsSelected(kSteerline), tr("Yawguard requires Steerline.") + "|", false);
        // With Steerline off and Implement Guidance on both checks refuse, and this second hint is
        // the one shown.
        refuse(IsSelected(kImplementGuidance),
               tr("Yawguard cannot be selected") + "|" + tr("when Implement Guidance is configured.") + "|", false);
        break;
    case kImplementGuidance:
        refuse(IsSelected(kYawguard),
               tr("Implement Guidance cannot be selected") + "|" + tr("when Yawguard is configured.") + "|", false);
        break;
    case kSerialRate:
        refuse(IsSelected(kSwiftarm) || IsSelected(kMultiApplication), vrTwice, true);
        break;
    case kSwiftarm:
        refuse(IsSelected(kSerialRate) || IsSelected(kMultiApplication), vrTwice, true);
        break;
    case kMultiApplication:
        refuse(IsSelected(kSerialRate) || IsSelected(kSwiftarm), vrTwice, true);
        break;
    case kTandem:
        refuse(!IsSelected(kGradeon), tr("Tandem/Dual requires Gradeon.") + "|", true);
        break;
    default:
        break;
    }
    const QString vrAndGrade = tr("VR and GD is not a compatible combination.") + "|";
    if (vr)
        refuse(IsSelected(kGradeon), vrAndGrade, false);
    if (type == kGradeon)
        refuse(IsSelected(kSwiftarm) || IsSelected(kSerialRate) || IsSelected(kMultiApplication), vrAndGrade, true);

    if (plugin->usesSerialPort() && hint.isEmpty()) {
        // Starts at 1 for the chosen plugin, which is inactive and so not counted by the loop. Two
        // active serial users make 3, more than the two ports, and Add is refused. An earlier hint
        // skips this check and keeps its own reason.
        int ports = 1;
        for (CPlugin* other : m_pManager->getPlugins())
            if (other->usesSerialPort() && IsSelected(other->type()))
                ++ports;
        if (ports > kSerialPorts) {
            m_pAdd->setEnabled(false);
            hint = tr("Unable to add the selected plugin.") + "|" + tr("(No spare serial ports).");
        }
    }
    ShowHint(hint, Qt::AlignLeft | Qt::AlignVCenter);
}

// Moves the first selected entry only. With nothing selected no flag is written and the lists are
// just rebuilt, which also drops the selection.
void SelectPluginsDialog::SetSelected(QListWidget* list, bool active)
{
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    if (!chosen.isEmpty()) {
        CPlugin* plugin = Find(static_cast<const CIdListBoxPixmap*>(chosen.first())->GetId());
        if (ConfigItem* node = plugin ? plugin->configurationNode() : nullptr)
            node->setBool("active", active);
    }
    updateLists();
}

void SelectPluginsDialog::onAddClick()
{
    SetSelected(m_pInactive, true);
}

void SelectPluginsDialog::onRemoveClick()
{
    SetSelected(m_pActive, false);
}

void SelectPluginsDialog::onOkClick()
{
    accept();
}

