/*
 * Turns operator, field and fix messages into a pattern and a current swath in the guidance
 * library. ProcessMessages drains the queue into one handler per message type; OnNavData stores
 * the fix, and DoTask later uses it to have missing swaths built, select a swath and make it
 * current. Pattern and swath events go through ApplyOperationEvent, which the constructor also
 * calls for the preferred pattern; several of them end in StartTracking, which resets the search.
 * Direct access to the library's tables takes FPL_ScopedLock, held briefly because the guidance
 * thread waits for the same lock.
 */
#include "core/Guidance/GenerationThread.h"

#include "core/Field/Field.h"
#include "core/Operations/BenchmarkOffset.h"
#include "core/Guidance/GenerationServices.h"
#include "core/Guidance/GPSQuality.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Guidance/GuidanceServices.h"
#include "core/Guidance/PatternGeometry.h"
#include "core/Bus/SteeringInfo.h"
#include "core/Guidance/SwathRecords.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/FPL.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

std::atomic<CGenerationThread*> CGenerationThread::s_pInstance{nullptr};

namespace {

// Stored-line search range of the main-swath table and its slice.
const int kScanFirst = 11;
const int kScanLast = 2037;
const double kSliceFraction = 0.67;
// A selection slower than this is logged.
const qint64 kSlowSelectionMs = 50;
// More queued messages than this are logged.
const int kLongQueue = 20;
const int kHeadlandRingBase = 10000;

// The comparison is negated so that NaN counts as null too: std::fabs(NaN) < 1e37 is false, as it
// is for infinity and for any magnitude from 1e37 up. A heading of 3.1 is not null.
bool Null(double v)
{
    return !(std::fabs(v) < 1e37);
}

// The fallback is returned only while there is no preferences object. A stored value comes back as
// it is, without a range check.
int PreferenceInt(CPreferencesEntry<int> CPreferences::*entry, int fallback)
{
    return g_pPreferences ? static_cast<int>((g_pPreferences->*entry).Get()) : fallback;
}


FPL_VehicleFix NullFix()
{
    FPL_VehicleFix f;
    f.position = kFPLNullLLA;
    f.heading = kFPLNullDouble;
    f.speed = kFPLNullDouble;
    f.local = kFPLNullENU;
    f._enu_Nature = eAntennaPos;
    return f;
}

// Maps an id to its entry in the library's tables, or to null for another kind or a number outside
// the table. Headland rings count from 1, so ring 3 is entry 2. Main and curved swaths share one
// table, where negative numbers lie below kFPLMainSwathIndexOfZero. The pointer leads into shared
// storage, so the caller must hold the lock for as long as it uses it.
FPL_Swath* SwathRecord(FPL_SwathId id)
{
    if (id.kind == eSwathHeadland)
        return id.number >= 1 && id.number <= kFPLHeadlandsInUse ? &_fpl_HeadlandSwath[id.number - 1] : nullptr;
    if (id.kind == eSwathMain || id.kind == eSwathCurvedMain) {
        const int index = id.number + kFPLMainSwathIndexOfZero;
        return index >= 0 && index < kFPLMainSwathsInUse ? &_fpl_MainSwath[index] : nullptr;
    }
    return nullptr;
}

// Whether the library holds the swath with points (under the lock).
bool SwathHeld(FPL_SwathId id)
{
    FPL_ScopedLock lock;
    const FPL_Swath* s = SwathRecord(id);
    return s && s->pPoint && s->PointCount >= 2;
}

bool PatternDefined()
{
    FPL_ScopedLock lock;
    return _fpl_Field.PatternDefined;
}

// Asking with eSwathMain finds curved swaths as well, since both kinds share the table. A missing
// swath gives 0, so callers that test for fewer than 3 points take it as a straight one.
int MainSwathPointCount(int number)
{
    FPL_ScopedLock lock;
    const FPL_Swath* s = SwathRecord({static_cast<int16_t>(number), eSwathMain});
    return s && s->pPoint ? s->PointCount : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

CGenerationThread::CGenerationThread(CGuidanceManager* manager, int eventPeriodMs)
    : CSubscriberThread(eventPeriodMs, kTaskPeriodMs), m_pGuidanceManager(manager)
{
    m_recentVehiclePos = NullFix();
    s_pInstance.store(this);
    for (int type : {kNavDataMessage, kCoreUIMessage, kOperationEventMessage, kAppStateMessage, kSteeringInfoMessage})
        Subscribe(type, true);
    // The pattern the preference names, as if its event had come (nothing is
    // published yet: the thread does not run). The event has no record, so
    // no value is read from it.
    const int preference = PreferenceInt(&CPreferences::m_pattern, 0);
    const int value = -1;
    ApplyOperationEvent(preference, preference == eOpPatternLineFeatures ? &value : nullptr, nullptr, nullptr);
    m_recentVehiclePos = NullFix();
    m_CrossTrackError = kFPLNullDouble;
    // DoTask shifts the vehicle position by this stored value, while OnNavData asks for the
    // current offset at each fix during a definition.
    m_AntennaOffset = GuidanceServices::CurrentImplement().getAntennaLeftRightOffset();
    FPL_SetSwathCallbacks(-9999, nullptr, nullptr, nullptr);
    if (PatternDefined())
        StartTracking(true);
}

CGenerationThread::~CGenerationThread()
{
    // The thread must be stopped before the subscriptions, the callbacks and the last fix go,
    // because its handlers use them.
    Stop(5000);
    UnSubAll();
    FPL_SetSwathCallbacks(-9999, nullptr, nullptr, nullptr);
    {
        FPL_ScopedLock lock;
        // Another callback registered in the meantime is left in place.
        if (_fpl_Freeform.PassCallback == &CGenerationThread::OnFreeformSwathComplete)
            FPL_SetFreeformPassCallback(nullptr);
    }
    m_pLastGPSData.reset();
    CGenerationThread* self = this;
    // The exchange clears the pointer only while it still names this object. If a successor was
    // constructed first, it stays registered.
    s_pInstance.compare_exchange_strong(self, nullptr);
}

CGenerationThread* CGenerationThread::GetInstance()
{
    return s_pInstance.load();
}

void CGenerationThread::SetPublisher(std::function<void(const SThreadedMessagePtr&)> publisher)
{
    m_publisher = std::move(publisher);
}

void CGenerationThread::SetSelector(Selector selector)
{
    m_selector = std::move(selector);
}

void CGenerationThread::Send(const SThreadedMessagePtr& message)
{
    if (!message)
        return;
    // A publisher takes the place of the bus: a message goes to one or the other, not to both.
    if (m_publisher)
        m_publisher(message);
    else
        Publish(message);
}

void CGenerationThread::ShowBox(int id, int iconKind, const QString& text)
{
    SMessageBoxRequest request(iconKind, text, QString(), QString(), QString(), QString(), 0, -1);
    // CloseBox names the box by this same id, so a later step can close it without keeping the
    // request.
    request.SetID(id);
    Send(std::make_shared<SMessageBoxDataMessage>(request));
}

void CGenerationThread::CloseBox(int id)
{
    Send(SMessageBoxDataMessage::Close(QString::number(id), -1));
}

void CGenerationThread::SetDefining(bool on)
{
    // IsDefining answers from this copy only when there is no manager; with one, the manager's
    // flag decides.
    m_bLocalDefining = on;
    if (m_pGuidanceManager)
        m_pGuidanceManager->SetDefiningPattern(on);
}

bool CGenerationThread::IsDefining() const
{
    return m_pGuidanceManager ? m_pGuidanceManager->IsDefiningPattern() : m_bLocalDefining;
}

void CGenerationThread::ResetLibraryPattern(int pattern)
{
    if (m_pGuidanceManager)
        m_pGuidanceManager->ResetPattern(pattern);
    else
        CGuidanceManager::ResetLibraryPattern(pattern);
}

double CGenerationThread::SwathWidth() const
{
    return LockedSwathWidth();
}

// ---------------------------------------------------------------------------
// Drain

void CGenerationThread::ProcessMessages()
{
    const int waiting = PendingMessageCount();
    if (waiting > kLongQueue)
        CProgramLog::Log(eLogWarning, "Long Queue: %3d - %s", waiting, "CGenerationThread");
    SThreadedMessagePtr message;
    while (TakeMessage(message)) {
        Handle(message);
        // Drops the reference before the next message is taken, so this loop does not keep a
        // handled record alive.
        message.reset();
    }
}

void CGenerationThread::Handle(const SThreadedMessagePtr& message)
{
    if (!message)
        return;
    // The handlers cast the message to the record that its type and subtype stand for, so a sender
    // must pair them correctly.
    switch (message->m_Type) {
    case kNavDataMessage: OnNavData(message); break;
    case kCoreUIMessage: OnOperatorCommand(message); break;
    case kOperationEventMessage: OnOperationEvent(message); break;
    case kAppStateMessage: OnStateChange(message); break;
    case kSteeringInfoMessage: OnSteeringInfo(message); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// New fix

void CGenerationThread::OnNavData(const SThreadedMessagePtr& message)
{
    auto nav = std::static_pointer_cast<const SNavDataMessage>(message);
    const std::shared_ptr<const SGPSData> fix = nav->m_pVehicleGPSData;
    // A fix refused here or by the range test below changes nothing: the fix accepted before it
    // stays stored, and DoTask gets no new position from this message.
    if (!fix || fix->m_QualityLevel <= eGPSLevelBad || fix->m_Position.IsNull())
        return;
    const LLAPoint lla = fix->m_Position.GetLLA();
    const ENUPoint enu = fix->m_Position.GetENU();
    // Negated so that a NaN latitude is refused along with one beyond 90 degrees.
    if (!(std::fabs(lla.latitude) <= 90.0) || !LocalPointUsable(enu))
        return;
    m_pLastGPSData = fix;
    m_recentVehiclePos.position = lla;
    m_recentVehiclePos.local = enu;
    m_recentVehiclePos._enu_Nature = eBoomPos;
    m_recentVehiclePos.heading = fix->m_Heading;
    m_recentVehiclePos.speed = fix->m_Speed;
    if (IsDefining()) {
        const double offset = GuidanceServices::CurrentImplement().getAntennaLeftRightOffset();
        if (offset != 0.0 && !Null(fix->m_Heading)) {
            // Headings run clockwise from north, so adding a quarter turn points to the vehicle's
            // right. With heading 0 and an offset of 1.5 the sine is 1 and the cosine 0: the point
            // moves 1.5 to the east and keeps its north value.
            m_recentVehiclePos.local.east += offset * std::sin(fix->m_Heading + kFPLHalfPi);
            m_recentVehiclePos.local.north += offset * std::cos(fix->m_Heading + kFPLHalfPi);
        }
        if (m_bRecordOn && !m_bPaused) {
            FPL_VehicleFix state = m_recentVehiclePos;
            // The time of day and the point are set under one lock, so no other holder of the lock
            // can come between them.
            FPL_ScopedLock lock;
            FPL_SetTimeOfDay(static_cast<float>(fix->m_Time));
            FPL_RecordPathPoint(&state);
        }
    }
    // Without navigation parameters the error is null, a huge number. It therefore passes the
    // one-third-of-a-width test in DoTask and makes that pass select a swath again.
    m_CrossTrackError = nav->m_pNavParam ? nav->m_pNavParam->LookAheadXTE : kFPLNullDouble;
    // Stays set through later, poorer fixes until OnStateChange clears it. No swath is sent to
    // guidance before it is set.
    if (fix->m_QualityLevel > eGPSLevelPoorVertical)
        m_bGoodFixSeen = true;
}

// ---------------------------------------------------------------------------
// Periodic task

FPL_SwathId CGenerationThread::Select(FPL_VehicleFix* fix, bool keepKind)
{
    return m_selector ? m_selector(fix, keepKind) : FPL_SelectSwathByPosition(fix, keepKind);
}

// The figures are taken under the lock and written to the log after its release. False means there
// was nothing to log: no swath, or one without points.
bool CGenerationThread::LogSwathStatistics(FPL_SwathId id, const char* label)
{
    if (id.kind == eSwathNone)
        return false;
    SSwathStatistics s;
    {
        FPL_ScopedLock lock;
        s = SwathStatistics(SwathRecord(id));
    }
    if (s.points <= 0)
        return false;
    CProgramLog::Log(eLogDebug, "%s:%4d Pts:%3d  Length:%5.1fm  AverageGap:%4.1fm  MaxGap:%4.1fm  MinGap:%4.1fm", label,
                     id.number, s.points, s.length, s.length / s.points, s.maxGap, s.minGap);
    return true;
}

// One pass over the newest fix. It first checks the definition or has missing swaths built, then
// selects, sends and makes current a swath, and last updates the sections. The order matters
// because the section update is skipped in a pass whose selection has changed.
void CGenerationThread::DoTask()
{
    // The end of each pass nulls the position, so a fix is worked through once and later passes
    // return here until OnNavData stores another.
    if (!(std::fabs(m_recentVehiclePos.position.latitude) <= 90.0))
        return;
    bool sent = false;
    const bool defining = IsDefining();
    const int libraryPattern = LockedPattern();
    if (defining) {
        CheckDefinition();
    } else {
        const FPL_SwathId current = LockedCurrentSwath();
        if (!m_bTracking || m_Pattern == ePatternLineFeatures) {
            if (current.kind == eSwathNone && PatternDefined() && !m_bTracking)
                StartTracking(false);
        } else {
            // A swath can be current by its id while its table entry has no points; the library is
            // then asked for it before it is announced.
            if (current.kind != eSwathNone && !SwathHeld(current)) {
                FPL_GetSwath(current);
                LogSwathStatistics(current, "Swath");
            }
            // A new id is announced once, but the lack of a current swath is announced on every
            // pass. Headland building runs only in passes with nothing to announce.
            if (!FPL_SwathIdsEqual(current, m_LastSwathId) || current.kind == eSwathNone) {
                Send(std::make_shared<SThreadedMessage>(kOperationEventMessage, eOpCurrentSwathChanged));
                m_LastSwathId = current;
            } else if (m_Pattern == ePTRN_HEADLAND_AB_AUTO) {
                // Further headland rings, one per task, then the infill.
                bool built = false;
                {
                    FPL_ScopedLock lock;
                    if (!FPL_HasInfillBoundary()) {
                        // The loop takes the lowest missing ring from 2 up and stops. With rings
                        // at 4 and ring 2 present, this pass makes ring 3 and a later one ring 4,
                        // so no single hold of the lock covers the whole set. Ring 1 is not made
                        // here.
                        const int rings = std::min<int>(FPL_GetNumberOfHeadlands(), kFPLHeadlandsInUse);
                        for (int n = 2; n <= rings; ++n) {
                            if (!_fpl_HeadlandSwath[n - 1].pPoint) {
                                FPL_GenerateHeadlandSwath(static_cast<int16_t>(n));
                                break;
                            }
                        }
                        FPL_MakeInfillBoundary();
                        built = FPL_HasInfillBoundary();
                    }
                }
                // The message goes out after the lock is released, so sending it does not hold up
                // threads waiting for the library.
                if (built)
                    CloseBox(eBoxGenerationWait);
            }
        }
    }

    ENUPoint pause;
    // While a pause point is set, the selection below starts from that point and not from the
    // vehicle's own position.
    if (LockedPauseSet(&pause))
        m_recentVehiclePos.local = pause;

    // During a definition no swath is selected, except with FreeForm.
    if (m_bTracking && (!defining || libraryPattern == ePTRN_FREEFORM)) {
        if (m_AntennaOffset != 0.0 && !Null(m_recentVehiclePos.heading)) {
            ENUPoint moved;
            FPL_ProjectPoint(&m_recentVehiclePos.local, m_recentVehiclePos.heading + kFPLHalfPi, m_AntennaOffset,
                             &moved);
            m_recentVehiclePos.local = moved;
        }
        if (libraryPattern == ePatternLineFeatures) {
            SearchStoredLines(m_recentVehiclePos);
        } else {
            const double w = SwathWidth();
            // The present swath is kept while the vehicle stays within a third of a width of it,
            // which stops the choice from flickering between neighbours. With a width of 12 an
            // error of 3.9 keeps it and 4.0 selects again.
            if (std::fabs(m_CrossTrackError) >= w / 3.0 || m_bReselect || libraryPattern == ePTRN_FREEFORM ||
                m_CurrentSwathId.kind == eSwathNone) {
                const bool keepKind =
                    m_CurrentSwathId.kind == eSwathMain || m_CurrentSwathId.kind == eSwathCurvedMain;
                // The selector receives a pointer it may write through, so it works on a copy and
                // the stored fix stays as it was.
                FPL_VehicleFix fix = m_recentVehiclePos;
                const qint64 start = GuidanceNowMs();
                m_CurrentSwathId = Select(&fix, keepKind);
                const qint64 took = GuidanceNowMs() - start;
                if (took > kSlowSelectionMs)
                    CProgramLog::Log(eLogTrace, "FPL_SelectSwathByPosition: %dms", static_cast<int>(took));
            }
            // When the selection finds nothing, the swath pending in the library is taken instead,
            // and generated first if it has no points. FreeForm has no such fallback and ends the
            // reselection even without a swath.
            if (m_CurrentSwathId.kind == eSwathNone && libraryPattern != ePTRN_FREEFORM) {
                const FPL_SwathId requested = FPL_GetPendingSwath();
                m_CurrentSwathId = requested;
                if (requested.kind != eSwathNone && !SwathHeld(requested)) {
                    FPL_GetSwath(requested);
                    m_CurrentSwathId = FPL_SetCurrentSwath(requested);
                }
            } else {
                if (m_bReselect && m_Pattern == ePTRN_EQUIDISTANT_CURVES)
                    CloseBox(eBoxGenerationWait);
                m_bReselect = false;
            }
        }
        // SwathChanged has to stand first: it also records the id for the next comparison, and
        // after the || it would be skipped whenever m_bReselect is set. The pass counts as sent
        // even if the tests below hold the swath back.
        if (SwathChanged(m_CurrentSwathId) || m_bReselect) {
            sent = true;
            if (m_CurrentSwathId.kind != eSwathNone)
                m_bReselect = false;
            if (m_bTracking && m_bGoodFixSeen && PatternDefined()) {
                const FPL_SwathId id = m_CurrentSwathId;
                FPL_SendSwath(&id);
                MakeCurrent(m_CurrentSwathId);
                // The stored-line search starts again from the swath made
                // current. While none is, a search under way goes on: begun
                // again on every task it would never end.
                if (m_CurrentSwathId.kind != eSwathNone) {
                    m_BestDistance = kFPLNullDouble;
                    m_DistanceToCurrentSwath = kFPLNullDouble;
                    m_bScanWrapped = false;
                    const int index = m_CurrentSwathId.kind == eSwathHeadland ? m_CurrentSwathId.number - 1
                                                                              : m_CurrentSwathId.number + 1023;
                    m_ScanIndex = static_cast<short>(std::max(index, 0));
                }
            }
        }
    }
    if (m_bGoodFixSeen && PatternDefined() && !sent) {
        const FPL_SwathId current = LockedCurrentSwath();
        if (current.kind != eSwathNone)
            FPL_UpdateSwathSections(&current);
    }
    // Marks the fix as used. The local position, heading and speed are left for code that needs
    // the last known place, such as the line extension.
    m_recentVehiclePos.position = kFPLNullLLA;
}

// The library can refuse a swath it has not generated yet, so a refusal is answered by generating
// it and asking once more. If that is refused too, m_CurrentSwathId ends with kind none, and later
// passes look for a swath again.
void CGenerationThread::MakeCurrent(FPL_SwathId id)
{
    FPL_SwathId accepted = FPL_SetCurrentSwath(id);
    if (accepted.kind == eSwathNone && id.kind != eSwathNone) {
        FPL_GetSwath(id);
        accepted = FPL_SetCurrentSwath(id);
    }
    m_CurrentSwathId = accepted;
}

// Each call replaces the id it compares with, so asking twice about the same new id gives true and
// then false. For contour and FreeForm an unchanged id is not enough, and the library's own change
// flag decides.
bool CGenerationThread::SwathChanged(FPL_SwathId id)
{
    const bool differs = !FPL_SwathIdsEqual(id, m_ChangeTestId);
    m_ChangeTestId = id;
    if (differs)
        return true;
    const int pattern = LockedPattern();
    if (pattern == ePatternContour || pattern == ePTRN_FREEFORM)
        return FPL_CurrentSwathChanged();
    return false;
}

// Begins a fresh search from the library's current swath and forces a selection on the next pass.
// The current swath is sent only when tracking was off before, which is why callers that want it
// sent again set m_bTracking to false first.
void CGenerationThread::StartTracking(bool installCallbacks)
{
    if (installCallbacks)
        InstallSwathRecordCallbacks();
    const bool wasTracking = m_bTracking;
    m_DistanceToCurrentSwath = kFPLNullDouble;
    m_CurrentSwathId = LockedCurrentSwath();
    m_bReselect = true;
    if (m_CurrentSwathId.kind == eSwathHeadland) {
        // The start lies two entries before the current ring, kept inside the table: ring 5 is
        // entry 4 and starts at 2, while ring 1 would give -2 and starts at 0.
        m_ScanIndex = static_cast<short>(std::min(std::max(m_CurrentSwathId.number - 1 - 2, 0), kFPLHeadlandsInUse - 1));
    } else {
        // The scan starts two entries below the current line, so its lower neighbours are measured
        // early. A start outside the scanned range falls back to kScanFirst.
        const int index = m_CurrentSwathId.number + kFPLMainSwathIndexOfZero - 2;
        m_ScanIndex = static_cast<short>(index < kScanFirst || index > kScanLast ? kScanFirst : index);
    }
    m_BestIndex = 9999;
    m_BestDistance = kFPLNullDouble;
    m_bScanWrapped = false;
    m_bTracking = true;
    if (!wasTracking && m_CurrentSwathId.kind != eSwathNone && m_bGoodFixSeen) {
        const FPL_SwathId id = m_CurrentSwathId;
        FPL_SendSwath(&id);
    }
}

// One slice of the search for the stored line nearest the vehicle.
void CGenerationThread::SearchStoredLines(FPL_VehicleFix position)
{
    // A start index outside the range, such as one left by a headland swath, is replaced by
    // beginning the tracking again. The search itself then waits for the next pass.
    if (m_ScanIndex < kScanFirst || m_ScanIndex > kScanLast) {
        m_bTracking = false;
        StartTracking(true);
        return;
    }
    const double w = SwathWidth();
    const FPL_SwathId current = LockedCurrentSwath();
    const int currentIndex = current.number + kFPLMainSwathIndexOfZero;
    const bool currentIsMain = current.kind == eSwathMain || current.kind == eSwathCurvedMain;
    if (currentIsMain && currentIndex >= kScanFirst && currentIndex <= kScanLast) {
        double d = kFPLNullDouble;
        {
            FPL_ScopedLock lock;
            d = DistanceToSwath(&_fpl_MainSwath[currentIndex], position.local);
        }
        if (!Null(d)) {
            m_DistanceToCurrentSwath = d;
            if (d <= w / 3.0)
                return;
        }
    }
    const qint64 start = GuidanceNowMs();
    // A slice may use about two thirds of the task period. The clock is read only between groups
    // of entries, so a slice can overrun by one group.
    const qint64 budget = static_cast<qint64>(kSliceFraction * kTaskPeriodMs);
    const short sliceStart = m_ScanIndex;
    bool complete = false;
    // The lock is taken for a few entries at a time, never for the slice.
    const int kEntriesPerLock = 32;
    while (!complete) {
        {
            FPL_ScopedLock lock;
            for (int k = 0; k < kEntriesPerLock && !complete; ++k) {
                const FPL_Swath& s = _fpl_MainSwath[m_ScanIndex];
                if (s.pPoint && s.PointCount >= 2) {
                    const double d = DistanceToSwath(&s, position.local);
                    // The test is strict, so of two lines equally far away the one scanned first
                    // stays the best.
                    if (d < m_BestDistance) {
                        m_BestDistance = d;
                        m_BestIndex = m_ScanIndex;
                    }
                    if (m_ScanIndex == currentIndex && currentIsMain)
                        m_DistanceToCurrentSwath = d;
                }
                ++m_ScanIndex;
                // The search is over once it has wrapped round, found a line nearer than 9999 and
                // passed the current line's entry. Started two entries below the current line, it
                // has by then measured every entry: up to kScanLast, then from kScanFirst to the
                // current one. The index has already been advanced, so the comparison is made
                // after the current entry was measured.
                if (m_bScanWrapped && m_BestDistance < 9999.0 &&
                    current.number < m_ScanIndex - kFPLMainSwathIndexOfZero) {
                    complete = true;
                    break;
                }
                if (m_ScanIndex > kScanLast) {
                    m_ScanIndex = kScanFirst;
                    m_bScanWrapped = true;
                }
                if (m_ScanIndex == sliceStart)
                    break;
            }
        }
        // The slice ends with a result, after a full circle, or when its time is spent. Index,
        // best distance and wrap flag are members, so the next pass goes on where this one
        // stopped.
        if (complete || m_ScanIndex == sliceStart || GuidanceNowMs() - start >= budget)
            break;
    }
    if (!complete)
        return;
    m_bScanWrapped = false;
    const int number = m_BestIndex - kFPLMainSwathIndexOfZero;
    // Stored lines carry no kind of their own: a line of 2 points becomes a straight swath, and
    // one of 3 or more a curved one.
    m_CurrentSwathId = {static_cast<int16_t>(number), MainSwathPointCount(number) < 3 ? eSwathMain : eSwathCurvedMain};
    m_DistanceToCurrentSwath = m_BestDistance;
    // Without this reset the next search would compare with a distance measured from an older
    // vehicle position.
    m_BestDistance = kFPLNullDouble;
}

// ---------------------------------------------------------------------------
// Operation events

void CGenerationThread::OnOperationEvent(const SThreadedMessagePtr& message)
{
    const int id = message->m_SubType;
    if (id == eOpPatternLineFeatures || id == eOpSelectSwath) {
        const int value = static_cast<const SSingleIntMessage*>(message.get())->m_nValue;
        ApplyOperationEvent(id, &value, nullptr, message.get());
    } else if (id == eOpPivotEdgeDistance) {
        const double value = static_cast<const SSingleDoubleValueMessage*>(message.get())->m_Value;
        ApplyOperationEvent(id, nullptr, &value, message.get());
    } else {
        ApplyOperationEvent(id, nullptr, nullptr, message.get());
    }
}

// Applies one event, whether it came from the bus or from the constructor. The pointers are null
// when the event carries no such value, and raw is null in the constructor's call, so each case
// tests what it reads. The steps after the switch apply to the pattern events alone and rely on
// m_Pattern being set already.
void CGenerationThread::ApplyOperationEvent(int id, const int* value, const double* doubleValue,
                                            const SThreadedMessage* raw)
{
    switch (id) {
    case eOpPatternParallel: m_Pattern = ePTRN_PARALLEL_AB; break;
    case eOpPatternCurves: m_Pattern = ePTRN_EQUIDISTANT_CURVES; break;
    case eOpPatternPivot:
        m_Pattern = ePTRN_PIVOT_ACB_AUTO;
        m_bPivotPathValid = false;
        break;
    case eOpPatternHeadland: {
        m_Pattern = ePTRN_HEADLAND_AB_AUTO;
        const int wanted = PreferenceInt(&CPreferences::m_headlands, 1);
        FPL_ScopedLock lock;
        // A preference outside 1 to kFPLHeadlandsInUse is passed on as 0.
        FPL_SetNumberOfHeadlands(static_cast<int16_t>(wanted >= 1 && wanted <= kFPLHeadlandsInUse ? wanted : 0));
        if (!(_fpl_Field.NumberOfHeadlands > 0))
            CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "_fpl_Field.NumberOfHeadlands > 0");
        break;
    }
    case eOpPatternFreeform:
        m_Pattern = ePTRN_FREEFORM;
        StartTracking(true);
        break;
    case eOpPatternLineFeatures:
        // The constructor's event has no value: every line feature.
        m_LineFeatureId = value ? *value : -1;
        m_Pattern = ePatternLineFeatures;
        {
            FPL_ScopedLock lock;
            _fpl_Field.Pattern = ePatternLineFeatures;
            _fpl_Field.PointA = kFPLNullENU;
            _fpl_Field.PointB = kFPLNullENU;
        }
        // The lock is released for the load, which takes it again line by line. The pattern is
        // marked defined only afterwards, and also when no line could be loaded.
        LoadGuidanceLines();
        {
            FPL_ScopedLock lock;
            _fpl_Field.PatternDefined = true;
        }
        break;
    case eOpPatternChangePending: m_bPatternChangePending = true; break;
    case eOpStoredSwathLoaded: CloseBox(eBoxOperatorPrompt); break;
    // Changed swaths end a definition under way. Tracking is switched off first so that
    // StartTracking sends the current swath again.
    case eOpSwathsChanged:
        m_LastSwathId = {0, 0};
        SetDefining(false);
        m_bTracking = false;
        StartTracking(true);
        break;
    case eOpExtendABLine: {
        if (LockedPattern() == ePTRN_PARALLEL_AB && !IsDefining() && !Null(m_recentVehiclePos.local.east)) {
            FPL_VehicleFix fix = m_recentVehiclePos;
            {
                FPL_ScopedLock lock;
                FPL_ExtendLineToVehicle(&fix);
            }
            const FPL_SwathId current = LockedCurrentSwath();
            if (current.kind != eSwathNone) {
                // Both neighbours are emptied and requested again, so that they do not keep points
                // made before the extension. With swath 4 current these are 3 and 5, while 4
                // itself is left alone.
                for (int n = current.number - 1; n <= current.number + 1; ++n) {
                    {
                        FPL_ScopedLock lock;
                        FPL_Swath* s = SwathRecord({static_cast<int16_t>(n), eSwathMain});
                        if (s && n != current.number)
                            FPL_EmptySwath(s);
                    }
                    if (n != current.number)
                        FPL_GetSwath({static_cast<int16_t>(n), eSwathMain});
                }
            }
        }
        StartTracking(false);
        break;
    }
    case eOpTrackingOff: m_bTracking = false; break;
    // One number carries both kind and swath: 10002 is headland ring 2, and -3 is main swath -3,
    // curved when it holds 3 or more points. Other numbers below 10000 that lie outside -1023 to
    // 1023 are passed on as straight main swaths.
    case eOpSelectSwath: {
        if (!value) {
            CProgramLog::Log(eLogError, "Select swath event without a swath number ignored");
            break;
        }
        const int n = *value;
        FPL_SwathId id;
        if (n >= kHeadlandRingBase)
            id = {static_cast<int16_t>(n - kHeadlandRingBase), eSwathHeadland};
        else if (n > -1024 && n < 1024)
            id = {static_cast<int16_t>(n), MainSwathPointCount(n) < 3 ? eSwathMain : eSwathCurvedMain};
        else
            id = {static_cast<int16_t>(n), eSwathMain};
        // The library must have accepted the swath before StartTracking runs, because that reads
        // the current swath back from the library.
        if (FPL_SetCurrentSwath(id).kind == eSwathNone) {
            FPL_GetSwath(id);
            FPL_SetCurrentSwath(id);
        }
        m_bTracking = false;
        StartTracking(true);
        m_DistanceToCurrentSwath = kFPLNullDouble;
        break;
    }
    case eOpCurrentSwathChanged:
        m_bTracking = false;
        StartTracking(true);
        break;
    case eOpPivotEdgeDistance:
        // A NaN or infinite distance is ignored and the previous one stays.
        if (doubleValue && std::isfinite(*doubleValue))
            m_PivotEdgeDistance = *doubleValue;
        break;
    case eOpBenchmarkOffset:
        if (raw) {
            auto* offset = static_cast<const SBenchMarkOffsetMessage*>(raw);
            CBenchmarkOffset::SetValues(offset->m_East, offset->m_North, offset->m_Up);
        }
        break;
    default: break;
    }

    if (id >= eOpPatternParallel && id <= eOpPatternLineFeatures) {
        // The library is reset only when a pending change was announced and the pattern really
        // differs. The old pattern must be looked at before the reset, since its FreeForm swaths
        // are cleared only on leaving that pattern.
        if (m_bPatternChangePending && LockedPattern() != m_Pattern) {
            if (LockedPattern() == ePTRN_FREEFORM)
                FPL_ClearFreeformSwaths();
            ResetLibraryPattern(m_Pattern);
        }
        m_bPatternChangePending = false;
    }
    if (id >= eOpPatternParallel && id <= eOpPatternFreeform) {
        m_PromptCount = 0;
        if (id == eOpPatternHeadland || id == eOpPatternFreeform)
            ShowPrompt(0);
        if (id == eOpPatternFreeform) {
            LoadFreeformSwaths();
            // The callback is set last, after the load has reset the library pattern and cleared
            // the tables. From then on each completed swath reaches OnFreeformSwathComplete, which
            // stores it.
            FPL_ScopedLock lock;
            FPL_SetFreeformPassCallback(&CGenerationThread::OnFreeformSwathComplete);
        }
    }
}

// ---------------------------------------------------------------------------
// Application states

void CGenerationThread::OnStateChange(const SThreadedMessagePtr& message)
{
    const int state = message->m_SubType;
    // Every state change, even to a defined field, requires a new fix of sufficient quality before
    // a swath is sent.
    m_bGoodFixSeen = false;
    switch (state) {
    case eFieldDefined:
        StartTracking(true);
        m_FieldTransitionCount = 0;
        m_bPaused = LockedPauseSet();
        break;
    case eCreatingField:
        CBenchmarkOffset::Zero();
        CBenchmarkOffset::Clear();
        // counted like a closing
        [[fallthrough]];
    case eClosingField:
        // Only eFieldDefined sets the count back to 0. Closing one field counts 1, and creating
        // the next before any is defined counts 2 and requests the restart.
        ++m_FieldTransitionCount;
        // From the second transition on, this thread is to be made afresh
        // for the next field. The request is kept by the manager and carried
        // out when that field is defined, before its guidance starts; it is
        // not a state on the bus, so it can never arrive late and end
        // guidance in a field already defined.
        if (m_FieldTransitionCount > 1 && m_pGuidanceManager)
            m_pGuidanceManager->RequestGenerationRestart();
        break;
    default: break;
    }
    // Tracking survives only a change to a defined field, where StartTracking has just switched it
    // on.
    if (state != eFieldDefined)
        m_bTracking = false;
}

// ---------------------------------------------------------------------------
// Steering information

void CGenerationThread::OnSteeringInfo(const SThreadedMessagePtr& message)
{
    const int id = message->m_SubType;
    if (id > 34)
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "pEvent->m_ID < eSX_PerformSXInitialization");
    if (id != eSX_GuidanceInfo)
        return;
    auto* info = static_cast<const SSX_GuidanceInfoMessage*>(message.get());
    // The controller's swath is followed only for a pivot pattern and only from source 1; other
    // records are dropped.
    if (!info->m_pRecord || info->m_Source != 1 || m_Pattern != ePTRN_PIVOT_ACB_AUTO)
        return;
    const int16_t controller = info->m_pRecord->ROCurrentSwath;
    const int16_t library = LockedCurrentSwath().number;
    if (controller == library)
        return;
    CProgramLog::Log(eLogTrace4, "SX doesn't match KVD [%d --> %d] ... force snap", library, controller);
    // On a mismatch the controller's number wins. MakeCurrent generates that swath if the library
    // refuses it at first, and then stores the id the library accepted in place of this one.
    m_CurrentSwathId = {controller, eSwathCurvedMain};
    MakeCurrent(m_CurrentSwathId);
}
