/*
 * Holds a sentence as its own copy of the bytes and filters a port's stream for GGA sentences. The
 * framer delivers candidate texts to OnSentence(), which checks the shape, then the listener, then
 * the checksum, so that a packet is copied only when somebody wants it.
 */
#include "core/Receiver/NMEAPacket.h"

#include "core/Receiver/NMEASentenceParser.h"
#include "utilities/ProgramLog.h"

#include <cstring>

CNMEAPacket::CNMEAPacket(int count, const char* bytes)
{
    if (bytes && count > 0)
        m_bytes.assign(bytes, bytes + count);
}

bool CNMEAPacket::IsChecksumValid() const
{
    return NMEA::ChecksumMatches(m_bytes.data(), GetCount());
}

// Only ',' ends a field, so the last one keeps its checksum: in "$GPGGA,12,,N*00" field 2 is empty
// and field 3 is "N*00". An empty field and a missing one both return 0.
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
    m_framer.Feed(
        data, count, [this](const char* text, int length, int) { OnSentence(text, length); }, [] {});
}

void CNMEAGGAFramer::OnSentence(const char* text, int length)
{
    // Nine is "$GPGGA" plus '*' and two digits; testing it first keeps both reads below inside the
    // text.
    if (length < 9 || text[length - 3] != '*' || std::memcmp(text, "$GPGGA", 6) != 0)
        return;
    // Loaded once, so the null test and the call use the same pointer even if SetListener() runs
    // in between.
    INMEASentenceListener* const listener = m_pListener.load();
    if (listener == nullptr)
        return;
    const CNMEAPacket packet(length, text);
    if (packet.IsChecksumValid()) {
        listener->OnNMEASentence(packet);
        return;
    }
    // The count before the increment decides: 0 logs "1 so far", and the next line comes at the
    // 101st bad checksum.
    if (m_badChecksums++ % kBadChecksumLogEvery == 0)
        CProgramLog::Log(eLogWarning, "Bad NMEAPacket: checksum invalid (%d so far)", m_badChecksums);
}
