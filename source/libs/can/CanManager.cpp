#include "CanManager.h"

#include "CanFrame.h"
#include "ProgramLog.h"

#include <chrono>

#include <sys/syscall.h>
#include <unistd.h>

CanManager::CanManager(bool (*isSuspended)()) : m_isSuspended(isSuspended)
{
    Setup();
}

CanManager::~CanManager()
{
    StopAndWait(-1);
    for (int bus = 0; bus < kBusCount; ++bus) {
        if (CanGetDevice(bus) == m_devices[bus].get())
            CanSetDevice(bus, nullptr);
        m_devices[bus].reset();
    }
}

void CanManager::Setup()
{
    CanStartClock();
    for (int bus = 0; bus < kBusCount; ++bus) {
        // A bus without its device is not reported here: its writes fail and
        // are logged, and the device is tried again later.
        m_devices[bus] = std::make_unique<Platform::CanDevice>(bus);
        CanSetDevice(bus, m_devices[bus].get());
    }
}

void CanManager::Sleep(int milliseconds)
{
    Platform::CanClock::SleepMs(milliseconds);
}

CanPort* CanManager::GetPort(int bus)
{
    PELVAN_ASSERT((bus >= 0) && (bus < (2)));
    if (bus < 0 || bus >= kBusCount)
        return nullptr;
    return m_ports[bus];
}

CanRemoteDevice* CanManager::FindDevice(std::uint8_t /*sourceAddress*/)
{
    // Bus 1 is searched first, then bus 0; without channels no node is known.
    return nullptr;
}

CanRemoteDevice* CanManager::FindDeviceByName(std::uint64_t /*name*/)
{
    return nullptr;
}

void CanManager::RequestAddressClaims()
{
    CProgramLog::Log(12, "CanManager: no CAN channel to request address claims on");
}

void CanManager::Start()
{
    if (isRunning())
        return;
    m_stop = false;
    start();
}

void CanManager::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
}

bool CanManager::StopAndWait(int timeoutMs)
{
    Stop();
    const bool ended = timeoutMs < 0 ? wait() : wait(QDeadlineTimer(timeoutMs));
    if (ended)
        m_endMark.Joined();
    return ended;
}

void CanManager::run()
{
    CThreadEndMark::EndScope end(m_endMark);
    CProgramLog::Log(8, "%s thread %d starting", "CanManager", static_cast<int>(::syscall(SYS_gettid)));
    std::unique_lock<std::mutex> guard(m_wakeLock);
    while (!m_stop) {
        ++m_passes;
        // Both buses are serviced here once their channels exist.
        const bool suspended = m_isSuspended && m_isSuspended();
        m_wake.wait_for(guard, std::chrono::milliseconds(suspended ? 500 : 10), [this] { return m_stop.load(); });
    }
    CProgramLog::Log(14, "CanManager thread ended");
}
