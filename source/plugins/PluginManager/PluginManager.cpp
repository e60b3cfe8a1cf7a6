#include "plugins/PluginManager/PluginManager.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"
#include "core/GUI/GUISubscriber.h"
#include "plugins/PluginManager/Plugin.h"
#include "utilities/ProgramLog.h"

#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/GDDesign/GradeonDesignerPlugin.h"
#include "plugins/ManualGuidance/ManualGuidancePlugin.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/ProductivityMonitoring/ProductivityMonitoringPlugin.h"
#include "plugins/RemoteOutput/RemoteOutputPlugin.h"
#include "plugins/SerialDataInput/SerialDataInputPlugin.h"
#include "plugins/Steerline/ImplementSteeringPlugin.h"
#include "plugins/Steerline/SteerlinePlugin.h"
#include "plugins/Debug/DebugPlugin.h"
#include "plugins/System/SystemPlugin.h"
#include "plugins/VRControl/LegacyVRPlugin.h"
#include "plugins/VRControl/NalvePlugin.h"

CPluginManager::CPluginManager() = default;

CPluginManager::~CPluginManager()
{
    qDeleteAll(m_plugins);
    m_plugins.clear();
}

void CPluginManager::AddSystemPlugins(CPluginManager* manager)
{
    if (!manager)
        return;
    // The fixed order in which the plugins are configured, started, stopped and listed.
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

void CPluginManager::addPlugin(CPlugin* plugin)
{
    if (!plugin)
        return;
    plugin->setPluginManager(this);
    m_plugins.append(plugin);
}

CPlugin* CPluginManager::findPlugin(int type) const
{
    for (CPlugin* plugin : m_plugins) {
        if (plugin->type() == type)
            return plugin;
    }
    return nullptr;
}

bool CPluginManager::isPluginActive(int type) const
{
    CPlugin* plugin = findPlugin(type);
    return plugin ? plugin->isActive() : false;
}

void CPluginManager::configure(ConfigItem* pluginsNode)
{
    if (!pluginsNode)
        return;
    for (CPlugin* plugin : m_plugins) {
        ConfigItem* node = pluginsNode->getItem(plugin->name(0).toLatin1().toStdString(), true);
        plugin->setConfiguration(node);
    }
}

void CPluginManager::start(CRunScreen* runScreen, CField* field)
{
    if (ConfigItem* root = ConfigStore::Root())
        configure(root->getItem("plugins", true));
    for (CPlugin* plugin : m_plugins) {
        if (!plugin->isActive())
            continue;
        plugin->setField(field);
        plugin->setRunScreen(runScreen);
        plugin->setGUISubscriber(m_pGUISubscriber);
        plugin->start();
    }
}

void CPluginManager::stop()
{
    for (CPlugin* plugin : m_plugins) {
        if (plugin->isActive())
            plugin->stop();
    }
    if (m_pGUISubscriber)
        m_pGUISubscriber->ClearListeners();
}
