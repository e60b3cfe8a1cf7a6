#ifndef PLUGINS_STEERLINE_STEERLINEPLUGIN_H
#define PLUGINS_STEERLINE_STEERLINEPLUGIN_H

// The steering-controller plugin: the only plugin active on a first start.
// The steering manager, its panels and forms come with the steering controller.

#include "plugins/PluginManager/Plugin.h"

// The plugin type of the steering-controller plugin.
enum { eSteerlinePlugin = 3 };

class CSteerlinePlugin : public CPlugin
{
public:
    CSteerlinePlugin();
    void start() override;
};

#endif
