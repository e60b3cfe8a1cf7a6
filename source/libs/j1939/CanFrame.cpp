/*
 * Moves CAN frames between callers and a table of one device per bus, and supplies the millisecond
 * clock. Writers encode a frame into a device record and retry while the queue is full; readers
 * decode records and skip those that are no frame. Devices, clock and failure flags are atomics
 * rather than parts of one locked state, so each call loads its device pointer once and keeps to
 * it throughout.
 */
#include "libs/j1939/CanFrame.h"

#include "libs/records/RecordLog.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr int kBusCount = 2;
// Pauses between tries of a write that met a full transmit queue.
constexpr int kWriteRetryPausesMs[] = {1, 2, 4, 8};

// Levels of the program log.
constexpr int kLogError = 2;
constexpr int kLogWarning = 3;
constexpr int kLogDebug = 8;

// The table holds plain pointers and deletes none of them. A device must outlive any call that has
// already loaded it, even after its slot is replaced.
std::atomic<CanFrameDevice*> g_devices[kBusCount] = {{nullptr}, {nullptr}};
std::atomic<CanFrameClock*> g_clock{nullptr};
std::atomic<bool> g_writeFailing[kBusCount] = {{false}, {false}};
std::atomic<bool> g_readRejecting[kBusCount] = {{false}, {false}};
std::atomic<std::uint64_t> g_clockStart{0};
std::atomic<long long> g_rejected{0};

// The clock of a build that installs none.
class SteadyClock : public CanFrameClock
{
public:
    std::uint64_t NowMs() override
    {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    void SleepMs(int ms) override
    {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

CanFrameClock& Clock()
{
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid when no clock is installed.
    static SteadyClock steady;
    CanFrameClock* clock = g_clock.load();
    return clock ? *clock : steady;
}

bool ValidBus(int bus)
{
    return bus >= 0 && bus < kBusCount;
}

} // namespace

int CanWriteFrame(const CanData* frame)
{
    if (!frame)
        return -1;
    RECORDS_ASSERT(frame->length <= 8);
    if (!ValidBus(frame->bus)) {
        Records::Log(kLogError, "can write error: no bus %d", frame->bus);
        return -1;
    }
    std::uint8_t record[kCanDeviceFrameSize];
    CanEncodeDeviceFrame(*frame, record);

    CanFrameDevice* device = g_devices[frame->bus].load();
    int result = -1;
    // With no device the loop leaves on its first pass, because ENODEV is not EAGAIN, and the
    // caller sees this value in errno.
    int error = ENODEV;
    for (std::size_t attempt = 0;; ++attempt) {
        if (device) {
            errno = 0;
            result = device->Write(record, kCanDeviceFrameSize);
            error = errno;
        }
        // Only a full queue is worth waiting for. The four pauses allow five tries: after waits of
        // 1, 2, 4 and 8 ms the fifth failure ends the loop.
        if (result >= 0 || error != EAGAIN || attempt >= sizeof(kWriteRetryPausesMs) / sizeof(int))
            break;
        Clock().SleepMs(kWriteRetryPausesMs[attempt]);
    }
    std::atomic<bool>& failing = g_writeFailing[frame->bus];
    if (result < 0) {
        // exchange hands back the old flag, so just the first failure of a run logs, even with
        // several threads writing to the bus.
        if (!failing.exchange(true))
            Records::Log(kLogError, "can write error: %d %d (bus %d, frame %08X not sent: %s)", result, error,
                         frame->bus, static_cast<unsigned>(frame->identifier), std::strerror(error));
        // Set again after the logging, which may itself change errno.
        errno = error;
    } else if (failing.exchange(false)) {
        Records::Log(kLogDebug, "can bus %d: writes accepted again", frame->bus);
    }
    return result;
}

bool CanReadFrame(CanData* frame)
{
    if (!frame || !ValidBus(frame->bus))
        return false;
    CanFrameDevice* device = g_devices[frame->bus].load();
    if (!device)
        return false;
    std::uint8_t record[kCanDeviceFrameSize + 6];
    // A stream of bad records ends the call after a while, so that a poll
    // step stays short.
    for (int skipped = 0; skipped < 64; ++skipped) {
        errno = 0;
        const int got = device->Read(record, sizeof(record));
        if (got <= 0)
            return false;
        if (CanDecodeDeviceFrame(record, got, frame)) {
            g_readRejecting[frame->bus].store(false);
            return true;
        }
        // Not a frame: skip it and look at the next one. One log line per
        // run of bad records.
        ++g_rejected;
        if (!g_readRejecting[frame->bus].exchange(true))
            Records::Log(kLogWarning, "can bus %d: record of %d bytes with flags %u is no frame; skipped", frame->bus,
                         got, got >= 2 ? static_cast<unsigned>(record[0] | (record[1] << 8)) : 0u);
    }
    // Reached after 64 bad records in a row; more may still wait, and the next call goes on with
    // them.
    return false;
}

std::uint16_t CanGetTimeMs()
{
    // The difference is taken in 64 bits and then cut to 16. With a start of 1000 and a clock at
    // 66546, 65546 ms have passed and the result is 10.
    return static_cast<std::uint16_t>((Clock().NowMs() - g_clockStart.load()) & 0xFFFFu);
}

void CanSetFrameDevice(int bus, CanFrameDevice* device)
{
    if (ValidBus(bus))
        g_devices[bus].store(device);
}

CanFrameDevice* CanGetFrameDevice(int bus)
{
    return ValidBus(bus) ? g_devices[bus].load() : nullptr;
}

bool CanFrameDevicePresent(int bus)
{
    CanFrameDevice* device = CanGetFrameDevice(bus);
    return device && device->IsPresent();
}

void CanSetFrameClock(CanFrameClock* clock)
{
    g_clock.store(clock);
}

std::uint64_t CanClockNowMs()
{
    return Clock().NowMs();
}

void CanClockSleepMs(int ms)
{
    Clock().SleepMs(ms);
}

void CanRestartClock()
{
    g_clockStart.store(Clock().NowMs());
}

long long CanRejectedRecordCount()
{
    return g_rejected.load();
}
