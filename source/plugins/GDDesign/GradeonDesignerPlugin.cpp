#include "plugins/GDDesign/GradeonDesignerPlugin.h"

CGradeonDesignerPlugin::CGradeonDesignerPlugin() : CPlugin("Gradeon Survey/Design", 14, QPixmap())
{
}

void CGradeonDesignerPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
