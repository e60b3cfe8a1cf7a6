#ifndef CORE_RECEIVER_APPFILE_H
#define CORE_RECEIVER_APPFILE_H

// The application file of a DCX receiver: one packet of type 0x64 that sets
// the receiver's general controls, serial ports and output messages at once.
// The owner fills every field, then toDCx serialises them into the packet.

#include "core/Receiver/DCXPacket.h"

#include <cstdint>
#include <memory>

// Stores the value in the next four bytes, most significant first, and moves
// the writer on by four.
void PutUInt32BigEndian(std::uint8_t*& buffer, std::uint32_t value);

class CAppFile
{
public:
    static constexpr int kPacketSize = 180;

    struct SSerialPort { int m_Type = 0; std::uint8_t m_Port = 0; int m_BaudCode = 0; int m_ParityCode = 0; int m_FlowCode = 0; };
    struct SOutput {
        int m_Type = 0; int m_MessageType = 0; std::uint8_t m_Port = 0; int m_RateCode = 0;
        std::uint8_t m_Offset = 0; int m_SubType = 0; std::uint8_t m_Last = 0;
    };
    struct SShortOutput { int m_Type = 0; int m_MessageType = 0; std::uint8_t m_Port = 0; int m_RateCode = 0; std::uint8_t m_Offset = 0; };

    CAppFile() = default;
    virtual ~CAppFile() = default;

    // The 180-byte packet with its length and checksum set.
    std::unique_ptr<CDCXPacket> toDCx() const;

    // File control.
    std::uint8_t m_SpecVersion = 0;
    int m_DeviceType = 0;
    std::uint8_t m_StartFlag = 0;
    std::uint8_t m_FactorySettings = 0;
    // File record.
    int m_FileRecordType = 0;
    char m_FileName[8] = {};
    std::uint8_t m_Created[5] = {}; // year - 1900, month, day, hour, minute
    // General record.
    int m_GeneralRecordType = 0;
    std::uint8_t m_GeneralSettings[14] = {};
    std::uint32_t m_GeneralValue1 = 0;
    std::uint32_t m_GeneralValue2 = 0;
    SSerialPort m_SerialPorts[2];
    SOutput m_Outputs[7];
    SShortOutput m_ShortOutputs[2];
    // Record A.
    int m_RecordAType = 0;
    int m_RecordA[2] = {};
    // Record B.
    int m_RecordBType = 0;
    int m_RecordBValue = 0;
    std::uint8_t m_RecordB4[4] = {};
    std::uint8_t m_RecordB19[19] = {};
    // Record C.
    int m_RecordCType = 0;
    std::uint8_t m_RecordC[4] = {};
    // Record D.
    int m_RecordDType = 0;
    std::uint8_t m_RecordD[2] = {};
};

#endif
