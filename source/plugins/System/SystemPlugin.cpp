/*
 * Runs the display's status items, the logging switch and the layer panel of the run screen. A
 * timer refreshes the items marked visible with figures from the coverage thread, the guidance
 * library and the platform. Logging changes from the button or the remote switch end in
 * AnnounceLogging, which tells the listeners, the UI and the plugin's own section layout. Layouts
 * registered through AddLayer each get a page with the same index; when the coverage thread
 * collects its layers and none is registered, the plugin's own layout becomes layer 0. The
 * constructor installs hooks that point back at this object, and the destructor has to withdraw
 * them.
 */
#include "plugins/System/SystemPlugin.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Field/Field.h"
#include "core/Forms/DisplaySetup.h"
#include "core/Forms/MouseCalibrationDlg.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/InfoItem.h"
#include "core/GUI/Map/InfoOverlay.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/NorthArrowOverlay.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Panels/LayerInfoPanel.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/Implement.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/freeform/FPLUTurn.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "platform/SystemInfo.h"
#include "plugins/PluginManager/PluginHooks.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/System/LoggingButton.h"
#include "plugins/System/SystemDiagnosticsDialog.h"
#include "utilities/NumberFormat.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

constexpr int kOverlayTop = 64;
constexpr int kOverlaySlots = 5;
constexpr int kBarSlots = 2;
constexpr int kNorthArrowX = 312;
constexpr int kNorthArrowY = 104;
// The Mapping plugin's "Dist to Pause" and "Heading to Pause" items.
constexpr int kMappingPluginType = 1;
// An item id carries the plugin type in the high 16 bits and the item's index in the low 16, the
// way UpdateInfoDisplays takes it apart. Type 1 therefore gives 65536 plus the index.
const int kPauseItemIds[2] = {(kMappingPluginType << 16) | PluginHooks::kMappingDistToPauseItem,
                              (kMappingPluginType << 16) | PluginHooks::kMappingHeadingToPauseItem};
// Guidance patterns whose field area comes from the recorded boundary.
constexpr int kHeadlandPattern = 2;
constexpr int kPivotPattern = 6;
// Core UI commands of a logging change.
constexpr int kLoggingOnCommand = 1;
constexpr int kLoggingOffCommand = 2;
constexpr double kSquareMetresPerHectare = 10000.0;
// Totals and areas at or above this limit count as unset and are read as 0.
constexpr double kUnsetAbove = 1e300;

// The plugin constructed last. A destructor clears it only when it still points at the object
// being destroyed.
CSystemPlugin* s_pInstance = nullptr;

// A static inside a function is built at first use, so the finder can be set or read without
// regard to the order in which source files initialise their globals. VarietySource works the same
// way.
std::function<CInfoItem*(int)>& ItemFinder()
{
    static std::function<CInfoItem*(int)> finder;
    return finder;
}

// Uses the context the QT_TRANSLATE_NOOP tables in this file are marked with; another context
// would not find their translations.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CSystemPlugin", text);
}

QString NotAvailable()
{
    return Tr("n/a");
}

// A stored total, 0 while unset.
double Known(double value)
{
    return value < kUnsetAbove ? value : 0.0;
}

QString ProductName(int kind)
{
    switch (kind) {
    case 0: return Tr("Seed");
    case 1: return Tr("Liquid Flow");
    case 2: return Tr("Granular Seed");
    case 3: return Tr("Granular Fert");
    case 4: return Tr("Anhydrous");
    default: return QString();
    }
}

// The writers of the quantity items (CInfoItem::QuantityWriter), whose
// texts follow the display units.
// Widths, offsets and distances covered: the forms' length precision.
void WriteDistance(CTextBuilder& out, double metres, int, const void*)
{
    CUnitsTranslation::WriteFieldLength(out, metres);
}

// Coverage areas: one decimal of hectares or acres.
void WriteCoverageArea(CTextBuilder& out, double squareMetres, int, const void*)
{
    // The formatter is given hectares: 25000 square metres go in as 2.5.
    kFormatArea1Dp.Write(out, squareMetres / kSquareMetresPerHectare);
}

// Field areas: the converter's, with two decimals.
void WriteFieldArea(CTextBuilder& out, double squareMetres, int, const void*)
{
    out.Append(CUnitsTranslation::Units().FormatArea(squareMetres, 2));
}

// An antenna offset's size and its side (detail: an EOffsetSide).
enum EOffsetSide { eSideRight, eSideLeft, eSideFront, eSideBack };
void WriteOffset(CTextBuilder& out, double metres, int side, const void*)
{
    static const char* const kSides[] = {QT_TRANSLATE_NOOP("CSystemPlugin", " Right"),
                                         QT_TRANSLATE_NOOP("CSystemPlugin", " Left"),
                                         QT_TRANSLATE_NOOP("CSystemPlugin", " Front"),
                                         QT_TRANSLATE_NOOP("CSystemPlugin", " Back")};
    CUnitsTranslation::WriteFieldLength(out, metres);
    // A side outside the four leaves the bare length instead of reading past the table. The word
    // is translated on each write, so it follows a change of language.
    if (side >= eSideRight && side <= eSideBack)
        out.Append(Tr(kSides[side]));
}

QString Duration(double seconds)
{
    return CUnitsTranslation::Units().FormatDuration(seconds, 0);
}

std::function<CVarietyList*()>& VarietySource()
{
    static std::function<CVarietyList*()> source;
    return source;
}

void LoadRowAssignments(CSectionLayout* layout)
{
    // Does nothing for a null layout, when no source is installed or when the source gives no
    // list. The source is tested before it is called because calling an empty std::function
    // throws.
    if (CVarietyList* varieties = layout && VarietySource() ? VarietySource()() : nullptr)
        varieties->LoadRowAssignments(layout);
}

} // namespace

CSystemPlugin::CSystemPlugin() : CPlugin("System", 0, Pictures::Load(QStringLiteral("system_icon.png")))
{
    s_pInstance = this;
    m_layerTabIcon = Pictures::Load(QStringLiteral("coverage_setup_icon.png"));
    // Made without a parent: a run screen may take the button later, and until then the plugin is
    // its only owner. The layer panel starts out the same way.
    m_pLoggingButton = new CLoggingButton();
    QObject::connect(m_pLoggingButton.data(), &QAbstractButton::clicked, this, [this] { onLoggingClick(); });
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kRefreshMs);
    QObject::connect(m_pTimer, &QTimer::timeout, this, [this] { onTimerTick(); });
    CreateLayerPanel();
    m_pInfoBar = std::make_unique<CInfoBarOverlay>(nullptr, kBarSlots);
    m_pInfoOverlay = std::make_unique<CInfoOverlay>(nullptr, kOverlayTop, kOverlaySlots);
    m_pNorthArrow = std::make_unique<CNorthArrowOverlay>(nullptr, nullptr);
    m_pNorthArrow->SetPosition(kNorthArrowX, kNorthArrowY);
    CreateStatusItems();
    m_pTimer->start();
    // A first tick by hand, after CreateStatusItems has made the items it fills, so that visible
    // ones need not wait a whole interval.
    onTimerTick();
    // One section until ApplyImplement finds an implement to copy the real sections from.
    m_OwnLayout.SetSectionCount(1);

    // This hook and the two after it capture this, so the destructor must reset all three; a call
    // after that would reach a destroyed object.
    COperationsManager::SetLayerRegistrar(
        [this](CCoverageLoggingThread* thread, CCoverageHistory* history) { AttachCoverageLayers(thread, history); });
    PluginHooks::SetPauseChangeHook([this] { UpdateInfoDisplays(); });
    CCoverageLayer::SetLoggingLockHook([this](int bit, bool set) {
        if (set)
            SetLoggingLock(bit);
        else
            ClearLoggingLock(bit);
    });
}

CSystemPlugin::~CSystemPlugin()
{
    // The coverage thread outlives the plugins: it must not keep the layout.
    if (CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance())
        thread->ForgetSource(&m_OwnLayout);
    COperationsManager::SetLayerRegistrar(nullptr);
    PluginHooks::SetPauseChangeHook(nullptr);
    CCoverageLayer::SetLoggingLockHook(nullptr);
    // The run screen may have taken the widgets; they are ours still.
    delete m_pLoggingButton.data();
    {
        // The page pointers go before the panel that holds the pages is deleted, so layerPage
        // cannot hand out a deleted page.
        QMutexLocker guard(&m_PagesLock);
        m_pages.clear();
        m_layerCount = 0;
    }
    // Deleted after the guard above has gone, because the panel's destroyed handler takes
    // m_PagesLock too. If a run screen already took the panel down, the pointer is null and delete
    // does nothing.
    delete m_pLayerPanel.data();
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

CSystemPlugin* CSystemPlugin::Instance()
{
    return s_pInstance;
}

// An item is found by its place in this list, both by the enum and by the low half of an item id,
// so moving a name would put one item's value under another's caption. The array is sized by the
// enum: a name left out would leave a null at the end and still build.
void CSystemPlugin::CreateStatusItems()
{
    static const char* const kNames[eStatusItemCount] = {
        QT_TRANSLATE_NOOP("CSystemPlugin", "Available Memory"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Session Coverage Area"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Session Coverage Dist"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Session Coverage Time"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Coverage Percent"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Field Area"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "GMT Time"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Implement"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Productive Area"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Session Time"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Free Space on Card"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Event Coverage Area"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Event Coverage Distance"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Event Coverage Time"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Local Time"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Implement Width"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Implement L/R Offset"),
        QT_TRANSLATE_NOOP("CSystemPlugin", "Implement F/B Offset"),
    };
    for (const char* name : kNames)
        m_infoItems.Append(new CInfoItem(Tr(name)));
}

void CSystemPlugin::CreateLayerPanel()
{
    auto* panel = new QWidget();
    panel->setObjectName(QStringLiteral("layerPanel"));
    // The run screen's bottom tab page: 343 x 94.
    panel->resize(336, 94);
    m_pUpButton = new QPushButton(panel);
    m_pUpButton->setObjectName(QStringLiteral("layerUpButton"));
    m_pUpButton->setGeometry(8, 8, 40, 40);
    m_pUpButton->setIcon(Pictures::Icon(QStringLiteral("up_arrow.png")));
    // Both arrows start disabled; AttachCoverageLayers sets them once the number of layers is
    // known.
    m_pUpButton->setEnabled(false);
    m_pDownButton = new QPushButton(panel);
    m_pDownButton->setObjectName(QStringLiteral("layerDownButton"));
    m_pDownButton->setGeometry(8, 48, 40, 40);
    m_pDownButton->setIcon(Pictures::Icon(QStringLiteral("down_arrow.png")));
    m_pDownButton->setEnabled(false);
    m_pStack = new QStackedWidget(panel);
    m_pStack->setObjectName(QStringLiteral("layerPages"));
    m_pStack->setGeometry(48, 0, 288, 94);
    QObject::connect(m_pUpButton, &QPushButton::clicked, this, [this] { onLayerUpClick(); });
    QObject::connect(m_pDownButton, &QPushButton::clicked, this, [this] { onLayerDownClick(); });
    // A run screen that goes first takes the panel and its pages with it.
    QObject::connect(panel, &QObject::destroyed, this, [this] {
        QMutexLocker guard(&m_PagesLock);
        // Only the pages are forgotten. The layers stay registered, which is what lets
        // EnsureLayerPanel make their pages again.
        m_pages.clear();
    });
    QMutexLocker guard(&m_PagesLock);
    m_pages.clear();
    m_pLayerPanel = panel;
}

// Rebuilds the panel after a run screen has destroyed it, and costs nothing while it exists. The
// layouts are copied out and the count set to 0 first, since AddLayer refuses a layout that is
// already registered and numbers pages from the count. The lock is released before
// CreateLayerPanel and AddLayer, which take it themselves. A slot emptied by RemoveProductLayout
// is added again as null, so the layers after it keep their index.
void CSystemPlugin::EnsureLayerPanel()
{
    if (m_pLayerPanel)
        return;
    // The registered layers get their pages again.
    CSectionLayout* sources[kMaxLayerPages] = {};
    const int count = m_layerCount;
    {
        QMutexLocker guard(&m_PagesLock);
        std::copy(m_layers, m_layers + count, sources);
        m_layerCount = 0;
    }
    CreateLayerPanel();
    for (int i = 0; i < count; ++i)
        AddLayer(sources[i]);
}

// ---------------------------------------------------------------------------
// Plugin operations

void CSystemPlugin::runSetup(bool noFieldOpen, int page)
{
    Q_UNUSED(noFieldOpen);
    Q_UNUSED(page);
    DisplaySetup form;
    form.exec();
}

void CSystemPlugin::runCalibration(int page)
{
    Q_UNUSED(page);
    // The password is asked for only outside administration mode, and a refused request ends the
    // calibration before the warning is shown.
    if (!GuiServices::IsAdminMode() && !GuiServices::RequestAdminMode(Tr("Enter Administration Password")))
        return;
    const int answer = CMessageBox::WarningCustom(
        nullptr,
        Tr("You are about to calibrate your display. No warning messages or other information will be displayed "
           "while calibrating the screen."),
        Tr("Continue"), Tr("Cancel"));
    // Answer 0 stands for Continue, the first button; any other result leaves without calibrating.
    if (answer != 0)
        return;
    CMouseCalibrationDlg form;
    form.exec();
}

void CSystemPlugin::runDiagnostics(int page)
{
    Q_UNUSED(page);
    SystemDiagnosticsDialog form;
    form.exec();
}

void CSystemPlugin::start()
{
    UpdateInfoDisplays();
    if (m_pRunScreen) {
        // A run screen that went away took the widgets with it.
        EnsureLayerPanel();
        if (!m_pLoggingButton) {
            m_pLoggingButton = new CLoggingButton();
            // The new button takes over the logging state, which went on while there was no button
            // to show it.
            m_pLoggingButton->setOn(m_Logging.load());
            QObject::connect(m_pLoggingButton.data(), &QAbstractButton::clicked, this, [this] { onLoggingClick(); });
        }
        m_pRunScreen->AddBottomTab(&m_layerTabIcon, m_pLayerPanel.data());
        m_pRunScreen->AddRunButton(m_pLoggingButton.data());
        // Set on every start, as the arrow must follow the view of the present run screen and not
        // that of an earlier one.
        m_pNorthArrow->SetSource(m_pRunScreen->GetTopDownView());
        m_pRunScreen->AddMapItem(m_pNorthArrow.get(), true);
        m_pRunScreen->AddMapItem(m_pInfoBar.get(), false);
        m_pRunScreen->AddMapItem(m_pInfoOverlay.get(), false);
    }
    if (m_pGUISubscriber)
        m_pGUISubscriber->AddHardwareEventListener(this);
}

void CSystemPlugin::stop()
{
    {
        QMutexLocker guard(&m_PagesLock);
        // Only the registrations go; the pages stay on the panel. The next AddLayer finds the
        // count at 0 and deletes them before it makes new ones.
        std::fill(std::begin(m_layers), std::end(m_layers), nullptr);
        m_layerCount = 0;
    }
    // Listeners have to register again after a stop.
    m_Listeners.clear();
}

CVarietyList* CSystemPlugin::GetVarieties()
{
    return VarietySource() ? VarietySource()() : nullptr;
}

void CSystemPlugin::SetVarietySource(std::function<CVarietyList*()> source)
{
    VarietySource() = std::move(source);
}

void CSystemPlugin::setConfiguration(ConfigItem* node)
{
    // Cleared before loading so that a row the list does not assign cannot keep the variety of an
    // earlier configuration. Without a variety list all rows end up unassigned.
    m_OwnLayout.ClearRowVarieties();
    LoadRowAssignments(&m_OwnLayout);
    CPlugin::setConfiguration(node);
}

void CSystemPlugin::fieldOpened()
{
    m_fieldOpen = true;
    ApplyImplement();
    // The variety layer takes the saved row assignments; its coverage may
    // need a new event for its varieties.
    const int varietyLayer = std::max(0, VarietyLayer());
    if (varietyLayer < m_layerCount)
        LoadRowAssignments(m_layers[varietyLayer]);
    if (CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance())
        if (varietyLayer < thread->GetLayerCount())
            if (CCoverageLayer* layer = thread->GetLayer(varietyLayer))
                layer->WarnIfVarietyNeedsNewEvent();

    // The remote log switch decides logging unless a controller does.
    const int remoteType = g_pPreferences ? static_cast<int>(g_pPreferences->m_remoteLoggingType.Get()) : 0;
    // The remote switch counts only when one is configured and none of the three controller
    // plugins is active. While it counts, its lock bit makes the button explain itself instead of
    // switching, and OnHardwareEvent drives logging.
    m_remoteSwitch = remoteType != 0 && !PluginActive(kBoomControllerPlugin) && !PluginActive(kProductControlPlugin)
                     && !PluginActive(kSerialRatePlugin);
    if (m_remoteSwitch)
        SetLoggingLock(eRemoteLogSwitch);
    else
        ClearLoggingLock(eRemoteLogSwitch);

    UpdateImplementItems();
    UpdateInfoDisplays();
    // Without preferences the automatic detection of U-turns is switched on.
    if (!g_pPreferences || g_pPreferences->m_autoDetectUTurn.Get())
        FPL_EnableAutoDetectUTurn();
    else
        FPL_DisableAutoDetectUTurn();
    // The field's maps start on layer 0: back to the layer chosen.
    ShowCurrentLayer();
}

void CSystemPlugin::fieldClosing()
{
    // Done while m_fieldOpen still holds, because SessionLayer gives no layer after it drops.
    // SetLogging does not look at the lock bits, so a locked button cannot keep logging on past
    // the field.
    SetLogging(false);
    if (m_remoteSwitch)
        ClearLoggingLock(eRemoteLogSwitch);
    m_fieldOpen = false;
}

CPlugin* CSystemPlugin::FindPlugin(int type) const
{
    return m_pPluginManager ? m_pPluginManager->findPlugin(type) : nullptr;
}

bool CSystemPlugin::PluginActive(int type) const
{
    CPlugin* plugin = FindPlugin(type);
    return plugin && plugin->isActive();
}

// The product control plugin names the layer while it is active; otherwise varieties belong to
// layer 0.
int CSystemPlugin::VarietyLayer() const
{
    CPlugin* productControl = FindPlugin(kProductControlPlugin);
    return productControl && productControl->isActive() ? productControl->varietyLayer() : 0;
}

// Copies the current implement's sections and rows into the plugin's own layout. Without an
// implement the layout keeps what it had, at first the single section from the constructor.
void CSystemPlugin::ApplyImplement()
{
    const CImplement* implement = COperationsManager::CurrentImplement();
    if (!implement)
        return;
    const int sections = implement->getSectionCount();
    // The count comes before the widths, which are set by section index.
    m_OwnLayout.SetSectionCount(sections);
    for (int i = 0; i < sections; ++i) {
        const double width = implement->getSectionWidth(i);
        // A negative width is stored as 0.
        m_OwnLayout.SetSectionWidth(i, width > 0.0 ? width : 0.0);
    }
    m_OwnLayout.SetRowCount(implement->getRows());
}

// ---------------------------------------------------------------------------
// Status items

void CSystemPlugin::SetInfoItemFinder(std::function<CInfoItem*(int)> finder)
{
    ItemFinder() = std::move(finder);
}

// Decides what each slot of the bar and the overlay shows. The id comes from the preferences, or
// from the table's default without them; while the field has a pause position the two bar slots
// show the pause items instead. The finder turns an id into an item; without a finder only this
// plugin's own items can be shown. It runs again whenever the pause position changes, through the
// hook set in the constructor.
void CSystemPlugin::UpdateInfoDisplays()
{
    m_bBarShowsPause = m_pField && m_pField->HasPausePosition();
    struct SSlot
    {
        CAbstractInfoDisplay* display;
        int slot;
        int defaultId;
        // A pointer to the member, not to the entry itself, so the table can be built even when
        // g_pPreferences is null.
        CPreferencesEntry<int> CPreferences::*entry;
    };
    const SSlot table[] = {
        {m_pInfoBar.get(), 0, -1, &CPreferences::m_infoBarSlot1},
        {m_pInfoBar.get(), 1, -1, &CPreferences::m_infoBarSlot2},
        {m_pInfoOverlay.get(), 0, 1, &CPreferences::m_infoSlot1},
        {m_pInfoOverlay.get(), 1, 2, &CPreferences::m_infoSlot2},
        {m_pInfoOverlay.get(), 2, 3, &CPreferences::m_infoSlot3},
        {m_pInfoOverlay.get(), 3, 5, &CPreferences::m_infoSlot4},
        {m_pInfoOverlay.get(), 4, 7, &CPreferences::m_infoSlot5},
    };
    // Every item shown so far first, so that one that stays in another
    // slot stays visible.
    for (const SSlot& s : table)
        if (CInfoItem* previous = s.display->Item(s.slot))
            previous->SetVisible(false);
    for (const SSlot& s : table) {
        int id = g_pPreferences ? static_cast<int>((g_pPreferences->*s.entry).Get()) : s.defaultId;
        if (m_bBarShowsPause && s.display == m_pInfoBar.get())
            id = kPauseItemIds[s.slot];
        CInfoItem* item = nullptr;
        // A negative id, the bar's default, leaves the item null, and SetItem below then empties
        // the slot.
        if (id >= 0) {
            if (ItemFinder())
                item = ItemFinder()(id);
            else if ((id >> 16) == m_type)
                item = m_infoItems.GetItem(id & 0xFFFF);
        }
        s.display->SetItem(s.slot, item);
        // onTimerTick fills only visible items, so without this flag the slot would show a text
        // that is never refreshed.
        if (item)
            item->SetVisible(true);
    }
}

namespace {

QString KiloBytes(std::uint64_t bytes)
{
    return QString::asprintf("%.0f kB", static_cast<double>(bytes) / 1024.0);
}

QString MegaBytes(double bytes)
{
    // A megabyte here is 1024 * 1024 bytes: 1572864 bytes show as 1.5 MB.
    return QString::asprintf("%.1f MB", bytes / 1048576.0);
}

// The kind of an item's inputs: 0 for "n/a", else one per choice of units,
// so that a change of units makes the texts again.
int UnitsKind(bool known)
{
    if (!known)
        return 0;
    const CUnitsConverter& units = CUnitsTranslation::Units();
    // The added 1 keeps every known kind apart from 0, and the factor 256 keeps the two unit
    // choices apart. Area units 1 with distance units 2 give 1 + 256 + 2 = 259.
    return 1 + static_cast<int>(units.GetAreaUnits()) * 256 + static_cast<int>(units.GetDistanceUnits());
}

} // namespace

void CSystemPlugin::SetItem(int item, const QString& text)
{
    CInfoItem* entry = m_infoItems.GetItem(item);
    // Most ticks repeat the text: no copy then.
    if (entry && (entry->GetValue() != text || entry->HoldsQuantity()))
        entry->SetValue(text);
}

// Remembers the value and kind an item was last made from and returns true only when either
// differs. The exact comparison of doubles is intended: an unchanged source gives the same bits
// each tick, and the smallest real change should get through. An index outside the items returns
// false, so nothing is written for it.
bool CSystemPlugin::TakeItemInputs(int item, double value, int kind)
{
    if (item < 0 || item >= eStatusItemCount)
        return false;
    SItemInputs& last = m_itemInputs[static_cast<std::size_t>(item)];
    if (last.kind == kind && last.value == value)
        return false;
    last.kind = kind;
    last.value = value;
    return true;
}

// make runs only when the inputs have changed and the value is known, so an idle tick formats
// nothing. Kind 0 writes "n/a" without calling it.
template <typename Make>
void CSystemPlugin::SetItemFrom(int item, double value, int kind, Make make)
{
    if (TakeItemInputs(item, value, kind))
        SetItem(item, kind == 0 ? NotAvailable() : make());
}

// Passes on the number and its writer instead of a finished text, so the item can be written again
// in other units. Only "n/a" goes in as text.
void CSystemPlugin::SetQuantityFrom(int item, double value, int kind, CInfoItem::QuantityWriter write)
{
    if (!TakeItemInputs(item, value, kind))
        return;
    if (kind == 0)
        SetItem(item, NotAvailable());
    else
        m_infoItems.SetItemQuantity(item, value, write);
}

void CSystemPlugin::displayUnitsChanged()
{
    CPlugin::displayUnitsChanged();
    // The maps under the bar and the overlay draw the new texts now, not
    // with their next picture.
    for (const CMapItem* display : {static_cast<const CMapItem*>(m_pInfoBar.get()),
                                    static_cast<const CMapItem*>(m_pInfoOverlay.get())})
        if (CMapWidget* widget = display ? display->MapWidget() : nullptr)
            widget->update();
}

// Works out only what is on show, except the field area: the productive area and the coverage
// percentage are built on it as well, so it is kept up to date whichever item is visible.
void CSystemPlugin::onTimerTick()
{
    if (ItemVisible(eAvailableMemory)) {
        std::uint64_t total = 0;
        std::uint64_t available = 0;
        const bool known =
            Platform::SystemInfo::ReadMemory(&total, &available) == Platform::SystemInfo::eMemoryOk;
        SetItemFrom(eAvailableMemory, static_cast<double>(available), known ? 1 : 0,
                    [available] { return KiloBytes(available); });
    }

    // The pattern and the boundary are the guidance library's: read under
    // its lock, but never wait for it (a pattern being generated holds it);
    // the area of the last tick stands meanwhile.
    if (FPL_TryLock()) {
        const int pattern = FPL_GetPattern();
        // Any other pattern, or one without boundary points, leaves the area at 0, which the items
        // show as "n/a".
        const bool bounded =
            (pattern == kHeadlandPattern || pattern == kPivotPattern) && FPL_GetBoundaryPointCount() > 0;
        FPL_Unlock();
        double area = 0.0;
        if (bounded) {
            double perimeter = 0.0;
            FPL_GetFieldArea(&area, &perimeter);
        }
        m_fieldArea = area < kUnsetAbove ? area : 0.0;
    }
    const double fieldArea = m_fieldArea;
    const int areaKind = UnitsKind(fieldArea > 0.0);
    if (ItemVisible(eFieldArea))
        SetQuantityFrom(eFieldArea, fieldArea, areaKind, &WriteFieldArea);
    if (ItemVisible(eProductiveArea)) {
        // Shares the kind of the field area, so it reads "n/a" whenever that does. Without a field
        // nothing is taken off.
        const double productive = fieldArea - (m_pField ? m_pField->GetNonProductiveArea() : 0.0);
        SetQuantityFrom(eProductiveArea, productive, areaKind, &WriteFieldArea);
    }

    if (ItemVisible(eCoveragePercent)) {
        const double eventArea = CurrentEventArea();
        // CurrentEventArea gives -1 when there is no session layer, which has to be told from an
        // event with nothing covered yet. The test also keeps a zero field area out of the
        // division. For 2500 of 10000 square metres the item shows 25 %.
        const bool known = fieldArea > 0.0 && eventArea >= 0.0;
        const double percent = known ? eventArea / fieldArea * 100.0 : 0.0;
        SetItemFrom(eCoveragePercent, percent, known ? 1 : 0,
                    [percent] { return QString::asprintf("%.0f %%", percent); });
    }

    // Both clocks show whole seconds: a text only when the second turns.
    const double now = static_cast<double>(std::time(nullptr));
    if (ItemVisible(eGmtTime))
        SetItemFrom(eGmtTime, now, 1,
                    [] { return QDateTime::currentDateTimeUtc().time().toString(Qt::TextDate); });
    if (ItemVisible(eLocalTime))
        SetItemFrom(eLocalTime, now, 1, [] { return QTime::currentTime().toString(Qt::TextDate); });

    if (ItemVisible(eFreeSpaceOnCard)) {
        // The card is asked on one visible tick in kCardTicks; the ticks between repeat the last
        // answer. A failed reading is kept as -1 and shows as "n/a" until the next one.
        if (m_cardCounter >= kCardTicks - 1) {
            std::uint64_t total = 0;
            std::uint64_t free = 0;
            m_cardFree = Platform::SystemInfo::CardDiskSpace(&total, &free) ? static_cast<double>(free) : -1.0;
            m_cardCounter = 0;
        } else {
            ++m_cardCounter;
        }
        const double cardFree = m_cardFree;
        SetItemFrom(eFreeSpaceOnCard, cardFree, cardFree >= 0.0 ? 1 : 0, [cardFree] { return MegaBytes(cardFree); });
    }
    UpdateSessionItems();
}

// The coverage layer the session figures come from: the one chosen on the panel, while a field is
// open and the coverage thread has that layer. A layer without a source counts as none. Callers
// must expect null.
CCoverageLayer* CSystemPlugin::SessionLayer() const
{
    CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance();
    if (!m_pField || !m_fieldOpen || !thread)
        return nullptr;
    CCoverageLayer* layer = m_currentLayer < thread->GetLayerCount() ? thread->GetLayer(m_currentLayer) : nullptr;
    return layer && layer->GetSource() ? layer : nullptr;
}

double CSystemPlugin::CurrentEventArea() const
{
    const CCoverageLayer* layer = SessionLayer();
    // Coverage loaded with the event plus what was logged since; -1 means there is no layer, as 0
    // is a real area.
    return layer ? layer->GetLoadedArea() + layer->GetLoggedArea() : -1.0;
}

void CSystemPlugin::UpdateSessionItems()
{
    CCoverageLayer* layer = SessionLayer();
    // Without a session layer the items keep the text they last had.
    if (!layer)
        return;
    CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance();
    const CEventRecord& record = m_pField->GetEventRecord();
    // The thread counts logging time and distance once, not per layer, so they are shown with
    // layer 0 only. On another layer firstKind is 0 and these items read "n/a", while the areas
    // are the layer's own.
    const bool firstLayer = m_currentLayer == 0;
    const double eventArea = layer->GetLoadedArea() + layer->GetLoggedArea();

    const int kind = UnitsKind(true);
    const int firstKind = firstLayer ? kind : 0;
    if (ItemVisible(eSessionTime)) {
        const double seconds = record.GetVisitSeconds();
        SetItemFrom(eSessionTime, seconds, kind, [seconds] { return Duration(seconds); });
    }
    if (ItemVisible(eEventCoverageArea))
        SetQuantityFrom(eEventCoverageArea, eventArea, kind, &WriteCoverageArea);
    if (ItemVisible(eEventCoverageDistance)) {
        // The event's total is what earlier visits stored plus this session's distance. Known
        // turns a total that was never stored into 0 so that it cannot swamp the sum.
        const double metres = firstLayer ? Known(record.GetEarlierCoverDist()) + thread->GetLoggingDistance() : 0.0;
        SetQuantityFrom(eEventCoverageDistance, metres, firstKind, &WriteDistance);
    }
    if (ItemVisible(eEventCoverageTime)) {
        const double seconds = firstLayer ? Known(record.GetEarlierCoverTime()) + thread->GetLoggingTime() : 0.0;
        SetItemFrom(eEventCoverageTime, seconds, firstKind, [seconds] { return Duration(seconds); });
    }
    if (ItemVisible(eSessionCoverageTime) || ItemVisible(eSessionCoverageDist)) {
        const double seconds = firstLayer ? thread->GetLoggingTime() : 0.0;
        const double metres = firstLayer ? thread->GetLoggingDistance() : 0.0;
        SetItemFrom(eSessionCoverageTime, seconds, firstKind, [seconds] { return Duration(seconds); });
        SetQuantityFrom(eSessionCoverageDist, metres, firstKind, &WriteDistance);
    }
    if (ItemVisible(eSessionCoverageArea)) {
        const double logged = layer->GetLoggedArea();
        SetQuantityFrom(eSessionCoverageArea, logged, kind, &WriteCoverageArea);
    }
}

void CSystemPlugin::UpdateImplementItems()
{
    const CImplement* implement = COperationsManager::CurrentImplement();
    if (!implement) {
        for (int item : {eImplement, eImplementWidth, eImplementLROffset, eImplementFBOffset})
            SetItem(item, NotAvailable());
        return;
    }
    SetItem(eImplement, implement->getName());
    // Set directly, without TakeItemInputs: this runs when a field opens and not on every tick.
    m_infoItems.SetItemQuantity(eImplementWidth, implement->getWidth(), &WriteDistance);
    // The sign of an offset becomes a word and the length is shown without it: -0.5 appears as
    // half a metre with " Left". Front and back work alike, with negative meaning back.
    const double leftRight = implement->getAntennaLeftRightOffset();
    m_infoItems.SetItemQuantity(eImplementLROffset, std::fabs(leftRight), &WriteOffset,
                                leftRight < 0.0 ? eSideLeft : eSideRight);
    const double frontBack = implement->getAntennaFrontBackOffset();
    m_infoItems.SetItemQuantity(eImplementFBOffset, std::fabs(frontBack), &WriteOffset,
                                frontBack < 0.0 ? eSideBack : eSideFront);
}

// ---------------------------------------------------------------------------
// Logging control

void CSystemPlugin::SetLoggingLock(int bit)
{
    // Each reason to hold the button has its own bit, so clearing one leaves the others in force.
    // The change is atomic and needs no other lock. Bits outside 0 to 31 are ignored, since
    // shifting by them is undefined.
    if (bit >= 0 && bit < 32)
        m_LoggingLock.fetch_or(1u << bit);
}

void CSystemPlugin::ClearLoggingLock(int bit)
{
    if (bit >= 0 && bit < 32)
        m_LoggingLock.fetch_and(~(1u << bit));
}

// Several bits may be set, but one message is shown: the first match in this order, so loading
// coverage comes before the rest. A mask with none of the tested bits gets the remote switch text.
QString CSystemPlugin::LockText(unsigned int mask)
{
    if (mask == 0)
        return QString();
    if (mask & (1u << eLoadingCoverage))
        return Tr("Can not log while loading existing coverage.");
    if (mask & (1u << eLogWhenEngaged))
        return Tr("Logging cannot be controlled manually because Steerline 'Log When Engaged' is enabled.");
    if (mask & (1u << eRateControllerConnected))
        return Tr("Logging cannot be controlled manually because there is a variable rate controller connected.");
    if (mask & (1u << eMonitorOnly))
        return Tr("While in Monitor Only mode, logging is controlled by the Implement Switch and reported average "
                  "rate.");
    return Tr("Logging cannot be controlled manually because a remote log switch is configured.");
}

// Switches logging from code. The lock bits bind only the button, so the remote switch can change
// logging while its own bit is set. The result is always true, and listeners are told even when
// the state was already the one asked for.
bool CSystemPlugin::SetLogging(bool on, unsigned int heldBits)
{
    Q_UNUSED(heldBits);
    m_Logging.store(on);
    if (m_pLoggingButton)
        m_pLoggingButton->setOn(on);
    AnnounceLogging(on);
    return true;
}

void CSystemPlugin::onLoggingClick()
{
    // The click has already flipped the button, so isOn is the state being asked for. Without a
    // button the click means the opposite of the present state.
    const bool pressed = m_pLoggingButton ? m_pLoggingButton->isOn() : !m_Logging.load();
    const unsigned int mask = m_LoggingLock.load();
    if (mask != 0) {
        // Puts the button back to the real state; otherwise it would show the change that was just
        // refused.
        if (m_pLoggingButton)
            m_pLoggingButton->setOn(m_Logging.load());
        SMessageBoxRequest request(CMessageBox::eWarning, LockText(mask), QString(), QString(), QString(), QString(),
                                   0, -1);
        PublishMessage(std::make_shared<SMessageBoxDataMessage>(request));
        return;
    }
    m_Logging.store(pressed);
    AnnounceLogging(pressed);
}

void CSystemPlugin::AnnounceLogging(bool on)
{
    // A listener may add or remove listeners: walk a copy.
    const std::vector<ISystemPluginListener*> listeners = m_Listeners;
    for (ISystemPluginListener* listener : listeners)
        listener->LoggingChanged(on);
    PublishMessage(std::make_shared<SThreadedMessage>(kCoreUIMessage, on ? kLoggingOnCommand : kLoggingOffCommand));
    // -1 has all bits set and so turns every section on; 0 turns them all off.
    m_OwnLayout.SetSectionOnMask(on ? -1 : 0);
}

void CSystemPlugin::PublishMessage(const std::shared_ptr<SThreadedMessage>& message)
{
    // Without a subscriber the message goes to the global dispatcher, so it is still published.
    if (m_pGUISubscriber)
        m_pGUISubscriber->Publish(message);
    else
        g_Dispatcher.Publish(message);
}

void CSystemPlugin::OnHardwareEvent(const SHardwareEvent& event)
{
    // m_remoteSwitch is decided in fieldOpened; until a field has been opened with the switch in
    // charge, its events are ignored.
    if (!m_remoteSwitch)
        return;
    if (event.m_nEvent == kRemoteLogOn)
        SetLogging(true);
    else if (event.m_nEvent == kRemoteLogOff)
        SetLogging(false);
}

void CSystemPlugin::AddListener(ISystemPluginListener* listener)
{
    // Null and repeated listeners are dropped, so each one hears a change once.
    if (listener && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void CSystemPlugin::RemoveListener(ISystemPluginListener* listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

// ---------------------------------------------------------------------------
// The pages of the layer panel: one a registered layer, each listing its themes

CLayerInfoPanel* CSystemPlugin::layerPage(int page) const
{
    QMutexLocker guard(&m_PagesLock);
    return page >= 0 && page < static_cast<int>(m_pages.size()) ? m_pages[static_cast<size_t>(page)] : nullptr;
}

// Gives a layout the next page and the same index in m_layers. It returns false for a layout that
// is already registered or when the panel is full. A null source is accepted, without the
// duplicate check, and gets a page with an empty title.
bool CSystemPlugin::AddLayer(CSectionLayout* source)
{
    if (source && std::find(m_layers, m_layers + m_layerCount, source) != m_layers + m_layerCount)
        return false;
    if (m_layerCount >= kMaxLayerPages) {
        CProgramLog::Log(eLogWarning, "System plugin: a fifth product layer is refused (at most %d)", kMaxLayerPages);
        return false;
    }
    // Must come before m_layerCount is used as the new index, because rebuilding the panel resets
    // the count and fills it again.
    EnsureLayerPanel();
    if (m_layerCount == 0) {
        // The pages of an earlier start go with their layers.
        std::vector<CLayerInfoPanel*> old;
        {
            // Only the pointers are moved out under the lock; the widgets are removed and deleted
            // after it is released.
            QMutexLocker guard(&m_PagesLock);
            old.swap(m_pages);
        }
        for (CLayerInfoPanel* page : old) {
            m_pStack->removeWidget(page);
            delete page;
        }
    }
    auto* page = new CLayerInfoPanel(nullptr);
    page->setObjectName(QStringLiteral("layerPage%1").arg(m_layerCount));
    if (m_pRunScreen)
        page->SetMaps(m_pRunScreen->GetTopDownView(), m_pRunScreen->GetMapView3D());
    QString caption;
    if (source) {
        const int kind = source->GetMaterialType();
        caption = ProductName(kind);
        // Layers of the same material are told apart by their layer number. The first Seed page is
        // titled "Seed"; when a second one comes next, they become "1. Seed" and "2. Seed". With
        // Liquid Flow between them the second would be "3. Seed". One match is enough, as the
        // first of the kind is the one still to be numbered.
        for (int i = 0; i < m_layerCount; ++i) {
            if (m_layers[i] && m_layers[i]->GetMaterialType() == kind) {
                m_pages[static_cast<size_t>(i)]->SetTitle(QStringLiteral("%1. %2").arg(i + 1).arg(caption));
                caption = QStringLiteral("%1. %2").arg(m_layerCount + 1).arg(caption);
                break;
            }
        }
    }
    page->SetTitle(caption);
    const int id = m_pStack->insertWidget(m_layerCount, page);
    // The stack's index must equal the layer's, as AttachCoverageLayers picks the page by the
    // layer number.
    if (id != m_layerCount)
        CProgramLog::Log(eLogCheckFailed, "System plugin: layer page id == m_layerCount failed (%d, %d)", id,
                         m_layerCount);
    m_pStack->setCurrentIndex(0);
    // Page, layout and count change together under the lock, so a locked reader never sees a layer
    // without its page.
    QMutexLocker guard(&m_PagesLock);
    m_pages.push_back(page);
    m_layers[m_layerCount] = source;
    ++m_layerCount;
    return true;
}

void CSystemPlugin::RemoveProductLayout(CSectionLayout* source)
{
    if (!source)
        return;
    // The slot is emptied and not closed up, so the other layers keep their index and their page.
    // Code that walks m_layers has to expect null.
    QMutexLocker guard(&m_PagesLock);
    std::replace(m_layers, m_layers + kMaxLayerPages, source, static_cast<CSectionLayout*>(nullptr));
}

// Hands the registered layouts to the coverage thread and links each page to the layer made for
// it. COperationsManager calls it through the registrar set in the constructor.
void CSystemPlugin::AttachCoverageLayers(CCoverageLoggingThread* thread, CCoverageHistory* history)
{
    if (!thread)
        return;
    EnsureLayerPanel();
    // No layout was registered, so coverage is logged on the plugin's own one, first brought in
    // line with the implement.
    if (m_layerCount == 0) {
        ApplyImplement();
        AddLayer(&m_OwnLayout);
    }
    for (int i = 0; i < m_layerCount; ++i) {
        CSectionLayout* source = m_layers[i];
        // An emptied slot, or a layout the thread does not take, leaves its page without a new
        // layer.
        if (!source || !thread->AddLayer(source))
            continue;
        CCoverageLayer* layer = thread->FindLayerForSource(source);
        if (layer)
            layer->SetCoverageHistory(history);
        m_pages[static_cast<size_t>(i)]->SetLayer(layer);
    }
    RebuildThemeLists();
    // A restart with fewer layers must not leave the maps on one that is gone.
    const int count = thread->GetLayerCount();
    // Layer 3 with two layers left becomes 1. With none left the inner minimum is -1 and the
    // result is 0, so the index never goes negative.
    m_currentLayer = std::max(0, std::min(m_currentLayer, count - 1));
    if (m_pRunScreen)
        if (CMapView2D* map = m_pRunScreen->GetTopDownView())
            map->SetCoverageLayer(count > 0 ? thread->GetLayer(m_currentLayer) : nullptr);
    m_pStack->setCurrentIndex(std::min(m_currentLayer, m_pStack->count() - 1));
    m_pUpButton->setEnabled(count > 1 && m_currentLayer > 0);
    m_pDownButton->setEnabled(count > 1 && m_currentLayer < count - 1);
}

// Empties and refills each page's theme list with the enabled kinds, so a kind switched by
// EnableThemeKind shows up here.
void CSystemPlugin::RebuildThemeLists()
{
    const bool varietyByLayer = PluginActive(kProductControlPlugin);
    const int varietyLayer = VarietyLayer();
    CLayerInfoPanel* first = nullptr;
    {
        QMutexLocker guard(&m_PagesLock);
        const int pages = std::min(m_layerCount, static_cast<int>(m_pages.size()));
        for (int i = 0; i < pages; ++i) {
            CLayerInfoPanel* page = m_pages[static_cast<size_t>(i)];
            page->ClearThemes();
            for (int kind = 0; kind < kNumThemeKinds; ++kind) {
                if (!m_ThemeKindEnabled[kind])
                    continue;
                // While product control is active, kind 5 is offered on the variety layer alone;
                // otherwise every page has it.
                if (kind == 5 && varietyByLayer && i != varietyLayer)
                    continue;
                page->AddTheme(kind);
            }
        }
        if (pages > 0)
            first = m_pages[0];
    }
    // Selected after the guard has gone, so that whatever the page's handler calls may take
    // m_PagesLock itself.
    if (first)
        first->onThemeSelect(0);
}

int CSystemPlugin::CoverageLayerCount() const
{
    CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance();
    return thread ? thread->GetLayerCount() : 0;
}

// Points both maps and the panel at m_currentLayer. It does nothing when the coverage thread does
// not have that layer.
void CSystemPlugin::ShowCurrentLayer()
{
    CCoverageLoggingThread* thread = CCoverageLoggingThread::GetInstance();
    if (!thread || m_currentLayer >= thread->GetLayerCount())
        return;
    CCoverageLayer* layer = thread->GetLayer(m_currentLayer);
    if (m_pRunScreen) {
        if (CMapView2D* map = m_pRunScreen->GetTopDownView())
            map->SetCoverageLayer(layer);
        if (CMapView3D* map = m_pRunScreen->GetMapView3D())
            map->SetCoverageLayer(layer);
    }
    if (CLayerInfoPanel* page = m_pLayerPanel ? layerPage(m_currentLayer) : nullptr) {
        m_pStack->setCurrentWidget(page);
        // Turning to a page does not select a theme by itself, so the one already chosen on it is
        // selected again.
        page->onThemeSelect(page->ThemeBox()->currentIndex());
    }
}

void CSystemPlugin::onLayerUpClick()
{
    EnsureLayerPanel();
    --m_currentLayer;
    // Stops at layer 0 and disables the arrow there.
    if (m_currentLayer <= 0) {
        m_currentLayer = 0;
        m_pUpButton->setEnabled(false);
    }
    m_pDownButton->setEnabled(CoverageLayerCount() > 1);
    ShowCurrentLayer();
}

void CSystemPlugin::onLayerDownClick()
{
    EnsureLayerPanel();
    const int count = CoverageLayerCount();
    ++m_currentLayer;
    // Of three layers, going down from 1 gives 2, the last, and disables the arrow. With no layers
    // the index falls back to 0.
    if (m_currentLayer >= count - 1) {
        m_currentLayer = std::max(0, count - 1);
        m_pDownButton->setEnabled(false);
    }
    m_pUpButton->setEnabled(count > 1);
    ShowCurrentLayer();
}

int CSystemPlugin::GetLayerIndex(const CSectionLayout* source) const
{
    QMutexLocker guard(&m_PagesLock);
    for (int i = 0; i < m_layerCount; ++i)
        if (source && m_layers[i] == source)
            return i;
    // A null or unknown layout also gives 0, which cannot be told from the first layer.
    return 0;
}

int CSystemPlugin::GetLayerCount() const
{
    QMutexLocker guard(&m_PagesLock);
    return m_layerCount;
}

void CSystemPlugin::EnableThemeKind(int kind, bool on)
{
    QMutexLocker guard(&m_PagesLock);
    // A kind outside the range is ignored. The pages show the change at the next
    // RebuildThemeLists.
    if (kind >= 0 && kind < kNumThemeKinds)
        m_ThemeKindEnabled[kind] = on;
}

bool CSystemPlugin::IsThemeKindEnabled(int kind) const
{
    QMutexLocker guard(&m_PagesLock);
    return kind >= 0 && kind < kNumThemeKinds && m_ThemeKindEnabled[kind];
}

std::shared_ptr<CCoverageTheme> CSystemPlugin::GetLayerTheme(int page, int kind) const
{
    QMutexLocker guard(&m_PagesLock);
    // Both limits are needed. After a run screen has destroyed the panel, layers remain without
    // pages; after a stop, pages remain without layers. The theme is returned as a shared pointer,
    // so it outlives the lock. GetLayerThemeAt and GetLayerThemeCount check the same way.
    if (page < 0 || page >= m_layerCount || page >= static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<size_t>(page)]->GetTheme(kind);
}

std::shared_ptr<CCoverageTheme> CSystemPlugin::GetLayerThemeAt(int page, int slot) const
{
    QMutexLocker guard(&m_PagesLock);
    if (page < 0 || page >= m_layerCount || page >= static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<size_t>(page)]->GetThemeAt(slot);
}

int CSystemPlugin::GetLayerThemeCount(int page) const
{
    QMutexLocker guard(&m_PagesLock);
    if (page < 0 || page >= m_layerCount || page >= static_cast<int>(m_pages.size()))
        return 0;
    return m_pages[static_cast<size_t>(page)]->ThemeCount();
}

// Looks through the registered layers only, passing over emptied slots. With no layer registered
// every variety counts as unused.
bool CSystemPlugin::IsVarietyUnused(const CVariety* variety)
{
    for (int i = 0; i < m_layerCount; ++i)
        if (m_layers[i] && m_layers[i]->HasVariety(variety))
            return false;
    return true;
}
