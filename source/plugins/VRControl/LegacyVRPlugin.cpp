#include "plugins/VRControl/LegacyVRPlugin.h"

CLegacyVRPlugin::CLegacyVRPlugin() : CPlugin("Serial Rate Control", 6, QPixmap())
{
}

void CLegacyVRPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
