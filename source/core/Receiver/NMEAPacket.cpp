#include "NMEAPacket.h"

#include "NMEASentenceParser.h"

#include <cstdio>
#include <cstring>

namespace {
int Hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

CNMEAPacket::CNMEAPacket(int count, const char* bytes)
{
    if (bytes && count > 0)
        m_bytes.assign(bytes, bytes + count);
}

bool CNMEAPacket::IsChecksumValid() const
{
    const int count = GetCount();
    if (count < 4)
        return false;
    const int high = Hex(m_bytes[count - 2]);
    const int low = Hex(m_bytes[count - 1]);
    if (high < 0 || low < 0)
        return false;
    unsigned sum = 0;
    for (int i = 1; i < count - 3; ++i)
        sum ^= static_cast<unsigned char>(m_bytes[i]);
    return static_cast<int>(sum) == high * 16 + low;
}

int CNMEAPacket::GetField(int index, char* buffer, int bufferSize) const
{
    if (!buffer || bufferSize <= 0)
        return 0;
    buffer[0] = '\0';
    const int count = GetCount();
    int at = 0;
    for (int field = 0; field < index; ++field) {
        while (at < count && m_bytes[at] != ',')
            ++at;
        if (at >= count)
            return 0; // beyond the last field
        ++at;
    }
    int length = 0;
    while (at + length < count && m_bytes[at + length] != ',')
        ++length;
    if (length > bufferSize - 1)
        length = bufferSize - 1;
    if (length > 0)
        std::memcpy(buffer, m_bytes.data() + at, static_cast<size_t>(length));
    buffer[length] = '\0';
    return length;
}

float CNMEAPacket::GetFieldAsFloat(int index) const
{
    char buffer[256];
    GetField(index, buffer, sizeof buffer);
    return CNMEASentenceParser::ToFloat(CNMEASentenceParser::ReadNumber(buffer));
}

void CNMEAGGAFramer::ReceiveData(const char* data, int count)
{
    if (!data)
        return;
    for (int i = 0; i < count; ++i) {
        const char c = data[i];
        if (m_count > kBufferSize - 1)
            m_count = 0;
        if (m_count == 0) {
            if (c == '$')
                m_buffer[m_count++] = c;
            continue;
        }
        m_buffer[m_count++] = c;
        if (m_count > 5 && m_buffer[m_count - 5] == '*' && m_buffer[m_count - 2] == '\r' &&
            m_buffer[m_count - 1] == '\n') {
            if (m_count >= 6 && std::memcmp(m_buffer, "$GPGGA", 6) == 0) {
                const CNMEAPacket packet(m_count - 2, m_buffer);
                if (m_pListener) {
                    if (packet.IsChecksumValid())
                        m_pListener->OnNMEASentence(packet);
                    else
                        std::fputs("Bad NMEAPacket: checksum invalid\n", stderr);
                }
            }
            m_count = 0;
        }
    }
}
