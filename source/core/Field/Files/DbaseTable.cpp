#include "core/Field/Files/DbaseTable.h"

#include "platform/Card.h"
#include "utilities/FileUtilities.h"
#include "utilities/ProgramLog.h"
#include "core/Field/Files/SG_MiscUtilities.h"
#include "libs/records/DbaseCells.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace {

const unsigned char kTerminator = 0x0D;
const unsigned char kEndMarker = 0x1A;
const int kMaxFieldCount = (0xFFFF - 33) / 32;

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

int DefaultLength(char type)
{
    switch (type) {
    case 'C':
        return 100;
    case 'I':
        return 4;
    case 'D':
    case 'N':
        return 8;
    default:
        return 0;
    }
}


} // namespace

// ---------------------------------------------------------------------------

CDbaseField::CDbaseField(const QString& name, char type, int length, int decimals)
    : m_Name(name.left(10)), m_Type(type), m_Length(length), m_Decimals(0)
{
    if (m_Length <= 0) {
        m_Length = DefaultLength(type);
        if (m_Length == 0) {
            CProgramLog::Log(eLogError, "Unsuported dbase field type %c\n", type);
            m_Length = 8;
        }
    }
    if (m_Length > 255)
        m_Length = 255;
    if (m_Type == 'N') {
        // Room for at least "0." in front of the fraction.
        const int room = m_Length > 2 ? m_Length - 2 : 0;
        m_Decimals = decimals > 0 ? decimals : kDefaultNumericDecimals;
        if (m_Decimals > room)
            m_Decimals = room;
    }
}

CDbaseField::~CDbaseField() = default;

// ---------------------------------------------------------------------------

CDbaseValue::CDbaseValue(const CDbaseField* field, const char* text)
    : m_pField(field), m_Buffer(static_cast<std::size_t>(field->GetLength()), ' ')
{
    SetText(text);
}

CDbaseValue::~CDbaseValue() = default;

void CDbaseValue::SetText(const char* text)
{
    const int width = GetLength();
    int n = 0;
    while (text && n < width && text[n] != '\0')
        ++n;
    DbaseRecords::PutText(m_Buffer.data(), width, text, n, false);
}

void CDbaseValue::SetText(const QString& text)
{
    SetText(text.toLatin1().constData());
}

void CDbaseValue::SetBytes(const char* bytes)
{
    std::memcpy(m_Buffer.data(), bytes, m_Buffer.size());
}

void CDbaseValue::SetNumberText(const char* text, int length)
{
    if (!DbaseRecords::PutNumberText(m_Buffer.data(), GetLength(), text, length))
        LogTooWide(text);
}

void CDbaseValue::LogTooWide(const char* text) const
{
    CProgramLog::Log(eLogWarning, "dBase table: %s does not fit column %s (N %d.%d): the cell holds '*'", text,
                     GetName().toLatin1().constData(), GetLength(), m_pField->GetDecimals());
}

void CDbaseValue::SetInt(int value)
{
    switch (m_pField->GetType()) {
    case 'N': {
        char text[DbaseRecords::kNumberTextSize];
        if (DbaseRecords::PutInt(m_Buffer.data(), GetLength(), value, text) == DbaseRecords::eCellTooWide)
            LogTooWide(text);
        break;
    }
    case 'I': {
        const unsigned u = static_cast<unsigned>(value);
        for (std::size_t i = 0; i < 4 && i < m_Buffer.size(); ++i)
            m_Buffer[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
        break;
    }
    default:
        break;
    }
}

void CDbaseValue::SetDouble(double value)
{
    if (m_pField->GetType() != 'N')
        return;
    // As the record tables format numbers: at most the column's decimals,
    // rounded, no trailing zeros; the null value and non-finite values blank.
    char text[DbaseRecords::kNumberTextSize];
    if (DbaseRecords::PutDouble(m_Buffer.data(), GetLength(), m_pField->GetDecimals(), value, text) ==
        DbaseRecords::eCellTooWide)
        LogTooWide(text);
}

QString CDbaseValue::GetText() const
{
    int n = 0;
    const int length = GetLength();
    while (n < length && m_Buffer[static_cast<std::size_t>(n)] != '\0')
        ++n;
    return QString::fromLatin1(m_Buffer.data(), n).trimmed();
}

double CDbaseValue::GetDouble() const
{
    if (m_pField->GetType() != 'N')
        return 0.0;
    char text[256];
    const std::size_t n = m_Buffer.size() < sizeof(text) ? m_Buffer.size() : sizeof(text) - 1;
    std::memcpy(text, m_Buffer.data(), n);
    text[n] = '\0';
    return SG_MiscUtilities::ParseDouble(text);
}

int CDbaseValue::GetInt() const
{
    switch (m_pField->GetType()) {
    case 'N':
        return DbaseRecords::GetInt(m_Buffer.data(), GetLength());
    case 'I': {
        unsigned u = 0;
        for (std::size_t i = 0; i < 4 && i < m_Buffer.size(); ++i)
            u |= static_cast<unsigned>(static_cast<unsigned char>(m_Buffer[i])) << (8 * i);
        return static_cast<int>(u);
    }
    default:
        return 0;
    }
}

void CDbaseValue::CopyTo(char* destination) const
{
    std::memcpy(destination, m_Buffer.data(), m_Buffer.size());
}

// ---------------------------------------------------------------------------

CDbaseRecord::CDbaseRecord(CDbaseTable* table) : m_pTable(table)
{
    const int count = table ? table->GetFieldCount() : 0;
    m_Values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_Values.push_back(new CDbaseValue(table->GetField(i), nullptr));
}

CDbaseRecord::~CDbaseRecord()
{
    for (CDbaseValue* value : m_Values)
        delete value;
}

CDbaseValue* CDbaseRecord::GetValue(int i) const
{
    if (static_cast<unsigned>(i) >= m_Values.size())
        return nullptr;
    return m_Values[static_cast<std::size_t>(i)];
}

void CDbaseRecord::SetText(int i, const char* text)
{
    if (CDbaseValue* value = GetValue(i))
        value->SetText(text);
}

void CDbaseRecord::SetText(int i, const QString& text)
{
    if (CDbaseValue* value = GetValue(i))
        value->SetText(text);
}

void CDbaseRecord::SetInt(int i, int v)
{
    if (CDbaseValue* value = GetValue(i))
        value->SetInt(v);
}

void CDbaseRecord::SetDouble(int i, double v)
{
    if (CDbaseValue* value = GetValue(i))
        value->SetDouble(v);
}

void CDbaseRecord::SetInt(const QString& name, int v)
{
    if (CDbaseValue* value = FindValue(name))
        value->SetInt(v);
}

CDbaseValue* CDbaseRecord::FindValue(const QString& name) const
{
    for (CDbaseValue* value : m_Values) {
        if (value->GetName() == name)
            return value;
    }
    return nullptr;
}

void CDbaseRecord::AddValue(const CDbaseField* field)
{
    m_Values.push_back(new CDbaseValue(field, nullptr));
}

void CDbaseRecord::WriteTo(char* buffer) const
{
    buffer[0] = ' ';
    char* p = buffer + 1;
    for (const CDbaseValue* value : m_Values) {
        value->CopyTo(p);
        p += value->GetLength();
    }
}

// ---------------------------------------------------------------------------

CDbaseTable::CDbaseTable() = default;

CDbaseTable::~CDbaseTable()
{
    Clear();
}

void CDbaseTable::Clear()
{
    for (CDbaseRecord* record : m_Records)
        delete record;
    m_Records.clear();
    for (CDbaseField* field : m_Fields)
        delete field;
    m_Fields.clear();
}

CDbaseField* CDbaseTable::GetField(int i) const
{
    if (static_cast<unsigned>(i) >= m_Fields.size())
        return nullptr;
    return m_Fields[static_cast<std::size_t>(i)];
}

CDbaseRecord* CDbaseTable::GetRecord(int i) const
{
    if (static_cast<unsigned>(i) >= m_Records.size())
        return nullptr;
    return m_Records[static_cast<std::size_t>(i)];
}

int CDbaseTable::GetRecordLength() const
{
    int length = 1;
    for (const CDbaseField* field : m_Fields)
        length += field->GetLength();
    return length;
}

void CDbaseTable::SetLastUpdate(int year, int month, int day)
{
    m_LastUpdate = QDate(year, month, day);
}

void CDbaseTable::AddField(CDbaseField* field)
{
    if (!field)
        return;
    m_Fields.push_back(field);
    for (CDbaseRecord* record : m_Records)
        record->AddValue(field);
}

void CDbaseTable::AddRecord(CDbaseRecord* record)
{
    if (!record)
        return;
    if (record->GetTable() != this || record->GetValueCount() != GetFieldCount()) {
        CProgramLog::Log(eLogError, "dBase table: a record built for another table was refused");
        delete record;
        return;
    }
    if (GetRecordCount() >= kMaxRecordCount) {
        CProgramLog::Log(eLogError, "dBase table %s: already %d records, no more can be read back; the record was refused",
                         Native(m_FileInfo.absoluteFilePath()).c_str(), kMaxRecordCount);
        delete record;
        return;
    }
    m_Records.push_back(record);
}

bool CDbaseTable::Read(const QFileInfo& fileInfo)
{
    Clear();
    m_FileInfo = fileInfo;
    const std::string path =
        Platform::Card::ResolveCase(Native(fileInfo.absoluteFilePath()));
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        CProgramLog::Log(eLogError, "Error reading from dbase file: %s, can't open.", path.c_str());
        return false;
    }
    const qint64 size = file.size();

    unsigned char header[32];
    if (file.read(reinterpret_cast<char*>(header), 32) != 32) {
        CProgramLog::Log(eLogError, "Error reading from dbase file: %s, file corrupt.", path.c_str());
        return false;
    }
    m_LastUpdate = QDate(1900 + header[1], header[2], header[3]);
    const qint32 recordCount = static_cast<qint32>(static_cast<quint32>(header[4]) | (static_cast<quint32>(header[5]) << 8) |
                                                   (static_cast<quint32>(header[6]) << 16) |
                                                   (static_cast<quint32>(header[7]) << 24));
    const int headerLength = header[8] | (header[9] << 8);
    const int recordLength = header[10] | (header[11] << 8);
    const int fieldCount = headerLength / 32 - 1;
    if (recordCount < 0 || recordCount > kMaxRecordCount || fieldCount < 1) {
        CProgramLog::Log(eLogError, "Error reading from dbase file: %s, file corrupt.", path.c_str());
        return false;
    }
    if (size != static_cast<qint64>(headerLength) + static_cast<qint64>(recordCount) * recordLength + 1)
        CProgramLog::Log(eLogError, "Error reading from dbase file: %s, length incorrect.", path.c_str());

    // Descriptors; a terminator met early ends them (the header length may
    // count padding).
    bool terminated = false;
    for (int i = 0; i < fieldCount; ++i) {
        unsigned char descriptor[32];
        const qint64 got = file.read(reinterpret_cast<char*>(descriptor), 32);
        if (got >= 1 && descriptor[0] == kTerminator) {
            terminated = true;
            file.seek(file.pos() - got + 1);
            break;
        }
        if (got != 32)
            break;
        char name[11];
        std::memcpy(name, descriptor, 10);
        name[10] = '\0';
        AddField(new CDbaseField(QString::fromLatin1(name), static_cast<char>(descriptor[11]), descriptor[16],
                                 descriptor[17]));
    }
    if (!terminated) {
        char byte = 0;
        if (file.read(&byte, 1) != 1 || static_cast<unsigned char>(byte) != kTerminator)
            CProgramLog::Log(eLogError, "Error reading from dbase file: %s, appears corrupt.", path.c_str());
    }
    if (m_Fields.empty()) {
        CProgramLog::Log(eLogError, "Error reading from dbase file: %s, file corrupt.", path.c_str());
        return false;
    }

    // Records begin at the header length when it lies between the end of the
    // descriptors and the end of the file; other writers pad the header.
    qint64 start = file.pos();
    if (headerLength > start && headerLength <= size)
        start = headerLength;
    // Each record is the header's record length apart when that holds every
    // field, else the fields' own total.
    const int ownLength = GetRecordLength();
    const int stride = recordLength >= ownLength ? recordLength : ownLength;
    qint64 records = recordCount;
    const qint64 available = size > start ? (size - start) / stride : 0;
    if (records > available)
        records = available; // never past the end of the file

    if (!file.seek(start))
        return false;
    std::vector<char> image(static_cast<std::size_t>(stride));
    for (qint64 r = 0; r < records; ++r) {
        if (file.read(image.data(), stride) != stride)
            break;
        CDbaseRecord* record = new CDbaseRecord(this);
        const char* p = image.data() + 1;
        char cell[256];
        for (int i = 0; i < GetFieldCount(); ++i) {
            const int length = m_Fields[static_cast<std::size_t>(i)]->GetLength();
            CDbaseValue* value = record->GetValue(i);
            if (m_Fields[static_cast<std::size_t>(i)]->GetType() == 'I') {
                value->SetBytes(p); // binary: zero bytes belong to the number
            } else {
                std::memcpy(cell, p, static_cast<std::size_t>(length));
                cell[length] = '\0';
                value->SetText(cell);
            }
            p += length;
        }
        m_Records.push_back(record);
    }
    return true;
}

bool CDbaseTable::Write(const QFileInfo& fileInfo)
{
    m_FileInfo = fileInfo;
    return Write();
}

bool CDbaseTable::Write()
{
    const std::string path = Platform::Card::ResolveCase(Native(m_FileInfo.absoluteFilePath()));
    const int fieldCount = GetFieldCount();
    const int recordLength = GetRecordLength();
    if (fieldCount > kMaxFieldCount || recordLength > 0xFFFF) {
        CProgramLog::Log(eLogError, "Error writing dbase file: %s, %d fields of %d bytes do not fit a dbase header.",
                         path.c_str(), fieldCount, recordLength);
        return false;
    }
    if (WriteWouldLeaveCard(path)) {
        CProgramLog::Log(eLogError, "Error writing dbase file: %s, a link off the data card.", path.c_str());
        return false;
    }
    QSaveFile file(QString::fromStdString(path));
    if (!Platform::Card::WriteAllowed(path) || !file.open(QIODevice::WriteOnly)) {
        CProgramLog::Log(eLogError, "Error writing dbase file: %s, can't open.", path.c_str());
        return false;
    }

    const int headerLength = 32 * fieldCount + 33;
    std::vector<unsigned char> head(static_cast<std::size_t>(headerLength), 0);
    const QDate today = QDate::currentDate();
    head[0] = 3;
    head[1] = static_cast<unsigned char>((today.year() - 1900) & 0xFF);
    head[2] = static_cast<unsigned char>(today.month());
    head[3] = static_cast<unsigned char>(today.day());
    const quint32 count = static_cast<quint32>(m_Records.size());
    for (int i = 0; i < 4; ++i)
        head[4 + i] = static_cast<unsigned char>((count >> (8 * i)) & 0xFF);
    head[8] = static_cast<unsigned char>(headerLength & 0xFF);
    head[9] = static_cast<unsigned char>(headerLength >> 8);
    head[10] = static_cast<unsigned char>(recordLength & 0xFF);
    head[11] = static_cast<unsigned char>(recordLength >> 8);
    for (int i = 0; i < fieldCount; ++i) {
        unsigned char* d = head.data() + 32 + 32 * i;
        const QByteArray name = m_Fields[static_cast<std::size_t>(i)]->GetName().toLatin1().left(10);
        std::memcpy(d, name.constData(), static_cast<std::size_t>(name.size()));
        d[11] = static_cast<unsigned char>(m_Fields[static_cast<std::size_t>(i)]->GetType());
        d[16] = static_cast<unsigned char>(m_Fields[static_cast<std::size_t>(i)]->GetLength());
        d[17] = static_cast<unsigned char>(m_Fields[static_cast<std::size_t>(i)]->GetDecimals());
    }
    head[static_cast<std::size_t>(headerLength) - 1] = kTerminator;

    bool ok = file.write(reinterpret_cast<const char*>(head.data()), headerLength) == headerLength;
    std::vector<char> image(static_cast<std::size_t>(recordLength));
    for (std::size_t r = 0; ok && r < m_Records.size(); ++r) {
        m_Records[r]->WriteTo(image.data());
        ok = file.write(image.data(), recordLength) == recordLength;
    }
    if (ok)
        ok = file.putChar(static_cast<char>(kEndMarker));
    // The card may have gone while the bytes went to the temporary file.
    if (!ok || !Platform::Card::WriteAllowed(path) || !file.commit()) {
        file.cancelWriting();
        CProgramLog::Log(eLogError, "Error writing dbase file: %s, write failed.", path.c_str());
        return false;
    }
    return true;
}
