#ifndef LIBS_RECORDS_DBASERECORDS_H
#define LIBS_RECORDS_DBASERECORDS_H

// The bytes of a dBase III table's header as the display writes and reads
// them: the 32-byte head (version, last-update date, record count, header
// and record length, little-endian), one 32-byte descriptor per column, and
// the column list that gives each column its offset in a record. The cells'
// bytes are DbaseCells.h's; reading and writing the tables is the field
// files' (core/Field/Files/DbfFile.h).

#include <cstdint>
#include <string>
#include <vector>

// One column: name (at most 10 characters), type letter C, N or D, length in
// bytes, decimals of an N column and its offset in the record (the first
// column sits at 1, after the deletion flag).
class CDbfFieldDefinition
{
public:
    // Spaces in the name become '_'; a name longer than 10 characters is cut.
    CDbfFieldDefinition(const char* name, char type, unsigned char length, unsigned char decimals);
    // From a 32-byte field descriptor of a file, taken as stored.
    explicit CDbfFieldDefinition(const unsigned char* descriptor);

    const char* GetName() const { return m_Name; }
    char GetType() const { return m_Type; }
    unsigned char GetLength() const { return m_Length; }
    unsigned char GetDecimals() const { return m_Decimals; }
    unsigned short GetOffset() const { return m_Offset; }
    void SetOffset(unsigned short offset) { m_Offset = offset; }

    // The 32-byte descriptor of this column.
    void ToDescriptor(unsigned char* descriptor) const;

private:
    char m_Name[11];
    char m_Type;
    unsigned char m_Length;
    unsigned char m_Decimals;
    unsigned short m_Offset;
};

// A table's column list with offsets and the record length.
class CDbfFieldDefinitions
{
public:
    CDbfFieldDefinitions();
    virtual ~CDbfFieldDefinitions();
    CDbfFieldDefinitions(const CDbfFieldDefinitions&) = delete;
    CDbfFieldDefinitions& operator=(const CDbfFieldDefinitions&) = delete;

    // Takes ownership. index -1 appends; any other index must be the count.
    void AddField(int index, CDbfFieldDefinition* definition);
    int size() const { return static_cast<int>(m_Fields.size()); }
    int GetCount() const { return size(); }
    // Null when i is not below the count.
    CDbfFieldDefinition* GetField(int i) const;
    int GetRecordLength() const { return m_RecordLength; }
    // Deletes every column (record length back to 1).
    void Clear();

private:
    std::vector<CDbfFieldDefinition*> m_Fields;
    int m_RecordLength;
};

void AddDbfFieldDefinition(CDbfFieldDefinitions& definitions, int index, const char* name, char type,
                           int length, int decimals);

namespace DbaseRecords {

// The head's fields: version (3), the last update as year - 1900, month and
// day, the record count, and the header and record lengths in bytes.
struct SHeader {
    unsigned char version;
    unsigned char year;
    unsigned char month;
    unsigned char day;
    std::uint32_t recordCount;
    std::uint16_t headerLength;
    std::uint16_t recordLength;
};

// Bytes 0 .. 11 of the head (the 20 reserved bytes after them are the
// caller's, zero in every file the display writes).
void EncodeHeader(const SHeader& header, std::uint8_t* bytes);
void DecodeHeader(const std::uint8_t* bytes, SHeader& header);

// Little-endian fields.
void PutU16(std::uint8_t* p, unsigned v);
void PutU32(std::uint8_t* p, std::uint32_t v);
std::uint32_t GetU32(const std::uint8_t* p);

} // namespace DbaseRecords

#endif
