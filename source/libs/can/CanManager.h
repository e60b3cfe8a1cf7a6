#ifndef LIBS_CAN_CANMANAGER_H
#define LIBS_CAN_CANMANAGER_H

// The CAN manager: one thread that services both CAN buses every 10 ms
// (every 500 ms while the system is suspended) until it is stopped. The
// buses' stacks (CanPort) and the nodes found on them (CanRemoteDevice) are
// reached through it.
//
// This build has no CAN channels yet: GetPort answers null for both buses and
// no node is ever found; the thread runs and stops like the full one.

#include "ThreadEndMark.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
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

    // Passes made by the thread since construction (diagnostics).
    long long GetPassCount() const { return m_passes.load(); }

protected:
    void run() override;

private:
    bool (*m_isSuspended)();
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_passes{0};
    // The thread's wait between passes (a standard condition, whose hand-offs
    // the thread checkers see, unlike those inside the Qt library).
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    CThreadEndMark m_endMark;
    CanPort* m_ports[kBusCount] = {nullptr, nullptr};
};

#endif
