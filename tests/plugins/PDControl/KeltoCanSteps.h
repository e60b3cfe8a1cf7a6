#ifndef TESTS_PLUGINS_PDCONTROL_KELTOCANSTEPS_H
#define TESTS_PLUGINS_PDCONTROL_KELTOCANSTEPS_H

// The program's 10 ms step, as the product-control tests run it on their own
// thread against the CAN test hub: the fake CAN clock, the CAN service pass
// and the manager's update.

#include "CanHub.h"
#include "libs/can/CanManager.h"
#include "platform/CanDevice.h"
#include "plugins/PDControl/Kelto.h"
#include "TestTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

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
// What the manager posts to a window travels through the dispatcher's own
// thread, on the real clock: a loaded machine can run all the steps before
// it passes the last event on. So once the steps are used up, the posted
// events are still delivered for a while of real time, the clock standing.
inline bool KeltoStepUntil(const std::function<void()>& step, const std::function<bool()>& done, int limitMs)
{
    for (int t = 0; t <= limitMs; t += 10) {
        if (done())
            return true;
        step();
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ScaledTimeoutMs(2000)) {
        QCoreApplication::sendPostedEvents();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

#endif
