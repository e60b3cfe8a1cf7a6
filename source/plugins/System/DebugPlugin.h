#ifndef PLUGINS_SYSTEM_DEBUGPLUGIN_H
#define PLUGINS_SYSTEM_DEBUGPLUGIN_H

// The debug plugin: its diagnostics page is the debug form (the hopper
// test); the rest of the form comes with the accessories.

#include "plugins/PluginManager/Plugin.h"

class CDebugPlugin : public CPlugin
{
public:
    CDebugPlugin();

    bool hasDiagnostics(int) override { return true; }
    void runDiagnostics(int page) override;
    bool usesSerialPort() override { return true; }
    void start() override;
};

#endif
