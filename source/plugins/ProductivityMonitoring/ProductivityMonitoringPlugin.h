#ifndef PLUGINS_PRODUCTIVITYMONITORING_PRODUCTIVITYMONITORINGPLUGIN_H
#define PLUGINS_PRODUCTIVITYMONITORING_PRODUCTIVITYMONITORINGPLUGIN_H

// The productivity monitoring plugin. Its link and setup come with record keeping.

#include "plugins/PluginManager/Plugin.h"

class CProductivityMonitoringPlugin : public CPlugin
{
public:
    CProductivityMonitoringPlugin();
    void start() override;
    bool usesSerialPort() override { return true; }
};

#endif
