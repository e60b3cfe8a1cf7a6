#ifndef CORE_OPERATIONS_COVERAGE_COVERAGEFILE_H
#define CORE_OPERATIONS_COVERAGE_COVERAGEFILE_H

// The coverage shapefile of a layer: polygon records (type 5), one ring of
// 2n + 1 points per strip (longitude, latitude in degrees), with one row of
// the coverage table per record.

#include "core/Field/Files/DbfFile.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstddef>
#include <functional>
#include <vector>

class CCoveragePolygon;

// Columns of the coverage table.
enum ECoverageColumn {
    eCovVersion = 0, eCovGpsStatus, eCovStatusText, eCovSwath, eCovHeight, eCovDateClosed,
    eCovTimeClosed, eCovAppliedRate, eCovMaterial, eCovMaterialId, eCovColumnCount
};

// Width of the quality name column ("Status Txt") of the coverage table and
// the track log.
const int kStatusTextWidth = 8;

class CCoverageDbfFile : public CDbfFile
{
public:
    CCoverageDbfFile();
    // The coverage table's column list (a new object the caller owns).
    static CDbfFieldDefinitions* NewDefinitions();
    // A file whose columns differ is read as it is (the caller warns).
    int GetReadMismatchAction() override { return 0; }
};

// Appends the strip to the coverage shapefile (".shp", ".shx", ".dbf") and
// flushes it; false, logged, when the group cannot be opened or written.
// eventMaterial: the text of the "Material" column when the strip's variety
// has no name.
bool WriteCoveragePolygon(CCoveragePolygon* polygon, const QFileInfo& file,
                          const QString& eventMaterial = QString());

// Takes the records from index keep on off the file (strips written there
// provisionally while they grew; nothing when keep < 0 or the file holds no
// more), then appends the polygons in order, in one opening of the group.
// base is the file's record count before the appended ones (-1 when the
// file could not be opened or cut back), written how many were appended;
// false, logged, when not all of it was done.
bool WriteCoverageTail(const QFileInfo& file, int keep, const std::vector<const CCoveragePolygon*>& polygons,
                       const QString& eventMaterial, int& base, std::size_t& written);

// The wall clock of the table's closing date and time; a test may replace
// it (null restores the system's).
void SetCoverageWallClock(std::function<QDateTime()> clock);
QDateTime CoverageWallClockNow();

#endif
