#include "plugins/System/DebugPlugin.h"

#include "plugins/System/SystemForms.h"

CDebugPlugin::CDebugPlugin() : CPlugin("Debug", 16, QPixmap())
{
}

void CDebugPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}

void CDebugPlugin::runDiagnostics(int page)
{
    if (page != 0)
        return;
    CDebugForm form;
    form.exec();
}
