#ifndef PLUGINS_REMOTEOUTPUT_REMOTEOUTPUTPLUGIN_H
#define PLUGINS_REMOTEOUTPUT_REMOTEOUTPUTPLUGIN_H

// The remote output plugin: chooses what the board's digital output 0
// signals (preferences "RemoteOutput"); the track logging thread switches
// the output from those settings while a field is open.

#include "plugins/PluginManager/Plugin.h"

class CRemoteOutputPlugin : public CPlugin
{
public:
    static constexpr int kPluginType = 11;

    CRemoteOutputPlugin();
    bool isReady() override { return true; }
    bool hasSetup(int) override { return true; }
    void runSetup(bool noFieldOpen, int page) override;
    // Made inactive: the output signals nothing from then on.
    void setActive(bool active) override;
    void start() override {}
};

#endif
