#ifndef PLUGINS_GDDESIGN_GRADEONDESIGNERPLUGIN_H
#define PLUGINS_GDDESIGN_GRADEONDESIGNERPLUGIN_H

// The survey and design plugin. Its forms come with levelling design.

#include "plugins/PluginManager/Plugin.h"

class CGradeonSystem;
class ISurveyProgress;

class CGradeonDesignerPlugin : public CPlugin
{
public:
    CGradeonDesignerPlugin();
    void start() override;

    // Triangulates the site's survey unless it is triangulated already,
    // reporting to the progress box given, or to one of its own when null.
    // False without a site or when the survey gives no triangles.
    static bool TriangulateSurvey(CGradeonSystem* site, ISurveyProgress* progress = nullptr);
};

#endif
