#ifndef CORE_RECEIVER_DCXPACKET_H
#define CORE_RECEIVER_DCXPACKET_H

// DCX packets in their Velcomm framing, and the framer that cuts them out of
// a serial byte stream:
//     STX, status, type, length, data (length bytes), checksum, ETX
// The checksum is the low 8 bits of the sum of status, type, length and data.
// Types 0x40 (GSR output), 0x64 (application file) and 0x67 carry a
// three-byte page header (transmission number, page, last page) before their
// payload. A single ACK (0x06) or NAK (0x15) between packets answers a command.

#include "core/PortThread.h"

#include <cstdint>

class CDCXFramer;

class CDCXPacket
{
public:
    static constexpr std::uint8_t kSTX = 0x02;
    static constexpr std::uint8_t kETX = 0x03;
    static constexpr std::uint8_t kACK = 0x06;
    static constexpr std::uint8_t kNAK = 0x15;
    static constexpr int kMaxDataLength = 255;

    // A copy of size bytes; a negative size counts as 0.
    CDCXPacket(int size, const std::uint8_t* bytes);
    // dataLength + 6 zero bytes with STX, the length and ETX in place; the
    // length is clamped to 0..255.
    explicit CDCXPacket(int dataLength);
    ~CDCXPacket();
    CDCXPacket(const CDCXPacket&) = delete;
    CDCXPacket& operator=(const CDCXPacket&) = delete;

    int GetSize() const { return m_size; }
    std::uint8_t* GetBytes() { return m_pBytes; }
    const std::uint8_t* GetBytes() const { return m_pBytes; }

    void SetLength();
    void SetChecksum();
    // The checksum over bytes 1 .. n-3; 0 for a packet of fewer than 6 bytes.
    std::uint8_t ComputeChecksum() const;
    bool IsChecksumValid() const;
    int GetType() const;
    // The payload after the page header where the type has one; null with
    // length 0 when the packet is too short to hold it.
    const std::uint8_t* GetData() const;
    int GetDataLength() const;

private:
    int PayloadOffset() const;

    int m_size = 0;
    std::uint8_t* m_pBytes = nullptr;
};

class IDCXPacketListener
{
public:
    virtual ~IDCXPacketListener() = default;
    virtual void OnDCXPacket(const CDCXPacket& packet, CDCXFramer* receiver) = 0;
    // flag: 1 for ACK, 0 for NAK (a refusal: CDCXFramer::ReceiveBytes says why).
    virtual void OnDCXAcknowledge(int flag, CDCXFramer* receiver) = 0;
};

class CDCXFramer : public CPortDataReceiver
{
public:
    // What ended the last packet that did not reach the listener.
    enum EError { eNone = 0, eBadChecksum, eBadLength, eOverflow };

    CDCXFramer() = default;
    explicit CDCXFramer(IDCXPacketListener* listener) : m_pListener(listener) {}

    // Runs on the port thread; without a listener packets and replies are
    // framed and dropped.
    void ReceiveData(const char* data, int count) override;
    void ReceiveBytes(const std::uint8_t* data, int count);
    void Reset();

    void SetListener(IDCXPacketListener* listener) { m_pListener = listener; }
    IDCXPacketListener* GetListener() const { return m_pListener; }

    // Counters of this framer (diagnostics and tests).
    int PacketCount() const { return m_packets; }
    int ErrorCount() const { return m_errors; }
    EError LastError() const { return m_lastError; }

private:
    void Fail(EError error, const char* message);

    std::uint8_t m_buffer[260] = {};
    int m_count = 0;
    int m_expected = -1;
    IDCXPacketListener* m_pListener = nullptr;
    int m_packets = 0;
    int m_errors = 0;
    EError m_lastError = eNone;
};

#endif
