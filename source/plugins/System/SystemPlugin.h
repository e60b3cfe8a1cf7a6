#ifndef PLUGINS_SYSTEM_SYSTEMPLUGIN_H
#define PLUGINS_SYSTEM_SYSTEMPLUGIN_H

// The System plugin: always active and never offered in the plugin selection.
// Its status items, logging control and setup pages come with the system forms.

#include "plugins/PluginManager/Plugin.h"

class CSystemPlugin : public CPlugin
{
public:
    CSystemPlugin();

    bool hasSetup(int) override { return true; }
    bool hasCalibration(int) override { return true; }
    bool hasDiagnostics(int) override { return true; }
    bool hiddenFromSelection() override { return true; }
    bool isActive() override { return true; }
    bool needsRestart() override { return false; }
    void start() override;
};

#endif
