#ifndef PLUGINS_VRCONTROL_NALVEPLUGIN_H
#define PLUGINS_VRCONTROL_NALVEPLUGIN_H

// The Swiftarm boom-controller plugin. The driver and its run-screen panel come with rate control.

#include "plugins/PluginManager/Plugin.h"

class CNalvePlugin : public CPlugin
{
public:
    CNalvePlugin();
    void start() override;
};

#endif
