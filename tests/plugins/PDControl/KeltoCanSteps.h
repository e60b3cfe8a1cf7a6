#ifndef TESTS_PLUGINS_PDCONTROL_KELTOCANSTEPS_H
#define TESTS_PLUGINS_PDCONTROL_KELTOCANSTEPS_H

// The program's 10 ms step, as the product-control tests run it on their own
// thread against the CAN test hub: the fake CAN clock, the CAN service pass
// and the manager's update.

#include "CanHub.h"
#include "libs/can/CanManager.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/Kelto.h"

#include <functional>

// The fake CAN clock, set before the hub and the CAN manager exist.
struct SFakeCanClock
{
    SFakeCanClock() { Platform::CanClock::UseFake(5000000); }
    ~SFakeCanClock() { Platform::CanClock::UseReal(); }
};

inline void KeltoStep(CanManager& manager, CCanHub& hub, CKelto& kelto)
{
    Platform::CanClock::Advance(10);
    manager.PollOnce();
    hub.Settle();
    kelto.Update();
    manager.PollOnce();
    hub.Settle();
}

// Steps until done (checked before each step), at most limitMs of the clock.
inline bool KeltoStepUntil(const std::function<void()>& step, const std::function<bool()>& done, int limitMs)
{
    for (int t = 0; t <= limitMs; t += 10) {
        if (done())
            return true;
        step();
    }
    return done();
}

#endif
