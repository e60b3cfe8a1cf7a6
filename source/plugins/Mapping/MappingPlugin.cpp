#include "plugins/Mapping/MappingPlugin.h"

CMappingPlugin::CMappingPlugin() : CPlugin("Mapping", 1, QPixmap())
{
}

void CMappingPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
