#include "libs/records/KOLPPacket.h"

#include "libs/records/RecordLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace KOLP {

std::uint16_t BodySum(const std::uint8_t* packet, std::size_t size)
{
    unsigned sum = 0;
    if (size >= 6) {
        for (std::size_t i = 2; i + 4 < size; ++i)
            sum += packet[i];
    }
    return static_cast<std::uint16_t>(sum & 0xffff);
}

void InsertChecksum(std::uint8_t* packet, std::size_t size)
{
    if (size < 6)
        return;
    const std::uint16_t sum = BodySum(packet, size);
    packet[size - 4] = static_cast<std::uint8_t>(sum >> 8);
    packet[size - 3] = static_cast<std::uint8_t>(sum & 0xff);
}

bool IsChecksumValid(const std::uint8_t* packet, std::size_t size)
{
    if (packet == nullptr || size < 4)
        return false;
    const std::uint16_t sum = BodySum(packet, size);
    return packet[size - 4] == (sum >> 8) && packet[size - 3] == (sum & 0xff);
}

bool FindDCXFrame(const std::uint8_t* packet, std::size_t size, std::size_t& dataAt, std::size_t& dataLength)
{
    dataAt = 0;
    dataLength = 0;
    // STX, status, type, length, sum, ETX at the least, then DLE ETX.
    if (packet == nullptr || size < kDCXFrameAt + 6 + 2)
        return false;
    if (packet[1] != kDCXPacketId || packet[2] != kDCXSubId)
        return false;
    if (packet[kDCXFrameAt] != kDCXSTX || packet[kDCXFrameAt + 2] != kDCXFrameType)
        return false;
    const std::size_t length = packet[kDCXFrameAt + 3];
    const std::size_t sumAt = kDCXDataAt + length;
    // The frame's ETX must lie before the packet's own DLE ETX.
    if (sumAt + 1 + 2 >= size)
        return false;
    unsigned sum = 0;
    for (std::size_t i = kDCXFrameAt + 1; i < sumAt; ++i)
        sum += packet[i];
    if (packet[sumAt] != static_cast<std::uint8_t>(sum & 0xff) || packet[sumAt + 1] != kDCXETX)
        return false;
    dataAt = kDCXDataAt;
    dataLength = length;
    return true;
}

bool IsReportIntact(const std::uint8_t* packet, std::size_t size)
{
    if (packet == nullptr || size < 4)
        return false;
    if (packet[1] == kDCXPacketId && packet[2] == kDCXSubId) {
        std::size_t dataAt = 0;
        std::size_t dataLength = 0;
        return FindDCXFrame(packet, size, dataAt, dataLength);
    }
    return IsChecksumValid(packet, size);
}

void MakePacket(std::uint8_t id, const std::uint8_t* body, std::size_t bodySize, std::vector<std::uint8_t>& out)
{
    out.resize(bodySize + 6);
    out[0] = kDLE;
    out[1] = id;
    if (bodySize > 0)
        std::memcpy(out.data() + 2, body, bodySize);
    out[bodySize + 4] = kDLE;
    out[bodySize + 5] = kETX;
    InsertChecksum(out.data(), out.size());
}

bool Frame(const std::uint8_t* packet, std::size_t size, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (packet == nullptr || size < 4 || size > kMaxPacketSize)
        return false;
    out.reserve(2 * size);
    out.push_back(kDLE);
    for (std::size_t i = 1; i + 2 < size; ++i) {
        out.push_back(packet[i]);
        if (packet[i] == kDLE)
            out.push_back(kDLE);
    }
    out.push_back(kDLE);
    out.push_back(kETX);
    return true;
}

void MakeRemoteKeyPacket(int code, std::vector<std::uint8_t>& out)
{
    const std::uint8_t body[7] = {0x8C, 0x00, static_cast<std::uint8_t>(code), 0, 0, 0, 0};
    MakePacket(0x8E, body, sizeof body, out);
}

void MakeRemoteRefreshPacket(std::vector<std::uint8_t>& out)
{
    const std::uint8_t body[2] = {0x8C, 0x01};
    MakePacket(0x8E, body, sizeof body, out);
}

bool ParseScreenLine(const std::vector<std::uint8_t>& packet, SScreenLineFields& line)
{
    if (packet.size() < 26)
        return false;
    std::memcpy(line.m_Text, packet.data() + 8, 16);
    line.m_Text[16] = '\0';
    line.m_LineNumber = packet[7];
    line.m_CursorColumn = packet[4];
    line.m_CursorRow = packet[5];
    line.m_Blink = packet[6] == 1 || packet[6] == 3;
    return true;
}

namespace {
bool Printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7e; }
}

std::vector<std::string> FormatPacketLog(const std::uint8_t* bytes, std::size_t size, const char* label)
{
    std::vector<std::string> lines;
    const std::string name = label ? label : "";
    if (bytes == nullptr || size == 0) {
        lines.push_back(name + " is an empty packet");
        return lines;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " size %d ", static_cast<int>(size));
    lines.push_back(name + buffer);

    static const char kHex[] = "0123456789ABCDEF";
    bool inRun = false;
    std::string hex;
    std::string text;
    bool shown = false;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        if (!Printable(b)) {
            inRun = false;
        } else if (!inRun && i + 3 < size && Printable(bytes[i + 1]) && Printable(bytes[i + 2])
                   && !(b == bytes[i + 1] && b == bytes[i + 2])) {
            inRun = true;
        }
        hex += kHex[b >> 4];
        hex += kHex[b & 0x0f];
        hex += ' ';
        text += inRun ? static_cast<char>(b) : '.';
        shown = shown || inRun;
        const bool lineEnd = (i % 15) == 14 || i + 1 == size;
        if (lineEnd) {
            if (shown) {
                while (hex.size() < 45)
                    hex += "   ";
                lines.push_back(name + " " + hex + " " + text);
            } else {
                lines.push_back(name + " " + hex);
            }
            hex.clear();
            text.clear();
            shown = false;
        }
    }
    return lines;
}

std::size_t CPacketAssembler::Append(const std::uint8_t* bytes, std::size_t count)
{
    if (bytes == nullptr || count == 0)
        return 0;
    const std::size_t pending = PendingCount();
    const std::size_t room = pending >= kMaxPendingBytes ? 0 : kMaxPendingBytes - pending;
    const std::size_t taken = std::min(room, count);
    if (taken < count) {
        if (m_overrun == 0)
            Records::Log(3, "KOLP receive buffer full (%d bytes): dropping received data",
                         static_cast<int>(kMaxPendingBytes));
        m_overrun += count - taken;
    }
    m_receive.insert(m_receive.end(), bytes, bytes + taken);
    return count - taken;
}

void CPacketAssembler::ClearPacket()
{
    m_packet.clear();
    m_dlePending = false;
    m_complete = false;
}

void CPacketAssembler::Clear()
{
    m_receive.clear();
    m_head = 0;
    ClearPacket();
}

void CPacketAssembler::TakePending(std::vector<std::uint8_t>& out)
{
    out.assign(m_receive.begin() + static_cast<std::ptrdiff_t>(m_head), m_receive.end());
    m_receive.clear();
    m_head = 0;
}

void CPacketAssembler::CopyPending(std::vector<std::uint8_t>& out) const
{
    out.assign(m_receive.begin() + static_cast<std::ptrdiff_t>(m_head), m_receive.end());
}

void CPacketAssembler::Consume(std::size_t count)
{
    m_head += std::min(count, PendingCount());
    Compact();
}

void CPacketAssembler::Compact()
{
    if (m_head >= m_receive.size()) {
        m_receive.clear();
        m_head = 0;
    } else if (m_head > 4096 && m_head * 2 > m_receive.size()) {
        m_receive.erase(m_receive.begin(), m_receive.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
}

bool CPacketAssembler::Assemble()
{
    std::size_t i = m_head;
    const std::size_t end = m_receive.size();
    const std::uint8_t* data = m_receive.data();
    if (m_complete || m_packet.empty()) {
        ClearPacket();
        while (i < end && data[i] != kDLE)
            ++i;
        if (i == end) {
            m_head = i;
            Compact();
            return false;
        }
        m_packet.push_back(kDLE);
        ++i;
    }
    while (!m_complete && i < end) {
        const std::uint8_t b = data[i++];
        if (m_dlePending && b == kETX) {
            m_packet.push_back(b);
            m_complete = true;
        } else if (m_dlePending && b == kDLE) {
            m_dlePending = false;
        } else if (b == kDLE) {
            m_packet.push_back(b);
            m_dlePending = true;
        } else {
            m_packet.push_back(b);
            m_dlePending = false;
        }
        if (!m_complete && m_packet.size() >= kMaxPacketSize) {
            // No DLE ETX within the longest packet: drop it and start again
            // at the next DLE.
            ++m_overlong;
            Records::Log(3, "KOLP packet 0x%02X longer than %d bytes dropped", m_packet[1],
                         static_cast<int>(kMaxPacketSize));
            ClearPacket();
            while (i < end && data[i] != kDLE)
                ++i;
            if (i == end)
                break;
            m_packet.push_back(kDLE);
            ++i;
        }
    }
    m_head = i;
    Compact();
    return m_complete;
}

} // namespace KOLP
