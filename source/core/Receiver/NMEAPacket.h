#ifndef CORE_RECEIVER_NMEAPACKET_H
#define CORE_RECEIVER_NMEAPACKET_H

// One NMEA sentence as bytes ('$' to the two checksum digits, no CR LF) and
// the port data receiver that picks the checksum-valid GGA sentences out of
// a byte stream that also carries other traffic.

#include "PortThread.h"

#include <vector>

class CNMEAPacket
{
public:
    CNMEAPacket(int count, const char* bytes);

    int GetCount() const { return static_cast<int>(m_bytes.size()); }
    const char* GetBytes() const { return m_bytes.data(); }

    // The two characters after the '*', read as hex, equal the XOR of the
    // bytes between '$' and '*'.
    bool IsChecksumValid() const;
    // Copies field index (field 0 starts with '$') into the buffer, cut to
    // fit and always terminated; an index beyond the last field gives an
    // empty text. Returns the length copied.
    int GetField(int index, char* buffer, int bufferSize) const;
    // The field as a decimal number; 0 when it holds none.
    float GetFieldAsFloat(int index) const;

private:
    std::vector<char> m_bytes;
};

class INMEASentenceListener
{
public:
    // The packet lives for the duration of the call only.
    virtual void OnNMEASentence(const CNMEAPacket& packet) = 0;

protected:
    ~INMEASentenceListener() = default;
};

class CNMEAGGAFramer : public CPortDataReceiver
{
public:
    static const int kBufferSize = 1024;

    CNMEAGGAFramer() = default;

    void SetListener(INMEASentenceListener* listener) { m_pListener = listener; }
    INMEASentenceListener* GetListener() const { return m_pListener; }
    void ReceiveData(const char* data, int count) override;

private:
    INMEASentenceListener* m_pListener = nullptr;
    char m_buffer[kBufferSize];
    int m_count = 0;
};

#endif
