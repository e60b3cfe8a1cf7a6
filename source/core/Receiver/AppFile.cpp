/*
 * Serialises a filled CAppFile into one fixed-size packet by moving a single write pointer through
 * it. After the file control bytes, each record goes out as its type, the count of bytes that
 * follow and then those bytes, so the order and widths of the writes are the wire format.
 */
#include "core/Receiver/AppFile.h"

#include "utilities/ProgramLog.h"

#include <cstring>

// Shifting makes the result independent of the host's byte order: 0x01020304 goes out as 01 02 03
// 04. The caller must have four bytes left.
void PutUInt32BigEndian(std::uint8_t*& buffer, std::uint32_t value)
{
    *buffer++ = static_cast<std::uint8_t>(value >> 24);
    *buffer++ = static_cast<std::uint8_t>(value >> 16);
    *buffer++ = static_cast<std::uint8_t>(value >> 8);
    *buffer++ = static_cast<std::uint8_t>(value);
}

std::unique_ptr<CDCXPacket> CAppFile::toDCx() const
{
    CProgramLog::Log(eLogError, "CAppFile::toDCx - Begin");
    auto packet = std::make_unique<CDCXPacket>(kPacketSize - 6);
    std::uint8_t* const start = packet->GetBytes();
    std::uint8_t* p = start;
    // Keeps only the low 8 bits: 300 would go out as 44.
    auto b = [&p](int value) { *p++ = static_cast<std::uint8_t>(value); };
    b(CDCXPacket::kSTX);
    b(0);
    b(0x64);
    b(kPacketSize - 6);
    b(0); b(0); b(0); // transmission, page, last page
    b(m_SpecVersion); b(m_DeviceType); b(m_StartFlag); b(m_FactorySettings);
    // 13 is the 8 name bytes plus the 5 date bytes; a field added to a record must raise its count
    // and kPacketSize too.
    b(m_FileRecordType); b(13);
    std::memcpy(p, m_FileName, 8); p += 8;
    std::memcpy(p, m_Created, 5); p += 5;
    b(m_GeneralRecordType); b(22);
    std::memcpy(p, m_GeneralSettings, 14); p += 14;
    PutUInt32BigEndian(p, m_GeneralValue1);
    PutUInt32BigEndian(p, m_GeneralValue2);
    for (const SSerialPort& s : m_SerialPorts) {
        b(s.m_Type); b(4); b(s.m_Port); b(s.m_BaudCode); b(s.m_ParityCode); b(s.m_FlowCode);
    }
    for (const SOutput& o : m_Outputs) {
        b(o.m_Type); b(6); b(o.m_MessageType); b(o.m_Port); b(o.m_RateCode); b(o.m_Offset); b(o.m_SubType); b(o.m_Last);
    }
    for (const SShortOutput& o : m_ShortOutputs) {
        b(o.m_Type); b(4); b(o.m_MessageType); b(o.m_Port); b(o.m_RateCode); b(o.m_Offset);
    }
    b(m_RecordAType); b(2); b(m_RecordA[0]); b(m_RecordA[1]);
    b(m_RecordBType); b(24); b(m_RecordBValue);
    std::memcpy(p, m_RecordB4, 4); p += 4;
    std::memcpy(p, m_RecordB19, 19); p += 19;
    b(m_RecordCType); b(4);
    std::memcpy(p, m_RecordC, 4); p += 4;
    b(m_RecordDType); b(10); b(m_RecordD[0]); b(m_RecordD[1]);
    PutUInt32BigEndian(p, 0);
    PutUInt32BigEndian(p, 0);
    // The writes end at index 178, which leaves that byte for the checksum and 179 for ETX.
    PELVAN_ASSERT(p - start == kPacketSize - 2);
    packet->GetBytes()[kPacketSize - 1] = CDCXPacket::kETX;
    packet->SetLength();
    // Comes after all other writes, since the sum covers bytes 1 to 177, the length included.
    packet->SetChecksum();
    CProgramLog::Log(eLogError, "CAppFile::toDCx - End");
    return packet;
}
