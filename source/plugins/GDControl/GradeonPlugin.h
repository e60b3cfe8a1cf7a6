#ifndef PLUGINS_GDCONTROL_GRADEONPLUGIN_H
#define PLUGINS_GDCONTROL_GRADEONPLUGIN_H

// The land-levelling plugins: one for a single blade (type 8), one for tandem or
// dual blades (type 9). The levelling controller and its panels come with land levelling.

#include "plugins/PluginManager/Plugin.h"

class CGradeonSystem;

class CGradeonPlugin : public CPlugin
{
public:
    explicit CGradeonPlugin(bool tandemOrDual);

    int setupPageCount() override { return 1; }
    bool hasSetup(int) override { return true; }
    bool usesSerialPort() override { return true; }
    bool needsRestart() override { return m_needsRestart; }
    void start() override;
    // Both levelling plugins share the open field's site.
    void fieldOpened() override;
    void fieldClosing() override;

    // What the run screen asks of a levelling plugin. Until the levelling
    // controller is attached the plugin drives no lightbar and has mode 0.
    virtual bool IsLightbarGuiding() { return false; }
    virtual int GetLightbarLeds() { return 0; }
    virtual int GetMode() { return 0; }

protected:
    // The open field's levelling site (the field owns it); null while closed.
    CGradeonSystem* m_pGradeonSystem = nullptr;
    // Set by the plugin's setup when a change needs a restart.
    bool m_needsRestart = false;
};

#endif
