#include "plugins/ManualGuidance/ManualGuidancePlugin.h"

ManualGuidancePlugin::ManualGuidancePlugin(int type) : CPlugin(type == 4 ? "Implement Guidance" : "Manual Guidance", type, QPixmap())
{
}

void ManualGuidancePlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
