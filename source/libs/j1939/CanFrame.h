#ifndef LIBS_J1939_CANFRAME_H
#define LIBS_J1939_CANFRAME_H

// The functions every CAN user moves frames with, over a table of one device
// per bus, and the clock the stack measures time with. The frame and its
// device record are the records library's (libs/records/CanDeviceFrame.h).
//
// Devices and clock are interfaces: the program installs its character
// devices and its clock (libs/can/CanDeviceLink.h), a test its own.

#include "libs/records/CanDeviceFrame.h"

#include <cstdint>

// One bus's device: one 26-byte record per read or write, never blocking.
class CanFrameDevice
{
public:
    virtual ~CanFrameDevice() = default;
    // Reads one waiting record into buffer: the record's size (which may
    // exceed capacity; only capacity bytes are stored), 0 when none waits or
    // the device is not open.
    virtual int Read(void* buffer, int capacity) = 0;
    // Writes one record: size on success, -1 with errno set otherwise
    // (EAGAIN: the transmit queue is full; ENODEV: the device is not open).
    virtual int Write(const void* record, int size) = 0;
    // Whether the bus's device is there (opened); a bus without one takes
    // no frames, and the stack waits for it before it claims an address.
    virtual bool IsPresent() { return true; }
};

// A millisecond clock of an arbitrary origin.
class CanFrameClock
{
public:
    virtual ~CanFrameClock() = default;
    virtual std::uint64_t NowMs() = 0;
    virtual void SleepMs(int ms) = 0;
};

// Writes one frame to its bus: 26 on success, negative on failure. A full
// transmit queue is retried a few times with growing pauses (about 15 ms
// in all) before the write is given up; one log line per failing episode.
int CanWriteFrame(const CanData* frame);
// Reads one waiting frame of frame->bus; false when none was read. Records
// that are not frames are logged and skipped.
bool CanReadFrame(CanData* frame);
// Milliseconds since the clock was last restarted, modulo 65536.
std::uint16_t CanGetTimeMs();

// The device table behind the functions above; null: the bus has none.
void CanSetFrameDevice(int bus, CanFrameDevice* device);
CanFrameDevice* CanGetFrameDevice(int bus);
// True when the bus has a device in the table and it is there.
bool CanFrameDevicePresent(int bus);
// The clock (null: a monotonic clock of its own). Installing one does not
// restart the 16-bit time.
void CanSetFrameClock(CanFrameClock* clock);
// The installed clock's time and a sleep on it.
std::uint64_t CanClockNowMs();
void CanClockSleepMs(int ms);
// Restarts the 16-bit time at 0.
void CanRestartClock();
// Records read from the devices that were not frames (diagnostics).
long long CanRejectedRecordCount();

#endif
