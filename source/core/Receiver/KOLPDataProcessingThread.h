#ifndef CORE_RECEIVER_KOLPDATAPROCESSINGTHREAD_H
#define CORE_RECEIVER_KOLPDATAPROCESSINGTHREAD_H

// KOLP: the binary receiver protocol (framed packets carrying GSR records),
// also spoken by the steering controller's link.
//
// The processing thread of a device that speaks the binary KOLP protocol on
// a serial port: the port thread hands its bytes over (ReceiveData), the
// derived class's task assembles packets out of them, looks for the reports
// it waits for, and sends requests with SendKOLPPacket. The thread keeps the
// receiver's configuration and OmniSTAR subscription records, loaded from
// and saved to the plugin's "gps" node.

#include "core/Receiver/GPSConfigurationInfo.h"
#include "libs/records/KOLPPacket.h"
#include "core/PortClock.h"
#include "core/Receiver/PortSubscriberThread.h"

#include <QDate>
#include <QMutex>

#include <cstdint>
#include <memory>
#include <vector>

namespace KOLP {
// The remote-screen key code of a Qt key (Escape 4, Return/Enter 0, Left 8,
// Up 1, Right 3, Down 2), or -1 for any other key.
int RemoteKeyCode(int qtKey);
} // namespace KOLP

class CGPSConfig;

class CKOLPDataProcessingThread : public CDataProcessingThread
{
public:
    CKOLPDataProcessingThread(int purpose, CGPSConfig* config);
    ~CKOLPDataProcessingThread() override;

    QString GetName() override { return "CKOLPDataProcessingThread"; }

    // Port thread: appends the bytes to the receive buffer.
    void ReceiveData(const char* data, int count) override;

    virtual void RequestRemoteDeviceInterfaceMode() = 0;
    virtual void RequestFinishRemoteDeviceInterfaceMode() = 0;
    virtual void RemoteDeviceInterfaceKeyPress(int qtKey);
    virtual void RefreshRemoteDeviceInterface();
    virtual void SetRequestFlag(std::uint8_t value) { m_requestFlag = value; }
    virtual std::uint8_t GetRequestFlag() const { return m_requestFlag.load(); }

    // Consumes buffered bytes into the current packet; true when it is
    // complete.
    bool AssembleKOLPPacket();
    // Works through the buffered bytes for a complete packet with the id and,
    // when subId is not 0, the sub-id, that is intact (KOLP::IsReportIntact:
    // its checksum, or for a DCX reply its DCX frame); on true the
    // packet stays in the current packet (read it under the packet mutex).
    // Never waits for new data.
    bool ReceiveKOLPReportPacket(std::uint8_t id, std::uint8_t subId);

    // The checksum test; the vector form logs a failure.
    bool IsChecksumValid(const std::vector<std::uint8_t>& packet);
    static bool IsChecksumValid(const std::uint8_t* bytes, int size);
    static void InsertChecksum(std::uint8_t* bytes, int size);
    // Frames and writes a packet in its in-memory form; false (nothing sent)
    // without a port, for a malformed packet, or when the port refuses it.
    bool SendKOLPPacket(const std::uint8_t* bytes, int size);
    bool SendKOLPPacket(const std::vector<std::uint8_t>& packet)
    {
        return SendKOLPPacket(packet.data(), static_cast<int>(packet.size()));
    }

    static void LogPacket(const std::vector<std::uint8_t>& packet, const char* label);
    static void LogBytes(const std::uint8_t* bytes, int size, const char* label);

    // Publishes the current packet, a remote-screen line report, as an
    // SRDIScreenLineMessage; nothing for a packet shorter than 26 bytes.
    void PublishRemoteScreenLine();

    void LoadGPSConfigInfoFromPreferences();
    void SaveGPSConfigInfoToPreferences();
    void LoadOmniSTARExpiry();
    void SaveOmniSTARExpiry();
    void PublishConfigurationInfo(int subType);
    void PublishOmniSubscriptionInfo(int subType);

    // A copy of the current packet, taken under the packet mutex.
    std::vector<std::uint8_t> CurrentPacket();
    // Bytes received and not yet consumed.
    int PendingCount();
    SGPSConfigurationInfo ConfigurationInfo();
    SOmniSubscriptionInfo SubscriptionInfo();
    // Packets dropped for growing past the longest packet (diagnostics).
    int OverlongPacketCount();
    // Reports of a wanted id that were discarded: a bad checksum or DCX
    // frame, or refused by the waiting routine's check (diagnostics; tests
    // wait on it rather than on the time).
    int GetRefusedReportCount() const { return m_refusedReports.load(); }

protected:
    void NoteRefusedReport() { ++m_refusedReports; }

    CGPSConfig* m_pGPSConfig;
    QMutex m_receiveMutex; // the assembler's receive buffer
    QMutex m_packetMutex;  // the current packet; taken inside m_receiveMutex
    KOLP::CPacketAssembler m_assembler;
    std::unique_ptr<SOmniSubscriptionInfo> m_pSubscriptionInfo;
    std::unique_ptr<SGPSConfigurationInfo> m_pConfigurationInfo;
    QDate m_referenceDate{1970, 1, 1};

private:
    std::atomic<std::uint8_t> m_requestFlag{0};
    std::atomic<int> m_refusedReports{0};
    std::vector<std::uint8_t> m_frame; // SendKOLPPacket's frame, reused
    QMutex m_sendMutex;
};

#endif
