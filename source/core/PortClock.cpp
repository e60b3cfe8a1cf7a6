/*
 * Holds the clock that PortClock hands out, the system's steady one until SetPortClock puts in
 * another, and the listeners that NotifyPortClockAdvanced calls. The clock pointer is atomic and
 * read without a lock; the listeners have a mutex of their own.
 */
#include "core/PortClock.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

class CSteadyClock : public IPortClock
{
public:
    qint64 NowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void SleepMs(int ms) override
    {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

CSteadyClock s_steady;
std::atomic<IPortClock*> s_clock{&s_steady};

QMutex& ListenerLock()
{
    static QMutex lock;
    return lock;
}

std::map<int, std::function<void()>>& Listeners()
{
    static std::map<int, std::function<void()>> listeners;
    return listeners;
}

int s_nextListener = 1;

} // namespace

IPortClock& PortClock()
{
    return *s_clock.load();
}

void SetPortClock(IPortClock* clock)
{
    s_clock = clock != nullptr ? clock : &s_steady;
}

int AddPortClockListener(std::function<void()> listener)
{
    QMutexLocker guard(&ListenerLock());
    const int id = s_nextListener++;
    Listeners()[id] = std::move(listener);
    return id;
}

void RemovePortClockListener(int id)
{
    QMutexLocker guard(&ListenerLock());
    Listeners().erase(id);
}

void NotifyPortClockAdvanced()
{
    // Listeners run under the lock, so one must not add or remove listeners; once
    // RemovePortClockListener returns, the removed one is no longer running.
    QMutexLocker guard(&ListenerLock());
    for (auto& entry : Listeners())
        entry.second();
}
