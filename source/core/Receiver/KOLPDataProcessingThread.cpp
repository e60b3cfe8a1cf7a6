/*
 * Moves bytes between a serial port and the KOLP packet form, and keeps two receiver records next
 * to that traffic. Incoming bytes enter through ReceiveData, wait in m_assembler, and become the
 * current packet when AssembleKOLPPacket or ReceiveKOLPReportPacket runs; outgoing packets are
 * framed into m_frame and written to the port. Locks nest in a fixed order: m_receiveMutex before
 * m_packetMutex, and m_sendMutex before m_portMutex. The records are created and loaded in the
 * constructor, and messages carry copies of them.
 */
#include "core/Receiver/KOLPDataProcessingThread.h"

#include "core/Receiver/GPSConfig.h"
#include "utilities/ProgramLog.h"
#include "core/Receiver/RemoteScreenMessages.h"

#include <Qt>

#include <cstring>

CKOLPDataProcessingThread::CKOLPDataProcessingThread(int purpose, CGPSConfig* config)
    : CDataProcessingThread(purpose), m_pGPSConfig(config)
{
    {
        // The records must exist before the two loads below, because each load does nothing while
        // its record pointer is null.
        QMutexLocker receive(&m_receiveMutex);
        m_pSubscriptionInfo = std::make_unique<SOmniSubscriptionInfo>();
        m_pConfigurationInfo = std::make_unique<SGPSConfigurationInfo>();
        m_pConfigurationInfo->m_Purpose = purpose;
        QMutexLocker packet(&m_packetMutex);
        m_assembler.Clear();
    }
    LoadOmniSTARExpiry();
    LoadGPSConfigInfoFromPreferences();
}

CKOLPDataProcessingThread::~CKOLPDataProcessingThread()
{
    {
        QMutexLocker port(&m_portMutex);
        // Saving comes before the records are reset, since the save methods skip a null record.
        // Threads of other purposes leave the preferences untouched here.
        if (m_purpose == ePurpose_VehicleReceiver) {
            SaveOmniSTARExpiry();
            SaveGPSConfigInfoToPreferences();
        }
        // Cleared under m_portMutex, so a write in SendKOLPPacket has either finished or finds no
        // port and returns false.
        m_pPortThread = nullptr;
    }
    m_stopFlag = true;
    QMutexLocker receive(&m_receiveMutex);
    QMutexLocker packet(&m_packetMutex);
    m_assembler.Clear();
    m_pSubscriptionInfo.reset();
    m_pConfigurationInfo.reset();
}

void CKOLPDataProcessingThread::ReceiveData(const char* data, int count)
{
    // A negative count must stop here: cast to size_t it would become a huge length.
    if (data == nullptr || count <= 0)
        return;
    QMutexLocker receive(&m_receiveMutex);
    m_assembler.Append(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(count));
}

bool CKOLPDataProcessingThread::AssembleKOLPPacket()
{
    // Assembling consumes the receive buffer and changes the current packet, so both mutexes are
    // held, in the same order as everywhere else; the reverse order could deadlock.
    QMutexLocker receive(&m_receiveMutex);
    QMutexLocker packet(&m_packetMutex);
    return m_assembler.Assemble();
}

// Example: 0x8F with 0x7F takes only a packet whose bytes 1 and 2 are those values, while a subId
// of 0 accepts whatever byte 2 holds.
bool CKOLPDataProcessingThread::ReceiveKOLPReportPacket(std::uint8_t id, std::uint8_t subId)
{
    int pending;
    {
        QMutexLocker receive(&m_receiveMutex);
        pending = static_cast<int>(m_assembler.PendingCount());
    }
    if (pending == 0) {
        // The short sleep keeps a polling caller from spinning. m_receiveMutex is already
        // released, so the port thread can append meanwhile.
        PortClock().SleepMs(1);
        return false;
    }
    CProgramLog::Log(eLogTrace4, "CKOLPDataProcessingThread::ReceiveKOLPReportPacket( 0x%02X, 0x%02X ) unprocessed data %d bytes",
                     id, subId, pending);
    bool found = false;
    // The mutexes are taken anew for each packet, which lets the port thread deliver bytes between
    // two packets.
    while (!m_stopFlag.load() && !found) {
        QMutexLocker receive(&m_receiveMutex);
        QMutexLocker packet(&m_packetMutex);
        if (!m_assembler.Assemble())
            break;
        // This is a reference into the assembler, valid only while m_packetMutex is held and until
        // the packet is cleared.
        const std::vector<std::uint8_t>& p = m_assembler.Packet();
        if (p.size() > 3 && p[1] == id && (subId == 0 || p[2] == subId)) {
            // A reply is taken only when its checksum holds: a garbled report
            // must never be written back to the receiver as its configuration.
            // DCX replies carry no KOLP sum; their DCX frame is checked instead.
            if (KOLP::IsReportIntact(p.data(), p.size())) {
                // Leaving the loop here skips ClearPacket, which is what keeps the accepted report
                // readable after the return.
                found = true;
                break;
            }
            CProgramLog::Log(eLogDetail, "Report 0x%02X 0x%02X with a bad checksum discarded", id, subId);
            NoteRefusedReport();
        }
        // Packets with another id are dropped as well, so a caller cannot come back later for a
        // report that arrived ahead of the wanted one.
        m_assembler.ClearPacket();
    }
    return found;
}

bool CKOLPDataProcessingThread::IsChecksumValid(const std::vector<std::uint8_t>& packet)
{
    PELVAN_ASSERT(packet.size() >= 8);
    if (KOLP::IsChecksumValid(packet.data(), packet.size()))
        return true;
    LogPacket(packet, "invalid checksum");
    // Below 4 bytes, size() - 4 would wrap around. The received sum sits just before the closing
    // DLE ETX: in a 10-byte packet at bytes 6 and 7.
    if (packet.size() >= 4) {
        const std::uint16_t sum = KOLP::BodySum(packet.data(), packet.size());
        CProgramLog::Log(eLogTrace3, "Invalid Checksum calc'd 0x%02X 0x%02X rec'd  0x%02X 0x%02X", sum >> 8, sum & 0xff,
                         packet[packet.size() - 4], packet[packet.size() - 3]);
    }
    return false;
}

bool CKOLPDataProcessingThread::IsChecksumValid(const std::uint8_t* bytes, int size)
{
    PELVAN_ASSERT(size >= 8);
    return size > 0 && KOLP::IsChecksumValid(bytes, static_cast<std::size_t>(size));
}

void CKOLPDataProcessingThread::InsertChecksum(std::uint8_t* bytes, int size)
{
    if (bytes != nullptr && size > 0)
        KOLP::InsertChecksum(bytes, static_cast<std::size_t>(size));
}

bool CKOLPDataProcessingThread::SendKOLPPacket(const std::uint8_t* bytes, int size)
{
    if (bytes == nullptr || size <= 0)
        return false;
    // Held from framing to the end of the write, because all senders share m_frame; a second
    // sender could otherwise replace the bytes being written.
    QMutexLocker send(&m_sendMutex);
    if (!KOLP::Frame(bytes, static_cast<std::size_t>(size), m_frame)) {
        CProgramLog::Log(eLogWarning, "KOLP packet 0x%02X of %d bytes not sent", size > 1 ? bytes[1] : 0, size);
        return false;
    }
    QMutexLocker port(&m_portMutex);
    if (m_pPortThread == nullptr)
        return false;
    return m_pPortThread->Write(reinterpret_cast<const char*>(m_frame.data()), static_cast<int>(m_frame.size()));
}

void CKOLPDataProcessingThread::LogBytes(const std::uint8_t* bytes, int size, const char* label)
{
    // A negative size is logged as 0 bytes. The text goes through "%s" so that a percent sign in
    // it is not read as a format.
    for (const std::string& line : KOLP::FormatPacketLog(bytes, size > 0 ? static_cast<std::size_t>(size) : 0, label))
        CProgramLog::Log(eLogDebug, "%s", line.c_str());
}

void CKOLPDataProcessingThread::LogPacket(const std::vector<std::uint8_t>& packet, const char* label)
{
    LogBytes(packet.data(), static_cast<int>(packet.size()), label);
}

namespace KOLP {

// 0 is a real code (Return and Enter), so callers must test for a negative result, not for zero.
int RemoteKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape: return 4;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0;
    case Qt::Key_Left: return 8;
    case Qt::Key_Up: return 1;
    case Qt::Key_Right: return 3;
    case Qt::Key_Down: return 2;
    default: return -1;
    }
}

} // namespace KOLP

void CKOLPDataProcessingThread::RemoteDeviceInterfaceKeyPress(int qtKey)
{
    const int code = KOLP::RemoteKeyCode(qtKey);
    PELVAN_ASSERT(code >= 0);
    // Stops a key without a code, for which RemoteKeyCode gives -1, from being built into a
    // packet.
    if (code < 0)
        return;
    std::vector<std::uint8_t> packet;
    KOLP::MakeRemoteKeyPacket(code, packet);
    SendKOLPPacket(packet);
}

void CKOLPDataProcessingThread::RefreshRemoteDeviceInterface()
{
    std::vector<std::uint8_t> packet;
    KOLP::MakeRemoteRefreshPacket(packet);
    SendKOLPPacket(packet);
}

void CKOLPDataProcessingThread::PublishRemoteScreenLine()
{
    KOLP::SScreenLineFields fields;
    {
        // The fields are copied out under the mutex, which is released before Publish, so the
        // assembler is not blocked while the message goes out.
        QMutexLocker packet(&m_packetMutex);
        if (!KOLP::ParseScreenLine(m_assembler.Packet(), fields))
            return;
    }
    SRDIScreenLine line;
    // The length is that of the destination, so fields.m_Text must be at least as large as
    // line.m_Text.
    std::memcpy(line.m_Text, fields.m_Text, sizeof line.m_Text);
    line.m_LineNumber = fields.m_LineNumber;
    line.m_CursorColumn = fields.m_CursorColumn;
    line.m_CursorRow = fields.m_CursorRow;
    line.m_Blink = fields.m_Blink;
    line.m_Purpose = m_purpose;
    Publish(std::make_shared<SRDIScreenLineMessage>(line));
}

void CKOLPDataProcessingThread::LoadGPSConfigInfoFromPreferences()
{
    if (m_pGPSConfig != nullptr && m_pConfigurationInfo)
        ReceiverRecords::LoadConfigInfo(*m_pGPSConfig, *m_pConfigurationInfo);
}

void CKOLPDataProcessingThread::SaveGPSConfigInfoToPreferences()
{
    if (m_pGPSConfig != nullptr && m_pConfigurationInfo)
        ReceiverRecords::SaveConfigInfo(*m_pGPSConfig, *m_pConfigurationInfo);
}

void CKOLPDataProcessingThread::LoadOmniSTARExpiry()
{
    if (m_pGPSConfig != nullptr && m_pSubscriptionInfo)
        ReceiverRecords::LoadOmniSTARExpiry(*m_pGPSConfig, *m_pSubscriptionInfo);
}

void CKOLPDataProcessingThread::SaveOmniSTARExpiry()
{
    if (m_pGPSConfig != nullptr && m_pSubscriptionInfo)
        ReceiverRecords::SaveOmniSTARExpiry(*m_pGPSConfig, *m_pSubscriptionInfo);
}

// ConfigurationInfo locks m_receiveMutex, which is not recursive, so the caller must not hold it.
void CKOLPDataProcessingThread::PublishConfigurationInfo(int subType)
{
    Publish(std::make_shared<SGPSConfigurationInfoMessage>(subType, ConfigurationInfo()));
}

// Must be called without m_receiveMutex, which SubscriptionInfo takes. Sub-type 6 only publishes;
// any other also writes the expiry to the preferences.
void CKOLPDataProcessingThread::PublishOmniSubscriptionInfo(int subType)
{
    Publish(std::make_shared<SOmniSubscriptionInfoMessage>(subType, SubscriptionInfo()));
    if (subType != 6)
        SaveOmniSTARExpiry();
}

// Returns by value, so the caller can go on reading after the assembler has moved to the next
// packet.
std::vector<std::uint8_t> CKOLPDataProcessingThread::CurrentPacket()
{
    QMutexLocker packet(&m_packetMutex);
    return m_assembler.Packet();
}

int CKOLPDataProcessingThread::PendingCount()
{
    QMutexLocker receive(&m_receiveMutex);
    return static_cast<int>(m_assembler.PendingCount());
}

int CKOLPDataProcessingThread::OverlongPacketCount()
{
    QMutexLocker receive(&m_receiveMutex);
    return static_cast<int>(m_assembler.OverlongCount());
}

// Gives a default record, not a failure, once the destructor has reset the pointer.
SGPSConfigurationInfo CKOLPDataProcessingThread::ConfigurationInfo()
{
    QMutexLocker receive(&m_receiveMutex);
    return m_pConfigurationInfo ? *m_pConfigurationInfo : SGPSConfigurationInfo();
}

SOmniSubscriptionInfo CKOLPDataProcessingThread::SubscriptionInfo()
{
    QMutexLocker receive(&m_receiveMutex);
    return m_pSubscriptionInfo ? *m_pSubscriptionInfo : SOmniSubscriptionInfo();
}
