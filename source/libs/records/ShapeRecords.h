#ifndef LIBS_RECORDS_SHAPERECORDS_H
#define LIBS_RECORDS_SHAPERECORDS_H

// The bytes of an ESRI shapefile's main file ".shp" and index ".shx" as the
// display writes them: the 100-byte header (file code 9994 and file length
// in 16-bit words big-endian, version 1000, shape type and bounding box
// little-endian), each record's 8-byte head (number and content length in
// words, big-endian), its index entry (offset and content length in words,
// big-endian), and the point and poly record contents (little-endian).
// Writing the files in step with their attribute table is the field files'
// (core/Field/Files/ShapeFile.h).

#include <cstddef>
#include <cstdint>
#include <vector>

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

// Shape type codes as the files store them (ESRI numbering).
enum EShapeType {
    eShapeNull = 0,
    eShapePoint = 1,
    eShapePolyLine = 3,
    eShapePolygon = 5,
    eShapeMultiPoint = 8,
    eShapePointZ = 11,
    eShapePolyLineZ = 13,
    eShapePolygonZ = 15,
    eShapeMultiPointZ = 18,
    eShapePointM = 21,
    eShapePolyLineM = 23,
    eShapePolygonM = 25,
    eShapeMultiPointM = 28
};

// The first word of every .shp and .shx, and the version they carry.
const int kShapeFileCode = 9994;
const int kShapeFileVersion = 1000;

inline bool IsPointShapeType(int type)
{
    return type == eShapePoint || type == eShapePointZ;
}
inline bool IsPolyShapeType(int type)
{
    return type == eShapePolyLine || type == eShapePolygon || type == eShapePolyLineZ || type == eShapePolygonZ;
}
// Types whose records carry Z and M for every point.
inline bool IsTrackingShapeType(int type)
{
    return type == eShapePointZ || type == eShapePolyLineZ || type == eShapePolygonZ;
}

class CShapeFileHeader
{
public:
    CShapeFileHeader()
        : m_FileCode(kShapeFileCode), m_FileLength(50), m_Version(kShapeFileVersion), m_ShapeType(0), m_bRead(false)
    {
    }
    int m_FileCode;
    int m_FileLength; // 16-bit words, header included
    int m_Version;
    int m_ShapeType;
    CShapeBoundingBox m_Box;
    bool m_bRead;
};

// Orientation of a ring: true when clockwise (or degenerate: no area).
// Decided at the lowest (then rightmost) vertex by the turn to its nearest
// distinct neighbours, computed from coordinate differences so that the
// small steps of a recorded boundary far from (0, 0) are not lost to
// rounding; a ring without such a turn falls back to its signed area.
bool IsClockwise(const C2DPositionVector& points);
bool IsClockwise(const C2DPosition* points, std::size_t n);

namespace ShapeRecords {

constexpr int kHeaderBytes = 100;

// Fixed-width integers and doubles at a byte position.
void PutBig32(std::uint8_t* at, std::int32_t value);
void PutLittle32(std::uint8_t* at, std::int32_t value);
void PutLittleDouble(std::uint8_t* at, double value);
std::int32_t GetBig32(const std::uint8_t* at);
std::int32_t GetLittle32(const std::uint8_t* at);
double GetLittleDouble(const std::uint8_t* at);

// The header as the writers store it into b (kHeaderBytes): file code,
// length, version, shape type, the X/Y box, and the Z and M ranges only
// for tracking groups (all zero bytes otherwise).
void EncodeHeader(const CShapeFileHeader& header, bool tracking, std::uint8_t* b);
// The fields of a header read from b (kHeaderBytes); m_bRead is set.
void DecodeHeader(const std::uint8_t* b, CShapeFileHeader& header);

// A record's head (number, content words) and its index entry (offset in
// words, content words), 8 bytes each.
void EncodeRecordHead(std::uint8_t* at, int recordNumber, int contentWords);
void EncodeIndexEntry(std::uint8_t* at, int offsetWords, int contentWords);

// A point record from point (with za for PointZ), or a poly record of all
// n points (polygons turned clockwise in place, their attributes with
// them), into record: 8 bytes left for the head, then the content. False,
// record unchanged, when the shape cannot be written (tracking attributes
// missing or not one per point, more points than the format counts).
bool EncodePointRecord(std::vector<std::uint8_t>& record, int shapeType, const C2DPosition& point,
                       const STrackingAttributes* za);
bool EncodePolyRecord(std::vector<std::uint8_t>& record, int shapeType, C2DPosition* points, std::size_t n,
                      STrackingAttributes** za, std::size_t zaCount);

} // namespace ShapeRecords

#endif
