#include "CanManager.h"

#include "ProgramLog.h"

#include <QMutexLocker>

#include <sys/syscall.h>
#include <unistd.h>

CanManager::CanManager(bool (*isSuspended)()) : m_isSuspended(isSuspended)
{
}

CanManager::~CanManager()
{
    StopAndWait(-1);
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
    QMutexLocker guard(&m_wakeLock);
    m_stop = true;
    m_wake.wakeAll();
}

bool CanManager::StopAndWait(int timeoutMs)
{
    Stop();
    if (timeoutMs < 0)
        return wait();
    return wait(QDeadlineTimer(timeoutMs));
}

void CanManager::run()
{
    CProgramLog::Log(8, "%s thread %d starting", "CanManager", static_cast<int>(::syscall(SYS_gettid)));
    QMutexLocker guard(&m_wakeLock);
    while (!m_stop) {
        ++m_passes;
        // Both buses are serviced here once their channels exist.
        const bool suspended = m_isSuspended && m_isSuspended();
        m_wake.wait(&m_wakeLock, suspended ? 500 : 10);
    }
    CProgramLog::Log(14, "CanManager thread ended");
}
