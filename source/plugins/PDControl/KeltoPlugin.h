#ifndef PLUGINS_PDCONTROL_KELTOPLUGIN_H
#define PLUGINS_PDCONTROL_KELTOPLUGIN_H

// The multi-application product-control plugin. At start it makes the
// product-control manager with the master found on the bus (or none), hands
// it to the controller manager and receives its events; at stop it takes
// the manager back and deletes it. Panels and setup come later.

#include "plugins/PDControl/Kelto.h"
#include "plugins/PluginManager/Plugin.h"

#include <memory>

class CKeltoAlarmAnswers;

class CKeltoPlugin : public CPlugin
{
public:
    CKeltoPlugin();
    ~CKeltoPlugin() override;

    bool hasDiagnostics(int) override { return true; }
    bool needsRestart() override { return m_needsRestart; }
    void start() override;
    void stop() override;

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

protected:
    void customEvent(QEvent* event) override;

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
    int m_eventCounts[eKeltoLastEvent - eKeltoFirstEvent + 1] = {};
    int m_autoConfigResults = 0;
};

#endif
