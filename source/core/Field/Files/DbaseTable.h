#ifndef CORE_FIELD_FILES_DBASETABLE_H
#define CORE_FIELD_FILES_DBASETABLE_H

// A whole dBase III table held in memory: read from the file at once and
// written back at once. Every write goes to a temporary file beside the table
// that then replaces it in one rename, so a pulled card or a power cut leaves
// the old table or the new one, never a mixture.
//
// Numeric (N) cells hold decimal text, right-aligned and padded with spaces
// as dBase writes them, with at most the decimals their column declares (and
// the column declares them, so other readers take 2.5 as 2.5, not 2); a
// number too wide for its cell is never cut to another number: the cell is
// filled with '*' (dBase's overflow mark, read back as no number) and the
// value logged. Integer (I) cells hold four little-endian bytes.
//
// A table holds at most kMaxRecordCount records: a file claiming more is
// refused as corrupt when read, so no more are added than can be read back.

#include <QDate>
#include <QFileInfo>
#include <QString>

#include <vector>

class CDbaseTable;

class CDbaseField
{
public:
    // Fraction digits of a numeric column when none are given (fewer in
    // columns too narrow for "0." and that many digits).
    static const int kDefaultNumericDecimals = 3;

    // A name longer than 10 characters is cut; length 0 takes the type's
    // default (C 100, I 4, D 8, N 8; any other type 8, logged). Only numeric
    // columns have decimals; 0 or less takes the default (so does a numeric
    // column read from a file with none: the tables of earlier versions
    // declared none whatever their cells held, and whole numbers read the
    // same either way).
    CDbaseField(const QString& name, char type, int length, int decimals = -1);
    virtual ~CDbaseField();

    QString GetName() const { return m_Name; }
    char GetType() const { return m_Type; }
    int GetLength() const { return m_Length; }
    int GetDecimals() const { return m_Decimals; }

private:
    QString m_Name;
    char m_Type;
    int m_Length;
    int m_Decimals;
};

class CDbaseValue
{
public:
    CDbaseValue(const CDbaseField* field, const char* text);
    virtual ~CDbaseValue();
    CDbaseValue(const CDbaseValue&) = delete;
    CDbaseValue& operator=(const CDbaseValue&) = delete;

    // Null fills the cell with spaces; otherwise the text, cut or padded with spaces.
    void SetText(const char* text);
    void SetText(const QString& text);
    void SetInt(int value);
    void SetDouble(double value);
    // The text of a number into an N cell, right-aligned; '*' when too wide.
    void SetNumberText(const char* text, int length);
    QString GetText() const;
    double GetDouble() const;
    int GetInt() const;
    void CopyTo(char* destination) const;
    // The cell's bytes as stored (exactly GetLength() of them).
    const char* GetBytes() const { return m_Buffer.data(); }
    void SetBytes(const char* bytes); // GetLength() bytes, raw
    int GetLength() const { return static_cast<int>(m_Buffer.size()); }
    QString GetName() const { return m_pField->GetName(); }
    const CDbaseField* GetField() const { return m_pField; }

private:
    void LogTooWide(const char* text) const;

    const CDbaseField* m_pField;
    std::vector<char> m_Buffer;
};

class CDbaseRecord
{
public:
    explicit CDbaseRecord(CDbaseTable* table);
    virtual ~CDbaseRecord();
    CDbaseRecord(const CDbaseRecord&) = delete;
    CDbaseRecord& operator=(const CDbaseRecord&) = delete;

    void SetText(int i, const char* text);
    void SetText(int i, const QString& text);
    void SetInt(int i, int value);
    void SetDouble(int i, double value);
    // Nothing happens when no field has that name.
    void SetInt(const QString& name, int value);
    CDbaseValue* GetValue(int i) const;
    // Exact, case-sensitive match of the whole name; null when none.
    CDbaseValue* FindValue(const QString& name) const;
    void AddValue(const CDbaseField* field);
    // Deletion flag and every cell: the table's record length in bytes.
    void WriteTo(char* buffer) const;
    int GetValueCount() const { return static_cast<int>(m_Values.size()); }
    CDbaseTable* GetTable() const { return m_pTable; }

private:
    CDbaseTable* m_pTable;
    std::vector<CDbaseValue*> m_Values;
};

class CDbaseTable
{
public:
    CDbaseTable();
    virtual ~CDbaseTable();
    CDbaseTable(const CDbaseTable&) = delete;
    CDbaseTable& operator=(const CDbaseTable&) = delete;

    // Replaces the table by the file's contents; false (table empty, or as
    // far as the file could be read) on failure, logged.
    bool Read(const QFileInfo& fileInfo);
    bool Write(const QFileInfo& fileInfo);
    bool Write();

    void AddField(CDbaseField* field);
    static const int kMaxRecordCount = 32000;

    // The record must have been built for this table and the table hold
    // fewer than kMaxRecordCount records (else it is refused, logged).
    void AddRecord(CDbaseRecord* record);

    int GetFieldCount() const { return static_cast<int>(m_Fields.size()); }
    CDbaseField* GetField(int i) const;
    int GetRecordCount() const { return static_cast<int>(m_Records.size()); }
    CDbaseRecord* GetRecord(int i) const;
    QFileInfo GetFileInfo() const { return m_FileInfo; }
    int GetRecordLength() const;
    void SetLastUpdate(int year, int month, int day);
    QDate GetLastUpdate() const { return m_LastUpdate; }

private:
    void Clear();

    QDate m_LastUpdate;
    QFileInfo m_FileInfo;
    std::vector<CDbaseField*> m_Fields;
    std::vector<CDbaseRecord*> m_Records;
};

#endif
