#ifndef LIBS_RECORDS_KOLPPACKET_H
#define LIBS_RECORDS_KOLPPACKET_H

// The KOLP wire format, free of threads and locks so that it can be tested
// and fuzzed on its own.
//
// A packet in memory (DLE doubling undone) is
//     DLE, id, body (sub-id first where there is one), sum high, sum low, DLE, ETX
// where the sum is the 16-bit sum of the body bytes (the id is not covered).
// On the wire every 0x10 between the leading DLE and the trailing DLE ETX is
// written twice, so inside a frame a single DLE is followed by ETX (end) or
// by another DLE (one data byte 0x10).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KOLP {

const std::uint8_t kDLE = 0x10;
const std::uint8_t kETX = 0x03;

// The longest packet held in memory. A packet that grows past it while being
// assembled (a lost DLE ETX, line noise) is dropped and reception starts
// again at the next DLE; the longest packet the receivers send is well below.
const std::size_t kMaxPacketSize = 512;
// Received bytes held before assembly at most; a reader that falls this far
// behind drops what comes on (logged), so a stalled reader never eats the
// memory.
const std::size_t kMaxPendingBytes = 65536;

// A data byte of a report, 0 where the report is too short to hold it: the
// last four bytes of a report are its sum and DLE ETX, never data.
inline std::uint8_t DataByte(const std::vector<std::uint8_t>& packet, std::size_t index)
{
    return index + 4 < packet.size() ? packet[index] : 0;
}
// The end of a report's data (its sum follows).
inline std::size_t DataEnd(const std::vector<std::uint8_t>& packet)
{
    return packet.size() >= 4 ? packet.size() - 4 : 0;
}

// 16-bit sum of bytes 2 .. size-5; 0 for a packet without body.
std::uint16_t BodySum(const std::uint8_t* packet, std::size_t size);
// Writes the sum into bytes size-4 (high) and size-3 (low); nothing for a
// packet shorter than 6 bytes.
void InsertChecksum(std::uint8_t* packet, std::size_t size);
// The checksum test of a complete packet. Fewer than 4 bytes (no room for a
// sum) is invalid. Never reads outside the packet.
bool IsChecksumValid(const std::uint8_t* packet, std::size_t size);

// DCX frames carried in packet 0x1A. The receiver hands the body of a 0x1A
// packet on to its DCX interface and answers in the same form; neither
// direction carries a KOLP sum. In memory:
//     DLE, 0x1A, 0x02, 0x01, frame size, STX, status, 0x77, length,
//     data (length bytes), frame sum, ETX, DLE, ETX
// The frame sum is the low 8 bits of status + type + length + data. The
// frame starts at byte 5, its data at byte 9. Bytes 3 and 4 are passed on
// as they are and not checked in a reply.
const std::uint8_t kDCXPacketId = 0x1A;
const std::uint8_t kDCXSubId = 0x02;
const std::size_t kDCXFrameAt = 5;
const std::size_t kDCXDataAt = kDCXFrameAt + 4;
const std::uint8_t kDCXSTX = 0x02;
const std::uint8_t kDCXETX = 0x03;
const std::uint8_t kDCXFrameType = 0x77;

// The DCX frame of a complete 0x1A/0x02 packet: true when it is well formed
// (STX, any status, type 0x77, a length whose data, sum and ETX end before
// the packet's closing DLE ETX, the frame sum matching, ETX), with the
// position and the length of its data. Never reads outside the packet.
bool FindDCXFrame(const std::uint8_t* packet, std::size_t size, std::size_t& dataAt, std::size_t& dataLength);

// The test a report must pass before a search takes it: a 0x1A/0x02 reply
// its DCX frame (it has no KOLP sum), every other report its KOLP checksum.
bool IsReportIntact(const std::uint8_t* packet, std::size_t size);

// Builds DLE, id, body, sum, DLE, ETX into out (replacing its contents).
void MakePacket(std::uint8_t id, const std::uint8_t* body, std::size_t bodySize, std::vector<std::uint8_t>& out);

// The wire frame of an in-memory packet: DLE, bytes 1 .. size-3 with every
// 0x10 doubled, DLE, ETX; a packet without checksum (DLE, id, body, DLE,
// ETX) is framed the same way. False (out emptied) for a packet shorter than 4
// bytes or longer than kMaxPacketSize.
bool Frame(const std::uint8_t* packet, std::size_t size, std::vector<std::uint8_t>& out);

// The 13-byte key packet for a remote-screen key code (the receiver's
// numbering: 0 enter, 1 up, 2 down, 3 right, 4 escape, 8 left).
void MakeRemoteKeyPacket(int code, std::vector<std::uint8_t>& out);
// The 8-byte refresh packet.
void MakeRemoteRefreshPacket(std::vector<std::uint8_t>& out);

// A remote-screen line report read out of a complete packet.
struct SScreenLineFields
{
    char m_Text[17] = {};
    int m_LineNumber = 0;
    int m_CursorColumn = 0;
    int m_CursorRow = 0;
    bool m_Blink = false;
};
// False for a packet of fewer than 26 bytes.
bool ParseScreenLine(const std::vector<std::uint8_t>& packet, SScreenLineFields& line);

// The packet log: a size line, then one line per 15 bytes with an upper-case
// hex column and, where a printable run shows, a text column.
std::vector<std::string> FormatPacketLog(const std::uint8_t* bytes, std::size_t size, const char* label);

// Cuts packets out of the received byte stream. Not locked: the owner guards
// it (the processing thread holds its receive mutex around every call).
class CPacketAssembler
{
public:
    // Appends the bytes to the receive buffer. What does not fit below
    // kMaxPendingBytes is dropped; returns the number dropped (0 normally).
    std::size_t Append(const std::uint8_t* bytes, std::size_t count);
    // Consumes buffered bytes into the current packet; true when the current
    // packet is complete (ends in DLE ETX). A call after a complete packet
    // starts the next one.
    bool Assemble();

    const std::vector<std::uint8_t>& Packet() const { return m_packet; }
    bool IsComplete() const { return m_complete; }
    void ClearPacket();
    // Empties both the receive buffer and the current packet.
    void Clear();

    std::size_t PendingCount() const { return m_receive.size() - m_head; }
    // Hands the unconsumed bytes over (the receive buffer is left empty).
    void TakePending(std::vector<std::uint8_t>& out);
    // Copies the unconsumed bytes without consuming them.
    void CopyPending(std::vector<std::uint8_t>& out) const;
    const std::uint8_t* PendingData() const { return m_receive.data() + m_head; }
    // Drops the first count unconsumed bytes.
    void Consume(std::size_t count);

    // Packets dropped for growing past kMaxPacketSize, and bytes dropped
    // because the receive buffer was full (diagnostics and tests).
    std::size_t OverlongCount() const { return m_overlong; }
    std::size_t OverrunBytes() const { return m_overrun; }

private:
    void Compact();

    std::vector<std::uint8_t> m_receive;
    std::size_t m_head = 0; // first unconsumed byte of m_receive
    std::vector<std::uint8_t> m_packet;
    bool m_dlePending = false;
    bool m_complete = false;
    std::size_t m_overlong = 0;
    std::size_t m_overrun = 0;
};

} // namespace KOLP

#endif
