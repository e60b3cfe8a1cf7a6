#include "libs/can/CanManager.h"

#include "platform/BoardIdentity.h"
#include "libs/can/CanDeviceLink.h"
#include "libs/can/CanPort.h"
#include "libs/j1939/J1939.h"
#include "utilities/ProgramLog.h"

#include <chrono>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The ports the stack's receive callback reaches, by bus. The stack is one
// for the process, and any manager's thread may poll it: a forwarder counts
// itself in before it takes the port, and a manager that takes its port out
// waits for the forwarders counted in to leave before it deletes the port,
// so no message reaches a port being deleted. (Counted, not locked: a port
// takes its own locks while it handles a message, and may send.)
std::atomic<CanPort*> g_ports[CanManager::kBusCount] = {{nullptr}, {nullptr}};
std::atomic<int> g_forwarding[CanManager::kBusCount] = {{0}, {0}};

int ForwardToPort(const J1939Event& event)
{
    if (event.bus >= 0 && event.bus < CanManager::kBusCount) {
        g_forwarding[event.bus].fetch_add(1);
        if (CanPort* port = g_ports[event.bus].load())
            port->OnStackMessage(event);
        g_forwarding[event.bus].fetch_sub(1);
    }
    return 3;
}

} // namespace

CanManager::CanManager(bool (*isSuspended)()) : m_isSuspended(isSuspended)
{
    Setup();
}

CanManager::~CanManager()
{
    StopAndWait(-1);
    for (int bus = 0; bus < kBusCount; ++bus) {
        CanPort* expected = m_ports[bus];
        g_ports[bus].compare_exchange_strong(expected, nullptr);
        // A forwarder may have taken this port before it was taken out (or
        // before another manager put its own in): it leaves first.
        while (g_forwarding[bus].load() != 0)
            std::this_thread::yield();
        delete m_ports[bus];
        m_ports[bus] = nullptr;
        if (CanGetDevice(bus) == m_devices[bus].get())
            CanSetDevice(bus, nullptr);
        m_devices[bus].reset();
    }
}

void CanManager::Setup()
{
    CanStartClock();
    SBoardIdentity identity;
    std::uint32_t identityNumber = 0;
    if (Platform::ReadBoardIdentity(&identity) == 0)
        identityNumber = identity.serialNumber & 0x1FFFFFu;
    for (int bus = 0; bus < kBusCount; ++bus) {
        // A bus without its device is not reported here: its writes fail and
        // are logged, and the device is tried again later.
        m_devices[bus] = std::make_unique<Platform::CanDevice>(bus);
        CanSetDevice(bus, m_devices[bus].get());

        J1939Params params;
        params.bus = bus;
        J1939_Init(0, &params);
        params.bus = bus;
        params.identityNumber = static_cast<int>(identityNumber);
        params.preferredAddress = static_cast<std::uint8_t>(0xBB + bus);
        params.ecuInstance = 0;
        params.function = 130;
        params.functionInstance = 0;
        params.broadcastPacing = 1;
        params.arbitraryAddressCapable = 1;
        params.receive = &ForwardToPort;
        params.sleep = &CanManager::Sleep;
        params.addressChange = nullptr;
        J1939_Init(1, &params);

        m_ports[bus] = new CanPort(params.preferredAddress, bus);
        g_ports[bus].store(m_ports[bus]);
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

CanRemoteDevice* CanManager::FindDevice(std::uint8_t sourceAddress)
{
    for (int bus = kBusCount - 1; bus >= 0; --bus)
        if (m_ports[bus])
            if (CanRemoteDevice* device = m_ports[bus]->FindDevice(sourceAddress))
                return device;
    return nullptr;
}

CanRemoteDevice* CanManager::FindDeviceByName(std::uint64_t name)
{
    for (int bus = kBusCount - 1; bus >= 0; --bus)
        if (m_ports[bus])
            if (CanRemoteDevice* device = m_ports[bus]->FindDeviceByName(name))
                return device;
    return nullptr;
}

CanRemoteDevice* CanManager::FindDeviceByName(std::uint32_t low, std::uint32_t high)
{
    return FindDeviceByName((static_cast<std::uint64_t>(high) << 32) | low);
}

void CanManager::RequestAddressClaims()
{
    for (int bus = 0; bus < kBusCount; ++bus)
        if (m_ports[bus])
            m_ports[bus]->RequestAddressClaims();
}

void CanManager::PollOnce()
{
    for (int bus = 0; bus < kBusCount; ++bus)
        if (m_ports[bus])
            J1939_Poll(bus);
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
    CProgramLog::Log(eLogDebug, "%s thread %d starting", "CanManager", static_cast<int>(::syscall(SYS_gettid)));
    std::unique_lock<std::mutex> guard(m_wakeLock);
    while (!m_stop) {
        ++m_passes;
        const bool suspended = m_isSuspended && m_isSuspended();
        if (!suspended) {
            guard.unlock();
            PollOnce();
            guard.lock();
            if (m_stop)
                break;
        }
        m_wake.wait_for(guard, std::chrono::milliseconds(suspended ? 500 : 10), [this] { return m_stop.load(); });
    }
    CProgramLog::Log(eLogTraceAll, "CanManager thread ended");
}
