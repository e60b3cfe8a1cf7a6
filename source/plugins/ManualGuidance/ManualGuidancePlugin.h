#ifndef PLUGINS_MANUALGUIDANCE_MANUALGUIDANCEPLUGIN_H
#define PLUGINS_MANUALGUIDANCE_MANUALGUIDANCEPLUGIN_H

// Manual guidance (type 2) and implement guidance (type 4): one class, two plugins.
// The guidance overlay and its forms come with the guidance run screen.

#include "plugins/PluginManager/Plugin.h"

class ManualGuidancePlugin : public CPlugin
{
public:
    explicit ManualGuidancePlugin(int type);
    void start() override;
};

#endif
