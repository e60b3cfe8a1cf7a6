#include "plugins/Steerline/SteerlinePlugin.h"

CSteerlinePlugin::CSteerlinePlugin() : CPlugin("Steerline", eSteerlinePlugin, QPixmap())
{
}

void CSteerlinePlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
