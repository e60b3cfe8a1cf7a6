/*
 * Builds the guidance path packets from the core's records and reads the controller's
 * acknowledgements of them. Each builder zeroes and frames the buffer, writes its fields at fixed
 * offsets with the points from byte 21 on, and inserts the checksum last, because the sum covers
 * those fields. No state is kept between calls, and the builders take no buffer size, so the
 * caller must provide the room.
 */
#include "steering/SteeringPathPacket.h"

#include "steering/SteeringPacket.h"

#include <cstring>

namespace Steering {

namespace {

std::uint8_t* PutPoint(std::uint8_t* at, const LLAPoint& point)
{
    WriteBigEndianDouble(at, point.latitude);
    WriteBigEndianDouble(at + 8, point.longitude);
    WriteBigEndianDouble(at + 16, point.altitude);
    return at + 24;
}

// Bytes 5 .. 20 of every path packet start zeroed; the caller fills them.
void StartPathPacket(std::uint8_t* out, std::size_t n, std::uint8_t subCommand)
{
    // The clearing has to come before BuildPacket, or it would wipe the frame. Bytes a builder
    // doesn't fill go out as zero.
    std::memset(out, 0, n);
    BuildPacket(out, n, kSubFieldComputer, kPageFieldComputer, kCommandPattern);
    out[5] = subCommand;
}

// The cast extends the sign: bytes FF FF give -1, not 65535.
int Signed16(const std::uint8_t* at)
{
    return static_cast<std::int16_t>(GetU16(at));
}

} // namespace

std::size_t MakeNewSwath(std::uint8_t* out, const SSwathBySwathInit& swath, bool freeForm)
{
    const std::size_t n = kNewSwathPacketSize;
    const bool forced = swath.shape == eTransferShapeNone;
    StartPathPacket(out, n, freeForm && !forced ? kPatternNewFreeFormSwath : kPatternNewSwath);
    PutU16(out + 6, static_cast<std::uint16_t>(swath.swathNumber));
    out[8] = static_cast<std::uint8_t>(swath.shape);
    PutU32(out + 9, static_cast<std::uint32_t>(swath.pointCount));
    // The inner call runs first and returns out + 45 for the last point, which ends at byte 69,
    // where the length byte of 74 stands.
    PutPoint(PutPoint(out + 21, swath.firstPoint), swath.lastPoint);
    InsertChecksum(out, n);
    return n;
}

std::size_t MakeSwathSection(std::uint8_t* out, const SSwathSectionDefinition& section)
{
    // Checked before the cast to size_t, which would turn a negative count into a huge one; it
    // also bounds the reads from section.points.
    if (section.sectionCount < 1 || section.sectionCount > kFPLSectionPoints)
        return 0;
    const std::size_t points = static_cast<std::size_t>(section.sectionCount);
    // Three points give 26 + 72 = 98 bytes: the points fill bytes 21 to 92 and the length byte
    // follows at 93.
    const std::size_t n = kSectionPacketBase + kSectionPacketPerPoint * points;
    StartPathPacket(out, n, kPatternSection);
    PutU16(out + 6, static_cast<std::uint16_t>(section.swathNumber));
    PutU16(out + 8, static_cast<std::uint16_t>(section.pointCount));
    PutU16(out + 10, static_cast<std::uint16_t>(section.sectionCount));
    PutU16(out + 12, static_cast<std::uint16_t>(section.startIndex));
    std::uint8_t* at = out + 21;
    for (std::size_t i = 0; i < points; ++i)
        at = PutPoint(at, section.points[i]);
    InsertChecksum(out, n);
    return n;
}

std::size_t MakeNewPivot(std::uint8_t* out, const SPivotPatternDefinition& pivot)
{
    const std::size_t n = kNewPivotPacketSize;
    StartPathPacket(out, n, kPatternPivot);
    out[6] = 0x80;
    out[7] = 0x00;
    out[8] = static_cast<std::uint8_t>(pivot.value);
    PutU32(out + 9, 2);
    // The points start at bytes 21, 45 and 69, so the radius lands at 93 and the two zeros at 101
    // and 109.
    std::uint8_t* at = PutPoint(PutPoint(PutPoint(out + 21, pivot.pointA), pivot.directionPoint), pivot.centre);
    WriteBigEndianDouble(at, pivot.radius);
    WriteBigEndianDouble(at + 8, 0.0);
    WriteBigEndianDouble(at + 16, 0.0);
    InsertChecksum(out, n);
    return n;
}

EPatternAckResult ParsePatternAck(const std::uint8_t* packet, std::size_t n, SPatternAck& ack)
{
    ack = SPatternAck();
    // The data end before the length byte at n-5.
    if (packet == nullptr || n < 11)
        return ePatternAckShort;
    const std::size_t dataEnd = n - 5;
    ack.subCommand = packet[5];
    std::size_t fieldsEnd = 0;
    switch (ack.subCommand) {
    case kPatternPivot:
        // No field is read for a pivot, so swath and status keep their default 0.
        return ePatternAckOK;
    case kPatternNewSwath:
    case kPatternNewFreeFormSwath:
        fieldsEnd = 8;
        break;
    case kPatternSection:
        fieldsEnd = 14;
        break;
    default:
        return ePatternAckIgnored;
    }
    // A length of 16 puts the status in bytes 9 and 10, so the data must reach past byte 10. The
    // lower limit of 12 keeps the status at byte 5 or later and the unsigned subtraction from
    // wrapping.
    const std::size_t length = packet[n - 5];
    // The status must lie in the data as well: from byte 5 to the length byte.
    if (fieldsEnd > dataEnd || length < 12 || length - 6 >= dataEnd)
        return ePatternAckShort;
    ack.swath = Signed16(packet + 6);
    if (ack.subCommand == kPatternSection) {
        ack.swathPoints = GetU16(packet + 8);
        ack.sectionPoints = GetU16(packet + 10);
        ack.sectionIndex = Signed16(packet + 12);
    }
    ack.status = GetU16(packet + length - 7);
    return ePatternAckOK;
}

} // namespace Steering
