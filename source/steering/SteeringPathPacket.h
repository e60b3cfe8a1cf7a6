#ifndef PLUGINS_STEERLINE_STEERINGPATHPACKET_H
#define PLUGINS_STEERLINE_STEERINGPATHPACKET_H

// The guidance path packets of the field-computer page (sub-id 0x4C, page
// 1, command 0x17) and the controller's acknowledgements of them. Free of
// threads, so that the byte layouts can be tested on their own. The
// records are the guidance core's own (core/Guidance/SwathRecords.h); each
// field is written in turn, big-endian, never the memory image.

#include "core/Guidance/SwathRecords.h"

#include <cstddef>
#include <cstdint>

namespace Steering {

const std::uint8_t kCommandPattern = 0x17;     // the path packets
const std::uint8_t kCommandPatternAlt = 0x18;  // acknowledgements arrive on either
const std::uint8_t kPatternPivot = 6;          // A-C-B pivot
const std::uint8_t kPatternNewSwath = 16;
const std::uint8_t kPatternSection = 17;
const std::uint8_t kPatternNewFreeFormSwath = 19;

const std::size_t kNewSwathPacketSize = 74;
const std::size_t kNewPivotPacketSize = 122;
// 26 bytes and 24 per point; the section record holds kFPLSectionPoints.
const std::size_t kSectionPacketBase = 26;
const std::size_t kSectionPacketPerPoint = 24;
const std::size_t kSectionPacketMax = kSectionPacketBase + kSectionPacketPerPoint * kFPLSectionPoints;

// The NewSwath packet (74 bytes) into out; FreeForm swaths other than a
// forced resend (shape 255) take the FreeForm sub-command. Returns the size.
std::size_t MakeNewSwath(std::uint8_t* out, const SSwathBySwathInit& swath, bool freeForm);
// The section packet (26 + 24n bytes, out must hold kSectionPacketMax).
// 0, nothing built, when the point count is below 1 or above what the
// record holds.
std::size_t MakeSwathSection(std::uint8_t* out, const SSwathSectionDefinition& section);
// The pivot packet (122 bytes): the record's three points and radius, two
// zero doubles.
std::size_t MakeNewPivot(std::uint8_t* out, const SPivotPatternDefinition& pivot);

// One acknowledgement of a path packet, read from a de-stuffed reply.
struct SPatternAck
{
    std::uint8_t subCommand = 0;
    int swath = 0;              // signed 16-bit at 6..7
    int swathPoints = 0;        // unsigned 16-bit at 8..9 (sections)
    int sectionPoints = 0;      // unsigned 16-bit at 10..11 (sections)
    int sectionIndex = 0;       // signed 16-bit at 12..13 (sections)
    int status = 0;             // 0 accepted
};
enum EPatternAckResult {
    ePatternAckOK,       // every field the sub-command needs was read
    ePatternAckIgnored,  // a sub-command without acknowledgement fields
    ePatternAckShort,    // the packet does not hold the fields: drop it
};
// The status sits at the positions L-7 and L-6 of the packet, L being its
// length byte; a reply whose fields or status lie outside its data is short.
EPatternAckResult ParsePatternAck(const std::uint8_t* packet, std::size_t n, SPatternAck& ack);

} // namespace Steering

#endif
