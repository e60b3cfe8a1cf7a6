/*
 * Paints the ground an implement covers as strips, one per zone of the section layout, and keeps
 * the area and amount totals. OnFix drives it: a fix lengthens the open strips, leaves them alone
 * while standing, or closes them and opens new ones. CloseStrips totals the strips, passes them to
 * the store and queues them for the card; in between, copies of the open strips are written
 * provisionally and replaced later. LoadAllExistingCoverage has to choose the file before anything
 * can be written. The mutex guards the open strips against other threads, and card writes happen
 * outside it.
 */
#include "core/Operations/Coverage/CoverageLayer.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Field/Files/FieldFileUtilities.h"
#include "core/Field/Files/ShapeFileReader.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/CoverageFile.h"
#include "core/Operations/CoverageHistory.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Implement.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "core/Preferences/PreferenceAccess.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/UnitsConverter.h"
#include "utilities/ProgramLog.h"

#include <QDir>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

const double kStripLength = 20.0;  // m: strips restart when longer
const double kTurnBackLength = 1.0; // m
const double kMaxEndGap = 60.0;     // m between a reloaded ring's ends
const double kMinFromNullIsland = 550000.0; // m from latitude 0, longitude 0
const double kSingleMax = static_cast<double>(1e38f);
// Guards the two hooks below, which are shared by all layers.
std::mutex s_HookLock;
CCoverageLayer::SEventAccess s_Event;
std::function<void(int, bool)> s_LoggingLock;
// Starts at 0, which LoadFile takes as a reason to give up at the fifth record: a state of 2 or 3
// has to be noted before a longer load.
std::atomic<int> s_RequestedState{0};

// The layer's totals have one writer (the coverage thread) and readers on
// other threads.
void Add(std::atomic<double>& total, double value)
{
    // Load and store are two separate steps, so a second writer in between would lose its
    // addition.
    total.store(total.load() + value);
}

CCoverageLayer::SEventAccess EventAccess()
{
    std::lock_guard<std::mutex> guard(s_HookLock);
    // Returned as a copy, so that callers run the hooks after the lock is released and a hook may
    // itself use the functions that take s_HookLock.
    return s_Event;
}

void LoggingLock(int bit, bool set)
{
    std::function<void(int, bool)> hook;
    {
        std::lock_guard<std::mutex> guard(s_HookLock);
        hook = s_LoggingLock;
    }
    if (hook)
        hook(bit, set);
}

} // namespace

void CCoverageLayer::SetEventAccess(const SEventAccess& access)
{
    std::lock_guard<std::mutex> guard(s_HookLock);
    s_Event = access;
}

QString CCoverageLayer::EventFolder()
{
    const SEventAccess access = EventAccess();
    return access.eventFolder ? access.eventFolder() : QString();
}

void CCoverageLayer::SetLoggingLockHook(std::function<void(int, bool)> hook)
{
    std::lock_guard<std::mutex> guard(s_HookLock);
    s_LoggingLock = std::move(hook);
}

void CCoverageLayer::NoteStateRequest(int state)
{
    s_RequestedState.store(state);
}

int CCoverageLayer::LastStateRequest()
{
    return s_RequestedState.load();
}

CCoverageLayer::CCoverageLayer()
    : m_pImplement(nullptr), m_pMutex(new QMutex()), m_pSource(nullptr), m_GpsQuality(0), m_SwathNumber(0),
      m_Index(-1), m_ZoneCount(0), m_pCoverageHistory(nullptr), m_LoggedArea(0.0), m_LoggedAmount(0.0), m_LoadedArea(0.0),
      m_LoadedAmount(0.0), m_LoadState(0), m_bVarietyCapable(false), m_bWriteFailureShown(false), m_bStartPending(false),
      m_bHeldPair(false), m_LastHeading(0.0), m_SwathCount(0), m_bTallied(false), m_TalliedEast(0.0), m_TalliedNorth(0.0), m_ProvisionalBase(-1),
      m_bProvisionalClock(false), m_ProvisionalTime(0.0)
{
    for (auto& edges : m_ZoneEdges)
        edges[0] = edges[1] = 0.0;
    // Room for the largest number of zones, so that opening strips does not make the vector grow.
    m_OpenStrips.reserve(kMaxZones);
}

CCoverageLayer::~CCoverageLayer()
{
    // The open strips still belong to the layer. Those in m_Unwritten were accepted by the store
    // and are merely forgotten here, not deleted.
    for (CCoveragePolygon* strip : m_OpenStrips)
        delete strip;
    m_OpenStrips.clear();
    m_Unwritten.clear();
    delete m_pMutex;
}

QString CCoverageLayer::OwnFileName() const
{
    return CoverageFileName(m_Index);
}

CCoveragePolygon* CCoverageLayer::GetStrip(int i)
{
    QMutexLocker guard(m_pMutex);
    if (i < 0 || i >= static_cast<int>(m_OpenStrips.size()))
        return nullptr;
    return m_OpenStrips[static_cast<size_t>(i)];
}

int CCoverageLayer::GetStripCount()
{
    QMutexLocker guard(m_pMutex);
    return static_cast<int>(m_OpenStrips.size());
}

void CCoverageLayer::VisitOpenStrips(const std::function<void(const CCoveragePolygon&)>& visit)
{
    if (!visit)
        return;
    // Held for the whole round, so no strip is closed or deleted during a visit. The visitor must
    // not call the layer's methods that lock: a default QMutex is not recursive.
    QMutexLocker guard(m_pMutex);
    for (const CCoveragePolygon* strip : m_OpenStrips)
        visit(*strip);
}

// Fills in the centre, course and quality; the left and right edges differ by zone and are worked
// out in AppendPair.
void CCoverageLayer::MakePair(const SGPSData& fix, SCoverageEdgePair& pair) const
{
    const ENUPoint p = fix.m_Position.GetENU();
    pair.m_CentreEast = p.east;
    pair.m_CentreNorth = p.north;
    pair.m_CentreUp = p.up;
    pair.m_Heading = fix.m_Heading;
    pair.m_GpsQuality = fix.m_GPSQuality;
}

bool CCoverageLayer::RestartNeeded(const SGPSData& fix, bool standing)
{
    CSectionLayout* source = m_pSource.load();
    // Asked first and also while standing, because the question clears the flag: a switched
    // section restarts the strips even when the implement does not move.
    if (source && source->TestAndClearChanged())
        return true;
    QMutexLocker guard(m_pMutex);
    if (m_OpenStrips.empty())
        return true;
    // Standing, the strips neither grow nor turn back.
    if (standing)
        return false;
    // The strips grow by the same fixes, so the first one answers for the others.
    const CCoveragePolygon* first = m_OpenStrips.front();
    // Tested before the new pair is added, so strips end longer than the limit. At 2 m per fix a
    // strip of 19 m grows to 21 m; the next fix asks for the restart and still extends it to 23 m.
    if (first->GetLength() > kStripLength)
        return true;
    const int pairs = first->GetPairCount();
    if (pairs >= 2 && first->GetLength() > kTurnBackLength) {
        const SCoverageEdgePair p0 = first->GetPair(0);
        const SCoverageEdgePair p1 = first->GetPair(1);
        const SCoverageEdgePair last = first->GetPair(pairs - 1);
        const ENUPoint here = fix.m_Position.GetENU();
        // Compares the strip's first step with the way from its last pair to this fix. A strip
        // begun northwards by (0, 1) whose last pair is at north 10 gives -1 for a fix at north 9
        // and restarts; a step square to the start gives 0 and does not.
        const double dot = (p1.m_CentreEast - p0.m_CentreEast) * (here.east - last.m_CentreEast) +
                           (p1.m_CentreNorth - p0.m_CentreNorth) * (here.north - last.m_CentreNorth) +
                           (p1.m_CentreUp - p0.m_CentreUp) * (here.up - last.m_CentreUp);
        if (dot < 0.0)
            return true;
    }
    return false;
}

// Adds one pair to each open strip by placing its zone's edges across the course at the given
// centre. A pending start is put in first, through a call of this same method. The mutex is taken
// after that inner call, since it cannot be locked twice.
void CCoverageLayer::AppendPair(const SCoverageEdgePair& centre)
{
    if (!m_pImplement)
        return;
    // A real pair supersedes the held one, which lies behind it on the path.
    m_bHeldPair = false;
    m_LastHeading = centre.m_Heading;
    if (m_bStartPending) {
        // Opened standing: the strips start where the implement stood, on
        // the course of the fix it drives off to.
        m_bStartPending = false;
        SCoverageEdgePair start = centre;
        start.m_CentreEast = m_PendingStart.m_CentreEast;
        start.m_CentreNorth = m_PendingStart.m_CentreNorth;
        start.m_CentreUp = m_PendingStart.m_CentreUp;
        start.m_GpsQuality = m_PendingStart.m_GpsQuality;
        AppendPair(start);
    }
    // Done before the edges are placed, once per centre and not once per strip.
    TallySwath(centre.m_CentreEast, centre.m_CentreNorth);
    const double halfWidth = m_pImplement->getApplicationWidth() / 2.0;
    // A course of 1e300 or more stands for none and is taken as north, since sin and cos of it
    // would be meaningless.
    const double heading = centre.m_Heading < 1e300 ? centre.m_Heading : 0.0;
    // The course runs clockwise from north in radians, so a quarter turn more points to the right,
    // with the sine as its east part and the cosine as its north part.
    const double theta = heading + M_PI / 2.0;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    QMutexLocker guard(m_pMutex);
    for (size_t i = 0; i < m_OpenStrips.size(); ++i) {
        SCoverageEdgePair pair = centre;
        // Zone edges count from the left end of the implement, the centre lies in its middle. With
        // a width of 12 and a zone from 0 to 4, a is -6 and b is -2: heading north, the strip runs
        // from 6 m to 2 m left of the centre.
        const double a = m_ZoneEdges[i][0] - halfWidth;
        const double b = m_ZoneEdges[i][1] - halfWidth;
        pair.m_LeftEast = centre.m_CentreEast + a * s;
        pair.m_LeftNorth = centre.m_CentreNorth + a * c;
        pair.m_LeftUp = centre.m_CentreUp;
        pair.m_RightEast = centre.m_CentreEast + b * s;
        pair.m_RightNorth = centre.m_CentreNorth + b * c;
        pair.m_RightUp = centre.m_CentreUp;
        m_OpenStrips[i]->AddPair(pair, true);
    }
}

// Credits the distance since the last tallied point to the current swath, so that a strip crossing
// from one swath to another can be given the one it was mostly driven on. The first point after
// strips open adds 0 and just sets where measuring begins.
void CCoverageLayer::TallySwath(double east, double north)
{
    if (m_OpenStrips.empty())
        return;
    const double along = m_bTallied ? std::hypot(east - m_TalliedEast, north - m_TalliedNorth) : 0.0;
    m_bTallied = true;
    m_TalliedEast = east;
    m_TalliedNorth = north;
    int entry = 0;
    // Stops at the swath's entry, or at m_SwathCount when it has none yet.
    while (entry < m_SwathCount && m_SwathTally[entry].number != m_SwathNumber)
        ++entry;
    if (entry == m_SwathCount) {
        if (m_SwathCount < kTalliedSwaths) {
            ++m_SwathCount;
        } else {
            // Full (a strip over more swaths than that is rare): the least
            // driven one gives way.
            entry = 0;
            for (int k = 1; k < m_SwathCount; ++k) {
                if (m_SwathTally[k].metres < m_SwathTally[entry].metres)
                    entry = k;
            }
        }
        // A new or taken-over entry starts from zero, so metres of the swath that gave way are not
        // passed on.
        m_SwathTally[entry].number = m_SwathNumber;
        m_SwathTally[entry].metres = 0.0;
    }
    m_SwathTally[entry].metres += along;
}

// With 12 m on swath 7 and 3 m on swath 8 the answer is 7. On a tie the earlier entry wins, and
// with no tally at all the current number is used.
int CCoverageLayer::TalliedSwath() const
{
    int best = 0;
    for (int k = 1; k < m_SwathCount; ++k) {
        if (m_SwathTally[k].metres > m_SwathTally[best].metres)
            best = k;
    }
    return m_SwathCount > 0 ? m_SwathTally[best].number : m_SwathNumber;
}

// Starts one empty strip per zone and tells whether the zones are exactly those of the strips
// before, in number and in both edges. OnFix relies on that answer to carry the last pairs over.
// The old strips must have been handed on by CloseStrips already, because the list is emptied here
// without deleting them.
bool CCoverageLayer::OpenStrips(bool stampRate)
{
    QMutexLocker guard(m_pMutex);
    m_OpenStrips.clear();
    m_bStartPending = false;
    m_bHeldPair = false;
    // The swath the new strips open on, driven no metre yet.
    m_SwathCount = 1;
    m_SwathTally[0].number = m_SwathNumber;
    m_SwathTally[0].metres = 0.0;
    m_bTallied = false;
    CSectionLayout* source = m_pSource.load();
    if (!source) {
        // Without a layout no strip opens, and the zero makes the next opening count as different
        // zones.
        m_ZoneCount = 0;
        return false;
    }
    int zones = source->GetZoneCount();
    if (zones > kMaxZones)
        zones = kMaxZones;
    // Taken before the edges are overwritten below; the first opening compares against 0 zones and
    // so returns false.
    bool sameZones = zones == m_ZoneCount;
    for (int i = 0; i < zones; ++i) {
        CCoveragePolygon* strip = new CCoveragePolygon();
        double left = 0.0;
        double right = 0.0;
        source->GetZoneEdges(i, left, right);
        // The index test comes first, so edges left from an earlier, larger layout are not
        // compared.
        if (i >= m_ZoneCount || m_ZoneEdges[i][0] != left || m_ZoneEdges[i][1] != right)
            sameZones = false;
        m_ZoneEdges[i][0] = left;
        m_ZoneEdges[i][1] = right;
        strip->SetVariety(source->GetZoneVariety(i));
        strip->SetGpsQuality(m_GpsQuality);
        strip->SetSwathNumber(m_SwathNumber);
        // A rate is stamped at opening when these strips follow on others; the first ones get
        // theirs at the close.
        if (stampRate)
            source->StampAppliedRate(i, *strip);
        m_OpenStrips.push_back(strip);
    }
    m_ZoneCount = zones;
    return sameZones && zones > 0;
}

// For callers without a judgement of their own: the layer's motion filter takes the fix, then the
// other overload does the work. A fix passed directly to that one does not reach m_Motion.
void CCoverageLayer::OnFix(const SGPSData& fix)
{
    if (!m_pImplement || fix.m_Position.IsNull())
        return;
    OnFix(fix, m_Motion.Take(fix));
}

void CCoverageLayer::OnFix(const SGPSData& fix, const CFixMotion::SMotion& motion)
{
    if (!m_pImplement || fix.m_Position.IsNull())
        return;
    SCoverageEdgePair pair;
    MakePair(fix, pair);
    // A jump of the position ends the strips at the last fix before it:
    // nothing is painted across ground the implement cannot have reached.
    // A fix taken standing adds no pair: its position is the receiver's
    // scatter and its course no course of the implement's.
    const bool standing = motion.standing;
    // Not while a start is pending: such strips have no pair yet, and a held one would give them a
    // beginning and an end at the same spot.
    if (motion.withinNoise && !m_bStartPending && GetStripCount() > 0) {
        // Where the strips end if they end before the implement is seen to
        // move on: the last position, on the course it was last seen with.
        m_bHeldPair = true;
        m_HeldPair = pair;
    }
    // RestartNeeded comes first so that the layout's change flag is cleared on a jump too;
    // otherwise the next fix would restart the strips once more.
    const bool restart = RestartNeeded(fix, standing) || motion.jumped;
    if (restart) {
        const bool hadStrips = GetStripCount() > 0;
        int closing = 0;
        if (hadStrips) {
            // After a jump closing stays 0, so the new strips begin at the new position and not on
            // the old pairs.
            if (!motion.jumped) {
                if (standing)
                    AppendHeldPair();
                else
                    AppendPair(pair);
                // Must come before CloseStrips, which empties the list and may delete strips.
                closing = TakeClosingPairs();
            }
            CloseStrips();
        }
        // Set before OpenStrips, which stamps this quality on the new strips.
        m_GpsQuality = fix.m_GPSQuality;
        // The strips that follow on over the same zones begin on the pairs
        // the closed ones ended on (as the outline kept them): neither a
        // gap nor an overlap between the two. Strips opened standing begin
        // where the implement stands, with the course it drives off on.
        if (OpenStrips(hadStrips) && closing == GetStripCount() && closing > 0) {
            StartOnClosingPairs();
        } else if (standing) {
            m_bStartPending = true;
            m_PendingStart = pair;
        } else {
            AppendPair(pair);
        }
        if (GetStripCount() > 0 && (m_StartTime.isNull() || m_PeriodStartTime.isNull())) {
            // The time logging was switched on is preferred to now, as the first fix may come
            // later.
            const QDateTime start = m_LoggingOnTime.isValid() ? m_LoggingOnTime : CoverageWallClockNow();
            if (m_StartTime.isNull())
                m_StartTime = start;
            // This visit's own start, for its period of the coverage
            // history (a reloaded layer's start is the event's first).
            if (m_PeriodStartTime.isNull())
                m_PeriodStartTime = start;
        }
        // New strips are a whole interval old before their first copy.
        m_bProvisionalClock = std::isfinite(fix.m_Time);
        m_ProvisionalTime = fix.m_Time;
    } else if (!standing) {
        AppendPair(pair);
    }
    // Right after a restart no time has passed, so this writes nothing then.
    WriteOpenStripsIfDue(fix.m_Time);
}

int CCoverageLayer::TakeClosingPairs()
{
    QMutexLocker guard(m_pMutex);
    const int count = static_cast<int>(m_OpenStrips.size());
    for (int i = 0; i < count; ++i) {
        const CCoveragePolygon* strip = m_OpenStrips[static_cast<size_t>(i)];
        // Strips opened standing that never drove off end on nothing.
        if (strip->GetPairCount() == 0)
            return 0;
        // Read back from the strip instead of reusing the pair just added, because the strip may
        // have thinned or altered its outline.
        m_ClosingPairs[i] = strip->GetPair(strip->GetPairCount() - 1);
    }
    return count;
}

void CCoverageLayer::StartOnClosingPairs()
{
    // Starts the measuring at the common pair, so the way from there to the next fix counts for
    // the new strips. The caller has checked that there is at least one closing pair.
    TallySwath(m_ClosingPairs[0].m_CentreEast, m_ClosingPairs[0].m_CentreNorth);
    QMutexLocker guard(m_pMutex);
    for (size_t i = 0; i < m_OpenStrips.size(); ++i)
        m_OpenStrips[i]->AddPair(m_ClosingPairs[i], true);
}

void CCoverageLayer::AppendHeldPair()
{
    if (!m_bHeldPair)
        return;
    // The strips reach the last position taken within the receiver's noise
    // (a receiver without a speed creeping on), not its course.
    SCoverageEdgePair last = m_HeldPair;
    // Creeping within the noise gives no usable course, so the edges are set square to the course
    // of the last pair added.
    last.m_Heading = m_LastHeading;
    AppendPair(last);
}

// Ends the open strips: final swath and rate, totals, store, then the card. What the store refuses
// is deleted here, what it accepts is queued for writing. With no strips open it returns early and
// leaves times and file alone.
void CCoverageLayer::CloseStrips()
{
    // Ahead of both the lock and the swath choice, because it locks for itself and its last metres
    // count in the tally. It does nothing if OnFix has already added the held pair.
    AppendHeldPair();
    std::vector<CCoveragePolygon*> stored;
    bool hadStrips = false;
    const int swath = TalliedSwath();
    {
        QMutexLocker guard(m_pMutex);
        hadStrips = !m_OpenStrips.empty();
        m_bStartPending = false;
        CSectionLayout* source = m_pSource.load();
        for (size_t i = 0; i < m_OpenStrips.size(); ++i) {
            CCoveragePolygon* strip = m_OpenStrips[i];
            strip->SetSwathNumber(swath);
            // Stamped before the totals are taken, since the amount below uses the strip's rate.
            if (source)
                source->StampAppliedRate(static_cast<int>(i), *strip);
            const double area = strip->GetArea();
            // The comparisons also fail for NaN, so a broken outline cannot spoil a running total.
            // Without a coverage history the strip is stored but not totalled.
            if (m_pCoverageHistory && area > 0.0 && area < kSingleMax) {
                Add(m_LoggedArea, area);
                const int type = source ? source->GetMaterialType() : CSectionLayout::kDefaultMaterialType;
                const CVariety* variety = strip->GetVariety();
                m_pCoverageHistory->AddArea(type, variety ? variety->GetIndex() : -1, area);
                m_pCoverageHistory->NotePeriodStart(m_PeriodStartTime);
                // Area is in square metres and the rate counts per 10000 of them: 5000 m2 at a
                // rate of 200 add 100.
                Add(m_LoggedAmount, area * strip->GetRate() / 10000.0);
            }
            if (m_Store.Add(strip))
                stored.push_back(strip);
            else
                delete strip;
        }
        m_OpenStrips.clear();
    }
    if (!hadStrips)
        return;
    m_EndTime = CoverageWallClockNow();
    if (m_StartTime.isNull())
        m_StartTime = m_EndTime;
    m_Unwritten.insert(m_Unwritten.end(), stored.begin(), stored.end());
    // Called after the lock is released, so that a slow card does not hold up threads reading the
    // open strips.
    WritePending();
}

// Puts copies of the open strips on the card at intervals of fix time, so that a loss of power
// costs no more than the latest stretch. They sit behind the closed records from m_ProvisionalBase
// on, and the next write takes them off again.
void CCoverageLayer::WriteOpenStripsIfDue(double fixTime)
{
    if (!std::isfinite(fixTime))
        return;
    if (!m_bProvisionalClock) {
        m_bProvisionalClock = true;
        m_ProvisionalTime = fixTime;
        return;
    }
    double elapsed = fixTime - m_ProvisionalTime;
    // From 86395 to 5 the difference is -86390, which becomes 10 s. Half a day is the divide: a
    // smaller step back is taken as time running back.
    if (elapsed < -43200.0)
        elapsed += 86400.0; // the time of day wrapped at midnight
    if (elapsed < 0.0) {
        // Time ran back (a replayed log): count from here.
        m_ProvisionalTime = fixTime;
        return;
    }
    if (elapsed < kProvisionalSeconds)
        return;
    // Moved on before the checks below, so a failed or skipped write waits a full interval and is
    // not tried again at each fix.
    m_ProvisionalTime = fixTime;
    // Strips that wait for the card go first, at the next close; a file no
    // reload chose is not written.
    if (!m_Unwritten.empty() || m_FileInfo.filePath().isEmpty())
        return;
    // Copied under the lock and written after it, so the card write works on strips nobody
    // changes.
    std::vector<CCoveragePolygon> copies;
    {
        QMutexLocker guard(m_pMutex);
        copies.reserve(m_OpenStrips.size());
        for (size_t i = 0; i < m_OpenStrips.size(); ++i) {
            const double area = m_OpenStrips[i]->GetArea();
            if (!(area > 0.0 && area < kSingleMax))
                continue;
            // The rate the strip carries since it opened: its mean over the
            // samples is taken once, when it closes.
            copies.push_back(*m_OpenStrips[i]);
            copies.back().SetSwathNumber(TalliedSwath());
        }
    }
    // With an earlier base the call goes ahead even without copies, to take the outdated ones off
    // the file.
    if (copies.empty() && m_ProvisionalBase < 0)
        return;
    std::vector<const CCoveragePolygon*> polygons;
    polygons.reserve(copies.size());
    for (const CCoveragePolygon& copy : copies)
        polygons.push_back(&copy);
    const QString material = EventAccess().eventMaterial ? EventAccess().eventMaterial() : QString();
    int base = -1;
    size_t written = 0;
    if (m_BeforeCardWrite)
        m_BeforeCardWrite();
    // Say the file has 40 closed records and three strips are open: the copies become records 40
    // to 42 and the base is 40. Next time records from 40 on are cut and three longer copies
    // follow, again with base 40.
    WriteCoverageTail(m_FileInfo, m_ProvisionalBase, polygons, material, base, written);
    // Without a base the file was not opened or not cut back: whatever
    // copies it holds are still behind the old base.
    if (base >= 0)
        m_ProvisionalBase = base;
}

// Writes the closed strips that wait for the card and takes the provisional copies off in the same
// opening of the file. Strips that fail stay queued for the next close, and the driver is told
// once per spell of failures.
void CCoverageLayer::WritePending()
{
    if (m_Unwritten.empty() && m_ProvisionalBase < 0)
        return;
    if (m_FileInfo.filePath().isEmpty()) {
        // No reload chose a file (recording outside a field): nothing to write to.
        m_Unwritten.clear();
        m_ProvisionalBase = -1;
        return;
    }
    const QString material = EventAccess().eventMaterial ? EventAccess().eventMaterial() : QString();
    // The closed strips take the place of their provisional copies.
    const std::vector<const CCoveragePolygon*> polygons(m_Unwritten.begin(), m_Unwritten.end());
    int base = -1;
    size_t done = 0;
    if (m_BeforeCardWrite)
        m_BeforeCardWrite();
    WriteCoverageTail(m_FileInfo, m_ProvisionalBase, polygons, material, base, done);
    // Once cut back, the file ends in closed records, which a later write must not remove. Without
    // a base the old value stays and the cut is tried again.
    if (base >= 0)
        m_ProvisionalBase = -1;
    // Drops as many from the front as were appended: of five waiting with two written, three stay.
    // Just the pointers go, the strips remain in the store.
    m_Unwritten.erase(m_Unwritten.begin(), m_Unwritten.begin() + static_cast<std::ptrdiff_t>(done));
    if (!m_Unwritten.empty()) {
        if (!m_bWriteFailureShown) {
            m_bWriteFailureShown = true;
            PublishNotice(2, QObject::tr("Coverage could not be written to the data card. It is kept and "
                                         "written again with the next strip."), kNoticeBoxId);
        }
    } else if (m_bWriteFailureShown) {
        m_bWriteFailureShown = false;
        CProgramLog::Log(eLogInfo, "Coverage written to the data card again");
    }
}

// Returns the layer to its state before any event. The layout and history are let go of, not
// deleted.
void CCoverageLayer::Reset()
{
    {
        QMutexLocker guard(m_pMutex);
        for (CCoveragePolygon* strip : m_OpenStrips)
            delete strip;
        m_OpenStrips.clear();
        m_pSource = nullptr;
        // Emptied ahead of the store, because its pointers lead to strips the store holds.
        m_Unwritten.clear();
        m_Store.Clear();
        for (std::atomic<double>* total : {&m_LoggedArea, &m_LoggedAmount, &m_LoadedArea, &m_LoadedAmount})
            total->store(0.0);
        m_LoadState = 0;
        m_StartTime = QDateTime();
        m_EndTime = QDateTime();
        m_LoggingOnTime = QDateTime();
        m_PeriodStartTime = QDateTime();
        m_ZoneCount = 0;
        m_bWriteFailureShown = false;
        m_Motion.Reset();
        m_bStartPending = false;
        m_bHeldPair = false;
        m_SwathCount = 0;
        m_bTallied = false;
        m_ProvisionalBase = -1;
        m_bProvisionalClock = false;
    }
    m_pCoverageHistory = nullptr;
}

void CCoverageLayer::PublishNotice(int icon, const QString& text, int id)
{
    SMessageBoxRequest request(icon, text, QString(), QString(), QString(), QString(), 0, 0);
    // Boxes with the same id are meant to be one and the same notice; an id of 0 leaves the
    // request without one.
    if (id > 0)
        request.SetID(id);
    g_Dispatcher.Publish(SThreadedMessagePtr(new SMessageBoxDataMessage(request)));
}

// Refills the store from the event's folder and chooses the file later strips are written to.
// Files matching the pattern are read for their outlines, then the layer's own with its table. The
// own file comes last because LoadFile sets m_bVarietyCapable anew each time.
void CCoverageLayer::LoadAllExistingCoverage()
{
    CProgramLog::Log(eLogTrace, "LoadAllExistingCoverage()...");
    // Strips still waiting are dropped before the store that holds them is cleared, and an old
    // base would cut records off the newly chosen file.
    m_Unwritten.clear();
    m_ProvisionalBase = -1;
    m_Store.Clear();
    const SEventAccess access = EventAccess();
    const QString folder = access.eventFolder ? access.eventFolder() : QString();
    if (folder.isEmpty()) {
        // An empty name makes both card writers leave the disk alone.
        m_FileInfo = QFileInfo();
        CProgramLog::Log(eLogTrace, "...LoadAllExistingCoverage()");
        return;
    }
    const QDir dir(folder);
    const QStringList others = dir.entryList(QStringList() << "*_Coverage.shp", QDir::Files | QDir::NoDotAndDotDot,
                                             QDir::Name);
    for (const QString& name : others) {
        const QString path = dir.filePath(name);
        if (!name.isEmpty() && QFileInfo(path).size() > 0)
            LoadFile(path, false);
    }
    m_FileInfo = QFileInfo(dir.filePath(OwnFileName()));
    if (m_FileInfo.exists())
        LoadFile(m_FileInfo.absoluteFilePath(), true);
    else
        m_bVarietyCapable = true;
    CProgramLog::Log(eLogTrace, "...LoadAllExistingCoverage()");
}

// Warns without stopping the load: the columns are still read as far as they can be.
void CCoverageLayer::CheckCoverageDefinition(CDbfFile& table)
{
    const int status = table.CompareFieldDefinitions();
    QString text;
    switch (status) {
    case CDbfFile::eDefinitionsMatch:
        return;
    case CDbfFile::eFileHasMore:
        text = QObject::tr("The coverage file holds more information than the current file definition. "
                           "Please start a new event.");
        break;
    case CDbfFile::eFileHasFewer:
        text = QObject::tr("The coverage file holds less information than the current file definition. "
                           "Please start a new event.");
        break;
    default:
        text = QObject::tr("The coverage file definition differs from the current file definition. "
                           "Please start a new event.");
        break;
    }
    PublishNotice(2, text, kNoticeBoxId);
}

// Rebuilds strips from the rings of one shapefile and adds them to the store and the loaded
// totals. With own set, the table supplies height, rate, material and quality as well as the
// layer's start and end times; otherwise the strips have rate 0 and height 0. Damaged or
// implausible records are counted and passed over.
void CCoverageLayer::LoadFile(const QString& path, bool own)
{
    const SEventAccess access = EventAccess();
    m_bVarietyCapable = false;
    CShapeFileReader reader(path);
    CCoverageDbfFile table;
    if (!reader.IsHeaderRead())
        return;
    CProgramLog::Log(eLogTrace, "Open File %s", "Coverage");
    bool tableOpen = false;
    if (own) {
        if (!table.Open(path, CDbfFile::eRead))
            return;
        tableOpen = true;
        CheckCoverageDefinition(table);
        const int records = table.GetRecordCount();
        QDateTime stamp;
        // Records are in order of closing, so the last row gives the end and the first row, below,
        // the start.
        if (records > 0 && table.ReadRecord(records - 1)) {
            QDate date;
            QDateTime time;
            if (table.GetDate(eCovDateClosed, date) && table.GetTime(eCovTimeClosed, time))
                m_EndTime = QDateTime(date, time.time());
        }
        // The records close in whole seconds: the history may know the end
        // within the second (a repaired visit's last fix).
        const QDateTime ended = m_pCoverageHistory ? m_pCoverageHistory->GetLatestEnd() : QDateTime();
        if (ended.isValid() && (!m_EndTime.isValid() || ended > m_EndTime))
            m_EndTime = ended;
        // Without a first row there is nothing to load; this leaves before the load state and the
        // logging lock are touched.
        if (!table.ReadRecord(0)) {
            table.Close(true);
            return;
        }
        QDate date;
        QDateTime time;
        if (table.GetDate(eCovDateClosed, date) && table.GetTime(eCovTimeClosed, time))
            m_StartTime = QDateTime(date, time.time());
        // The records hold only their closing times; the event's coverage
        // history keeps when its periods began (the LOGGING switch). Its
        // earliest start is the layer's, unless the first record closed
        // before it (periods from before starts were kept).
        const QDateTime begun = m_pCoverageHistory ? m_pCoverageHistory->GetEarliestStart() : QDateTime();
        if (begun.isValid() && (!m_StartTime.isValid() || begun < m_StartTime))
            m_StartTime = begun;
    }

    // The state is 1 during a load, 2 after a complete one and 0 when it was abandoned.
    m_LoadState = 1;
    LoggingLock(0, true);
    int count = reader.GetRecordCount();
    if (count < 0) {
        // A cut or damaged index: the records are counted in the file itself.
        count = reader.CountRecordsInFile();
        CProgramLog::Log(eLogWarning, "Coverage file %s: its index gives no record count; %d records found in the file",
                         path.toLocal8Bit().constData(), count);
    }
    int skipped = 0;
    int refused = 0;
    for (int r = 1; r <= count; ++r) {
        // Looked at on every fifth record, so that leaving the field does not have to wait for a
        // large file.
        if (r % 5 == 0) {
            const int state = LastStateRequest();
            if (state != 2 && state != 3) {
                CProgramLog::Log(eLogTrace, "Bailing out of loading Existing Coverage (%d%%)", r * 100 / count);
                m_LoadState = 0;
                break;
            }
        }
        bool isNull = false;
        C2DPositionVector* points = nullptr;
        int pointCount = 0;
        int* parts = nullptr;
        int partCount = 0;
        if (!reader.ReadNextPolyShape(isNull, points, pointCount, parts, partCount)) {
            // A damaged record: the ones behind it are still read.
            ++skipped;
            if (!reader.SkipRecord()) {
                // If record 4 of 10 fails and cannot be stepped over, 1 + (10 - 4) = 7 records
                // count as skipped, 4 to 10.
                skipped += count - r;
                break;
            }
            continue;
        }
        // The reader leaves the points and parts to the caller; held here, they are freed on each
        // way out of this pass.
        std::unique_ptr<C2DPositionVector> ownedPoints(points);
        std::unique_ptr<int[]> ownedParts(parts);
        if (isNull || !points || pointCount < 2 || static_cast<int>(points->size()) < pointCount)
            continue;
        const C2DPosition& a = (*points)[0];
        const C2DPosition& b = (*points)[static_cast<size_t>(pointCount - 1)];
        CPosition first;
        CPosition last;
        // The shapefile's X is longitude and Y latitude, while SetLLA takes latitude first.
        first.SetLLA(a.GetY(), a.GetX(), 0.0, false);
        last.SetLLA(b.GetY(), b.GetX(), 0.0, false);
        CPosition nullIsland;
        nullIsland.SetLLA(0.0, 0.0, 0.0, false);
        // NaN and infinity are ruled out by themselves, and a latitude beyond 90 degrees cannot be
        // a place on earth.
        const bool finite = std::isfinite(a.GetX()) && std::isfinite(a.GetY()) && std::isfinite(b.GetX()) &&
                            std::isfinite(b.GetY()) && std::fabs(a.GetY()) <= 90.0 && std::fabs(b.GetY()) <= 90.0;
        // A closed ring ends where it began, so a wide gap between the ends marks a broken one.
        // Points near latitude 0, longitude 0 come from positions that were never set: 3 degrees
        // north and east is some 470 km away and refused, 4 and 4 is some 630 km and passes.
        const bool good = finite && !first.IsNull() && !last.IsNull() && first.DistanceTo(last) <= kMaxEndGap &&
                          first.DistanceTo(nullIsland) >= kMinFromNullIsland;
        if (!good) {
            ++refused;
            if (CProgramLog::GetLogLevel() >= eLogTrace2) {
                CProgramLog::Log(eLogTrace2, "*** Aborted load of bad Coverage polygon! (in %s)", "Coverage");
                CProgramLog::Log(eLogTrace2, "Bad polygon has %d points", pointCount);
                CProgramLog::Log(eLogTrace2, "Start Point: %s", first.ToLLAString().c_str());
                CProgramLog::Log(eLogTrace2, "  End Point: %s", last.ToLLAString().c_str());
                if (CProgramLog::GetLogLevel() >= eLogTraceAll) {
                    for (int k = 0; k < pointCount; ++k)
                        CProgramLog::Log(eLogTraceAll, "Point %2d: %.8f x %.8f", k, (*points)[k].GetX(),
                                         (*points)[k].GetY());
                }
            }
            continue;
        }
        // Shapes are counted from 1 here, table rows from 0.
        const bool haveRecord = own && tableOpen && table.ReadRecord(r - 1);
        double height = 1e308;
        if (haveRecord)
            table.GetDouble(eCovHeight, height, 1e308);
        // The height the ring was written at, so the conversion gives the plane's points back; 0
        // if the table has none.
        const double h = height < 1e300 ? height : 0.0;
        CCoveragePolygon* strip = new CCoveragePolygon();
        // The ring goes along the left edge and back along the right. With 7 points the pairs are
        // 0 and 5, 1 and 4, 2 and 3; point 6 closes the ring and is left out.
        for (int k = 0; k < (pointCount - 1) / 2; ++k) {
            const C2DPosition& lp = (*points)[static_cast<size_t>(k)];
            const C2DPosition& rp = (*points)[static_cast<size_t>(pointCount - 2 - k)];
            const ENUPoint l = FPL_ltp_lla_to_enu(LLAPoint{lp.GetY(), lp.GetX(), h});
            const ENUPoint rr = FPL_ltp_lla_to_enu(LLAPoint{rp.GetY(), rp.GetX(), h});
            SCoverageEdgePair pair;
            pair.m_LeftEast = l.east;
            pair.m_LeftNorth = l.north;
            pair.m_LeftUp = l.up;
            pair.m_RightEast = rr.east;
            pair.m_RightNorth = rr.north;
            pair.m_RightUp = rr.up;
            pair.m_CentreEast = (l.east + rr.east) / 2.0;
            pair.m_CentreNorth = (l.north + rr.north) / 2.0;
            pair.m_CentreUp = l.up;
            // The file keeps no course, so the pair gets the value that stands for none.
            pair.m_Heading = 1e308;
            pair.m_GpsQuality = 0;
            strip->AddPair(pair, false);
        }
        double rate = 0.0;
        if (haveRecord) {
            table.GetDouble(eCovAppliedRate, rate, 0.0);
            // Written as a negation so that NaN becomes 0 as well.
            if (!(rate < 1e300))
                rate = 0.0;
            int materialId = -1;
            if (table.GetInt(eCovMaterialId, materialId, -1)) {
                strip->SetMaterialId(materialId);
                if (materialId >= 0 && access.eventVariety)
                    strip->SetVariety(access.eventVariety(materialId));
                // One row with a readable material number shows that the file has the column,
                // which spares the driver the new event.
                m_bVarietyCapable = true;
            }
            int quality = 0;
            table.GetInt(eCovGpsStatus, quality, 0);
            strip->SetGpsQuality(quality);
        }
        strip->SetRate(rate);
        const double area = strip->GetArea();
        // Kept apart from the logged totals, so this ground is not added to the coverage history a
        // second time.
        if (area > 0.0 && area < kSingleMax) {
            Add(m_LoadedArea, area);
            Add(m_LoadedAmount, area * rate / 10000.0);
        }
        if (!m_Store.Add(strip))
            delete strip;
    }
    if (skipped > 0)
        CProgramLog::Log(eLogError, "Coverage file %s: %d of %d records could not be read and were skipped",
                         path.toLocal8Bit().constData(), skipped, count);
    if (refused > 0)
        CProgramLog::Log(eLogError, "Coverage file %s: %d of %d records hold no usable strip and were skipped",
                         path.toLocal8Bit().constData(), refused, count);
    // The driver sees that ground recorded earlier is missing from the map
    // and the totals (not when the load was abandoned: the field is gone).
    if (skipped + refused > 0 && m_LoadState == 1) {
        // Capped at the record count, so the notice cannot report more lost than there were.
        const int lost = std::min(skipped + refused, count);
        // A box of its own: the file definition's notice may stand beside it.
        PublishNotice(2, QObject::tr("%1 of %2 coverage records could not be read").arg(lost).arg(count), 0);
    }
    if (m_LoadState == 1) {
        m_LoadState = 2;
        const CUnitsConverter* units = PreferenceAccess::UnitsConverter();
        const QString area = units ? units->FormatArea(m_LoadedArea.load(), 2) : QString::number(m_LoadedArea.load(), 'f', 2);
        CProgramLog::Log(eLogInfo, "Complete Loading Existing Coverage: NumberOfRecords(%d); Area(%s)", count,
                         qPrintable(area));
    }
    // The loop is left by break and not by return, so the bit set before it is cleared after an
    // abandoned load too.
    LoggingLock(0, false);
    if (tableOpen)
        table.Close(true);
}

void CCoverageLayer::WarnIfVarietyNeedsNewEvent()
{
    // The coverage thread may let go of the layer meanwhile (a field's end).
    CSectionLayout* source = nullptr;
    {
        QMutexLocker guard(m_pMutex);
        source = m_pSource.load();
        if (m_bVarietyCapable || !source)
            return;
    }
    // A single run without a variety needs no such column and brings no notice; several runs, or
    // one with a variety, do.
    if (source->CountVarietyRuns() > 1 || source->GetVarietyOfRun(0)) {
        PublishNotice(3, QObject::tr("You need to start a new Event in order to record coverage with variety "
                                     "information."), 0);
    }
}
