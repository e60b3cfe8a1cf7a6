#ifndef PLUGINS_PDCONTROL_KELTOPLUGIN_H
#define PLUGINS_PDCONTROL_KELTOPLUGIN_H

// The multi-application product-control plugin. Channels, panels and setup come with product control.

#include "plugins/PluginManager/Plugin.h"

class CKeltoPlugin : public CPlugin
{
public:
    CKeltoPlugin();

    bool hasDiagnostics(int) override { return true; }
    bool needsRestart() override { return m_needsRestart; }
    void start() override;

protected:
    // Set by the plugin's setup when a change needs a restart.
    bool m_needsRestart = false;
};

#endif
