/*
 * Owns the plugins and takes them through configuration, start and stop in the order they were
 * added. Configuration decides which are active; start and stop then pass over the inactive ones.
 */
#include "plugins/PluginManager/PluginManager.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"
#include "core/GUI/GUISubscriber.h"
#include "plugins/PluginManager/Plugin.h"
#include "utilities/ProgramLog.h"

CPluginManager::CPluginManager() = default;

CPluginManager::~CPluginManager()
{
    qDeleteAll(m_plugins);
    m_plugins.clear();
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
        // With two plugins of one type, the one added first is found.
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
    // This must come before the loop below, because setConfiguration sets the active flag tested
    // there.
    if (ConfigItem* root = ConfigStore::Root())
        configure(root->getItem("plugins", true));
    for (CPlugin* plugin : m_plugins) {
        if (!plugin->isActive())
            continue;
        // Field, run screen and subscriber are handed over first so that start() can use them.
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
    // Listeners are cleared only after each active plugin's stop() has returned.
    if (m_pGUISubscriber)
        m_pGUISubscriber->ClearListeners();
}

void CPluginManager::displayUnitsChanged()
{
    for (CPlugin* plugin : m_plugins)
        plugin->displayUnitsChanged();
}
