#ifndef STEERING_ENDIANSTORAGE_H
#define STEERING_ENDIANSTORAGE_H

// Big-endian fields of a received controller packet (in memory, DLE
// doubling undone). A field is read only when it lies inside the packet's
// data, before the five trailer bytes (length, sum, DLE, ETX); the decoders
// check their whole layout with HasData first and drop a short packet, so
// the readers' zero for a field outside is a last guard, never a value.

#include "libs/records/SteeringPacket.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace EndianStorage {

const std::size_t kTrailerSize = 5;

// The index one past the last data byte.
inline std::size_t DataEnd(const std::vector<std::uint8_t>& packet)
{
    return packet.size() > kTrailerSize ? packet.size() - kTrailerSize : 0;
}

// True when bytes from .. from+size-1 are data bytes.
inline bool HasData(const std::vector<std::uint8_t>& packet, std::size_t from, std::size_t size)
{
    return from + size <= DataEnd(packet);
}

inline std::uint8_t ReadByte(const std::vector<std::uint8_t>& packet, std::size_t from)
{
    return HasData(packet, from, 1) ? packet[from] : 0;
}

inline std::uint16_t ReadBigEndianUInt16(const std::vector<std::uint8_t>& packet, std::size_t from)
{
    return HasData(packet, from, 2) ? Steering::GetU16(packet.data() + from) : 0;
}

inline std::int32_t ReadBigEndianInt32(const std::vector<std::uint8_t>& packet, std::size_t from)
{
    return HasData(packet, from, 4) ? static_cast<std::int32_t>(Steering::GetU32(packet.data() + from)) : 0;
}

inline float ReadBigEndianFloat(const std::vector<std::uint8_t>& packet, std::size_t from)
{
    return HasData(packet, from, 4) ? Steering::GetFloat(packet.data() + from) : 0.0f;
}

inline double ReadBigEndianDouble(const std::vector<std::uint8_t>& packet, std::size_t from)
{
    if (!HasData(packet, from, 8))
        return 0.0;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bits = (bits << 8) | packet[from + i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void WriteBigEndianUInt32(std::uint8_t* buffer, std::uint32_t value)
{
    Steering::PutU32(buffer, value);
}

// A text from `from` to its first zero byte, to `end` (exclusive) or to the
// end of the data, whichever comes first.
inline QByteArray ReadText(const std::vector<std::uint8_t>& packet, std::size_t from, std::size_t end)
{
    const std::size_t last = std::min(end, DataEnd(packet));
    QByteArray text;
    for (std::size_t i = from; i < last && packet[i] != 0; ++i)
        text.append(static_cast<char>(packet[i]));
    return text;
}

} // namespace EndianStorage

#endif
