/*
 * Holds two replaceable factory functions behind one mutex. A setter stores a factory, and the
 * matching request copies it under the lock, then calls the copy after the lock is released.
 */
#include "plugins/PluginManager/AccessoryServices.h"

#include <mutex>

ISerialDataInput::~ISerialDataInput() = default;
IAccessoryPort::~IAccessoryPort() = default;

namespace AccessoryServices {

namespace {

struct SMakers
{
    std::mutex lock;
    std::function<std::unique_ptr<ISerialDataInput>(int, ConfigItem*)> serialDataInput;
    std::function<std::unique_ptr<IAccessoryPort>(int, bool)> claimPort;
};

SMakers& Makers()
{
    static SMakers makers;
    return makers;
}

} // namespace

std::unique_ptr<ISerialDataInput> MakeSerialDataInput(int port, ConfigItem* node)
{
    // Calling a copy keeps the maker outside the lock: a slow one holds up no other caller, and
    // one that sets a maker itself does not deadlock on the non-recursive mutex.
    std::function<std::unique_ptr<ISerialDataInput>(int, ConfigItem*)> maker;
    {
        std::lock_guard<std::mutex> guard(Makers().lock);
        maker = Makers().serialDataInput;
    }
    return maker ? maker(port, node) : nullptr;
}

void SetSerialDataInputMaker(std::function<std::unique_ptr<ISerialDataInput>(int, ConfigItem*)> maker)
{
    std::lock_guard<std::mutex> guard(Makers().lock);
    Makers().serialDataInput = std::move(maker);
}

std::unique_ptr<IAccessoryPort> ClaimPort(int port, bool acceptClaimed)
{
    std::function<std::unique_ptr<IAccessoryPort>(int, bool)> claimer;
    {
        std::lock_guard<std::mutex> guard(Makers().lock);
        claimer = Makers().claimPort;
    }
    // An empty claimer gives null, just as a port that cannot be claimed does.
    return claimer ? claimer(port, acceptClaimed) : nullptr;
}

void SetPortClaimer(std::function<std::unique_ptr<IAccessoryPort>(int, bool)> claimer)
{
    std::lock_guard<std::mutex> guard(Makers().lock);
    Makers().claimPort = std::move(claimer);
}

} // namespace AccessoryServices
