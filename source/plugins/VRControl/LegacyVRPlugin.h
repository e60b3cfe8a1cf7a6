#ifndef PLUGINS_VRCONTROL_LEGACYVRPLUGIN_H
#define PLUGINS_VRCONTROL_LEGACYVRPLUGIN_H

// The serial rate-control plugin. The rate-controller drivers come with rate control.

#include "plugins/PluginManager/Plugin.h"

class CLegacyVRPlugin : public CPlugin
{
public:
    CLegacyVRPlugin();

    bool hasSetup(int) override { return true; }
    bool usesSerialPort() override { return true; }
    bool needsRestart() override { return m_needsRestart; }
    void start() override;

protected:
    // Set by the plugin's setup when a change needs a restart.
    bool m_needsRestart = false;
};

#endif
