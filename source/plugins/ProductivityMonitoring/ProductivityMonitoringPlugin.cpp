#include "plugins/ProductivityMonitoring/ProductivityMonitoringPlugin.h"

CProductivityMonitoringPlugin::CProductivityMonitoringPlugin() : CPlugin("Productivity Monitoring", 13, QPixmap())
{
}

void CProductivityMonitoringPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}
