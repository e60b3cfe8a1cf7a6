#ifndef PLUGINS_STEERLINE_STEERLINEPLUGIN_H
#define PLUGINS_STEERLINE_STEERLINEPLUGIN_H

// The steering-controller plugin: the only plugin active on a first start.
// At start it makes the steering manager of the vehicle's controller on the
// configured serial port ("port", 0 unless set) and hands it to the
// controller manager. Its run-screen panels and forms come with the
// steering plugin's own work.

#include "plugins/PluginManager/Plugin.h"

class CAbstractController;

// The plugin type of the steering-controller plugin.
enum { eSteerlinePlugin = 3 };

// Makes and registers the steering manager of a steering plugin: reads (and
// writes when missing) the plugin's "port" key, asks the plugin services for
// the manager and hands it to the controller manager; reports the port as
// in use when there is none. Returns the manager or null.
CAbstractController* StartSteeringManager(CPlugin& plugin, int purpose, int defaultPort);

class CSteerlinePlugin : public CPlugin
{
public:
    CSteerlinePlugin();
    void start() override;
    void stop() override;
    QString statusRow() override;

private:
    // Owned by the controller manager once started.
    CAbstractController* m_pManager = nullptr;
    bool m_bStarted = false;
};

#endif
