/*
 * Connects the rate controllers to the plugins and forms by handing them function pointers, so
 * that they can create drivers, run calls under the controller manager's lock and read a section
 * layout without linking to the driver classes. Install registers these functions and Uninstall
 * clears them again. The functions look up the port manager and controller manager on each call
 * and keep no state of their own, so either manager may be absent when they run.
 */
#include "ratecontrol/RateControlServices.h"

#include "core/ControllerManager.h"
#include "core/Forms/ImplementFormServices.h"
#include "core/PortThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "plugins/PluginManager/PluginServices.h"
#include "ratecontrol/NalveForms.h"
#include "plugins/VRControl/NalvePlugin.h"
#include "ratecontrol/VRDickeyJohn.h"
#include "ratecontrol/VRFlexAir.h"
#include "ratecontrol/VRMidtech.h"
#include "ratecontrol/VRNalve.h"
#include "ratecontrol/VRRaven.h"
#include "ratecontrol/VRRawson.h"
#include "utilities/ProgramLog.h"

#include <algorithm>

namespace {

SRateControllerResult MakeForPlugin(const SRateControllerRequest& request)
{
    SRateControllerResult result;
    CPortManager* ports = CSystem::getPortManager();
    CPortThread* port = ports ? ports->GetPortThread(request.m_Port, false) : nullptr;
    if (port == nullptr) {
        CProgramLog::Log(eLogWarning, "Serial rate controller: port %d has no free port thread", request.m_Port);
        return result;
    }
    // Set before the driver is made, so the caller can tell two failures apart: false means no
    // port thread was free, true with a null driver means the name is unknown.
    result.m_bPortAvailable = true;
    result.m_pDriver = RateControlServices::MakeDriver(QString::fromStdString(request.m_Driver), port);
    return result;
}

INalveDriver* MakeBoomDriver(CImplement* implement)
{
    CPortManager* ports = CSystem::getPortManager();
    CanRemoteDevice* device = ports ? ports->FindCANDevice(NalveProtocol::kAddress) : nullptr;
    // A missing device does not stop the driver from being made: address claims are requested and
    // the driver is built with a null device.
    if (!device && ports)
        ports->RequestCanAddressClaims();
    return new CVRNalve(device, implement);
}

void RunLocked(const std::function<void()>& call)
{
    // Without a manager there is no lock to take, and the call runs directly rather than being
    // dropped.
    CControllerManager* manager = CSystem::getControllerManager();
    if (manager)
        manager->RunLocked(call);
    else
        call();
}

// What the boom setup form needs of a section controller's rate
// controller: whether it switches the sections, and the section layout a
// serial controller reports. Each is looked up by its name: the CAN boom
// controller's driver is "Swiftarm", the serial plugin's is the one named
// by Controllers.AuxController. Both are rate controllers (type 1), so a
// look-up by type could give the one of the other plugin.
SRateSectionReport ReportSections(int plugin)
{
    SRateSectionReport report;
    CControllerManager* manager = CSystem::getControllerManager();
    if (!manager)
        return report;
    QString name;
    if (plugin == ImplementForms::kCanBoomPlugin)
        name = QStringLiteral("Swiftarm");
    else if (plugin == ImplementForms::kSerialRatePlugin && g_pPreferences)
        name = g_pPreferences->m_auxController.ToQString();
    if (name.isEmpty())
        return report;
    auto* controller = dynamic_cast<CVRController*>(manager->FindControllerByName(name));
    auto* serial = dynamic_cast<CLegacyVRProcessor*>(controller);
    // A serial plugin's name never stands for the boom controller, nor the other way round.
    if (!controller || (plugin == ImplementForms::kSerialRatePlugin) != (serial != nullptr))
        return report;
    // From here on the controller counts as present, even if the section layout below cannot be
    // read and the count keeps its default.
    report.m_present = true;
    report.m_sectionControl = controller->IsSectionControlEnabled();
    report.m_name = controller->GetName();
    int count = 0;
    if (!serial || serial->GetNumberBoomSections(&count) != eVROk || count < 1)
        return report;
    report.m_sectionCount = std::min(count, CVRController::kMaxSections);
    // -1 marks a width the controller did not give. If the second of three sections fails, the
    // list holds the first width, -1 and the third width, so positions still match section
    // numbers.
    report.m_sectionValues.assign(static_cast<size_t>(report.m_sectionCount), -1.0);
    for (int i = 0; i < report.m_sectionCount; ++i) {
        float value = 0.0f;
        if (serial->GetBoomSectionWidth(i, &value) == eVROk)
            report.m_sectionValues[static_cast<size_t>(i)] = value;
    }
    return report;
}

} // namespace

namespace RateControlServices {

// Names are compared exactly, including case: "raven" finds no driver. The new driver is not kept
// here, so it belongs to the caller.
CLegacyVRProcessor* MakeDriver(const QString& name, CPortThread* port)
{
    if (name == QLatin1String("Dickey John"))
        return new CVRDickeyJohn(port);
    if (name == QLatin1String("Raven"))
        return new CVRRaven(port);
    if (name == QLatin1String("Rawson"))
        return new CVRRawson(port);
    if (name == QLatin1String("New Leader"))
        return new CVRNewLeader(port);
    if (name == QLatin1String("Flex Air"))
        return new CVRFlexAir(port);
    if (name == QLatin1String("MID-TECH, New Protocol"))
        return new CVRMidTech(port);
    CProgramLog::Log(eLogWarning, "No serial rate-controller driver named \"%s\"", qPrintable(name));
    return nullptr;
}

void Install()
{
    PluginServices::SetRateControllerMaker(&MakeForPlugin);
    PluginServices::SetControllersLockRunner(&RunLocked);
    CNalvePlugin::SetDriverMaker(&MakeBoomDriver);
    NalveForms::Install();
    ImplementForms::SetRateReport(&ReportSections);
}

// Clears what Install registered, so that the plugins and forms no longer call into this code
// afterwards.
void Uninstall()
{
    PluginServices::SetRateControllerMaker(nullptr);
    PluginServices::SetControllersLockRunner(nullptr);
    CNalvePlugin::SetDriverMaker(nullptr);
    NalveForms::Uninstall();
    ImplementForms::SetRateReport(nullptr);
}

} // namespace RateControlServices
