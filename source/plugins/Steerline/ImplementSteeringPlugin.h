#ifndef PLUGINS_STEERLINE_IMPLEMENTSTEERINGPLUGIN_H
#define PLUGINS_STEERLINE_IMPLEMENTSTEERINGPLUGIN_H

// The implement-steering plugin: at start it makes the steering manager of
// the implement's controller (purpose 4) on its configured port ("port", 1
// unless set). Its panels come with the plugin's own work.

#include "plugins/PluginManager/Plugin.h"

class CAbstractController;

class CImplementSteeringPlugin : public CPlugin
{
public:
    CImplementSteeringPlugin();
    void start() override;
    void stop() override;

private:
    CAbstractController* m_pManager = nullptr; // the controller manager's
};

#endif
