#ifndef PLUGINS_PDCONTROL_KELTOMUTEX_H
#define PLUGINS_PDCONTROL_KELTOMUTEX_H

// The product-control manager's lock: a plain non-recursive mutex that also
// knows which thread holds it, so a call that must run under it can tell
// "my caller holds it" from "some other thread holds it" (a try-lock cannot:
// it fails in both cases).

#include <atomic>
#include <mutex>
#include <thread>

class CKeltoMutex
{
public:
    void lock()
    {
        m_mutex.lock();
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    bool try_lock()
    {
        if (!m_mutex.try_lock())
            return false;
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void unlock()
    {
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex.unlock();
    }
    // True when the calling thread holds the lock. Only the holder writes
    // the owner, so a thread that does not hold it never reads its own id.
    bool IsHeldByCaller() const
    {
        return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{std::thread::id()};
};

using CKeltoLocker = std::lock_guard<CKeltoMutex>;

#endif
