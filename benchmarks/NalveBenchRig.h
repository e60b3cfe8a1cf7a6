// The CAN test hub and the display's CAN manager for the Swiftarm
// benchmarks, both buses claimed; Poll moves the fake CAN clock on and
// services both buses.
#pragma once

#include "libs/can/CanManager.h"
#include "libs/j1939/J1939.h"
#include "platform/CanDevice.h"

#include "CanHub.h"

#include <cstdint>

struct SNalveCanRig
{
    SNalveCanRig()
    {
        hub.WaitForClients(0, 1);
        hub.WaitForClients(1, 1);
        for (int i = 0; i < 40 && !(J1939_GetState(0) == 2 && J1939_GetState(1) == 2); ++i)
            Poll(10);
    }
    void Poll(int ms)
    {
        hub.Settle();
        Platform::CanClock::Advance(static_cast<std::uint64_t>(ms));
        manager.PollOnce();
        hub.Settle();
    }

    CCanHub hub;
    CanManager manager;
};
