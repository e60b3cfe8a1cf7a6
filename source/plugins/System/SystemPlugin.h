#ifndef PLUGINS_SYSTEM_SYSTEMPLUGIN_H
#define PLUGINS_SYSTEM_SYSTEMPLUGIN_H

// The System plugin: always active and never offered in the plugin selection.
// It keeps the implement's own section layout, registers the product section
// layouts with the coverage recording when the operations threads start and
// holds the manual-logging switch and its lock. Its status items and setup
// pages come with the system forms.

#include "core/Operations/SectionLayout.h"
#include "plugins/PluginManager/Plugin.h"

#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CCoverageHistory;
class CCoverageTheme;
class CCoverageLoggingThread;
class CInfoBarOverlay;
class CInfoItem;
class CInfoOverlay;
class CNorthArrowOverlay;

// Hears the System plugin's logging changes (GUI thread).
class ISystemPluginListener
{
public:
    virtual void OnLoggingChanged(bool logging) = 0;
protected:
    ~ISystemPluginListener() = default;
};

class CSystemPlugin : public CPlugin
{
public:
    CSystemPlugin();
    ~CSystemPlugin() override;

    // The program's System plugin (the one made last), for the other
    // plugins; null while there is none.
    static CSystemPlugin* Instance();

    bool hasSetup(int) override { return true; }
    bool hasCalibration(int) override { return true; }
    bool hasDiagnostics(int) override { return true; }
    bool hiddenFromSelection() override { return true; }
    bool isActive() override { return true; }
    bool needsRestart() override { return false; }
    void start() override;

    // Product section layouts to record besides (or instead of) its own;
    // the product plugins add theirs. Null is ignored.
    void AddProductLayout(CSectionLayout* layout);
    void RemoveProductLayout(CSectionLayout* layout);
    // One coverage layer per product layout (its own when none is
    // registered), each given the event's coverage history.
    void RegisterLayers(CCoverageLoggingThread* thread, CCoverageHistory* history);

    // The product layer pages: one per layer registered with the coverage
    // recording (at most four), each holding a theme of every enabled kind
    // (overlap, height and GPS quality from the start; applied rate and
    // cut/fill once a plugin enables them). The themes are made anew at
    // each registration; the variety theme comes with the product-control
    // plugin's variety layer. GUI thread.
    static constexpr int kMaxLayerPages = 4;
    static constexpr int kNumThemeKinds = 6;
    void EnableThemeKind(int kind, bool on);
    int GetLayerCount() const;
    int GetLayerThemeCount(int page) const;
    std::shared_ptr<CCoverageTheme> GetLayerThemeAt(int page, int slot) const;

    // Bits 0..31 of the manual-logging lock; bit 0 is held while existing
    // coverage loads.
    void SetLoggingLock(int bit);
    void ClearLoggingLock(int bit);
    unsigned int GetLoggingLock() const { return m_LoggingLock.load(); }
    // Manual logging on or off: all sections of its own layout or none.
    // False (logged, nothing changed) while a lock bit is set, other than
    // the ones the caller holds itself (heldBits, a mask): a plugin that
    // holds a bit decides logging itself, only the other bits refuse it.
    bool SetLogging(bool on, unsigned int heldBits = 0);
    bool IsLogging() const { return m_Logging.load(); }
    // Listeners of logging changes; not owned, added once.
    void AddListener(ISystemPluginListener* listener);
    void RemoveListener(ISystemPluginListener* listener);
    // A product layer of a plugin (its section layout), recorded with the
    // coverage; the product plugins' name for AddProductLayout.
    void AddLayer(CSectionLayout* layout) { AddProductLayout(layout); }
    // Whether a map theme kind (0 to 5) is offered on the layer pages.
    bool IsThemeKindEnabled(int kind) const;
    CSectionLayout* GetOwnLayout() { return &m_OwnLayout; }

    // The information overlay (5 slots, 64 pixels down) and bar (2 slots)
    // the run screen shows over its main map; made by the first start.
    CInfoOverlay* infoOverlay() const { return m_pInfoOverlay.get(); }
    CInfoBarOverlay* infoBar() const { return m_pInfoBar.get(); }
    // The north arrow over the run screen's top-down map, first of its
    // items; made by the first start.
    CNorthArrowOverlay* northArrow() const { return m_pNorthArrow.get(); }
    // Fills their slots with the items the "Map" preferences "InfoSlot1" to
    // "InfoSlot5" and "InfoBarSlot1", "InfoBarSlot2" name (the owning
    // plugin's type in the upper 16 bits, the item's index in the lower;
    // -1 empty) and marks those items visible.
    void FillInfoSlots();
    // FillInfoSlots again: the map setup form calls it once it stored the
    // slot preferences.
    void ApplyStatusItems();
    // Refills the bar: while the field has a pause position it shows the
    // Mapping plugin's distance and heading to it, else the chosen items.
    void UpdateInfoBar();
    bool InfoBarShowsPause() const { return m_bBarShowsPause; }
    // Finds a plugin's item by that number; installed by the system object.
    static void SetInfoItemFinder(std::function<CInfoItem*(int)> finder);

private:
    // The own layout's sections from the current implement.
    void ApplyImplement();

    CSectionLayout m_OwnLayout;
    QMutex m_LayoutsLock;
    std::vector<CSectionLayout*> m_ProductLayouts;
    std::atomic<unsigned int> m_LoggingLock;
    std::atomic<bool> m_Logging{false};
    std::vector<ISystemPluginListener*> m_Listeners;
    std::unique_ptr<CInfoOverlay> m_pInfoOverlay;
    std::unique_ptr<CInfoBarOverlay> m_pInfoBar;
    std::unique_ptr<CNorthArrowOverlay> m_pNorthArrow;
    mutable QMutex m_PagesLock;
    bool m_ThemeKindEnabled[kNumThemeKinds] = {true, true, true, false, false, false};
    int m_LayerPageCount = 0;
    std::vector<std::shared_ptr<CCoverageTheme>> m_LayerThemes[kMaxLayerPages];
    // The bar shows the way to the pause position (UpdateInfoBar).
    bool m_bBarShowsPause = false;
};

#endif
