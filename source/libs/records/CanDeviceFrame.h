#ifndef LIBS_RECORDS_CANDEVICEFRAME_H
#define LIBS_RECORDS_CANDEVICEFRAME_H

// One CAN frame as the CAN stack holds it, and the 26-byte record the CAN
// device reads and writes.
//
// Record layout (little-endian, no padding): flags (2, always 4: a 29-bit
// identifier), reserved (4), identifier (4), reserved (4), length (4),
// data (8; the bytes after the length are zero).

#include <cstdint>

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

#endif
