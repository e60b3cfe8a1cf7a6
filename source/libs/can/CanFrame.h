#ifndef LIBS_CAN_CANFRAME_H
#define LIBS_CAN_CANFRAME_H

// The functions every CAN user moves frames with, over the device table the
// CAN manager sets up. The frame and its device record are the records
// library's (libs/records/CanDeviceFrame.h).

#include "libs/records/CanDeviceFrame.h"

#include <cstdint>

namespace Platform {
class CanDevice;
}

// Writes one frame to its bus: 26 on success, negative on failure. A full
// transmit queue is retried a few times with growing pauses (about 15 ms
// in all) before the write is given up; one log line per failing episode.
int CanWriteFrame(const CanData* frame);
// Reads one waiting frame of frame->bus; false when none was read. Records
// that are not frames are logged and skipped.
bool CanReadFrame(CanData* frame);
// Milliseconds since the CAN devices were set up, modulo 65536.
std::uint16_t CanGetTimeMs();

// The device table behind the functions above (set up by the CAN manager).
void CanSetDevice(int bus, Platform::CanDevice* device);
Platform::CanDevice* CanGetDevice(int bus);
// Restarts the 16-bit clock at 0.
void CanStartClock();
// Records read from the devices that were not frames (diagnostics).
long long CanRejectedRecordCount();

#endif
