#ifndef PLUGINS_SYSTEM_SYSTEMPLUGIN_H
#define PLUGINS_SYSTEM_SYSTEMPLUGIN_H

// The System plugin: always active and never offered in the plugin
// selection. It owns the run screen's pieces that belong to no optional
// function: the coverage logging button and its lock, the product layer
// pages, the information bar and overlay with the system's eighteen status
// items, and the north arrow. It keeps the implement's own one-section
// layout, the layer source when no product plugin registers one, and offers
// the display's setup, touch calibration and diagnostics pages.

#include "core/GUI/GUIListeners.h"
#include "core/GUI/InfoItem.h"
#include "core/Operations/SectionLayout.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/System/LoggingButton.h"

#include <QMutex>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CCoverageHistory;
class CCoverageLayer;
class CCoverageTheme;
class CCoverageLoggingThread;
class CInfoBarOverlay;
class CInfoItem;
class CInfoOverlay;
class CLayerInfoPanel;
class CNorthArrowOverlay;
class CVariety;
class CVarietyList;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWidget;

// Hears the System plugin's logging changes (GUI thread).
class ISystemPluginListener
{
public:
    virtual void LoggingChanged(bool logging) = 0;
protected:
    ~ISystemPluginListener() = default;
};

class CSystemPlugin : public CPlugin, public IHardwareEventListener
{
public:
    // The status items, by their index in the plugin's item list.
    enum EStatusItem {
        eAvailableMemory = 0,
        eSessionCoverageArea,
        eSessionCoverageDist,
        eSessionCoverageTime,
        eCoveragePercent,
        eFieldArea,
        eGmtTime,
        eImplement,
        eProductiveArea,
        eSessionTime,
        eFreeSpaceOnCard,
        eEventCoverageArea,
        eEventCoverageDistance,
        eEventCoverageTime,
        eLocalTime,
        eImplementWidth,
        eImplementLROffset,
        eImplementFBOffset,
        eStatusItemCount
    };
    // The reasons of the manual-logging lock, by bit.
    enum ELoggingLockBit {
        eLoadingCoverage = 0,
        eRemoteLogSwitch = 1,
        eRateControllerConnected = 2,
        eLogWhenEngaged = 3,
        eMonitorOnly = 4
    };
    static constexpr int kMaxLayerPages = 4;
    static constexpr int kNumThemeKinds = 6;
    static constexpr int kRefreshMs = 1000;
    // The card is examined on the first visible tick, then every this many.
    static constexpr int kCardTicks = 61;
    // Hardware events of the remote log switch.
    static constexpr int kRemoteLogOn = 18;
    static constexpr int kRemoteLogOff = 19;
    // Plugin types whose controllers decide logging themselves.
    static constexpr int kBoomControllerPlugin = 7;
    static constexpr int kProductControlPlugin = 10;
    static constexpr int kSerialRatePlugin = 6;

    CSystemPlugin();
    ~CSystemPlugin() override;

    // The program's System plugin (the one made last), for the other
    // plugins; null while there is none.
    static CSystemPlugin* Instance();

    bool isReady() override { return true; }
    bool hasSetup(int) override { return true; }
    void runSetup(bool noFieldOpen, int page) override;
    bool hasCalibration(int) override { return true; }
    void runCalibration(int page) override;
    bool hasDiagnostics(int) override { return true; }
    void runDiagnostics(int page) override;
    bool hiddenFromSelection() override { return true; }
    bool isActive() override { return true; }
    bool needsRestart() override { return false; }
    void setConfiguration(ConfigItem* node) override;
    void start() override;
    void stop() override;
    void fieldOpened() override;
    void fieldClosing() override;
    // The items' quantities in the new units, and the maps under the bar
    // and the overlay drawn again with them.
    void displayUnitsChanged() override;

    // --- Status items (GUI thread) ---
    // The refresh timer's slot: every visible item's text again.
    void onTimerTick();
    QTimer* refreshTimer() const { return m_pTimer; }
    // Fills the bar and the overlay: while the field has a pause position
    // the bar shows the Mapping plugin's distance and heading to it, else
    // the items the "Map" preferences "InfoBarSlot1", "InfoBarSlot2" name;
    // the overlay those of "InfoSlot1" to "InfoSlot5" (the owning plugin's
    // type in the upper 16 bits, the item's index in the lower; -1 empty).
    // The items shown are marked visible. The map setup calls it after it
    // stored the slot preferences, the Mapping plugin when the pause
    // position changes.
    void UpdateInfoDisplays();
    bool InfoBarShowsPause() const { return m_bBarShowsPause; }
    // Finds a plugin's item by that number; installed by the system object.
    static void SetInfoItemFinder(std::function<CInfoItem*(int)> finder);
    // The system's varieties, whose saved row assignments the own layout
    // and the variety layer take; installed by the system object.
    static void SetVarietySource(std::function<CVarietyList*()> source);
    // The system's variety list (null while no source is installed).
    static CVarietyList* GetVarieties();

    // The information overlay (5 slots, 64 pixels down) and bar (2 slots)
    // over the run screen's main map, and the north arrow, first of its
    // items.
    CInfoOverlay* infoOverlay() const { return m_pInfoOverlay.get(); }
    CInfoBarOverlay* infoBar() const { return m_pInfoBar.get(); }
    CNorthArrowOverlay* northArrow() const { return m_pNorthArrow.get(); }

    // --- Logging control ---
    // Bits 0..31 of the manual-logging lock (any thread; the coverage side
    // holds bit 0 while existing coverage loads). No other effect.
    void SetLoggingLock(int bit);
    void ClearLoggingLock(int bit);
    unsigned int GetLoggingLock() const { return m_LoggingLock.load(); }
    // Logging on or off whatever the lock holds (GUI thread): the button
    // shows it, every listener hears it in registration order, the bus gets
    // core UI command 1 (on) or 2 (off) and the own layout's sections all
    // go on or off. heldBits (the caller's own lock bits) is kept for the
    // callers' sake; the answer is always true.
    bool SetLogging(bool on, unsigned int heldBits = 0);
    bool IsLogging() const { return m_Logging.load(); }
    // The logging button's slot: while any lock bit is set the button is
    // put back and the reason is shown in a notification box; otherwise
    // logging follows the button.
    void onLoggingClick();
    // The remote log switch (events 18 on, 19 off) while one is in force.
    void OnHardwareEvent(const SHardwareEvent& event) override;
    bool HasRemoteSwitch() const { return m_remoteSwitch; }
    // The text a locked press shows for this mask (empty for 0).
    static QString LockText(unsigned int mask);
    CLoggingButton* loggingButton() const { return m_pLoggingButton.data(); }
    // Listeners of logging changes; not owned, added once, all dropped by a
    // stop (plugins add theirs again at every start).
    void AddListener(ISystemPluginListener* listener);
    void RemoveListener(ISystemPluginListener* listener);
    int ListenerCount() const { return static_cast<int>(m_Listeners.size()); }
    CSectionLayout* GetOwnLayout() { return &m_OwnLayout; }

    // --- Product layer pages (GUI thread, but the event summary reads the
    // themes from its own thread) ---
    // Registers a layer source (null: a page without caption) as the next
    // layer and adds its page; a fifth is refused with a log line (false).
    // Registrations last until the plugin's stop.
    // A source already registered is not registered twice (false).
    bool AddLayer(CSectionLayout* source);
    // A plugin that goes away before the System plugin's stop: its slot
    // keeps its page but no longer points to the source.
    void RemoveProductLayout(CSectionLayout* source);
    // The operations manager's call when the threads of a new field start:
    // the own layout when no source is registered, each source a coverage
    // layer with the event's coverage history, each page bound to its layer,
    // the themes anew, the maps on the current layer and the arrows set.
    void AttachCoverageLayers(CCoverageLoggingThread* thread, CCoverageHistory* history);
    // The slot of the registered source, 0 when it is not registered.
    int GetLayerIndex(const CSectionLayout* source) const;
    int GetLayerCount() const;
    int GetCurrentLayer() const { return m_currentLayer; }
    // Whether a map theme kind (0 to 5) is offered on the layer pages; the
    // rate and levelling plugins enable theirs once they registered.
    void EnableThemeKind(int kind, bool on);
    bool IsThemeKindEnabled(int kind) const;
    // The themes of a page: by kind (null when the page has none), by
    // position, and their count.
    std::shared_ptr<CCoverageTheme> GetLayerTheme(int page, int kind) const;
    std::shared_ptr<CCoverageTheme> GetLayerThemeAt(int page, int slot) const;
    int GetLayerThemeCount(int page) const;
    void RebuildThemeLists();
    void onLayerUpClick();
    void onLayerDownClick();
    // False when a registered source has a row of that variety.
    bool IsVarietyUnused(const CVariety* variety);
    QWidget* layerPanel() const { return m_pLayerPanel.data(); }
    QPushButton* layerUpButton() const { return m_pUpButton; }
    QPushButton* layerDownButton() const { return m_pDownButton; }
    QStackedWidget* layerStack() const { return m_pStack; }
    CLayerInfoPanel* layerPage(int page) const;

private:
    void CreateStatusItems();
    void CreateLayerPanel();
    // The panel again, with a page for each registered layer, when a run
    // screen that went away took it.
    void EnsureLayerPanel();
    // Steps 3 to 5 of a logging change, with the button's state.
    void AnnounceLogging(bool on);
    void PublishMessage(const std::shared_ptr<SThreadedMessage>& message);
    // The own layout's sections from the current implement.
    void ApplyImplement();
    void UpdateImplementItems();
    void UpdateSessionItems();
    // The current layer's coverage while a field is open, else null.
    CCoverageLayer* SessionLayer() const;
    // Its event coverage (square metres), -1 without one.
    double CurrentEventArea() const;
    void SetItem(int item, const QString& text);
    // Whether the inputs (value, kind) differ from those of the item's last
    // text; they are kept as the last ones then.
    bool TakeItemInputs(int item, double value, int kind);
    // Sets the item's text made by make() only when the inputs (value, kind)
    // differ from those of its last text: a tick that repeats them builds
    // no text at all.
    template <typename Make>
    void SetItemFrom(int item, double value, int kind, Make make);
    // The same for an item that shows a quantity: its text is made by the
    // writer, and made again when the display units change.
    void SetQuantityFrom(int item, double value, int kind, CInfoItem::QuantityWriter write);
    bool ItemVisible(int item) const { return m_infoItems.IsItemVisible(item); }
    CPlugin* FindPlugin(int type) const;
    bool PluginActive(int type) const;
    int VarietyLayer() const;
    int CoverageLayerCount() const;
    void ShowCurrentLayer();

    CSectionLayout m_OwnLayout;
    QPixmap m_layerTabIcon;
    std::atomic<unsigned int> m_LoggingLock{0};
    std::atomic<bool> m_Logging{false};
    bool m_remoteSwitch = false;
    bool m_fieldOpen = false;
    std::vector<ISystemPluginListener*> m_Listeners;
    QPointer<CLoggingButton> m_pLoggingButton;
    QTimer* m_pTimer = nullptr;
    double m_fieldArea = 0.0;
    int m_cardCounter = 100;
    // The card's free bytes at its last reading, below 0 when unreadable.
    double m_cardFree = -1.0;
    struct SItemInputs
    {
        double value = 0.0;
        int kind = -1; // -1: no text made yet
    };
    std::array<SItemInputs, eStatusItemCount> m_itemInputs;
    std::unique_ptr<CInfoOverlay> m_pInfoOverlay;
    std::unique_ptr<CInfoBarOverlay> m_pInfoBar;
    std::unique_ptr<CNorthArrowOverlay> m_pNorthArrow;
    bool m_bBarShowsPause = false;

    // The layer pages. The lock guards the pages' theme lists and the count
    // for the event summary's thread.
    mutable QMutex m_PagesLock;
    bool m_ThemeKindEnabled[kNumThemeKinds] = {true, true, true, false, false, true};
    CSectionLayout* m_layers[kMaxLayerPages] = {};
    int m_layerCount = 0;
    int m_currentLayer = 0;
    QPointer<QWidget> m_pLayerPanel;
    QPushButton* m_pUpButton = nullptr;
    QPushButton* m_pDownButton = nullptr;
    QStackedWidget* m_pStack = nullptr;
    std::vector<CLayerInfoPanel*> m_pages;
};

#endif
