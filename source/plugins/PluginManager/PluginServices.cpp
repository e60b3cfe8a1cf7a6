/*
 * Forwards the plugins' requests to functions installed from above, and gives a fixed answer where
 * a function is empty. Most of the functions sit in one shared SPluginServices, which Install
 * replaces whole and the separate setters change one or two members at a time. The levelling hooks
 * are kept apart from it. Nothing here takes a lock, so installing has to be finished before other
 * threads make calls.
 */
#include "plugins/PluginManager/PluginServices.h"

#include "utilities/ProgramLog.h"

namespace {

SPluginServices& Services()
{
    // Built on first use, so a call made during static initialisation still finds a valid, empty
    // set.
    static SPluginServices services;
    return services;
}

} // namespace

namespace PluginServices {

void Install(const SPluginServices& services)
{
    // Overwrites every member, so a maker set earlier through its own setter is lost unless the
    // given set carries it. Call those setters after Install.
    Services() = services;
}

void Uninstall()
{
    Services() = SPluginServices();
}

bool IsInstalled()
{
    // Only the receiver maker is tested; a program that set just a rate controller maker still
    // gets false here.
    return static_cast<bool>(Services().makeReceiver);
}

SReceiverResult MakeReceiver(const SReceiverRequest& request)
{
    if (Services().makeReceiver)
        return Services().makeReceiver(request);
    CProgramLog::Log(eLogWarning, "No receiver components in this program: no receiver for purpose %d",
                     request.m_Purpose);
    SReceiverResult none;
    // The port is filled in with the request's default, while m_bPortAvailable stays false and the
    // component null.
    none.m_Port = request.m_DefaultPort;
    return none;
}

void AddController(CAbstractController* controller)
{
    // Without an installed function the controller is dropped silently and not taken over, so the
    // caller still has to delete it.
    if (Services().addController)
        Services().addController(controller);
}

CAbstractController* MakeSteeringManager(const SSteeringRequest& request)
{
    if (Services().makeSteeringManager)
        return Services().makeSteeringManager(request);
    CProgramLog::Log(eLogWarning, "No steering controller link in this program: no manager for purpose %d",
                     request.m_Purpose);
    return nullptr;
}

bool HasSteeringManagerMaker()
{
    return static_cast<bool>(Services().makeSteeringManager);
}

void SetSteeringManagerMaker(std::function<CAbstractController*(const SSteeringRequest&)> maker)
{
    Services().makeSteeringManager = std::move(maker);
}

bool AddProductController(CPDController* controller)
{
    // A null controller takes the same path as a missing hook, with the same warning and a false
    // result.
    if (!controller || !Services().addProductController) {
        CProgramLog::Log(eLogWarning, "No controller manager in this program: the product-control manager is not run");
        return false;
    }
    Services().addProductController(controller);
    return true;
}

void RemoveProductController(CPDController* controller)
{
    if (controller && Services().removeProductController)
        Services().removeProductController(controller);
}

namespace {

// These two hooks live outside SPluginServices, so neither Install nor Uninstall touches them.
// Passing empty functions to SetLevellingControllerHooks is what clears them.
std::function<void(CGDController*)>& LevellingAdd()
{
    static std::function<void(CGDController*)> add;
    return add;
}

std::function<void(CGDController*)>& LevellingRemove()
{
    static std::function<void(CGDController*)> remove;
    return remove;
}

} // namespace

bool AddLevellingController(CGDController* controller)
{
    if (!controller || !LevellingAdd())
        return false;
    LevellingAdd()(controller);
    return true;
}

void RemoveLevellingController(CGDController* controller)
{
    if (controller && LevellingRemove())
        LevellingRemove()(controller);
}

void SetLevellingControllerHooks(std::function<void(CGDController*)> add, std::function<void(CGDController*)> remove)
{
    LevellingAdd() = std::move(add);
    LevellingRemove() = std::move(remove);
}

void SetProductControllerHooks(std::function<void(CPDController*)> add, std::function<void(CPDController*)> remove)
{
    Services().addProductController = std::move(add);
    Services().removeProductController = std::move(remove);
}

bool ReceiverRequest(CAbstractController* receiver, int request, int value)
{
    if (!receiver || !Services().receiverRequest)
        return false;
    return Services().receiverRequest(receiver, request, value);
}

QString ReceiverStatusText(CAbstractController* receiver)
{
    if (!receiver || !Services().receiverStatusText)
        return QString();
    return Services().receiverStatusText(receiver);
}

int ReceiverType(CAbstractController* receiver)
{
    // A null receiver and a missing function both give -1, so the caller cannot tell them apart.
    if (!receiver || !Services().receiverType)
        return -1;
    return Services().receiverType(receiver);
}

CPDController* FindProductController(int type)
{
    return Services().findProductController ? Services().findProductController(type) : nullptr;
}

void SetProductControllerFinder(std::function<CPDController*(int)> finder)
{
    Services().findProductController = std::move(finder);
}

SRateControllerResult MakeRateController(const SRateControllerRequest& request)
{
    if (Services().makeRateController)
        return Services().makeRateController(request);
    CProgramLog::Log(eLogWarning, "No serial rate controllers in this program: no driver \"%s\"",
                     request.m_Driver.c_str());
    SRateControllerResult none;
    // Reported as available so that the caller sees a missing driver and not a busy port; the
    // driver pointer stays null.
    none.m_bPortAvailable = true;
    return none;
}

bool HasRateControllerMaker()
{
    return static_cast<bool>(Services().makeRateController);
}

void SetRateControllerMaker(std::function<SRateControllerResult(const SRateControllerRequest&)> maker)
{
    Services().makeRateController = std::move(maker);
}

void RunControllersLocked(const std::function<void()>& call)
{
    if (!call)
        return;
    // The call runs either way, on the calling thread when no runner is installed.
    if (Services().runControllersLocked)
        Services().runControllersLocked(call);
    else
        call();
}

void SetControllersLockRunner(std::function<void(const std::function<void()>&)> runner)
{
    Services().runControllersLocked = std::move(runner);
}

} // namespace PluginServices
