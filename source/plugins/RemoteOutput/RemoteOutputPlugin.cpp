#include "plugins/RemoteOutput/RemoteOutputPlugin.h"

CRemoteOutputPlugin::CRemoteOutputPlugin() : CPlugin("Remote Output", 11, QPixmap())
{
}

void CRemoteOutputPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
