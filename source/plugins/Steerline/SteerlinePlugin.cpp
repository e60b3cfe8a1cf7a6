#include "plugins/Steerline/SteerlinePlugin.h"

#include "core/ControllerManager.h"
#include "plugins/PluginManager/PluginServices.h"
#include "utilities/Configuration.h"

#include <QCoreApplication>

CAbstractController* StartSteeringManager(CPlugin& plugin, int purpose, int defaultPort)
{
    ConfigItem* node = plugin.configurationNode();
    SSteeringRequest request;
    request.m_Purpose = purpose;
    request.m_Port = defaultPort;
    if (node != nullptr) {
        request.m_Port = node->getInt("port", -1);
        if (request.m_Port < 0) {
            request.m_Port = defaultPort;
            node->setInt("port", defaultPort);
        }
        request.m_pGPSNode = node->getItem("gps", true);
    }
    if (!PluginServices::HasSteeringManagerMaker()) {
        // A program without the steering link (tools, tests of other parts).
        PluginServices::MakeSteeringManager(request); // logs it
        return nullptr;
    }
    CAbstractController* manager = PluginServices::MakeSteeringManager(request);
    if (manager == nullptr) {
        plugin.portInUse(request.m_Port);
        return nullptr;
    }
    PluginServices::AddController(manager);
    return manager;
}

CSteerlinePlugin::CSteerlinePlugin() : CPlugin("Steerline", eSteerlinePlugin, QPixmap())
{
}

void CSteerlinePlugin::start()
{
    m_bStarted = true;
    m_pManager = StartSteeringManager(*this, 1, 0);
}

void CSteerlinePlugin::stop()
{
    // The controller manager deletes the manager when the system stops.
    m_pManager = nullptr;
    m_bStarted = false;
}

QString CSteerlinePlugin::statusRow()
{
    // Before its start the plugin has no link to report on.
    if (!m_bStarted)
        return QString();
    const QString text = m_pManager != nullptr
                             ? m_pManager->GetStatusText()
                             : name(0) + "<br>" + QCoreApplication::translate("CSteerlinePlugin", "Connecting...");
    return "<tr><td><img src=\"sx_icon.png\"></td><td valign=\"center\">" + text + "</td></tr>";
}
