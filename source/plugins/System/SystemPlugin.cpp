#include "plugins/System/SystemPlugin.h"

#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/GUI/InfoItem.h"
#include "core/GUI/Map/InfoOverlay.h"
#include "core/GUI/Map/NorthArrowOverlay.h"
#include "core/GUI/RunScreen.h"
#include "core/Operations/Implement.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

const int kOverlayTop = 64;
const int kOverlaySlots = 5;
const int kBarSlots = 2;
const int kNorthArrowX = 312;
const int kNorthArrowY = 104;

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
        const int id = g_pPreferences ? static_cast<int>((g_pPreferences->*s.entry).Get()) : s.defaultId;
        CInfoItem* item = (id >= 0 && ItemFinder()) ? ItemFinder()(id) : nullptr;
        s.display->SetItem(s.slot, item);
        if (item)
            item->SetVisible(true);
    }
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
    for (CSectionLayout* layout : layouts) {
        if (!thread->AddLayer(layout))
            break;
        if (CCoverageLayer* layer = thread->FindLayerForSource(layout))
            layer->SetCoverageHistory(history);
    }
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

bool CSystemPlugin::SetLogging(bool on)
{
    return SetLogging(on, -1);
}

bool CSystemPlugin::SetLogging(bool on, int heldBit)
{
    const unsigned int held = heldBit >= 0 && heldBit < 32 ? (1u << heldBit) : 0u;
    if (on && (m_LoggingLock.load() & ~held) != 0) {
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

void CSystemPlugin::EnableThemeKind(int kind, bool enable)
{
    if (kind < 0 || kind > 5)
        return;
    if (enable)
        m_ThemeKinds.fetch_or(1u << kind);
    else
        m_ThemeKinds.fetch_and(~(1u << kind));
}

bool CSystemPlugin::IsThemeKindEnabled(int kind) const
{
    return kind >= 0 && kind <= 5 && (m_ThemeKinds.load() & (1u << kind)) != 0;
}
