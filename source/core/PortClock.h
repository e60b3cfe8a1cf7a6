#ifndef CORE_PORTCLOCK_H
#define CORE_PORTCLOCK_H

// The clock of the serial port threads, the receiver threads and the NMEA
// processing threads: a monotonic millisecond count and a sleep on it. Every
// reply time-out, retry pace, back-off and pause of those threads reads this
// clock, so that a test can put in a clock of its own that stands still
// until the test advances it (SetPortClock).
//
// What stays on the system's own clock: the bounded waits of one thread for
// another (a request to the port thread, a thread's stop) and the time a line
// is held in break.

#include <QtGlobal>

#include <functional>

class IPortClock
{
public:
    virtual ~IPortClock() = default;
    // Milliseconds of a monotonic clock; the origin is arbitrary.
    virtual qint64 NowMs() = 0;
    // Sleeps for ms on this clock. A clock that a test drives may return
    // early; callers that wait for a time-out read NowMs again.
    virtual void SleepMs(int ms) = 0;
};

// The clock in use: the system's monotonic clock unless a test replaced it.
IPortClock& PortClock();
// Test seam: replaces the clock (null restores the system's). Install it
// before the threads that read it start and restore it after they ended.
void SetPortClock(IPortClock* clock);

// Called after a test clock was moved on, on the thread that moved it, so
// that a thread waiting in an event loop for a time on the clock (the port
// thread's open retries) looks again. The system's clock never jumps.
int AddPortClockListener(std::function<void()> listener);
void RemovePortClockListener(int id);
void NotifyPortClockAdvanced();

// A stopwatch on the port clock (for one thread: not locked).
class CClockStopwatch
{
public:
    void Start() { m_start = PortClock().NowMs(); m_valid = true; }
    // Starts again; returns the time that had passed.
    qint64 Restart()
    {
        const qint64 now = PortClock().NowMs();
        const qint64 elapsed = m_valid ? now - m_start : 0;
        m_start = now;
        m_valid = true;
        return elapsed;
    }
    qint64 Elapsed() const { return m_valid ? PortClock().NowMs() - m_start : 0; }
    bool IsValid() const { return m_valid; }
    void Invalidate() { m_valid = false; }

private:
    qint64 m_start = 0;
    bool m_valid = false;
};

#endif
