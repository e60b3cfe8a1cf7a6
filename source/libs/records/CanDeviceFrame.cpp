#include "libs/records/CanDeviceFrame.h"

#include <cstring>

namespace {

void PutU32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

void CanEncodeDeviceFrame(const CanData& frame, std::uint8_t record[kCanDeviceFrameSize])
{
    std::memset(record, 0, kCanDeviceFrameSize);
    record[0] = static_cast<std::uint8_t>(kCanExtendedFrameFlag);
    PutU32(record + 6, frame.identifier);
    const std::uint8_t length = frame.length > 8 ? 8 : frame.length;
    PutU32(record + 14, length);
    std::memcpy(record + 18, frame.data, length);
}

bool CanDecodeDeviceFrame(const std::uint8_t* record, int size, CanData* frame)
{
    if (!record || !frame || size != kCanDeviceFrameSize)
        return false;
    const unsigned flags = record[0] | (record[1] << 8);
    const std::uint32_t length = GetU32(record + 14);
    if (flags != kCanExtendedFrameFlag || length > 8)
        return false;
    frame->identifier = GetU32(record + 6) & 0x1FFFFFFFu;
    frame->length = static_cast<std::uint8_t>(length);
    std::memcpy(frame->data, record + 18, 8);
    return true;
}
