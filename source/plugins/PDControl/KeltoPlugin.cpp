#include "KeltoPlugin.h"

CKeltoPlugin::CKeltoPlugin() : CPlugin("Multi-Application Control", 10, QPixmap())
{
}

void CKeltoPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
