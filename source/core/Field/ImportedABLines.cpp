// Lines from other shapefiles made stored swaths of the open field: the
// field's own "<field>_Boundary.shp" and "<field>_ABLine.shp" with their
// summary columns, and files in the layout of Swaths.shp (the card's
// "AB Lines/" folder).

#include "core/Field/Field.h"

#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PindleDbfFiles.h"
#include "core/Field/Files/ShapeFileReader.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cmath>
#include <memory>

namespace {

// Largest distance between the first and last point of a line that is still imported.
const double kMaxSwathSpan = 60000.0;
// Imported lines starting this close to latitude 0, longitude 0 are a
// receiver's lack of fix.
const double kNullIslandRadius = 6.0;
// Ends of a boundary loop this close make it a closed headland loop.
const double kLoopGap = 3.0;
// A line marked "AB" of more points than this may be a pivot.
const int kPivotPointCount = 15;
// A swath-layout pivot needs more points than this.
const int kSwathPivotPointCount = 8;

// The returned array must outlive the constData() taken from it; used inside a log call, the
// temporary lasts until that call is done.
QByteArray Local(const QString& text)
{
    return text.toLocal8Bit();
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("CField", text);
}

// Shapefile points carry longitude in X and latitude in Y, while SetLLA takes latitude first,
// hence the swap. Coordinates that are not finite or out of range leave the position as
// constructed, and SetLLA is not called. Longitude may run to 360, so both -90 and 270 are
// accepted.
CPosition FromPoint(const C2DPosition& p, double altitude)
{
    CPosition position;
    if (std::isfinite(p.GetX()) && std::isfinite(p.GetY()) && std::fabs(p.GetY()) <= 90.0 &&
        std::fabs(p.GetX()) <= 360.0)
        position.SetLLA(p.GetY(), p.GetX(), altitude, false);
    return position;
}

bool Rejected(const CPosition& a, const CPosition& b)
{
    // Written as a negated "within the limit" so that a NaN distance is rejected too; a plain
    // "greater than" would let it through.
    if (a.IsNull() || b.IsNull() || !(a.DistanceTo(b) <= kMaxSwathSpan))
        return true;
    // Placed at the altitude of a, so height adds nothing to the distance. Only the start of the
    // line is held against this point, not its end.
    CPosition nullIsland;
    nullIsland.SetLLA(0.0, 0.0, a.GetLLA().altitude, false);
    return !(a.DistanceTo(nullIsland) >= kNullIslandRadius);
}

void LogRejected(const QString& path, const C2DPositionVector& points, int count, const CPosition& a,
                 const CPosition& b)
{
    CProgramLog::Log(eLogTrace2, "*** Aborted import of bad Swath! (in %s)", Local(path).constData());
    CProgramLog::Log(eLogTrace2, "Bad Swath has %d points", count);
    CProgramLog::Log(eLogTrace2, "A Point: %s", a.ToLLAString().c_str());
    CProgramLog::Log(eLogTrace2, "B Point: %s", b.ToLLAString().c_str());
    // The points are written out only at the most detailed level, which spares the loop for long
    // lines otherwise.
    if (CProgramLog::GetLogLevel() >= eLogTraceAll) {
        for (int i = 0; i < count; ++i)
            CProgramLog::Log(eLogTraceAll, "Point %2d: %.8f x %.8f", i, points[static_cast<std::size_t>(i)].GetX(),
                             points[static_cast<std::size_t>(i)].GetY());
    }
}

// The next polyline record's points (count 0 for a null or short record);
// false where the reader cannot go on.
bool NextShape(CShapeFileReader& reader, std::unique_ptr<C2DPositionVector>& owned, int& count)
{
    bool isNull = false;
    C2DPositionVector* points = nullptr;
    int pointCount = 0;
    int* parts = nullptr;
    int partCount = 0;
    const bool ok = reader.ReadNextPolyShape(isNull, points, pointCount, parts, partCount);
    // The raw arrays are taken over at once, before the result is looked at, so each path out of
    // here frees or hands on what the reader allocated. The part starts are dropped: a shape of
    // several parts is treated as one run of points.
    owned.reset(points);
    std::unique_ptr<int[]> ownedParts(parts);
    count = 0;
    // A null shape gives true with count 0. Callers then pass over the record but still advance
    // their record number, which keeps shape and table row in step.
    if (ok && !isNull && points && pointCount >= 0 && static_cast<int>(points->size()) >= pointCount)
        count = pointCount;
    return ok;
}

} // namespace

// Imports one swath per usable record, and succeeds when at least one was stored. isABLineFile
// decides how longer lines are read: without it a closed loop is a headland and no pivot is made;
// with it a loop must be marked "Boundary" and a pivot is possible.
bool CField::ImportCropdeckLines(const QString& path, bool isABLineFile)
{
    if (!m_open)
        return false;
    CShapeFileReader reader(path);
    if (!FieldFiles::CardReady() || !reader.IsHeaderRead())
        return false;
    CFieldSummaryDbfFile table;
    // The first row serves as a test of the table. If it cannot be read, the lines are imported
    // all the same, without line type or pivot radius.
    const bool readable = table.Open(path, CDbfFile::eRead) && table.ReadRecord(0);
    CPosition origin;
    // The shapes are read as X and Y only, so each point gets the altitude of the field origin, or
    // 0 when the field has none.
    const double altitude = GetFieldOrigin(origin) ? origin.GetLLA().altitude : 0.0;
    int imported = 0;
    const int recordCount = reader.GetRecordCount();
    for (int n = 1; n <= recordCount && FieldFiles::CardReady(); ++n) {
        std::unique_ptr<C2DPositionVector> owned;
        int count = 0;
        if (!NextShape(reader, owned, count))
            break;
        if (count < 2)
            continue;
        const C2DPositionVector& points = *owned;
        const CPosition a = FromPoint(points.front(), altitude);
        const CPosition b = FromPoint(points[static_cast<std::size_t>(count - 1)], altitude);
        if (Rejected(a, b)) {
            LogRejected(path, points, count, a, b);
            continue;
        }
        CProgramLog::Log(eLogDebug, "Imported Cropdeck AB Line of %d points", count);
        QString lineType;
        double pivotRadius = 0.0;
        // Records count from 1 and table rows from 0, so shape 1 belongs to row 0.
        if (readable && table.ReadRecord(n - 1)) {
            double perimeter = 0.0, abLength = 0.0;
            table.GetString(CFieldSummaryDbfFile::eLineType, lineType);
            table.GetDouble(CFieldSummaryDbfFile::ePerimeter, perimeter);
            table.GetDouble(CFieldSummaryDbfFile::eABLength, abLength);
            // For such a row the perimeter column is used as the pivot's outer radius. An "AB" row
            // with 16 points and 400.0 gives radius 400.0; with 15 points, or a value of 0, it
            // gives none. The upper bound keeps out absurdly large values.
            if (lineType == "AB" && count > kPivotPointCount && perimeter > 0.0 && perimeter < 1e9) {
                pivotRadius = perimeter;
                CProgramLog::Log(eLogDebug, "Possible KV6 Pivot details: outerR=%.2fm TRD=%.1fm", perimeter,
                                 abLength < 1e9 ? abLength : 0.0);
            }
        }
        SSwathLine line;
        line.lineData.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            line.lineData.push_back(FromPoint(points[static_cast<std::size_t>(i)], altitude));
        CProgramLog::Log(eLogDebug, "Importing Cropdeck AB Line of %d points (from %s)", count,
                         Local(path).constData());
        int kind = eSwathKind_AB;
        // Two points make a straight line, whatever the table says; the kinds below need three or
        // more.
        if (count == 2) {
            line.length = a.DistanceTo(b);
            line.dist2 = a.BearingTo(b);
        } else {
            kind = eSwathKind_Curve;
            if ((!isABLineFile || lineType == "Boundary") && a.DistanceTo(b) < kLoopGap) {
                kind = eSwathKind_Headland;
                const double width = ImplementWidth();
                // Twice the implement width, with 5.0 in place of results under 2.0: a width of 12
                // gives 24, a width of 0.5 gives 1.0 and so 5.0.
                line.dist2 = width * 2.0 < 2.0 ? 5.0 : width * 2.0;
            }
            // Cannot undo a headland chosen above: in an AB line file that needs the type
            // "Boundary", while a radius is set only for "AB".
            if (isABLineFile && pivotRadius > 0.0) {
                kind = eSwathKind_Pivot;
                line.dist1 = pivotRadius;
            }
        }
        QString name;
        // Raised for the StoreSwath call alone and lowered before the result is used, so a refused
        // swath does not leave it set.
        m_bImporting = true;
        const bool stored = StoreSwath(line, name, true, kind);
        m_bImporting = false;
        if (stored)
            ++imported;
    }
    table.Close(true);
    return imported > 0;
}

bool CField::ImportABLineFile(const QString& path)
{
    if (!m_open)
        return false;
    CShapeFileReader reader(path);
    if (!FieldFiles::CardReady() || !reader.IsHeaderRead())
        return false;
    CSwathDbfFile table;
    bool readable = false;
    if (table.Open(path, CDbfFile::eRead)) {
        CDbfFieldDefinitions* found = nullptr;
        const CDbfFieldDefinition* column =
            table.GetFieldDefinitions(found) && found ? found->GetField(CLineFeatureDbfFile::eDist1) : nullptr;
        // The column's name tells the two layouts apart. Without "Dist1" in its place the table is
        // closed first, because the other import opens the same path itself. A table that does not
        // open at all stays here, and its lines are rescued below.
        if (!column || QString::fromLatin1(column->GetName()).compare("Dist1", Qt::CaseInsensitive) != 0) {
            table.Close(true);
            return ImportCropdeckLines(path, true);
        }
        readable = table.ReadRecord(0);
    }
    CPosition origin;
    const double altitude = GetFieldOrigin(origin) ? origin.GetLLA().altitude : 0.0;
    int imported = 0;
    int rescued = 0;
    const int recordCount = reader.GetRecordCount();
    for (int n = 1; n <= recordCount && FieldFiles::CardReady(); ++n) {
        std::unique_ptr<C2DPositionVector> owned;
        int count = 0;
        if (!NextShape(reader, owned, count))
            break;
        if (count < 2)
            continue;
        const C2DPositionVector& points = *owned;
        const CPosition a = FromPoint(points.front(), altitude);
        const CPosition b = FromPoint(points[static_cast<std::size_t>(count - 1)], altitude);
        if (Rejected(a, b)) {
            LogRejected(path, points, count, a, b);
            continue;
        }
        CProgramLog::Log(eLogTrace2, "Found Pelvan Import AB Line of %d points (from %s)", count,
                         Local(path).constData());
        SSwathLine line;
        int kind = eSwathKind_CurrentPattern;
        int code = eLine_ABStraight;
        QString name;
        bool importable = false;
        if (readable && table.ReadRecord(n - 1)) {
            double length = 0.0, dist1 = 0.0, dist2 = 0.0;
            // The chain stops at the first column that fails, and the record is then dropped as a
            // whole. Names marking a deleted swath are dropped the same way.
            importable = table.GetId(code) && table.GetName(name) && table.GetLength(length) &&
                         table.GetDist1(dist1) && table.GetDist2(dist2) && !IsDeletedSwathName(name);
            line.length = length;
            line.dist1 = dist1;
            line.dist2 = dist2;
        } else {
            // Without a row the kind is judged from the point count and the name is made up. The
            // first such line with 5 points becomes "Imported - Rescued Curve #1" in untranslated
            // text. The number counts rescued lines and not records.
            ++rescued;
            code = count >= 3 ? eLine_ABCurve : eLine_ABStraight;
            name = Tr("Rescued") + " " + (code == eLine_ABCurve ? Tr("Curve") : Tr("Straight")) +
                   QString::asprintf(" #%d", rescued);
            importable = true;
        }
        if (!importable)
            continue;
        name = Tr("Imported") + " - " + name;
        line.lineData.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            line.lineData.push_back(FromPoint(points[static_cast<std::size_t>(i)], altitude));
        // The point count goes before the stored code: two points are a straight line even when
        // the row says curve or pivot.
        if (count == 2) {
            kind = eSwathKind_AB;
        } else if (code == eLine_ABCurve) {
            kind = eSwathKind_Curve;
        } else if (code == eLine_Pivot) {
            // A pivot row with 9 points becomes a pivot; with 8 it keeps eSwathKind_CurrentPattern
            // from above.
            if (count > kSwathPivotPointCount)
                kind = eSwathKind_Pivot;
        } else if (code == eLine_Headland) {
            kind = eSwathKind_Headland;
            m_eventRecord.m_patternMode = 3;
        } else if (code == eLine_FreeForm) {
            kind = eSwathKind_FreeForm;
        } else {
            PelvanAssertFailed("0", __FILE__, __LINE__);
        }
        m_bImporting = true;
        const bool stored = StoreSwath(line, name, false, kind);
        m_bImporting = false;
        if (stored)
            ++imported;
    }
    // Also reached when the loop ended early, on a refused shape or a card no longer ready; swaths
    // stored until then stay and count as success.
    table.Close(true);
    return imported > 0;
}
