#ifndef LIBS_CAN_CANMANAGER_H
#define LIBS_CAN_CANMANAGER_H

// The CAN manager: one thread that services both CAN buses every 10 ms
// (every 500 ms while the system is suspended) until it is stopped. The
// buses' stacks (CanPort) and the nodes found on them (CanRemoteDevice) are
// reached through it.
//
// The constructor opens both buses' devices (Platform::CanDevice), puts them
// into the table that CanWriteFrame and CanReadFrame use, sets up one stack
// per bus (preferred address 0xBB on bus 0, 0xBC on bus 1, function 130,
// the board's serial number as identity) and creates the two ports, which
// receive every event of their bus's stack.

#include "utilities/ThreadEndMark.h"

#include "platform/CanDevice.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class CanPort;
class CanRemoteDevice;

class CanManager : public QThread
{
public:
    static constexpr int kBusCount = 2;

    // isSuspended, when given, is asked each pass whether the system is
    // suspended.
    explicit CanManager(bool (*isSuspended)() = nullptr);
    // Stops the thread and waits for it before the object goes.
    ~CanManager() override;

    // The stack of bus 0 or 1; any other bus is reported and answers null.
    CanPort* GetPort(int bus);
    // The node with that source address on bus 1, else bus 0, else null.
    CanRemoteDevice* FindDevice(std::uint8_t sourceAddress);
    // The node whose ISO 11783 NAME matches, bus 1 first, then bus 0.
    CanRemoteDevice* FindDeviceByName(std::uint64_t name);
    // The same with the NAME's two 32-bit halves (low word bits 0-31).
    CanRemoteDevice* FindDeviceByName(std::uint32_t low, std::uint32_t high);
    // Sends the global address-claim request on both buses.
    void RequestAddressClaims();

    // Starts the thread (again after a stop) unless it runs.
    void Start();
    // Sets the stop flag and wakes the thread; it ends within one pass.
    void Stop();
    bool IsStopRequested() const { return m_stop.load(); }
    // Stop, then wait for the thread up to timeoutMs (< 0: no limit).
    // True when the thread no longer runs.
    bool StopAndWait(int timeoutMs);

    // One service step of both buses (the thread makes one each pass; tests
    // that drive the clock themselves call it instead of starting the thread).
    void PollOnce();

    // The stack's sleep: on the CAN clock (a fake one in tests).
    static void Sleep(int milliseconds);

    // Passes made by the thread since construction (diagnostics).
    long long GetPassCount() const { return m_passes.load(); }

protected:
    void run() override;

private:
    void Setup();

    bool (*m_isSuspended)();
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_passes{0};
    // The thread's wait between passes (a standard condition, whose hand-offs
    // the thread checkers see, unlike those inside the Qt library).
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    CThreadEndMark m_endMark;
    CanPort* m_ports[kBusCount] = {nullptr, nullptr};
    std::unique_ptr<Platform::CanDevice> m_devices[kBusCount];
};

#endif
