#ifndef PLUGINS_PDCONTROL_KELTOPLUGIN_H
#define PLUGINS_PDCONTROL_KELTOPLUGIN_H

// The multi-application product-control plugin. At start it makes the
// product-control manager with the master found on the bus (or none), hands
// it to the controller manager and receives its events; at stop it takes
// the manager back and deletes it. The run screen gets the channel, sensor
// and row pages; while the plugin runs the maps show the prescription rates
// of the channel whose coverage layer is selected.

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoRunPage.h"
#include "plugins/PluginManager/Plugin.h"

#include <QPixmap>
#include <QPointer>

#include <atomic>
#include <memory>

class CKeltoAlarmAnswers;

class CKeltoPlugin : public CPlugin
{
public:
    CKeltoPlugin();
    ~CKeltoPlugin() override;

    bool hasDiagnostics(int) override { return true; }
    // One setup page so far: the row sensor pattern.
    int setupPageCount() override { return 1; }
    bool hasSetup(int page) override { return page == 0; }
    void runSetup(bool noFieldOpen, int page) override;
    bool needsRestart() override { return m_needsRestart; }
    void start() override;
    void stop() override;
    void fieldOpened() override;
    void fieldClosing() override;

    // The master's firmware-version-accepted flag, on the plugin's manager.
    void SetFirmwareVersionOk(bool ok) { Kelto().SetFirmwareVersionOk(ok); }
    bool IsFirmwareVersionOk() { return Kelto().IsFirmwareVersionOk(); }
    // The manager (made here, not yet run, when the plugin has not started).
    CKelto& Kelto();
    bool HasManager() const { return m_pKelto != nullptr; }
    // True while the controller manager steps the manager.
    bool IsManagerRunning() const { return m_managerRunning; }

    // Manager events received so far, by number (1001..1019).
    int EventCount(int number) const;
    // Auto-config results taken over from the manager so far.
    int AutoConfigResultCount() const { return m_autoConfigResults; }
    // The index, among the layers the plugin registers with the System
    // plugin, of the one whose rows carry the varieties; -1 while none.
    int GetVarietyLayer() const { return m_varietyLayer; }
    // The channel (0..3) whose coverage layer has the given index; -1 when
    // none has. Safe from any thread.
    int FindChannelByLayer(int layerIndex) const;
    // Which coverage layer shows a channel (-1: none).
    void SetChannelLayer(int channel, int layerIndex);
    // The run-screen pages (made at the first start; null before).
    CKeltoRunPage* GetRunPage() const { return m_pRunPage.data(); }
    CKeltoRowPage* GetRowPage() const { return m_pRowPage.data(); }

protected:
    void customEvent(QEvent* event) override;
    // Makes the run-screen pages once, binds them to the manager and hands
    // them to the run screen.
    void StartPages();

    // Set by the plugin's setup when a change needs a restart.
    bool m_needsRestart = false;
    int m_varietyLayer = -1;

private:
    void AttachChannelLayers(CKeltoConfig& config);
    void TakeAutoConfigResults(CAutoConfigEvent* event);

    std::unique_ptr<CKelto> m_pKelto;
    // The driver's answers to the manager's alarm boxes (while started).
    std::unique_ptr<CKeltoAlarmAnswers> m_pAlarmAnswers;
    bool m_managerRunning = false;
    static constexpr int kChannels = 4;
    std::atomic<int> m_channelLayers[kChannels] = {{-1}, {-1}, {-1}, {-1}};
    QPointer<CKeltoRunPage> m_pRunPage;
    QPointer<CKeltoRowPage> m_pRowPage;
    QPixmap m_pageIcon;
    int m_eventCounts[eKeltoLastEvent - eKeltoFirstEvent + 1] = {};
    int m_autoConfigResults = 0;
};

#endif
