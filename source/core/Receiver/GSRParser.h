#ifndef CORE_RECEIVER_GSRPARSER_H
#define CORE_RECEIVER_GSRPARSER_H

// GSR records: the fixes of the levelling receiver, carried in DCX packets of
// type 0x40. Each record is type (1 byte), length L (1 byte), L bytes of
// data, multi-byte values most significant byte first.

#include "core/Receiver/DCXPacket.h"

#include <QDateTime>

#include <cstdint>

class CGSRParser;

class CGSRRecord
{
public:
    enum {
        ePositionTime = 1,
        eLatLongHeight = 2,
        eVelocity = 8,
        eDOP = 9,
        ePositionSigma = 12,
        eUTCTime = 16,
        eLevel = 28
    };
    // GPS minus UTC when the receiver has not told its own offset.
    static constexpr int kDefaultUTCOffset = 18;

    // A copy of length bytes (a negative length counts as 0).
    CGSRRecord(int type, int length, const std::uint8_t* bytes);
    CGSRRecord(const CGSRRecord& other);
    CGSRRecord& operator=(const CGSRRecord&) = delete;
    virtual ~CGSRRecord();

    int GetType() const { return m_type; }
    int GetLength() const { return m_length; }
    const std::uint8_t* GetBytes() const { return m_pBytes; }

    // The accessors read inside the record only; a field the record is too
    // short to hold reads as 0.
    double GetLatitude() const;
    double GetLongitude() const;
    double GetHeight() const;
    bool IsVelocityValid() const;
    float GetSpeedKmh() const;
    float GetHeading() const;
    float GetPDOP() const;
    float GetHDOP() const;
    float GetVDOP() const;
    float GetSigmaUp() const;
    int GetSatelliteCount() const;
    // UTC: the GPS time less the GPS-UTC offset (SetUTCOffset).
    QDateTime GetGPSDateTime() const;
    int GetQualityCode() const;
    int GetPercent() const;

    // Seconds GPS time is ahead of UTC; the parser sets the receiver's own.
    void SetUTCOffset(int seconds) { m_utcOffset = seconds; }
    int GetUTCOffset() const { return m_utcOffset; }

    static double ReadBigEndianDouble(const std::uint8_t* bytes);
    static std::uint32_t GetBigEndianUInt32(const std::uint8_t* bytes);
    static float ReadBigEndianFloat(const std::uint8_t* bytes);

private:
    bool Has(int offset, int width) const { return offset >= 0 && offset + width <= m_length; }
    float FloatAt(int offset) const;
    double DoubleAt(int offset) const;

    int m_type;
    int m_length;
    std::uint8_t* m_pBytes;
    int m_utcOffset = kDefaultUTCOffset;
};

// One subclass per record type taken, each with its fixed type and length.
#define PELVAN_GSR_RECORD(Name, Type, Length)                                     \
    class Name : public CGSRRecord                                                \
    {                                                                             \
    public:                                                                       \
        static constexpr int kType = Type;                                            \
        static constexpr int kLength = Length;                                        \
        explicit Name(const std::uint8_t* bytes) : CGSRRecord(Type, Length, bytes) {} \
    };
PELVAN_GSR_RECORD(CGSRPositionTimeRecord, 1, 10)
PELVAN_GSR_RECORD(CGSRLatLongHeightRecord, 2, 24)
PELVAN_GSR_RECORD(CGSRVelocityRecord, 8, 13)
PELVAN_GSR_RECORD(CGSRDOPRecord, 9, 16)
PELVAN_GSR_RECORD(CGSRSigmaRecord, 12, 38)
PELVAN_GSR_RECORD(CGSRLevelRecord, 28, 18)
#undef PELVAN_GSR_RECORD

class IGSRRecordListener
{
public:
    virtual ~IGSRRecordListener() = default;
    virtual void OnGSRRecord(const CGSRRecord& record, CGSRParser* parser) = 0;
};

class CGSRParser : public IDCXPacketListener
{
public:
    CGSRParser() = default;
    explicit CGSRParser(IGSRRecordListener* listener) : m_pListener(listener) {}

    void SetListener(IGSRRecordListener* listener) { m_pListener = listener; }

    void OnDCXPacket(const CDCXPacket& packet, CDCXFramer* framer) override;
    void OnDCXAcknowledge(int flag, CDCXFramer* framer) override;

    // Parses a GSR payload (the records after the page header).
    void ParsePayload(const std::uint8_t* data, int length);

    // The GPS-UTC offset last reported by the receiver (a valid type-16
    // record), else the default.
    int GetUTCOffset() const { return m_utcOffset; }

private:
    IGSRRecordListener* m_pListener = nullptr;
    int m_utcOffset = CGSRRecord::kDefaultUTCOffset;
};

#endif
