#include "core/Field/VisitRepair.h"

#include "core/Field/Files/DbfFile.h"
#include "core/Field/Files/FieldFileUtilities.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Field/Files/ShapeFileReader.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/SectionLayout.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const int kLayers = 4;
const double kPi = 3.14159265358979323846;
// Two strips meet when the second starts within this of the first's end
// (a strip that restarts on its length starts at the very pair the last
// one ended with).
const double kJoinGap = 0.5; // m
// A strip's height beyond this (m) is no height: it is taken at the
// ellipsoid.
const double kHighest = 100000.0;
// The interval to the first fix after LOGGING goes on counts in the logged
// time: room for it (s).
const double kFixRoom = 1.0;
// The history is saved just before the coverage is written: a cut between
// the two leaves its fix up to a write interval of the open strips (2 s)
// and the closings' whole second after the last strip on the card (s).
const double kWriteRoom = 3.0;

// Metres per radian of latitude and of longitude at a height above the
// WGS84 ellipsoid (the strips lie at the height their records give, as the
// layer's reload places them).
void Radii(double latitude, double height, double& north, double& east)
{
    const double a = 6378137.0;
    const double f = 1.0 / 298.257223563;
    const double e2 = f * (2.0 - f);
    const double s = std::sin(latitude * kPi / 180.0);
    const double w = std::sqrt(1.0 - e2 * s * s);
    north = a * (1.0 - e2) / (w * w * w) + height;
    east = (a / w + height) * std::cos(latitude * kPi / 180.0);
}

// One strip as the layer's reload rebuilds it: pair k from ring point k
// (left) and ring point n - 2 - k (right).
struct SStrip
{
    CCoveragePolygon polygon;
    double length = 0.0; // along the centres
    QDateTime closed;
    double rate = 0.0;
    int materialId = -1;
    // The centre line's ends in degrees (longitude, latitude).
    double startX = 0.0, startY = 0.0, endX = 0.0, endY = 0.0;
};

bool ReadStrip(CShapeFileReader& reader, double height, SStrip& strip, bool& readable)
{
    bool isNull = false;
    C2DPositionVector* points = nullptr;
    int pointCount = 0;
    int* parts = nullptr;
    int partCount = 0;
    readable = reader.ReadNextPolyShape(isNull, points, pointCount, parts, partCount);
    std::unique_ptr<C2DPositionVector> ownedPoints(points);
    std::unique_ptr<int[]> ownedParts(parts);
    if (!readable || isNull || !points || pointCount < 5 || static_cast<int>(points->size()) < pointCount)
        return false;
    const C2DPosition& origin = (*points)[0];
    if (!std::isfinite(origin.GetX()) || !std::isfinite(origin.GetY()) || std::fabs(origin.GetY()) > 90.0)
        return false;
    double north = 0.0;
    double east = 0.0;
    Radii(origin.GetY(), height, north, east);
    auto local = [&](const C2DPosition& p, double& e, double& n) {
        e = (p.GetX() - origin.GetX()) * kPi / 180.0 * east;
        n = (p.GetY() - origin.GetY()) * kPi / 180.0 * north;
        return std::isfinite(e) && std::isfinite(n);
    };
    double lastEast = 0.0;
    double lastNorth = 0.0;
    for (int k = 0; k < (pointCount - 1) / 2; ++k) {
        SCoverageEdgePair pair;
        if (!local((*points)[static_cast<size_t>(k)], pair.m_LeftEast, pair.m_LeftNorth) ||
            !local((*points)[static_cast<size_t>(pointCount - 2 - k)], pair.m_RightEast, pair.m_RightNorth))
            return false;
        pair.m_LeftUp = pair.m_RightUp = pair.m_CentreUp = 0.0;
        pair.m_CentreEast = (pair.m_LeftEast + pair.m_RightEast) / 2.0;
        pair.m_CentreNorth = (pair.m_LeftNorth + pair.m_RightNorth) / 2.0;
        if (k > 0)
            strip.length += std::hypot(pair.m_CentreEast - lastEast, pair.m_CentreNorth - lastNorth);
        lastEast = pair.m_CentreEast;
        lastNorth = pair.m_CentreNorth;
        strip.polygon.AddPair(pair, false);
    }
    const int pairs = (pointCount - 1) / 2;
    const C2DPosition& a = (*points)[static_cast<size_t>(pointCount - 2)];
    const C2DPosition& l = (*points)[static_cast<size_t>(pairs - 1)];
    const C2DPosition& r = (*points)[static_cast<size_t>(pointCount - 1 - pairs)];
    strip.startX = (origin.GetX() + a.GetX()) / 2.0;
    strip.startY = (origin.GetY() + a.GetY()) / 2.0;
    strip.endX = (l.GetX() + r.GetX()) / 2.0;
    strip.endY = (l.GetY() + r.GetY()) / 2.0;
    return true;
}

// Metres between two points given in degrees (a few metres apart at most
// where it matters).
double Metres(double x0, double y0, double x1, double y1)
{
    double north = 0.0;
    double east = 0.0;
    Radii(y0, 0.0, north, east);
    return std::hypot((x1 - x0) * kPi / 180.0 * east, (y1 - y0) * kPi / 180.0 * north);
}

// The event's coverage history, loaded.
void LoadHistory(const QString& eventFolder, CCoverageHistory& history)
{
    history.SetFileName(QDir(eventFolder).filePath(QStringLiteral("CoverageHistory.xml")));
    history.Load();
}

// The open visit the history marks, when it is the visit opened then (a
// mark left by an earlier visit is not this one's).
CCoverageHistory::SOpenVisit OpenVisitOf(const QString& eventFolder, const QDateTime& opened)
{
    CCoverageHistory history;
    LoadHistory(eventFolder, history);
    const CCoverageHistory::SOpenVisit open = history.GetOpenVisit();
    if (open.m_Period < 0 || !open.m_LoggingOn.isValid() || open.m_LoggingOn < opened)
        return CCoverageHistory::SOpenVisit();
    return open;
}

// A cut between a strip's shape and its attribute row leaves the shape
// whole on the card without its row. The layer's group is opened once as a
// strip's write opens it (the index mended, a row without a shape dropped),
// and the strip is given its row back rather than dropped, so the reload's
// map and the repaired record hold the same ground and the next write keeps
// it: the strip carries on the driving of the one before, so its rate,
// material, swath, height and quality are that row's; it closed at the fix
// of the last coverage write the history kept for this visit (its whole
// second, as the closings are kept), else when the one before closed (no
// earlier than the visit's opening). With no row before and no such fix
// nothing tells its closing: the shape goes, as the open drops it.
void PairShapesWithRows(const QString& base, const QDateTime& opened, const QDateTime& lastFix)
{
    CDbfFile table;
    CShapeFileGroup group(eShapePolygon, &table);
    group.SetRowRebuild([&base, &opened, &lastFix](CDbfFile& rows, int row) {
        const int dateColumn = rows.GetFieldIndex("DateClosed");
        const int timeColumn = rows.GetFieldIndex("TimeClosed");
        if (dateColumn < 0 || timeColumn < 0)
            return false;
        QDateTime closed;
        if (row > 0) {
            QDate date;
            QDateTime time;
            if (!rows.ReadRecord(row - 1))
                return false;
            if (rows.GetDate(dateColumn, date) && rows.GetTime(timeColumn, time) && date.isValid())
                closed = QDateTime(date, time.time());
        } else {
            const int versionColumn = rows.GetFieldIndex("Version");
            const int materialColumn = rows.GetFieldIndex("MaterialID");
            if (versionColumn >= 0)
                rows.SetString(versionColumn, "5.20");
            if (materialColumn >= 0)
                rows.SetInt(materialColumn, -1);
        }
        if (lastFix.isValid() && lastFix >= opened && (!closed.isValid() || lastFix >= closed))
            closed = lastFix.addMSecs(-lastFix.time().msec());
        if (!closed.isValid())
            return false;
        // Every open of the event pairs its files so: a shape left without
        // a row now was written in the visit cut off.
        if (closed < opened)
            closed = opened;
        CProgramLog::Log(eLogError, "Visit repair: strip %d of %s had no attribute row; rebuilt, closed %s", row + 1,
                         qPrintable(base), qPrintable(closed.toString(Qt::ISODate)));
        return rows.SetDate(dateColumn, closed) && rows.SetTime(timeColumn, closed, 1, 0);
    });
    if (group.Open(base, CShapeFileGroup::eRead | CShapeFileGroup::eWrite))
        group.Close();
    else
        CProgramLog::Log(eLogWarning, "Visit repair: %s could not be opened to bring its shapes and rows in step (%d)",
                         qPrintable(base), group.GetErrorCode());
}

struct SLayerDriving
{
    double distance = 0.0;
    double joinedDistance = 0.0; // strips that carry on from the one before
    double joinedTime = 0.0;
    double freshDistance = 0.0;  // strips that start afresh
};

} // namespace

bool CollectVisitCoverage(const QString& eventFolder, const QDateTime& opened, SVisitRepair& repair)
{
    repair = SVisitRepair();
    const QDir dir(eventFolder);
    SLayerDriving best;
    double bestSpan = 0.0; // s between the visit's opening and the layer's last strip
    const CCoverageHistory::SOpenVisit open = OpenVisitOf(eventFolder, opened);
    for (int layer = 0; layer < kLayers; ++layer) {
        const QString path = dir.filePath(CoverageFileName(layer));
        if (!QFileInfo::exists(path))
            continue;
        const QString base = path.left(path.length() - 4);
        if (QFileInfo::exists(base + ".dbf"))
            PairShapesWithRows(base, opened, open.m_LastFix);
        CShapeFileReader reader(path);
        if (!reader.IsHeaderRead())
            continue;
        CDbfFile table;
        if (!table.Open(base + ".dbf", CDbfFile::eRead))
            continue;
        const int dateColumn = table.GetFieldIndex("DateClosed");
        const int timeColumn = table.GetFieldIndex("TimeClosed");
        const int rateColumn = table.GetFieldIndex("AppldRate");
        const int materialColumn = table.GetFieldIndex("MaterialID");
        const int heightColumn = table.GetFieldIndex("Height");
        if (dateColumn < 0 || timeColumn < 0) {
            table.Close(true);
            continue;
        }
        int count = reader.GetRecordCount();
        if (count < 0)
            count = reader.CountRecordsInFile();
        SLayerDriving driving;
        // The strips a layer closes together (one per zone) are one step of
        // the driving; where the last step's strips ended (degrees).
        bool havePrevious = false;
        QDateTime previousClose;
        std::vector<std::pair<double, double>> previousEnds;
        std::vector<std::pair<double, double>> stepEnds;
        QDateTime lastClose;
        for (int r = 0; r < count; ++r) {
            SStrip strip;
            double height = 0.0;
            if (heightColumn >= 0 && table.ReadRecord(r)) {
                table.GetDouble(heightColumn, height, 0.0);
                if (!std::isfinite(height) || std::fabs(height) > kHighest)
                    height = 0.0;
            }
            bool readable = false;
            const bool good = ReadStrip(reader, height, strip, readable);
            if (!readable && !reader.SkipRecord())
                break;
            if (!good || !table.ReadRecord(r))
                continue;
            QDate date;
            QDateTime time;
            if (!table.GetDate(dateColumn, date) || !table.GetTime(timeColumn, time) || !date.isValid())
                continue;
            strip.closed = QDateTime(date, time.time());
            if (strip.closed < opened)
                continue;
            if (rateColumn >= 0) {
                table.GetDouble(rateColumn, strip.rate, 0.0);
                if (!(strip.rate < 1e300))
                    strip.rate = 0.0;
            }
            if (materialColumn >= 0)
                table.GetInt(materialColumn, strip.materialId, -1);
            const double area = strip.polygon.GetArea();
            if (!(area > 0.0) || !std::isfinite(area))
                continue;
            ++repair.m_strips;
            if (layer == 0) {
                repair.m_area += area;
                repair.m_quantity += area * strip.rate / 10000.0;
            }
            repair.m_areaByMaterial[{strip.materialId, layer}] += area;
            if (!repair.m_lastClose.isValid() || strip.closed > repair.m_lastClose)
                repair.m_lastClose = strip.closed;
            if (!repair.m_firstClose.isValid() || strip.closed < repair.m_firstClose)
                repair.m_firstClose = strip.closed;
            lastClose = strip.closed;

            auto joins = [&strip](const std::vector<std::pair<double, double>>& ends) {
                for (const auto& end : ends) {
                    if (Metres(end.first, end.second, strip.startX, strip.startY) <= kJoinGap)
                        return true;
                }
                return false;
            };
            const bool sameStep = havePrevious && strip.closed == previousClose && !joins(stepEnds);
            if (!sameStep) {
                // A zone beside the step's first strip adds no driving.
                if (havePrevious) {
                    previousEnds.swap(stepEnds);
                    stepEnds.clear();
                }
                const double interval = havePrevious ? static_cast<double>(previousClose.msecsTo(strip.closed)) / 1000.0 : -1.0;
                driving.distance += strip.length;
                if (joins(previousEnds) && interval >= 0.0) {
                    driving.joinedDistance += strip.length;
                    driving.joinedTime += interval;
                } else {
                    driving.freshDistance += strip.length;
                }
            }
            stepEnds.emplace_back(strip.endX, strip.endY);
            previousClose = strip.closed;
            havePrevious = true;
        }
        table.Close(true);
        if (driving.distance > best.distance) {
            best = driving;
            bestSpan = lastClose.isValid() ? static_cast<double>(opened.msecsTo(lastClose)) / 1000.0 : 0.0;
        }
    }
    if (repair.m_strips == 0)
        return false;
    repair.m_distance = best.distance;
    double speed = best.joinedTime > 0.0 ? best.joinedDistance / best.joinedTime : 0.0;
    if (!(speed > 0.0) && bestSpan > 0.0)
        speed = best.distance / bestSpan;
    repair.m_time = best.joinedTime + (speed > 0.0 ? best.freshDistance / speed : 0.0);

    // The visit logged no longer than LOGGING was on (the closings are
    // whole seconds, never later than the real ones).
    if (open.m_LoggingOn.isValid()) {
        repair.m_loggingOn = open.m_LoggingOn;
        repair.m_loggedBefore = open.m_LoggedBefore;
        const double since = std::max(0.0, static_cast<double>(open.m_LoggingOn.msecsTo(repair.m_lastClose)) / 1000.0);
        repair.m_time = std::min(repair.m_time, open.m_LoggedBefore + since);
        // The time logged at the last write of the coverage, to the tenth
        // of a second, is the larger sound figure: it is taken when it fits
        // in the time LOGGING was on until its fix (with a fix's interval
        // of room) and that fix is no later than the strips on the card
        // allow (the last one closed then, or one write before).
        if (open.m_LoggedSoFar >= 0.0 && open.m_LastFix.isValid() && open.m_LastFix >= open.m_LoggingOn) {
            const double bound = open.m_LoggedBefore + static_cast<double>(open.m_LoggingOn.msecsTo(open.m_LastFix)) / 1000.0 + kFixRoom;
            const bool onTheCard = static_cast<double>(open.m_LastFix.msecsTo(repair.m_lastClose)) > -kWriteRoom * 1000.0;
            if (open.m_LoggedSoFar <= bound && onTheCard) {
                repair.m_time = std::max(repair.m_time, open.m_LoggedSoFar);
                repair.m_lastFix = open.m_LastFix;
            } else {
                CProgramLog::Log(eLogWarning, "Visit repair: the coverage history's logged time %.1f s at %s does not "
                                              "fit the visit; the strips' times are taken",
                                 open.m_LoggedSoFar, qPrintable(open.m_LastFix.toString(Qt::ISODateWithMs)));
            }
        }
    }
    return true;
}

bool AddVisitSession(const QString& eventFolder, const SVisitRepair& repair)
{
    CCoverageHistory history;
    LoadHistory(eventFolder, history);
    // The material type of a material as an earlier session recorded it.
    std::map<int, int> types;
    for (const CCoverageHistory::Period& period : history.GetPeriods()) {
        for (const SCoverageHistoryEntry& entry : period)
            types[entry.m_MaterialId] = entry.m_MaterialType;
    }
    // The session the visit kept open takes its areas again; its start is
    // the moment LOGGING went on.
    const bool resumed = repair.m_loggingOn.isValid() && history.ResumeOpenVisit();
    bool any = false;
    for (const auto& item : repair.m_areaByMaterial) {
        if (!(item.second > 0.0))
            continue;
        const int id = item.first.first;
        const auto type = types.find(id);
        history.AddArea(type != types.end() ? type->second : CSectionLayout::kDefaultMaterialType, id, item.second);
        any = true;
    }
    if (!any && !resumed)
        return true;
    if (!resumed)
        history.NotePeriodStart(repair.m_firstClose);
    history.NotePeriodEnd(repair.m_lastFix.isValid() && repair.m_lastFix > repair.m_lastClose ? repair.m_lastFix
                                                                                                : repair.m_lastClose);
    return history.Save();
}
