#ifndef PLUGINS_PDCONTROL_KELTOPLUGIN_H
#define PLUGINS_PDCONTROL_KELTOPLUGIN_H

// The multi-application product-control plugin. Channels, panels and setup come with product control.

#include "plugins/PDControl/Kelto.h"
#include "plugins/PluginManager/Plugin.h"

class CKeltoPlugin : public CPlugin
{
public:
    CKeltoPlugin();

    bool hasDiagnostics(int) override { return true; }
    bool needsRestart() override { return m_needsRestart; }
    void start() override;

    // The master's firmware-version-accepted flag, on the plugin's manager.
    void SetFirmwareVersionOk(bool ok) { m_kelto.SetFirmwareVersionOk(ok); }
    bool IsFirmwareVersionOk() const { return m_kelto.IsFirmwareVersionOk(); }
    CKelto& Kelto() { return m_kelto; }

protected:
    // Set by the plugin's setup when a change needs a restart.
    bool m_needsRestart = false;
    CKelto m_kelto;
};

#endif
