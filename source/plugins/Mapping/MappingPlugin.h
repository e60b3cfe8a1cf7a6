#ifndef PLUGINS_MAPPING_MAPPINGPLUGIN_H
#define PLUGINS_MAPPING_MAPPINGPLUGIN_H

// The Mapping plugin: always active and never offered in the plugin selection.
// Its map screen and guidance items come with the guidance run screen.

#include "plugins/PluginManager/Plugin.h"

class CMappingPlugin : public CPlugin
{
public:
    CMappingPlugin();

    bool hasSetup(int) override { return true; }
    bool hiddenFromSelection() override { return true; }
    bool isActive() override { return true; }
    bool needsRestart() override { return m_needsRestart; }
    void start() override;

protected:
    // Set by the plugin's setup when a change needs a restart.
    bool m_needsRestart = false;
};

#endif
