#ifndef PLUGINS_GDDESIGN_GRADEONDESIGNERPLUGIN_H
#define PLUGINS_GDDESIGN_GRADEONDESIGNERPLUGIN_H

// The survey and design plugin. Its forms come with levelling design.

#include "plugins/PluginManager/Plugin.h"

class CGradeonDesignerPlugin : public CPlugin
{
public:
    CGradeonDesignerPlugin();
    void start() override;
};

#endif
