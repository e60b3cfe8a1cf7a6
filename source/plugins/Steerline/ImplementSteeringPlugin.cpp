#include "plugins/Steerline/ImplementSteeringPlugin.h"

CImplementSteeringPlugin::CImplementSteeringPlugin() : CPlugin("Yawguard", 5, QPixmap())
{
}

void CImplementSteeringPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
