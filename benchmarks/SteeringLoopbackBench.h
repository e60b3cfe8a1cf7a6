// A real steering manager on its own thread (with its real periods) whose
// packets go straight to a scripted controller, for the benchmarks of the
// calibration forms.
#pragma once

#include "SteeringBenchSupport.h"

#include "LoopbackSteeringManager.h"
#include "ScriptedSteeringController.h"
#include "TempRoot.h"

#include "core/PortThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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

// The link's bytes a second both ways over a window of the event loop, the
// busier direction's share of the 3,840 bytes a second of 38400 baud, and the
// parameter queue over the window.
//
// The queue is read as the manager's thread published it, at every turn of
// the event loop. Its length at one instant says little: each poll queues
// its labels at once and they leave one answer at a time, so a reading just
// after a poll (or while the manager's thread waits for a busy processor)
// finds a few waiting even when every one of them is answered in time. A
// queue that grows is one whose low point rises: the least length over the
// window's last second against the least over its first.
struct SLinkLoad
{
    double out = 0, in = 0, share = 0;
    std::size_t queueStart = 0, queueEnd = 0;
    std::size_t floorStart = 0, floorEnd = 0, queueMost = 0;
};

inline SLinkLoad MeasureLinkLoad(SteeringTest::CLoopbackManager& m, int windowMs)
{
    SLinkLoad load;
    load.queueStart = m.QueuedRequestCountAnyThread();
    load.floorStart = load.floorEnd = load.queueMost = load.queueStart;
    const std::size_t sent0 = m.sent, received0 = m.received;
    const qint64 edge = windowMs / 3;
    bool inEnd = false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < windowMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const qint64 at = timer.elapsed();
        const std::size_t queued = m.QueuedRequestCountAnyThread();
        load.queueMost = std::max(load.queueMost, queued);
        if (at < edge)
            load.floorStart = std::min(load.floorStart, queued);
        if (at >= windowMs - edge) {
            load.floorEnd = inEnd ? std::min(load.floorEnd, queued) : queued;
            inEnd = true;
        }
    }
    const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;
    load.out = static_cast<double>(m.sent - sent0) / seconds;
    load.in = static_cast<double>(m.received - received0) / seconds;
    load.queueEnd = m.QueuedRequestCountAnyThread();
    load.share = std::max(load.out, load.in) / 3840.0;
    return load;
}

// The low point rose by more than a poll's labels.
inline bool QueueGrows(const SLinkLoad& load)
{
    return load.floorEnd > load.floorStart + 2;
}

// Prints the load of a window ("<what> <n>: ..."), and gives the last one
// to the benchmark's counters, failing it above 60 % of the line or when the
// parameter queue grew.
inline void PrintLinkLoad(const char* what, int n, const SLinkLoad& load)
{
    std::fprintf(stderr,
                 "%s %d: display to controller %.0f bytes/s, controller to display %.0f bytes/s "
                 "(%.1f %% of 38400 baud), queue %zu -> %zu (least %zu in the first second, %zu in the last, "
                 "most %zu)\n",
                 what, n, load.out, load.in, load.share * 100.0, load.queueStart, load.queueEnd, load.floorStart,
                 load.floorEnd, load.queueMost);
}

inline void ReportLinkLoad(benchmark::State& state, const SLinkLoad& load, const char* overBudget)
{
    state.counters["line_bytes_per_s"] = std::max(load.out, load.in);
    state.counters["line_share_pct"] = load.share * 100.0;
    state.counters["queue_start"] = static_cast<double>(load.queueStart);
    state.counters["queue_end"] = static_cast<double>(load.queueEnd);
    state.counters["queue_least_first_s"] = static_cast<double>(load.floorStart);
    state.counters["queue_least_last_s"] = static_cast<double>(load.floorEnd);
    state.counters["queue_most"] = static_cast<double>(load.queueMost);
    if (load.share > 0.6)
        state.SkipWithError(overBudget);
    if (QueueGrows(load))
        state.SkipWithError("the parameter queue grows");
}

} // namespace SteeringBench
