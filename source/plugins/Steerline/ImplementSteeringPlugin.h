#ifndef PLUGINS_STEERLINE_IMPLEMENTSTEERINGPLUGIN_H
#define PLUGINS_STEERLINE_IMPLEMENTSTEERINGPLUGIN_H

// The implement-steering plugin. Its controller link comes with the steering controller.

#include "plugins/PluginManager/Plugin.h"

class CImplementSteeringPlugin : public CPlugin
{
public:
    CImplementSteeringPlugin();
    void start() override;
};

#endif
