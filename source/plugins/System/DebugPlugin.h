#ifndef PLUGINS_SYSTEM_DEBUGPLUGIN_H
#define PLUGINS_SYSTEM_DEBUGPLUGIN_H

// The debug plugin. Its debug form comes with the accessories.

#include "plugins/PluginManager/Plugin.h"

class CDebugPlugin : public CPlugin
{
public:
    CDebugPlugin();

    bool hasDiagnostics(int) override { return true; }
    bool usesSerialPort() override { return true; }
    void start() override;
};

#endif
