// The field's stored swaths: loading Swaths.shp into the list, handing the
// selected line to guidance, storing, renaming and rewriting rows, and
// rebuilding a lost attribute table.

#include "core/Field/Field.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/FieldFileUtilities.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Field/Files/ShapeFileReader.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

extern CDispatcher g_Dispatcher;

// Deleting a swath writes this over the name in its table row. The row and its shape stay in the
// files, so the record numbers of the swaths behind it do not shift.
const char* const kDeletedSwathName = "DELETED";

namespace {

// Ends of a stored line lie less than this apart.
const double kMaxSwathSpan = 60000.0;
// A line starting this close to latitude 0, longitude 0 comes from a
// receiver without a fix, not from a field.
const double kNullIslandRadius = 6.0;
// Points handed to guidance lie more than this apart.
const double kHandOverSpacing = 0.5;
// A loop whose ends lie this close is closed.
const double kClosedLoopGap = 0.1;
// Longest swath name in characters. Storing, renaming and updating cut names to it for the table
// and the list alike, so that both hold the same text.
const int kNameWidth = 48;
// The feature id of the lines in the free-form store.
const int kFreeFormFeatureId = 9;
// The "Field.Pattern" of guidance along the field's line features.
const int kLineFeaturePattern = 5;

// Guards g_widthSource while it is replaced or copied; it is not held while the source runs.
std::mutex g_widthLock;
CField::ImplementWidthSource g_widthSource;

QByteArray Local(const QString& text)
{
    return text.toLocal8Bit();
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("CField", text);
}

// Shape points carry longitude in X and latitude in Y, the reverse of SetLLA's order. Coordinates
// that are not finite or out of range leave the position as constructed, which callers detect with
// IsNull. Local metres are asked for only while a tangent plane origin is set.
CPosition FromPoint(const C2DPosition& p, double altitude, bool makeLocal)
{
    CPosition position;
    if (std::isfinite(p.GetX()) && std::isfinite(p.GetY()) && std::fabs(p.GetY()) <= 90.0 &&
        std::fabs(p.GetX()) <= 360.0)
        position.SetLLA(p.GetY(), p.GetX(), altitude, makeLocal && FPL_ltp_origin_is_set());
    return position;
}

// Metres between two points in degrees, on a plane through the first;
// plenty for thinning steps of a metre or less.
double ShortDistance(const C2DPosition& a, const C2DPosition& b)
{
    const double kMetresPerDegree = 111319.49;
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it counts as
    // half of 111319.49, about 55660 metres.
    const double dx = (b.GetX() - a.GetX()) * std::cos(a.GetY() * M_PI / 180.0) * kMetresPerDegree;
    const double dy = (b.GetY() - a.GetY()) * kMetresPerDegree;
    return std::sqrt(dx * dx + dy * dy);
}

// Decides whether the two ends of a stored line can be a real swath. LoadSwaths skips a record
// that fails, so it reaches neither the list nor guidance.
bool GeometryFits(const CPosition& a, const CPosition& b, double nullIslandRadius)
{
    if (a.IsNull() || b.IsNull())
        return false;
    const double span = a.DistanceTo(b);
    // Written as a negated comparison so that a NaN distance is refused as well.
    if (!(span <= kMaxSwathSpan))
        return false;
    CPosition nullIsland;
    // Takes the altitude of the line's own start, so that a difference in height cannot make the
    // point at 0, 0 look further away.
    nullIsland.SetLLA(0.0, 0.0, a.GetLLA().altitude, false);
    return a.DistanceTo(nullIsland) >= nullIslandRadius;
}

void LogBadSwath(const char* what, const QString& path, const C2DPositionVector& points, int count,
                 const CPosition& a, const CPosition& b)
{
    CProgramLog::Log(eLogTrace2, "*** Aborted %s of bad Swath! (in %s)", what, Local(path).constData());
    CProgramLog::Log(eLogTrace2, "Bad Swath has %d points", count);
    CProgramLog::Log(eLogTrace2, "A Point: %s", a.ToLLAString().c_str());
    CProgramLog::Log(eLogTrace2, "B Point: %s", b.ToLLAString().c_str());
    if (CProgramLog::GetLogLevel() >= eLogTraceAll) {
        for (int i = 0; i < count; ++i)
            CProgramLog::Log(eLogTraceAll, "Point %2d: %.8f x %.8f", i, points[static_cast<std::size_t>(i)].GetX(),
                             points[static_cast<std::size_t>(i)].GetY());
    }
}

int PatternPreference()
{
    return g_pPreferences ? g_pPreferences->m_pattern.Get() : 0;
}

int HeadlandsPreference()
{
    return g_pPreferences ? g_pPreferences->m_headlands.Get() : 1;
}

// Publishes without waiting on anything: the dispatcher may be stopped in
// tests and at shut-down.
void Publish(const SThreadedMessagePtr& message)
{
    g_Dispatcher.Publish(message);
}

struct SReadShape
{
    std::unique_ptr<C2DPositionVector> points;
    int count = 0;
};

// The next polyline record; false at a record that cannot be read (the
// reader stops there) and an empty shape for a null record.
bool ReadShape(CShapeFileReader& reader, SReadShape& shape)
{
    bool isNull = false;
    C2DPositionVector* points = nullptr;
    int pointCount = 0;
    int* parts = nullptr;
    int partCount = 0;
    const bool ok = reader.ReadNextPolyShape(isNull, points, pointCount, parts, partCount);
    // Both arrays are taken into owners before the result is looked at, so they are freed on the
    // failure path too.
    shape.points.reset(points);
    std::unique_ptr<int[]> ownedParts(parts);
    shape.count = 0;
    if (!ok)
        return false;
    // The count is accepted only if the vector really holds that many points. Otherwise it stays 0
    // and the caller passes over the record, while the reader can go on to the next one.
    if (!isNull && points && pointCount >= 0 && static_cast<int>(points->size()) >= pointCount)
        shape.count = pointCount;
    return true;
}

} // namespace

// Recognises the bare marker, as DeleteSwath writes it, and the marker with a number, as
// RepairSwathTable writes it. "DELETED 12" matches because the text after the space parses as an
// integer; "DELETED12" and "DELETED north" are ordinary names.
bool IsDeletedSwathName(const QString& name)
{
    const QString marker = QString::fromLatin1(kDeletedSwathName);
    const QString trimmed = name.trimmed();
    if (trimmed == marker)
        return true;
    if (!trimmed.startsWith(marker + ' '))
        return false;
    bool number = false;
    trimmed.mid(marker.size() + 1).toInt(&number);
    return number;
}

void CField::SetImplementWidthSource(ImplementWidthSource source)
{
    std::lock_guard<std::mutex> lock(g_widthLock);
    g_widthSource = std::move(source);
}

// The source is copied under the lock and called after the lock is released, so it may take locks
// of its own or even replace itself. No source, or a width that is not finite, gives 0, which
// LoadSwaths takes as "do not derive a headland count".
double CField::ImplementWidth()
{
    ImplementWidthSource source;
    {
        std::lock_guard<std::mutex> lock(g_widthLock);
        source = g_widthSource;
    }
    const double width = source ? source() : 0.0;
    return std::isfinite(width) ? width : 0.0;
}

std::vector<SSwathDesc> CField::GetSwathList() const
{
    QMutexLocker guard(&m_mutex);
    return m_swathList;
}

// Names the active line for the visit record; an index outside the list gives empty names. For a
// headland the entry just before it in the list is reported as the AB line: with the headland at
// index 4, that is entry 3. The field's lock is taken here, so KeepActiveLine is called after its
// callers have released it.
SActiveLineNames CField::ActiveLineNames() const
{
    SActiveLineNames names;
    QMutexLocker guard(&m_mutex);
    const int i = m_activeSwathIndex;
    if (i >= 0 && i < static_cast<int>(m_swathList.size())) {
        names.m_primaryAB = m_swathList[static_cast<std::size_t>(i)].name;
        if (m_swathList[static_cast<std::size_t>(i)].patternCode == eLine_Headland && i > 0)
            names.m_abLine = m_swathList[static_cast<std::size_t>(i) - 1].name;
    }
    return names;
}

void CField::KeepActiveLine()
{
    // A visit cut off by a power failure reopens on the line it was using.
    if (m_eventRecord.IsVisitOpen())
        m_eventRecord.KeepActiveLine(ActiveLineNames());
}

int CField::GetActiveSwathIndex() const
{
    QMutexLocker guard(&m_mutex);
    return m_activeSwathIndex;
}

// The index is stored without a range check. ActiveLineNames copes with one outside the list, and
// -1 stands for no active line.
void CField::SetActiveSwathIndex(int index)
{
    {
        QMutexLocker guard(&m_mutex);
        m_activeSwathIndex = index;
    }
    KeepActiveLine();
}

std::vector<std::vector<CPosition>> CField::GetFreeFormLines() const
{
    QMutexLocker guard(&m_mutex);
    std::vector<std::vector<CPosition>> lines;
    lines.reserve(m_freeFormLines.size());
    for (const CLineFeature& line : m_freeFormLines)
        lines.push_back(line.GetPoints());
    return lines;
}

std::vector<CLineFeature> CField::GetFreeFormLineFeatures() const
{
    QMutexLocker guard(&m_mutex);
    return m_freeFormLines;
}

// Opens the field's swaths in two passes: a full load builds the list and hands over a line, then
// SelectSwath loads the line that is to guide. The first name matching the visit record wins;
// without a match the index chosen by the full load is used.
void CField::OpenStoredSwaths()
{
    if (!LoadSwaths(QString(), -1))
        return;
    int index = -1;
    {
        QMutexLocker guard(&m_mutex);
        const QString primary = m_eventRecord.m_PrimaryAB;
        // The record keeps the first characters of a long name.
        for (std::size_t i = 0; i < m_swathList.size() && index < 0; ++i) {
            if (SActiveLineNames::Names(primary, m_swathList[i].name))
                index = static_cast<int>(i);
        }
        if (index < 0)
            index = m_activeSwathIndex;
    }
    if (index >= 0)
        SelectSwath(index);
}

// Makes a list entry the guiding line by loading its shape again, or clears the selection with -1.
// Clearing publishes nothing and succeeds even with an empty list. Any other index outside the
// list returns false and leaves the state alone.
bool CField::SelectSwath(int index)
{
    int size = 0;
    {
        // The lock covers just this block, because LoadSwaths and KeepActiveLine take it again
        // themselves.
        QMutexLocker guard(&m_mutex);
        size = static_cast<int>(m_swathList.size());
        if (index == -1) {
            m_activeSwathIndex = -1;
            // A FreeForm or line-feature guide replaces the stored line;
            // a new line of the other kinds guides only once it is set.
            const int pattern = PatternPreference();
            if (pattern == eSwathKind_FreeForm || pattern == kLineFeaturePattern)
                m_guidedSwathRecord = 0;
        }
    }
    if (index == -1) {
        KeepActiveLine();
        return true;
    }
    if (index < 0 || index >= size)
        return false;
    return LoadSwaths(QString(), index);
}

// ---------------------------------------------------------------------------
// Loading

bool CField::LoadSwaths(const QString& shpPath, int targetSwathIndex)
{
    // However the load ends, the visit record names the line it leaves
    // active (the field's lock is no longer held by then).
    struct SKeepLine {
        CField* field;
        ~SKeepLine() { field->KeepActiveLine(); }
    } keepLine{this};
    const QString path = shpPath.isEmpty() ? m_folder + "/Swaths.shp" : shpPath;
    // A negative index means a full load: the list and the free-form store are rebuilt from the
    // files. Otherwise the geometry of one record is read again and its description comes from the
    // list in memory, without opening the attribute table.
    const bool full = targetSwathIndex < 0;
    CPosition origin;
    const bool hasOrigin = GetFieldOrigin(origin);
    // The positions built below all take the field origin's altitude, or 0 while the field has no
    // origin.
    const double altitude = hasOrigin ? origin.GetLLA().altitude : 0.0;

    SSwathDesc target;
    int listSize = 0;
    {
        QMutexLocker guard(&m_mutex);
        listSize = static_cast<int>(m_swathList.size());
        if (!full && targetSwathIndex < listSize)
            target = m_swathList[static_cast<std::size_t>(targetSwathIndex)];
        if (full)
            m_freeFormLines.clear();
    }
    if (full && hasOrigin && origin.IsLocal()) {
        const ENUPoint enu = origin.GetENU();
        CBoundingRect r;
        // A box of one metre around the origin, so the extents cover it even without any swath.
        // Floor keeps this right for negative values: east 12.7 and north -3.2 give a corner at
        // 12, -4.
        r.Set(static_cast<int>(std::floor(enu.east)), static_cast<int>(std::floor(enu.north)), 1, 1);
        ExtendExtents(r);
    }
    if (!full && targetSwathIndex > listSize)
        PelvanAssertFailed("targetSwathIndex <= (int)m_swathList.size()", __FILE__, __LINE__);
    const bool targetInList = !full && targetSwathIndex < listSize;

    CShapeFileReader reader(path);
    CSwathDbfFile table;
    bool readable = false;
    const bool headerRead = FieldFiles::CardReady() && reader.IsHeaderRead();
    if (headerRead && full) {
        {
            QMutexLocker guard(&m_mutex);
            // Cleared as soon as the header is read; the new list is built in a local variable
            // without the lock and put in place after the loop.
            m_swathList.clear();
            m_activeSwathIndex = -1;
        }
        // If the table does not open or its first row cannot be read, each shape that passes the
        // geometry check is rescued under a made-up name below.
        readable = table.Open(path, CDbfFile::eRead) && table.ReadRecord(0);
    }

    const QString primaryAB = m_eventRecord.m_PrimaryAB;
    const QString abLine = m_eventRecord.m_ABLine;
    std::vector<SSwathDesc> list;
    std::vector<CLineFeature> freeForm;
    C2DPositionVector kept;                 // the selected swath's thinned points
    SSwathDesc selected;
    int selectedIndex = -1;                 // in list (full load)
    bool primaryFound = false;
    int loadCount = 0;
    int rescueCount = 0;
    CPosition capturedA, capturedB;         // last two-point line (the infill line of a headland)
    bool captureMatched = false;
    CPosition pairA, pairB;                 // captured pair of the selected swath
    const int recordCount = headerRead ? reader.GetRecordCount() : 0;
    bool extentsDone = false;

    // Shape records count from 1 and table rows from 0, so record n belongs to row n - 1. The card
    // is checked on each pass; when it goes away the loop ends with what has been read so far.
    for (int n = 1; n <= recordCount && FieldFiles::CardReady(); ++n) {
        // The reader goes through the file in order, so a targeted load also reads the shapes
        // ahead of its record, among them the infill line of a headland. For a target in record 7
        // it reads records 1 to 7 and stops at 8.
        if (!full && targetInList) {
            if (target.recordNumber < n)
                break;
            if (target.recordNumber == n)
                CProgramLog::Log(eLogTrace2, "targeted load: %d -> %d", targetSwathIndex, n);
        }
        SReadShape shape;
        if (!ReadShape(reader, shape))
            break;
        // Null shapes and single points are passed over, but n still counts them, so later swaths
        // keep their true record numbers.
        if (shape.count < 2)
            continue;
        const C2DPositionVector& points = *shape.points;
        if (!extentsDone && full && FPL_ltp_origin_is_set()) {
            // The file's box: both corners as local metres.
            const CPosition low = FromPoint(reader.GetMinPoint(), altitude, true);
            const CPosition high = FromPoint(reader.GetMaxPoint(), altitude, true);
            if (!low.IsNull() && !high.IsNull() && low.IsLocal() && high.IsLocal()) {
                CBoundingRect r;
                const ENUPoint a = low.GetENU(), b = high.GetENU();
                // Keeps the conversions to int in range: two corners within 1e9 of the origin are
                // less than 2e9 apart, which still fits below 2147483647 after rounding up and
                // adding 1.
                if (std::fabs(a.east) < 1e9 && std::fabs(a.north) < 1e9 && std::fabs(b.east) < 1e9 &&
                    std::fabs(b.north) < 1e9) {
                    // The extra metre makes up for rounding the corner down. From east 10.4 to
                    // 25.1 the box starts at 10 and is 15 + 1 = 16 wide, reaching 26; without the
                    // 1 it would end at 25 and miss the far edge.
                    r.Set(static_cast<int>(std::floor(std::min(a.east, b.east))),
                          static_cast<int>(std::floor(std::min(a.north, b.north))),
                          static_cast<int>(std::ceil(std::fabs(b.east - a.east))) + 1,
                          static_cast<int>(std::ceil(std::fabs(b.north - a.north))) + 1);
                    ExtendExtents(r);
                }
            }
            // Set even when the corners were unusable: the box comes from the file header and
            // would be no different at the next record.
            extentsDone = true;
        }
        const CPosition a = FromPoint(points.front(), altitude, false);
        const CPosition b = FromPoint(points[static_cast<std::size_t>(shape.count - 1)], altitude, false);
        if (!GeometryFits(a, b, kNullIslandRadius)) {
            LogBadSwath("load", path, points, shape.count, a, b);
            continue;
        }
        CProgramLog::Log(eLogTrace2, "Found Pelvan AB Line of %d points (from %s)", shape.count,
                         Local(path).constData());
        SSwathDesc desc;
        desc.recordNumber = n;
        bool usable = false;
        if (full) {
            if (readable && table.ReadRecord(n - 1)) {
                int code = eLine_Unfilled;
                QString name;
                bool ok = table.GetId(code) && table.GetName(name);
                desc.patternCode = code;
                desc.name = name;
                desc.pointCount = shape.count;
                // A straight line needs no more from the table than its code and name, its heading
                // following from the two ends. For the other codes a distance that cannot be read
                // makes the row unusable.
                if (ok && code == eLine_ABStraight) {
                    desc.heading = a.BearingTo(b);
                } else if (ok) {
                    double d1 = 0.0, d2 = 0.0;
                    ok = table.GetDist1(d1) && table.GetDist2(d2);
                    desc.dist1 = d1;
                    desc.dist2 = d2;
                    const double width = ImplementWidth();
                    if (code == eLine_Headland && width > 0.0 && std::isfinite(d2) && d2 < 1e9) {
                        // Rounding to hundredths first keeps the cast from losing a pass to a
                        // small error: 17.99 m at a width of 6 m is 2.998, becomes 3.00 and gives
                        // 3 passes, where a plain cast would give 2. A result below 1 is raised to
                        // 1.
                        const double passes = std::round(d2 / width * 100.0) / 100.0;
                        desc.headlandCount = std::max(1, static_cast<int>(passes));
                    }
                }
                // Deleted rows stay in the files but get no list entry, so list index and record
                // number drift apart. With record 2 of 3 deleted, index 1 holds record 3. Code
                // that touches the files must go by recordNumber.
                usable = ok && !IsDeletedSwathName(name);
            } else {
                // No row could be read for this shape, so it is listed with a code guessed from
                // its point count. The number in the name counts rescued shapes, not records.
                ++rescueCount;
                desc.patternCode = shape.count >= 3 ? eLine_ABCurve : eLine_ABStraight;
                desc.pointCount = shape.count;
                desc.name = Tr("Rescued ") + (desc.patternCode == eLine_ABCurve ? Tr("Curve") : Tr("Straight")) +
                            QString::asprintf(" #%d", rescueCount);
                usable = true;
            }
            // These three codes feed the free-form store, with all their points and in list order.
            // StoreSwath adds by the same rule and DeleteSwath relies on it to find a line's place
            // in the store.
            if (usable && (desc.patternCode == eLine_ABStraight || desc.patternCode == eLine_FreeFormOld ||
                           desc.patternCode == eLine_FreeForm)) {
                CLineFeature line;
                line.SetId(kFreeFormFeatureId);
                line.ReservePoints(shape.count);
                for (int i = 0; i < shape.count; ++i)
                    line.AddPoint(FromPoint(points[static_cast<std::size_t>(i)], altitude, true));
                freeForm.push_back(std::move(line));
            }
            if (usable) {
                list.push_back(desc);
                // Until the visit record's primary line turns up, each usable swath replaces the
                // one before. Without a match the last usable swath of the file is therefore the
                // one selected.
                if (!primaryFound) {
                    selected = desc;
                    selectedIndex = static_cast<int>(list.size()) - 1;
                }
            }
        } else if (targetInList && n == target.recordNumber) {
            usable = true;
            selected = SSwathDesc();
            selected.recordNumber = n;
        }
        // Remembers the latest two-point shape as the possible infill line of a headland further
        // on. Once one carries the name kept in the visit record it is held, and later two-point
        // shapes no longer replace it.
        if (!captureMatched && shape.count == 2) {
            if (SActiveLineNames::Names(abLine, desc.name))
                captureMatched = true;
            capturedA = a;
            capturedB = b;
        }
        if (usable && !primaryFound) {
            kept.clear();
            kept.push_back(points.front());
            for (int i = 1; i < shape.count; ++i) {
                const C2DPosition& p = points[static_cast<std::size_t>(i)];
                // Measured from the last point kept, not from the previous point, so that many
                // small steps add up. Points at 0, 0.3, 0.6, 0.9 and 1.2 m leave 0, 0.6 and 1.2.
                if (ShortDistance(kept.back(), p) > kHandOverSpacing)
                    kept.push_back(p);
            }
            if (kept.size() >= 2) {
                ++loadCount;
                // The pair is copied at this moment, so two-point lines further on in the file
                // cannot change the infill line of the swath already chosen.
                if (selected.patternCode != eLine_ABStraight && kept.size() >= 3) {
                    pairA = capturedA;
                    pairB = capturedB;
                }
                if (SActiveLineNames::Names(primaryAB, selected.name))
                    primaryFound = true;
            }
        }
    }

    // List and store are replaced under one lock, so a reader does not see the new list beside the
    // old lines. Without a readable header the list stays as it was.
    if (full && headerRead) {
        QMutexLocker guard(&m_mutex);
        m_swathList = list;
        m_freeFormLines = std::move(freeForm);
    }
    if (!full && targetInList && loadCount > 0) {
        // The lock was free while the file was read and the list may have become shorter, so the
        // index is checked again.
        QMutexLocker guard(&m_mutex);
        if (targetSwathIndex < static_cast<int>(m_swathList.size()))
            selected = m_swathList[static_cast<std::size_t>(targetSwathIndex)];
    }
    const int rows = readable ? table.GetRecordCount() : 0;
    table.Close(true);
    // Rows missing at the end of a readable table: the swath files are put
    // in step again before anything is appended (a group opened on a table
    // shorter than its shapes cuts the shapes back to the rows).
    if (full && readable && rows < recordCount && FieldFiles::CardReady())
        RepairSwathTable(path, recordCount, list, rows);

    // No swath had two points left for guidance. A targeted load counts this as a failed check. If
    // the list is empty as well, the field's boundary and AB line shape files are tried instead.
    if (loadCount == 0) {
        if (!full)
            PelvanAssertFailed("targetSwathIndex < 0", __FILE__, __LINE__);
        bool empty = false;
        {
            QMutexLocker guard(&m_mutex);
            empty = m_swathList.empty();
        }
        if (!empty || m_folder.isEmpty())
            return false;
        const QString base = m_folder + "/" + m_fieldInfo.m_name;
        // Both imports run before their results are combined, so a successful boundary import does
        // not keep the lines from being read.
        const bool boundary = ImportCropdeckLines(base + "_Boundary.shp", false);
        const bool lines = ImportCropdeckLines(base + "_ABLine.shp", true);
        return boundary || lines;
    }

    // The table as a whole was unreadable, so it is rebuilt from row 0 with the names just given
    // to the rescued shapes.
    if (full && !readable && rescueCount > 0 && FieldFiles::CardReady())
        RepairSwathTable(path, recordCount, list, 0);
    CProgramLog::Log(eLogInfo, "Loading swath \"%s\" of %d points (from %s)", Local(selected.name).constData(),
                     static_cast<int>(kept.size()), Local(path).constData());

    // Hand the selected line over.
    auto handOver = std::make_shared<C2DPositionVector>(std::move(kept));
    C2DPositionVector& L = *handOver;
    int type = 0;
    const CPosition first = FromPoint(L.front(), altitude, false);
    const CPosition last = FromPoint(L.back(), altitude, false);
    // The geometry decides the type as much as the stored code does. Two points keep type 0, and
    // of the longer lines a pivot goes by its code, an open line is a curve and a closed one a
    // headland. A rescued loop listed as a curve therefore still guides as a headland.
    if (L.size() >= 3) {
        if (selected.patternCode == eLine_Pivot) {
            type = eSwathKind_Pivot;
        } else if (last.IsNull() || first.DistanceTo(last) > kClosedLoopGap) {
            type = eSwathKind_Curve;
        } else if (selected.patternCode != eLine_FreeForm) {
            // A closed loop: a headland, with its infill line's two points
            // after the loop (null coordinates when no line preceded it).
            type = eSwathKind_Headland;
            m_eventRecord.m_patternMode = 3;
            auto point = [](const CPosition& p) {
                if (p.IsNull())
                    return C2DPosition(kFPLNullDouble, kFPLNullDouble);
                const LLAPoint lla = p.GetLLA();
                return C2DPosition(lla.longitude, lla.latitude);
            };
            L.push_back(point(pairA));
            L.push_back(point(pairB));
            // A positive headland setting is left alone; the stored count fills in only when none
            // is set.
            if (g_pPreferences && g_pPreferences->m_headlands.Get() <= 0)
                g_pPreferences->m_headlands.Set(selected.headlandCount);
        }
    }
    if (type == eSwathKind_Pivot)
        Publish(MakeThreadedMessage<SSingleDoubleValueMessage>(kOperationEventMessage, eOpPivotRadius,
                                                               selected.dist1));
    // Comes after the geometry so that it overrides it: a free-form line keeps its kind whether it
    // is open, closed or just two points long.
    if (selected.patternCode == eLine_FreeForm)
        type = eSwathKind_FreeForm;
    // SelectSwath and StoreSwath read this preference later, to tell which kind of guidance is
    // running and to resolve eSwathKind_CurrentPattern.
    if (g_pPreferences)
        g_pPreferences->m_pattern.Set(type);
    Publish(MakeThreadedMessage<SThreadedMessage>(kOperationEventMessage, type));
    CProgramLog::Log(eLogDebug, "A Point: %s", first.ToLLAString().c_str());
    CProgramLog::Log(eLogDebug, "B Point: %s", last.ToLLAString().c_str());
    // The void pointer shares ownership with handOver, so the points stay alive for as long as the
    // message or a receiver holds it, after this method has returned.
    Publish(MakeThreadedMessage<SVoidPtrMessage>(kOperationEventMessage, eOpNewGuidanceLine,
                                                 std::shared_ptr<const void>(handOver, handOver.get())));
    {
        // Publishing is over before the lock is taken. The guided line is remembered by record
        // number as well as by index, since the record number stays valid when entries ahead of it
        // leave the list.
        QMutexLocker guard(&m_mutex);
        if (!full)
            m_activeSwathIndex = targetSwathIndex;
        else
            m_activeSwathIndex = selectedIndex;
        m_guidedSwathRecord = selected.recordNumber;
    }
    return true;
}

// Gives each shape from firstRow on a table row, so that row and record numbers agree again. With
// firstRow 0 the old table is moved aside and a new one is filled; otherwise rows are added to the
// existing table. The list must be in ascending record order, as LoadSwaths builds it. Distances
// and length are written as 0.
void CField::RepairSwathTable(const QString& shpPath, int recordCount, const std::vector<SSwathDesc>& list,
                              int firstRow)
{
    CProgramLog::Log(eLogDebug, firstRow > 0 ? "Adding %d missing rows to the swath .DBF" : "Attempting to repair broken .DBF",
                     recordCount - firstRow);
    QString tablePath = shpPath;
    tablePath.replace(QLatin1String(".shp"), QLatin1String(".dbf"));
    QString backupPath = tablePath;
    backupPath.replace(QLatin1String(".dbf"), QLatin1String(".dbf_org"));
    if (firstRow == 0 && QFileInfo::exists(tablePath)) {
        QFile::remove(backupPath);
        // An older backup is removed first. If the table cannot be moved the repair stops, because
        // new rows would otherwise land behind the damaged ones.
        if (!RenameFileReplacing(tablePath, backupPath)) {
            CProgramLog::Log(eLogError, "Could not move %s aside", Local(tablePath).constData());
            return;
        }
    }
    CSwathDbfFile table;
    if (!table.Open(tablePath, CDbfFile::eRead | CDbfFile::eWrite))
        return;
    // Rows are appended, so the table must hold exactly firstRow of them; with any other number
    // each new row would describe the wrong shape.
    if (table.GetRecordCount() != firstRow) {
        table.Close();
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    std::size_t cursor = 0;
    // Passes over entries that already have a row. With firstRow 3, records 1 to 3 are skipped and
    // the first new row, r = 3, belongs to record 4.
    while (cursor < list.size() && list[cursor].recordNumber <= firstRow)
        ++cursor;
    for (int r = firstRow; r < recordCount && FieldFiles::CardReady(); ++r) {
        table.ClearRecordBuffer();
        table.SetFeatureDate(now);
        table.SetFeatureTime(now);
        table.SetId(1);
        // Each row starts out as deleted and is overwritten only if the list has an entry for its
        // record. A shape that was skipped as null or bad thus gets "DELETED 5" at r = 4, and
        // later loads pass over it.
        table.SetName(QString::fromLatin1(kDeletedSwathName) + " " + QString::number(r + 1));
        table.SetLength(0.0);
        table.SetDist1(0.0);
        table.SetDist2(0.0);
        table.SetVersion("5.20");
        if (cursor < list.size() && list[cursor].recordNumber == r + 1) {
            table.SetId(list[cursor].pointCount > 2 ? 1 : 0);
            table.SetName(list[cursor].name);
            ++cursor;
        }
        // Ends at the first failed append, since going on would shift the rows behind it. The rows
        // already written stay valid, and the next full load finds the table short and continues
        // from there.
        if (!table.AppendRecord(false))
            break;
    }
    table.Close();
}

// ---------------------------------------------------------------------------
// Storing

bool CField::StoreSwath(const SSwathLine& NewSwath, QString& name, bool select, int kind,
                        EStoreSwathOutcome* outcome)
{
    // Set first, so that each way out that does not store leaves the caller with this outcome.
    if (outcome)
        *outcome = eSwathNotStored;
    if (!m_open || m_folder.isEmpty()) {
        // Without a field there is no folder to write to: nothing is stored.
        PelvanAssertFailed("m_bFieldIsOpen", __FILE__, __LINE__);
        CProgramLog::Log(eLogError, "No field open: swath \"%s\" not stored", Local(name).constData());
        return false;
    }
    // Held through the file work, so that the new record and its list entry appear together to
    // others using the lock.
    QMutexLocker guard(&m_mutex);
    bool result = false;
    CSwathDbfFile table;
    {
        // The group works on the table through a pointer and sits in the inner block, so it is
        // gone before the table is.
        CShapeFileGroup group(eShapePolyLine, &table);
        if (group.Open(m_folder + "/Swaths", CShapeFileGroup::eRead | CShapeFileGroup::eWrite)) {
            const QDateTime now = QDateTime::currentDateTime();
            table.ClearRecordBuffer();
            table.SetFeatureDate(now);
            table.SetFeatureTime(now);
            if (kind == eSwathKind_CurrentPattern)
                kind = PatternPreference();
            const std::size_t count = NewSwath.lineData.size();
            int code = eLine_ABStraight;
            const char* prefix = "AB Line ";
            // Kind and point count together choose the code and the prefix for a generated name.
            // Clearing the name drops the caller's choice and forces a generated one.
            switch (kind) {
            case eSwathKind_AB:
                if (count > 2) {
                    code = eLine_Pivot;
                    prefix = "Polyline ";
                    name.clear();
                }
                break;
            case eSwathKind_Curve:
                if (count >= 3) {
                    code = eLine_ABCurve;
                    prefix = "AB Curve ";
                } else {
                    PelvanAssertFailed("false", __FILE__, __LINE__);
                    name.clear();
                }
                break;
            case eSwathKind_Pivot:
                code = eLine_Pivot;
                prefix = "Pivot ";
                break;
            case eSwathKind_Headland:
                if (count >= 3) {
                    code = eLine_Headland;
                    prefix = "Headland ";
                } else {
                    // Two points under the headland kind are its infill line and keep the straight
                    // code. LoadSwaths later looks for such a two-point line ahead of the loop.
                    prefix = "Infill AB Line ";
                }
                break;
            case eSwathKind_FreeForm:
                code = eLine_FreeForm;
                prefix = "FormLine ";
                break;
            default:
                PelvanAssertFailed("false", __FILE__, __LINE__);
                name.clear();
                break;
            }
            table.SetId(code);
            // Only reports the problem; the check in front of WriteShape is what keeps such a line
            // out of the file.
            if (count < 2)
                PelvanAssertFailed("(NewSwath.lineData.size() > 0) && (((patternCode == eLine_ABStraight) && "
                                   "(NewSwath.lineData.size() == 2)) || (NewSwath.lineData.size() >= 2))",
                                   __FILE__, __LINE__);
            // The entry keeps what the table can hold.
            name = name.trimmed().left(kNameWidth);
            bool taken = false;
            if (name.isEmpty()) {
                // The number is that of the record about to be written, deleted ones included:
                // with 4 records in the file a curve becomes "AB Curve 5". The name goes back to
                // the caller through the reference.
                name = QString::fromLatin1(prefix) + QString::number(group.GetRecordCount() + 1);
                if (m_bImporting)
                    name = Tr("Imported") + " - " + name;
            } else {
                for (const SSwathDesc& entry : m_swathList)
                    taken = taken || entry.name == name;
            }
            if (taken) {
                CProgramLog::Log(eLogDebug, "Swath name \"%s\" is taken: not stored again", Local(name).constData());
                // A taken name counts as success although nothing is written, so a caller that
                // must know the difference has to look at the outcome.
                if (outcome)
                    *outcome = eSwathNameTaken;
                result = true;
            } else {
                table.SetName(name);
                table.SetLength(NewSwath.length);
                table.SetDist1(NewSwath.dist1);
                table.SetDist2(NewSwath.dist2);
                table.SetVersion("5.20");
                CProgramLog::Log(eLogDebug, "Stored Pelvan AB Line \"%s\" of %d points", Local(name).constData(),
                                 static_cast<int>(count));
                C2DPositionVector P;
                P.reserve(count);
                bool writable = true;
                double total = 0.0, largest = 0.0, smallest = 999.0;
                for (std::size_t i = 0; i < count; ++i) {
                    const CPosition& p = NewSwath.lineData[i];
                    const LLAPoint lla = p.GetLLA();
                    if (p.IsNull() || !std::isfinite(lla.latitude) || !std::isfinite(lla.longitude))
                        writable = false;
                    P.push_back(C2DPosition(lla.longitude, lla.latitude));
                    if (CProgramLog::GetLogLevel() >= eLogTraceAll)
                        CProgramLog::Log(eLogTraceAll, "Point %2d: %s  vs  %.7f %.7f", static_cast<int>(i),
                                         p.ToLLAString().c_str(), lla.latitude, lla.longitude);
                    if (i > 0 && writable) {
                        const double gap = NewSwath.lineData[i - 1].DistanceTo(p);
                        total += gap;
                        largest = std::max(largest, gap);
                        smallest = std::min(smallest, gap);
                    }
                }
                if (total > 1.0)
                    CProgramLog::Log(eLogDebug, "Length:%.1fm   AverageGap:%.1fm   MaxGap:%.1fm   MinGap:%.1fm",
                                     total, total / static_cast<double>(count), largest, smallest);
                const double span =
                    writable && count >= 2 ? NewSwath.lineData.front().DistanceTo(NewSwath.lineData.back()) : 1e308;
                if (writable && count >= 2 && FieldFiles::CardReady() && span < kMaxSwathSpan) {
                    // Replaces the length given by the caller with the straight distance between
                    // the ends. It has to be set before WriteShape, after which the row already
                    // counts in the table.
                    table.SetLength(span);
                    result = group.WriteShape(&P, false, nullptr);
                }
                if (result) {
                    group.WritePendingHeaders();
                    // Entries past what the files hold now (a group opened
                    // on files out of step cuts them back) are gone.
                    const int before = table.GetRecordCount() - 1;
                    // The new row is left out of the count. If the list ends at record 9 and the
                    // table now has 8 rows, entries above 7 go and the new swath takes record 8.
                    // Removing from the back is enough because the list ascends by record.
                    while (!m_swathList.empty() && m_swathList.back().recordNumber > before) {
                        CProgramLog::Log(eLogWarning, "Swath \"%s\" (record %d) no longer in Swaths.shp",
                                         Local(m_swathList.back().name).constData(), m_swathList.back().recordNumber);
                        m_swathList.pop_back();
                        if (m_activeSwathIndex >= static_cast<int>(m_swathList.size()))
                            m_activeSwathIndex = -1;
                    }
                    SSwathDesc desc;
                    desc.name = name;
                    desc.patternCode = code;
                    desc.recordNumber = table.GetRecordCount();
                    desc.pointCount = static_cast<int>(count);
                    desc.heading = code == eLine_Headland ? 0.0 : NewSwath.dist2;
                    // The row holds both distances as given, but the entry keeps dist1 for a pivot
                    // and dist2 for the other codes.
                    desc.dist1 = code == eLine_Pivot ? NewSwath.dist1 : 0.0;
                    desc.dist2 = code == eLine_Pivot ? 0.0 : NewSwath.dist2;
                    desc.headlandCount = code == eLine_Headland ? HeadlandsPreference() : 0;
                    if (desc.recordNumber <= static_cast<int>(m_swathList.size()))
                        PelvanAssertFailed("newSwathDesc.recordNumber > (int)m_swathList.size()", __FILE__,
                                           __LINE__);
                    m_swathList.push_back(desc);
                    // Marks the new entry as the guided one without publishing anything; no line
                    // is handed to guidance here.
                    if (select) {
                        m_activeSwathIndex = static_cast<int>(m_swathList.size()) - 1;
                        m_guidedSwathRecord = desc.recordNumber;
                    }
                    // The first swath of a field without an origin provides it, from its first
                    // point. UpdateLLA works on a copy, so the caller's line is not changed.
                    if (m_fieldInfo.m_origin.IsNull()) {
                        CPosition newOrigin = NewSwath.lineData.front();
                        newOrigin.UpdateLLA();
                        m_fieldInfo.m_origin = newOrigin;
                        RecordFieldOrigin(newOrigin);
                    }
                    if (code == eLine_ABStraight || code == eLine_FreeFormOld || code == eLine_FreeForm)
                    {
                        CLineFeature line;
                        line.SetId(kFreeFormFeatureId);
                        line.ReservePoints(static_cast<int>(count));
                        for (const CPosition& p : NewSwath.lineData)
                            line.AddPoint(p);
                        m_freeFormLines.push_back(std::move(line));
                    }
                    if (outcome)
                        *outcome = eSwathStored;
                } else {
                    CProgramLog::Log(eLogWarning, "Swath \"%s\" of %d points not stored", Local(name).constData(),
                                     static_cast<int>(count));
                }
            }
            group.Close();
        } else {
            CProgramLog::Log(eLogWarning, "Swaths.shp could not be opened: swath not stored");
        }
    }
    if (CProgramLog::GetLogLevel() >= eLogTrace2) {
        for (std::size_t i = 0; i < m_swathList.size(); ++i) {
            const SSwathDesc& d = m_swathList[i];
            // A huge or NaN distance is printed as 0.00 to keep the trace readable.
            CProgramLog::Log(eLogTrace2, "m_swathList[%i]: %i, %i, %i, %.2f", static_cast<int>(i), d.patternCode,
                             d.recordNumber, d.pointCount, std::fabs(d.dist2) < 99999.0 ? d.dist2 : 0.0);
        }
    }
    // Released by hand because KeepActiveLine takes the same lock to read the active names.
    guard.unlock();
    KeepActiveLine();
    return result;
}

// ---------------------------------------------------------------------------
// Editing

bool CField::RenameSwath(int index, const QString& newName)
{
    if (!m_open || m_folder.isEmpty())
        return false;
    // The next load would skip the row: the swath goes now.
    if (IsDeletedSwathName(newName.left(kNameWidth)))
        return DeleteSwath(index);
    int recordNumber = 0;
    {
        QMutexLocker guard(&m_mutex);
        if (index < 0 || index >= static_cast<int>(m_swathList.size()))
            return false;
        // The record number is noted so that the lock need not be held during the file work below.
        recordNumber = m_swathList[static_cast<std::size_t>(index)].recordNumber;
    }
    CSwathDbfFile table;
    if (!table.Open(m_folder + "/Swaths.dbf", CDbfFile::eRead | CDbfFile::eWrite))
        return false;
    const int row = recordNumber - 1;
    bool result = false;
    // Reading the row first fills the record buffer, so writing it back changes the name and keeps
    // the other columns.
    if (row >= 0 && row < table.GetRecordCount() && table.ReadRecord(row)) {
        const QString stored = newName.left(kNameWidth);
        result = table.SetName(stored) && table.WriteRecord(row);
        if (result) {
            QMutexLocker guard(&m_mutex);
            // The list may have changed during the file work. The entry is renamed only if this
            // index still holds the same record; otherwise another swath would get the name.
            if (index < static_cast<int>(m_swathList.size()) &&
                m_swathList[static_cast<std::size_t>(index)].recordNumber == recordNumber)
                m_swathList[static_cast<std::size_t>(index)].name = stored;
        }
    }
    table.Close();
    KeepActiveLine();
    return result;
}

// Marks the table row first and touches the list only when that worked, so a swath that would come
// back at the next load does not vanish from the list. Afterwards the indices are put right and,
// if the swath was guiding, guidance is sent an empty line.
bool CField::DeleteSwath(int index)
{
    if (!m_open || m_folder.isEmpty())
        return false;
    SSwathDesc entry;
    {
        QMutexLocker guard(&m_mutex);
        if (index < 0 || index >= static_cast<int>(m_swathList.size()))
            return false;
        entry = m_swathList[static_cast<std::size_t>(index)];
    }
    CSwathDbfFile table;
    bool marked = false;
    if (table.Open(m_folder + "/Swaths.dbf", CDbfFile::eRead | CDbfFile::eWrite)) {
        const int row = entry.recordNumber - 1;
        marked = row >= 0 && row < table.GetRecordCount() && table.ReadRecord(row) &&
                 table.SetName(QString::fromLatin1(kDeletedSwathName)) && table.WriteRecord(row);
        table.Close();
    }
    if (!marked) {
        CProgramLog::Log(eLogWarning, "Swath \"%s\" (record %d) could not be marked deleted in %s/Swaths.dbf",
                         Local(entry.name).constData(), entry.recordNumber, Local(m_folder).constData());
        return false;
    }
    bool guided = false;
    {
        QMutexLocker guard(&m_mutex);
        // Found again by its record: the list may have moved meanwhile.
        std::size_t i = 0;
        while (i < m_swathList.size() && m_swathList[i].recordNumber != entry.recordNumber)
            ++i;
        if (i < m_swathList.size()) {
            // The free-form store holds the lines of codes 0, 8 and 9 in
            // list order; its line goes with the entry.
            auto inStore = [](const SSwathDesc& d) {
                return d.patternCode == eLine_ABStraight || d.patternCode == eLine_FreeFormOld ||
                       d.patternCode == eLine_FreeForm;
            };
            // The number of stored lines ahead of the entry is its position in the store. With
            // codes 0, 1, 9, 0 the last entry has two such lines before it, so its line is at
            // index 2.
            const auto before = std::count_if(m_swathList.begin(), m_swathList.begin() + static_cast<long>(i), inStore);
            const auto stored = std::count_if(m_swathList.begin(), m_swathList.end(), inStore);
            // Positions match only while store and list agree on the number of lines. If they do
            // not, the store is left alone rather than losing some other swath's line.
            if (inStore(m_swathList[i]) && stored == static_cast<long>(m_freeFormLines.size()))
                m_freeFormLines.erase(m_freeFormLines.begin() + before);
            m_swathList.erase(m_swathList.begin() + static_cast<long>(i));
            const int position = static_cast<int>(i);
            // The record number also catches a line that still guides although it is no longer
            // selected: SelectSwath(-1) clears the index but can leave the guided record in place.
            guided = m_activeSwathIndex == position || m_guidedSwathRecord == entry.recordNumber;
            if (guided) {
                m_activeSwathIndex = -1;
                m_guidedSwathRecord = 0;
            } else if (m_activeSwathIndex > position) {
                // Entries behind the deleted one move up by one: with index 2 gone, an active line
                // at 5 is now at 4.
                --m_activeSwathIndex;
            }
        }
    }
    CProgramLog::Log(eLogInfo, "Deleted swath \"%s\" (record %d)%s", Local(entry.name).constData(),
                     entry.recordNumber, guided ? ": guidance has no line" : "");
    if (guided) {
        // A line without points leaves guidance without a pattern.
        auto none = std::make_shared<C2DPositionVector>();
        Publish(MakeThreadedMessage<SVoidPtrMessage>(kOperationEventMessage, eOpNewGuidanceLine,
                                                     std::shared_ptr<const void>(none, none.get())));
    }
    // The open visit's record follows the list: a deleted line is no
    // longer the one in use.
    KeepActiveLine();
    return true;
}

// Copies one table row over another, with an optional change on the way: 1 takes the name from
// desc, 2 takes dist1. Records count from 1, and a target of 0 or less means the last row. A
// source past the end of the table writes nothing and still returns true.
bool CField::UpdateSwathRecord(int sourceRecord, int targetRecord, int change, const SSwathDesc* desc)
{
    const int sourceRow = sourceRecord - 1;
    if (sourceRow < 0 || !m_open || m_folder.isEmpty())
        return false;
    CSwathDbfFile table;
    if (!table.Open(m_folder + "/Swaths.dbf", CDbfFile::eRead | CDbfFile::eWrite))
        return false;
    bool result = true;
    if (sourceRow < table.GetRecordCount()) {
        int targetRow = targetRecord - 1;
        if (targetRow < 0)
            targetRow = table.GetRecordCount() - 1;
        // Copying a row onto itself with nothing to change is skipped.
        if (targetRow != sourceRow || change > 0 || desc) {
            result = table.ReadRecord(sourceRow);
            bool entryFound = false;
            if (result && desc) {
                QMutexLocker guard(&m_mutex);
                // Looks for a list entry that belongs to the target row. entryFound can only
                // become true when desc is given, which is why the lines below may use desc
                // without testing it.
                for (const SSwathDesc& entry : m_swathList)
                    entryFound = entryFound || entry.recordNumber == targetRow + 1;
            }
            if (entryFound && change == 1)
                table.SetName(desc->name.left(kNameWidth));
            else if (entryFound && change == 2)
                table.SetDist1(desc->dist1);
            if (result) {
                // The buffer still holds the source row, so the columns not changed above are
                // carried over to the target: from record 3 to record 5, row 2 overwrites row 4.
                result = table.WriteRecord(targetRow);
                table.Flush();
            }
            if (result && entryFound) {
                QMutexLocker guard(&m_mutex);
                for (SSwathDesc& entry : m_swathList) {
                    if (entry.recordNumber != targetRow + 1)
                        continue;
                    // The entry takes over the whole description but keeps its own record number,
                    // since desc may come from another record and the number ties the entry to its
                    // row and shape.
                    const int keep = entry.recordNumber;
                    entry = *desc;
                    entry.name = entry.name.left(kNameWidth);
                    entry.recordNumber = keep;
                    break;
                }
            }
        }
    }
    table.Close();
    KeepActiveLine();
    return result;
}
