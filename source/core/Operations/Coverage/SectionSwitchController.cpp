/*
 * Works out for each moving fix which sections of a boom are on. Update projects the boom ahead by
 * the look-ahead distance, scores each section's share of that line against coverage and features,
 * and passes the resulting wishes through countdowns per section, so a change comes out only after
 * its wait. A last check at the boom itself can hold a section off without touching those
 * countdowns. Timers, m_SwitchedMask and m_LastUpdateMs carry over between calls, so the result
 * depends on the fixes before.
 */
#include "core/Operations/Coverage/SectionSwitchController.h"

#include "core/Field/Field.h"
#include "core/Bus/GPSFix.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Guidance/GuidanceServices.h"
#include "core/Operations/CoverageStore.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "utilities/ProgramLog.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <climits>
#include <cmath>

// The definition is needed because std::min in SetSectionCount takes the constant by reference.
const int CSectionSwitchController::kMaxSections;

namespace {

const double kKmhToMs = 0.2777777777777778;
const double kStoppedSpeed = 0.01; // m/s
// Keeps the shorter of the two waits at about 200 ms, so the look-ahead line lies beyond both lead
// times.
const double kExtraLookAhead = 0.2; // s beyond the longer lead time
const float kFeatureThreshold = 0.1f; // percent
const double kNoLead = 0.001;          // m: a lead this short is the boom itself

QMutex g_SourceLock;
std::shared_ptr<const CSectionSwitchController::AreaFeatureSource> g_AreaSource;
std::shared_ptr<const CSectionSwitchController::BoundarySwitchQuery> g_BoundaryQuery;

// A lead time in whole milliseconds, toward zero, held within the int range.
int WholeMilliseconds(double seconds)
{
    // NaN and values beyond the int range are sorted out before the cast, which would be undefined
    // for them.
    const double ms = seconds * 1000.0;
    if (std::isnan(ms))
        return 0;
    if (ms >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (ms <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(ms);
}

bool Finite(double value)
{
    // The size limit matters as much as isfinite: an unset 1e308 is a finite double and would pass
    // without it.
    return std::isfinite(value) && std::fabs(value) < 1e300;
}

bool DefaultBoundarySwitch()
{
    const CField* field = GuidanceServices::Field();
    return field && field->GetBoundariesEnabled();
}

} // namespace

void CSectionSwitchController::SetAreaFeatureSource(AreaFeatureSource source)
{
    QMutexLocker guard(&g_SourceLock);
    // An empty function is stored as a null pointer, which CollectFeatures tests for. The shared
    // pointer keeps a source alive for a caller still running it while another is installed.
    if (source)
        g_AreaSource = std::make_shared<const AreaFeatureSource>(std::move(source));
    else
        g_AreaSource.reset();
}

void CSectionSwitchController::SetBoundarySwitchQuery(BoundarySwitchQuery query)
{
    QMutexLocker guard(&g_SourceLock);
    if (query)
        g_BoundaryQuery = std::make_shared<const BoundarySwitchQuery>(std::move(query));
    else
        g_BoundaryQuery.reset();
}

// All timers start at 0, so a section that is clear on the first moving fix switches on at once,
// without a wait.
CSectionSwitchController::CSectionSwitchController()
    : m_SectionCount(1), m_SectionOnMask(0), m_SwitchedMask(0), m_pClock(nullptr), m_LastUpdateMs(0), m_CoverageThreshold(0.1),
      m_SectionWidths(), m_OnLatency(0.0), m_OffLatency(0.0), m_OffTimers(), m_OnTimers(), m_OnOverlap(0.0),
      m_OffOverlap(0.0)
{
    m_SectionWidths[0] = 1.0;
    m_LastUpdateMs = NowMs();
}

CSectionSwitchController::~CSectionSwitchController() = default;

qint64 CSectionSwitchController::NowMs() const
{
    return m_pClock ? m_pClock->NowMs() : GuidanceNowMs();
}

void CSectionSwitchController::SetClock(IGuidanceClock* clock)
{
    // The clock is borrowed and must outlive its use here. The last time is taken afresh because
    // readings of two clocks need not share an origin.
    m_pClock = clock;
    m_LastUpdateMs = NowMs();
}

void CSectionSwitchController::SetSectionCount(int count)
{
    m_SectionCount = std::max(0, std::min(count, kMaxSections));
}

void CSectionSwitchController::SetSectionWidth(int index, double width)
{
    if (index < 0 || index >= kMaxSections)
        return;
    m_SectionWidths[index] = Finite(width) && width > 0.0 ? width : 0.0;
}

void CSectionSwitchController::SetCoverageThreshold(double percent)
{
    // A non-finite threshold keeps the previous one, whereas non-finite overlaps and latencies
    // become 0.
    if (Finite(percent))
        m_CoverageThreshold = percent;
}

void CSectionSwitchController::SetOverlapDistances(double onOverlap, double offOverlap)
{
    m_OnOverlap = Finite(onOverlap) ? onOverlap : 0.0;
    m_OffOverlap = Finite(offOverlap) ? offOverlap : 0.0;
}

void CSectionSwitchController::SetValveLatencies(double onLatency, double offLatency)
{
    m_OnLatency = Finite(onLatency) ? onLatency : 0.0;
    m_OffLatency = Finite(offLatency) ? offLatency : 0.0;
}

double CSectionSwitchController::GetTotalWidth() const
{
    double total = 0.0;
    for (int i = 0; i < m_SectionCount; ++i)
        total += m_SectionWidths[i];
    return total;
}

void CSectionSwitchController::GetLineEnds(const ENUPoint& centre, double heading, ENUPoint& left,
                                           ENUPoint& right) const
{
    const double half = GetTotalWidth() / 2.0;
    // Heading runs clockwise from north in radians, so the boom's right is (cos, -sin). At heading
    // 0 a 12 m boom reaches from 6 m west to 6 m east.
    const double dx = std::cos(heading) * half;
    const double dy = -std::sin(heading) * half;
    left = ENUPoint{centre.east - dx, centre.north - dy, centre.up};
    right = ENUPoint{centre.east + dx, centre.north + dy, centre.up};
}

int CSectionSwitchController::GetOnTimer(int section) const
{
    return section >= 0 && section < kMaxSections ? m_OnTimers[section] : 0;
}

int CSectionSwitchController::GetOffTimer(int section) const
{
    return section >= 0 && section < kMaxSections ? m_OffTimers[section] : 0;
}

void CSectionSwitchController::SectionRange(int section, double total, float& from, float& to) const
{
    // Without any width there is nothing to divide by, so each section gets an empty range.
    // Otherwise sections lie from the left end: widths 3, 3 and 6 m put section 1 at 0.25 to 0.5.
    if (!(total > 0.0)) {
        from = to = 0.0f;
        return;
    }
    double before = 0.0;
    for (int i = 0; i < section; ++i)
        before += m_SectionWidths[i];
    from = static_cast<float>(before / total);
    to = static_cast<float>((before + m_SectionWidths[section]) / total);
}

void CSectionSwitchController::CollectFeatures()
{
    // Both sources are copied out and called without g_SourceLock, so they may take locks of their
    // own or install another source.
    std::shared_ptr<const AreaFeatureSource> areas;
    std::shared_ptr<const BoundarySwitchQuery> boundaryQuery;
    {
        QMutexLocker guard(&g_SourceLock);
        areas = g_AreaSource;
        boundaryQuery = g_BoundaryQuery;
    }
    m_Areas.clear();
    if (areas)
        (*areas)(m_Areas);
    // Emptied before the switch is asked, so with boundaries off MarkFeatures finds no ring and
    // does not use the last fix's.
    m_Boundary.clear();
    const bool boundaries = boundaryQuery ? (*boundaryQuery)() : DefaultBoundarySwitch();
    if (!boundaries)
        return;
    // The library replaces its boundary on its own threads: a copy is taken
    // under its lock and walked after it is released.
    FPL_ScopedLock lock;
    const FPL_Swath* ring = FPL_GetBoundarySwath();
    if (ring && ring->pPoint && ring->PointCount > 2)
        m_Boundary.assign(ring->pPoint, ring->pPoint + ring->PointCount);
}

void CSectionSwitchController::MarkFeatures(CScanLine& line) const
{
    for (const std::vector<ENUPoint>& outline : m_Areas)
        line.AddAreaFeature(outline);
    if (m_Boundary.size() > 2) {
        FPL_Swath ring = kFPLEmptySwath;
        // The point count is a 16-bit field, hence the limit of 32767. The ring borrows
        // m_Boundary's storage and owns nothing.
        ring.PointCount = static_cast<int16_t>(std::min<size_t>(m_Boundary.size(), 32767));
        ring.pPoint = const_cast<FPL_SwathPoint*>(m_Boundary.data());
        line.AddOutsideBoundary(ring);
    }
}

void CSectionSwitchController::Update(const SGPSData& fix, CCoverageStore& store)
{
    // An unset speed (1e308) or heading, or a fix without a position, gives
    // no look-ahead: handled as standing still.
    const double speed = fix.m_Speed;
    const double v = Finite(speed) ? speed * kKmhToMs : 0.0;
    const ENUPoint here = fix.m_Position.GetENU();
    const bool placed = !fix.m_Position.IsNull() && Finite(here.east) && Finite(here.north);
    if (std::fabs(v) < kStoppedSpeed || !Finite(fix.m_Heading) || !placed) {
        // Timers, m_SwitchedMask and m_LastUpdateMs stay as they were, so the next moving fix
        // counts the whole stand as elapsed time.
        m_SectionOnMask = 0;
        return;
    }

    // An overlap brings switching on forward and puts switching off back. At 2 m/s with latencies
    // of 1.0 s on and 0.5 s off and overlaps of 0.5 m, onTime is 1.25 s, offTime 0.25 s, lookTime
    // 1.45 s and lookDistance 2.9 m.
    const double onTime = m_OnLatency + m_OnOverlap / v;
    const double offTime = m_OffLatency - m_OffOverlap / v;
    const double lookTime = std::max(onTime, offTime) + kExtraLookAhead;
    const double lookDistance = lookTime * v;
    const double h = fix.m_Heading;
    const ENUPoint centre{here.east, here.north, here.up};
    const ENUPoint ahead{here.east + std::sin(h) * lookDistance, here.north + std::cos(h) * lookDistance, 0.0};

    ENUPoint left{};
    ENUPoint right{};
    GetLineEnds(ahead, h, left, right);
    m_CoverageLine.Reset();
    m_CoverageLine.SetSegment(left, right);
    // Same segment as the coverage line but marked apart, since features are judged by their own
    // fixed threshold.
    m_FeatureLine.Reset();
    m_FeatureLine.SetSegment(left, right);
    GetLineEnds(centre, h, left, right);
    m_CurrentLine.Reset();
    m_CurrentLine.SetSegment(left, right);
    // Where a section switched on now starts to apply: its on lead time
    // ahead (none when the lead is not ahead of the boom).
    const double leadDistance = onTime > 0.0 ? onTime * v : 0.0;
    const bool leads = leadDistance > kNoLead;
    if (leads) {
        const ENUPoint lead{here.east + std::sin(h) * leadDistance, here.north + std::cos(h) * leadDistance, 0.0};
        GetLineEnds(lead, h, left, right);
        m_LeadLine.Reset();
        m_LeadLine.SetSegment(left, right);
    }

    store.MarkLine(m_CoverageLine);
    // Collected once per fix, so all the lines marked below see the same features and boundary.
    CollectFeatures();
    MarkFeatures(m_FeatureLine);
    MarkFeatures(m_CurrentLine);
    if (leads)
        MarkFeatures(m_LeadLine);

    const double total = GetTotalWidth();
    // Sections start as wished on and lose their bit where covered; bits from m_SectionCount up
    // stay set.
    quint32 wanted = 0xFFFFFFFFu;
    for (int i = 0; i < m_SectionCount; ++i) {
        float from = 0.0f;
        float to = 0.0f;
        SectionRange(i, total, from, to);
        const bool covered = m_CoverageLine.GetCoveredPercent(from, to) > m_CoverageThreshold ||
                             m_FeatureLine.GetCoveredPercent(from, to) > kFeatureThreshold;
        if (covered)
            wanted &= ~(1u << i);
    }

    const qint64 now = NowMs();
    const qint64 elapsed = now - m_LastUpdateMs;
    m_LastUpdateMs = now;
    // A clock that steps back counts as no time, and a very long pause is capped to fit an int.
    const int dt = elapsed > INT_MAX ? INT_MAX : (elapsed < 0 ? 0 : static_cast<int>(elapsed));

    // Each change waits for what the look-ahead exceeds its own lead by: in the example above
    // about 1200 ms for off and 200 ms for on.
    const int offIn = WholeMilliseconds(lookTime - offTime);
    const int onIn = WholeMilliseconds(lookTime - onTime);
    LOG_ASSERT((offIn >= 0) && (onIn >= 0));
    m_LeadTimes = SSectionLeadTimes{onTime, offTime, lookTime, lookDistance, onIn, offIn};

    // A wait runs only while a section's wish differs from its state: a
    // wish that changes back before its wait is over leaves the section as
    // it was, instead of restarting the other wait and flipping it.
    quint32 forcedOff = 0;
    for (int j = 0; j < m_SectionCount; ++j) {
        const quint32 bit = 1u << j;
        // Compared with the state before forcing, so a section held off at the boom still counts
        // as on and starts no new wait.
        const bool isOn = (m_SwitchedMask & bit) != 0;
        if (wanted & bit) {
            // The opposite timer is reloaded on every fix, so its countdown starts in full when
            // the wish turns. With offIn at 1200 and fixes 100 ms apart, the first covered fix
            // leaves 1100 and the twelfth switches off.
            m_OffTimers[j] = offIn;
            m_OnTimers[j] = isOn ? 0 : (m_OnTimers[j] > INT_MIN + dt ? m_OnTimers[j] - dt : INT_MIN);
            if (m_OnTimers[j] > 0) {
                wanted &= ~bit;
                // A lead shortened by a change of speed cuts the remaining wait; a longer one does
                // not extend it.
                m_OnTimers[j] = std::min(m_OnTimers[j], onIn);
            } else {
                m_OnTimers[j] = 0;
            }
        } else {
            m_OnTimers[j] = onIn;
            m_OffTimers[j] = !isOn ? 0 : (m_OffTimers[j] > INT_MIN + dt ? m_OffTimers[j] - dt : INT_MIN);
            if (m_OffTimers[j] > 0) {
                // The section stays on while its off wait runs, so it is still checked against the
                // ground under the boom below.
                wanted |= bit;
                m_OffTimers[j] = std::min(m_OffTimers[j], offIn);
            } else {
                m_OffTimers[j] = 0;
            }
        }
        if (wanted & bit) {
            // Off at once over ground not to be treated under the boom, unless
            // the section will be over ground to be treated by the time it
            // applies (a field entered, a non-productive area left): it then
            // switches on at its lead, as at the far edge of old coverage.
            float from = 0.0f;
            float to = 0.0f;
            SectionRange(j, total, from, to);
            // These two lines carry features and boundary only, so old coverage under the boom
            // forces nothing off. Testing leads first keeps a lead line left from an earlier fix
            // from being read.
            if (m_CurrentLine.GetCoveredPercent(from, to) > kFeatureThreshold &&
                (!leads || m_LeadLine.GetCoveredPercent(from, to) > kFeatureThreshold))
                forcedOff |= bit;
        }
    }
    // Stored without the forced bits: once the ground allows it, a section still wished on returns
    // at the next fix without a second wait.
    m_SwitchedMask = wanted;
    m_SectionOnMask = wanted & ~forcedOff;
}
