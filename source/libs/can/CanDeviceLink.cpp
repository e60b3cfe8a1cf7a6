/*
 * Links platform CAN devices to the frame functions through one static adapter per bus. The frame
 * table points at the adapter, which forwards to the device held in its atomic pointer; the device
 * itself is not owned here.
 */
#include "libs/can/CanDeviceLink.h"

#include "platform/CanDevice.h"

#include <atomic>
#include <cerrno>

namespace {

constexpr int kBusCount = 2;

// One bus's platform device seen through the frame functions' interface.
class PlatformDevice : public CanFrameDevice
{
public:
    int Read(void* buffer, int capacity) override
    {
        // One load serves both the null test and the call, so a swap in between cannot turn the
        // pointer null.
        Platform::CanDevice* device = m_device.load();
        return device ? device->Read(buffer, capacity) : 0;
    }
    int Write(const void* record, int size) override
    {
        Platform::CanDevice* device = m_device.load();
        if (!device) {
            // Without a device a write fails with -1 and errno set, while a read just gives 0.
            errno = ENODEV;
            return -1;
        }
        return device->Write(record, size);
    }
    bool IsPresent() override
    {
        Platform::CanDevice* device = m_device.load();
        return device && device->IsOpen();
    }

    std::atomic<Platform::CanDevice*> m_device{nullptr};
};

class PlatformClock : public CanFrameClock
{
public:
    std::uint64_t NowMs() override { return Platform::CanClock::NowMs(); }
    void SleepMs(int ms) override { Platform::CanClock::SleepMs(ms); }
};

PlatformDevice g_devices[kBusCount];
PlatformClock g_clock;

} // namespace

void CanSetDevice(int bus, Platform::CanDevice* device)
{
    if (bus < 0 || bus >= kBusCount)
        return;
    CanSetFrameClock(&g_clock);
    // The pointer is stored before the table entry, so a newly entered adapter already has its
    // device.
    g_devices[bus].m_device.store(device);
    CanSetFrameDevice(bus, device ? &g_devices[bus] : nullptr);
}

Platform::CanDevice* CanGetDevice(int bus)
{
    // The table may hold another CanFrameDevice for this bus; that also gives null.
    if (bus < 0 || bus >= kBusCount || CanGetFrameDevice(bus) != &g_devices[bus])
        return nullptr;
    return g_devices[bus].m_device.load();
}

void CanStartClock()
{
    CanSetFrameClock(&g_clock);
    CanRestartClock();
}
