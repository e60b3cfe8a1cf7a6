/*
 * Reads and writes the fixed-length records of a dBase table straight in its file, one at a time
 * through a single record buffer that the field getters and setters work on. Open takes the column
 * list from the file, or the expected list when a writable file is empty, then sizes the buffer
 * and squares the record count with the file size. A reader calls ReadRecord or ReadNextRecord
 * before the getters; a writer fills the buffer with the setters and then calls AppendRecord or
 * WriteRecord. CheckFieldDefinitions compares the file's columns with the expected ones and may
 * rename or convert the table and reopen it. Header and records go through two handles on the same
 * file, which share one error code, one remembered file size and one read-ahead window.
 */
#include "core/Field/Files/DbfFile.h"

#include "core/Field/Files/CardReady.h"
#include "platform/Card.h"
#include "core/Field/Files/FieldFileUtilities.h"
#include "utilities/FileUtilities.h"
#include "core/Field/Files/FileWrites.h"
#include "utilities/ProgramLog.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const unsigned char kTerminator = 0x0D;
const unsigned char kEndMarker = 0x1A;
// The header is 32 fixed bytes, 32 for each column and one terminator, so (65535 - 33) / 32 gives
// 2046 columns and a header of 32 * 2046 + 33 = 65505 bytes.
const int kMaxFieldCount = (0xFFFF - 33) / 32; // header length must fit 16 bits

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

using DbaseRecords::PutU32;

} // namespace

// ---------------------------------------------------------------------------
// CDbfFile: construction and schema

CDbfFile::CDbfFile(CDbfFieldDefinitions* expected, bool ownsExpected)
    : m_OpenMode(0), m_Readable(false), m_Writable(false), m_LastError(0), m_pOwnDefinitions(nullptr),
      m_OwnsExpected(ownsExpected), m_pExpectedDefinitions(expected), m_DefinitionStatus(0),
      m_DifferenceIndex(0), m_HeaderFieldCount(0), m_CountDeferred(false), m_ReadTypeChecking(false),
      m_WriteTypeChecking(true), m_CurrentRecord(0), m_WindowStart(0),
      m_WindowLength(0), m_OnCard(false),
      m_KnownSize(0)
{
    std::memset(&m_Header, 0, sizeof(m_Header));
    m_Header.version = 3;
}

CDbfFile::~CDbfFile()
{
    // Closing with false still writes a record count that AppendRecord deferred, and the update
    // date, before the object goes.
    CDbfFile::Close(false);
    // This comes before the expected list is deleted: the two pointers may be the same list, and
    // only the comparison with a still valid m_pExpectedDefinitions prevents a second delete.
    DropOwnDefinitions();
    if (m_OwnsExpected)
        delete m_pExpectedDefinitions;
    m_pExpectedDefinitions = nullptr;
}

// After UseExpectedDefinitions or ConvertTable the table's own list is the expected list itself,
// not a copy. Then only the pointer is cleared here, and the list stays under the ownership that
// m_OwnsExpected records.
void CDbfFile::DropOwnDefinitions()
{
    if (m_pOwnDefinitions != m_pExpectedDefinitions)
        delete m_pOwnDefinitions;
    m_pOwnDefinitions = nullptr;
}

// Works only while the table is closed, since an open table may be using the expected list as its
// own. Passing the same list again deletes nothing and only changes who owns it.
bool CDbfFile::SetFieldDefinitions(CDbfFieldDefinitions* definitions, bool owns)
{
    if (IsOpen()) {
        m_LastError = eDefinitionsLocked;
        return false;
    }
    // An own list shared with the old expected list would dangle once that one is deleted below. A
    // list that was read from the file is separate and stays.
    if (m_pOwnDefinitions == m_pExpectedDefinitions)
        m_pOwnDefinitions = nullptr;
    if (m_OwnsExpected && m_pExpectedDefinitions != definitions)
        delete m_pExpectedDefinitions;
    m_pExpectedDefinitions = definitions;
    m_OwnsExpected = owns;
    return true;
}

// Hands out the table's own list without giving up ownership. Close does not drop the list, so it
// can still be asked for after closing, but the next open or conversion replaces it.
bool CDbfFile::GetFieldDefinitions(CDbfFieldDefinitions*& definitions) const
{
    definitions = m_pOwnDefinitions;
    return definitions != nullptr;
}

// Exact, case-sensitive match; of two columns with the same name the first is found. -1 stands for
// no match, a null name or no column list.
int CDbfFile::GetFieldIndex(const char* name) const
{
    if (!m_pOwnDefinitions || !name)
        return -1;
    for (int i = 0; i < m_pOwnDefinitions->size(); ++i) {
        if (std::strcmp(m_pOwnDefinitions->GetField(i)->GetName(), name) == 0)
            return i;
    }
    return -1;
}

int CDbfFile::GetFieldCount() const
{
    return m_pOwnDefinitions ? m_pOwnDefinitions->size() : 0;
}

// ---------------------------------------------------------------------------
// Low-level file access. Positioned reads and writes on the handles' file
// descriptors: one system call per record, nothing buffered behind our back.

bool CDbfFile::WriteBytes(QFile& file, qint64 position, const void* data, qint64 length)
{
    // The card is asked before each write and not just in Open, because it can be pulled or locked
    // while the table stays open.
    if (!file.isOpen() || (m_OnCard && !Platform::Card::CardWritableNow()) ||
        !FieldFiles::PositionedWrite(file, position, data, length)) {
        m_LastError = eWriteFailed;
        DropReadWindow(); // the bytes may have changed in part
        return false;
    }
    // Overlap of two half-open ranges: with a window over bytes 1000 to 1499, a write at 1500
    // leaves it alone and one reaching byte 1499 drops it. An empty window has start and length 0
    // and is not touched by any write.
    if (position < m_WindowStart + m_WindowLength && position + length > m_WindowStart)
        DropReadWindow();
    // Writes through either handle extend the remembered size, which spares the range checks in
    // ReadRecord and WriteRecord a question to the system.
    if (position + length > m_KnownSize)
        m_KnownSize = position + length;
    return true;
}

bool CDbfFile::CutFile(qint64 size)
{
    // Bytes the window holds from behind the new end must not be served any more. It is dropped
    // before the cut, so that holds whatever the cut returns.
    if (size < m_WindowStart + m_WindowLength)
        DropReadWindow();
    if (!m_File.isOpen() || (m_OnCard && !Platform::Card::CardWritableNow()) || !FieldFiles::Cut(m_File, size)) {
        m_LastError = eWriteFailed;
        return false;
    }
    m_KnownSize = size;
    return true;
}

bool CDbfFile::TruncateRecords(int count)
{
    if (!m_Writable || count < 0) {
        m_LastError = eNotOpenForAccess;
        return false;
    }
    // This only shortens: a count equal to or above the present one is a success that changes
    // nothing.
    if (static_cast<std::uint32_t>(count) >= m_Header.recordCount)
        return true;
    // The header stops claiming the rows before they go.
    m_Header.recordCount = static_cast<std::uint32_t>(count);
    // With a 97-byte header and 20-byte records, keeping 3 records gives 97 + 3 * 20 = 157, which
    // is both the cut size and the place of the new end marker.
    const qint64 end = m_Header.headerLength + static_cast<qint64>(count) * m_Header.recordLength;
    if (!WriteRecordCount() || !CutFile(end))
        return false;
    // A table cut to no records ends right behind its header, without an end marker.
    return count == 0 || WriteBytes(m_File, end, &kEndMarker, 1);
}

bool CDbfFile::ReadBytes(QFile& file, qint64 position, void* data, qint64 length)
{
    // Sets no error code; the callers choose one that fits what they were reading.
    return FieldFiles::PositionedRead(file, position, data, length);
}

void CDbfFile::EncodeHeader(unsigned char* bytes) const
{
    DbaseRecords::EncodeHeader(m_Header, bytes);
}

void CDbfFile::DecodeHeader(const unsigned char* bytes)
{
    DbaseRecords::DecodeHeader(bytes, m_Header);
}

void CDbfFile::PutTodayIntoHeader()
{
    const QDate today = QDate::currentDate();
    // The year is one byte counted from 1900, so 2024 is stored as 124; the mask keeps the low
    // byte for years beyond 2155.
    m_Header.year = static_cast<unsigned char>((today.year() - 1900) & 0xFF);
    m_Header.month = static_cast<unsigned char>(today.month());
    m_Header.day = static_cast<unsigned char>(today.day());
}

// ---------------------------------------------------------------------------
// Opening and closing

bool CDbfFile::OpenHandles(int qtMode)
{
    const QIODevice::OpenMode mode = QIODevice::OpenMode(qtMode) | QIODevice::Unbuffered;
    m_File.setFileName(m_FileName);
    if (!m_File.open(mode)) {
        m_LastError = eOpenFailed;
        return false;
    }
    m_HeaderFile.setFileName(m_FileName);
    // The second handle must not truncate what the first just opened.
    if (!m_HeaderFile.open(mode & ~QIODevice::Truncate)) {
        m_LastError = eOpenFailed;
        // Either both handles are open or neither is, so a failure on the second closes the first
        // again.
        m_File.close();
        return false;
    }
    m_KnownSize = m_File.size();
    return true;
}

// Closes without writing anything and leaves m_Readable and m_Writable as they are. A caller that
// goes this way instead of through Close has to write a deferred count first and reset the flags
// itself.
void CDbfFile::CloseHandles()
{
    DropReadWindow();
    if (m_File.isOpen())
        m_File.close();
    if (m_HeaderFile.isOpen())
        m_HeaderFile.close();
}

// A table that is already open is closed first, with its header update. When the card is not ready
// the call fails before that, leaving the open table and m_LastError as they were.
bool CDbfFile::Open(const QString& name, int mode)
{
    if (!FieldFiles::CardReady())
        return false;
    if (IsOpen())
        Close(false);

    QString fileName = name;
    // The table can be opened by the name of its shape file: roads.shp opens roads.dbf. The match
    // is case-sensitive.
    fileName.replace(QLatin1String(".shp"), QLatin1String(".dbf"));
    m_FileName = QString::fromStdString(Platform::Card::ResolveCase(Native(fileName)));
    m_OnCard = Platform::Card::IsOnCard(Native(m_FileName));
    m_OpenMode = mode;
    // Qt truncates a file opened for writing only, and a writer needs the existing header and
    // columns read in any case. So a mode of eWrite alone opens the handles for both, while
    // m_Readable further down follows the caller's mode and keeps ReadRecord and the getters
    // closed.
    if (!(m_OpenMode & eRead))
        m_OpenMode |= eRead | eWrite;
    m_CurrentRecord = 0;
    m_CountDeferred = false;

    if ((mode & eWrite) && m_OnCard && !Platform::Card::CardWritableNow()) {
        m_LastError = eOpenFailed;
        return false;
    }
    if ((mode & eWrite) && m_OnCard && WriteWouldLeaveCard(Native(m_FileName))) {
        CProgramLog::Log(eLogError, "dBase file %s: a link off the data card, not opened for writing", Native(m_FileName).c_str());
        m_LastError = eOpenFailed;
        return false;
    }

    m_File.setFileName(m_FileName);
    // The mode bits go to Qt unchanged, so eRead, eWrite and eTruncate have to keep the values of
    // QIODevice's ReadOnly, WriteOnly and Truncate.
    const QIODevice::OpenMode qtMode = QIODevice::OpenMode(m_OpenMode) | QIODevice::Unbuffered;
    if (!m_File.open(qtMode)) {
        m_LastError = eOpenFailed;
        const std::string path = Native(m_FileName);
        struct stat info;
        // From here on it is only diagnosis: stat and its errno pick the warning, and the call
        // fails either way. A file that does not exist is logged only when the mode was exactly
        // eWrite; with any other mode the caller just gets eOpenFailed.
        if (::stat(path.c_str(), &info) == 0) {
            const QFileInfo fileInfo(m_FileName);
            if ((mode & eWrite) && ::access(path.c_str(), W_OK) != 0)
                CProgramLog::Log(eLogWarning, "File %s is read only", path.c_str());
            if (fileInfo.isHidden())
                CProgramLog::Log(eLogWarning, "File %s is hidden", path.c_str());
        } else if (errno != ENOENT) {
            CProgramLog::Log(eLogWarning, "Unable to get file information for %s", path.c_str());
        } else if (mode == eWrite) {
            CProgramLog::Log(eLogWarning, "CDbfFile::Open: File Not Found: %s", path.c_str());
        }
        return false;
    }
    m_HeaderFile.setFileName(m_FileName);
    if (!m_HeaderFile.open(qtMode & ~QIODevice::Truncate)) {
        m_LastError = eOpenFailed;
        m_File.close();
        return false;
    }
    m_KnownSize = m_File.size();

    // Set before PrepareOpenedFile, which looks at m_Writable to decide whether an empty file is
    // started as a new table and whether a wrong count may be corrected on disk.
    m_Readable = (mode & eRead) != 0;
    m_Writable = (mode & eWrite) != 0;

    if (!PrepareOpenedFile()) {
        // The header update is skipped, so a file that could not be understood does not get
        // today's date written into it.
        Close(true);
        return false;
    }
    return true;
}

// Each step needs the one before: the header gives the column count and record length, the buffer
// is sized from them, and the count repair needs a record length above zero. An empty file becomes
// a new table only when writable; read-only, it fails in ReadHeader.
bool CDbfFile::PrepareOpenedFile()
{
    DropReadWindow();
    bool ok;
    if (m_Writable && m_KnownSize == 0)
        ok = UseExpectedDefinitions() && WriteHeader() && WriteFieldDefinitions();
    else
        ok = ReadHeader() && ReadFieldDefinitions();
    if (ok)
        ok = AllocateRecordBuffer();
    // The repair returns nothing: a table whose corrected count cannot be written still opens,
    // with the corrected count in memory.
    if (ok)
        RepairRecordCount();
    return ok;
}

// The header's record count against the records the file holds. A count
// larger than the file (a cut-off file, a garbled header) is lowered so no
// read or append looks past the data. A count smaller than the file is what
// a writer leaves that stopped with its count deferred: a writable table
// counts its whole records again and writes the count (so appends continue
// behind them); a read-only table takes them when the file ends exactly
// behind them with the end marker, as this system's appends leave it.
void CDbfFile::RepairRecordCount()
{
    const qint64 headerLength = m_Header.headerLength;
    const qint64 recordLength = m_Header.recordLength;
    if (recordLength <= 0)
        return;
    const qint64 size = m_File.size();
    m_KnownSize = size;
    qint64 body = size - headerLength;
    if (body < 0)
        body = 0;
    unsigned char last = 0;
    const bool haveLast = body > 0 && ReadBytes(m_File, size - 1, &last, 1);
    qint64 whole;
    bool exactTail;
    // With a 97-byte header and 20-byte records, a file of 158 bytes has a body of 61; if it ends
    // in the marker, (61 - 1) % 20 is 0 and it holds 3 records. A body of 60 ending in the same
    // byte gives 59 % 20, so there the byte is data of the third record.
    if (haveLast && last == kEndMarker && (body - 1) % recordLength == 0) {
        whole = (body - 1) / recordLength;
        exactTail = true;
    } else {
        // A body of 53 bytes with 20-byte records gives 2 whole records and 13 bytes left over, so
        // the tail is not exact. Whole records without an end marker behind them count as an exact
        // tail too.
        whole = body / recordLength;
        exactTail = body % recordLength == 0;
    }
    // The header field has 32 bits; a larger number would wrap in the cast below.
    if (whole > 0xFFFFFFFFLL)
        whole = 0xFFFFFFFFLL;
    const qint64 count = m_Header.recordCount;
    if (count == whole)
        return;
    // Read-only and with a ragged end: the extra bytes may be a record still being written, so the
    // header's smaller count stands.
    if (count < whole && !m_Writable && !exactTail)
        return;

    const std::string path = Native(m_FileName);
    CProgramLog::Log(eLogWarning, "dBase file %s: header counts %lld records, the file holds %lld; using %lld", path.c_str(),
                     count, whole, whole);
    // A read-only table works with the corrected count too, but only in memory.
    m_Header.recordCount = static_cast<std::uint32_t>(whole);
    if (!m_Writable)
        return;
    // Cut off any partial record and end the table where the count says; a
    // count that goes down reaches the header before the cut, one that goes
    // up after it, so the header never claims rows the file does not hold.
    const qint64 end = headerLength + whole * recordLength;
    if (whole < count)
        WriteRecordCount();
    if (CutFile(end) && whole > 0)
        WriteBytes(m_File, end, &kEndMarker, 1);
    if (whole > count)
        WriteRecordCount();
}

// Can be called on a closed table, where it just resets the flags and the window. The column list,
// the header in memory and the record buffer are kept.
void CDbfFile::Close(bool skipHeaderUpdate)
{
    DropReadWindow();
    if (m_File.isOpen()) {
        // These writes come before the flags are reset below, since WriteRecordCount and
        // WriteLastUpdate refuse when m_Writable is false. Their failure is not reported to the
        // caller except through m_LastError.
        if (m_Writable && !skipHeaderUpdate) {
            if (m_CountDeferred)
                WriteRecordCount();
            WriteLastUpdate();
        }
        m_File.flush();
        m_File.close();
    }
    if (m_HeaderFile.isOpen())
        m_HeaderFile.close();
    m_Readable = false;
    m_Writable = false;
}

// A count deferred by AppendRecord is not written here; it stays in memory until Close or another
// write of the count.
void CDbfFile::Flush()
{
    if (m_File.isOpen())
        m_File.flush();
    if (m_HeaderFile.isOpen())
        m_HeaderFile.flush();
}

// ---------------------------------------------------------------------------
// Header and field descriptors

bool CDbfFile::ReadHeader()
{
    if (!FieldFiles::CardReady())
        return false;
    // The first 12 bytes hold all that is kept in m_Header: version, three date bytes, record
    // count at byte 4, then header length and record length.
    unsigned char bytes[12];
    if (!ReadBytes(m_HeaderFile, 0, bytes, sizeof(bytes))) {
        m_LastError = eBadHeader;
        return false;
    }
    DecodeHeader(bytes);
    const int headerLength = m_Header.headerLength;
    unsigned char terminator = 0;
    // A length of 97 means (97 - 33) / 32 = 2 columns with the terminator at byte 96. A length of
    // 33, no columns, passes this test; 98 does not, as it is no whole number of descriptors. The
    // terminator check catches a length that fits by chance.
    if (headerLength <= 32 || (headerLength - 33) % 32 != 0 ||
        !ReadBytes(m_HeaderFile, headerLength - 1, &terminator, 1) || terminator != kTerminator) {
        m_LastError = eBadHeader;
        return false;
    }
    m_HeaderFieldCount = static_cast<std::uint16_t>((headerLength - 33) / 32);
    return true;
}

bool CDbfFile::ReadFieldDefinitions()
{
    DropOwnDefinitions();
    const int count = m_HeaderFieldCount;
    std::vector<unsigned char> descriptors(static_cast<std::size_t>(count) * 32 + 1);
    if (count > 0 && !ReadBytes(m_HeaderFile, 32, descriptors.data(), static_cast<qint64>(count) * 32))
        return false;
    m_pOwnDefinitions = new CDbfFieldDefinitions;
    for (int i = 0; i < count; ++i) {
        unsigned char* d = descriptors.data() + 32 * i;
        // A descriptor starts with 11 bytes of name, followed by the type. The zero in the last of
        // them ends a name that fills the whole space, so it cannot run on into the type byte.
        d[10] = 0;
        m_pOwnDefinitions->AddField(-1, new CDbfFieldDefinition(d));
    }
    return true;
}

// Starts a new, empty table in memory: the header is made up from the expected columns, and
// WriteHeader and WriteFieldDefinitions then put it into the file.
bool CDbfFile::UseExpectedDefinitions()
{
    if (!m_pExpectedDefinitions) {
        m_LastError = eNoDefinitions;
        return false;
    }
    const int count = m_pExpectedDefinitions->size();
    const int recordLength = m_pExpectedDefinitions->GetRecordLength();
    // Checked before the casts to 16 bits below, which would wrap silently: a record length of
    // 65536 would become 0.
    if (count > kMaxFieldCount || recordLength > 0xFFFF) {
        CProgramLog::Log(eLogError, "dBase table %s: %d columns, record length %d: too large for the format",
                         Native(m_FileName).c_str(), count, recordLength);
        m_LastError = eNoRecordBuffer;
        return false;
    }
    DropOwnDefinitions();
    // The list is shared, not copied, so it must not be replaced or deleted while the table is
    // open; SetFieldDefinitions refuses for that reason.
    m_pOwnDefinitions = m_pExpectedDefinitions;
    m_Header.version = 3;
    m_Header.recordCount = 0;
    m_Header.headerLength = static_cast<std::uint16_t>(32 * count + 33);
    m_Header.recordLength = static_cast<std::uint16_t>(recordLength);
    m_HeaderFieldCount = static_cast<std::uint16_t>(count);
    return true;
}

bool CDbfFile::WriteHeader()
{
    PutTodayIntoHeader();
    unsigned char bytes[32];
    std::memset(bytes, 0, sizeof(bytes));
    EncodeHeader(bytes);
    if (!WriteBytes(m_HeaderFile, 0, bytes, sizeof(bytes)))
        return false;
    // The full header includes the record count, so nothing is deferred any more.
    m_CountDeferred = false;
    return true;
}

bool CDbfFile::WriteFieldDefinitions()
{
    const int count = m_pOwnDefinitions ? m_pOwnDefinitions->size() : 0;
    // Descriptors and terminator go out in one write from byte 32 on. For 2 columns that is 65
    // bytes, ending at byte 96, which agrees with the header length of 97 that
    // UseExpectedDefinitions computes.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 32 + 1);
    for (int i = 0; i < count; ++i)
        m_pOwnDefinitions->GetField(i)->ToDescriptor(bytes.data() + 32 * i);
    bytes[static_cast<std::size_t>(count) * 32] = kTerminator;
    return WriteBytes(m_HeaderFile, 32, bytes.data(), static_cast<qint64>(bytes.size()));
}

bool CDbfFile::AllocateRecordBuffer()
{
    const int length = m_Header.recordLength;
    // A zero record length is refused here because the count repair and the read window divide by
    // it. The cleared buffer also makes the record and field methods refuse, as they test it for
    // being empty.
    if (length == 0) {
        m_RecordBuffer.clear();
        m_LastError = eNoRecordBuffer;
        return false;
    }
    // One byte more than the record: it normally holds a zero behind the last cell, and
    // AppendRecord borrows it for the end marker.
    m_RecordBuffer.assign(static_cast<std::size_t>(length) + 1, ' ');
    m_RecordBuffer[static_cast<std::size_t>(length)] = '\0';
    // One flag for each column, reset on every opening, so a column's overflow or non-number is
    // logged once each time the table is opened.
    m_OverflowLogged.assign(static_cast<std::size_t>(GetFieldCount()), false);
    m_NonFiniteLogged.assign(static_cast<std::size_t>(GetFieldCount()), false);
    return true;
}

bool CDbfFile::WriteRecordCount()
{
    if (!m_Writable) {
        m_LastError = eNotOpenForAccess;
        return false;
    }
    // Only the four count bytes are written, so each append costs one small header write and
    // leaves the date and the lengths alone.
    unsigned char bytes[4];
    PutU32(bytes, m_Header.recordCount);
    if (!WriteBytes(m_HeaderFile, 4, bytes, 4))
        return false;
    m_CountDeferred = false;
    return true;
}

bool CDbfFile::WriteLastUpdate()
{
    if (!m_Writable) {
        m_LastError = eNotOpenForAccess;
        return false;
    }
    // Writes the three date bytes behind the version byte and does not touch the count at byte 4.
    PutTodayIntoHeader();
    const unsigned char bytes[3] = {m_Header.year, m_Header.month, m_Header.day};
    return WriteBytes(m_HeaderFile, 1, bytes, 3);
}

// ---------------------------------------------------------------------------
// Records

bool CDbfFile::ReadRecord(int n)
{
    if (!FieldFiles::CardReady())
        return false;
    if (!m_Readable || m_RecordBuffer.empty()) {
        m_LastError = eNotOpenForAccess;
        return false;
    }
    const qint64 length = m_Header.recordLength;
    const qint64 position = m_Header.headerLength + static_cast<qint64>(n) * length;
    // Records are numbered from 0. The test for a negative number comes first, because the cast
    // would turn -1 into a very large one.
    if (n < 0 || static_cast<std::uint32_t>(n) >= m_Header.recordCount) {
        m_LastError = eReadPastEnd;
        return false;
    }
    // The file may have grown through another handle, so the system is asked for the size, but
    // only when the remembered one is too small.
    if (position + length > m_KnownSize)
        m_KnownSize = m_File.size();
    if (position + length > m_KnownSize || !ReadRecordBytes(n, position, length)) {
        m_LastError = eReadPastEnd;
        return false;
    }
    // Moves on only after a successful read, so a failed ReadNextRecord tries the same record
    // again the next time.
    m_CurrentRecord = n + 1;
    return true;
}

// The window serves only the scan that filled it: any other access reads the
// file again, so a table another handle changes in place is seen as fresh as
// before, except for records a forward scan has already read ahead (as any
// buffered reader of the format would).
bool CDbfFile::ReadRecordBytes(int n, qint64 position, qint64 length)
{
    // A record counts as part of a scan when it is the one right after the last record read.
    // Jumping elsewhere drops the window and reads just that record.
    if (n != m_CurrentRecord) {
        DropReadWindow();
        return ReadBytes(m_File, position, m_RecordBuffer.data(), length);
    }
    // The record has to lie wholly inside the window. An empty window fails this test, so the
    // first record of a scan fills it.
    if (position < m_WindowStart || position + length > m_WindowStart + m_WindowLength) {
        if (!FillReadWindow(n, position, length))
            return ReadBytes(m_File, position, m_RecordBuffer.data(), length);
    }
    std::memcpy(m_RecordBuffer.data(), m_ReadWindow.data() + (position - m_WindowStart),
                static_cast<std::size_t>(length));
    return true;
}

// Up to 32 KiB of whole records from record n on, never past the count nor
// past the bytes the file holds; false (no window) when fewer than two
// records would fit or the read fails, and the caller reads the one record.
bool CDbfFile::FillReadWindow(int n, qint64 position, qint64 length)
{
    const qint64 kWindowBytes = 32 * 1024;
    DropReadWindow();
    // With 200-byte records, 32768 / 200 gives 163 records. In a table of 100 records, a scan at
    // record 40 is limited to the 60 that are left. Records longer than 16 KiB come out below two
    // and are read singly.
    qint64 records = kWindowBytes / length;
    records = std::min(records, static_cast<qint64>(m_Header.recordCount) - n);
    records = std::min(records, (m_KnownSize - position) / length);
    if (records < 2)
        return false;
    const qint64 bytes = records * length;
    // The vector only grows; m_WindowLength, not its size, tells how many bytes are valid.
    if (static_cast<qint64>(m_ReadWindow.size()) < bytes)
        m_ReadWindow.resize(static_cast<std::size_t>(bytes));
    if (!ReadBytes(m_File, position, m_ReadWindow.data(), bytes))
        return false;
    // Set only after the read succeeded, so after a failed read the window is still the empty one
    // left by DropReadWindow.
    m_WindowStart = position;
    m_WindowLength = bytes;
    return true;
}

bool CDbfFile::ReadNextRecord()
{
    // The first call after Open reads record 0, and after ReadRecord(5) it reads record 6. A scan
    // ends with false and eReadPastEnd.
    return ReadRecord(m_CurrentRecord);
}

// Writes the buffer behind the last counted record, over the old end marker. With deferCount a
// long run of appends saves a header write for each record. Success means the record is in the
// file, even if its count could not be written yet.
bool CDbfFile::AppendRecord(bool deferCount)
{
    if (!m_Writable || m_RecordBuffer.empty()) {
        m_LastError = eNotOpenForAccess;
        return false;
    }
    // One more record would wrap the 32-bit count to 0.
    if (m_Header.recordCount == 0xFFFFFFFFu) {
        m_LastError = eWritePastEnd;
        return false;
    }
    const std::size_t length = m_Header.recordLength;
    const qint64 position = m_Header.headerLength + static_cast<qint64>(m_Header.recordCount) * static_cast<qint64>(length);
    // The record and the end marker in one write; the buffer's spare byte
    // holds the marker for the moment.
    m_RecordBuffer[length] = static_cast<char>(kEndMarker);
    const bool written = WriteBytes(m_File, position, m_RecordBuffer.data(), static_cast<qint64>(length) + 1);
    // Put back whether or not the write worked, so text in the last cell still ends in a zero
    // behind the record.
    m_RecordBuffer[length] = '\0';
    if (!written)
        return false; // the buffer stays as it was, the count unchanged
    ++m_Header.recordCount;
    // A count that cannot be written now stays deferred: Close tries again,
    // and the next open counts the records from the file size.
    if (deferCount || !WriteRecordCount())
        m_CountDeferred = true;
    m_File.flush();
    // Blanks the buffer for the next record, only after success: a failed append can be tried
    // again without setting the fields anew.
    ClearRecordBuffer();
    return true;
}

// Replaces an existing record by the buffer; it neither adds records nor moves the position of
// ReadNextRecord. Unlike AppendRecord it blanks the buffer after a failed write or a wrong record
// number too, so a caller that retries has to set the fields again.
bool CDbfFile::WriteRecord(int n)
{
    if (!m_Writable || m_RecordBuffer.empty()) {
        m_LastError = eNotOpenForAccess;
        return false;
    }
    const qint64 length = m_Header.recordLength;
    const qint64 position = m_Header.headerLength + static_cast<qint64>(n) * length;
    bool ok = true;
    if (n < 0 || static_cast<std::uint32_t>(n) >= m_Header.recordCount) {
        m_LastError = eWritePastEnd;
        ok = false;
    } else {
        if (position + length > m_KnownSize)
            m_KnownSize = m_File.size();
        if (position + length > m_KnownSize) {
            m_LastError = eWritePastEnd;
            ok = false;
        } else {
            ok = WriteBytes(m_File, position, m_RecordBuffer.data(), length);
        }
    }
    ClearRecordBuffer();
    return ok;
}

// Writes one cell straight into the file, past the record buffer, which keeps its contents. The
// bytes go out raw, so they must already be padded to the exact cell length, and the column's type
// is not checked.
bool CDbfFile::WriteField(int n, int i, const char* bytes, int length)
{
    if (!m_Writable) {
        m_LastError = eNotOpenForAccess;
        return false;
    }
    const CDbfFieldDefinition* field = m_pOwnDefinitions ? m_pOwnDefinitions->GetField(i) : nullptr;
    if (!field) {
        m_LastError = eNoSuchField;
        return false;
    }
    if (!bytes || length != field->GetLength()) {
        m_LastError = eWrongLength;
        return false;
    }
    const qint64 recordLength = m_Header.recordLength;
    const qint64 position = m_Header.headerLength + static_cast<qint64>(n) * recordLength;
    // Offset and record length come from the file and may disagree; without this test the bytes
    // could land in the next record.
    if (field->GetOffset() + field->GetLength() > recordLength) {
        m_LastError = eFieldOutsideRecord;
        return false;
    }
    if (n < 0 || static_cast<std::uint32_t>(n) >= m_Header.recordCount) {
        m_LastError = eWritePastEnd;
        return false;
    }
    // The whole record has to be in the file, not just the cell, so that no write starts a partial
    // record behind the end.
    if (position + recordLength > m_KnownSize)
        m_KnownSize = m_File.size();
    if (position + recordLength > m_KnownSize) {
        m_LastError = eWritePastEnd;
        return false;
    }
    return WriteBytes(m_File, position + field->GetOffset(), bytes, length);
}

// The size includes the spare zero byte, so it is the record length plus one. The pointer holds
// only until the table is opened or reopened, when the buffer may be allocated anew.
bool CDbfFile::GetRecordBuffer(char*& buffer, int& size)
{
    if (m_RecordBuffer.empty()) {
        buffer = nullptr;
        size = 0;
        return false;
    }
    buffer = m_RecordBuffer.data();
    size = static_cast<int>(m_RecordBuffer.size());
    return true;
}

bool CDbfFile::ClearRecordBuffer()
{
    if (m_RecordBuffer.empty())
        return false;
    // All but the spare byte, which stays zero. The first byte is the deletion flag, and a space
    // there marks the record as not deleted.
    std::memset(m_RecordBuffer.data(), ' ', m_RecordBuffer.size() - 1);
    return true;
}

// ---------------------------------------------------------------------------
// Field access

const CDbfFieldDefinition* CDbfFile::CheckField(int i, bool forWrite, char typeAsked)
{
    // The gate for all field access: getters need the table readable, setters writable, and both
    // need a record buffer.
    if ((forWrite ? !m_Writable : !m_Readable) || m_RecordBuffer.empty()) {
        m_LastError = eNotOpenForAccess;
        return nullptr;
    }
    const CDbfFieldDefinition* field = m_pOwnDefinitions ? m_pOwnDefinitions->GetField(i) : nullptr;
    if (!field) {
        m_LastError = eNoSuchField;
        return nullptr;
    }
    const bool checkType = forWrite ? m_WriteTypeChecking : m_ReadTypeChecking;
    // A number may also go into or come from a character column, but text asked of an N column is
    // a wrong type. The constructor turns the check on for writing and off for reading, so by
    // default a getter takes a cell of another type.
    if (checkType && field->GetType() != typeAsked && !(typeAsked == 'N' && field->GetType() == 'C')) {
        m_LastError = eWrongType;
        return nullptr;
    }
    // The columns may come from a file whose record length does not cover them, say 100 bytes of
    // columns in a record of 60. A setter would then write behind the buffer.
    if (field->GetOffset() + field->GetLength() > m_Header.recordLength) {
        CProgramLog(__LINE__, __FILE__)
            .LogAndAssert("Field offset out of range: name = %s, offset = %d, length = %d, record length = %d",
                          field->GetName(), field->GetOffset(), field->GetLength(), m_Header.recordLength);
        m_LastError = eFieldOutsideRecord;
        return nullptr;
    }
    return field;
}

char* CDbfFile::Cell(const CDbfFieldDefinition* field)
{
    // Valid only for a field that passed CheckField. The cell is not zero-terminated: the next
    // cell follows at once, so every use has to pass the length along.
    return m_RecordBuffer.data() + field->GetOffset();
}

// Turns the result of putting a number into a cell into the setters' return value. Only a value
// too wide for its column is a failure; a blank or a non-number leaves the setter successful.
bool CDbfFile::NumberWritten(int i, const CDbfFieldDefinition* field, DbaseRecords::ECellResult result,
                             const char* text)
{
    switch (result) {
    case DbaseRecords::eCellWritten:
    case DbaseRecords::eCellBlank:
        return true;
    case DbaseRecords::eCellNotFinite:
        // The cell stays blank (no value), as for the null value, so a table
        // conversion or a row goes on without it.
        if (FirstForColumn(m_NonFiniteLogged, i))
            CProgramLog::Log(eLogWarning, "dBase file %s: a value that is not a number for column %s (%c %d.%d): the cell is left blank",
                             Native(m_FileName).c_str(), field->GetName(), field->GetType(), field->GetLength(),
                             field->GetDecimals());
        return true;
    case DbaseRecords::eCellTooWide:
        break;
    }
    m_LastError = eValueTooWide;
    // Only the first overflow of a column is logged, but each one returns false and sets
    // eValueTooWide, so callers can still count them.
    if (FirstForColumn(m_OverflowLogged, i))
        CProgramLog::Log(eLogWarning, "dBase file %s: %s does not fit column %s (%c %d.%d): the cell holds '*'",
                         Native(m_FileName).c_str(), text, field->GetName(), field->GetType(), field->GetLength(),
                         field->GetDecimals());
    return false;
}

bool CDbfFile::FirstForColumn(std::vector<bool>& logged, int i)
{
    // A negative index becomes a very large one in the cast and is caught by the size test, so
    // such a call logs nothing.
    const std::size_t column = static_cast<std::size_t>(i);
    if (column >= logged.size() || logged[column])
        return false;
    logged[column] = true;
    return true;
}

bool CDbfFile::SetString(int i, const QString& text)
{
    // Cells hold Latin-1 with one byte for each character, so the cell length is also the number
    // of characters; characters outside Latin-1 are lost.
    const QByteArray bytes = text.toLatin1();
    const CDbfFieldDefinition* field = CheckField(i, true, 'C');
    if (!field)
        return false;
    DbaseRecords::PutText(Cell(field), field->GetLength(), bytes.constData(), static_cast<int>(bytes.size()), false);
    return true;
}

bool CDbfFile::SetString(int i, const char* text)
{
    const CDbfFieldDefinition* field = CheckField(i, true, 'C');
    if (!field)
        return false;
    const int length = text ? static_cast<int>(std::strlen(text)) : 0;
    DbaseRecords::PutText(Cell(field), field->GetLength(), text, length, false);
    return true;
}

// The default is used only when the field cannot be read at all, as with a wrong index or a closed
// table. A blank cell is a successful read.
bool CDbfFile::GetString(int i, QString& text, const QString& defaultText, bool trim)
{
    const CDbfFieldDefinition* field = CheckField(i, false, 'C');
    if (!field) {
        text = defaultText;
        return false;
    }
    const char* p = Cell(field);
    const int length = DbaseRecords::TextLength(p, field->GetLength(), trim);
    text = length > 0 ? QString::fromLatin1(p, length) : QString(QLatin1String(""));
    return true;
}

bool CDbfFile::SetDouble(int i, double value)
{
    const CDbfFieldDefinition* field = CheckField(i, true, 'N');
    if (!field)
        return false;
    // Takes the formatted number, which NumberWritten needs for its warning because the cell
    // itself no longer shows the value.
    char text[DbaseRecords::kNumberTextSize];
    return NumberWritten(i, field, DbaseRecords::PutDouble(Cell(field), field->GetLength(), field->GetDecimals(), value, text),
                         text);
}

bool CDbfFile::SetDoubleFitted(int i, double value)
{
    const CDbfFieldDefinition* field = CheckField(i, true, 'N');
    if (!field)
        return false;
    char text[DbaseRecords::kNumberTextSize];
    return NumberWritten(
        i, field, DbaseRecords::PutDoubleFitted(Cell(field), field->GetLength(), field->GetDecimals(), value, text), text);
}

bool CDbfFile::GetDouble(int i, double& value, double defaultValue)
{
    const CDbfFieldDefinition* field = CheckField(i, false, 'N');
    if (!field) {
        value = defaultValue;
        return false;
    }
    value = DbaseRecords::GetDouble(Cell(field), field->GetLength());
    return true;
}

bool CDbfFile::SetInt(int i, int value)
{
    const CDbfFieldDefinition* field = CheckField(i, true, 'N');
    if (!field)
        return false;
    char text[DbaseRecords::kNumberTextSize];
    return NumberWritten(i, field, DbaseRecords::PutInt(Cell(field), field->GetLength(), value, text), text);
}

bool CDbfFile::GetInt(int i, int& value, int defaultValue)
{
    const CDbfFieldDefinition* field = CheckField(i, false, 'N');
    if (!field) {
        value = defaultValue;
        return false;
    }
    value = DbaseRecords::GetInt(Cell(field), field->GetLength());
    return true;
}

bool CDbfFile::SetDate(int i, const QDateTime& DateTime)
{
    PELVAN_ASSERT(DateTime.isValid());
    const CDbfFieldDefinition* field = CheckField(i, true, 'D');
    if (!field)
        return false;
    const QDate date = DateTime.date();
    const DbaseRecords::SDate day = {date.year(), date.month(), date.day()};
    // An invalid date is passed on as null and not as year, month and day of 0. So false from
    // PutDate is reported as a column of the wrong length, not as a bad date.
    const bool known = DateTime.isValid() && date.isValid();
    if (!DbaseRecords::PutDate(Cell(field), field->GetLength(), known ? &day : nullptr)) {
        m_LastError = eDateLength;
        return false;
    }
    return true;
}

bool CDbfFile::GetDate(int i, QDate& date)
{
    const CDbfFieldDefinition* field = CheckField(i, false, 'D');
    if (!field)
        return false;
    DbaseRecords::SDate day = {0, 0, 0};
    if (!DbaseRecords::GetDate(Cell(field), field->GetLength(), day)) {
        m_LastError = eDateLength;
        return false;
    }
    // If the day is still 0, 0, 0, the QDate becomes invalid and the call returns true all the
    // same. A caller has to test isValid to tell a blank date from a real one.
    date.setDate(day.year, day.month, day.day);
    return true;
}

bool CDbfFile::GetDate(int i, QDateTime& dateTime)
{
    QDate date;
    if (!GetDate(i, date))
        return false;
    // Only the date part is replaced, and GetTime replaces only the time part, so a value kept in
    // two columns can be gathered in one QDateTime.
    dateTime.setDate(date);
    return true;
}

bool CDbfFile::SetTime(int i, const QDateTime& DateTime, int hourFormat, int milliseconds)
{
    PELVAN_ASSERT(DateTime.isValid());
    const QTime time = DateTime.time();
    char text[DbaseRecords::kTimeTextSize] = {0};
    // For an invalid time the text stays empty, and SetString stores it like any other text. Times
    // live in character columns, so the type check and the errors are those of SetString.
    if (DateTime.isValid() && time.isValid()) {
        const DbaseRecords::STime t = {time.hour(), time.minute(), time.second(), time.msec()};
        DbaseRecords::FormatTime(t, hourFormat == 1, milliseconds > 0, text);
    }
    return SetString(i, text);
}

bool CDbfFile::GetTime(int i, QDateTime& dateTime)
{
    const CDbfFieldDefinition* field = CheckField(i, false, 'C');
    if (!field)
        return false;
    DbaseRecords::STime t = {0, 0, 0, 0};
    switch (DbaseRecords::GetTime(Cell(field), field->GetLength(), t)) {
    case DbaseRecords::eTimeBlank:
        return true; // a blank field leaves the time as it was
    case DbaseRecords::eTimeBad:
        m_LastError = eBadTime;
        return false;
    case DbaseRecords::eTimeRead:
        break;
    }
    dateTime.setTime(QTime(t.hour, t.minute, t.second, t.msec));
    return true;
}

// ---------------------------------------------------------------------------
// Schema check, mismatch policy, backups and conversion

bool CDbfFile::FieldDefinitionDiffers(const CDbfFieldDefinition* expected, const CDbfFieldDefinition* found)
{
    // Names are not compared, so a column renamed in the file still matches as long as type,
    // length and decimals agree.
    return expected->GetType() != found->GetType() || expected->GetLength() != found->GetLength() ||
           expected->GetDecimals() != found->GetDecimals();
}

// 0 goes on reading with the layout the file has, 1 refuses. Extra or missing columns at the end
// do no harm to a reader: the common ones agree, and asking for a missing one gives eNoSuchField.
int CDbfFile::GetReadMismatchAction()
{
    return (m_DefinitionStatus == eFileHasMore || m_DefinitionStatus == eFileHasFewer) ? 0 : 1;
}

int CDbfFile::GetWriteMismatchAction()
{
    // In ResolveFieldMismatch 0 means back up and start anew, 1 convert, 2 refuse. With 2 a
    // writable table with other columns is left unchanged and closed.
    return 2;
}

bool CDbfFile::CanConvert()
{
    // Conversion keeps the bytes of the common columns where they are and only lengthens or cuts
    // the record's end, so it needs all common columns to be equal.
    return m_DefinitionStatus == eFileHasMore || m_DefinitionStatus == eFileHasFewer;
}

void CDbfFile::PrepareConversion() {}

// Called by ConvertTable for each record, with the old bytes at the start of the image and spaces
// behind them when the new record is longer. Returning false gives up the conversion and leaves
// the old table in place.
bool CDbfFile::ConvertRecord(char* /*image*/, int /*oldLength*/, int /*newLength*/)
{
    return true;
}

int CDbfFile::CompareFieldDefinitions()
{
    m_DefinitionStatus = eDefinitionsMatch;
    // With either list missing there is nothing to compare, and that counts as a match.
    if (!m_pExpectedDefinitions || !m_pOwnDefinitions)
        return m_DefinitionStatus;
    const int expectedCount = m_pExpectedDefinitions->size();
    const int foundCount = m_pOwnDefinitions->size();
    const int common = std::min(expectedCount, foundCount);
    for (int i = 0; i < common; ++i) {
        // The first differing column decides, even when the counts differ too. m_DifferenceIndex
        // means something only with eFieldDiffers; with 5 columns expected and 7 found, the first
        // 5 equal, the status is eFileHasMore.
        if (FieldDefinitionDiffers(m_pExpectedDefinitions->GetField(i), m_pOwnDefinitions->GetField(i))) {
            m_DefinitionStatus = eFieldDiffers;
            m_DifferenceIndex = i;
            return m_DefinitionStatus;
        }
    }
    if (foundCount > expectedCount)
        m_DefinitionStatus = eFileHasMore;
    else if (foundCount < expectedCount)
        m_DefinitionStatus = eFileHasFewer;
    return m_DefinitionStatus;
}

// True means the table is open and usable, though perhaps with the file's own columns. After false
// from a mismatch it is closed, and the caller has to open it again before any other use.
bool CDbfFile::CheckFieldDefinitions()
{
    if (CompareFieldDefinitions() == eDefinitionsMatch)
        return true;
    return ResolveFieldMismatch();
}

bool CDbfFile::ResolveFieldMismatch()
{
    PELVAN_ASSERT(::IsOpen(m_File));
    const bool writable = m_Writable;
    // A count still deferred is written before the handles go.
    if (m_Writable && m_CountDeferred && m_File.isOpen())
        WriteRecordCount();
    // The handles have to be closed before the files are renamed or replaced. Close is not used
    // because it would also stamp the update date into a table that may be refused unchanged.
    CloseHandles();
    m_Readable = false;
    m_Writable = false;

    bool resolved = false;
    if (writable) {
        switch (GetWriteMismatchAction()) {
        case 0:
            resolved = BackupFiles();
            break;
        case 1:
            resolved = ConvertTable();
            break;
        case 2:
            m_LastError = eDefinitionsDiffer;
            return false;
        default:
            CProgramLog::Log(eLogWarning, "%s %d INVALID CASE", __FILE__, __LINE__);
            return false;
        }
    } else {
        switch (GetReadMismatchAction()) {
        case 0:
            resolved = true;
            break;
        case 1:
            m_LastError = eDefinitionsDiffer;
            return false;
        default:
            CProgramLog::Log(eLogWarning, "%s %d INVALID CASE", __FILE__, __LINE__);
            return false;
        }
    }
    if (!resolved)
        return false;

    // Reopen with the mode kept from Open, never truncating again (that would
    // empty a table just converted).
    const int mode = m_OpenMode & ~eTruncate;
    if (!OpenHandles(mode)) {
        m_LastError = eOpenFailed;
        return false;
    }
    m_Readable = (m_OpenMode & eRead) != 0;
    m_Writable = writable;
    // After a backup the reopened file is new and empty: it starts again in
    // the expected layout, so no append writes old-layout records into a file
    // without a header.
    if (!PrepareOpenedFile()) {
        Close(true);
        return false;
    }
    // Sets the status for the table as reopened: after a backup or a conversion the layouts should
    // agree, while a read-only table taken as it is keeps eFileHasMore or eFileHasFewer.
    CompareFieldDefinitions();
    return true;
}

QString CDbfFile::MakeBackupName(const QString& baseName) const
{
    static const char* const kEndings[] = {".dbf", ".shp", ".shx", ".prj"};
    // A name is taken as soon as one of the four files exists under it, so a backup set stays
    // together under one name: roads_Old, then roads_Old1, roads_Old2 and so on.
    auto taken = [](const QString& candidate) {
        for (const char* ending : kEndings) {
            const std::string path = Platform::Card::ResolveCase(Native(candidate + QLatin1String(ending)));
            struct stat info;
            if (::stat(path.c_str(), &info) == 0)
                return true;
        }
        return false;
    };
    QString candidate = baseName + QLatin1String("_Old");
    for (int n = 1; taken(candidate) && n < 100000; ++n)
        candidate = baseName + QLatin1String("_Old") + QString::number(n);
    return candidate;
}

bool CDbfFile::BackupFiles()
{
    // Takes off the four characters of the .dbf ending. The handles must be closed by now, as
    // ResolveFieldMismatch does.
    const QString base = m_FileName.left(m_FileName.length() - 4);
    const QString backup = MakeBackupName(base);
    if (!RenameFileReplacing(m_FileName, backup + QLatin1String(".dbf"))) {
        m_LastError = eBackupFailed;
        return false;
    }
    for (const char* ending : {".shp", ".shx", ".prj"}) {
        const QString member = base + QLatin1String(ending);
        const std::string path = Platform::Card::ResolveCase(Native(member));
        struct stat info;
        // Companion files are optional: one that does not exist is passed over, one that exists
        // but cannot be renamed fails the backup.
        if (::stat(path.c_str(), &info) == 0 &&
            !RenameFileReplacing(member, backup + QLatin1String(ending))) {
            m_LastError = eBackupFailed;
            return false;
        }
    }
    return true;
}

// The table is written anew in the expected layout into a temporary file
// beside it, record by record from the old file, and the temporary file then
// replaces the table in one rename: a failure or a power cut at any moment
// leaves the old table whole.
bool CDbfFile::ConvertTable()
{
    if (!FieldFiles::CardReady())
        return false;
    if (!m_pExpectedDefinitions || !m_pOwnDefinitions) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("Field definitions NULL");
        return false;
    }
    if (!CanConvert()) {
        m_LastError = eConvertFailed;
        return false;
    }
    PrepareConversion();

    if (IsOpen()) {
        if (m_Writable && m_CountDeferred)
            WriteRecordCount();
        CloseHandles();
        m_Readable = false;
        m_Writable = false;
    }

    // The conversion works from this copy; m_Header and the column list change only once the new
    // file is in place.
    const SHeader old = m_Header;
    const int newCount = m_pExpectedDefinitions->size();
    const int newLength = m_pExpectedDefinitions->GetRecordLength();
    const int oldLength = old.recordLength;
    auto fail = [this]() {
        m_LastError = eConvertFailed;
        return false;
    };
    if (newCount > kMaxFieldCount || newLength > 0xFFFF || oldLength == 0)
        return fail();

    QFile source(m_FileName);
    if (!source.open(QIODevice::ReadOnly))
        return fail();
    const qint64 sourceSize = source.size();
    qint64 records = old.recordCount;
    // The header may claim more records than the file holds, so the number copied is limited to
    // the whole ones. It comes out negative when the file is shorter than its header, and then
    // nothing is copied.
    const qint64 available = (sourceSize - old.headerLength) / oldLength;
    if (records > available)
        records = available < 0 ? 0 : available;

    if (WriteWouldLeaveCard(Native(m_FileName))) {
        CProgramLog::Log(eLogError, "dBase file %s: a link off the data card, not converted", Native(m_FileName).c_str());
        return fail();
    }
    QSaveFile target(m_FileName);
    if ((m_OnCard && !Platform::Card::CardWritableNow()) || !target.open(QIODevice::WriteOnly))
        return fail();

    SHeader header;
    header.version = 3;
    const QDate today = QDate::currentDate();
    header.year = static_cast<unsigned char>((today.year() - 1900) & 0xFF);
    header.month = static_cast<unsigned char>(today.month());
    header.day = static_cast<unsigned char>(today.day());
    header.recordCount = static_cast<std::uint32_t>(records);
    header.headerLength = static_cast<std::uint16_t>(32 * newCount + 33);
    header.recordLength = static_cast<std::uint16_t>(newLength);

    std::vector<unsigned char> head(static_cast<std::size_t>(header.headerLength), 0);
    DbaseRecords::EncodeHeader(header, head.data());
    for (int i = 0; i < newCount; ++i)
        m_pExpectedDefinitions->GetField(i)->ToDescriptor(head.data() + 32 + 32 * i);
    head[head.size() - 1] = kTerminator;

    auto writable = [this]() { return !m_OnCard || Platform::Card::CardWritableNow(); };
    bool ok = writable() && target.write(reinterpret_cast<const char*>(head.data()), static_cast<qint64>(head.size())) ==
                                static_cast<qint64>(head.size());

    // Large enough for either layout. From 20 to 30 bytes, the new cells at 20 to 29 are spaces;
    // from 30 to 20, only the first 20 bytes are written out.
    std::vector<char> work(static_cast<std::size_t>(std::max(oldLength, newLength)), ' ');
    if (ok && !source.seek(old.headerLength))
        ok = false;
    for (qint64 r = 0; ok && r < records; ++r) {
        // Repeated for each record, because ConvertRecord may have filled the new part for the one
        // before.
        if (newLength > oldLength)
            std::memset(work.data() + oldLength, ' ', static_cast<std::size_t>(newLength - oldLength));
        ok = source.read(work.data(), oldLength) == oldLength && ConvertRecord(work.data(), oldLength, newLength) &&
             writable() && target.write(work.data(), newLength) == newLength;
    }
    if (ok)
        ok = writable() && target.putChar(static_cast<char>(kEndMarker));
    source.close();
    if (!ok || !writable() || !target.commit()) {
        // Discards the temporary file, so leaving the function does not touch the table.
        target.cancelWriting();
        return fail();
    }

    // Reached only after the commit, so a failed conversion leaves the old columns and header in
    // memory, matching the old file. The old list is dropped before the pointer is replaced, or it
    // would leak.
    DropOwnDefinitions();
    m_pOwnDefinitions = m_pExpectedDefinitions;
    m_Header = header;
    m_HeaderFieldCount = static_cast<std::uint16_t>(newCount);
    m_CountDeferred = false;
    return true;
}

// Has text only for eFieldDiffers; when just the number of columns differs the result is a null
// string.
QString CDbfFile::DescribeMismatch() const
{
    if (!m_pExpectedDefinitions || !m_pOwnDefinitions)
        return QString();
    const CDbfFieldDefinition* expected = m_pExpectedDefinitions->GetField(m_DifferenceIndex);
    const CDbfFieldDefinition* found = m_pOwnDefinitions->GetField(m_DifferenceIndex);
    if (m_DefinitionStatus != eFieldDiffers || !expected || !found)
        return QString();
    // Columns are counted from 1 for the reader. All nine values go into one call of arg, which
    // replaces them in a single pass, so a column name that contains a percent sign and a digit is
    // not taken for a placeholder.
    return QStringLiteral("Column %1: Expected \"%2\", %3, %4, %5 -- Found \"%6\", %7, %8, %9")
        .arg(QString::number(m_DifferenceIndex + 1), QString::fromLatin1(expected->GetName()),
             QString(QChar::fromLatin1(expected->GetType())), QString::number(expected->GetLength()),
             QString::number(expected->GetDecimals()), QString::fromLatin1(found->GetName()),
             QString(QChar::fromLatin1(found->GetType())), QString::number(found->GetLength()),
             QString::number(found->GetDecimals()));
}
