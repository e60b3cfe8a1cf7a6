#ifndef PLUGINS_PLUGINMANAGER_PLUGIN_H
#define PLUGINS_PLUGINMANAGER_PLUGIN_H

// The base of every plugin: what the rest of the system may ask of any
// optional function (mapping, guidance, steering, levelling, rate control...).

#include "core/GUI/InfoItem.h"

#include <QObject>
#include <QPixmap>
#include <QString>

class CField;
class CGUISubscriber;
class CPluginManager;
class CRunScreen;
class ConfigItem;

class CPlugin : public QObject
{
public:
    CPlugin(const QString& name, int type, const QPixmap& icon);
    ~CPlugin() override;

    virtual int type() { return m_type; }
    virtual QString name(int page) { Q_UNUSED(page); return m_name; }
    virtual QPixmap& icon(int page) { Q_UNUSED(page); return m_icon; }
    virtual void setConfiguration(ConfigItem* node);
    virtual int setupPageCount() { return 0; }
    virtual bool hasSetup(int page) { Q_UNUSED(page); return false; }
    virtual void runSetup(bool noFieldOpen, int page) { Q_UNUSED(noFieldOpen); Q_UNUSED(page); }
    virtual bool hasCalibration(int page) { Q_UNUSED(page); return false; }
    virtual void runCalibration(int page) { Q_UNUSED(page); }
    virtual bool hasDiagnostics(int page) { Q_UNUSED(page); return false; }
    virtual void runDiagnostics(int page) { Q_UNUSED(page); }
    virtual QString unavailableReason(int page) { Q_UNUSED(page); return QString(); }
    // Whether the plugin's device is ready for normal work.
    virtual bool isReady() { return false; }
    virtual void setField(CField* field) { m_pField = field; }
    virtual void setGUISubscriber(CGUISubscriber* subscriber) { m_pGUISubscriber = subscriber; }
    virtual bool hiddenFromSelection() { return false; }
    virtual bool isActive() { return m_active; }
    virtual bool usesSerialPort() { return false; }
    virtual void setActive(bool active) { m_active = active; }
    virtual void setRunScreen(CRunScreen* runScreen) { m_pRunScreen = runScreen; }
    virtual QString statusRow() { return QString(); }
    virtual void fieldClosing() {}
    virtual void fieldOpened() {}
    virtual void start() = 0;
    virtual void stop() {}
    virtual CInfoItemList& infoItems() { return m_infoItems; }
    // The driver switched the display units (GUI thread, active or not):
    // every item that shows a quantity is shown again in the new units at
    // once, from the value it shows, without waiting for a new reading. A
    // plugin with more to show in units does that too, after the items.
    virtual void displayUnitsChanged() { m_infoItems.RemakeQuantities(); }
    virtual ConfigItem* configurationNode() { return m_pConfiguration; }
    virtual bool needsRestart() { return true; }
    // The index, among the coverage layers the plugin registers with the
    // System plugin, of the one whose rows carry the varieties; -1 while
    // none (only the product-control plugin has one).
    virtual int varietyLayer() { return -1; }
    // Tells the operator that the serial port this plugin wants is taken.
    virtual void portInUse(int port);
    // The manager that holds the plugin (set when it is added).
    void setPluginManager(CPluginManager* manager) { m_pPluginManager = manager; }

protected:
    QString m_name;
    int m_type;
    CInfoItemList m_infoItems;
    QPixmap m_icon;
    CGUISubscriber* m_pGUISubscriber = nullptr;
    CRunScreen* m_pRunScreen = nullptr;
    CField* m_pField = nullptr;
    ConfigItem* m_pConfiguration = nullptr;
    CPluginManager* m_pPluginManager = nullptr;
    bool m_active = false;
};

#endif
