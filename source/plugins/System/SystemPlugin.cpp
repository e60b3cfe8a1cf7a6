#include "plugins/System/SystemPlugin.h"

CSystemPlugin::CSystemPlugin() : CPlugin("System", 0, QPixmap())
{
}

void CSystemPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
