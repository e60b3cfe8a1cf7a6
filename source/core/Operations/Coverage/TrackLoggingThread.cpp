/*
 * Runs the track logging thread through the life of a field and turns its messages into state that
 * the periodic work uses. Start subscribes to application state, operation events and setting
 * changes; only a defined field adds navigation data and operator commands and makes the thread
 * active. Each navigation message stores the fixes, derives the implement velocity and raises
 * m_bNewFix. DoTask then drives the remote output on every active pass, but runs the VDOP,
 * proximity, area and recording work only when that flag is up. Closing the field undoes the
 * subscriptions, resets the output and ends the loop, so the next field needs another Start.
 */
#include "core/Operations/Coverage/TrackLoggingThread.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/FeatureDictionary.h"
#include "core/Field/Field.h"
#include "core/Bus/GPSFix.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLReferencePoints.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <cmath>
#include <mutex>

// Points at the m_Track of the most recently constructed thread object, or is null. g_TrackLock is
// held whenever this file changes the pointer.
std::vector<ENUPoint>* g_pTrackPoints = nullptr;
QMutex g_TrackLock;

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CTrackLoggingThread", text);
}

// Guards s_Services only while it is replaced or a function is copied out of it; the copied
// function is called after the lock is released.
std::mutex s_ServicesLock;
CTrackLoggingThread::SServices s_Services;

double PreferenceDouble(CPreferencesEntry<double> CPreferences::*entry, double fallback)
{
    return g_pPreferences ? static_cast<double>((g_pPreferences->*entry).Get()) : fallback;
}

int PreferenceInt(CPreferencesEntry<int> CPreferences::*entry, int fallback)
{
    return g_pPreferences ? static_cast<int>((g_pPreferences->*entry).Get()) : fallback;
}

// No interval index can follow this one by one.
constexpr qint32 kNoMarkIndex = -0x3FFFFFFF;

// Bytes of the reduction buffer's points: 35 library points of six doubles.
static_assert(sizeof(FPL_SwathPoint) == 6 * sizeof(double), "a library point is six doubles");
// 35 points of 48 bytes each make 1680 bytes.
constexpr int kReduceBytes = CTrackLoggingThread::kReducePoints * static_cast<int>(sizeof(FPL_SwathPoint));

} // namespace

void SNearestPointFeature::Reset()
{
    m_Name = Tr("n/a");
    // The null distance is what GetNearestPointFeature reads as "no point found".
    m_Distance = kFPLNullDouble;
    m_Bearing = 0.0;
    m_State = 0;
}

void CTrackLoggingThread::SetServices(const SServices& services)
{
    std::lock_guard<std::mutex> guard(s_ServicesLock);
    s_Services = services;
}

// The start values include markers: a negative m_LastFixUtc means no fix yet, and a m_MinFixPeriod
// of 99999.0 means the period is not known. UpdateFixTiming tests for both, so changing either
// here changes its first steps.
CTrackLoggingThread::CTrackLoggingThread(COperationsManager* owner, int eventPeriodMs)
    : CSubscriberThread(eventPeriodMs, 10), m_pOwner(owner), m_bActive(false), m_pTrackDbf(nullptr),
      m_pTrackGroup(nullptr), m_VehicleHeading(0.0), m_ImplementHeading(0.0), m_bVehicleSteerEngaged(false),
      m_bImplementSteerEngaged(false), m_AutoSteer(0), m_ImplementVdop(0.0f), m_TrackDistance(50.0),
      m_TrackInterval(5000.0), m_SinceTrackPoint(0), m_TrackCapacity(0), m_TrackCount(0), m_LineAreaLocation(1),
      m_ReduceBuffer{0, nullptr, 0.0, {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble}}, m_bPointRequested(false),
      m_bLineRecording(false), m_LineMaxDistance(0.0), m_bNewLineWarned(false), m_pLineFeature(nullptr),
      m_LinePending(0), m_bAreaRecording(false), m_pAreaFeature(nullptr), m_AreaPending(0),
      m_bCoverageLogging(false), m_WithinDistance(0.5), m_Offline(0.0), m_LastMarkIndex(kNoMarkIndex),
      m_LastFixTime(GuidanceNowMs()), m_LastFixUtc(-13.0), m_MinFixPeriod(99999.0),
      m_PointA{kFPLNullDouble, kFPLNullDouble, kFPLNullDouble}, m_PointB{kFPLNullDouble, kFPLNullDouble,
                                                                         kFPLNullDouble},
      m_LineLength(0.0), m_LeadTime(0.0), m_VelocityEast(0.0), m_VelocityNorth(0.0), m_OutputType(0),
      m_MarkInterval(1.0), m_PulseTime(0), m_bPulseOn(false), m_bPointPending(false), m_bAveraging(false),
      m_SamplesWanted(0), m_PointId(0), m_PointKind(0), m_bHighVdop(false), m_bVdopArmed(true),
      m_bRecheckProximity(false), m_bCompletedShown(false), m_LastProximityState(0), m_bBorderLineDefined(false),
      m_ProximitySuppress(255), m_bNewFix(false), m_bTrackPointsEnabled(true)
{
    {
        QMutexLocker guard(&g_TrackLock);
        g_pTrackPoints = &m_Track;
    }
    {
        // The buffer comes from the library's heap, so it is allocated under the library lock and
        // goes back the same way in the destructor.
        FPL_ScopedLock lock;
        m_ReduceBuffer.pPoint = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(kReduceBytes));
    }
    // A failed allocation is only logged; the object stays usable with a null pPoint, which users
    // of the buffer have to allow for.
    if (!m_ReduceBuffer.pPoint)
        CProgramLog::Log(eLogError, "Track logging: no room for the point reduction buffer");
    // True only if the line dictionary exists and has a name for the border line at construction.
    m_bBorderLineDefined = g_pLineDictionary && !g_pLineDictionary->GetName(kBorderLineId).isEmpty();
    Reset();
}

CTrackLoggingThread::~CTrackLoggingThread()
{
    // Comes first because the steps below take away the log, the buffer and the track that the
    // loop works with.
    Stop();
    CloseTrackLog();
    {
        FPL_ScopedLock lock;
        FPL_HeapFreeArray(m_ReduceBuffer.pPoint);
    }
    QMutexLocker guard(&g_TrackLock);
    // Another instance may have registered its own track since; its pointer must stay.
    if (g_pTrackPoints == &m_Track)
        g_pTrackPoints = nullptr;
}

// Subscribes again on each call because EndLogging drops the application state and operation event
// subscriptions. Navigation data and operator commands are left to eFieldDefined.
void CTrackLoggingThread::Start()
{
    Subscribe(kAppStateMessage, true);
    Subscribe(kOperationEventMessage, true);
    Subscribe(kSettingChangeMessage, true);
    // A thread started again while it runs keeps its state: its members
    // belong to it then.
    if (!isRunning())
        Reset();
    CSubscriberThread::Start(QThread::NormalPriority);
}

void CTrackLoggingThread::Stop()
{
    // Read before the stop, since afterwards the thread no longer counts as running. Stopping a
    // thread that was not running therefore leaves the output and the logging state alone.
    const bool running = isRunning();
    if (!CSubscriberThread::Stop(kStopWaitMs)) {
        // Still running: leave its state to it; the owner does not delete a
        // running thread.
        return;
    }
    if (running)
        EndLogging();
}

void CTrackLoggingThread::SetPublishObserver(std::function<void(const SThreadedMessagePtr&)> observer)
{
    m_PublishObserver = std::move(observer);
}

// The observer sees the message before the bus does, on the thread that posts it.
void CTrackLoggingThread::Post(const SThreadedMessagePtr& message)
{
    if (m_PublishObserver)
        m_PublishObserver(message);
    Publish(message);
}

void CTrackLoggingThread::PostBox(int id, int icon, const QString& text)
{
    SMessageBoxRequest request(icon, text, QString(), QString(), QString(), QString(), 0, -1);
    request.SetID(id);
    Post(std::make_shared<SMessageBoxDataMessage>(request));
}

void CTrackLoggingThread::CloseBox(int id)
{
    Post(SMessageBoxDataMessage::Close(QString::number(id), 0));
}

// Copies the function under the lock and calls it outside, so a slow source does not block
// SetServices and one that calls SetServices cannot deadlock. The result is null without a source,
// and callers must check it.
CField* CTrackLoggingThread::OpenField()
{
    std::function<CField*()> source;
    {
        std::lock_guard<std::mutex> guard(s_ServicesLock);
        source = s_Services.field;
    }
    return source ? source() : nullptr;
}

CGDControllerBase* CTrackLoggingThread::LevellingController()
{
    std::function<CGDControllerBase*()> source;
    {
        std::lock_guard<std::mutex> guard(s_ServicesLock);
        source = s_Services.levellingController;
    }
    return source ? source() : nullptr;
}

// Hands out a copy of the last published record, taken under the lock. It is filled in even when
// the result is false, which means it holds no distance.
bool CTrackLoggingThread::GetNearestPointFeature(SNearestPointFeature& nearest)
{
    QMutexLocker guard(&m_NearestLock);
    nearest = m_Nearest;
    return nearest.m_Distance != kFPLNullDouble;
}

// The drain of every event period: the queued messages of the moment, each
// to the handler of its type (a long queue is logged); other types dropped.
PELVAN_BEGIN_MESSAGE_MAP(CTrackLoggingThread)
PELVAN_ON_MESSAGE(kCoreUIMessage, OnOperatorCommand)
PELVAN_ON_MESSAGE(kAppStateMessage, OnAppStateChange)
PELVAN_ON_MESSAGE(kNavDataMessage, OnNavData)
PELVAN_ON_MESSAGE(kOperationEventMessage, OnOperationEvent)
PELVAN_ON_MESSAGE(kSettingChangeMessage, OnSettingChange)
PELVAN_END_MESSAGE_MAP()

void CTrackLoggingThread::Dispatch(const SThreadedMessagePtr& message)
{
    // Handles the same types as the message map above, with the same handlers; a new type needs an
    // entry in both.
    switch (message->m_Type) {
    case kCoreUIMessage:
        OnOperatorCommand(message);
        break;
    case kAppStateMessage:
        OnAppStateChange(message);
        break;
    case kNavDataMessage:
        OnNavData(message);
        break;
    case kOperationEventMessage:
        OnOperationEvent(message);
        break;
    case kSettingChangeMessage:
        OnSettingChange(message);
        break;
    default:
        break; // the rest: drained and dropped
    }
}

void CTrackLoggingThread::ReadThresholds()
{
    m_TrackDistance = PreferenceDouble(&CPreferences::m_trackLoggingDistance, 50.0);
    // The preference is in seconds and the member in milliseconds: 5.0 becomes 5000.
    m_TrackInterval = PreferenceDouble(&CPreferences::m_trackLoggingTime, 5.0) * 1000.0;
}

void CTrackLoggingThread::ReadSettings()
{
    ReadThresholds();
    ReadRemoteOutputSettings();
}

// Kept apart from the track thresholds so that a change of the output settings takes effect alone,
// also in the middle of a field.
void CTrackLoggingThread::ReadRemoteOutputSettings()
{
    m_LeadTime = PreferenceDouble(&CPreferences::m_remoteOutputLeadTime, 0.0);
    m_WithinDistance = PreferenceDouble(&CPreferences::m_withinDistance, 0.5);
    m_MarkInterval = PreferenceDouble(&CPreferences::m_distanceBasedInterval, 1.0);
    m_OutputType = PreferenceInt(&CPreferences::m_remoteOutputType, 0);
}

void CTrackLoggingThread::ReadGuidanceLine()
{
    ENUPoint a;
    ENUPoint b;
    int pattern;
    {
        // Pattern and both points are read under one lock, so they belong to the same guidance
        // line.
        FPL_ScopedLock lock;
        pattern = FPL_GetPattern();
        const bool haveA = FPL_PointAIsSet();
        const bool haveB = FPL_PointBIsSet();
        const ENUPoint none = {kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
        a = haveA ? FPL_GetPointA() : none;
        b = haveB ? FPL_GetPointB() : none;
    }
    m_Pattern = pattern;
    m_PointA = a;
    m_PointB = b;
    // A length of 0 marks an incomplete line and keeps UpdateRemoteOutput from giving distance
    // pulses. Otherwise it is the horizontal length: A at (0, 0) and B at (30, 40) give 50.
    if (a.east == kFPLNullDouble || b.east == kFPLNullDouble)
        m_LineLength = 0.0;
    else
        m_LineLength = std::sqrt((b.east - a.east) * (b.east - a.east) + (b.north - a.north) * (b.north - a.north));
}

// Prepares the members for a new run. It must not be called from outside while the loop runs,
// which is why Start checks first; the output pin and pulse state are left to EndLogging.
void CTrackLoggingThread::Reset()
{
    m_VehiclePosition = CPosition();
    m_VehicleHeading = 0.0;
    ClearTrackBuffer();
    GrowTrackBuffer();
    ReadSettings();
    m_SinceTrackPoint = GuidanceNowMs();
    ResetFeatureRecording();
    m_bCoverageLogging = false;
}

void CTrackLoggingThread::ResetFeatureRecording()
{
    m_bPointRequested = false;
    m_bLineRecording = false;
    m_bAreaRecording = false;
    m_bNewLineWarned = false;
    // Only the pointers are dropped here; the features themselves are not deleted.
    m_pLineFeature = nullptr;
    m_pAreaFeature = nullptr;
    m_LineMaxDistance = 0.0;
}

// Reached from the closing states inside the loop and from Stop, so it can run twice for one
// field. Repeating it has to stay harmless; SetRemoteOutput, for one, skips a level that is
// already set.
void CTrackLoggingThread::EndLogging()
{
    UnSub(kAppStateMessage);
    UnSub(kOperationEventMessage);
    CloseTrackLog();
    ClearTrackBuffer();
    SetRemoteOutput(false);
    // Must follow the pin: left set, it would hold back the next field's first pulse until
    // UpdateRemoteOutput had ended this one.
    m_bPulseOn = false;
    // The next field's first mark sets the index afresh.
    m_LastMarkIndex = kNoMarkIndex;
    m_PendingMarks = 0;
    m_bAreaOutput = false;
    m_bVdopArmed = true;
    // Lets a point whose radius the vehicle is already in warn again in the next field.
    m_LastProximityState = 0;
    m_NearestWork.Reset();
}

void CTrackLoggingThread::OnOperatorCommand(SThreadedMessagePtr message)
{
    switch (message->m_SubType) {
    case eCmdLoggingOn:
        m_bCoverageLogging = true;
        break;
    case eCmdLoggingOff:
        // The pulse state is not touched here; UpdateRemoteOutput clears the marks on its next
        // pass and lets a running pulse finish.
        m_bCoverageLogging = false;
        break;
    case eCmdPointFeature:
    case eCmdLineFeature:
    case eCmdAreaFeature:
    case eCmdBorderStart:
    case eCmdBorderStop:
        OnFeatureCommand(*message);
        break;
    default:
        break;
    }
}

// Follows the field from creation to closing. The closing states fall through to the common end,
// which stops the loop through the base class with no wait: the Stop of this class would have the
// thread wait for itself.
void CTrackLoggingThread::OnAppStateChange(SThreadedMessagePtr message)
{
    switch (message->m_SubType) {
    case eCreatingField:
        // Keeps DoTask idle while the features are reloaded and the log is opened.
        m_bActive.store(false);
        if (CField* field = OpenField())
            field->ReloadLineAndAreaFeatures();
        OpenTrackLog();
        break;
    case eFieldDefined:
        // Subscribed only now, so no fix or command is handled before the field is defined.
        Subscribe(kCoreUIMessage, true);
        Subscribe(kNavDataMessage, true);
        m_bActive.store(true);
        break;
    case eClosingField:
    case eShuttingDown:
        UnSub(kCoreUIMessage);
        UnSub(kNavDataMessage);
        [[fallthrough]];
    case eNoField:
        m_bActive.store(false);
        m_bCoverageLogging = false;
        EndLogging();
        // Ends the loop after this message; the owner's Stop waits for it.
        if (QThread::currentThread() == this)
            CSubscriberThread::Stop(0);
        break;
    default:
        break;
    }
}

void CTrackLoggingThread::OnSettingChange(SThreadedMessagePtr message)
{
    if (message->m_SubType == eSettingRemoteOutput)
        ReadRemoteOutputSettings();
}

void CTrackLoggingThread::OnOperationEvent(SThreadedMessagePtr message)
{
    switch (message->m_SubType) {
    case eEventGuidanceReady:
        ReadSettings();
        // Copies the line into the members; distance pulses work with this copy until it is read
        // again.
        ReadGuidanceLine();
        break;
    case eEventThresholdsChanged:
        ReadThresholds();
        break;
    default:
        break;
    }
}

void CTrackLoggingThread::OnNavData(SThreadedMessagePtr message)
{
    const SNavDataMessage* nav = static_cast<const SNavDataMessage*>(message.get());
    if (!nav || !nav->m_pVehicleGPSData || !nav->m_pImplementGPSData)
        return; // a record without its fixes: nothing to take
    const SGPSData& vehicle = *nav->m_pVehicleGPSData;
    const SGPSData& implement = *nav->m_pImplementGPSData;

    // Taken before the new position overwrites it, as the velocity below needs both.
    const ENUPoint old = m_ImplementPosition.GetENU();
    m_VehiclePosition = vehicle.m_Position;
    m_VehicleHeading = vehicle.m_Heading;
    m_ImplementPosition = implement.m_Position;
    m_ImplementHeading = implement.m_Heading;
    m_ImplementVdop.store(implement.m_VDOP);
    m_bVehicleSteerEngaged = nav->m_bVehicleGuidanceActive;
    m_bImplementSteerEngaged = nav->m_bImplementGuidanceActive;

    // The vehicle adds 1 and the implement 2, so both engaged give 3 and each combination has its
    // own value.
    const qint32 autoSteer = (m_bVehicleSteerEngaged ? 1 : 0) + (m_bImplementSteerEngaged ? 2 : 0);
    bool steeringPointWritten = false;
    if (autoSteer != m_AutoSteer) {
        m_AutoSteer = autoSteer;
        // A change of steering gets its track point at once, whatever the distance and time
        // thresholds say; the flag tells the rules below that it was written.
        WriteTrackPoint(*nav);
        steeringPointWritten = true;
        if (m_OutputType == 4)
            SetRemoteOutput(m_AutoSteer > 0);
    }

    if (m_bPointPending)
        StepPointAveraging(implement.m_QualityLevel, implement.m_GPSQuality);
    CloseCompletedBox();

    UpdateFixTiming(*nav, implement);

    const ENUPoint now = m_ImplementPosition.GetENU();
    const double dE = now.east - old.east;
    const double dN = now.north - old.north;
    const double length = std::sqrt(dE * dE + dN * dN);
    // Converts km/h to m/s; an unknown speed counts as standing still.
    const double speed = vehicle.m_Speed == kFPLNullDouble ? 0.0 : vehicle.m_Speed / 3.6;
    // Written as a negated test so that a NaN length also lands here. Standing still has length 0
    // and would otherwise divide by zero.
    if (!(length > 0.0) || !std::isfinite(length) || old.east == kFPLNullDouble || now.east == kFPLNullDouble) {
        m_VelocityEast = 0.0;
        m_VelocityNorth = 0.0;
    } else {
        // Direction comes from the implement's movement, magnitude from the vehicle's speed. A
        // move of 0.3 m east and 0.4 m north at 18 km/h (5 m/s) gives 3 and 4 m/s.
        m_VelocityEast = dE * speed / length;
        m_VelocityNorth = dN * speed / length;
    }

    // The flag is still up if DoTask has not run since the last fix, so of several fixes handled
    // in one go only the first goes through the rules.
    if (!m_bNewFix && !m_VehiclePosition.IsNull())
        ApplyTrackPointRules(*nav, steeringPointWritten);
    m_bNewFix = true;
}

void CTrackLoggingThread::DoTask()
{
    if (!m_bActive.load())
        return;
    // Ahead of the new-fix test because pulses begin and end by the clock, between fixes too.
    UpdateRemoteOutput();
    if (m_bNewFix) {
        // Needs no vehicle position, unlike the checks below.
        CheckHighVdop();
        if (!m_VehiclePosition.IsNull()) {
            ScheduleProximityCheck();
            CheckAreaFeatures();
            AddRecordingPoints();
        }
    }
    // Cleared last, after the work for this fix, which also lets the next fix through the track
    // point rules.
    m_bNewFix = false;
}
