#include "core/Field/FeatureSet.h"

#include "core/Field/FeatureDictionary.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Field/Files/ShapeFileReader.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/ProgramLog.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <memory>

const double CFeatureSet::kNearFieldDistance = 50000.0;

namespace {

const char* const kVersionText = "5.20";
const double kNull = 1e308;

std::mutex g_queryLock;
CFeatureSet::KeepLoadingQuery g_keepLoading;

QByteArray Local(const QString& text)
{
    return text.toLocal8Bit();
}

// Longitude/latitude of every point that has them; false when one has not.
bool ToShapePoints(const std::vector<CPosition>& points, C2DPositionVector& out)
{
    out.clear();
    out.reserve(points.size());
    for (const CPosition& point : points) {
        CPosition p = point;
        LLAPoint lla = p.GetLLA();
        // A local position without its geodetic form gets it from the plane.
        if (!(std::fabs(lla.latitude) <= 90.0 && std::fabs(lla.longitude) <= 180.0) && p.UpdateLLA())
            lla = p.GetLLA();
        if (p.IsNull() || !std::isfinite(lla.latitude) || !std::isfinite(lla.longitude) ||
            std::fabs(lla.latitude) > 90.0 || std::fabs(lla.longitude) > 180.0)
            return false;
        out.push_back(C2DPosition(lla.longitude, lla.latitude));
    }
    return !out.empty();
}

// A position from a shape's point: latitude Y, longitude X. Made local only
// while the plane has an origin: a loaded feature must never become the
// origin of the plane.
CPosition ShapePosition(const C2DPosition& point, double altitude)
{
    CPosition position;
    if (std::fabs(point.GetX()) <= 180.0 && std::fabs(point.GetY()) <= 90.0 && std::fabs(altitude) <= 50000.0)
        position.SetLLA(point.GetY(), point.GetX(), altitude, FPL_ltp_origin_is_set());
    return position;
}

} // namespace

// ---------------------------------------------------------------------------
// Common part

CFeatureSet::CFeatureSet(CField* field) : m_pField(field) {}

CFeatureSet::~CFeatureSet()
{
    DeleteAll();
}

std::recursive_mutex& CFeatureSet::FeatureMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

void CFeatureSet::SetKeepLoadingQuery(KeepLoadingQuery query)
{
    std::lock_guard<std::mutex> lock(g_queryLock);
    g_keepLoading = std::move(query);
}

bool CFeatureSet::KeepLoading() const
{
    KeepLoadingQuery query;
    {
        std::lock_guard<std::mutex> lock(g_queryLock);
        query = g_keepLoading;
    }
    if (query && !query())
        return false;
    return m_pField && m_pField->IsFieldOpen();
}

void CFeatureSet::AddFeature(CFeature* feature)
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    m_FeatureSet.push_back(feature);
}

bool CFeatureSet::Load(const QString&)
{
    return false;
}

int CFeatureSet::GetNumFeatures() const
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    return static_cast<int>(m_FeatureSet.size());
}

CFeature* CFeatureSet::GetFeature(int i) const
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    if (i < 0 || i >= static_cast<int>(m_FeatureSet.size()))
        return nullptr;
    return m_FeatureSet[static_cast<std::size_t>(i)];
}

bool CFeatureSet::RemoveFeature(int i)
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    if (m_FeatureSet.empty()) {
        PelvanAssertFailed("m_FeatureSet.size() > 0", __FILE__, __LINE__);
        return false;
    }
    if (i < 0 || i >= static_cast<int>(m_FeatureSet.size()))
        return false;
    CFeature* feature = m_FeatureSet[static_cast<std::size_t>(i)];
    m_FeatureSet.erase(m_FeatureSet.begin() + i);
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), feature), m_pending.end());
    return true;
}

CFeature* CFeatureSet::FindNextFeature(int start, int id, int* index) const
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    const int count = static_cast<int>(m_FeatureSet.size());
    for (int i = std::max(start, 0); i < count; ++i) {
        CFeature* f = m_FeatureSet[static_cast<std::size_t>(i)];
        if (f && f->GetIdOrUnset() == id) {
            if (index)
                *index = i;
            return f;
        }
    }
    return nullptr;
}

CFeature* CFeatureSet::FindPreviousFeature(int start, int id, int* index) const
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    const int count = static_cast<int>(m_FeatureSet.size());
    if (start >= count)
        return nullptr;
    for (int i = start; i >= 0; --i) {
        CFeature* f = m_FeatureSet[static_cast<std::size_t>(i)];
        if (f && f->GetIdOrUnset() == id) {
            if (index)
                *index = i;
            return f;
        }
    }
    return nullptr;
}

int CFeatureSet::IndexOf(const CFeature* feature) const
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    const auto it = std::find(m_FeatureSet.begin(), m_FeatureSet.end(), feature);
    return it == m_FeatureSet.end() ? -1 : static_cast<int>(it - m_FeatureSet.begin());
}

int CFeatureSet::CountFeatures(int id) const
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    int n = 0;
    for (const CFeature* f : m_FeatureSet) {
        if (f && f->GetIdOrUnset() == id)
            ++n;
    }
    return n;
}

void CFeatureSet::DeleteAll()
{
    std::vector<CFeature*> features;
    {
        std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
        features.swap(m_FeatureSet);
        m_pending.clear();
    }
    for (CFeature* f : features)
        delete f;
}

int CFeatureSet::GetPendingCount() const
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    return static_cast<int>(m_pending.size());
}

void CFeatureSet::NoteWriteResult(CFeature* feature, bool written)
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    if (std::find(m_FeatureSet.begin(), m_FeatureSet.end(), feature) == m_FeatureSet.end())
        return; // taken out of the set (or the set emptied) meanwhile
    feature->SetSaved(written);
    const auto it = std::find(m_pending.begin(), m_pending.end(), feature);
    if (written && it != m_pending.end())
        m_pending.erase(it);
    else if (!written && it == m_pending.end())
        m_pending.push_back(feature);
}

std::vector<CFeature*> CFeatureSet::TakePending()
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    std::vector<CFeature*> pending;
    pending.swap(m_pending);
    return pending;
}

bool CFeatureSet::RetryPendingWrites()
{
    bool result = true;
    for (CFeature* feature : TakePending()) {
        if (!WriteFeature(feature))
            result = false;
    }
    return result;
}

bool CFeatureSet::WriteFeature(CFeature*)
{
    return false;
}

QString CFeatureSet::GroupPath(const QString& name) const
{
    if (!m_pField)
        return QString();
    const QString folder = m_pField->GetFieldPath();
    if (folder.isEmpty())
        return QString();
    return folder + "/" + name;
}

void CFeatureSet::MoveUpOneFolder(QString& path, const QString& name, const QString& extension)
{
    const int last = path.lastIndexOf('/');
    const int previous = last > 0 ? path.lastIndexOf('/', last - 1) : -1;
    if (previous < 0) {
        // No folder above: nothing left to load from.
        path.clear();
        return;
    }
    path = path.left(previous + 1) + name + extension;
}

bool CFeatureSet::IsNearField(const CPosition& position, const CPosition& origin, bool hasOrigin) const
{
    if (!FPL_ltp_origin_is_set() || !hasOrigin || origin.IsNull() || position.IsNull())
        return false;
    return origin.DistanceTo(position) < kNearFieldDistance;
}

void CFeatureSet::AdoptFieldOrigin(const CFeature* feature)
{
    if (!m_pField)
        return;
    CPosition first;
    {
        std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
        if (std::find(m_FeatureSet.begin(), m_FeatureSet.end(), feature) == m_FeatureSet.end() ||
            feature->GetNumPoints() == 0)
            return;
        first = feature->GetPoint(0);
    }
    CPosition origin;
    if (!m_pField->GetFieldOrigin(origin))
        m_pField->SetFieldOrigin(first);
}

bool CFeatureSet::CopyFeature(const CFeature* feature, SFeatureCopy& copy) const
{
    std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
    if (!feature || std::find(m_FeatureSet.begin(), m_FeatureSet.end(), feature) == m_FeatureSet.end())
        return false;
    copy.m_id = feature->GetId();
    copy.m_bSaved = feature->IsSaved();
    copy.m_points = feature->GetPoints();
    if (const CPointFeature* point = dynamic_cast<const CPointFeature*>(feature))
        copy.m_visible = point->IsVisible();
    return true;
}

bool CFeatureSet::WriteFeatureShape(const SFeatureCopy& feature, CShapeFileGroup* group)
{
    if (!group) {
        PelvanAssertFailed("m_pShapeFileGroup", __FILE__, __LINE__);
        return false;
    }
    C2DPositionVector shape;
    bool result = ToShapePoints(feature.m_points, shape);
    if (!result)
        CProgramLog::Log(eLogError, "Feature %d has a point without latitude and longitude: not stored", feature.m_id);
    else if (group->GetShapeType() == eShapePoint)
        result = group->WriteShape(&shape[0], false, nullptr);
    else
        result = group->WriteShape(&shape, false, nullptr);
    return result;
}

bool CFeatureSet::OpenFeatureGroup(const char* kind, CShapeFileGroup& group) const
{
    const QString base = GroupPath(kind);
    if (!base.isEmpty() && group.Open(base, CShapeFileGroup::eRead | CShapeFileGroup::eWrite))
        return true;
    CProgramLog::Log(eLogError, "OPEN %s SHAPEFILE GROUP %s Error (%d)", kind, Local(group.GetErrorText()).constData(),
                     group.GetErrorCode());
    return false;
}

bool CFeatureSet::WritePolyFeature(CFeature* feature, const char* kind, int shapeType, CFeatureDbfFile& table,
                                   const CFeatureDictionary* dictionary,
                                   const std::function<void(const SFeatureCopy&, bool)>& written)
{
    std::lock_guard<std::mutex> writing(m_writeMutex);
    SFeatureCopy copy;
    if (!CopyFeature(feature, copy) || copy.m_bSaved)
        return true;
    CShapeFileGroup group(shapeType, &table);
    if (!OpenFeatureGroup(kind, group)) {
        NoteWriteResult(feature, false);
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    table.ClearRecordBuffer();
    table.SetId(copy.m_id);
    table.SetName(dictionary ? dictionary->GetName(copy.m_id) : QString(""));
    table.SetFeatureDate(now);
    table.SetFeatureTime(now);
    table.SetVersion(kVersionText);
    const bool result = WriteFeatureShape(copy, &group);
    group.Close();
    if (written)
        written(copy, result);
    NoteWriteResult(feature, result);
    if (result)
        AdoptFieldOrigin(feature);
    return result;
}

bool CFeatureSet::LoadFromFieldUp(const QString& name)
{
    QString path = GroupPath(name);
    if (path.isEmpty())
        return false;
    path += ".shp";
    bool any = Load(path);
    for (int i = 0; i < 3; ++i) {
        MoveUpOneFolder(path, name, ".shp");
        if (path.isEmpty())
            break;
        if (Load(path))
            any = true;
    }
    return any;
}

// ---------------------------------------------------------------------------
// Points

CPointFeatureSet::CPointFeatureSet(CField* field) : CFeatureSet(field) {}

CPointFeatureSet::~CPointFeatureSet() = default;

CPointFeature* CPointFeatureSet::CreateFeature()
{
    return new CPointFeature();
}

void CPointFeatureSet::ReadExtraAttributes(CFeature*, CPointFeatureDbfFile*) {}

void CPointFeatureSet::OnFeatureLoaded(CFeature*) {}

void CPointFeatureSet::GetFeatureAttributes(const CFeature* feature, QString& name, double& alarmRadius,
                                            double& warningRadius)
{
    name = QString("");
    alarmRadius = warningRadius = -1.0;
    if (g_pPointDictionary && feature)
        g_pPointDictionary->GetAttributes(feature->GetIdOrUnset(), name, alarmRadius, warningRadius);
}

bool CPointFeatureSet::WriteMostRecentFeature()
{
    CFeature* feature = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
        if (m_FeatureSet.empty())
            return true;
        feature = m_FeatureSet.back();
    }
    if (!feature) {
        PelvanAssertFailed("pMostRecentFeature", __FILE__, __LINE__);
        return true;
    }
    return WriteFeature(feature);
}

bool CPointFeatureSet::WriteFeature(CFeature* feature)
{
    std::lock_guard<std::mutex> writing(m_writeMutex);
    SFeatureCopy copy;
    QString name;
    double alarmRadius = -1.0;
    double warningRadius = -1.0;
    {
        std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
        if (!CopyFeature(feature, copy))
            return true; // no longer in the set: nothing of it to store
        GetFeatureAttributes(feature, name, alarmRadius, warningRadius);
    }
    CPointFeatureDbfFile table;
    CShapeFileGroup group(eShapePoint, &table);
    if (!OpenFeatureGroup("PointFeature", group)) {
        NoteWriteResult(feature, false);
        return false;
    }
    bool result = false;
    if (!copy.m_points.empty()) {
        // one point: the first
        copy.m_points.resize(1);
        const QDateTime now = QDateTime::currentDateTime();
        const LLAPoint lla = copy.m_points[0].GetLLA();
        table.ClearRecordBuffer();
        table.SetId(copy.m_id);
        table.SetName(name);
        table.SetLatitude(lla.latitude);
        table.SetLongitude(lla.longitude);
        table.SetHeight(lla.altitude);
        table.SetFeatureDate(now);
        table.SetFeatureTime(now);
        table.SetAlarmRadius(alarmRadius);
        table.SetWarningRadius(warningRadius);
        table.SetVersion(kVersionText);
        table.SetVisible(copy.m_visible);
        result = WriteFeatureShape(copy, &group);
    }
    group.Close();
    NoteWriteResult(feature, result);
    if (result)
        AdoptFieldOrigin(feature);
    return result;
}

bool CPointFeatureSet::LoadAll()
{
    return LoadFromFieldUp("PointFeature");
}

bool CPointFeatureSet::Load(const QString& path)
{
    CShapeFileReader reader(path);
    bool result = reader.IsHeaderRead();
    CPointFeatureDbfFile table;
    if (!table.Open(path, CDbfFile::eRead))
        return result;
    CPosition origin;
    const bool hasOrigin = m_pField && m_pField->GetFieldOrigin(origin);
    double originAltitude = hasOrigin ? origin.GetLLA().altitude : 0.0;
    if (!(std::fabs(originAltitude) <= 50000.0))
        originAltitude = 0.0;

    result = table.ReadRecord(0);
    const int count = table.GetRecordCount();
    for (int n = 0; n <= count; ++n) {
        if (!KeepLoading()) {
            CProgramLog::Log(eLogTrace, "Bailing out of point feature loading");
            result = false;
            break;
        }
        int id = 0;
        if (!table.GetId(id))
            id = 0;
        double height = kNull;
        if (!table.GetHeight(height))
            height = kNull;
        int visible = 1;
        if (!table.GetVisible(visible))
            visible = 1;
        bool isNull = false;
        C2DPosition point;
        if (!reader.ReadNextPoint(isNull, point)) {
            result = false;
            break;
        }
        if (!isNull) {
            CPointFeature* feature = CreateFeature();
            feature->SetId(id);
            feature->SetHeight(height);
            feature->SetVisible(visible);
            ReadExtraAttributes(feature, &table);
            // A blank height places the point at the origin's height.
            const CPosition position = ShapePosition(point, height == kNull ? originAltitude : height);
            feature->AddPoint(position);
            if (IsNearField(position, origin, hasOrigin)) {
                AddFeature(feature);
                OnFeatureLoaded(feature);
            } else {
                delete feature;
            }
        }
        result = table.ReadRecord(n + 1);
        if (!result && table.GetLastError() == CDbfFile::eReadPastEnd) {
            result = true;
            break;
        }
    }
    table.Close();
    return result;
}

// ---------------------------------------------------------------------------
// Lines and areas: what their loaders share

namespace {

// One poly shape of a reader, owned while it is looked at.
struct SPolyShape
{
    bool ok = false;
    bool isNull = true;
    std::unique_ptr<C2DPositionVector> points;
    std::unique_ptr<int[]> parts;
    int pointCount = 0;
};

SPolyShape ReadPolyShape(CShapeFileReader& reader)
{
    SPolyShape shape;
    C2DPositionVector* points = nullptr;
    int* parts = nullptr;
    int partCount = 0;
    shape.ok = reader.ReadNextPolyShape(shape.isNull, points, shape.pointCount, parts, partCount);
    shape.points.reset(points);
    shape.parts.reset(parts);
    if (shape.points && shape.pointCount > static_cast<int>(shape.points->size()))
        shape.pointCount = static_cast<int>(shape.points->size());
    if (!shape.points)
        shape.pointCount = 0;
    return shape;
}

double LineAltitude(CField* field)
{
    if (!field)
        return 0.0;
    const double altitude = field->GetFieldInfo().m_origin.GetLLA().altitude;
    return std::fabs(altitude) <= 50000.0 ? altitude : 0.0;
}

void AddToFeatureAreaTotal(CField* field, const std::vector<CPosition>& points)
{
    if (!field)
        return;
    double area = 0.0;
    double perimeter = 0.0;
    ComputeAreaAndPerimeter(points, area, perimeter);
    field->SetFeatureAreaTotal(field->GetFeatureAreaTotal() + area);
}

// Where the loaded features of a field must lie, and at what height their
// points go.
struct SLoadFrame
{
    CPosition origin;
    bool hasOrigin = false;
    double altitude = 0.0;
};

// The frame of the line and area loaders: reads the group's records one by
// one and hands each shape that is not null, with its id, to take. Stops
// when keepLoading says so (logging "Bailing out of <what> loading"); false
// when the shapes cannot be read, or loading was stopped.
template <class Take>
bool LoadPolyRecords(const QString& path, CFeatureDbfFile& table, CField* field, const char* what,
                     const std::function<bool()>& keepLoading, Take take)
{
    CShapeFileReader reader(path);
    bool result = reader.IsHeaderRead();
    if (!table.Open(path, CDbfFile::eRead))
        return result;
    SLoadFrame frame;
    frame.hasOrigin = field && field->GetFieldOrigin(frame.origin);
    frame.altitude = LineAltitude(field);

    result = table.ReadRecord(0);
    const int count = table.GetRecordCount();
    for (int n = 0; n <= count; ++n) {
        if (!keepLoading()) {
            CProgramLog::Log(eLogTrace, "Bailing out of %s loading", what);
            result = false;
            break;
        }
        int id = 0;
        if (!table.GetId(id))
            id = 0;
        SPolyShape shape = ReadPolyShape(reader);
        if (!shape.ok || reader.HasError()) {
            table.Close();
            return false;
        }
        if (!shape.isNull)
            take(id, shape, frame);
        result = table.ReadRecord(n + 1);
        if (!result && table.GetLastError() == CDbfFile::eReadPastEnd) {
            result = true;
            break;
        }
    }
    table.Close();
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// Lines

CLineFeatureSet::CLineFeatureSet(CField* field) : CFeatureSet(field) {}

CLineFeatureSet::~CLineFeatureSet() = default;

bool CLineFeatureSet::WriteMostRecentFeature()
{
    CFeature* feature = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
        if (m_FeatureSet.empty())
            return true;
        feature = m_FeatureSet.back();
        if (!feature)
            return true;
        const int id = feature->GetIdOrUnset();
        if (id == kSectionLineFeatureId || id == kHingeLineFeatureId || feature->GetNumPoints() <= 1 ||
            feature->IsSaved())
            return true;
    }
    return WriteFeature(feature);
}

bool CLineFeatureSet::WriteFeature(CFeature* feature)
{
    CLineFeatureDbfFile table;
    return WritePolyFeature(feature, "LineFeature", eShapePolyLine, table, g_pLineDictionary, nullptr);
}

bool CLineFeatureSet::LoadAll()
{
    return LoadFromFieldUp("LineFeature");
}

bool CLineFeatureSet::Load(const QString& path)
{
    CLineFeatureDbfFile table;
    return LoadPolyRecords(path, table, m_pField, "line feature", [this] { return KeepLoading(); },
                           [&](int id, const SPolyShape& shape, const SLoadFrame& frame) {
        if (shape.pointCount <= 0)
            return;
        std::unique_ptr<CLineFeature> feature(new CLineFeature());
        feature->SetId(id);
        feature->ReservePoints(shape.pointCount);
        bool valid = true;
        for (int i = 0; i < shape.pointCount && valid; ++i) {
            feature->AddPoint(ShapePosition((*shape.points)[static_cast<std::size_t>(i)], frame.altitude));
            valid = !feature->GetPoints().back().IsNull();
        }
        if (!valid)
            CProgramLog::Log(eLogWarning, "Line feature %d of %s has a point off the earth: not loaded", id,
                             Local(path).constData());
        else if (IsNearField(feature->GetPoints().back(), frame.origin, frame.hasOrigin) && feature->GetNumPoints() > 1) {
            feature->SetSaved(true);
            AddFeature(feature.release());
        }
    });
}

// ---------------------------------------------------------------------------
// Areas

CAreaFeatureSet::CAreaFeatureSet(CField* field) : CFeatureSet(field) {}

CAreaFeatureSet::~CAreaFeatureSet() = default;

bool CAreaFeatureSet::WriteMostRecentFeature()
{
    CFeature* feature = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
        if (m_FeatureSet.empty())
            return true;
        feature = m_FeatureSet.back();
        if (!feature) {
            PelvanAssertFailed("pMostRecentFeature", __FILE__, __LINE__);
            return true;
        }
        if (feature->GetNumPoints() <= 1 || feature->IsSaved())
            return true;
    }
    return WriteFeature(feature);
}

bool CAreaFeatureSet::WriteFeature(CFeature* feature)
{
    CAreaFeatureDbfFile table;
    return WritePolyFeature(feature, "AreaFeature", eShapePolygon, table, g_pAreaDictionary,
                            [this, feature](const SFeatureCopy& copy, bool stored) {
        if (stored && g_pAreaDictionary && g_pAreaDictionary->IsNonProductiveArea(copy.m_id))
            AddToFeatureAreaTotal(m_pField, copy.m_points);
        std::lock_guard<std::recursive_mutex> lock(FeatureMutex());
        if (IndexOf(feature) >= 0)
            static_cast<CAreaFeature*>(feature)->UpdateExtent();
    });
}

bool CAreaFeatureSet::LoadAll()
{
    return LoadFromFieldUp("AreaFeature");
}

bool CAreaFeatureSet::Load(const QString& path)
{
    CAreaFeatureDbfFile table;
    return LoadPolyRecords(path, table, m_pField, "area feature", [this] { return KeepLoading(); },
                           [&](int id, const SPolyShape& shape, const SLoadFrame& frame) {
        if (shape.pointCount <= 2)
            return;
        std::unique_ptr<CAreaFeature> feature(new CAreaFeature());
        feature->SetId(id);
        // The outline thinned: a point goes while the triangles it
        // would add stay below 1 m² together.
        ENUPoint anchor{};
        ENUPoint previous{};
        double doubledArea = 0.0;
        bool valid = true;
        for (int i = 0; i < shape.pointCount && valid; ++i) {
            const CPosition position =
                ShapePosition((*shape.points)[static_cast<std::size_t>(i)], frame.altitude);
            valid = !position.IsNull();
            const ENUPoint c = position.GetENU();
            if (i < 2) {
                feature->AddPoint(position);
                anchor = previous;
            } else {
                doubledArea += std::fabs((anchor.east - previous.east) * (c.north - previous.north) -
                                         (c.east - previous.east) * (anchor.north - previous.north));
                if (doubledArea < 1.0) {
                    feature->ReplaceLastPoint(position);
                } else {
                    doubledArea = 0.0;
                    feature->AddPoint(position);
                    anchor = previous;
                }
            }
            previous = c;
        }
        if (!valid)
            CProgramLog::Log(eLogWarning, "Area feature %d of %s has a point off the earth: not loaded", id,
                             Local(path).constData());
        else if (IsNearField(feature->GetPoints().back(), frame.origin, frame.hasOrigin)) {
            const int thinned = feature->GetNumPoints();
            const CPosition first = feature->GetPoint(0);
            if (!first.IsNear(feature->GetPoints().back(), 0.05))
                feature->AddPoint(first);
            if (feature->IsNonProductiveArea())
                AddToFeatureAreaTotal(m_pField, feature->GetPoints());
            feature->UpdateExtent();
            feature->SetSaved(true);
            AddFeature(feature.release());
            CProgramLog::Log(eLogInfo, "Loaded Area Feature with %d points", thinned);
        }
    });
}
