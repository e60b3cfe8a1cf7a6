#include "plugins/System/DebugPlugin.h"

CDebugPlugin::CDebugPlugin() : CPlugin("Debug", 16, QPixmap())
{
}

void CDebugPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
