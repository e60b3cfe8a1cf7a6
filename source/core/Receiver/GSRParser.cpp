/*
 * Decodes the records packed into a type 0x40 packet and hands them one by one to a listener.
 * OnDCXPacket filters the packets and ParsePayload walks them twice: first for the UTC offset,
 * then to build a record from each known body and pass it on. Each record owns a copy of its bytes
 * and decodes a field when its getter is called. The offset lives in the parser, so it also serves
 * later packets that bring none.
 */
#include "core/Receiver/GSRParser.h"

#include <cstdio>
#include <cstring>

namespace {
const double kDegreesPerRadian = 57.29577951308232;
const long long kGPSEpoch = 315964800; // 1980-01-06 00:00 UTC in Unix seconds
}

// A negative length becomes 0, and at least one zeroed byte is allocated, so the pointer is never
// null. With null bytes the record keeps its length and reads as zeros.
CGSRRecord::CGSRRecord(int type, int length, const std::uint8_t* bytes)
    : m_type(type), m_length(length > 0 ? length : 0)
{
    m_pBytes = new std::uint8_t[m_length > 0 ? m_length : 1]();
    if (bytes != nullptr && m_length > 0)
        std::memcpy(m_pBytes, bytes, static_cast<std::size_t>(m_length));
}

// Delegating makes a separate copy of the bytes, so each record deletes its own. The UTC offset is
// not a constructor argument and must be copied here.
CGSRRecord::CGSRRecord(const CGSRRecord& other)
    : CGSRRecord(other.m_type, other.m_length, other.m_pBytes)
{
    m_utcOffset = other.m_utcOffset;
}

CGSRRecord::~CGSRRecord()
{
    delete[] m_pBytes;
}

// The caller must make sure that four bytes are there. Each byte is widened before the shift,
// since a plain byte of 0x80 or more shifted by 24 would reach the sign bit of an int. 00 00 01 02
// gives 258.
std::uint32_t CGSRRecord::GetBigEndianUInt32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
           | std::uint32_t(bytes[3]);
}

float CGSRRecord::ReadBigEndianFloat(const std::uint8_t* bytes)
{
    const std::uint32_t bits = GetBigEndianUInt32(bytes);
    float value;
    // Copies the bit pattern rather than converting the number: 3F 80 00 00 becomes 1.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double CGSRRecord::ReadBigEndianDouble(const std::uint8_t* bytes)
{
    const std::uint64_t bits = (std::uint64_t(GetBigEndianUInt32(bytes)) << 32) | GetBigEndianUInt32(bytes + 4);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A field beyond the record's end reads as 0, which a caller cannot tell from a real zero.
float CGSRRecord::FloatAt(int offset) const
{
    return Has(offset, 4) ? ReadBigEndianFloat(m_pBytes + offset) : 0.0f;
}

double CGSRRecord::DoubleAt(int offset) const
{
    return Has(offset, 8) ? ReadBigEndianDouble(m_pBytes + offset) : 0.0;
}

// The getters do not check the record's type, and offsets overlap between types: byte 0 starts the
// latitude here, but the flags in IsVelocityValid and the PDOP in GetPDOP. Call just those that
// belong to the record at hand.
double CGSRRecord::GetLatitude() const { return DoubleAt(0) * kDegreesPerRadian; }
double CGSRRecord::GetLongitude() const { return DoubleAt(8) * kDegreesPerRadian; }
double CGSRRecord::GetHeight() const { return DoubleAt(16); }
bool CGSRRecord::IsVelocityValid() const { return Has(0, 1) && (m_pBytes[0] & 1) != 0; }
float CGSRRecord::GetSpeedKmh() const { return FloatAt(1) * 3.6f; }
float CGSRRecord::GetHeading() const { return FloatAt(5); }
float CGSRRecord::GetPDOP() const { return FloatAt(0); }
float CGSRRecord::GetHDOP() const { return FloatAt(4); }
float CGSRRecord::GetVDOP() const { return FloatAt(8); }
float CGSRRecord::GetSigmaUp() const { return FloatAt(16); }
int CGSRRecord::GetSatelliteCount() const { return Has(6, 1) ? m_pBytes[6] : 0; }
// Scales 0 to 255 onto 0 to 100, multiplying first because the integer division cuts off: 128
// gives 12800 / 255 = 50.
int CGSRRecord::GetPercent() const { return Has(6, 1) ? m_pBytes[6] * 100 / 255 : 0; }

QDateTime CGSRRecord::GetGPSDateTime() const
{
    if (!Has(0, 6))
        return QDateTime();
    const std::uint32_t towMs = GetBigEndianUInt32(m_pBytes);
    const int week = (m_pBytes[4] << 8) | m_pBytes[5];
    // The cast keeps the product out of 32-bit range, which it would leave from week 3551 on. Week
    // 2, 1500 ms and an offset of 18 give 1209600 + 315964800 + 1 - 18 = 317174383 s; the
    // remaining 500 ms are added below.
    const long long seconds = static_cast<long long>(week) * 604800 + kGPSEpoch + towMs / 1000 - m_utcOffset;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + towMs % 1000, Qt::UTC);
}

int CGSRRecord::GetQualityCode() const
{
    // Having byte 8 implies having byte 7, whose lowest bit must be set for any code but 0.
    if (!Has(8, 1) || (m_pBytes[7] & 1) == 0)
        return 0;
    // Only the low three bits choose: 0x0B & 7 = 3 gives 6. The values 2, 5 and 6 fall to the
    // default.
    switch (m_pBytes[8] & 7) {
    case 0: return 11;
    case 1:
    case 4: return 5;
    case 3: return 6;
    case 7: return 2;
    default: return 0;
    }
}

void CGSRParser::OnDCXAcknowledge(int, CDCXFramer*)
{
}

void CGSRParser::OnDCXPacket(const CDCXPacket& packet, CDCXFramer*)
{
    // Without a listener the packet is not parsed at all, so its UTC offset is not taken over
    // either.
    if (m_pListener == nullptr || packet.GetType() != 0x40) {
        std::fprintf(stderr, "Non GSR packet received: %d\n", packet.GetType());
        return;
    }
    ParsePayload(packet.GetData(), packet.GetDataLength());
}

void CGSRParser::ParsePayload(const std::uint8_t* data, int length)
{
    if (data == nullptr || length <= 0)
        return;
    // The receiver's GPS-UTC offset (time record, flag bit 1 = offset valid)
    // applies to the position time of the same packet wherever it stands.
    for (int pos = 0; pos + 2 <= length;) {
        const int type = data[pos];
        const int len = data[pos + 1];
        // Ends the search silently; the second pass meets the same record and reports it.
        if (pos + 2 + len > length)
            break;
        // The flags are the ninth body byte, hence the length of at least 9. The 16-bit cast keeps
        // the sign: FF FF is -1.
        if (type == CGSRRecord::eUTCTime && len >= 9 && (data[pos + 2 + 8] & 2) != 0)
            m_utcOffset = static_cast<std::int16_t>((data[pos + 2 + 6] << 8) | data[pos + 2 + 7]);
        pos += 2 + len;
    }

    bool accepted = false;
    int pos = 0;
    while (pos < length) {
        if (pos + 2 > length) {
            std::fprintf(stderr, "GSR record header cut short at %d of %d\n", pos, length);
            return;
        }
        const int type = data[pos];
        const int len = data[pos + 1];
        const std::uint8_t* body = data + pos + 2;
        // Checked before the body is touched, as the length byte can claim up to 255 bytes.
        if (pos + 2 + len > length) {
            std::fprintf(stderr, "GSR record %d runs past the packet (len=%d, %d left)\n", type, len,
                         length - pos - 2);
            return;
        }
        // The offset is set before the call so that the listener can ask for the date and time at
        // once. The record is a temporary that ends with the call; a listener that needs it longer
        // must copy it.
        auto hand = [&](CGSRRecord&& record) {
            accepted = true;
            record.SetUTCOffset(m_utcOffset);
            if (m_pListener != nullptr)
                m_pListener->OnGSRRecord(record, this);
        };
        switch (type) {
        // The record constructors get no length, so the exact match here is what keeps them within
        // the body.
        case CGSRPositionTimeRecord::kType:
            if (len == CGSRPositionTimeRecord::kLength)
                hand(CGSRPositionTimeRecord(body));
            break;
        case CGSRLatLongHeightRecord::kType:
            if (len == CGSRLatLongHeightRecord::kLength)
                hand(CGSRLatLongHeightRecord(body));
            break;
        case CGSRVelocityRecord::kType:
            if (len == CGSRVelocityRecord::kLength)
                hand(CGSRVelocityRecord(body));
            break;
        case CGSRDOPRecord::kType:
            if (len == CGSRDOPRecord::kLength)
                hand(CGSRDOPRecord(body));
            break;
        case CGSRSigmaRecord::kType:
            if (len == CGSRSigmaRecord::kLength)
                hand(CGSRSigmaRecord(body));
            break;
        case CGSRLevelRecord::kType:
            if (len == CGSRLevelRecord::kLength)
                hand(CGSRLevelRecord(body));
            break;
        // Its offset was already taken in the first pass, so nothing is handed on.
        case CGSRRecord::eUTCTime:
            accepted = true;
            break;
        // An unknown type is skipped by its own length, and the records after it are still read.
        default:
            std::fprintf(stderr, "Unknown GSR sub type: %d\n", type);
            accepted = true;
            break;
        }
        if (!accepted) {
            std::fprintf(stderr, "Invalid GSR sub type: %d (len=%d)\n", type, len);
            return;
        }
        pos += 2 + len;
    }
}
