#ifndef PLUGINS_STEERLINE_STEERINGPACKET_H
#define PLUGINS_STEERLINE_STEERINGPACKET_H

// The steering controller's packets, free of threads and locks so that they
// can be tested and fuzzed on their own.
//
// In memory (DLE doubling undone) a packet of n bytes is
//     DLE, id, sub-id, page, [command, data ...], length, sum high, sum low, DLE, ETX
// where the length byte holds n - 7 (the bytes from the sub-id to the last
// data byte) and the sum is the 16-bit sum of bytes 2 .. n-5. The display
// sends id 0xBE, the controller answers with 0xBF; every number inside is
// big-endian. On the wire each 0x10 between the leading DLE and the closing
// DLE ETX is written twice (KOLP::Frame and KOLP::CPacketAssembler).

#include <cstddef>
#include <cstdint>
#include <string>

namespace Steering {

const std::uint8_t kDisplayId = 0xBE;
const std::uint8_t kControllerId = 0xBF;
const std::uint8_t kReceiverReportId = 0x8F;
const std::size_t kMinPacketSize = 9;
const std::size_t kMinAcceptedSize = 8;

// Sub-ids and pages the display uses.
const std::uint8_t kSubFieldComputer = 0x4C; // 'L'
const std::uint8_t kSubParameters = 0x40;
const std::uint8_t kSubDebug = 0x47;          // 'G'
const std::uint8_t kSubCalibration = 0x4A;    // 'J'
const std::uint8_t kSubRelay = 0x1A;
const std::uint8_t kPageFieldComputer = 0x01;
const std::uint8_t kPageParameters = 0x14;

// The parameter packets are built in buffers of this size.
const std::size_t kTAPBufferSize = 240;
const std::size_t kMaxGetLabel = 228;
const std::size_t kMaxSetText = 230;
const std::size_t kMinSetLabel = 3;
const std::size_t kMaxSetLabel = 40;

// Writes bytes 0 .. 4 and the last five (length, zero sum, DLE, ETX) of an
// n-byte packet. A size below 9 is logged as an internal fault; the packet
// is still built as far as it fits (nothing for fewer than 7 bytes).
void BuildPacket(std::uint8_t* packet, std::size_t n, std::uint8_t sub, std::uint8_t page, std::uint8_t command);
// Inserts the sum into bytes n-4 and n-3.
void InsertChecksum(std::uint8_t* packet, std::size_t n);

void PutU16(std::uint8_t* at, std::uint16_t value);
void PutU32(std::uint8_t* at, std::uint32_t value);
void PutFloat(std::uint8_t* at, float value);
void WriteBigEndianDouble(std::uint8_t* at, double value);
std::uint16_t GetU16(const std::uint8_t* at);
std::uint32_t GetU32(const std::uint8_t* at);
float GetFloat(const std::uint8_t* at);

// The packets of the send operations, complete with their sum; each returns
// its size. The buffer must hold 18 bytes.
std::size_t MakePagePacket(std::uint8_t* out, std::uint8_t sub, std::uint8_t page);
std::size_t MakeCommand(std::uint8_t* out, std::uint8_t sub, std::uint8_t page, std::uint8_t command);
std::size_t MakeCommandByte(std::uint8_t* out, std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint8_t value);
std::size_t MakeCommandWord(std::uint8_t* out, std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint16_t value);
std::size_t MakeCommandLong(std::uint8_t* out, std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint32_t value);
std::size_t MakeCommandLongPair(std::uint8_t* out, std::uint8_t sub, std::uint8_t page, std::uint8_t command,
                                std::uint32_t a, std::uint32_t b);
// The heartbeat: field-computer command 0 with 'A' and the field flag (12 bytes).
std::size_t MakeHeartbeat(std::uint8_t* out, bool fieldOpen);
// The display's software version (25 bytes; the buffer must hold 25).
std::size_t MakeDisplayVersion(std::uint8_t* out, float version);
// The relayed sentences' switch: mask and interval (18 bytes).
std::size_t MakeNMEAOutput(std::uint8_t* out, std::uint32_t mask, std::uint32_t intervalMs);

// A parameter read: the label after command 0 (kTAPBufferSize bytes of
// room). 0 (nothing built) for an empty label or one longer than
// kMaxGetLabel.
std::size_t MakeTAPGet(std::uint8_t* out, const char* label);
// A parameter write of "label: value" after command 1. 0 for a label outside
// 3 .. 40 characters or a text longer than kMaxSetText.
std::size_t MakeTAPSet(std::uint8_t* out, const char* label, const char* value);

// What a complete packet from the controller is, in the order of the tests
// that sort it.
enum EPacketKind {
    ePacketDrop,          // too short or a foreign id
    ePacketBadChecksum,   // an accepted id with a sum that does not hold
    ePacketReceiverOther, // a relayed receiver report that nothing reads
    ePacketRemoteScreen,  // a relayed remote-screen line (0x8F 0x8C 0x01, 35 bytes)
    ePacketRelayedNMEA,   // a relayed NMEA sentence (0xBF 0x1A 0x01 "$G")
    ePacketController,    // every other controller packet
};
EPacketKind ClassifyPacket(const std::uint8_t* packet, std::size_t n);

// The satellite count of a relayed GGA sentence in a packet that
// ClassifyPacket called ePacketRelayedNMEA: negative when the fix is
// invalid (quality 0). False when the packet holds no readable GGA.
bool RelayedGGASatellites(const std::uint8_t* packet, std::size_t n, int& satellites);

// A parameter reply: the label (letters and digits), the value text after
// ": ", and whether the reply is malformed (no label, no ": "). False for a
// packet below 16 bytes.
struct STAPReply
{
    std::string m_Label;
    std::string m_Value;
    bool m_bMalformed = false;
};
bool ParseTAPReply(const std::uint8_t* packet, std::size_t n, STAPReply& reply);
// True for a parameter packet (sub-id 0x40 or 0x4C, page 0x14, command below 2).
bool IsTAPPacket(const std::uint8_t* packet, std::size_t n);

} // namespace Steering

#endif
