#ifndef TESTS_TESTPORTCLOCK_H
#define TESTS_TESTPORTCLOCK_H

// A port clock that stands still until the test advances it (see
// source/core/PortClock.h). While it lives it is the clock of the port,
// receiver and NMEA threads: no time-out, retry or back-off of theirs runs
// out unless the test moves the clock past it, so a test that waits for a
// time-out says when it happens instead of waiting for it.
//
// A sleep on this clock returns when the clock has been moved past its end,
// or after a short slice of real time with the clock unchanged: the polling
// loops of the threads go on looking at their input meanwhile.

#include "core/PortClock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class CTestPortClock : public IPortClock
{
public:
    // The real time a sleep waits at most before it returns unexpired.
    static constexpr int kSliceMs = 1;

    CTestPortClock() { SetPortClock(this); }
    ~CTestPortClock() override { SetPortClock(nullptr); }
    CTestPortClock(const CTestPortClock&) = delete;
    CTestPortClock& operator=(const CTestPortClock&) = delete;

    qint64 NowMs() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_now;
    }
    void SleepMs(int ms) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_sleeps;
        const qint64 end = m_now + (ms > 0 ? ms : 0);
        m_moved.wait_for(lock, std::chrono::milliseconds(kSliceMs), [&] { return m_now >= end; });
    }

    // Moves the clock on and wakes every sleeper and listener.
    void Advance(qint64 ms)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_now += ms;
        }
        m_moved.notify_all();
        NotifyPortClockAdvanced();
    }

    // Sleeps begun on this clock so far.
    long long Sleeps()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sleeps;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_moved;
    qint64 m_now = 1000000; // far from 0, so that no "never started" reads as started
    long long m_sleeps = 0;
};

#endif
