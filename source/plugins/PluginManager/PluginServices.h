#ifndef PLUGINS_PLUGINMANAGER_PLUGINSERVICES_H
#define PLUGINS_PLUGINMANAGER_PLUGINSERVICES_H

// What the plugins need of the layers above them (the receiver components,
// the controller manager): calls the program installs once at start-up,
// before the plugins start. Each call has a safe answer while nothing is
// installed (a test installs its own, or the program's). Add a new service
// as a new member at the end of SPluginServices, with its call below.

#include <QString>

#include <functional>
#include <string>

class CAbstractController;
class ILegacyRateDriver;
class CPDController;
class CGDController;
class ConfigItem;

// A plugin's receiver, as its plugin asks for it.
struct SReceiverRequest
{
    // The plugin's "gps" configuration node (receiver type, "port", ...).
    ConfigItem* m_pGPSNode = nullptr;
    // The port purpose (1 the vehicle's receiver, 4 the implement's).
    int m_Purpose = 1;
    // The port taken when the node names none.
    int m_DefaultPort = 0;
    // The port or receiver type changed in the plugin's setup.
    bool m_bReceiverChanged = false;
    // Metres from the antenna down to what the fixes are for (a levelling
    // blade's cutting edge); negative: the component's own.
    double m_AntennaHeight = -1.0;
};

struct SReceiverResult
{
    // The serial port the node names (or the default).
    int m_Port = 0;
    // False when that port has no port thread or already has a data
    // receiver: nothing was made.
    bool m_bPortAvailable = false;
    // The receiver component, owned by the caller until it is handed to the
    // controller manager; null for a receiver type without a component.
    CAbstractController* m_pComponent = nullptr;
};

// A steering plugin's controller link (the steering manager), as its
// plugin asks for it.
struct SSteeringRequest
{
    // 1 the vehicle's steering controller, 4 the implement's.
    int m_Purpose = 1;
    // The serial port the plugin's "port" key names.
    int m_Port = 0;
    // The plugin's "gps" configuration node (receiver settings the
    // controller's GPS group is stored into).
    ConfigItem* m_pGPSNode = nullptr;
};

// The serial rate controller's driver, as the serial rate-control plugin
// asks for it.
struct SRateControllerRequest
{
    // The driver's name (preference Controllers.AuxController), e.g. "Dickey John".
    std::string m_Driver;
    // The serial port (0 P4, 1 P5).
    int m_Port = 1;
};

struct SRateControllerResult
{
    // False when the port has no port thread or already has a data receiver.
    bool m_bPortAvailable = false;
    // The driver on that port, owned by the caller until it is handed to the
    // controller manager; null for an unknown driver name or a busy port.
    ILegacyRateDriver* m_pDriver = nullptr;
};

struct SPluginServices
{
    // Makes the receiver component for the request on its port's thread.
    std::function<SReceiverResult(const SReceiverRequest&)> makeReceiver;
    // Hands a controller to the controller manager, which owns it from then
    // on (a null one is logged there).
    std::function<void(CAbstractController*)> addController;
    // Makes the steering manager on the request's port and starts it; null
    // when the port has no port thread or another receiver. The caller
    // hands it to addController.
    std::function<CAbstractController*(const SSteeringRequest&)> makeSteeringManager;
    // A product-control manager for the controller manager to step; the
    // plugin keeps owning it and takes it back before deleting it.
    std::function<void(CPDController*)> addProductController;
    std::function<void(CPDController*)> removeProductController;
    // Hands a receiver component one of the guidance plugins' requests
    // (EReceiverRequest, with its value); false when the component is not
    // of the kind the request is for.
    std::function<bool(CAbstractController*, int, int)> receiverRequest;
    // The product-control manager the controller manager steps with this
    // type (null when none).
    std::function<CPDController*(int)> findProductController;
    // The serial rate controller's driver for the request.
    std::function<SRateControllerResult(const SRateControllerRequest&)> makeRateController;
    // Runs a call under the controller manager's lock.
    std::function<void(const std::function<void()>&)> runControllersLocked;
    // A receiver component's status text and controller type: the
    // component's class lives in a layer above the plugins, which call it
    // only through here.
    std::function<QString(CAbstractController*)> receiverStatusText;
    std::function<int(CAbstractController*)> receiverType;
};

// What a guidance plugin may ask of its receiver component.
enum EReceiverRequest
{
    eReceiverSetNetworkId = 0,     // the radio's RTK network id (the value)
    eReceiverPublishConfiguration, // a configuration report on the bus
    eReceiverReconnectPort         // open its port again (NMEA receivers)
};

namespace PluginServices {

void Install(const SPluginServices& services);
void Uninstall();

// The calls, each with its answer while none is installed.
SReceiverResult MakeReceiver(const SReceiverRequest& request); // port not available
void AddController(CAbstractController* controller);           // nothing (the caller keeps it)
bool IsInstalled();
// The steering manager (null while none is installed); installed on its
// own, beside whatever Install set.
CAbstractController* MakeSteeringManager(const SSteeringRequest& request);
bool HasSteeringManagerMaker();
void SetSteeringManagerMaker(std::function<CAbstractController*(const SSteeringRequest&)> maker);
// The product-control manager is stepped from the first call until the
// second returns (after which no step of it is under way); nothing while
// none is installed. Installed on their own, beside whatever Install set.
bool AddProductController(CPDController* controller);
void RemoveProductController(CPDController* controller);
void SetProductControllerHooks(std::function<void(CPDController*)> add, std::function<void(CPDController*)> remove);
// False while none is installed or the component does not take the request.
bool ReceiverRequest(CAbstractController* receiver, int request, int value = 0);
// Empty and -1 for a null component or while none is installed.
QString ReceiverStatusText(CAbstractController* receiver);
int ReceiverType(CAbstractController* receiver);
// The product-control manager of a controller type that the controller
// manager steps (CControllerManager::FindControllerByType); null while
// none is installed or none of that type runs.
CPDController* FindProductController(int type);
void SetProductControllerFinder(std::function<CPDController*(int)> finder);

// The serial rate controller's driver (nothing while none is installed: the
// port is reported available, the driver null). Installed on its own.
SRateControllerResult MakeRateController(const SRateControllerRequest& request);
bool HasRateControllerMaker();
void SetRateControllerMaker(std::function<SRateControllerResult(const SRateControllerRequest&)> maker);
// Runs the call under the controller manager's lock, so that no controller
// is stepped meanwhile (the call runs unlocked while none is installed).
// The call must not find, add or remove controllers.
void RunControllersLocked(const std::function<void()>& call);
void SetControllersLockRunner(std::function<void(const std::function<void()>&)> runner);

// The levelling controllers are stepped from the first call until the
// second returns; the plugin keeps owning them. Nothing while none is
// installed (the first call then answers false).
bool AddLevellingController(CGDController* controller);
void RemoveLevellingController(CGDController* controller);
void SetLevellingControllerHooks(std::function<void(CGDController*)> add, std::function<void(CGDController*)> remove);

} // namespace PluginServices

#endif
