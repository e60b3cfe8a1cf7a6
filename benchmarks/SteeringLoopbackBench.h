// A real steering manager on its own thread (with its real periods) whose
// packets go straight to a scripted controller, for the benchmarks of the
// calibration forms.
#pragma once

#include "SteeringBenchSupport.h"

#include "LoopbackSteeringManager.h"
#include "ScriptedSteeringController.h"
#include "TempRoot.h"

#include "core/PortThread.h"

#include <functional>
#include <memory>

namespace SteeringBench {

// The vehicle's controller of the full set-up, with the script's additions;
// `ready` once the manager has finished its start-up.
struct SLoopbackController
{
    explicit SLoopbackController(const std::function<void(SteeringTest::CScriptedSteeringController&)>& script)
    {
        SteeringTest::ScriptFullController(controller);
        if (script)
            script(controller);
        manager = std::make_unique<SteeringTest::CLoopbackManager>(1, &port, controller);
        manager->CSubscriberThread::Start(QThread::NormalPriority);
        ready = RunUntil([this] { return manager->IsReady(); }, 30000);
    }
    ~SLoopbackController()
    {
        manager->CSubscriberThread::Stop(5000);
        manager.reset();
    }
    TempRoot root;
    CPortThread port{0};
    SteeringTest::CScriptedSteeringController controller;
    std::unique_ptr<SteeringTest::CLoopbackManager> manager;
    bool ready = false;
};

} // namespace SteeringBench
