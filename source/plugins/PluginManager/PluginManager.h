#ifndef PLUGINS_PLUGINMANAGER_PLUGINMANAGER_H
#define PLUGINS_PLUGINMANAGER_PLUGINMANAGER_H

// Owner of the plugin list: configures, starts and stops the plugins.

#include <QList>

class CField;
class CGUISubscriber;
class CPlugin;
class CRunScreen;
class ConfigItem;

class CPluginManager
{
public:
    CPluginManager();
    virtual ~CPluginManager();

    // The display's plugins are added by the program (core/SystemPlugins.h),
    // the one place that knows them all.
    void addPlugin(CPlugin* plugin);
    const QList<CPlugin*>& getPlugins() const { return m_plugins; }
    CPlugin* findPlugin(int type) const;
    bool isPluginActive(int type) const;
    void configure(ConfigItem* pluginsNode);
    // The GUI subscriber the plugins register their listeners with.
    void setGUISubscriber(CGUISubscriber* subscriber) { m_pGUISubscriber = subscriber; }
    // Configures every plugin from the "plugins" group, then starts the
    // active ones (only while no field is open).
    void start(CRunScreen* runScreen, CField* field);
    void stop();
    // Tells every plugin, started or not, that the display units changed
    // (CPlugin::displayUnitsChanged), in the list's order.
    void displayUnitsChanged();

private:
    QList<CPlugin*> m_plugins;
    CGUISubscriber* m_pGUISubscriber = nullptr;
};

#endif
