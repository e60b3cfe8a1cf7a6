#include "core/Receiver/DCXPacket.h"

#include "utilities/ProgramLog.h"

#include <algorithm>
#include <cstring>

CDCXPacket::CDCXPacket(int size, const std::uint8_t* bytes)
    : m_size(std::max(size, 0))
{
    m_pBytes = new std::uint8_t[m_size > 0 ? m_size : 1]();
    if (bytes != nullptr && m_size > 0)
        std::memcpy(m_pBytes, bytes, static_cast<std::size_t>(m_size));
}

CDCXPacket::CDCXPacket(int dataLength)
{
    dataLength = std::clamp(dataLength, 0, kMaxDataLength);
    m_size = dataLength + 6;
    m_pBytes = new std::uint8_t[m_size]();
    m_pBytes[0] = kSTX;
    m_pBytes[3] = static_cast<std::uint8_t>(dataLength);
    m_pBytes[m_size - 1] = kETX;
}

CDCXPacket::~CDCXPacket()
{
    delete[] m_pBytes;
}

void CDCXPacket::SetLength()
{
    if (m_size >= 6)
        m_pBytes[3] = static_cast<std::uint8_t>(m_size - 6);
}

std::uint8_t CDCXPacket::ComputeChecksum() const
{
    unsigned sum = 0;
    for (int i = 1; i <= m_size - 3; ++i)
        sum += m_pBytes[i];
    return static_cast<std::uint8_t>(sum & 0xff);
}

void CDCXPacket::SetChecksum()
{
    if (m_size >= 6)
        m_pBytes[m_size - 2] = ComputeChecksum();
}

bool CDCXPacket::IsChecksumValid() const
{
    return m_size >= 6 && m_pBytes[m_size - 2] == ComputeChecksum();
}

int CDCXPacket::GetType() const
{
    return m_size > 2 ? m_pBytes[2] : -1;
}

int CDCXPacket::PayloadOffset() const
{
    const int type = GetType();
    return (type == 0x40 || type == 0x64 || type == 0x67) ? 7 : 4;
}

const std::uint8_t* CDCXPacket::GetData() const
{
    return GetDataLength() > 0 ? m_pBytes + PayloadOffset() : nullptr;
}

int CDCXPacket::GetDataLength() const
{
    // The payload ends before the checksum and ETX.
    return std::max(0, m_size - 2 - PayloadOffset());
}

void CDCXFramer::Reset()
{
    m_count = 0;
    m_expected = -1;
}

void CDCXFramer::Fail(EError error, const char* message)
{
    ++m_errors;
    m_lastError = error;
    CProgramLog::Log(eLogError, "%s", message);
    Reset();
}

void CDCXFramer::ReceiveData(const char* data, int count)
{
    ReceiveBytes(reinterpret_cast<const std::uint8_t*>(data), count);
}

void CDCXFramer::ReceiveBytes(const std::uint8_t* data, int count)
{
    if (data == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = data[i];
        if (m_count == 0) {
            if (b == CDCXPacket::kSTX) {
                m_buffer[0] = b;
                m_count = 1;
            } else if (b == CDCXPacket::kACK || b == CDCXPacket::kNAK) {
                // A NAK is the receiver's refusal of the command it answers,
                // and the listener is told so (flag 0). Taken as an ACK, a
                // refused application file would move the link on to 115200
                // bit/s with the receiver's ports and outputs unset, or a
                // refused port command would leave the receiver on its old
                // rate: either way the line falls silent, the link restarts
                // from its serial break after 5 s and the same refusal comes
                // back, for ever and with no word to the driver. As a
                // refusal, the step is sent again a bounded number of times
                // and then the driver is told the configuration failed.
                if (m_pListener != nullptr)
                    m_pListener->OnDCXAcknowledge(b == CDCXPacket::kACK ? 1 : 0, this);
            }
            continue;
        }
        if (m_count > 255) {
            Fail(eOverflow, "Velcomm packet overflow!");
            continue;
        }
        m_buffer[m_count++] = b;
        if (m_expected < 0 && m_count > 3)
            m_expected = m_buffer[3] + 6;
        if (m_count == m_expected && b == CDCXPacket::kETX) {
            const CDCXPacket packet(m_count, m_buffer);
            if (packet.IsChecksumValid()) {
                ++m_packets;
                if (m_pListener != nullptr)
                    m_pListener->OnDCXPacket(packet, this);
            } else {
                ++m_errors;
                m_lastError = eBadChecksum;
                CProgramLog::Log(eLogError, "Bad Velcomm packet checksum!");
            }
            Reset();
        } else if (m_expected >= 0 && m_count >= m_expected) {
            Fail(eBadLength, "Bad Velcomm packet length!");
        }
    }
}
