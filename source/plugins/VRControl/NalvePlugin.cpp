#include "plugins/VRControl/NalvePlugin.h"

CNalvePlugin::CNalvePlugin() : CPlugin("Swiftarm", 7, QPixmap())
{
}

void CNalvePlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
