// What the steering form benchmarks share: running the event loop until a
// condition holds, and a real steering manager on its own thread (with its
// real periods) whose packets go straight to a scripted controller.
#pragma once

#include "LoopbackSteeringManager.h"
#include "ScriptedSteeringController.h"
#include "TempRoot.h"

#include "core/PortThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

inline bool RunUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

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
