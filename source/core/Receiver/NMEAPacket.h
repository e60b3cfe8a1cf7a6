#ifndef CORE_RECEIVER_NMEAPACKET_H
#define CORE_RECEIVER_NMEAPACKET_H

// One NMEA sentence as bytes ('$' to the two checksum digits, no CR LF) and
// the port data receiver that picks the checksum-valid GGA sentences out of
// a byte stream that also carries other traffic (the levelling receiver's
// binary DCX packets).

#include "core/Receiver/NMEAText.h"
#include "core/PortThread.h"

#include <atomic>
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
    // The longest sentence collected; NMEA allows 82 characters.
    static const int kBufferSize = 1024;

    CNMEAGGAFramer() = default;

    // The listener may be set or cleared while the port thread feeds data.
    void SetListener(INMEASentenceListener* listener) { m_pListener.store(listener); }
    INMEASentenceListener* GetListener() const { return m_pListener.load(); }
    // A sentence ends at CR or LF; one that begins with "$GPGGA" and ends
    // with '*' and two characters goes to the listener when its checksum
    // holds. A wrong checksum is logged (while a listener is set): the first
    // one, then every kBadChecksumLogEvery-th.
    void ReceiveData(const char* data, int count) override;

    static const int kBadChecksumLogEvery = 100;
    // GGA sentences refused for their checksum (diagnostics and tests).
    int BadChecksumCount() const { return m_badChecksums; }

private:
    void OnSentence(const char* text, int length);

    std::atomic<INMEASentenceListener*> m_pListener{nullptr};
    NMEA::CSentenceFramer<kBufferSize> m_framer;
    int m_badChecksums = 0;
};

#endif
