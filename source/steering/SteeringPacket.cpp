/*
 * Builds and reads the framed packets exchanged with a steering controller, with multi-byte
 * numbers stored high byte first. Each Make function has BuildPacket write the frame, puts its
 * payload in from byte 5, and calls InsertChecksum last, because the sum has to cover the finished
 * bytes. They return the packet size, and the two text builders return 0 when they refuse their
 * input. For received packets, ClassifyPacket sorts by id and checksum first, and the GGA and TAP
 * readers then take out the contents. Nothing here keeps state, and callers own the buffers.
 */
#include "steering/SteeringPacket.h"

#include "core/Receiver/KOLPPacket.h"
#include "utilities/ProgramLog.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace Steering {

// Writes the header at the front and the five trailer bytes at the end; payload bytes from 5 to n
// - 6 are left untouched for the caller to fill. The buffer must hold n bytes.
void BuildPacket(std::uint8_t* packet, std::size_t n, std::uint8_t sub, std::uint8_t page, std::uint8_t command)
{
    PELVAN_ASSERT(n >= kMinPacketSize);
    // Below 7 the unsigned n - 7 further down would wrap around.
    if (packet == nullptr || n < 7)
        return;
    packet[0] = KOLP::kDLE;
    packet[1] = kDisplayId;
    packet[2] = sub;
    packet[3] = page;
    if (n >= kMinPacketSize + 1) // a 9-byte packet has its length byte there
        packet[4] = command;
    // Counts the bytes from sub to the end of the payload: an 11-byte packet holds sub, page,
    // command and one value, so 4. The count fits its byte up to n = 262.
    packet[n - 5] = static_cast<std::uint8_t>(n - 7);
    packet[n - 4] = 0;
    packet[n - 3] = 0;
    packet[n - 2] = KOLP::kDLE;
    packet[n - 1] = KOLP::kETX;
}

void InsertChecksum(std::uint8_t* packet, std::size_t n)
{
    KOLP::InsertChecksum(packet, n);
}

// 0x1234 is stored as 0x12, 0x34. The Put and Get functions check no bounds; the caller guarantees
// the room.
void PutU16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

void PutU32(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

void PutFloat(std::uint8_t* at, float value)
{
    std::uint32_t bits;
    // Copying the bits avoids reading a float through an integer pointer, which the language does
    // not allow. 1.0f goes out as 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(at, bits);
}

void WriteBigEndianDouble(std::uint8_t* at, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The shift runs from 56 down to 0, so the highest byte lands first whatever the byte order of
    // the host.
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
}

std::uint16_t GetU16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

std::uint32_t GetU32(const std::uint8_t* at)
{
    // Widened before the shift: a byte of 0x80 or more shifted by 24 as a plain int would reach
    // the sign bit.
    return (static_cast<std::uint32_t>(at[0]) << 24) | (static_cast<std::uint32_t>(at[1]) << 16) |
           (static_cast<std::uint32_t>(at[2]) << 8) | at[3];
}

float GetFloat(const std::uint8_t* at)
{
    const std::uint32_t bits = GetU32(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::size_t MakePagePacket(std::uint8_t* out, std::uint8_t sub, std::uint8_t page)
{
    // At 9 bytes there is no room for a command, so BuildPacket ignores the 0 passed here.
    BuildPacket(out, 9, sub, page, 0);
    InsertChecksum(out, 9);
    return 9;
}

std::size_t MakeCommand(std::uint8_t* out, std::uint8_t sub, std::uint8_t page, std::uint8_t command)
{
    BuildPacket(out, 10, sub, page, command);
    InsertChecksum(out, 10);
    return 10;
}

// The sizes of this family are 10 plus the payload: 11 for a byte, 12 for a word, 14 for a long,
// 18 for two longs.
std::size_t MakeCommandByte(std::uint8_t* out, std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint8_t value)
{
    BuildPacket(out, 11, sub, page, command);
    out[5] = value;
    InsertChecksum(out, 11);
    return 11;
}

std::size_t MakeCommandWord(std::uint8_t* out, std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint16_t value)
{
    BuildPacket(out, 12, sub, page, command);
    PutU16(out + 5, value);
    InsertChecksum(out, 12);
    return 12;
}

std::size_t MakeCommandLong(std::uint8_t* out, std::uint8_t sub, std::uint8_t page, std::uint8_t command, std::uint32_t value)
{
    BuildPacket(out, 14, sub, page, command);
    PutU32(out + 5, value);
    InsertChecksum(out, 14);
    return 14;
}

std::size_t MakeCommandLongPair(std::uint8_t* out, std::uint8_t sub, std::uint8_t page, std::uint8_t command,
                                std::uint32_t a, std::uint32_t b)
{
    BuildPacket(out, 18, sub, page, command);
    PutU32(out + 5, a);
    PutU32(out + 9, b);
    InsertChecksum(out, 18);
    return 18;
}

std::size_t MakeHeartbeat(std::uint8_t* out, bool fieldOpen)
{
    BuildPacket(out, 12, kSubFieldComputer, kPageFieldComputer, 0x00);
    out[5] = 0x41;
    // The field state is the only part of this packet that varies.
    out[6] = fieldOpen ? 1 : 0;
    InsertChecksum(out, 12);
    return 12;
}

std::size_t MakeDisplayVersion(std::uint8_t* out, float version)
{
    const float kNullFloat = 1e38f;
    BuildPacket(out, 25, kSubFieldComputer, kPageFieldComputer, 0x19);
    out[5] = 0x01;
    out[6] = 0x04;
    out[7] = 0x01;
    PELVAN_ASSERT(version != kNullFloat);
    // The null value is sent as 0, should the assertion let it pass.
    PutFloat(out + 8, version == kNullFloat ? 0.0f : version);
    // Bytes 12 to 19 fill the payload up to the length byte at 20; BuildPacket leaves them unset.
    std::memset(out + 12, 0, 8);
    InsertChecksum(out, 25);
    return 25;
}

std::size_t MakeNMEAOutput(std::uint8_t* out, std::uint32_t mask, std::uint32_t intervalMs)
{
    return MakeCommandLongPair(out, kSubFieldComputer, kPageFieldComputer, 0x11, mask, intervalMs);
}

// The label goes out without its terminating zero, so a 3-letter label makes a 13-byte packet. The
// buffer must hold kMaxGetLabel + 10 bytes.
std::size_t MakeTAPGet(std::uint8_t* out, const char* label)
{
    PELVAN_ASSERT(label != nullptr);
    if (label == nullptr)
        return 0;
    const std::size_t length = std::strlen(label);
    PELVAN_ASSERT(length <= kMaxGetLabel);
    if (length == 0 || length > kMaxGetLabel)
        return 0;
    const std::size_t n = length + 10;
    BuildPacket(out, n, kSubParameters, kPageParameters, 0x00);
    std::memcpy(out + 5, label, length);
    InsertChecksum(out, n);
    return n;
}

std::size_t MakeTAPSet(std::uint8_t* out, const char* label, const char* value)
{
    PELVAN_ASSERT(label != nullptr);
    if (label == nullptr || value == nullptr)
        return 0;
    const std::size_t labelLength = std::strlen(label);
    PELVAN_ASSERT(labelLength >= kMinSetLabel && labelLength <= kMaxSetLabel);
    const std::size_t valueLength = std::strlen(value);
    // The limit applies to label, separator and value together. A 4-letter label with a
    // 2-character value gives 4 + 2 + 2 = 8 text bytes and an 18-byte packet.
    const std::size_t textLength = labelLength + 2 + valueLength;
    if (labelLength < kMinSetLabel || labelLength > kMaxSetLabel || textLength > kMaxSetText)
        return 0;
    const std::size_t n = textLength + 10;
    BuildPacket(out, n, kSubParameters, kPageParameters, 0x01);
    std::memcpy(out + 5, label, labelLength);
    out[5 + labelLength] = ':';
    out[6 + labelLength] = ' ';
    std::memcpy(out + 7 + labelLength, value, valueLength);
    InsertChecksum(out, n);
    return n;
}

// Unwanted ids and subs are dropped before the checksum is tested, so they are never reported as
// ePacketBadChecksum.
EPacketKind ClassifyPacket(const std::uint8_t* p, std::size_t n)
{
    if (p == nullptr || n < kMinAcceptedSize)
        return ePacketDrop;
    const std::uint8_t id = p[1];
    bool remoteScreen = false;
    if (id == kReceiverReportId) {
        const std::uint8_t sub = p[2];
        if (sub == 0x20 || sub == 0x93 || sub == 0x9A || sub == 0xA3)
            return ePacketDrop;
        if (sub == 0x8C && p[3] == 0x01) {
            // This report is accepted at exactly one size; the verdict still waits for the
            // checksum below.
            if (n != 35)
                return ePacketDrop;
            remoteScreen = true;
        }
    } else if (id != kControllerId) {
        return ePacketDrop;
    }
    if (!KOLP::IsChecksumValid(p, n))
        return ePacketBadChecksum;
    if (id == kReceiverReportId)
        return remoteScreen ? ePacketRemoteScreen : ePacketReceiverOther;
    if (p[2] == kSubRelay && p[3] == 0x01 && n > 10 && p[5] == '$' && p[6] == 'G')
        return ePacketRelayedNMEA;
    return ePacketController;
}

// Gives the satellite count, negated when the fix quality is 0: quality 0 with 07 satellites
// yields -7. On false the caller's value is left unchanged.
bool RelayedGGASatellites(const std::uint8_t* p, std::size_t n, int& satellites)
{
    if (p == nullptr || n < 12)
        return false;
    // The sentence runs from byte 5 to the length byte at most.
    const char* text = reinterpret_cast<const char*>(p + 5);
    const std::size_t length = n - 10;
    // The comparison starts after three characters, so the two-letter talker id may vary between
    // receivers.
    if (length < 6 || std::memcmp(text + 3, "GGA", 3) != 0)
        return false;
    // Fields: 0 $GxGGA, 1 time, 2 lat, 3 N/S, 4 lon, 5 E/W, 6 quality, 7 satellites.
    int field = 0;
    std::size_t start[9] = {};
    std::size_t i = 0;
    // Notes where each field starts and stops at the eighth comma, which keeps the index inside
    // start. An asterisk ends the fields early.
    for (; i < length && field < 8; ++i) {
        if (text[i] == ',') {
            ++field;
            start[field] = i + 1;
        } else if (text[i] == '*') {
            break;
        }
    }
    if (field < 7)
        return false;
    // Fails on an empty field. The text has no sure terminator, so length bounds the scan, and the
    // 100000 test stops it after six significant digits, well before an int could overflow.
    auto readInt = [&](std::size_t from, int& value) {
        std::size_t k = from;
        int v = 0;
        bool any = false;
        while (k < length && text[k] >= '0' && text[k] <= '9' && v < 100000) {
            v = v * 10 + (text[k] - '0');
            ++k;
            any = true;
        }
        value = v;
        return any;
    };
    int quality = 0;
    int count = 0;
    if (!readInt(start[6], quality) || !readInt(start[7], count))
        return false;
    satellites = quality == 0 ? -count : count;
    return true;
}

bool IsTAPPacket(const std::uint8_t* p, std::size_t n)
{
    // From 10 bytes on, byte 4 is a command and not the length byte. Commands 0 and 1 are the ones
    // MakeTAPGet and MakeTAPSet send.
    return p != nullptr && n >= 10 && (p[2] == kSubParameters || p[2] == kSubFieldComputer) &&
           p[3] == kPageParameters && p[4] < 2;
}

// Returns false only for a null or short packet; bad text still returns true, with m_bMalformed
// set. "ABC: 12" gives label ABC and value 12. "AB: 12" breaks off before a third character, so
// its label is cleared and it is marked malformed.
bool ParseTAPReply(const std::uint8_t* p, std::size_t n, STAPReply& reply)
{
    reply = STAPReply();
    if (p == nullptr || n < 16)
        return false;
    const char* text = reinterpret_cast<const char*>(p + 5);
    const std::size_t length = n - 10; // bytes 5 .. n-6
    std::size_t i = 0;
    bool error = false;
    for (; i < length; ++i) {
        // std::isalnum is undefined for negative values, which a plain char above 127 may have.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0)
            break;
        if (std::isalnum(c)) {
            if (!error)
                reply.m_Label.push_back(static_cast<char>(c));
            continue;
        }
        // From the fourth character on, a non-alphanumeric one ends the label; earlier it is an
        // error, after which no more letters are collected.
        if (i >= 3)
            break;
        error = true;
        reply.m_Label.clear();
    }
    // A label that runs to the end of the text without a separator is kept but marked malformed.
    if (i + 1 < length && text[i] == ':' && text[i + 1] == ' ') {
        std::size_t k = i + 2;
        while (k < length && text[k] != 0)
            reply.m_Value.push_back(text[k++]);
    } else {
        error = true;
    }
    reply.m_bMalformed = error;
    return true;
}

} // namespace Steering
