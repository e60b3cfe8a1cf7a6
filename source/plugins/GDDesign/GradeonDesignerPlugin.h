#ifndef PLUGINS_GDDESIGN_GRADEONDESIGNERPLUGIN_H
#define PLUGINS_GDDESIGN_GRADEONDESIGNERPLUGIN_H

// The survey and design plugin. Its forms come with levelling design.

#include "plugins/PluginManager/Plugin.h"

class CGradeonSystem;
class ISurveyProgress;
class CPluginManager;

class CGradeonDesignerPlugin : public CPlugin
{
public:
    CGradeonDesignerPlugin();
    void start() override;
    // One setup page: the survey setup form.
    int setupPageCount() override { return 1; }
    bool hasSetup(int page) override { return page == 0; }
    void runSetup(bool noFieldOpen, int page) override;

    // The AutoFit design form over the site (triangulated first when it is
    // not); false without a site.
    // plugins: where its OK finds the levelling plugin.
    static bool RunAutoFit(CGradeonSystem* site, CPluginManager* plugins = nullptr);
    // The survey setup form.
    static void RunSurveySetup();

    // Triangulates the site's survey unless it is triangulated already,
    // reporting to the progress box given, or to one of its own when null.
    // False without a site or when the survey gives no triangles.
    static bool TriangulateSurvey(CGradeonSystem* site, ISurveyProgress* progress = nullptr);
};

#endif
