#include "core/GUI/ConfigScreen.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/ConfigHost.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/IdListItems.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Plugin types the configuration screen treats by kind.
constexpr int kSystemPluginType = 0;
constexpr int kSteeringPluginType = 3;
constexpr int kImplementSteeringPluginType = 5;
constexpr int kMultiApplicationPluginType = 10;

// The information slots of the run screen: the upper 16 bits name the
// plugin that owns the item; -1 is empty.
struct SInfoSlot
{
    CPreferencesEntry<int> CPreferences::*entry;
    int defaultValue;
};
const SInfoSlot kInfoSlots[] = {
    {&CPreferences::m_infoSlot1, 1},     {&CPreferences::m_infoSlot2, 2},     {&CPreferences::m_infoSlot3, 3},
    {&CPreferences::m_infoSlot4, 5},     {&CPreferences::m_infoSlot5, 7},     {&CPreferences::m_infoBarSlot1, -1},
    {&CPreferences::m_infoBarSlot2, -1},
};

bool IsSteeringType(int type)
{
    return type == kSteeringPluginType || type == kImplementSteeringPluginType;
}

QString AdminPrompt()
{
    return QCoreApplication::translate("CConfigScreen", "Enter Administration Password");
}

bool GrantAdmin(IConfigHost* host)
{
    return host && host->RequestAdminMode(AdminPrompt());
}

} // namespace

CConfigScreen::CConfigScreen(QWidget* parent) : CMainWindow(parent, "CConfigScreen")
{
    SetTitle(tr("Configuration"));
    m_pDisplaySetupButton =
        FormWidgets::Button(this, tr("Display Setup"), "displaySetupButton", QRect(48, 64, 240, 64));
    m_pDisplaySetupButton->hide();
    m_pImplementSetupButton =
        FormWidgets::Button(this, tr("Implement Setup"), "implementSetupButton", QRect(48, 48, 240, 54));
    m_pImplementLabel = new QLabel(this);
    m_pImplementLabel->setObjectName("implementLabel");
    m_pImplementLabel->setGeometry(300, 46, 370, 66);
    m_pImplementLabel->setTextFormat(Qt::RichText);
    UpdateImplementLabel();

    m_pPluginList = new QTreeWidget(this);
    m_pPluginList->setObjectName("pluginList");
    m_pPluginList->setGeometry(48, 118, 352, 346);
    m_pPluginList->setColumnCount(1);
    m_pPluginList->setHeaderHidden(true);
    m_pPluginList->setSortingEnabled(false);
    m_pPluginList->header()->resizeSection(0, 352);
    m_pPluginList->setFocusPolicy(Qt::NoFocus);

    m_pPluginsLabel = new QLabel(tr("Plugins"), this);
    m_pPluginsLabel->setObjectName("pluginsLabel");
    m_pPluginsLabel->setGeometry(48, 160, 240, 16);
    m_pPluginsLabel->hide();

    m_pSetupButton = FormWidgets::Button(this, tr("Setup"), "setupButton", QRect(416, 118, 176, 48));
    m_pCalibrateButton = FormWidgets::Button(this, tr("Calibrate"), "calibrateButton", QRect(416, 174, 176, 48));
    m_pDiagnosticsButton = FormWidgets::Button(this, tr("Diagnostics"), "diagnosticsButton", QRect(416, 230, 176, 48));
    m_pStatusLabel = new QLabel(this);
    m_pStatusLabel->setObjectName("statusLabel");
    m_pStatusLabel->setGeometry(416, 286, 180, 128);
    m_pStatusLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_pStatusLabel->setWordWrap(true);
    m_pAddRemoveButton =
        FormWidgets::Button(this, tr("Add/Remove plugin"), "addRemovePluginButton", QRect(416, 416, 176, 48));

    connect(m_pDisplaySetupButton, &QPushButton::clicked, this, &CConfigScreen::onDisplaySetupClick);
    connect(m_pImplementSetupButton, &QPushButton::clicked, this, &CConfigScreen::onEquipmentSetupClick);
    connect(m_pSetupButton, &QPushButton::clicked, this, &CConfigScreen::onSetupClick);
    connect(m_pCalibrateButton, &QPushButton::clicked, this, &CConfigScreen::onCalibrateClick);
    connect(m_pDiagnosticsButton, &QPushButton::clicked, this, &CConfigScreen::onDiagnosticsClick);
    connect(m_pAddRemoveButton, &QPushButton::clicked, this, &CConfigScreen::onAddRemovePluginClick);
    connect(m_pPluginList, &QTreeWidget::itemSelectionChanged, this, &CConfigScreen::onPluginSelect);

    m_pRefreshTimer = new QTimer(this);
    connect(m_pRefreshTimer, &QTimer::timeout, this, &CConfigScreen::onPluginSelect);
    onPluginSelect();
}

bool CConfigScreen::IsFieldOpen()
{
    return GuiServices::AppState() == eFieldDefined;
}

void CConfigScreen::UpdateImplementLabel()
{
    IConfigHost* host = ConfigHost::Get();
    m_pImplementLabel->setText(host ? host->ImplementDescription() : QString());
}

void CConfigScreen::showEvent(QShowEvent* event)
{
    CMainWindow::showEvent(event);
    m_pSetupButton->setEnabled(false);
    m_pCalibrateButton->setEnabled(false);
    m_pDiagnosticsButton->setEnabled(false);
    RebuildPluginList();
    const bool fieldOpen = IsFieldOpen();
    m_pImplementSetupButton->setEnabled(!fieldOpen);
    m_pAddRemoveButton->setEnabled(!fieldOpen);
    UpdatePadlocks();
    m_pRefreshTimer->start(kRefreshMs);
}

void CConfigScreen::hideEvent(QHideEvent* event)
{
    m_pRefreshTimer->stop();
    CMainWindow::hideEvent(event);
}

void CConfigScreen::RebuildPluginList()
{
    const bool blocked = m_pPluginList->blockSignals(true);
    m_pPluginList->clear();
    IConfigHost* host = ConfigHost::Get();
    if (host) {
        for (int type : host->ActivePluginTypes()) {
            auto* top = new CIdListViewItem(m_pPluginList, host->PageName(type, 0), type);
            top->setIcon(0, host->PageIcon(type, 0));
            // The last sub-page first, as the list has always shown them.
            const int count = host->SubPageCount(type);
            for (int i = count - 1; i >= 0; --i) {
                auto* child = new CIdListViewItem(top, host->PageName(type, i + 1), i);
                child->setIcon(0, host->PageIcon(type, i + 1));
            }
            top->setExpanded(true);
        }
    }
    QTreeWidgetItem* chosen = nullptr;
    for (int i = 0; i < m_pPluginList->topLevelItemCount() && !chosen; ++i) {
        auto* item = static_cast<CIdListViewItem*>(m_pPluginList->topLevelItem(i));
        if (item->GetId() == m_nLastSelectedType)
            chosen = item;
    }
    if (!chosen)
        chosen = m_pPluginList->topLevelItem(0);
    if (chosen)
        m_pPluginList->setCurrentItem(chosen);
    m_pPluginList->blockSignals(blocked);
    onPluginSelect();
}

void CConfigScreen::GetSelection(int& type, int& page) const
{
    type = -1;
    page = -1;
    const QList<QTreeWidgetItem*> selected = m_pPluginList->selectedItems();
    if (selected.isEmpty())
        return;
    auto* item = static_cast<CIdListViewItem*>(selected.first());
    if (auto* parent = static_cast<CIdListViewItem*>(item->parent())) {
        type = parent->GetId();
        page = item->GetId() + 1;
    } else {
        type = item->GetId();
        page = 0;
    }
}

bool CConfigScreen::Select(int type, int page)
{
    for (int i = 0; i < m_pPluginList->topLevelItemCount(); ++i) {
        auto* top = static_cast<CIdListViewItem*>(m_pPluginList->topLevelItem(i));
        if (top->GetId() != type)
            continue;
        if (page == 0) {
            m_pPluginList->setCurrentItem(top);
            return true;
        }
        for (int c = 0; c < top->childCount(); ++c) {
            auto* child = static_cast<CIdListViewItem*>(top->child(c));
            if (child->GetId() == page - 1) {
                m_pPluginList->setCurrentItem(child);
                return true;
            }
        }
    }
    return false;
}

bool CConfigScreen::IsSetupAllowed(int type, int page, bool fieldOpen)
{
    if (!fieldOpen)
        return true;
    switch (type) {
    case 0:
    case 1:
    case 3:
    case 5: return true;
    case 2:
    case 4:
    case 8: return page == 1;
    default: return false;
    }
}

bool CConfigScreen::IsCalibrationAllowed(int type, int page, bool fieldOpen) const
{
    IConfigHost* host = ConfigHost::Get();
    if (IsSteeringType(type) && page == 0)
        return host && host->IsSteeringCalibrationAllowed(type);
    return !fieldOpen;
}

void CConfigScreen::onPluginSelect()
{
    const bool fieldOpen = IsFieldOpen();
    QString text = fieldOpen ? tr("Field Open.") : QString();
    int type = -1;
    int page = -1;
    GetSelection(type, page);
    if (type >= 0)
        m_nLastSelectedType = type;
    bool setup = false;
    bool calibrate = false;
    bool diagnostics = false;
    IConfigHost* host = ConfigHost::Get();
    if (type >= 0 && host && host->HasPlugin(type)) {
        setup = host->HasSetup(type, page) && IsSetupAllowed(type, page, fieldOpen);
        calibrate = host->HasCalibration(type, page) && IsCalibrationAllowed(type, page, fieldOpen);
        diagnostics = host->HasDiagnostics(type, page);
        if (setup && calibrate && diagnostics) {
            if (!GuiServices::ExternalCardReady())
                text = tr("No Datacard.");
        } else {
            const QString own = host->StatusText(type, page);
            if (!own.isEmpty())
                text = own;
        }
    }
    if (m_pStatusLabel->text() != text)
        m_pStatusLabel->setText(text);
    if (m_pSetupButton->isEnabled() != setup)
        m_pSetupButton->setEnabled(setup);
    if (m_pCalibrateButton->isEnabled() != calibrate)
        m_pCalibrateButton->setEnabled(calibrate);
    if (m_pDiagnosticsButton->isEnabled() != diagnostics)
        m_pDiagnosticsButton->setEnabled(diagnostics);
}

IConfigHost* CConfigScreen::SelectionHost(int& type, int& page) const
{
    GetSelection(type, page);
    IConfigHost* host = ConfigHost::Get();
    return type >= 0 ? host : nullptr;
}

void CConfigScreen::onSetupClick()
{
    int type = -1;
    int page = -1;
    IConfigHost* host = SelectionHost(type, page);
    if (!host || !host->HasPlugin(type) || !host->HasSetup(type, page) || !GrantAdmin(host))
        return;
    const bool noFieldOpen = !IsFieldOpen();
    host->Setup(type, noFieldOpen, page);
    if (type == kSystemPluginType)
        RebuildPluginList();
    if (noFieldOpen && host->HasPlugin(type) && host->RestartAfterSetup(type))
        host->RestartSystem();
    UpdateImplementLabel();
    UpdatePadlocks();
}

void CConfigScreen::onCalibrateClick()
{
    int type = -1;
    int page = -1;
    IConfigHost* host = SelectionHost(type, page);
    if (!host || !host->HasPlugin(type) || !host->HasCalibration(type, page) || !GrantAdmin(host))
        return;
    host->Calibrate(type, page);
    UpdatePadlocks();
}

void CConfigScreen::onDiagnosticsClick()
{
    int type = -1;
    int page = -1;
    IConfigHost* host = SelectionHost(type, page);
    if (!host)
        return;
    host->SaveConfiguration();
    if (host->HasPlugin(type) && host->HasDiagnostics(type, page))
        host->Diagnostics(type, page);
}

void CConfigScreen::onDisplaySetupClick()
{
    IConfigHost* host = ConfigHost::Get();
    if (!GrantAdmin(host))
        return;
    host->RunDisplaySetup();
    UpdatePadlocks();
}

void CConfigScreen::onEquipmentSetupClick()
{
    if (!GuiServices::ExternalCardReady()) {
        GuiServices::WarnCardNotReady(tr("Function not available due to storage being removed."));
        return;
    }
    IConfigHost* host = ConfigHost::Get();
    if (!GrantAdmin(host))
        return;
    const bool working = host->HasPlugin(kMultiApplicationPluginType) &&
                         host->IsPluginActive(kMultiApplicationPluginType) && !host->IsImplementEditAllowed();
    if (!working) {
        host->RunImplementEdit();
        UpdateImplementLabel();
        UpdatePadlocks();
        return;
    }
    SMessageBoxRequest request(CMessageBox::eWarning,
                               tr("Unable to edit implement setup due to the Working Set state."),
                               tr("Configuring WSMT..."), tr("OK"), QString(), QString(), 0, 0);
    Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
}

void CConfigScreen::onAddRemovePluginClick()
{
    IConfigHost* host = ConfigHost::Get();
    if (!GrantAdmin(host))
        return;
    host->RunPluginSelection();
    host->RestartSystem();
    RebuildPluginList();
    RemoveStatusItems();
    UpdatePadlocks();
}

void CConfigScreen::RemoveStatusItems()
{
    IConfigHost* host = ConfigHost::Get();
    if (!g_pPreferences || !host)
        return;
    for (const SInfoSlot& slot : kInfoSlots) {
        CPreferencesEntry<int>& entry = g_pPreferences->*(slot.entry);
        const int value = entry.Get();
        if (value != -1 && !host->IsPluginActive(value >> 16))
            entry.Set(slot.defaultValue);
    }
}

void CConfigScreen::UpdatePadlocks()
{
    if (m_padlock.isNull())
        m_padlock = Pictures::Load("padlock_05.png");
    const QIcon icon = GuiServices::IsAdminMode() ? QIcon() : QIcon(m_padlock);
    for (QPushButton* button : {m_pDisplaySetupButton, m_pImplementSetupButton, m_pSetupButton, m_pCalibrateButton,
                                m_pAddRemoveButton})
        button->setIcon(icon);
}
