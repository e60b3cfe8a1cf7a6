#include "libs/records/DbaseRecords.h"

#include "libs/records/RecordLog.h"

#include <cstring>

// ---------------------------------------------------------------------------
// CDbfFieldDefinition

CDbfFieldDefinition::CDbfFieldDefinition(const char* name, char type, unsigned char length,
                                         unsigned char decimals)
    : m_Type(type), m_Length(length), m_Decimals(decimals), m_Offset(0)
{
    const std::string strName(name ? name : "");
    RECORDS_ASSERT(strName.length() <= 10);
    std::memset(m_Name, 0, sizeof(m_Name));
    for (std::size_t i = 0; i < strName.length() && i < 10; ++i)
        m_Name[i] = strName[i] == ' ' ? '_' : strName[i];
}

CDbfFieldDefinition::CDbfFieldDefinition(const unsigned char* descriptor)
    : m_Type(static_cast<char>(descriptor[11])), m_Length(descriptor[16]), m_Decimals(descriptor[17]),
      m_Offset(0)
{
    std::memcpy(m_Name, descriptor, 11);
    m_Name[10] = '\0';
}

void CDbfFieldDefinition::ToDescriptor(unsigned char* descriptor) const
{
    std::memset(descriptor, 0, 32);
    std::memcpy(descriptor, m_Name, strnlen(m_Name, 10));
    descriptor[11] = static_cast<unsigned char>(m_Type);
    descriptor[16] = m_Length;
    descriptor[17] = m_Decimals;
}

// ---------------------------------------------------------------------------
// CDbfFieldDefinitions

CDbfFieldDefinitions::CDbfFieldDefinitions() : m_RecordLength(1) {}

CDbfFieldDefinitions::~CDbfFieldDefinitions()
{
    Clear();
}

void CDbfFieldDefinitions::Clear()
{
    for (CDbfFieldDefinition* field : m_Fields)
        delete field;
    m_Fields.clear();
    m_RecordLength = 1;
}

void CDbfFieldDefinitions::AddField(int index, CDbfFieldDefinition* definition)
{
    if (!definition)
        return;
    if (index != -1 && index != size())
        Records::Log(0, "File %s, line %i - \"%s\"", __FILE__, __LINE__, "Incorrect index in AddField()");
    definition->SetOffset(static_cast<unsigned short>(m_RecordLength > 0xFFFF ? 0xFFFF : m_RecordLength));
    m_RecordLength += definition->GetLength();
    m_Fields.push_back(definition);
}

CDbfFieldDefinition* CDbfFieldDefinitions::GetField(int i) const
{
    if (static_cast<unsigned>(i) >= m_Fields.size())
        return nullptr;
    return m_Fields[static_cast<std::size_t>(i)];
}

void AddDbfFieldDefinition(CDbfFieldDefinitions& definitions, int index, const char* name, char type,
                           int length, int decimals)
{
    definitions.AddField(index, new CDbfFieldDefinition(name, type, static_cast<unsigned char>(length),
                                                        static_cast<unsigned char>(decimals)));
}

// ---------------------------------------------------------------------------
// The head

namespace DbaseRecords {

void PutU16(std::uint8_t* p, unsigned v)
{
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void EncodeHeader(const SHeader& header, std::uint8_t* bytes)
{
    bytes[0] = header.version;
    bytes[1] = header.year;
    bytes[2] = header.month;
    bytes[3] = header.day;
    PutU32(bytes + 4, header.recordCount);
    PutU16(bytes + 8, header.headerLength);
    PutU16(bytes + 10, header.recordLength);
}

void DecodeHeader(const std::uint8_t* bytes, SHeader& header)
{
    header.version = bytes[0];
    header.year = bytes[1];
    header.month = bytes[2];
    header.day = bytes[3];
    header.recordCount = GetU32(bytes + 4);
    header.headerLength = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
    header.recordLength = static_cast<std::uint16_t>(bytes[10] | (bytes[11] << 8));
}

} // namespace DbaseRecords
