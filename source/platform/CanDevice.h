#ifndef PLATFORM_CANDEVICE_H
#define PLATFORM_CANDEVICE_H

// The CAN character devices of the two buses and the clock every CAN user
// measures time with.
//
// A device moves one fixed-size record per read or write and never blocks:
// a read with nothing waiting returns at once, a write while the transmit
// queue is full fails with EAGAIN. On a development host and in tests the
// device is a Unix-domain sequenced-packet socket at the device path (under
// the root of Platform::Path) where a peer listens; with no peer the bus acts
// as a device that failed to open, and the layer tries to connect again at
// most once a second (by the clock below).
//
// The clock is real (monotonic) unless a test switches it to a fake one that
// moves only when told to or when someone sleeps on it.

#include <cstdint>
#include <mutex>
#include <string>

namespace Platform {

namespace CanClock {

// Milliseconds of the clock (an arbitrary origin).
std::uint64_t NowMs();
// Sleeps that long; on the fake clock the time moves on instead, at once.
void SleepMs(int ms);
// Tests: the fake clock, starting at startMs; Advance moves it on.
void UseFake(std::uint64_t startMs = 0);
void Advance(std::uint64_t ms);
void UseReal();
bool IsFake();

} // namespace CanClock

class CanDevice
{
public:
    static constexpr int kRecordSize = 26;
    static constexpr int kRetryIntervalMs = 1000;

    // The fixed path of a bus's device ("/proc/can/channel0/object0/dev").
    static std::string FixedPath(int bus);

    // Opens the device of the bus (the first attempt is made here).
    explicit CanDevice(int bus);
    ~CanDevice();
    CanDevice(const CanDevice&) = delete;
    CanDevice& operator=(const CanDevice&) = delete;

    int Bus() const { return m_bus; }
    bool IsOpen();
    // Successful opens so far (diagnostics).
    int OpenCount();

    // Reads one waiting record into buffer: the record's size (which may
    // exceed capacity; only capacity bytes are stored), 0 when none waits or
    // the device is not open.
    int Read(void* buffer, int capacity);
    // Writes one record: size on success, -1 with errno set otherwise
    // (EAGAIN: the transmit queue is full; ENODEV: the device is not open).
    int Write(const void* record, int size);

private:
    // With m_lock held: open when closed and the last attempt is old enough.
    bool EnsureOpenLocked();
    void CloseLocked();

    const int m_bus;
    std::mutex m_lock;
    int m_fd = -1;
    bool m_tried = false;
    std::uint64_t m_lastAttemptMs = 0;
    int m_openCount = 0;
};

} // namespace Platform

#endif
