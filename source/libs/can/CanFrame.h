#ifndef LIBS_CAN_CANFRAME_H
#define LIBS_CAN_CANFRAME_H

// One CAN frame as the stack holds it, the 26-byte record the CAN device
// reads and writes, and the functions every CAN user moves frames with.
//
// Record layout (little-endian, no padding): flags (2, always 4: a 29-bit
// identifier), reserved (4), identifier (4), reserved (4), length (4),
// data (8; the bytes after the length are zero).

#include <cstdint>

namespace Platform {
class CanDevice;
}

struct CanData {
    int bus = 0;
    std::uint32_t identifier = 0;
    std::uint8_t data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::uint8_t length = 0;
};

constexpr int kCanDeviceFrameSize = 26;
constexpr std::uint16_t kCanExtendedFrameFlag = 4;

// Builds the record of a frame (at most 8 payload bytes are taken).
void CanEncodeDeviceFrame(const CanData& frame, std::uint8_t record[kCanDeviceFrameSize]);
// Fills frame (all but its bus) from a record read from the device. Only a
// whole 26-byte record with flags 4 and a length of at most 8 is a frame.
bool CanDecodeDeviceFrame(const std::uint8_t* record, int size, CanData* frame);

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
