/*
 * Answers which rate applies at a GPS fix and keeps the polygons and settings needed for it.
 * GetPrescriptionRate takes m_mutex and calls LookupRate, which moves the point ahead by the lead
 * time, climbs from the polygon found last to one that still holds the point, and lets
 * FindRateInTree descend to the innermost match. Where no rate is found, the channel's
 * off-prescription behaviour supplies one. The private lookup helpers take no lock themselves and
 * rely on the caller's. Installed services and the chooser are process-wide, under a lock of their
 * own.
 */
#include "core/Field/Files/PrescriptionStore.h"

#include "core/Bus/GPSFix.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "utilities/AreEqual.h"
#include "utilities/ProgramLog.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>

namespace {

std::mutex g_servicesLock;
SPrescriptionServices g_services;
CPrescriptionStore::Chooser g_chooser;

// Beyond refusing NaN and infinity, the 1e9 limit keeps accepted coordinates well inside the int
// range of the boxes. LookupRate uses it for speed and heading too.
bool FiniteCoordinate(double v)
{
    return std::isfinite(v) && std::fabs(v) <= 1e9;
}

// Whole metres holding the value, clamped to the int range.
int32_t FloorMetres(double v)
{
    return static_cast<int32_t>(std::max(-2147483647.0, std::min(2147483647.0, std::floor(v))));
}

// Together with FloorMetres this rounds a box outwards: a ring from 3.2 to 7.1 gets 3 to 8, so a
// point in the ring cannot fail the box test.
int32_t CeilMetres(double v)
{
    return static_cast<int32_t>(std::max(-2147483647.0, std::min(2147483647.0, std::ceil(v))));
}

double NullAsMinusOne(double v)
{
    return IsNullDouble(v) ? -1.0 : v;
}

} // namespace

void SetPrescriptionServices(const SPrescriptionServices& services)
{
    std::lock_guard<std::mutex> guard(g_servicesLock);
    g_services = services;
}

// Returns a copy, so callbacks are called after the lock is released and a concurrent
// SetPrescriptionServices does not disturb a caller halfway through.
SPrescriptionServices GetPrescriptionServices()
{
    std::lock_guard<std::mutex> guard(g_servicesLock);
    return g_services;
}

void CPrescriptionStore::SetPrescriptionChooser(Chooser chooser)
{
    std::lock_guard<std::mutex> guard(g_servicesLock);
    g_chooser = std::move(chooser);
}

CPrescriptionStore::Chooser CPrescriptionStore::GetChooser()
{
    std::lock_guard<std::mutex> guard(g_servicesLock);
    return g_chooser;
}

// ---------------------------------------------------------------- polygons

float SPrescriptionTraits::Rate(int channel) const
{
    // A missing channel and a null rate both read as 0 here. RateOf reports them as null instead,
    // which the lookup needs to tell "no rate" from a real rate of 0.
    if (channel < 0 || channel >= static_cast<int>(m_Rates.size()))
        return 0.0f;
    const float rate = m_Rates[static_cast<size_t>(channel)];
    return rate == kPrescriptionNullRate ? 0.0f : rate;
}

bool SPrescriptionTraits::Overlaps(int minEast, int minNorth, int maxEast, int maxNorth) const
{
    // Limits are inclusive, so boxes that merely touch overlap: 0 to 10 and 10 to 20 give 10 <=
    // 10.
    return std::max(minEast, static_cast<int>(m_MinEast)) <= std::min(maxEast, static_cast<int>(m_MaxEast)) &&
           std::max(minNorth, static_cast<int>(m_MinNorth)) <= std::min(maxNorth, static_cast<int>(m_MaxNorth));
}

// Vertices with null or unusable coordinates are skipped. If none remains the result is false and
// the box keeps its former values.
bool SPrescriptionTraits::SetBoxFromRing()
{
    if (!m_pPoints)
        return false;
    // Starting from the reversed extremes lets the first usable vertex set all four limits.
    double minE = std::numeric_limits<double>::max();
    double minN = minE;
    double maxE = -minE;
    double maxN = -minE;
    bool any = false;
    for (const ENUPoint& p : *m_pPoints) {
        if (IsNullDouble(p.east) || IsNullDouble(p.north) || !FiniteCoordinate(p.east) || !FiniteCoordinate(p.north))
            continue;
        minE = std::min(minE, p.east);
        maxE = std::max(maxE, p.east);
        minN = std::min(minN, p.north);
        maxN = std::max(maxN, p.north);
        any = true;
    }
    if (!any)
        return false;
    m_MinEast = FloorMetres(minE);
    m_MinNorth = FloorMetres(minN);
    m_MaxEast = CeilMetres(maxE);
    m_MaxNorth = CeilMetres(maxN);
    return true;
}

// ---------------------------------------------------------------- geometry

bool CPrescriptionStore::IsPointInBox(const ENUPoint& p, int minEast, int maxEast, int maxNorth, int minNorth)
{
    return minEast <= p.east && p.east <= maxEast && minNorth <= p.north && p.north <= maxNorth;
}

// Even-odd test: counts the edges crossed by a line running east from the point, and an odd count
// means inside. The ring has to repeat its first vertex at the end.
bool CPrescriptionStore::IsPointInPolygon(const ENUPoint& p, const ENUPointVector& ring)
{
    // Number of edges, since the last vertex repeats the first. Two edges or fewer enclose
    // nothing.
    const int n = static_cast<int>(ring.size()) - 1;
    if (n <= 2)
        return false;
    if (!FPL_PointsNear(&ring.front(), &ring.back(), -1.0))
        return false;
    bool inside = false;
    for (int i = 0; i < n; ++i) {
        const ENUPoint& a = ring[static_cast<size_t>(i)];
        const ENUPoint& b = ring[static_cast<size_t>(i + 1)];
        // Half-open: an edge holds its lower end, not its upper one. A vertex
        // at the point's north with both edges on one side then counts twice
        // or not at all, and one the boundary passes through counts once.
        const bool between = (a.north <= p.north && p.north < b.north) || (b.north <= p.north && p.north < a.north);
        if (!between)
            continue;
        // With both ends east of the point the edge is crossed wherever it runs, so the division
        // below is needed only when the point lies between the ends.
        const bool leftOfA = p.east < a.east;
        const bool leftOfB = p.east < b.east;
        bool crossing = false;
        if (leftOfA && leftOfB) {
            crossing = true;
        } else if (leftOfA != leftOfB && std::fabs(a.north - b.north) > 0.01) {
            // East of the edge at the point's north. For an edge from (10,0) to (20,10) and north
            // 5 that is 15, so a point at east 14 crosses it and one at 16 does not.
            crossing = p.east < (p.north - a.north) * (b.east - a.east) / (b.north - a.north) + a.east;
        }
        if (crossing)
            inside = !inside;
    }
    return inside;
}

// Plain mean of the vertices given, not a centre of area; a closed ring counts its first vertex
// twice. An empty ring yields zeros rather than a division by zero.
ENUPoint CPrescriptionStore::GetRingCentroid(const ENUPointVector& ring)
{
    ENUPoint sum = {0.0, 0.0, 0.0};
    if (ring.empty())
        return sum;
    for (const ENUPoint& p : ring) {
        sum.east += p.east;
        sum.north += p.north;
        sum.up += p.up;
    }
    const double n = static_cast<double>(ring.size());
    return {sum.east / n, sum.north / n, sum.up / n};
}

namespace {

// A point inside a ring found along a horizontal line half way between the
// two lowest distinct vertex norths: the middle of the first stretch of
// that line inside the ring. False when the ring is flat.
bool ScanlineInteriorPoint(const ENUPointVector& ring, ENUPoint& point)
{
    double lowest = std::numeric_limits<double>::max();
    for (const ENUPoint& p : ring)
        lowest = std::min(lowest, p.north);
    // Second lowest distinct north. It keeps its start value if no vertex lies above the lowest,
    // which is how a flat ring shows.
    double next = std::numeric_limits<double>::max();
    for (const ENUPoint& p : ring) {
        if (p.north > lowest)
            next = std::min(next, p.north);
    }
    if (next == std::numeric_limits<double>::max())
        return false;
    // No vertex lies strictly between the two lowest norths, so this line meets edges and never a
    // corner. For a square from 0 to 10 it runs at 5, crosses at east 0 and 10, and gives (5,5).
    const double north = (lowest + next) / 2.0;
    std::vector<double> crossings;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const ENUPoint& a = ring[i];
        const ENUPoint& b = ring[i + 1];
        // The half-open test leaves out level edges, so the division cannot be by zero.
        if ((a.north <= north && north < b.north) || (b.north <= north && north < a.north))
            crossings.push_back(a.east + (north - a.north) * (b.east - a.east) / (b.north - a.north));
    }
    if (crossings.size() < 2)
        return false;
    // Crossings arrive in ring order; after sorting from west to east, the first two bound the
    // first stretch inside.
    std::sort(crossings.begin(), crossings.end());
    point = {(crossings[0] + crossings[1]) / 2.0, north, ring.front().up};
    return true;
}

} // namespace

// Gives Organize a point that represents a ring when it looks for the parent. Cheap midpoints
// between the first vertex and later ones are tried first, and the scan line is used if none falls
// inside.
ENUPoint CPrescriptionStore::GetInteriorPoint(const ENUPointVector& ring)
{
    const int points = static_cast<int>(ring.size());
    // For a closed triangle the vertex mean is always inside, even with the first corner counted
    // twice.
    if (points <= 4)
        return GetRingCentroid(ring);
    // A closed grid cell has 5 points, so the step is 2 and the first try joins opposite corners,
    // giving the cell's centre. With 12 points the step is 5 and vertices 5 and 10 are tried; the
    // loop bound keeps k + step within the ring.
    const int step = std::min(5, points / 2);
    ENUPoint mid = GetRingCentroid(ring);
    for (int k = 0; k < points - step; k += step) {
        const ENUPoint& a = ring[0];
        const ENUPoint& b = ring[static_cast<size_t>(k + step)];
        mid = {(a.east + b.east) / 2.0, (a.north + b.north) / 2.0, a.up};
        if (IsPointInPolygon(mid, ring))
            return mid;
    }
    // No midpoint lies inside (a narrow or hooked ring): a point on the
    // boundary or outside would nest the ring under the wrong parent.
    ENUPoint inside;
    if (ScanlineInteriorPoint(ring, inside) && IsPointInPolygon(inside, ring))
        return inside;
    return mid;
}

// Sums trapezoids between the edges and the east axis; the absolute value makes the result
// independent of the ring's direction. A closed 10 by 10 square sums to 200 and gives area 100 and
// perimeter 40. Rings of fewer than 4 points get 0 for both.
void CPrescriptionStore::RingAreaAndPerimeter(const ENUPointVector& ring, double& area, double& perimeter)
{
    area = 0.0;
    perimeter = 0.0;
    if (ring.size() < 4)
        return;
    double twice = 0.0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const ENUPoint& a = ring[i];
        const ENUPoint& b = ring[i + 1];
        twice += (a.east - b.east) * (a.north + b.north);
        perimeter += std::hypot(b.east - a.east, b.north - a.north);
    }
    area = std::fabs(twice) / 2.0;
}

// ---------------------------------------------------------------- the store

CPrescriptionStore::CPrescriptionStore()
{
    Clear();
    LoadRateSettings();
}

CPrescriptionStore::~CPrescriptionStore()
{
    delete m_pAvailable;
}

// Drops polygons, channel flags and the list of available files; lead time, multipliers and
// off-prescription settings stay as they are.
void CPrescriptionStore::Clear()
{
    {
        QMutexLocker guard(&m_mutex);
        m_SelectedIndex = -1;
        m_Polygons.clear();
        m_TopLevel.clear();
        m_bSearchBoxValid = false;
        m_bImported = false;
        for (bool& has : m_HasPrescription)
            has = false;
    }
    delete m_pAvailable;
    m_pAvailable = nullptr;
}

void CPrescriptionStore::LoadRateSettings()
{
    // These values apply when there are no preferences. The multipliers are then 0, which turns a
    // found rate into 0 until ApplyRateChoice sets others.
    double lead = 1.0;
    double multipliers[kNumChannels] = {0.0, 0.0, 0.0, 0.0};
    int behaviours[kNumChannels] = {1, 1, 1, 1};
    double boomRate = 187080.0;
    double defaultRate = 130.0;
    if (g_pPreferences) {
        lead = g_pPreferences->m_vrControllerLeadTime.Get();
        multipliers[0] = g_pPreferences->m_prescriptionScaleFactor0.Get();
        multipliers[1] = g_pPreferences->m_prescriptionScaleFactor1.Get();
        multipliers[2] = g_pPreferences->m_prescriptionScaleFactor2.Get();
        multipliers[3] = g_pPreferences->m_prescriptionScaleFactor3.Get();
        behaviours[0] = g_pPreferences->m_whenOffPrescription0.Get();
        behaviours[1] = g_pPreferences->m_whenOffPrescription1.Get();
        behaviours[2] = g_pPreferences->m_whenOffPrescription2.Get();
        behaviours[3] = g_pPreferences->m_whenOffPrescription3.Get();
        boomRate = g_pPreferences->m_nalveRate1.Get();
        defaultRate = g_pPreferences->m_defaultRate.Get();
    }
    // Preferences and service callbacks are read before m_mutex is taken, so a slow callback does
    // not hold up a rate lookup.
    const SPrescriptionServices services = GetPrescriptionServices();
    double productRates[kNumChannels] = {-1.0, -1.0, -1.0, -1.0};
    const bool productControl = services.productControlRates && services.productControlRates(productRates);
    // The boom controller is asked only when product control has supplied no rates.
    const bool boom = !productControl && services.boomControllerPresent && services.boomControllerPresent();

    QMutexLocker guard(&m_mutex);
    m_LookAheadTime = lead;
    for (int c = 0; c < kNumChannels; ++c) {
        m_RateMultiplier[c] = multipliers[c];
        m_OffPrescriptionBehavior[c] = behaviours[c];
    }
    // Product control fills all four channels. The other two sources set channel 0 and leave
    // channels 1 to 3 with what they had.
    if (productControl) {
        for (int c = 0; c < kNumChannels; ++c)
            m_OffPrescriptionRate[c] = productRates[c];
    } else if (boom) {
        // The stored figure is a thousand times the rate used: 187080.0 becomes 187.08.
        m_OffPrescriptionRate[0] = boomRate / 1000.0;
    } else {
        m_OffPrescriptionRate[0] = defaultRate;
    }
}

// With preferences present the choice is stored and read back through LoadRateSettings, so it is
// also there for the next load. The channel flags come from the chosen columns in either case.
void CPrescriptionStore::ApplyRateChoice(const SPrescriptionChoice& choice)
{
    if (g_pPreferences) {
        g_pPreferences->m_vrControllerLeadTime.Store(choice.m_LeadTime);
        g_pPreferences->m_prescriptionScaleFactor0.Store(choice.m_Multipliers[0]);
        g_pPreferences->m_prescriptionScaleFactor1.Store(choice.m_Multipliers[1]);
        g_pPreferences->m_prescriptionScaleFactor2.Store(choice.m_Multipliers[2]);
        g_pPreferences->m_prescriptionScaleFactor3.Store(choice.m_Multipliers[3]);
        g_pPreferences->m_whenOffPrescription0.Store(choice.m_OffBehaviours[0]);
        g_pPreferences->m_whenOffPrescription1.Store(choice.m_OffBehaviours[1]);
        g_pPreferences->m_whenOffPrescription2.Store(choice.m_OffBehaviours[2]);
        g_pPreferences->m_whenOffPrescription3.Store(choice.m_OffBehaviours[3]);
        LoadRateSettings();
    } else {
        // Has to run before the assignments below, as it would overwrite the chosen lead time,
        // multipliers and behaviours with the defaults. It is needed for the off-prescription
        // rates.
        LoadRateSettings();
        QMutexLocker guard(&m_mutex);
        m_LookAheadTime = choice.m_LeadTime;
        for (int c = 0; c < kNumChannels; ++c) {
            m_RateMultiplier[c] = choice.m_Multipliers[c];
            m_OffPrescriptionBehavior[c] = choice.m_OffBehaviours[c];
        }
    }
    QMutexLocker guard(&m_mutex);
    for (int c = 0; c < kNumChannels; ++c)
        m_HasPrescription[c] = c < choice.m_Columns.size() && !IsNoRateColumn(choice.m_Columns[c]);
}

unsigned CPrescriptionStore::GetPolygonCount() const
{
    QMutexLocker guard(&m_mutex);
    return static_cast<unsigned>(m_Polygons.size());
}

// The shared pointer keeps the polygon alive for the caller even if an import or Clear replaces
// the array meanwhile. An index out of range gives null.
std::shared_ptr<const SPrescriptionTraits> CPrescriptionStore::GetPolygon(int i) const
{
    QMutexLocker guard(&m_mutex);
    if (i < 0 || i >= static_cast<int>(m_Polygons.size()))
        return nullptr;
    return m_Polygons[static_cast<size_t>(i)];
}

bool CPrescriptionStore::HasPrescription(int channel) const
{
    QMutexLocker guard(&m_mutex);
    return channel >= 0 && channel < kNumChannels && m_HasPrescription[channel];
}

void CPrescriptionStore::SetHasPrescription(int channel, bool has)
{
    QMutexLocker guard(&m_mutex);
    if (channel >= 0 && channel < kNumChannels)
        m_HasPrescription[channel] = has;
}

bool CPrescriptionStore::IsImported() const
{
    QMutexLocker guard(&m_mutex);
    return m_bImported;
}

// Holds for one lookup: LookupRate reads the flag and resets it.
void CPrescriptionStore::SetSkipUnselectedSearch(bool skip)
{
    QMutexLocker guard(&m_mutex);
    m_bSkipUnselectedSearch = skip;
}

// Adds one polygon at the top level without nesting it. The outline is stored as given, and
// IsPointInPolygon finds points only in a ring that ends where it starts, so the caller has to
// close it. Returns false, with the store unchanged, for fewer than 3 points or an unusable
// coordinate.
bool CPrescriptionStore::Add(std::vector<float> rates, ENUPointVector outline)
{
    if (outline.size() < 3)
        return false;
    for (const ENUPoint& p : outline) {
        if (!FiniteCoordinate(p.east) || !FiniteCoordinate(p.north))
            return false;
    }
    auto polygon = std::make_shared<SPrescriptionTraits>();
    polygon->m_Rates = std::move(rates);
    polygon->m_pPoints = std::make_shared<const ENUPointVector>(std::move(outline));
    polygon->SetBoxFromRing();
    QMutexLocker guard(&m_mutex);
    // The index is taken before the push, so it names the new polygon. Later additions come last
    // in m_TopLevel, and where two overlap the earlier one is found first.
    const int index = static_cast<int>(m_Polygons.size());
    m_Polygons.push_back(polygon);
    m_TopLevel.push_back(index);
    if (!m_bSearchBoxValid) {
        m_SearchBox[0] = polygon->m_MinEast;
        m_SearchBox[1] = polygon->m_MinNorth;
        m_SearchBox[2] = polygon->m_MaxEast;
        m_SearchBox[3] = polygon->m_MaxNorth;
        m_bSearchBoxValid = true;
    } else {
        m_SearchBox[0] = std::min<int>(m_SearchBox[0], polygon->m_MinEast);
        m_SearchBox[1] = std::min<int>(m_SearchBox[1], polygon->m_MinNorth);
        m_SearchBox[2] = std::max<int>(m_SearchBox[2], polygon->m_MaxEast);
        m_SearchBox[3] = std::max<int>(m_SearchBox[3], polygon->m_MaxNorth);
    }
    return true;
}

// ---------------------------------------------------------------- lookup

double CPrescriptionStore::RateOf(int node, int channel) const
{
    // Node -1 stands for the root above the top-level polygons, which has no rate.
    if (node < 0)
        return kFPLNullDouble;
    const std::vector<float>& rates = m_Polygons[static_cast<size_t>(node)]->m_Rates;
    if (channel < 0 || channel >= static_cast<int>(rates.size()))
        return kFPLNullDouble;
    const float rate = rates[static_cast<size_t>(channel)];
    if (rate == kPrescriptionNullRate || !std::isfinite(rate))
        return kFPLNullDouble;
    return static_cast<double>(rate);
}

bool CPrescriptionStore::ContainsPoint(int node, const ENUPoint& p) const
{
    const SPrescriptionTraits& polygon = *m_Polygons[static_cast<size_t>(node)];
    // The box comparison comes first because it is far cheaper than walking the ring.
    return IsPointInBox(p, polygon.m_MinEast, polygon.m_MaxEast, polygon.m_MaxNorth, polygon.m_MinNorth) &&
           polygon.m_pPoints && IsPointInPolygon(p, *polygon.m_pPoints);
}

// Expects the point to lie inside the starting node, or -1 for the whole tree, and leaves the
// innermost match in m_SelectedIndex for the next lookup.
double CPrescriptionStore::FindRateInTree(int node, const ENUPoint& p, int channel)
{
    double rate = RateOf(node, channel);
    const std::vector<int>* list = node == -1 ? &m_TopLevel : &m_Polygons[static_cast<size_t>(node)]->m_Children;
    m_SelectedIndex = node;
    bool descended = true;
    while (descended) {
        descended = false;
        for (int c : *list) {
            if (ContainsPoint(c, p)) {
                // The inner polygon's rate replaces the outer one even when it is null, so a
                // polygon without a rate inside a zone of 120 leads to the off-prescription
                // behaviour, not to 120.
                rate = RateOf(c, channel);
                m_SelectedIndex = c;
                // The running loop still walks the former list, so the break has to follow before
                // the new one is searched.
                list = &m_Polygons[static_cast<size_t>(c)]->m_Children;
                descended = true;
                break;
            }
        }
    }
    return rate;
}

double CPrescriptionStore::LookupRate(const SGPSData& fix, int channel)
{
    ENUPoint p = fix.m_Position.GetENU();
    double rate = kFPLNullDouble;
    // Read and reset before the first return, so the request is used up even by a fix without a
    // usable position.
    const bool skip = m_bSkipUnselectedSearch;
    m_bSkipUnselectedSearch = false;
    if (!FiniteCoordinate(p.east) || !FiniteCoordinate(p.north)) {
        m_SelectedIndex = -1;
        return rate;
    }
    // Looks up the rate for where the vehicle will be once the lead time has passed: a speed of 18
    // and a lead of 2 move the point 10 along the heading. With a zero lead or an unusable speed
    // or heading the fix itself is used.
    if (m_LookAheadTime != 0.0 && FiniteCoordinate(fix.m_Speed) && FiniteCoordinate(fix.m_Heading)) {
        const ENUPoint from = p;
        FPL_ProjectPoint(&from, fix.m_Heading, fix.m_Speed * 0.2777777777777778 * m_LookAheadTime, &p);
    }
    const bool inSearchBox =
        m_bSearchBoxValid && IsPointInBox(p, m_SearchBox[0], m_SearchBox[2], m_SearchBox[3], m_SearchBox[1]);
    // Consecutive fixes tend to fall in the same polygon, so starting from the last one usually
    // saves a search of the whole tree.
    int node = m_SelectedIndex;
    if (node >= static_cast<int>(m_Polygons.size()))
        node = -1;
    // Climb from the last polygon found to the nearest one that still holds
    // the point; when none does, search the whole tree again.
    while (node != -1 && !ContainsPoint(node, p))
        node = m_Polygons[static_cast<size_t>(node)]->m_ParentIndex;
    // The search restarts at the polygon reached by climbing, not at the root, so a child entered
    // since the last fix is still found. The skip flag matters only if the climb ended at -1.
    if (node != -1)
        rate = FindRateInTree(node, p, channel);
    else if (!skip && inSearchBox)
        rate = FindRateInTree(-1, p, channel);
    else
        m_SelectedIndex = -1;
    // The multiplier applies to rates from polygons only; off-prescription rates are filled in
    // later by the caller and are not scaled. The channel was range-checked there as well.
    if (!IsNullDouble(rate))
        rate *= m_RateMultiplier[channel];
    return rate;
}

// The result says whether the rate changed, not whether one was found. A bad channel or an empty
// store returns false and leaves rate alone; otherwise rate is written even when the result is
// false.
bool CPrescriptionStore::GetPrescriptionRate(const SGPSData& fix, double previousRate, double& rate, int channel)
{
    if (channel < 0 || channel >= kNumChannels)
        return false;
    QMutexLocker guard(&m_mutex);
    if (m_Polygons.empty())
        return false;
    double found = LookupRate(fix, channel);
    if (IsNullDouble(found)) {
        switch (m_OffPrescriptionBehavior[channel]) {
        case 0:
            // Holds the previous rate, and falls back to the off-prescription rate when there is
            // none yet, as on a first fix outside the polygons.
            found = IsNullDouble(previousRate) ? m_OffPrescriptionRate[channel] : previousRate;
            break;
        case 1:
            found = m_OffPrescriptionRate[channel];
            break;
        case 2:
            found = 0.0;
            break;
        default:
            CProgramLog::Log(eLogError, "Unknown off prescription behavior");
            LOG_ASSERT(0);
            found = 0.0;
            break;
        }
    }
    rate = found;
    const bool changed = !AreEqual(found, previousRate, 0.0001);
    // Null rates are printed as -1 to keep the log line readable.
    if (changed)
        qDebug("PrescriptionRate changed from %6.3f to %6.3f", NullAsMinusOne(previousRate), NullAsMinusOne(found));
    return changed;
}

bool CPrescriptionStore::GetPrescriptionRate(const SGPSData& fix, double previousRate, double& rate)
{
    return GetPrescriptionRate(fix, previousRate, rate, 0);
}

// Lowest and highest rate of a layer's channel over all polygons, unscaled by the multipliers.
// Both stay at the null rate if no polygon has a usable one.
void CPrescriptionStore::GetRateRange(int layerIndex, double& minRate, double& maxRate) const
{
    const double null = static_cast<double>(kNullRate);
    minRate = null;
    maxRate = null;
    // The rate controllers serve channel 0; while the multi-application
    // plugin is active a layer's channel is the one it gives that layer.
    int channel = 0;
    const SPrescriptionServices services = GetPrescriptionServices();
    // A plugin that answers without setting a channel leaves -1, which ends the search below with
    // both results null.
    int pluginChannel = -1;
    if (services.channelOfLayer && services.channelOfLayer(layerIndex, pluginChannel))
        channel = pluginChannel;
    if (channel < 0)
        return; // no channel uses the layer
    QMutexLocker guard(&m_mutex);
    for (const auto& polygon : m_Polygons) {
        if (channel >= static_cast<int>(polygon->m_Rates.size()))
            continue;
        const float rate = polygon->m_Rates[static_cast<size_t>(channel)];
        // Every rate counts, the -1 of a channel without a column too.
        if (rate == kNullRate || !std::isfinite(rate))
            continue;
        const double r = static_cast<double>(rate);
        // Null marks "nothing seen yet". It cannot be mistaken for a rate, because polygons
        // holding the null rate were skipped above. Rates of 120, null and 80 give 80 and 120.
        if (minRate == null || r < minRate)
            minRate = r;
        if (maxRate == null || r > maxRate)
            maxRate = r;
    }
}
