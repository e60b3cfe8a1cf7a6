#ifndef PLUGINS_PLUGINMANAGER_H
#define PLUGINS_PLUGINMANAGER_H

// Owner of the plugin list: configures, starts and stops the plugins.

#include <QList>

class CField;
class CPlugin;
class CRunScreen;
class ConfigItem;

class CPluginManager
{
public:
    CPluginManager();
    virtual ~CPluginManager();

    // Adds the display's plugins in their fixed order.
    static void AddSystemPlugins(CPluginManager* manager);

    void addPlugin(CPlugin* plugin);
    const QList<CPlugin*>& getPlugins() const { return m_plugins; }
    CPlugin* findPlugin(int type) const;
    bool isPluginActive(int type) const;
    void configure(ConfigItem* pluginsNode);
    void start(CRunScreen* runScreen, CField* field);
    void stop();

private:
    QList<CPlugin*> m_plugins;
};

#endif
