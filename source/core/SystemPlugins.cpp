#include "core/SystemPlugins.h"

#include "plugins/Debug/DebugPlugin.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/GDDesign/GradeonDesignerPlugin.h"
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/ProductivityMonitoring/ProductivityMonitoringPlugin.h"
#include "plugins/RemoteOutput/RemoteOutputPlugin.h"
#include "plugins/SerialDataInput/SerialDataInputPlugin.h"
#include "plugins/Steerline/ImplementSteeringPlugin.h"
#include "plugins/Steerline/SteerlinePlugin.h"
#include "plugins/System/SystemPlugin.h"
#include "plugins/VRControl/LegacyVRPlugin.h"
#include "plugins/VRControl/NalvePlugin.h"

void AddSystemPlugins(CPluginManager* manager)
{
    if (!manager)
        return;
    manager->addPlugin(new CSystemPlugin());
    manager->addPlugin(new CMappingPlugin());
    manager->addPlugin(new CSteerlinePlugin());
    manager->addPlugin(new ManualGuidancePlugin(2));
    manager->addPlugin(new CImplementSteeringPlugin());
    manager->addPlugin(new CNalvePlugin());
    manager->addPlugin(new CKeltoPlugin());
    manager->addPlugin(new CGradeonPlugin(false));
    manager->addPlugin(new CGradeonPlugin(true));
    manager->addPlugin(new CGradeonDesignerPlugin());
    manager->addPlugin(new CRemoteOutputPlugin());
    manager->addPlugin(new CLegacyVRPlugin());
    manager->addPlugin(new ManualGuidancePlugin(4));
    manager->addPlugin(new CSerialDataInputPlugin());
    manager->addPlugin(new CProductivityMonitoringPlugin());
    manager->addPlugin(new CDebugPlugin());
}
