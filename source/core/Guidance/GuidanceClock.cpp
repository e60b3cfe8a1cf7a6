/*
 * Reads guidance time from the installed clock, else from the system timer.
 */
#include "core/Guidance/GuidanceClock.h"

#include <QElapsedTimer>

#include <atomic>

namespace {

std::atomic<IGuidanceClock*> g_clock{nullptr};

qint64 SystemNowMs()
{
    // Started once, by the first call, so system time counts up from there.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace

qint64 GuidanceNowMs()
{
    IGuidanceClock* clock = g_clock.load();
    return clock ? clock->NowMs() : SystemNowMs();
}

void SetGuidanceClock(IGuidanceClock* clock)
{
    g_clock.store(clock);
}
