#ifndef TESTS_LIBS_CAN_CANTESTBENCH_H
#define TESTS_LIBS_CAN_CANTESTBENCH_H

// The display's CAN manager on the test hub, stepped by hand on the fake CAN
// clock: each step moves the clock on, runs one service pass of both buses
// and lets the hub and its nodes answer.

#include "platform/CanDevice.h"
#include "CanHub.h"
#include "libs/can/CanManager.h"
#include "CanPersonas.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class CanBench : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::CanClock::UseFake(5000000);
        hub = std::make_unique<CCanHub>();
        ASSERT_TRUE(hub->IsListening());
        manager = std::make_unique<CanManager>();
        ASSERT_TRUE(hub->WaitForClients(0, 1));
        ASSERT_TRUE(hub->WaitForClients(1, 1));
    }
    void TearDown() override
    {
        manager.reset();
        hub.reset();
        Platform::CanClock::UseReal();
    }

    // Moves the clock on by ms, services both buses, waits for the hub.
    void Step(int ms = 10)
    {
        hub->Settle();
        Platform::CanClock::Advance(static_cast<std::uint64_t>(ms));
        manager->PollOnce();
        hub->Settle();
    }
    // Steps until done() or limitMs of clock time; true when done.
    bool StepUntil(const std::function<bool()>& done, int limitMs = 5000, int stepMs = 10)
    {
        for (int t = 0; t <= limitMs; t += stepMs) {
            if (done())
                return true;
            Step(stepMs);
        }
        return done();
    }
    // Both buses claimed.
    void ClaimBoth()
    {
        ASSERT_TRUE(StepUntil([] { return J1939_GetState(0) == 2 && J1939_GetState(1) == 2; }, 400));
    }
    static bool Is(const CanHubFrame& f, int bus, std::uint32_t id)
    {
        return f.bus == bus && f.id == id;
    }

    LoggedTempRoot root{14};
    std::unique_ptr<CCanHub> hub;
    std::unique_ptr<CanManager> manager;
};

#endif
