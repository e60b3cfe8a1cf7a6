/*
 * Writes coverage strips as records of a polygon shapefile, a ring of points with its table row.
 * WriteCoveragePolygon appends a single strip, while WriteCoverageTail can first cut records off
 * the end and then appends a list. Both open the group for the length of one call and go through
 * the same helper, which fills the table's row buffer before it hands over the ring, so that the
 * two go out together. The closing date and time come from a replaceable clock behind a mutex of
 * its own.
 */
#include "core/Operations/Coverage/CoverageFile.h"

#include "core/Field/Files/ShapeFile.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Variety.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/GPSStatusAssociation.h"
#include "utilities/ProgramLog.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex s_ClockLock;
std::function<QDateTime()> s_Clock;

} // namespace

void SetCoverageWallClock(std::function<QDateTime()> clock)
{
    std::lock_guard<std::mutex> guard(s_ClockLock);
    s_Clock = std::move(clock);
}

QDateTime CoverageWallClockNow()
{
    std::lock_guard<std::mutex> guard(s_ClockLock);
    // An empty function means the system's clock. A replaced clock runs with s_ClockLock held and
    // must not call back into these two functions, as std::mutex is not recursive.
    return s_Clock ? s_Clock() : QDateTime::currentDateTime();
}

CDbfFieldDefinitions* CCoverageDbfFile::NewDefinitions()
{
    CDbfFieldDefinitions* d = new CDbfFieldDefinitions();
    // The order must stay that of ECoverageColumn, whose values serve as column numbers when a row
    // is filled or read. A column put in between moves the ones behind it, so both lists change
    // together.
    AddDbfFieldDefinition(*d, -1, "Version", 'C', 8, 0);
    AddDbfFieldDefinition(*d, -1, "GPS Status", 'N', 2, 0);
    AddDbfFieldDefinition(*d, -1, "Status Txt", 'C', kStatusTextWidth, 0);
    AddDbfFieldDefinition(*d, -1, "Swath", 'N', 5, 0);
    AddDbfFieldDefinition(*d, -1, "Height", 'N', 10, 3);
    AddDbfFieldDefinition(*d, -1, "DateClosed", 'D', 8, 0);
    AddDbfFieldDefinition(*d, -1, "TimeClosed", 'C', 10, 0);
    AddDbfFieldDefinition(*d, -1, "AppldRate", 'N', 9, 3);
    AddDbfFieldDefinition(*d, -1, "Material", 'C', 30, 0);
    AddDbfFieldDefinition(*d, -1, "MaterialID", 'N', 5, 0);
    return d;
}

CCoverageDbfFile::CCoverageDbfFile() : CDbfFile(NewDefinitions(), true)
{
}

namespace {

// The strip's table row and ring, appended to the open group; false (logged)
// when the group refuses them.
bool AppendCoverageRecord(CShapeFileGroup& group, CCoverageDbfFile& table, const CCoveragePolygon& polygon,
                          const QString& eventMaterial, double originHeight, const QString& base)
{
    // Read once for both columns: two readings around midnight could pair the old date with the
    // new day's time.
    const QDateTime now = CoverageWallClockNow();
    QString qualityText;
    CGPSStatusAssociation().GetQualityTextWithin(polygon.GetGpsQuality(), kStatusTextWidth, qualityText);
    const CVariety* variety = polygon.GetVariety();
    QString material = variety ? variety->GetName() : QString();
    // A variety without a name falls back on the event's text as well, yet its index still goes
    // into the MaterialID column.
    if (material.isEmpty())
        material = eventMaterial;
    table.ClearRecordBuffer();
    table.SetString(eCovVersion, "5.20");
    table.SetInt(eCovGpsStatus, polygon.GetGpsQuality());
    table.SetString(eCovStatusText, qualityText);
    table.SetInt(eCovSwath, polygon.GetSwathNumber());
    // The strip's heights count from the local plane's origin, so the origin's altitude is added:
    // 2.5 above an origin at 310 is stored as 312.5.
    table.SetDouble(eCovHeight, polygon.GetMeanHeight() + originHeight);
    table.SetDate(eCovDateClosed, now);
    table.SetTime(eCovTimeClosed, now, 1, 0);
    table.SetDouble(eCovAppliedRate, polygon.GetRate());
    table.SetString(eCovMaterial, material);
    table.SetInt(eCovMaterialId, variety ? variety->GetIndex() : polygon.GetMaterialId());

    // The ring keeps latitude and longitude only, and a reload puts its
    // points at the strip's height from the table: each point is converted
    // at that height, so the reload finds the plane's points again and the
    // strip's area is the one logged (a point's own height would move it by
    // its difference times its distance over the earth's radius).
    C2DPositionVector points;
    const int count = polygon.GetVertexCount();
    const double height = polygon.GetMeanHeight();
    points.reserve(static_cast<size_t>(count) + 1);
    // Runs one past the vertex count to close the ring: 3 pairs have 6 vertices and give 7 points,
    // from which the reload gets (7 - 1) / 2 = 3 pairs again.
    for (int i = 0; i <= count; ++i) {
        ENUPoint vertex = polygon.GetVertex(i);
        vertex.up = height;
        const LLAPoint lla = FPL_ltp_enu_to_lla(vertex);
        points.emplace_back(lla.longitude, lla.latitude);
    }
    const bool written = group.WriteShape(&points, false, nullptr);
    if (!written)
        CProgramLog::Log(eLogError, "Coverage record not written to %s: %s (%d)", qPrintable(base),
                         qPrintable(group.GetErrorText()), group.GetErrorCode());
    return written;
}

double OriginHeight()
{
    const LLAPoint origin = FPL_ltp_enu_to_lla(ENUPoint{0.0, 0.0, 0.0});
    // An altitude of 1e300 or more stands for no value; heights are then stored as counted from
    // zero.
    return origin.altitude < 1e300 ? origin.altitude : 0.0;
}

bool OpenCoverageGroup(CShapeFileGroup& group, const QFileInfo& file, QString& base)
{
    const QString path = file.absoluteFilePath();
    if (path.endsWith("Source"))
        std::fprintf(stderr, "Writing coverage to: %s\n", qPrintable(path));
    // Takes off the four characters of ".shp", because the group is opened by the name its files
    // share.
    base = path.left(path.length() - 4);
    if (!group.Open(base, CShapeFileGroup::eRead | CShapeFileGroup::eWrite)) {
        CProgramLog::Log(eLogError, "OPEN Coverage SHAPEFILE GROUP %s Error (%d)", qPrintable(base),
                         group.GetErrorCode());
        return false;
    }
    return true;
}

} // namespace

bool WriteCoveragePolygon(CCoveragePolygon* polygon, const QFileInfo& file, const QString& eventMaterial)
{
    // A strip without a pair has no outline. It is turned away before the file is opened, without
    // a log entry.
    if (!polygon || polygon->GetPairCount() < 1)
        return false;
    const double originHeight = OriginHeight();
    CCoverageDbfFile table;
    CShapeFileGroup group(eShapePolygon, &table);
    QString base;
    if (!OpenCoverageGroup(group, file, base))
        return false;
    const bool written = AppendCoverageRecord(group, table, *polygon, eventMaterial, originHeight, base);
    group.Close();
    return written;
}

bool WriteCoverageTail(const QFileInfo& file, int keep, const std::vector<const CCoveragePolygon*>& polygons,
                       const QString& eventMaterial, int& base, std::size_t& written)
{
    base = -1;
    written = 0;
    const double originHeight = OriginHeight();
    CCoverageDbfFile table;
    CShapeFileGroup group(eShapePolygon, &table);
    QString name;
    if (!OpenCoverageGroup(group, file, name))
        return false;
    const int count = group.GetRecordCount();
    // With 8 records and keep 5, records 5 to 7 go and base becomes 5. With keep -1 or 8 nothing
    // is cut and base is 8.
    if (keep >= 0 && keep < count) {
        if (!group.RemoveShapesFrom(keep)) {
            CProgramLog::Log(eLogError, "Coverage file %s: the %d provisional records could not be taken back",
                             qPrintable(name), count - keep);
            group.Close();
            return false;
        }
        base = keep;
    } else {
        base = count;
    }
    bool ok = true;
    for (const CCoveragePolygon* polygon : polygons) {
        if (!polygon || polygon->GetPairCount() < 1)
            continue;
        if (!AppendCoverageRecord(group, table, *polygon, eventMaterial, originHeight, name)) {
            // Later strips are not tried after a refusal, so the records keep the list's order and
            // the caller can offer the rest again.
            ok = false;
            break;
        }
        ++written;
    }
    group.Close();
    return ok;
}
