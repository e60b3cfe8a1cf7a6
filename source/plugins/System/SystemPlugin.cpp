#include "plugins/System/SystemPlugin.h"

#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/GUI/InfoItem.h"
#include "core/GUI/Map/InfoOverlay.h"
#include "core/GUI/Map/NorthArrowOverlay.h"
#include "core/GUI/Panels/LayerInfoPanel.h"
#include "core/Operations/CoverageTheme.h"
#include "core/GUI/RunScreen.h"
#include "core/Field/Field.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "utilities/ProgramLog.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

const int kOverlayTop = 64;
const int kOverlaySlots = 5;
const int kBarSlots = 2;
const int kNorthArrowX = 312;
const int kNorthArrowY = 104;
// The Mapping plugin's "Dist to Pause" and "Heading to Pause" items.
const int kMappingPluginType = 1;
const int kPauseItemIds[2] = {(kMappingPluginType << 16) | CMappingPlugin::eDistToPause,
                              (kMappingPluginType << 16) | CMappingPlugin::eHeadingToPause};

CSystemPlugin* s_pInstance = nullptr;

std::function<CInfoItem*(int)>& ItemFinder()
{
    static std::function<CInfoItem*(int)> finder;
    return finder;
}

} // namespace

CSystemPlugin::CSystemPlugin() : CPlugin("System", 0, QPixmap()), m_LoggingLock(0)
{
    s_pInstance = this;
    COperationsManager::SetLayerRegistrar(
        [this](CCoverageLoggingThread* thread, CCoverageHistory* history) { RegisterLayers(thread, history); });
    CMappingPlugin::SetPauseChangeHook([this] { UpdateInfoBar(); });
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
    CMappingPlugin::SetPauseChangeHook(nullptr);
    CCoverageLayer::SetLoggingLockHook(nullptr);
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

CSystemPlugin* CSystemPlugin::Instance()
{
    return s_pInstance;
}

void CSystemPlugin::start()
{
    // The coverage registration runs when the operations threads start.
    if (!m_pInfoOverlay)
        m_pInfoOverlay = std::make_unique<CInfoOverlay>(nullptr, kOverlayTop, kOverlaySlots);
    if (!m_pInfoBar)
        m_pInfoBar = std::make_unique<CInfoBarOverlay>(nullptr, kBarSlots);
    if (!m_pNorthArrow) {
        m_pNorthArrow = std::make_unique<CNorthArrowOverlay>(nullptr, nullptr);
        m_pNorthArrow->SetPosition(kNorthArrowX, kNorthArrowY);
    }
    m_bBarShowsPause = m_pField && m_pField->HasPausePosition();
    FillInfoSlots();
    // Over the run screen's main map (a stop takes them off again).
    if (m_pRunScreen) {
        m_pNorthArrow->SetSource(m_pRunScreen->GetTopDownView());
        m_pRunScreen->AddMapItem(m_pNorthArrow.get(), true);
        m_pRunScreen->AddMapItem(m_pInfoOverlay.get(), false);
        m_pRunScreen->AddMapItem(m_pInfoBar.get(), false);
    }
}

void CSystemPlugin::SetInfoItemFinder(std::function<CInfoItem*(int)> finder)
{
    ItemFinder() = std::move(finder);
}

void CSystemPlugin::FillInfoSlots()
{
    struct SSlot
    {
        CAbstractInfoDisplay* display;
        int slot;
        int defaultId;
        CPreferencesEntry<int> CPreferences::*entry;
    };
    const SSlot table[] = {
        {m_pInfoOverlay.get(), 0, 1, &CPreferences::m_infoSlot1},
        {m_pInfoOverlay.get(), 1, 2, &CPreferences::m_infoSlot2},
        {m_pInfoOverlay.get(), 2, 3, &CPreferences::m_infoSlot3},
        {m_pInfoOverlay.get(), 3, 5, &CPreferences::m_infoSlot4},
        {m_pInfoOverlay.get(), 4, 7, &CPreferences::m_infoSlot5},
        {m_pInfoBar.get(), 0, -1, &CPreferences::m_infoBarSlot1},
        {m_pInfoBar.get(), 1, -1, &CPreferences::m_infoBarSlot2},
    };
    // Every item shown so far first, so that one that stays in another
    // slot stays visible.
    for (const SSlot& s : table)
        if (CInfoItem* previous = s.display ? s.display->Item(s.slot) : nullptr)
            previous->SetVisible(false);
    for (const SSlot& s : table) {
        if (!s.display)
            continue;
        int id = g_pPreferences ? static_cast<int>((g_pPreferences->*s.entry).Get()) : s.defaultId;
        if (m_bBarShowsPause && s.display == m_pInfoBar.get())
            id = kPauseItemIds[s.slot];
        CInfoItem* item = (id >= 0 && ItemFinder()) ? ItemFinder()(id) : nullptr;
        s.display->SetItem(s.slot, item);
        if (item)
            item->SetVisible(true);
    }
}

void CSystemPlugin::ApplyStatusItems()
{
    FillInfoSlots();
}

void CSystemPlugin::UpdateInfoBar()
{
    m_bBarShowsPause = m_pField && m_pField->HasPausePosition();
    FillInfoSlots();
}

void CSystemPlugin::AddProductLayout(CSectionLayout* layout)
{
    if (!layout)
        return;
    QMutexLocker guard(&m_LayoutsLock);
    if (std::find(m_ProductLayouts.begin(), m_ProductLayouts.end(), layout) == m_ProductLayouts.end())
        m_ProductLayouts.push_back(layout);
}

void CSystemPlugin::RemoveProductLayout(CSectionLayout* layout)
{
    QMutexLocker guard(&m_LayoutsLock);
    m_ProductLayouts.erase(std::remove(m_ProductLayouts.begin(), m_ProductLayouts.end(), layout),
                           m_ProductLayouts.end());
}

void CSystemPlugin::ApplyImplement()
{
    const CImplement* implement = COperationsManager::CurrentImplement();
    if (!implement)
        return;
    const int sections = implement->getSectionCount();
    m_OwnLayout.SetSectionCount(sections);
    for (int i = 0; i < sections; ++i) {
        const double width = implement->getSectionWidth(i);
        m_OwnLayout.SetSectionWidth(i, width > 0.0 ? width : 0.0);
    }
    m_OwnLayout.SetRowCount(implement->getRows());
}

void CSystemPlugin::RegisterLayers(CCoverageLoggingThread* thread, CCoverageHistory* history)
{
    if (!thread)
        return;
    std::vector<CSectionLayout*> layouts;
    {
        QMutexLocker guard(&m_LayoutsLock);
        layouts = m_ProductLayouts;
    }
    if (layouts.empty()) {
        ApplyImplement();
        layouts.push_back(&m_OwnLayout);
    }
    int pages = 0;
    for (CSectionLayout* layout : layouts) {
        if (!thread->AddLayer(layout))
            break;
        if (CCoverageLayer* layer = thread->FindLayerForSource(layout))
            layer->SetCoverageHistory(history);
        ++pages;
    }
    QMutexLocker guard(&m_PagesLock);
    m_LayerPageCount = std::min(pages, static_cast<int>(kMaxLayerPages));
    for (int page = 0; page < kMaxLayerPages; ++page) {
        m_LayerThemes[page].clear();
        if (page >= m_LayerPageCount)
            continue;
        for (int kind = 0; kind < kNumThemeKinds; ++kind)
            if (m_ThemeKindEnabled[kind])
                if (std::shared_ptr<CCoverageTheme> theme = CLayerInfoPanel::MakeTheme(kind))
                    m_LayerThemes[page].push_back(std::move(theme));
    }
}

void CSystemPlugin::EnableThemeKind(int kind, bool on)
{
    QMutexLocker guard(&m_PagesLock);
    if (kind >= 0 && kind < kNumThemeKinds)
        m_ThemeKindEnabled[kind] = on;
}

int CSystemPlugin::GetLayerCount() const
{
    QMutexLocker guard(&m_PagesLock);
    return m_LayerPageCount;
}

int CSystemPlugin::GetLayerThemeCount(int page) const
{
    QMutexLocker guard(&m_PagesLock);
    return page >= 0 && page < m_LayerPageCount ? static_cast<int>(m_LayerThemes[page].size()) : 0;
}

std::shared_ptr<CCoverageTheme> CSystemPlugin::GetLayerThemeAt(int page, int slot) const
{
    QMutexLocker guard(&m_PagesLock);
    if (page < 0 || page >= m_LayerPageCount || slot < 0 || slot >= static_cast<int>(m_LayerThemes[page].size()))
        return nullptr;
    return m_LayerThemes[page][static_cast<size_t>(slot)];
}

void CSystemPlugin::SetLoggingLock(int bit)
{
    if (bit >= 0 && bit < 32)
        m_LoggingLock.fetch_or(1u << bit);
}

void CSystemPlugin::ClearLoggingLock(int bit)
{
    if (bit >= 0 && bit < 32)
        m_LoggingLock.fetch_and(~(1u << bit));
}

bool CSystemPlugin::SetLogging(bool on, unsigned int heldBits)
{
    if (on && (m_LoggingLock.load() & ~heldBits) != 0) {
        CProgramLog::Log(eLogInfo, "Can not log while loading existing coverage.");
        return false;
    }
    const int sections = m_OwnLayout.GetSectionCount();
    const int all = sections >= 32 ? -1 : static_cast<int>((1u << sections) - 1u);
    m_OwnLayout.SetSectionOnMask(on ? all : 0);
    if (m_Logging.exchange(on) != on) {
        const std::vector<ISystemPluginListener*> listeners = m_Listeners;
        for (ISystemPluginListener* listener : listeners)
            listener->OnLoggingChanged(on);
    }
    return true;
}

void CSystemPlugin::AddListener(ISystemPluginListener* listener)
{
    if (listener && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void CSystemPlugin::RemoveListener(ISystemPluginListener* listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

bool CSystemPlugin::IsThemeKindEnabled(int kind) const
{
    QMutexLocker guard(&m_PagesLock);
    return kind >= 0 && kind < kNumThemeKinds && m_ThemeKindEnabled[kind];
}
