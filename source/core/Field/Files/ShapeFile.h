#ifndef CORE_FIELD_FILES_SHAPEFILE_H
#define CORE_FIELD_FILES_SHAPEFILE_H

// ESRI shapefile groups on the data card: the main file ".shp", its index
// ".shx", the attribute table ".dbf", the coordinate system ".prj" (written
// when a group opens for writing and none that says so is there: the
// coordinates are longitude and latitude on WGS 84) and, for tracking
// groups, an empty companion ".trx". A group only appends: each shape goes to the end of the
// .shp with its index record at the end of the .shx, then its attribute row
// to the .dbf; the headers are patched in place afterwards. At every moment
// each file's header claims no more than the file holds, so a set cut off
// by a pulled card or a power cut after any byte opens in other tools too:
// record bytes first, then the index entry, then the headers; a file that
// shrinks (a repair when a group opens) gets its header first, then the cut.
// Each shape's bytes go to each file in one write, at the end the writer
// keeps in memory; whether a file lies on the card is asked once, at open.
//
// Before anything is appended to an existing set, its .shp must carry the
// shapefile code, version and this group's shape type: a group never adds
// records to a file of another kind.
//
// The three files are kept in step: attribute row n - 1 belongs to shape n.
// When the attribute row cannot be appended, the geometry record written
// just before it is taken back; when a group is opened on files that a
// crash or a pulled card left with different counts, the longer ones are
// cut back to the shorter before anything is appended (a caller that can
// rebuild the row of a shape left without one gives it instead).
//
// All groups of the process share one flush bracket (PreFlush/PostFlush) so
// that one group at a time rewrites its headers and flushes. The wait for
// the bracket is bounded: a group that cannot get in within
// kFlushWaitLimitMs logs it and goes ahead, so the logging threads never
// stall behind a slow card.

#include "libs/records/ShapeRecords.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class CDbfFile;

// Shared by the .shp and .shx writers: one 100-byte header, and the end of
// the file as this writer has made it (appends go there, no size is asked).
class CShapeFileHeaderIO
{
public:
    CShapeFileHeaderIO(QFile* file, bool tracking) : m_pFile(file), m_bTracking(tracking) {}
    virtual ~CShapeFileHeaderIO() {}
    bool ReadHeader();
    // The whole header; the file is then at least the header long.
    bool WriteHeader();
    // The file length, version, type and ranges in one write (the file code
    // and the unused words never change).
    bool UpdateHeader();
    CShapeFileHeader& Header() { return m_Header; }
    QFile* File() const { return m_pFile; }
    // Whether writes ask the card first (set once when the group opens).
    void SetOnCard(bool onCard) { m_bOnCard = onCard; }
    qint64 End() const { return m_End; }
    void SetEnd(qint64 end) { m_End = end; }
    bool Append(const void* data, qint64 length);
    bool WriteAt(qint64 position, const void* data, qint64 length);
    // Cuts the file to size (the end follows).
    bool CutTo(qint64 size);

protected:
    QFile* m_pFile; // not owned
    bool m_bTracking;
    bool m_bOnCard = false;
    qint64 m_End = 0;
    CShapeFileHeader m_Header;
};

class CShxFile : public CShapeFileHeaderIO
{
public:
    CShxFile(QFile* file, bool tracking) : CShapeFileHeaderIO(file, tracking) {}
    // Reads the header; the record count from its file length, which must
    // lie between the header's own 50 words and the size of the file
    // (otherwise false and a count of 0).
    bool ReadHeader(int& recordCount);
};

class CShpFile : public CShapeFileHeaderIO
{
public:
    CShpFile(QFile* file, bool tracking) : CShapeFileHeaderIO(file, tracking), m_NextRecordNumber(1) {}
    int GetNextRecordNumber() const { return m_NextRecordNumber; }
    void SetNextRecordNumber(int n) { m_NextRecordNumber = n; }

    // A point record from points[0] (with za[0] for PointZ), or a poly
    // record of all n points (polygons turned clockwise in place, their
    // attributes with them). The record goes to the end of this file, then
    // its index entry to the end of shx; the headers are not touched. A
    // failed write leaves both files and headers as they were before.
    bool WriteRecord(CShxFile& shx, int shapeType, C2DPosition* points, std::size_t n,
                     STrackingAttributes** za, std::size_t zaCount);

    // Takes back the last record written (after its attribute row failed).
    bool UndoLastRecord(CShxFile& shx);
    // The shapes were cut back: no record is there to take back.
    void ForgetLastRecord();

private:
    bool AppendRecord(CShxFile& shx, int contentWords);

    int m_NextRecordNumber;
    std::vector<std::uint8_t> m_Buffer; // reused record image
    qint64 m_LastShpEnd = -1;
    qint64 m_LastShxEnd = -1;
    int m_LastContentWords = 0;
};


class CShapeFileGroup
{
public:
    enum { eRead = 1, eWrite = 2 };
    enum {
        eNoError = 0,
        eOpenFailed = 2,
        eNotOpenForWriting = 3,
        eGeometryWriteFailed = 9, // the card refused the geometry bytes
        eNullShapeType = 10,
        eEmptyPointList = 11,
        eNotThisShapeFile = 12,   // existing files of another code, version or type
        eCardNotReady = 13
    };
    static const int kFlushWaitLimitMs = 2000;

    CShapeFileGroup(int shapeType, CDbfFile* dbfFile);
    virtual ~CShapeFileGroup();
    CShapeFileGroup(const CShapeFileGroup&) = delete;
    CShapeFileGroup& operator=(const CShapeFileGroup&) = delete;

    virtual bool Open(const QString& baseName, int mode);
    virtual void Close();
    virtual bool WriteShape(C2DPositionVector* points, bool deferHeaders,
                            CTrackingAttributesArray* pTrackingAttributesArray);
    virtual bool WriteShape(C2DPosition* point, bool deferHeaders, STrackingAttributes* pTrackingAttributes);
    virtual bool WritePendingHeaders();

    int GetErrorCode() const { return m_ErrorCode; }
    QString GetErrorText() const { return m_ErrorText; }
    QString GetBaseName() const { return m_BaseName; }
    CDbfFile* GetDbfFile() const { return m_pDbfFile; }
    int GetInstanceID() const { return m_InstanceID; }
    int GetShapeType() const { return m_ShapeType; }
    bool IsTrackingFile() const { return m_bIsTrackingFile; }
    const CShapeBoundingBox& GetExtent() const { return m_Extent; }
    // Number of shape records now in the group (0 when not open).
    int GetRecordCount() const;
    // Takes the shapes from index count on off the end, their attribute
    // rows first, then the index and the geometry (each file's header
    // lowered before its cut), so that a set cut off between two steps
    // reads as whole records. The header box is left as it was.
    bool RemoveShapesFrom(int count);

    static int RecordCountFromIndex(const QString& baseName);

    // Set before Open: when the group opens on more shapes than attribute
    // rows (a cut between a shape and its row), fill is asked for the row
    // of each shape without one (its 0-based number, the table's record
    // buffer cleared) and the row is appended when it gives true; the
    // shapes it gives none are dropped, as without it.
    void SetRowRebuild(std::function<bool(CDbfFile& table, int row)> fill) { m_RowRebuild = std::move(fill); }

    // The process-wide flush bracket.
    void PreFlush();
    void PostFlush();
    static int FlushingInstanceID() { return s_FlushingInstanceID.load(); }
    // For tests: the instance counter as it stands.
    static void SetInstanceCounter(int value) { s_InstanceCounter.store(value); }

private:
    bool CanWrite();
    // The one append path of both WriteShape forms: the geometry record and
    // its index entry, the attribute row, then (unless deferred) the headers;
    // inBracket runs the header rewrite and flush inside the flush bracket.
    bool AppendShape(C2DPosition* points, std::size_t n, STrackingAttributes** za, std::size_t zaCount,
                     bool deferHeaders, bool inBracket);
    bool OpenFiles(int mode);
    // The ".prj" beside the set; false (logged) when it could not be
    // written, which keeps no shape from being written.
    bool WriteProjection();
    bool IsThisShapeFile(const CShapeFileHeader& header) const;
    bool ReconcileCounts(int& shapeCount);
    bool RebuildIndex(int& shapeCount);
    bool TrimShapes(int count);
    bool AppendAttributeRow(bool deferHeaders);
    void UpdateHeaders();

    QString m_BaseName;
    QString m_ErrorText;
    int m_ShapeType;
    bool m_bIsTrackingFile;
    int m_ErrorCode;
    CShapeBoundingBox m_Extent;
    bool m_bHeadersPending;
    CShpFile* m_pShpFile;
    CShxFile* m_pShxFile;
    CDbfFile* m_pDbfFile;
    bool m_bOwnsDbfFile;
    QFile m_ShpHandle;
    QFile m_ShxHandle;
    bool m_bReadable;
    bool m_bWritable;
    int m_InstanceID;
    std::function<bool(CDbfFile&, int)> m_RowRebuild;

    static std::atomic<int> s_InstanceCounter;
    static std::atomic<int> s_FlushingInstanceID;
};

#endif
