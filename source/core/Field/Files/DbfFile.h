#ifndef CORE_FIELD_FILES_DBFFILE_H
#define CORE_FIELD_FILES_DBFFILE_H

// A dBase III table on the data card, read and written one record at a time
// through a record buffer with typed field access. Derived tables hold their
// column list (the expected definitions) and choose what happens to a file
// whose stored columns differ: accept, refuse, back the old files up and
// start again, or convert the table in place keeping its records.
//
// Records are reached by position: header length + n x record length. A
// record is appended at header length + record count x record length (never
// behind whatever the file happens to end with), so after a crash with the
// count not yet written the next open finds the records from the file size
// and counts them again.
//
// Failures are a false result and a last-error code (see the enum).

#include "libs/records/DbaseCells.h"
#include "libs/records/DbaseRecords.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The column definitions, the header's bytes and the cells' bytes are the
// records library's (libs/records/DbaseRecords.h, DbaseCells.h); this class
// reads and writes the file and turns Qt's strings and dates into them.
class CDbfFile
{
public:
    // Open mode flags (as Qt's): read, write, truncate.
    enum { eRead = 1, eWrite = 2, eTruncate = 8 };

    enum EError {
        eNoError = 0,
        eOpenFailed = 2,          // a file handle could not be opened
        eNotOpenForAccess = 3,    // not open for this access, or no record buffer
        eDefinitionsLocked = 4,   // expected definitions changed while open
        eValueTooWide = 5,        // a number does not fit its column (the cell holds '*')
        eNoDefinitions = 6,       // a new file and no expected definitions
        eNoRecordBuffer = 7,      // record length 0 (or too long for the format)
        eBadHeader = 8,           // header length rule or terminator wrong
        eWriteFailed = 9,         // the card refused the bytes (pulled, full)
        eNoSuchField = 10,
        eDefinitionsDiffer = 11,  // columns differ and the policy refuses
        eWrongType = 12,
        eWrongLength = 13,
        eFieldOutsideRecord = 14,
        eDateLength = 15,
        eBadTime = 16,
        eReadPastEnd = 17,
        eWritePastEnd = 18,
        eBackupFailed = 19,
        eConvertFailed = 20
    };

    // Definition status of CompareFieldDefinitions.
    enum { eDefinitionsMatch = 0, eFileHasMore = 1, eFileHasFewer = 2, eFieldDiffers = 3 };

    explicit CDbfFile(CDbfFieldDefinitions* expected = nullptr, bool ownsExpected = false);
    virtual ~CDbfFile();
    CDbfFile(const CDbfFile&) = delete;
    CDbfFile& operator=(const CDbfFile&) = delete;

    // name: the table (a ".shp" name opens its ".dbf"); mode: eRead, eWrite
    // (reading and writing, a missing file is created), eTruncate.
    virtual bool Open(const QString& name, int mode);
    // Unless skipped, a writable table first writes a deferred record count
    // and today's date into its header.
    virtual void Close(bool skipHeaderUpdate = false);
    virtual bool FieldDefinitionDiffers(const CDbfFieldDefinition* expected, const CDbfFieldDefinition* found);
    virtual bool ResolveFieldMismatch();
    virtual int GetReadMismatchAction();   // 0 accept, 1 refuse
    virtual int GetWriteMismatchAction();  // 0 back up, 1 convert, 2 refuse
    virtual bool BackupFiles();
    virtual bool CanConvert();
    virtual void PrepareConversion();
    virtual bool ConvertRecord(char* image, int oldLength, int newLength);

    bool SetFieldDefinitions(CDbfFieldDefinitions* definitions, bool owns);
    bool GetFieldDefinitions(CDbfFieldDefinitions*& definitions) const;
    // The file's own position of a column, by its name; -1 when it has none.
    int GetFieldIndex(const char* name) const;
    CDbfFieldDefinitions* GetExpectedDefinitions() const { return m_pExpectedDefinitions; }

    bool IsOpen() const { return m_Readable || m_Writable; }
    bool IsReadable() const { return m_Readable; }
    bool IsWritable() const { return m_Writable; }
    int GetRecordCount() const { return static_cast<int>(m_Header.recordCount > 0x7fffffffu ? 0x7fffffffu : m_Header.recordCount); }
    int GetFieldCount() const;
    int GetHeaderLength() const { return m_Header.headerLength; }
    int GetRecordLength() const { return m_Header.recordLength; }
    QString GetFileName() const { return m_FileName; }
    int GetLastError() const { return m_LastError; }
    bool IsCountDeferred() const { return m_CountDeferred; }
    void Flush();

    bool ReadRecord(int n);
    bool ReadNextRecord();
    bool AppendRecord(bool deferCount = false);
    bool WriteRecord(int n);
    bool WriteField(int n, int i, const char* bytes, int length);
    bool WriteRecordCount();
    bool WriteLastUpdate();
    // Drops the records from count on: the header's count is lowered first,
    // then the file cut (and ended with the end marker again).
    bool TruncateRecords(int count);

    bool GetRecordBuffer(char*& buffer, int& size);
    bool ClearRecordBuffer();

    bool SetString(int i, const QString& text);
    bool SetString(int i, const char* text);
    bool GetString(int i, QString& text, const QString& defaultText = QString(), bool trim = true);
    // The null value 1e308 and a value that is no number (NaN, infinite)
    // leave the cell blank; a number too wide for the column fills it with
    // '*' and returns false (eValueTooWide).
    bool SetDouble(int i, double value);
    // As SetDouble, but a value too wide for the column's decimals is written
    // with as many of them as fit (12345.678 in N 8.3 holds "12345.68"); only
    // a value whose whole part does not fit fills the cell with '*'. For
    // totals, where a coarser figure is better than none.
    bool SetDoubleFitted(int i, double value);
    bool GetDouble(int i, double& value, double defaultValue = 1e308);
    bool SetInt(int i, int value);
    bool GetInt(int i, int& value, int defaultValue = 0);
    bool SetDate(int i, const QDateTime& DateTime);
    bool GetDate(int i, QDate& date);
    bool GetDate(int i, QDateTime& dateTime); // the date part only
    // hourFormat 1: 12-hour clock followed by "am"/"pm"; milliseconds > 0
    // adds ".zzz".
    bool SetTime(int i, const QDateTime& DateTime, int hourFormat, int milliseconds);
    bool GetTime(int i, QDateTime& dateTime);

    bool CheckFieldDefinitions();
    int CompareFieldDefinitions();
    int GetDefinitionStatus() const { return m_DefinitionStatus; }
    int GetDifferenceIndex() const { return m_DifferenceIndex; }
    QString DescribeMismatch() const;
    QString MakeBackupName(const QString& baseName) const;
    bool ConvertTable();

protected:
    typedef DbaseRecords::SHeader SHeader;

    bool ReadHeader();
    bool ReadFieldDefinitions();
    bool WriteHeader();
    bool WriteFieldDefinitions();
    bool UseExpectedDefinitions();
    bool AllocateRecordBuffer();
    // The checks of every field access; null (and the error set) on failure.
    const CDbfFieldDefinition* CheckField(int i, bool forWrite, char typeAsked);

private:
    bool OpenHandles(int qtMode);
    void CloseHandles();
    // After the handles are open: header and columns read (or written for a
    // new file), the count checked against the file size, buffer allocated.
    bool PrepareOpenedFile();
    void RepairRecordCount();
    bool WriteBytes(QFile& file, qint64 position, const void* data, qint64 length);
    bool CutFile(qint64 size);
    bool ReadBytes(QFile& file, qint64 position, void* data, qint64 length);
    // Record n's bytes into the record buffer: from the read-ahead window
    // while a forward scan continues, else straight from the file.
    bool ReadRecordBytes(int n, qint64 position, qint64 length);
    bool FillReadWindow(int n, qint64 position, qint64 length);
    void DropReadWindow() { m_WindowLength = 0; }
    void DropOwnDefinitions();
    void PutTodayIntoHeader();
    void EncodeHeader(unsigned char* bytes) const;
    void DecodeHeader(const unsigned char* bytes);
    // The bytes of field's cell in the record buffer.
    char* Cell(const CDbfFieldDefinition* field);
    // What a number setter returns for result: false (and eValueTooWide)
    // when the cell holds '*'. A number too wide (its text is never cut:
    // that would be another number) and a value that is not a number are
    // each logged once per column.
    bool NumberWritten(int i, const CDbfFieldDefinition* field, DbaseRecords::ECellResult result, const char* text);
    // True the first time for column i (logged[i] then set).
    static bool FirstForColumn(std::vector<bool>& logged, int i);

    QString m_FileName;
    QFile m_File;
    QFile m_HeaderFile;
    int m_OpenMode;
    bool m_Readable;
    bool m_Writable;
    int m_LastError;
    CDbfFieldDefinitions* m_pOwnDefinitions;
    bool m_OwnsExpected;
    CDbfFieldDefinitions* m_pExpectedDefinitions;
    int m_DefinitionStatus;
    int m_DifferenceIndex;
    SHeader m_Header;
    std::uint16_t m_HeaderFieldCount;
    bool m_CountDeferred;
    bool m_ReadTypeChecking;
    bool m_WriteTypeChecking;
    std::vector<char> m_RecordBuffer;
    std::vector<bool> m_OverflowLogged;  // per column, since the open
    std::vector<bool> m_NonFiniteLogged; // per column, since the open
    int m_CurrentRecord;

    // Whole records read ahead for a forward scan (ReadRecord n, n + 1, ...),
    // so a scan costs one read per window, not one per record.
    std::vector<char> m_ReadWindow;
    qint64 m_WindowStart;   // file position of the window's first byte
    qint64 m_WindowLength;  // 0: no window

    bool m_OnCard;          // writes ask the card layer first
    qint64 m_KnownSize;     // file size as last seen (grows with appends)
};

#endif
