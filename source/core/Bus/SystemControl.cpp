/*
 * Holds one process-wide suspended flag, atomic so that any thread may read or set it without a
 * lock, and publishes shutdown requests through g_Dispatcher.
 */
#include "core/Bus/SystemControl.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"

#include <atomic>

namespace {
std::atomic<bool> s_suspended{false};
} // namespace

namespace SystemControl {

bool IsSuspended()
{
    return s_suspended.load();
}

void SetSuspended(bool suspended)
{
    s_suspended.store(suspended);
}

void RequestShutdown()
{
    g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kHardwareEventMessage, eHardwareShutdownRequest));
}

} // namespace SystemControl
