#ifndef CORE_FIELD_FILES_GPSDESIGNFILE_H
#define CORE_FIELD_FILES_GPSDESIGNFILE_H

// Reader of the land-levelling design files ("*.gps" in the card's
// "Tillnav/Designs/" folder): big-endian records holding a rotated grid of
// design heights placed by a geographic origin, an optional grid of display
// values, the multi-pass section and hinge lines and the survey points.
//
// ReadExtent reads the header only (to list the designs); LoadDesign fills a
// CDesignGrid and collects the lines and, when asked, the survey points,
// which the caller hands to the field and the levelling site once the whole
// design has read. A failed or stopped load leaves the grid cleared and
// nothing collected.
//
// Every offset the file gives is checked against its size before it is
// followed, record chains stop at an offset already visited, and nothing is
// allocated before the bytes it stands for are known to be in the file.

#include "core/Field/Files/DesignGrid.h"
#include "core/Field/Files/RectExtent.h"
#include "libs/fpl/base/Position.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

class IPrescriptionProgress;

// A design line of the file: id 901 (multi-pass section) or 902 (hinge).
struct SDesignLine
{
    int m_Id = 0;
    std::vector<CPosition> m_Points;
};

class CGpsDesignFile
{
public:
    enum EResult {
        eOk = 0,
        eLatLongRange = 1,
        eWidthTooSmall = 2,
        eHeightTooSmall = 3,
        eTooLarge = 4,
        eNoMemory = 5,
        eNotInitialised = 6,
        eUserAborted = 7,
        eNotFound = 8,
        eOpenFailed = 9,
        eInvalidHeader = 10,
        eNoDesignGrid = 11,
        eMissingHeader = 12,
        eCellCountMismatch = 13,
        eReadError = 14,
    };
    static constexpr int kHeaderSize = 212;
    static constexpr int kSectionLineId = 901;
    static constexpr int kHingeLineId = 902;
    static constexpr std::uint32_t kMaxLinePoints = 100000;
    static constexpr double kMetricUnit = 0.25;
    static constexpr double kFeetPerMetre = 3.28083333333;

    explicit CGpsDesignFile(const QString& path);
    virtual ~CGpsDesignFile();
    CGpsDesignFile(const CGpsDesignFile&) = delete;
    CGpsDesignFile& operator=(const CGpsDesignFile&) = delete;

    // eNotFound unless the path is a regular file, eOpenFailed when it
    // cannot be read.
    int Open();
    // Reads the header unless it was read; the extent is copied whatever
    // the result.
    int ReadExtent(CRectExtent& extent);
    // The whole import into the grid (cleared first). Survey points are
    // collected only when readSurveyPoints is set (a site without origin).
    // Stop on the progress gives eUserAborted; any failure clears the grid.
    int LoadDesign(CDesignGrid& grid, IPrescriptionProgress* progress, bool readSurveyPoints = false);

    CPosition GetCentre() const { return m_Centre; }
    const CPosition& GetDesignOrigin() const { return m_Origin; }
    // (min x, min y), (min x, max y), (max x, min y), (max x, max y).
    const CPosition& GetCorner(int i) const { return m_Corners[i & 3]; }
    unsigned GetColumns() const { return m_Columns; }
    unsigned GetRows() const { return m_Rows; }
    double GetCellSize() const { return m_CellSize; }
    double GetRotation() const { return m_Rotation; }
    double GetHorizontalUnit() const { return m_HorizontalUnit; }
    double GetHeightUnit() const;
    bool IsImperial() const { return m_bImperial; }
    bool IsHeaderRead() const { return m_bHeaderRead; }

    // What the last LoadDesign collected.
    const std::vector<SDesignLine>& GetLines() const { return m_Lines; }
    std::vector<SDesignLine> TakeLines();
    const std::vector<CPosition>& GetSurveyPoints() const { return m_SurveyPoints; }
    // The site's transform point (design origin, base height) of the load.
    ENUPoint GetSiteTransform() const;

    static const char* ResultText(int code);
    // "Error reading design file "<name>": <text>" at the error level.
    static void LogDesignReadError(const QString& path, int code);

private:
    int ReadHeader();
    int ParseHeader();
    int ReadGrid(CDesignGrid& grid);
    int ReadLines();
    int ReadSurveyPoints();
    // count bytes at offset, all inside the file.
    bool ReadAt(std::uint64_t offset, char* buffer, std::uint64_t count);
    // A line or survey point of the file as a position on the local plane.
    CPosition DesignPoint(std::int16_t x, std::int16_t y, std::int16_t z) const;
    void ComputeCorners(std::int16_t minX, std::int16_t minY, std::int16_t maxX, std::int16_t maxY);

    QString m_Path;
    IPrescriptionProgress* m_pProgress = nullptr;
    bool m_bHeaderRead = false;
    int m_HeaderResult = eInvalidHeader;
    QFile m_File;
    std::uint64_t m_FileSize = 0;

    // Header fields.
    std::uint32_t m_FirstSectionLine = 0;
    std::uint32_t m_FirstHingeLine = 0;
    std::uint32_t m_GridOffset = 0;
    std::uint32_t m_DisplayOffset = 0;
    std::uint32_t m_RawRotation = 0;
    std::int16_t m_BaseHeight = 0;
    std::uint16_t m_Flags = 0;
    std::uint32_t m_FirstSurveyPoint = 0;
    std::int32_t m_Latitude = 0;
    std::int32_t m_Longitude = 0;

    bool m_bImperial = false;
    double m_HorizontalUnit = kMetricUnit;
    std::uint32_t m_CellCount = 0;
    unsigned m_Columns = 0;
    unsigned m_Rows = 0;
    CPosition m_Origin;
    CPosition m_Corners[4];
    double m_CellSize = 1e308;
    double m_Rotation = 0.0;
    double m_Matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    CRectExtent m_Extent;
    CPosition m_Centre;

    std::vector<SDesignLine> m_Lines;
    std::vector<CPosition> m_SurveyPoints;
};

// True when the path names an existing regular file.
bool IsExistingFile(const QString& path);
// The text after the last dot of the last path element ('/' and '\' both
// separate), empty without a dot.
QString GetFileExtension(const QString& path);
// The last path element ('/' and '\' both separate).
QString GetFileName(const QString& path);

#endif
