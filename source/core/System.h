#ifndef CORE_SYSTEM_H
#define CORE_SYSTEM_H

// The one system object. It owns the configuration tree and the table of
// configuration groups with their XML files, and it creates, owns, starts
// and stops every manager. Other code reaches them through the static
// accessors, which read the class-wide pointer without a lock.

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CControllerManager;
class CField;
class CGUISubscriber;
class CGuidanceManager;
class CImplement;
class CInfoItem;
class CPlugin;
class CPluginManager;
class CPortManager;
class CPreferences;
class CUnitsConverter;
class CVarietyList;
class ConfigItem;

class CSystem
{
public:
    virtual ~CSystem();

    static void create();
    static void destroy();
    static void start();
    static void stop();
    static void restart();
    static void requestShutdown();

    static ConfigItem* getConfigRoot();
    static CUnitsConverter* getUnitsConverter();
    static CGuidanceManager* getGuidanceManager();
    static CPluginManager* getPluginManager();
    // Tells the plugins that the display units changed, so that each shows
    // its information items in the new ones; makes no plugin manager where
    // none was made yet (GUI thread).
    static void displayUnitsChanged();
    static CPlugin* getPlugin(int pluginType);
    static bool isActive(int pluginType);
    static CInfoItem* findPluginRunScreenItem(int encodedId);
    static CControllerManager* getControllerManager();
    static CVarietyList* getMaterials();
    static CImplement* getCurrentImplement();
    static CPortManager* getPortManager();
    static CGUISubscriber* getGUISubscriber();
    static CField* getField();
    static QString getActivePluginsStatusHtml();
    static int getStatusPanelCount();
    // Only the steering-controller plugin stays active (written to every
    // plugin's "active"; takes effect at the next restart).
    static void resetPluginActivation();
    static bool isSuspended();
    static void setSuspended(bool suspended);

    static void checkConfigGroupKnown(const char* groupName);
    static QString getConfigFileName(const char* groupName);
    static void loadConfiguration();
    static void reloadConfigGroup(const char* groupName);
    static void saveConfiguration();
    static void saveConfigGroup(const char* groupName);
    // The data card was mounted after start-up: read its groups afresh.
    static void reloadCardConfigGroups();

private:
    CSystem();
    CSystem(const CSystem&) = delete;
    CSystem& operator=(const CSystem&) = delete;

    void InstallGuidanceServices();
    void loadConfigGroup(int row);
    void reloadConfigGroupRow(int row);
    void writeConfigGroup(int row);

    static CSystem* s_pInstance;

    CField* m_pField = nullptr;
    CControllerManager* m_pControllerManager = nullptr;
    CPluginManager* m_pPluginManager = nullptr;
    CVarietyList* m_pMaterials = nullptr;
    ConfigItem* m_pConfigRoot = nullptr;
    CPreferences* m_pPreferences = nullptr;
    QMutex* m_pLock = nullptr;
    CPortManager* m_pPortManager = nullptr;
    CGuidanceManager* m_pGuidanceManager = nullptr;
    CGUISubscriber* m_pGUISubscriber = nullptr;
    CUnitsConverter* m_pUnitsConverter = nullptr;

    // Card groups are saved only while the card is mounted and the group was
    // read from it, so a start without a card never overwrites the card's files.
    std::unique_ptr<std::atomic<bool>[]> m_groupFromCard;
    // Nodes dropped by a group reload: other threads may still hold them.
    std::vector<std::unique_ptr<ConfigItem>> m_retiredConfigNodes;
    QMutex m_configLock; // serialises whole-group reloads and saves
};

#endif
