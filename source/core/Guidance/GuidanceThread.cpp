#include "core/Guidance/GuidanceThread.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Field/Field.h"
#include "core/Guidance/GenerationMessages.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Guidance/GuidanceLineSwaths.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Guidance/GuidanceServices.h"
#include "core/Guidance/PatternGeometry.h"
#include "core/Operations/BenchmarkOffset.h"
#include "core/Guidance/SwathRecords.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "libs/fpl/FPL.h"
#include "utilities/ProgramLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::atomic<CGuidanceThread*> CGuidanceThread::s_pInstance{nullptr};
QMutex CGuidanceThread::s_CopyMutex;
SGPSData CGuidanceThread::s_ImplementGPSCopy;
SGPSData CGuidanceThread::s_AuxiliaryGPSCopy;

PELVAN_BEGIN_MESSAGE_MAP(CGuidanceThread)
    PELVAN_ON_MESSAGE(kGPSDataMessage, OnGPSData)
    PELVAN_ON_MESSAGE(kCoreUIMessage, OnOperatorCommand)
    PELVAN_ON_MESSAGE(kOperationEventMessage, OnOperationEvent)
    PELVAN_ON_MESSAGE(kAppStateMessage, OnStateChange)
    PELVAN_ON_MESSAGE(kSteeringInfoMessage, OnSteeringInfo)
    PELVAN_ON_MESSAGE(kImplementSteeringInfoMessage, OnSteeringInfo)
    PELVAN_ON_MESSAGE(kGPSEventMessage, OnGPSEvent)
    PELVAN_ON_MESSAGE(kSettingChangeMessage, OnSettingChange)
PELVAN_END_MESSAGE_MAP()

namespace {

// Library writes that do not lock by themselves, made under the lock: the
// generation thread reads the same state.
void ClearRecordedPathLocked()
{
    FPL_ScopedLock lock;
    FPL_ClearRecordedPath();
}

void SetImplementGeometryLocked(double width, double lateral, double foreAft, double turnRadius)
{
    FPL_ScopedLock lock;
    FPL_SetImplementGeometry(width, lateral, foreAft, turnRadius);
}

// The speed and course the receiver gave with its fix, kept in the record
// the guidance takes it into: the record's own are the guidance's to
// replace (the library's speed made from the positions where the receiver
// gave none, or one below its least; the course held standing).
void KeepReceiverMotion(SGPSData& record, const SGPSData& given)
{
    record.m_ReceiverSpeed = given.m_Speed;
    record.m_ReceiverCourse = given.m_Heading;
    record.m_bReceiverMotion = true;
}

// Data sources of a fix.
const int kSourceVehicle = 1;
const int kSourceFurther = 2;
const int kSourceImplement = 4;
const int kSourceAuxiliary = 7;
const int kSourceAuxiliaryOther = 8;

// A fix this long after the previous one of its receiver is logged as a gap.
const qint64 kFixGapLogMs = 270;
// Without a fix for this long a receiver's record shows "No GPS".
const qint64 kNoGPSTimeOutMs = 1500;
// Messages from two receivers further apart than this start a new epoch.
const qint64 kEpochGapMs = 100;
// The steering controller is asked to take the current swath again at most
// this often while it does not steer.
const qint64 kResyncPeriodMs = 9000;
// The two-point line that tells the steering side where the origin is.
const int kOriginSwathNumber = -1013;
const double kOriginLineLength = 500.0;
const double kOriginLineHeading = 0.123;
// Headland rings travel to the steering side as 10000 + the ring number.
const int kHeadlandRingBase = 10000;

// 1 mph and half of it, in km/h: below these the course is not trusted.
const double kSlowSpeedKmh = 1.609344;
const double kCreepSpeedKmh = 0.804672;
// Moving less than this between two fixes keeps the previous course.
const double kMinimumMoveMetres = 0.1;
// Beyond this east coordinate the plane is not used for guidance.
const double kPlaneLimitMetres = 100000.0;
// Accuracy estimates outside this range are no estimate.
const double kMinimumAccuracy = 1e-5;
const double kMaximumAccuracy = 9999.0;

// The no-GPS record's values.
const double kNoGPSCorrectionAge = 999.0;
const float kNoGPSDop = 99.0f;

const int kLastLoggedNone = 0;
int g_lastVehicleTypeLogged = kLastLoggedNone;
int g_lastImplementTypeLogged = kLastLoggedNone;

const char* CorrectionTypeText(int type)
{
    static const char* const kNames[] = {"None",   "Auto",          "WAAS",           "Beacon", "OmniSTAR VBS",
                                         "Thales", "External RTCM", "OmniSTAR HP/XP", "RTK",    "OmniSTAR HP/XP - VBS"};
    return type >= 0 && type < 10 ? kNames[type] : "Unknown";
}

bool Null(double v)
{
    return !(std::fabs(v) < kFPLNullDouble * 0.5);
}

// A geodetic form the guidance library can use.
bool LLAValid(const CPosition& position)
{
    const LLAPoint lla = position.GetLLA();
    return !Null(lla.latitude) && !Null(lla.longitude) && !Null(lla.altitude) && std::fabs(lla.latitude) <= 90.0 &&
           std::fabs(lla.altitude) <= 50000.0 && std::isfinite(lla.latitude) && std::isfinite(lla.longitude) &&
           std::isfinite(lla.altitude);
}

bool ENUKnown(const CPosition& position)
{
    const ENUPoint enu = position.GetENU();
    return !Null(enu.east) && !Null(enu.north) && std::isfinite(enu.east) && std::isfinite(enu.north);
}

// A course the hitch model may take: known and finite.
double UsableCourse(double course)
{
    return Null(course) || !std::isfinite(course) ? 0.0 : course;
}

int PreferenceFlag(bool fallback)
{
    return g_pPreferences ? static_cast<bool>(g_pPreferences->m_steerline.Get()) : fallback;
}

double PreferenceDouble(CPreferencesEntry<double> CPreferences::*entry, double fallback)
{
    return g_pPreferences ? static_cast<double>((g_pPreferences->*entry).Get()) : fallback;
}

bool PreferenceBool(CPreferencesEntry<bool> CPreferences::*entry, bool fallback)
{
    return g_pPreferences ? static_cast<bool>((g_pPreferences->*entry).Get()) : fallback;
}

double TurnRadius()
{
    return std::max(5.0, PreferenceDouble(&CPreferences::m_smoothedTurnRadius, 10.0));
}

} // namespace

CGuidanceThread::CGuidanceThread(CGuidanceManager* manager, int eventPeriodMs)
    : CSubscriberThread(eventPeriodMs, 10), m_pManager(manager), m_HitchModel(1, CVector2D(0.0f, 0.0f))
{
    std::fill(std::begin(m_CrossTrackHistory), std::end(m_CrossTrackHistory), 0.0);
    m_bSteeringGPS = PreferenceFlag(true);
    m_VehicleFixTime = m_ImplementFixTime = GuidanceNowMs();
    s_pInstance.store(this);
    CGPSStatusAssociation::SetTextSource(&m_texts);
    for (int type : {kGPSDataMessage, kCoreUIMessage, kOperationEventMessage, kAppStateMessage, kSteeringInfoMessage,
                     kImplementSteeringInfoMessage, kGPSEventMessage, kSettingChangeMessage})
        // A fix wakes the thread: its epoch is computed at once, not at the
        // next event period.
        Subscribe(type, true, type == kGPSDataMessage);
}

CGuidanceThread::~CGuidanceThread()
{
    CGPSStatusAssociation::SetTextSource(nullptr);
    CGuidanceThread* self = this;
    s_pInstance.compare_exchange_strong(self, nullptr);
    Stop(5000);
    UnSubAll();
}

CGuidanceThread* CGuidanceThread::GetInstance()
{
    return s_pInstance.load();
}

void CGuidanceThread::Handle(const SThreadedMessagePtr& message)
{
    if (!message)
        return;
    switch (message->m_Type) {
    case kGPSDataMessage: OnGPSData(message); break;
    case kCoreUIMessage: OnOperatorCommand(message); break;
    case kOperationEventMessage: OnOperationEvent(message); break;
    case kAppStateMessage: OnStateChange(message); break;
    case kSteeringInfoMessage:
    case kImplementSteeringInfoMessage: OnSteeringInfo(message); break;
    case kGPSEventMessage: OnGPSEvent(message); break;
    case kSettingChangeMessage: OnSettingChange(message); break;
    default: break;
    }
}

void CGuidanceThread::SetPublisher(std::function<void(const SThreadedMessagePtr&)> publisher)
{
    m_publisher = std::move(publisher);
}

void CGuidanceThread::Send(const SThreadedMessagePtr& message)
{
    if (!message)
        return;
    if (m_publisher)
        m_publisher(message);
    else
        g_Dispatcher.Publish(message);
}

// ---------------------------------------------------------------------------
// Benchmark offset and the published copies

bool CGuidanceThread::IsBenchmarkOffsetSet()
{
    return CBenchmarkOffset::IsSet();
}

void CGuidanceThread::SetBenchmarkOffset(double east, double north, double up)
{
    CBenchmarkOffset::Set(east, north, up);
}

void CGuidanceThread::AddBenchmarkOffset(const ENUPoint& offset)
{
    CBenchmarkOffset::Add(offset.east, offset.north, offset.up);
}

ENUPoint CGuidanceThread::GetBenchmarkOffset() const
{
    const SBenchmarkOffset offset = CBenchmarkOffset::Get();
    return {offset.m_East, offset.m_North, offset.m_Up};
}

void CGuidanceThread::ApplyBenchmarkOffset(SGPSData& fix) const
{
    const SBenchmarkOffset held = CBenchmarkOffset::Get();
    if (!held.m_bSet || !ENUKnown(fix.m_Position))
        return;
    const ENUPoint offset = {held.m_East, held.m_North, held.m_Up};
    ENUPoint enu = fix.m_Position.GetENU();
    enu.east += offset.east;
    enu.north += offset.north;
    enu.up = Null(enu.up) ? enu.up : enu.up + offset.up;
    CPosition shifted;
    if (shifted.SetENU(enu)) {
        shifted.SetLLAHeld(true);
        fix.m_Position = shifted;
    }
}

SGPSData CGuidanceThread::GetImplementGPSData()
{
    QMutexLocker guard(&s_CopyMutex);
    return s_ImplementGPSCopy;
}

SGPSData CGuidanceThread::GetAuxiliaryGPSData()
{
    QMutexLocker guard(&s_CopyMutex);
    return s_AuxiliaryGPSCopy;
}

void CGuidanceThread::SetFixes(const SGPSData& implement, const SGPSData& auxiliary)
{
    QMutexLocker guard(&s_CopyMutex);
    s_ImplementGPSCopy = implement;
    s_AuxiliaryGPSCopy = auxiliary;
}

// ---------------------------------------------------------------------------
// Fixes

void CGuidanceThread::OnGPSData(SThreadedMessagePtr message)
{
    const auto* data = static_cast<const SGPSDataMessage*>(message.get());
    if (!data->m_pGPSData)
        return;
    const SGPSData& fix = *data->m_pGPSData;
    const qint64 now = GuidanceNowMs();
    const int source = fix.m_DataSource;
    switch (source) {
    case kSourceVehicle: TakeVehicleFix(fix, now); break;
    case kSourceImplement: TakeImplementFix(fix, now); break;
    case kSourceFurther:
    case kSourceAuxiliary:
    case kSourceAuxiliaryOther: TakeFurtherFix(fix, now); break;
    default: CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "false"); break;
    }

    // Epoch counting: one fix of each receiver makes a computation.
    ++m_PositionsGathered;
    const qint64 sincePrevious = m_GPSMessageTime < 0 ? 0 : now - m_GPSMessageTime;
    m_GPSMessageTime = now;
    if (sincePrevious > kEpochGapMs && m_positionsToGather == m_PositionsGathered && source != m_LastSource)
        m_PositionsGathered = 1;
    m_LastSource = source;

    // A complete epoch is computed at once, not at the next task step: no
    // fix waits up to a task period, and two fixes of one receiver that
    // arrive within one period are never merged into one computation.
    if (LLAValid(m_VehicleGPS.m_Position) && m_PositionsGathered >= m_positionsToGather)
        Compute();
}

void CGuidanceThread::TakeVehicleFix(const SGPSData& fix, qint64 now)
{
    if (m_bVehicleFixSeen && now - m_VehicleFixTime > kFixGapLogMs)
        CProgramLog::Log(eLogDebug, "Vehicle inter-GPS gap = %dms (UTC= %.2fs)", static_cast<int>(now - m_VehicleFixTime),
                         fix.m_Time - m_VehicleGPS.m_Time);
    const double previousCourse = m_VehicleGPS.m_Heading;
    const int previousSequence = m_VehicleGPS.m_FixCounter;
    m_VehicleGPS = fix;
    KeepReceiverMotion(m_VehicleGPS, fix);
    const bool courseKnown = !Null(fix.m_Heading) && std::isfinite(fix.m_Heading);
    if (!m_bVehicleFixSeen && courseKnown && ENUKnown(fix.m_Position)) {
        const ENUPoint enu = fix.m_Position.GetENU();
        m_HitchModel.SetVehiclePose(enu.east, enu.north, fix.m_Heading);
        m_HitchModel.Reset();
    }
    m_bVehicleFixSeen = true;
    m_bVehicleTimedOut = false;
    m_VehicleFixTime = now;
    m_VehicleGPS.m_FixCounter = previousSequence + 1 == 0 ? 1 : previousSequence + 1;
    if (!m_bSteeringGPS && !(std::fabs(fix.m_Speed) > kSlowSpeedKmh))
        m_VehicleGPS.m_Heading = previousCourse;
    if (m_VehicleLinkPercent != 255)
        m_VehicleGPS.m_Percentage = m_VehicleLinkPercent;
    ApplyBenchmarkOffset(m_VehicleGPS);
    if (!m_bImplementFixSeen) {
        const int sequence = m_ImplementGPS.m_FixCounter;
        m_ImplementGPS = m_VehicleGPS;
        m_ImplementGPS.m_Position.Clear();
        m_ImplementGPS.m_FixCounter = sequence;
    }
}

void CGuidanceThread::TakeImplementFix(const SGPSData& fix, qint64 now)
{
    const int previousSequence = m_ImplementGPS.m_FixCounter;
    m_ImplementGPS = fix;
    const bool courseKnown = !Null(fix.m_Heading) && std::isfinite(fix.m_Heading);
    if (!m_bImplementFixSeen && courseKnown && ENUKnown(fix.m_Position)) {
        const ENUPoint enu = fix.m_Position.GetENU();
        m_HitchModel.SetVehiclePose(enu.east, enu.north, fix.m_Heading);
        m_HitchModel.Reset();
    }
    m_bImplementFixSeen = true;
    m_bImplementTimedOut = false;
    m_ImplementFixTime = now;
    m_ImplementGPS.m_FixCounter = previousSequence + 1 == 0 ? 1 : previousSequence + 1;
    m_ImplementGPS.m_Heading = kFPLNullDouble; // the task derives it
    if (m_ImplementLinkPercent != 255)
        m_ImplementGPS.m_Percentage = m_ImplementLinkPercent;
    ApplyBenchmarkOffset(m_ImplementGPS);
    if (!m_bVehicleFixSeen) {
        const int sequence = m_VehicleGPS.m_FixCounter;
        m_VehicleGPS = m_ImplementGPS;
        m_VehicleGPS.m_Position.Clear();
        m_VehicleGPS.m_FixCounter = sequence;
    }
}

void CGuidanceThread::TakeFurtherFix(const SGPSData& fix, qint64 now)
{
    const int source = fix.m_DataSource;
    SGPSData& target = source == kSourceFurther ? m_ImplementGPS : m_AuxiliaryGPS;
    m_ImplementFixTime = now;
    const double previousCourse = target.m_Heading;
    const CPosition previousPosition = target.m_Position;
    const int previousSequence = target.m_FixCounter;
    target = fix;
    target.m_FixCounter = previousSequence + 1 == 0 ? 1 : previousSequence + 1;
    if (m_ImplementLinkPercent != 255)
        target.m_Percentage = m_ImplementLinkPercent;
    const ENUPoint enu = target.m_Position.GetENU();
    if (!Null(enu.up) && ENUKnown(target.m_Position)) {
        CPosition local;
        if (local.SetENU(enu))
            target.m_Position = local;
    }
    ApplyBenchmarkOffset(target);
    if (target.m_Position.IsNull() == false && ENUKnown(target.m_Position))
        target.m_Position.SetLLAHeld(true);
    const bool moved = ENUKnown(previousPosition) && ENUKnown(target.m_Position) &&
                       previousPosition.DistanceTo(target.m_Position) >= kMinimumMoveMetres;
    if (!moved || !(std::fabs(target.m_Speed) > kCreepSpeedKmh))
        target.m_Heading = previousCourse;

    if (source == kSourceFurther &&
        (!m_bVehicleFixSeen || (!GuidanceServices::IsPluginActive(eGuidancePlugin_Steering) &&
                                !GuidanceServices::IsPluginActive(eGuidancePlugin_ManualGuidance)))) {
        m_VehicleGPS = target;
        KeepReceiverMotion(m_VehicleGPS, fix);
        m_bVehicleFixSeen = false;
        if (m_bImplementFixSeen && FPL_ltp_origin_is_set() && target.m_Position.IsNull() == false) {
            const LLAPoint lla = target.m_Position.GetLLA();
            CPosition local(lla, false);
            if (ENUKnown(local)) {
                const ENUPoint e = local.GetENU();
                m_HitchModel.SetVehiclePose(e.east, e.north, UsableCourse(target.m_Heading));
                m_HitchModel.Update();
                CPosition vehicle;
                if (vehicle.SetENU(m_HitchModel.GetImplementEast(), m_HitchModel.GetImplementNorth(), e.up)) {
                    vehicle.SetLLAHeld(true);
                    m_VehicleGPS.m_Position = vehicle;
                }
            }
        }
    }
    m_bImplementFixSeen = true;
    m_bImplementTimedOut = false;
}

// ---------------------------------------------------------------------------
// The periodic task

void CGuidanceThread::DoTask()
{
    if (LLAValid(m_VehicleGPS.m_Position) && m_PositionsGathered >= m_positionsToGather)
        Compute();
    CheckFixTimeOuts(GuidanceNowMs());
}

void CGuidanceThread::ClassifyFixes()
{
    const int correction = m_CorrectionType.load();
    const int kind = m_SteeringGPSStatus.pfq;

    SGPSData& v = m_VehicleGPS;
    v.m_GPSQuality = ClassifyQuality(v.m_NMEAQuality, correction, kind, true);
    v.m_QualityLevel = QualityLevel(v.m_GPSQuality, correction);
    if (v.m_QualityLevel == eGPSLevelBad) {
        // The last good position with its own time: the next good fix is
        // measured from it over the time that really passed.
        v.m_Position = m_LastGoodVehiclePosition;
        if (!m_LastGoodVehiclePosition.IsNull()) {
            v.m_Time = m_LastGoodVehicleTime;
            v.m_Date = m_LastGoodVehicleDate;
        }
    } else {
        m_LastGoodVehiclePosition = v.m_Position;
        m_LastGoodVehicleTime = v.m_Time;
        m_LastGoodVehicleDate = v.m_Date;
        if (v.m_QualityLevel >= eGPSLevelFair) {
            if (!m_bVehicleFixGood && (m_AppState == eCreatingField || m_AppState == eFieldDefined))
                UpgradeFieldOrigin();
            m_bVehicleFixGood = true;
            if (v.m_GPSQuality == eGPSQualityNoCorrections && v.m_QualityLevel == eGPSLevelGood)
                v.m_CorrectionAge = kFPLNullDouble;
        }
    }

    SGPSData& i = m_ImplementGPS;
    i.m_GPSQuality = ClassifyQuality(i.m_NMEAQuality, correction, kind, false);
    i.m_QualityLevel = QualityLevel(i.m_GPSQuality, correction);
    if (i.m_QualityLevel == eGPSLevelBad) {
        i.m_Position = m_LastGoodImplementPosition;
        if (!m_LastGoodImplementPosition.IsNull()) {
            i.m_Time = m_LastGoodImplementTime;
            i.m_Date = m_LastGoodImplementDate;
        }
    } else if (i.m_Position.IsNull() == false) {
        m_LastGoodImplementPosition = i.m_Position;
        m_LastGoodImplementTime = i.m_Time;
        m_LastGoodImplementDate = i.m_Date;
        if (m_PositionMode == ePositionLevelling && ENUKnown(i.m_Position)) {
            const ENUPoint e = i.m_Position.GetENU();
            m_HitchModel.SetVehiclePose(e.east, e.north, UsableCourse(i.m_Heading));
            m_HitchModel.Update();
        }
    }

    SGPSData& a = m_AuxiliaryGPS;
    a.m_GPSQuality = ClassifyQuality(a.m_NMEAQuality, correction, kind, false);
    a.m_QualityLevel = QualityLevel(a.m_GPSQuality, correction);
}

void CGuidanceThread::Compute()
{
    m_PositionsGathered = 0;
    ClassifyFixes();

    const bool markVehicle = GuidanceServices::IsPluginActive(eGuidancePlugin_ImplementSteering) ||
                             GuidanceServices::IsPluginActive(eGuidancePlugin_ImplementGuidance) ||
                             GuidanceServices::IsPluginActive(eGuidancePlugin_Levelling);
    const SDegradedGPSNotice notice =
        m_degraded.Update(m_VehicleGPS.m_GPSQuality, m_VehicleGPS.m_QualityLevel, m_ImplementGPS.m_GPSQuality,
                          m_ImplementGPS.m_QualityLevel, m_ImplementGPS.m_Position.IsNull() == false, markVehicle);
    Send(notice.MakeMessage());

    double& accuracy = m_VehicleGPS.m_HorizontalError;
    if (!(accuracy > kMinimumAccuracy) || accuracy > kMaximumAccuracy) {
        const double steering = m_SteeringGPSStatus.ROEstHorzPosErr;
        accuracy = steering > kMinimumAccuracy ? steering : kFPLNullDouble;
    }

    if (m_bVehicleFixGood && m_bFieldDefined && !FPL_ltp_origin_is_set())
        EstablishOrigin();

    FPL_VehicleFix state;
    state.position = m_VehicleGPS.m_Position.GetLLA();
    state.heading = m_VehicleGPS.m_Heading;
    state.speed = m_VehicleGPS.m_Speed;
    state.local = kFPLNullENU;
    state._enu_Nature = m_bSteeringGPS ? eDirectPos : eAntennaPos;
    FPL_SetTimeOfDay(static_cast<float>(m_VehicleGPS.m_Time));

    FPL_GuidanceInfo nav;
    RunGuidanceStep(state, nav, m_bVehicleFixGood && m_bFieldDefined);

    bool implementDerived = false;
    FollowHitch(nav, implementDerived);

    SGPSData vehicle = m_VehicleGPS;
    if (m_PositionMode == ePositionLevelling)
        vehicle.m_Heading = m_HitchModel.GetImplementHeading();
    PublishNavigation(nav, vehicle);

    m_VehicleGPS.m_Position.Clear();
    if (implementDerived)
        m_ImplementGPS.m_Position.Clear();
}

void CGuidanceThread::RunGuidanceStep(FPL_VehicleFix& state, FPL_GuidanceInfo& nav, bool guide)
{
    FPL_ClearGuidanceInfo(&nav);
    m_ShownCrossTrack = kFPLNullDouble;
    if (!guide) {
        // The library's vehicle is kept up to date, but it never founds the
        // plane from here: the field (or its first good fix) gives the origin.
        if (m_bVehicleFixGood && FPL_ltp_origin_is_set())
            FPL_UpdateVehicleState(&state);
        return;
    }
    FPL_GetGuidance(&state, &nav);
    if (!Null(state.local.east) && std::fabs(state.local.east) <= kPlaneLimitMetres) {
        if (state._enu_Nature == eAntennaPos) {
            m_VehicleGPS.m_Heading = state.heading;
            m_VehicleGPS.m_Speed = state.speed;
        }
    } else {
        FPL_UpdateVehicleState(&state);
        if (state._enu_Nature == eAntennaPos) {
            m_VehicleGPS.m_Heading = state.heading;
            m_VehicleGPS.m_Speed = state.speed;
        }
    }

    if (!Null(m_ImplementSteeringCrossTrack))
        nav.Spare0 = m_ImplementSteeringCrossTrack;
    const bool fromController = !Null(m_SteeringCrossTrack);
    if (fromController != m_bCrossTrackFromController) {
        m_CrossTrackIndex = 0;
        m_CrossTrackCount = 0;
        m_bCrossTrackFromController = fromController;
        m_nTakeOverFixes = fromController ? 0 : kTakeOverFixes;
    }
    if (fromController) {
        nav.LookAheadXTE = m_SteeringCrossTrack;
        m_LastControllerCrossTrack = m_SteeringCrossTrack;
        return;
    }
    // Taken over from the controller: while it steered the display's swath
    // stayed where it was (the swath follows the published cross-track,
    // which was the controller's), so the vehicle may be a pass or more on.
    // Beyond half a swath from it the swath is about to be picked again:
    // the lightbar keeps the controller's last value for those fixes
    // instead of going to its end. A fix-less record picks nothing (the
    // swath is picked on positions), so it does not count, and it has no
    // cross-track to show: a controller that let go for want of a fix
    // hands over when the fix is back.
    if (m_nTakeOverFixes > 0) {
        if (m_VehicleGPS.m_QualityLevel == eGPSLevelBad) {
            nav.LookAheadXTE = kFPLNullDouble;
            return;
        }
        --m_nTakeOverFixes;
        const double w = FPL_GetSwathWidth();
        if (!Null(nav.LookAheadXTE) && w > 0.0 && std::fabs(nav.LookAheadXTE) > w / 2.0) {
            m_ShownCrossTrack = m_LastControllerCrossTrack;
            return;
        }
        m_nTakeOverFixes = 0;
    }
    nav.LookAheadXTE = MeanCrossTrack(Null(nav.LookAheadXTE) ? kFPLNullDouble : -nav.LookAheadXTE);
}

double CGuidanceThread::MeanCrossTrack(double value)
{
    if (Null(value) || !std::isfinite(value)) {
        m_CrossTrackIndex = 0;
        m_CrossTrackCount = 0;
        return kFPLNullDouble;
    }
    m_CrossTrackHistory[m_CrossTrackIndex] = value;
    m_CrossTrackIndex = (m_CrossTrackIndex + 1) % 10;
    if (m_CrossTrackCount < 10)
        ++m_CrossTrackCount;
    double sum = 0.0;
    for (int k = 0; k < m_CrossTrackCount; ++k)
        sum += m_CrossTrackHistory[k];
    return sum / m_CrossTrackCount;
}

void CGuidanceThread::FollowHitch(FPL_GuidanceInfo& nav, bool& implementDerived)
{
    if (!m_bVehicleFixGood || !LLAValid(m_VehicleGPS.m_Position) || !ENUKnown(m_VehicleGPS.m_Position))
        return;
    const ENUPoint v = m_VehicleGPS.m_Position.GetENU();
    m_HitchModel.SetVehiclePose(v.east, v.north, UsableCourse(m_VehicleGPS.m_Heading));
    m_HitchModel.Update();

    if (!m_bImplementFixSeen && m_ImplementGPS.m_Position.IsNull()) {
        const int sequence = m_VehicleGPS.m_FixCounter;
        m_ImplementGPS = m_VehicleGPS;
        CPosition trailing;
        if (trailing.SetENU(m_HitchModel.GetImplementEast(), m_HitchModel.GetImplementNorth(), v.up)) {
            trailing.SetLLAHeld(true);
            m_ImplementGPS.m_Position = trailing;
        }
        m_ImplementGPS.m_Heading = m_HitchModel.GetImplementHeading();
        m_ImplementGPS.m_FixCounter = sequence;
        implementDerived = true;
    }

    const bool implementSteers = GuidanceServices::IsPluginActive(eGuidancePlugin_ImplementSteering) ||
                                 GuidanceServices::IsPluginActive(eGuidancePlugin_ImplementGuidance);
    if (m_bImplementFixSeen && implementSteers && ENUKnown(m_ImplementGPS.m_Position)) {
        const ENUPoint from = m_ImplementGPS.m_Position.GetENU();
        m_ImplementGPS.m_Heading = FPL_Heading(&from, &v);
    } else {
        m_ImplementGPS.m_Heading = m_HitchModel.GetImplementHeading();
    }

    if (GuidanceServices::IsPluginActive(eGuidancePlugin_ImplementGuidance)) {
        nav.Spare0 = kFPLNullDouble;
        FPL_VehicleFix implement;
        implement.position = m_ImplementGPS.m_Position.GetLLA();
        implement.local = m_ImplementGPS.m_Position.GetENU();
        implement._enu_Nature = eDirectPos;
        implement.heading = m_ImplementGPS.m_Heading;
        implement.speed = m_ImplementGPS.m_Speed;
        FPL_Lock();
        const FPL_Swath* swath = _fpl_Field.CurrentSwathRecord;
        if (swath && swath->PointCount > 1) {
            short hint = 0;
            nav.Spare0 = FPL_CrossTrackDistance(&implement, swath, &hint);
        }
        FPL_Unlock();
    }
}

void CGuidanceThread::PublishNavigation(const FPL_GuidanceInfo& nav, const SGPSData& vehicle)
{
    auto message = std::make_shared<SNavDataMessage>();
    message->m_pNavParam = std::make_shared<const FPL_GuidanceInfo>(nav);
    message->m_pVehicleGPSData = std::make_shared<const SGPSData>(vehicle);
    message->m_pImplementGPSData = std::make_shared<const SGPSData>(m_ImplementGPS);
    message->m_pSecondImplementGPSData = std::make_shared<const SGPSData>(m_AuxiliaryGPS);
    message->m_CrossTrackError = Null(m_ShownCrossTrack) ? nav.LookAheadXTE : m_ShownCrossTrack;
    message->m_ImplementCrossTrackError = nav.Spare0;
    message->m_bTightTurn = nav.TightTurn;
    message->m_TurnPointEast = nav.TightTurnPoint.east;
    message->m_TurnPointNorth = nav.TightTurnPoint.north;
    message->m_bVehicleGuidanceActive = m_bVehicleGuidanceActive;
    message->m_bImplementGuidanceActive = m_bImplementGuidanceActive;
    // Under the lock: the generation thread changes the current swath.
    const FPL_SwathId swath = LockedCurrentSwath();
    message->m_CurrentSwathNumber = swath.number;
    message->m_CurrentSwathKind = swath.kind;
    message->m_SteeringAngle = m_SteeringAngle;
    message->m_ImplementSteeringAngle = m_ImplementSteeringAngle;
    SetFixes(m_ImplementGPS, m_AuxiliaryGPS);
    Send(message);
}

// A receiver that fell silent: its record shows "No GPS" at the last good
// position, published at once so that the screens and the controllers (and
// the sections they switch) see it without waiting for a fix that never
// comes.
void CGuidanceThread::CheckFixTimeOuts(qint64 now)
{
    auto makeNoGPS = [](SGPSData& record, const CPosition& lastGood, double lastGoodTime, int lastGoodDate) {
        record.m_Position = lastGood;
        if (!lastGood.IsNull()) {
            record.m_Time = lastGoodTime;
            record.m_Date = lastGoodDate;
        }
        record.m_Speed = 0.0;
        // The silent receiver gives no speed and no course.
        record.m_ReceiverSpeed = kFPLNullDouble;
        record.m_ReceiverCourse = kFPLNullDouble;
        record.m_bReceiverMotion = true;
        record.m_GPSQuality = eGPSQualityNoGPS;
        record.m_QualityLevel = eGPSLevelBad;
        record.m_NMEAQuality = 0;
        record.m_NumSatellites = 0;
        record.m_CorrectionAge = kNoGPSCorrectionAge;
        record.m_Percentage = 0;
        record.m_HDOP = kNoGPSDop;
        record.m_VDOP = kNoGPSDop;
        record.m_FixCounter = record.m_FixCounter + 1 == 0 ? 1 : record.m_FixCounter + 1;
    };
    bool changed = false;
    if (m_bVehicleFixSeen && !m_bVehicleTimedOut && now - m_VehicleFixTime > kNoGPSTimeOutMs) {
        makeNoGPS(m_VehicleGPS, m_LastGoodVehiclePosition, m_LastGoodVehicleTime, m_LastGoodVehicleDate);
        m_bVehicleTimedOut = true;
        changed = true;
        // Without an implement receiver the implement's record is the
        // vehicle's: it goes silent with it.
        if (!m_bImplementFixSeen)
            makeNoGPS(m_ImplementGPS, m_LastGoodImplementPosition, m_LastGoodImplementTime, m_LastGoodImplementDate);
    }
    if (m_bImplementFixSeen && !m_bImplementTimedOut && now - m_ImplementFixTime > kNoGPSTimeOutMs) {
        makeNoGPS(m_ImplementGPS, m_LastGoodImplementPosition, m_LastGoodImplementTime, m_LastGoodImplementDate);
        m_bImplementTimedOut = true;
        changed = true;
    }
    if (!changed)
        return;
    m_PositionsGathered = 0;
    FPL_GuidanceInfo nav;
    FPL_ClearGuidanceInfo(&nav);
    PublishNavigation(nav, m_VehicleGPS);
    // The record waits for the next fix; no computation runs on it.
    m_VehicleGPS.m_Position.Clear();
}

// ---------------------------------------------------------------------------
// Commands, events and settings

void CGuidanceThread::OnOperatorCommand(SThreadedMessagePtr message)
{
    if (message->m_SubType == eCmdAutoguideOn)
        m_bVehicleGuidanceActive = true;
    else if (message->m_SubType == eCmdAutoguideOff)
        m_bVehicleGuidanceActive = false;
}

void CGuidanceThread::OnOperationEvent(SThreadedMessagePtr message)
{
    switch (message->m_SubType) {
    case eOpPivotRadius:
        if (auto* value = static_cast<const SSingleDoubleValueMessage*>(message.get()))
            m_PivotRadius = value->m_Value;
        break;
    case eOpBenchmarkOffset:
        if (auto* offset = static_cast<const SBenchMarkOffsetMessage*>(message.get()))
            SetBenchmarkOffset(offset->m_East, offset->m_North, offset->m_Up);
        break;
    case eOpNewGuidanceLine: {
        // The points of a new or stored line (the field, the definition).
        auto* line = static_cast<const SVoidPtrMessage*>(message.get());
        const C2DPositionVector* points = line->Data<C2DPositionVector>();
        if (!points) {
            CProgramLog::Log(eLogWarning, "New guidance line without points ignored");
            break;
        }
        if (points->empty()) {
            // The field's line in use was deleted: no line to guide along,
            // as in a field without one, and none for the steering either.
            FPL_SetPattern(0);
            {
                // The generation thread may be reading the current swath.
                FPL_ScopedLock lock;
                FPL_ResetGuidanceState();
            }
            Send(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, eSteeringCommandResetGuidance, 0));
            m_CrossTrackIndex = 0;
            m_CrossTrackCount = 0;
            CProgramLog::Log(eLogDetail, "Guidance line removed");
            break;
        }
        SGuidanceLineContext context;
        context.manager = m_pManager;
        context.pivotRadius = m_PivotRadius;
        context.goodVehicleFix = m_bVehicleFixGood;
        const SGPSData implement = GetImplementGPSData();
        if (!implement.m_Position.IsNull())
            context.implementPosition = implement.m_Position.GetENU();
        context.send = [this](const SThreadedMessagePtr& m) { Send(m); };
        GenerateGuidanceLineSwaths(*points, context);
        m_CrossTrackIndex = 0;
        m_CrossTrackCount = 0;
        break;
    }
    default:
        break;
    }
}

void CGuidanceThread::OnSettingChange(SThreadedMessagePtr message)
{
    if (message->m_SubType != eSettingLookAhead)
        return;
    const double t = PreferenceDouble(&CPreferences::m_lookAheadTime, 0.0);
    FPL_SetLookAhead(4, t, t, 1);
}

void CGuidanceThread::OnGPSEvent(SThreadedMessagePtr message)
{
    const int id = message->m_SubType;
    if (id == eGPSReceiverReconnecting) {
        m_bVehicleFixSeen = false;
        return;
    }
    if (id != eGPSReceiverReport && id != eGPSSteeringVehicleReport && id != eGPSSteeringImplementReport)
        return;
    auto* report = static_cast<const SGPSConfigurationInfoMessage*>(message.get());
    if (!report || !report->m_pInfo)
        return;
    const int type = report->m_pInfo->m_SelectedCorrectionType;
    if (id == eGPSSteeringImplementReport) {
        if (type != g_lastImplementTypeLogged) {
            CProgramLog::Log(eLogInfo, "Implmnt GPS Quality: %d, %s", type, CorrectionTypeText(type));
            g_lastImplementTypeLogged = type;
        }
        if (!GuidanceServices::IsPluginActive(eGuidancePlugin_Steering) &&
            !GuidanceServices::IsPluginActive(eGuidancePlugin_ManualGuidance)) {
            m_CorrectionType = type;
            m_texts.SetCorrectionType(type);
        }
        return;
    }
    m_CorrectionType = type;
    m_texts.SetCorrectionType(type);
    if (type != g_lastVehicleTypeLogged) {
        CProgramLog::Log(eLogInfo, "Desired GPS Quality: %d, %s", type, CorrectionTypeText(type));
        g_lastVehicleTypeLogged = type;
    }
    if (id == eGPSReceiverReport)
        m_SteeringGPSStatus.pfq = static_cast<std::uint8_t>(CorrectionKindOf(type));
}

void CGuidanceThread::OnSteeringInfo(SThreadedMessagePtr message)
{
    const int id = message->m_SubType;
    if (id >= eSX_PerformSXInitialization)
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "pEvent->m_ID < eSX_PerformSXInitialization");
    auto* info = static_cast<const SSteeringInfoBase*>(message.get());
    if (!info)
        return;
    const int source = info->m_Source;
    switch (id) {
    case eSX_StatusInfo:
    case eSX_StatusInfo2: {
        auto* status = static_cast<const SSX_StatusInfoMessage*>(message.get());
        if (!status || !status->m_pRecord)
            return;
        m_bSteeringEngaged = status->m_pRecord->m_StatusWord0 == kSX_Steering;
        const bool active = status->m_pRecord->m_StatusWord1 == kSX_Steering;
        if (source == kSourceVehicle)
            m_bVehicleGuidanceActive = active;
        else if (source == kSourceImplement)
            m_bImplementGuidanceActive = active;
        if (!m_bSteeringEngaged) {
            m_SteeringCrossTrack = kFPLNullDouble;
            m_ImplementSteeringCrossTrack = kFPLNullDouble;
            ResyncSteering(status->m_pRecord->m_StatusWord0);
        } else {
            EndResync("the controller steers");
        }
        break;
    }
    case eSX_GPSStatusInfo: {
        auto* gps = static_cast<const SSX_GPSStatusInfoMessage*>(message.get());
        if (!gps || !gps->m_pRecord)
            return;
        if (source == kSourceVehicle) {
            m_SteeringGPSStatus = *gps->m_pRecord;
            m_VehicleLinkPercent = gps->m_pRecord->ROCmrPercentage;
        } else if (source == kSourceImplement || source == kSourceFurther) {
            m_ImplementLinkPercent = gps->m_pRecord->ROCmrPercentage;
        }
        break;
    }
    case eSX_HandshakeComplete:
        CProgramLog::Log(eLogDebug, "SX initialization/handshake process completed.");
        break;
    case eSX_GuidanceInfo: {
        auto* guidance = static_cast<const SSX_GuidanceInfoMessage*>(message.get());
        if (!guidance || !guidance->m_pRecord)
            return;
        if (m_bSteeringEngaged) {
            if (source == kSourceImplement)
                m_ImplementSteeringCrossTrack = guidance->m_pRecord->ROXTE;
            else
                m_SteeringCrossTrack = guidance->m_pRecord->ROXTE;
        } else {
            m_SteeringCrossTrack = kFPLNullDouble;
            m_ImplementSteeringCrossTrack = kFPLNullDouble;
        }
        if (source == kSourceImplement)
            m_ImplementSteeringAngle = guidance->m_pRecord->ROMeasSteeringAngleScaled;
        else
            m_SteeringAngle = guidance->m_pRecord->ROMeasSteeringAngleScaled;
        break;
    }
    default:
        break;
    }
}

// While the controller is there but does not steer, it is handed the
// current swath again now and then, unless the operator is defining a line.
void CGuidanceThread::ResyncSteering(int statusWord0)
{
    const bool defining = m_pManager && m_pManager->IsDefiningPattern();
    bool patternDefined = false;
    {
        FPL_ScopedLock lock;
        patternDefined = _fpl_Field.PatternDefined;
    }
    if (!m_bFieldDefined || !patternDefined || defining || statusWord0 == kSX_NoState) {
        EndResync(defining ? "a line is being defined" : "no line or no controller state");
        return;
    }
    const qint64 now = GuidanceNowMs();
    if (m_bResyncStarted && now - m_ResyncTime <= kResyncPeriodMs)
        return;
    m_bResyncStarted = true;
    const FPL_SwathId swath = LockedCurrentSwath();
    if (swath.kind != eSwathNone) {
        const int number = swath.kind == eSwathHeadland ? kHeadlandRingBase + swath.number : swath.number;
        // Every period while the controller does not steer: the log says
        // so once, when it starts.
        if (!m_bResyncing)
            CProgramLog::Log(eLogDebug, "Attempting to re-sync swath guidance with Rudmar.");
        m_bResyncing = true;
        Send(std::make_shared<SSingleIntMessage>(kOperationEventMessage, eOpSelectSwath, number));
    }
    m_ResyncTime = now;
}

void CGuidanceThread::EndResync(const char* reason)
{
    if (!m_bResyncing)
        return;
    m_bResyncing = false;
    CProgramLog::Log(eLogDebug, "Swath guidance re-sync with Rudmar ended: %s.", reason);
}

// ---------------------------------------------------------------------------
// Application states

void CGuidanceThread::OnStateChange(SThreadedMessagePtr message)
{
    const int state = message->m_SubType;
    // Only the states the state machine enters: any other value is no
    // state (it must not end guidance in a defined field).
    if (state < eStartingUp || state > eShuttingDown || state == eShuttingDown - 1) {
        CProgramLog::Log(eLogWarning, "Application state %d ignored: no such state", state);
        return;
    }
    m_AppState = state;
    switch (state) {
    case eNoField:
        CBenchmarkOffset::Zero();
        break;
    case eCreatingField: {
        ClearRecordedPathLocked();
        Send(std::make_shared<SSingleIntMessage>(kSteeringCommandMessage, eSteeringCommandResetGuidance, 0));
        SetupFieldGuidance();
        m_bFieldDefined = false;
        m_bVehicleGuidanceActive = false;
        m_bImplementGuidanceActive = false;
        m_bVehicleFixGood = false;
        m_bSteeringGPS = PreferenceFlag(true);
        m_SteeringCrossTrack = kFPLNullDouble;
        m_ImplementSteeringCrossTrack = kFPLNullDouble;
        m_PivotRadius = kFPLNullDouble;
        m_ImplementGPS.m_Position.Clear();
        m_CrossTrackIndex = 0;
        m_CrossTrackCount = 0;
        CBenchmarkOffset::Clear();
        int receivers = GuidanceServices::GPSReceiverCount();
        if (receivers > 2) {
            CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "m_positionsToGather <= 2");
            receivers = 2;
        }
        m_positionsToGather = std::max(0, receivers);
        m_PositionsGathered = 0;
        if (receivers == 2)
            m_PositionMode = ePositionTwoReceivers;
        else if (GuidanceServices::IsPluginActive(eGuidancePlugin_Levelling))
            m_PositionMode = ePositionLevelling;
        else
            m_PositionMode = ePositionNormal;
        const CImplement implement = GuidanceServices::CurrentImplement();
        const bool towed = implement.getMountType() == CImplement::eTowedMount;
        m_HitchModel.SetTowed(towed && m_PositionMode != ePositionLevelling ? 1 : 0);
        CVector2D offset(static_cast<float>(implement.getAntennaLeftRightOffset()),
                         static_cast<float>(implement.getAntennaFrontBackOffset()));
        if (m_PositionMode == ePositionLevelling)
            offset.Scale(-1.0f);
        m_HitchModel.SetOffset(offset);
        SetImplementGeometryLocked(implement.getWidth(), implement.getAntennaLeftRightOffset(),
                                 implement.getAntennaFrontBackOffset(), TurnRadius());
        m_bVehicleFixSeen = false;
        m_bImplementFixSeen = false;
        m_bVehicleTimedOut = false;
        m_bImplementTimedOut = false;
        break;
    }
    case eFieldDefined: {
        m_bFieldDefined = true;
        ClearRecordedPathLocked();
        if (m_pManager)
            m_pManager->StartAuxiliary();
        CPosition origin;
        CField* field = GuidanceServices::Field();
        if (field && field->GetFieldOrigin(origin))
            SendOriginRecords();
        m_CrossTrackIndex = 0;
        m_CrossTrackCount = 0;
        if (GuidanceServices::GPSReceiverCount() >= 2) {
            m_bVehicleFixSeen = true;
            m_bImplementFixSeen = true;
        }
        break;
    }
    case eShuttingDown: {
        ClearRecordedPathLocked();
        if (m_pManager)
            m_pManager->StopAuxiliary();
        m_SteeringCrossTrack = kFPLNullDouble;
        m_ImplementSteeringCrossTrack = kFPLNullDouble;
        m_bFieldDefined = false;
        m_bVehicleFixGood = false;
        FPL_Lock();
        _fpl_Field.Pattern = 19;
        FPL_Unlock();
        FPL_SetPattern(19);
        {
            const SBenchmarkOffset held = CBenchmarkOffset::Get();
            CBenchmarkOffset::Clear();
            CBenchmarkOffset::SetValues(held.m_East, held.m_North, held.m_Up);
        }
        break;
    }
    default:
        // Starting up and closing: no field to guide in. The flag goes at
        // once, so that the state machine's wait for it ends.
        m_bFieldDefined = false;
        if (state == eStartingUp)
            ClearRecordedPathLocked();
        break;
    }
    if (state != eFieldDefined)
        m_bFieldDefined = false;
}

// ---------------------------------------------------------------------------
// Field origin and set-up

void CGuidanceThread::SetupFieldGuidance()
{
    FPL_SetPattern(0);
    CField* field = GuidanceServices::Field();
    CPosition origin;
    if (field && field->GetFieldOrigin(origin)) {
        CProgramLog::Log(eLogDetail, "Initial Field Origin: %s", origin.ToLLAString().c_str());
        if (m_bVehicleFixGood && origin.GetLLA().altitude < 1.0) {
            if (!field->Upgrade2DPosFile(m_LastGoodVehiclePosition))
                CProgramLog::Log(eLogDetail, "Upgrade2DPosFile() failed ");
            field->GetFieldOrigin(origin);
            CProgramLog::Log(eLogDetail, "Updated Field Origin: %s", origin.ToLLAString().c_str());
        }
        const LLAPoint lla = origin.GetLLA();
        CPosition originPos;
        originPos.SetLLA(lla.latitude, lla.longitude, lla.altitude, true);
        const CPosition ltpOrigin(ENUPoint{0.0, 0.0, 0.0});
        const ENUPoint local = originPos.GetENU();
        if (Null(local.east) || !(std::sqrt(local.east * local.east + local.north * local.north) < 0.001))
            CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "ltpOrigin.DistanceTo(originPos) < 0.001");
        Q_UNUSED(ltpOrigin);
        CProgramLog::Log(eLogDetail, "Restored Field Origin: %s", originPos.ToLLAString().c_str());
        SendOriginRecords();
    }

    const CImplement implement = GuidanceServices::CurrentImplement();
    const double w = implement.getWidth();
    SetImplementGeometryLocked(w, 0.0, 0.0, TurnRadius());
    {
        // The generation thread may be reading the current swath meanwhile.
        FPL_ScopedLock lock;
        FPL_ResetGuidanceState();
    }
    FPL_SetFreeformSnapDistance(1.5 * w);
    {
        // New swaths keep their points at most the minimum point separation
        // apart, and every offset swath is resampled at it, so that curves
        // keep their shape and corners keep points to be rounded with.
        FPL_ScopedLock lock;
        FPL_UseMinPointSeparation(true);
        FPL_SetResampleAfterOffset(1);
    }
    if (!m_bSteeringGPS) {
        const double t = PreferenceDouble(&CPreferences::m_lookAheadTime, 0.0);
        FPL_SetLookAhead(4, t, t, 1);
        FPL_SetAntennaLateralOffset(implement.getAntennaLeftRightOffset());
        FPL_EnableHeadingCheck();
    } else {
        FPL_SetAntennaLateralOffset(0.0);
        FPL_DisableHeadingCheck();
    }
    FPL_SetSmoothCurves(PreferenceBool(&CPreferences::m_curveSmoothing, true));
    FPL_SetTightTurnWarning(PreferenceDouble(&CPreferences::m_tightTurnAngle, 90.0),
                            PreferenceDouble(&CPreferences::m_tightTurnLookAheadTime, 5.0));
    m_VehicleLinkPercent = 255;
    m_ImplementLinkPercent = 255;
}

void CGuidanceThread::UpgradeFieldOrigin()
{
    CField* field = GuidanceServices::Field();
    CPosition origin;
    if (field && field->GetFieldOrigin(origin) && origin.GetLLA().altitude < 1.0)
        field->Upgrade2DPosFile(m_LastGoodVehiclePosition);
}

void CGuidanceThread::EstablishOrigin()
{
    CProgramLog::Log(eLogDetail, "Establishing Field Origin: %s", m_VehicleGPS.m_Position.ToLLAString().c_str());
    FPL_ltp_set_origin(m_VehicleGPS.m_Position.GetLLA());
    const LLAPoint lla = m_VehicleGPS.m_Position.GetLLA();
    m_VehicleGPS.m_Position.SetLLA(lla.latitude, lla.longitude, lla.altitude, true);
    CProgramLog::Log(eLogTrace2, "Field Origin: %s", m_VehicleGPS.m_Position.ToENUString().c_str());
    if (!FPL_ltp_origin_is_set())
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "FPL_ltp_origin_is_set()");
}

// The steering controller learns where the plane's origin is from a
// two-point line through it: the origin and the point 500 m away at 0.123 rad.
void CGuidanceThread::SendOriginRecords()
{
    CField* field = GuidanceServices::Field();
    CPosition origin;
    if (!field || !field->GetFieldOrigin(origin))
        return;
    for (const SThreadedMessagePtr& message : MakeOriginRecords(origin))
        Send(message);
}

std::vector<SThreadedMessagePtr> CGuidanceThread::MakeOriginRecords(const CPosition& origin)
{
    const LLAPoint first = origin.GetLLA();
    CPosition geodetic;
    geodetic.SetLLA(first.latitude, first.longitude, first.altitude, false);
    CPosition far;
    CPosition::GeodesicForward(geodetic, far, kOriginLineLength, kOriginLineHeading);
    LLAPoint last = far.GetLLA();
    last.altitude = first.altitude;

    SSwathBySwathInit header{};
    header.swathNumber = kOriginSwathNumber;
    header.pointCount = 2;
    header.shape = eTransferShapeLine;
    header.firstPoint = first;
    header.lastPoint = last;

    SSwathSectionDefinition section{};
    section.swathNumber = kOriginSwathNumber;
    section.pointCount = 2;
    section.sectionCount = 2;
    section.startIndex = 0;
    section.points[0] = first;
    section.points[1] = last;

    std::vector<SThreadedMessagePtr> records;
    records.push_back(std::make_shared<SSbySDataMessage>(std::make_shared<const SSwathBySwathInit>(header)));
    records.push_back(std::make_shared<SSbySDataMessage>(std::make_shared<const SSwathSectionDefinition>(section)));
    return records;
}
