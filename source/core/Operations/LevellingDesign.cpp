/*
 * Keeps a levelling site's state: its origin, surveyed points, design, plane and map images,
 * behind one recursive lock. Incoming positions are shifted by m_siteOffset into site coordinates
 * before they enter the mesh, and shifted back on the way out. That offset depends on the origin,
 * the transform and the current local tangent plane, so methods that need it call
 * UpdateSiteOffsetLocked first. Recording may be put on hold, which queues points for a later
 * replay. Methods ending in Locked expect the caller to hold m_Lock.
 */
#include "core/Operations/LevellingDesign.h"

#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLConstants.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <algorithm>

namespace {

// The thinning threshold (square metres of cross product) by density.
double ThinningThreshold(int density)
{
    // A lower threshold keeps more points: density 2 keeps the most, and values other than 1 and 2
    // thin the hardest.
    switch (density) {
    case 1:
        return 5.0;
    case 2:
        return 1.0;
    default:
        return 10.0;
    }
}

bool ForceReBench()
{
    // Without preferences the answer is true, so the system starts as not benched.
    return g_pPreferences ? static_cast<bool>(g_pPreferences->m_forceReBench.Get()) : true;
}

CPoint3D RelativeTransform()
{
    if (!g_pPreferences || !g_pPreferences->m_enableRelativePositions.Get())
        return CPoint3D();
    return CPoint3D(g_pPreferences->m_relativeOffsetX.Get(), g_pPreferences->m_relativeOffsetY.Get(),
                    g_pPreferences->m_relativeHeight.Get());
}

int SurveyPointDensity()
{
    return g_pPreferences ? static_cast<int>(g_pPreferences->m_surveyPointDensity.Get()) : 0;
}

} // namespace

CGradeonSystem::CGradeonSystem()
    : m_benched(!ForceReBench()), m_masterBenchmark(eMASTER_BENCHMARK, 0.0, 0.0, 0.0, 0),
      m_transform(RelativeTransform()), m_surveyPointDensity(SurveyPointDensity()), m_Low(1e308), m_High(1e308)
{
    m_origin.SetLLAHeld(true);
    m_origin.SetENU(0.0, 0.0, 0.0);
    // The master benchmark is a member of this object while other points are allocated with new,
    // so code that deletes or lists points has to treat it apart.
    m_surveyMesh.AddPoint(&m_masterBenchmark);
}

CGradeonSystem::CGradeonSystem(const QFileInfo& siteFile, const QString& eventFolder) : CGradeonSystem()
{
    m_siteFile = siteFile;
    m_eventFolder = eventFolder;
    // Runs last, once the delegated constructor has set the defaults and the file and folder are
    // known.
    Load();
}

CGradeonSystem::~CGradeonSystem()
{
    // A save in the background owns its copy, but the field's close and a
    // reopen expect the files written.
    WaitForSave();
}

void CGradeonSystem::SetDesign(std::shared_ptr<const CLevellingDesign> design, double low, double high)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_pDesign = std::move(design);
    // Tests the member because the parameter is empty after the move. Without a design both limits
    // read 1e308.
    m_Low = m_pDesign ? low : 1e308;
    m_High = m_pDesign ? high : 1e308;
}

std::shared_ptr<const CLevellingDesign> CGradeonSystem::GetDesignImage() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // The shared pointer keeps this design alive for the caller even if SetDesign replaces it
    // meanwhile.
    return m_pDesign;
}

void CGradeonSystem::GetDesignHeightRange(double& low, double& high) const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    low = m_Low;
    high = m_High;
}

bool CGradeonSystem::HasOrigin() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_hasOrigin;
}

CPosition CGradeonSystem::GetOrigin() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    UpdateSiteOffsetLocked();
    return m_origin;
}

void CGradeonSystem::SetOrigin(const CPosition& origin)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    SetOriginLocked(origin);
    // Mesh points are stored relative to the old origin, so they are dropped together with it.
    m_surveyMesh.Clear();
    SurveyChangedLocked();
}

void CGradeonSystem::SetOriginLocked(const CPosition& origin)
{
    m_origin = origin;
    m_hasOrigin = true;
    // The position's own local triple belongs to the current plane.
    m_offsetPlane = FPL_ltp_plane_version();
    // With m_offsetPlane already current, this call takes the origin's local triple as given and
    // does not project it again.
    RecomputeSiteOffsetLocked();
}

void CGradeonSystem::RecomputeSiteOffsetLocked() const
{
    const unsigned plane = FPL_ltp_plane_version();
    // After the plane moved, the origin's geodetic form (when it has one) is
    // what stays put: its local triple is taken again from the new plane.
    const LLAPoint lla = m_origin.GetLLA();
    if (m_hasOrigin && plane != m_offsetPlane && FPL_ltp_origin_is_set() &&
        IsValidLLA(lla.latitude, lla.longitude, lla.altitude))
        m_origin.SetLLA(lla, true);
    m_offsetPlane = plane;
    const ENUPoint enu = m_origin.GetENU();
    // The offset makes the origin land on the transform. A transform of (100, 200, 10) and an
    // origin at (30, 50, 2) give (70, 150, 8), and 30 + 70 is 100 again. An origin with a null
    // east leaves the previous offset in place.
    if (m_hasOrigin && enu.east != kFPLNullDouble)
        m_siteOffset.Set(m_transform.x - enu.east, m_transform.y - enu.north, m_transform.z - enu.up);
    m_masterBenchmark.Set(m_transform.x, m_transform.y, m_transform.z);
    // Outdates the cached snapshot, which carries the offset and the master benchmark.
    ++m_surveyVersion;
}

void CGradeonSystem::UpdateSiteOffsetLocked() const
{
    // Checked on use, since nothing here is told when the plane moves; the recomputation runs only
    // after its version has changed.
    if (m_hasOrigin && m_offsetPlane != FPL_ltp_plane_version())
        RecomputeSiteOffsetLocked();
}

CPoint3D CGradeonSystem::GetTransform() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_transform;
}

void CGradeonSystem::SetTransform(const CPoint3D& transform)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_transform = transform;
    // The offset and the master benchmark follow the new transform, while points already in the
    // mesh keep their site coordinates.
    RecomputeSiteOffsetLocked();
}

void CGradeonSystem::SetTransform(const ENUPoint& transform)
{
    SetTransform(CPoint3D(transform.east, transform.north, transform.up));
}

CPoint3D CGradeonSystem::GetSiteOffset() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    UpdateSiteOffsetLocked();
    return m_siteOffset;
}

CPoint3D CGradeonSystem::PositionToSite(const CPosition& position) const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    UpdateSiteOffsetLocked();
    const ENUPoint enu = position.GetENU();
    return CPoint3D(enu.east + m_siteOffset.x, enu.north + m_siteOffset.y, enu.up + m_siteOffset.z);
}

CPosition CGradeonSystem::SiteToPosition(const CPoint3D& site) const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    UpdateSiteOffsetLocked();
    CPosition position;
    // Exact reverse of PositionToSite: the offset added there is subtracted here.
    position.SetENU(site.x - m_siteOffset.x, site.y - m_siteOffset.y, site.z - m_siteOffset.z);
    return position;
}

SPlaneDesign CGradeonSystem::PlaneToLocal(const SPlaneDesign& plane) const
{
    if (!plane.IsSet())
        return plane;
    const ENUPoint local = SiteToPosition(CPoint3D(0.0, 0.0, plane.m_offset)).GetENU();
    SPlaneDesign out = plane;
    const auto narrow = [](double v) { return static_cast<float>(NarrowToFloat(v)); };
    // Moving between the frames is a pure shift, so the slopes stay and only the height at the
    // local origin changes. With a site offset of (70, 150, 8), an x slope of 0.01, no y slope and
    // a plane offset of 10, the local point is (-70, -150, 2) and the result is 2 + 0.7 = 2.7.
    out.m_offset = narrow(local.up) - plane.m_xSlope * narrow(local.east) - plane.m_ySlope * narrow(local.north);
    return out;
}

void CGradeonSystem::HoldSurvey(bool hold)
{
    std::vector<SHeldPoint> held;
    {
        const std::lock_guard<std::recursive_mutex> guard(m_Lock);
        if (hold) {
            ++m_surveyHolds;
            return;
        }
        // Holds nest: only the release that brings the count to zero goes on to the replay, and a
        // release without a hold does nothing.
        if (m_surveyHolds == 0 || --m_surveyHolds > 0)
            return;
        held.swap(m_heldPoints);
    }
    // Replayed in recording order through the normal methods, after the count has reached zero;
    // any earlier they would queue the points again. A hold taken by another thread during the
    // replay sends the remaining points back to the queue.
    for (const SHeldPoint& p : held) {
        switch (p.kind) {
        case eBENCHMARK:
            AddSurveyPoint(p.position);
            break;
        case eSECTION:
            RecordSectionPoint(p.position, p.newLine);
            break;
        case eBOUNDARY:
            RecordBoundaryPoint(p.position);
            break;
        default:
            RecordSurveyPoint(p.position);
            break;
        }
    }
}

bool CGradeonSystem::IsSurveyHeld() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_surveyHolds > 0;
}

bool CGradeonSystem::HoldPointLocked(int kind, const CPosition& position, bool newLine)
{
    // A result of true means the point is queued and the caller must stop before changing
    // anything.
    if (m_surveyHolds == 0)
        return false;
    m_heldPoints.push_back({kind, position, newLine});
    return true;
}

void CGradeonSystem::AddSurveyPoint(const CPosition& position)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (HoldPointLocked(eBENCHMARK, position, false))
        return;
    if (!m_hasOrigin) {
        // The first point becomes the origin and adds no benchmark of its own. SetOrigin takes
        // m_Lock again, which works because the mutex is recursive.
        SetOrigin(position);
        return;
    }
    const CPoint3D site = PositionToSite(position);
    // Benchmarks bypass the thinning, and their number is never below 1.
    m_surveyMesh.AddPoint(new CBenchmark(std::max(1, m_surveyMesh.GetNumBenchmarks()), site.x, site.y, site.z));
    SurveyChangedLocked();
}

void CGradeonSystem::RecordSectionPoint(const CPosition& position, bool newLine)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (HoldPointLocked(eSECTION, position, newLine))
        return;
    // Counted after the hold check, so a held point advances the line once, at its replay. It
    // counts even if the point is then thinned away.
    if (newLine)
        ++m_sectionLineIndex;
    const CPoint3D site = PositionToSite(position);
    if (!ThinIntoLast(site))
        m_surveyMesh.AddPoint(new CSectionPoint(std::max(0, m_sectionLineIndex), site.x, site.y, site.z));
}

void CGradeonSystem::RecordBoundaryPoint(const CPosition& position)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (HoldPointLocked(eBOUNDARY, position, false))
        return;
    const CPoint3D site = PositionToSite(position);
    if (!ThinIntoLast(site))
        m_surveyMesh.AddPoint(new CSurveyPoint(eBOUNDARY, site.x, site.y, site.z));
}

void CGradeonSystem::RecordSurveyPoint(const CPosition& position)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (HoldPointLocked(eSURVEY, position, false))
        return;
    const CPoint3D site = PositionToSite(position);
    if (!ThinIntoLast(site))
        m_surveyMesh.AddPoint(new CSurveyPoint(eSURVEY, site.x, site.y, site.z));
}

bool CGradeonSystem::ThinIntoLast(const CPoint3D& site)
{
    const std::vector<CSurveyPoint*>& list = m_surveyMesh.GetPointList();
    const std::size_t n = list.size();
    // Called before the outcome is known because both change the survey: the last point moves, or
    // the caller adds a new one.
    SurveyChangedLocked();
    if (n < 3) {
        m_thinningSum = 0.0;
        return false;
    }
    CSurveyPoint* last = list[n - 1];
    const CSurveyPoint* before = list[n - 2];
    const CPoint3D a(before->x - last->x, before->y - last->y, before->z - last->z);
    const CPoint3D b(site.x - last->x, site.y - last->y, site.z - last->z);
    CPoint3D cross;
    a.Cross(b, cross);
    // The cross product's length is twice the area of the triangle formed by the last two points
    // and the new one, so a straight run adds nothing and bends add up. At density 1, points (0,
    // 0) and (10, 0) followed by (20, 0.2) add 2, below 5, and the last point moves. Then (30,
    // 0.8) adds 10, the sum reaches 12, and the point is kept as a new one.
    m_thinningSum += cross.Length();
    // A benchmark (the master included) stays where it was measured.
    if (m_thinningSum < ThinningThreshold(m_surveyPointDensity) && !last->IsBenchmark()) {
        m_surveyMesh.MovePoint(last, site.x, site.y, site.z);
        return true;
    }
    m_thinningSum = 0.0;
    return false;
}

CSurveyPoint* CGradeonSystem::FindBenchmark(const CPosition& position, float radius) const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (!m_hasOrigin)
        return nullptr;
    const CPoint3D site = PositionToSite(position);
    float r2 = radius * radius;
    const auto horizontal = [&site](const CPoint3D& p) {
        const double dx = p.x - site.x;
        const double dy = p.y - site.y;
        return dx * dx + dy * dy;
    };
    // The master is tested first, at m_transform where it is kept, and wins within the radius even
    // if another benchmark is nearer.
    if (horizontal(m_transform) < r2)
        return const_cast<CSurveyPoint*>(&m_masterBenchmark);
    CSurveyPoint* nearest = nullptr;
    for (int i = 0; i < m_surveyMesh.GetNumBenchmarks(); ++i) {
        CSurveyPoint* b = m_surveyMesh.GetBenchmark(i);
        const double d2 = horizontal(*b);
        if (d2 < r2) {
            nearest = b;
            // The search radius shrinks to each match, so the nearest benchmark remains at the
            // end. Heights play no part.
            r2 = static_cast<float>(d2);
        }
    }
    return nearest;
}

void CGradeonSystem::DeleteSurveyPoint(CSurveyPoint* point)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (!point)
        return;
    if (point->getType() == eMASTER_BENCHMARK) {
        // The master object itself stays; losing the origin means that the next AddSurveyPoint
        // sets a new one and clears the mesh.
        m_hasOrigin = false;
    } else {
        m_surveyMesh.RemovePoint(point);
    }
    SurveyChangedLocked();
}

CSurveyPoint* CGradeonSystem::GetBenchmark(int index) const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_surveyMesh.GetBenchmark(index);
}

int CGradeonSystem::GetNumBenchmarks() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_surveyMesh.GetNumBenchmarks();
}

int CGradeonSystem::GetSectionLineIndex() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_sectionLineIndex;
}

void CGradeonSystem::EditSurvey(const std::function<void(CSurveyMesh&)>& edit)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // The callback runs under the lock, so other threads wait for it, while it may itself call
    // this object's methods.
    edit(m_surveyMesh);
    SurveyChangedLocked();
}

std::vector<CPosition> CGradeonSystem::GetSurveyPoints() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    std::vector<CPosition> points;
    points.reserve(m_surveyMesh.GetPointList().size());
    for (const CSurveyPoint* p : m_surveyMesh.GetPointList()) {
        // The master is a reference mark and not a recorded position, so it is left out by its
        // address.
        if (p != &m_masterBenchmark)
            points.push_back(SiteToPosition(*p));
    }
    return points;
}

std::shared_ptr<const SSurveySnapshot> CGradeonSystem::GetSurveySnapshot() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Must come before the version check, as a moved plane raises m_surveyVersion here.
    UpdateSiteOffsetLocked();
    // Callers share one snapshot until the version changes; a rebuild makes a new object and
    // leaves those already handed out untouched.
    if (m_pSnapshot && m_snapshotVersion == m_surveyVersion)
        return m_pSnapshot;
    auto snapshot = std::make_shared<SSurveySnapshot>();
    const std::vector<CSurveyPoint*>& list = m_surveyMesh.GetPointList();
    snapshot->m_points.reserve(list.size());
    for (const CSurveyPoint* p : list) {
        if (p->IsBenchmark())
            snapshot->m_benchmarks.push_back(static_cast<int>(snapshot->m_points.size()));
        snapshot->m_points.push_back({p->x, p->y, p->z, p->getType(), p->GetNumber()});
        if (!snapshot->m_hasExtent) {
            snapshot->m_minX = snapshot->m_maxX = p->x;
            snapshot->m_minY = snapshot->m_maxY = p->y;
            snapshot->m_hasExtent = true;
        } else {
            snapshot->m_minX = std::min(snapshot->m_minX, p->x);
            snapshot->m_maxX = std::max(snapshot->m_maxX, p->x);
            snapshot->m_minY = std::min(snapshot->m_minY, p->y);
            snapshot->m_maxY = std::max(snapshot->m_maxY, p->y);
        }
    }
    snapshot->m_siteOffset = m_siteOffset;
    snapshot->m_hasOrigin = m_hasOrigin;
    m_pSnapshot = std::move(snapshot);
    m_snapshotVersion = m_surveyVersion;
    return m_pSnapshot;
}

bool CGradeonSystem::GetBenchedFlag() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_benched;
}

void CGradeonSystem::SetBenchedFlag(bool benched)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_benched = benched;
}

SPlaneDesign CGradeonSystem::GetPlaneDesign() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_planeDesign;
}

void CGradeonSystem::SetPlaneDesign(const SPlaneDesign& plane)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_planeDesign = plane;
}

void CGradeonSystem::SetHeightImage(const QImage& image)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_heightImage = image;
}

void CGradeonSystem::SetCutFillImage(const QImage& image)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_cutFillImage = image;
}

QImage CGradeonSystem::GetHeightImage() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // QImage shares its pixels until one copy is written to, so returning it under the lock is
    // cheap.
    return m_heightImage;
}

QImage CGradeonSystem::GetCutFillImage() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_cutFillImage;
}

void CGradeonSystem::SelectDesignImage(int which)
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // 1 shows the cut/fill image and 2 the height image; other values become 0, for which
    // GetDesignMapImage returns an empty image.
    m_shownImage = which == 1 || which == 2 ? which : 0;
}

QImage CGradeonSystem::GetDesignMapImage() const
{
    const std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_shownImage == 1)
        return m_cutFillImage;
    if (m_shownImage == 2)
        return m_heightImage;
    return QImage();
}

CGDControllerBase::CGDControllerBase() = default;

CGDControllerBase::~CGDControllerBase() = default;

void CGDControllerBase::SetAutoMode(bool on, int value)
{
    (void)value;
    if (!on) {
        m_bAutoMode.store(false);
        return;
    }
    // Switching on takes effect only when calibrated and with a design loaded; otherwise the mode
    // ends up off, even if it was on before.
    m_bAutoMode.store(m_bCalibrated.load() && m_bDesignLoaded.load());
}
