#include "plugins/ManualGuidance/ManualGuidancePlugin.h"

#include "core/ControllerManager.h"
#include "core/GUI/Panels/GPSStatusPanel.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RunScreen.h"
#include "core/Guidance/GPSCorrectionType.h"
#include "plugins/PluginManager/PluginServices.h"
#include "utilities/Configuration.h"

#include <QCoreApplication>

namespace {

const int kImplementGuidanceType = 4;
const int kVehicleKind = 1;
const int kImplementKind = 4;
// The receiver's port when the settings name none.
const int kDefaultPort = 0;
// The receiver settings' correction type while none is stored.
const int kDefaultCorrectionType = eCorrectionOmniSTARHPXPVBS;

} // namespace

ManualGuidancePlugin::ManualGuidancePlugin(int type)
    : CPlugin(type == kImplementGuidanceType ? "Implement Guidance" : "Manual Guidance", type, QPixmap()),
      m_Kind(type == kImplementGuidanceType ? kImplementKind : kVehicleKind)
{
}

ManualGuidancePlugin::~ManualGuidancePlugin()
{
    delete m_pStatusPanel.data();
}

int ManualGuidancePlugin::selectedCorrectionType() const
{
    return m_pGPSNode ? m_pGPSNode->getInt("selected_correction_type", kDefaultCorrectionType)
                      : kDefaultCorrectionType;
}

void ManualGuidancePlugin::setConfiguration(ConfigItem* node)
{
    CPlugin::setConfiguration(node);
    m_pGPSNode = node ? node->getItem("gps", true) : nullptr;
}

QString ManualGuidancePlugin::statusRow()
{
    const QString text = m_pReceiver ? m_pReceiver->GetStatusText()
                                     : QCoreApplication::translate("ManualGuidancePlugin", "GPS<br>Connecting...");
    return "<tr><td><img></td><td valign=\"middle\">" + text + "</td></tr>";
}

void ManualGuidancePlugin::start()
{
    m_pReceiver = nullptr;
    if (m_pRunScreen && !m_pStatusPanel) {
        m_gpsIcon = Pictures::Load("gps_button.png");
        m_gpsStaleIcon = Pictures::Load("gps_button_stale.png");
        m_pStatusPanel = new CGPSStatusPanel(&m_gpsIcon, &m_gpsStaleIcon, m_Kind,
                                             [this] { return selectedCorrectionType(); });
    }
    // The screen takes the panel into its status area at every start (a
    // stop takes it out again) and has it hear the fixes.
    if (m_pRunScreen && m_pStatusPanel)
        m_pRunScreen->AddStatusPanel(m_pStatusPanel.data());
    SReceiverRequest request;
    request.m_pGPSNode = m_pGPSNode;
    request.m_Purpose = m_Kind;
    request.m_DefaultPort = kDefaultPort;
    request.m_bReceiverChanged = m_bReceiverChanged;
    const SReceiverResult result = PluginServices::MakeReceiver(request);
    if (!result.m_bPortAvailable) {
        portInUse(result.m_Port);
        return;
    }
    m_pReceiver = result.m_pComponent;
    // A receiver type without a component is logged by the controller manager.
    PluginServices::AddController(m_pReceiver);
    m_bReceiverChanged = false;
}

void ManualGuidancePlugin::stop()
{
    // The controller manager deletes its controllers when the system stops;
    // the next start makes a new component on the port.
    m_pReceiver = nullptr;
}
