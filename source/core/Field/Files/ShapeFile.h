#ifndef FIELDFILES_SHAPEFILE_H
#define FIELDFILES_SHAPEFILE_H

// ESRI shapefile groups on the data card: the main file ".shp", its index
// ".shx", the attribute table ".dbf" and, for tracking groups, an empty
// companion ".trx". A group only appends: each shape goes to the end of the
// .shp with its index record at the end of the .shx, then its attribute row
// to the .dbf; the headers are patched in place afterwards.
//
// The three files are kept in step: attribute row n - 1 belongs to shape n.
// When the attribute row cannot be appended, the geometry record written
// just before it is taken back; when a group is opened on files that a
// crash or a pulled card left with different counts, the longer ones are
// cut back to the shorter before anything is appended.
//
// All groups of the process share one flush bracket (PreFlush/PostFlush) so
// that one group at a time rewrites its headers and flushes. The wait for
// the bracket is bounded: a group that cannot get in within
// kFlushWaitLimitMs logs it and goes ahead, so the logging threads never
// stall behind a slow card.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <vector>

class CDbfFile;

class C2DPosition
{
public:
    C2DPosition() : m_X(0.0), m_Y(0.0) {}
    C2DPosition(double x, double y) : m_X(x), m_Y(y) {}
    void SetX(double x) { m_X = x; }
    void SetY(double y) { m_Y = y; }
    double GetX() const { return m_X; }
    double GetY() const { return m_Y; }
    bool operator==(const C2DPosition& o) const { return m_X == o.m_X && m_Y == o.m_Y; }
    bool operator!=(const C2DPosition& o) const { return !(*this == o); }

private:
    double m_X;
    double m_Y;
};

typedef std::vector<C2DPosition> C2DPositionVector;

// Z, then M of one point of a tracking group.
struct STrackingAttributes {
    double m_Z;
    double m_M;
};

typedef std::vector<STrackingAttributes*> CTrackingAttributesArray;

class CShapeBoundingBox
{
public:
    CShapeBoundingBox() { Reset(); }
    void Reset();
    bool IsEmpty() const { return m_XMin > m_XMax; }
    void ExtendX(double v);
    void ExtendY(double v);
    void ExtendZ(double v);
    void ExtendM(double v);
    void Extend(const C2DPosition& p)
    {
        ExtendX(p.GetX());
        ExtendY(p.GetY());
    }
    // Little-endian doubles into (or out of) a byte buffer: X min, Y min,
    // X max, Y max (32 bytes); Z min, Z max (16); M min, M max (16).
    void PutXY(unsigned char* bytes) const;
    void PutZ(unsigned char* bytes) const;
    void PutM(unsigned char* bytes) const;
    void GetXY(const unsigned char* bytes);
    void GetZ(const unsigned char* bytes);
    void GetM(const unsigned char* bytes);

    double m_XMin, m_XMax, m_YMin, m_YMax, m_ZMin, m_ZMax, m_MMin, m_MMax;
};

class CShapeFileHeader
{
public:
    CShapeFileHeader() : m_FileLength(50), m_ShapeType(0), m_bRead(false) {}
    int m_FileLength; // 16-bit words, header included
    int m_ShapeType;
    CShapeBoundingBox m_Box;
    bool m_bRead;
};

// Shared by the .shp and .shx writers: one 100-byte header.
class CShapeFileHeaderIO
{
public:
    CShapeFileHeaderIO(QFile* file, bool tracking) : m_pFile(file), m_bTracking(tracking) {}
    virtual ~CShapeFileHeaderIO() {}
    bool ReadHeader();
    bool WriteHeader();
    bool UpdateHeader();
    CShapeFileHeader& Header() { return m_Header; }
    QFile* File() const { return m_pFile; }

protected:
    QFile* m_pFile; // not owned
    bool m_bTracking;
    CShapeFileHeader m_Header;
};

class CShxFile : public CShapeFileHeaderIO
{
public:
    CShxFile(QFile* file, bool tracking) : CShapeFileHeaderIO(file, tracking) {}
    // Reads the header; the record count from its file length.
    bool ReadHeader(int& recordCount);
};

class CShpFile : public CShapeFileHeaderIO
{
public:
    CShpFile(QFile* file, bool tracking) : CShapeFileHeaderIO(file, tracking), m_NextRecordNumber(1) {}
    int GetNextRecordNumber() const { return m_NextRecordNumber; }
    void SetNextRecordNumber(int n) { m_NextRecordNumber = n; }

    // Both append the index record to shx and the record to this file. A
    // failed write leaves both files and headers as they were before.
    bool WritePointRecord(CShxFile& shx, int shapeType, const C2DPosition& point, const STrackingAttributes* za);
    bool WritePolyRecord(CShxFile& shx, int shapeType, C2DPositionVector& points, CTrackingAttributesArray* za);

    // Takes back the last record written (after its attribute row failed).
    bool UndoLastRecord(CShxFile& shx);

private:
    bool AppendRecord(CShxFile& shx, int contentWords);

    int m_NextRecordNumber;
    QByteArray m_Buffer; // reused record image
    qint64 m_LastShpSize = -1;
    qint64 m_LastShxSize = -1;
    int m_LastContentWords = 0;
};

// Orientation of a ring: true when clockwise (or degenerate).
bool IsClockwise(const C2DPositionVector& points);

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

    static int RecordCountFromIndex(const QString& baseName);

    // The process-wide flush bracket.
    void PreFlush();
    void PostFlush();
    static int FlushingInstanceID() { return s_FlushingInstanceID.load(); }
    // For tests: the instance counter as it stands.
    static void SetInstanceCounter(int value) { s_InstanceCounter.store(value); }

private:
    bool OpenFiles(int mode);
    bool ReconcileCounts(int& shapeCount);
    bool RebuildIndex(int& shapeCount);
    bool TrimShapes(int count);
    bool TrimAttributeRows(int count);
    bool AppendAttributeRow(bool deferHeaders);
    void FlushAll(bool updateHeaders);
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

    static std::atomic<int> s_InstanceCounter;
    static std::atomic<int> s_FlushingInstanceID;
};

#endif
