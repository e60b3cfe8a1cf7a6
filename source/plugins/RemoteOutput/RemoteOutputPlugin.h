#ifndef PLUGINS_REMOTEOUTPUT_REMOTEOUTPUTPLUGIN_H
#define PLUGINS_REMOTEOUTPUT_REMOTEOUTPUTPLUGIN_H

// The remote output plugin. Its output thread comes with the accessories.

#include "plugins/PluginManager/Plugin.h"

class CRemoteOutputPlugin : public CPlugin
{
public:
    CRemoteOutputPlugin();
    void start() override;
};

#endif
