#ifndef CORE_OPERATIONS_COVERAGE_TRACKLOGGINGTHREAD_H
#define CORE_OPERATIONS_COVERAGE_TRACKLOGGINGTHREAD_H

// Records where the vehicle and the implement go while a field is open: the
// field event's track log ("Track3D_" shapefile group) and the in-memory
// track the map views draw, the point, line and area features the operator
// marks, the proximity warnings near point features and area features, the
// remote output pin and the high-VDOP warning. One object per field, made,
// started, stopped and deleted by the operations manager.
//
// Threads: handlers and the task run on the thread itself. Other threads
// reach it only through GetNearestPointFeature (under m_NearestLock),
// IsHighVdop, SetTrackPointsEnabled (plain flags), the track buffer (under
// g_TrackLock) and the field's features (under the feature lock). The thread
// never holds two of these locks at once.
//
// Time: intervals (track-point interval, pulses, the estimated moment of the
// last fix) are measured on the guidance clock, which is monotonic (a test
// installs its own); dates and times written into the track log come from
// the display's wall clock.

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/SubscriberThread.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "libs/fpl/base/FPLTypes.h"
#include "libs/fpl/base/Position.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

class COperationsManager;
class CField;
class CGDControllerBase;
class CShapeFileGroup;
class CLineFeature;
class CAreaFeature;
class CFeature;
class CFeatureSet;
struct SNavDataMessage;
struct SGPSData;

// The track log's table: the position-log columns, compared with a stored
// table by type and width only. A stored group of another layout (or one a
// cut or a lost file left unfit to append to) is moved aside whole as
// "<base>_Old<n>" (first free n from 1) when the log opens, and a new one is
// started.
class CTrackLogDbfFile : public CPositionLogDbfFile
{
public:
    CTrackLogDbfFile();
    ~CTrackLogDbfFile() override;
    // "<base>_Old<n>" with the first n (from 1) that names none of the
    // group's files.
    static QString MakeOldName(const QString& baseName);
};

// The nearest point feature, as the mapping plugin shows it.
struct SNearestPointFeature
{
    SNearestPointFeature() { Reset(); }
    // Name "n/a" (translated), distance null, bearing 0, state 0.
    void Reset();

    QString m_Name;
    double m_Distance;  // m, horizontal; 1e308 when there is no point feature
    double m_Bearing;   // degrees clockwise from north; 0 when unknown
    int m_State;        // 0 outside both radii, 1 within warning, 2 within alarm
};

// Operator commands 24 (point), 25 (line) and 26 (area): a request to start
// or end the recording of a feature.
struct SCreateFeatureMessage : public SThreadedMessage
{
    enum { eMessageType = kCoreUIMessage, ePoint = 24, eLine = 25, eArea = 26 };

    SCreateFeatureMessage(int id, int kind, int featureId)
        : SThreadedMessage(eMessageType, id), m_Kind(kind), m_FeatureId(featureId)
    {
    }

    int m_Kind;      // kind of the requesting button: 0 point, 1 line, 2 area
    int m_FeatureId; // dictionary id of the feature to record
};

// The track buffer the map views draw: m_TrackCapacity entries, those beyond
// the used count have null east and north. Read under g_TrackLock.
extern std::vector<ENUPoint>* g_pTrackPoints;
extern QMutex g_TrackLock;

class CTrackLoggingThread : public CSubscriberThread
{
public:
    // Operator commands and operation events the thread takes or publishes.
    enum {
        eCmdLoggingOn = 1,
        eCmdLoggingOff = 2,
        eCmdPointFeature = 24,
        eCmdLineFeature = 25,
        eCmdAreaFeature = 26,
        eCmdBorderStart = 30,
        eCmdBorderStop = 31,
        eEventGuidanceReady = 11,
        eEventPointFinished = 27,
        eEventThresholdsChanged = 30,
        eEventPointButtonRelease = 32,
    };
    // Notification boxes of fixed id.
    enum {
        eBoxProximity = 57409,
        eBoxArea = 57412,
        eBoxAveraging = 57418,
        eBoxAveragingDone = 57419,
        eBoxNewLine = 57421,
        eBoxHighVdop = 57424,
    };
    static constexpr int kTrackBufferStep = 1024;
    static constexpr int kReducePoints = 35;
    static constexpr int kStopWaitMs = 5000;
    static constexpr int kBorderLineId = 900;
    // Above this speed (m/s) between two fixes a position counts as a jump.
    static constexpr double kJumpSpeed = 22.0;

    CTrackLoggingThread(COperationsManager* owner, int eventPeriodMs);
    ~CTrackLoggingThread() override;

    QString GetName() override { return "CTrackLoggingThread"; }

    void Start();
    void Stop();

    // Copy of the published nearest point feature; true when its distance
    // is not null.
    bool GetNearestPointFeature(SNearestPointFeature& nearest);
    bool IsHighVdop() const { return m_bHighVdop.load(); }
    void ShowHighVdopWarning();
    void SetTrackPointsEnabled(bool enabled) { m_bTrackPointsEnabled.store(enabled); }

    // Drives digital output 0 of the board; a value equal to the one last
    // written writes nothing.
    static void SetRemoteOutput(bool on);
    // The value last written to the pin.
    static bool GetRemoteOutput();

    // Where the thread finds the open field and the levelling controller.
    // Installed by the application; without them there is no field (no
    // features, no field name) and no levelling controller.
    struct SServices {
        std::function<CField*()> field;
        std::function<CGDControllerBase*()> levellingController;
    };
    static void SetServices(const SServices& services);

    // Test and benchmark seams: one message handled as the drain would, one
    // task period, one drain of the queue, and an observer of everything the
    // thread publishes.
    void HandleMessage(const SThreadedMessagePtr& message) { Dispatch(message); }
    void RunTask() { DoTask(); }
    void DrainQueue() { ProcessMessages(); }
    // The point and area checks of one fix at the last fix's position.
    void RunProximityChecks()
    {
        CheckPointProximity();
        CheckAreaFeatures();
    }
    void SetPublishObserver(std::function<void(const SThreadedMessagePtr&)> observer);

    // Read access for tests and the benchmark.
    bool IsActive() const { return m_bActive.load(); }
    int GetTrackCount();
    int GetTrackCapacity();
    bool IsTrackLogOpen() const { return m_pTrackGroup != nullptr; }
    QString GetTrackLogBaseName() const;
    // The name "Track3D_ddMMMyy_hhmm" for a local date and time (C locale).
    static QString TrackLogName(const QDateTime& local);
    // M of a track point: the Unix time of the moment (seconds from
    // 1 Jan 1970 00:00 UTC), whatever the display's time zone.
    static double TrackMeasure(const QDateTime& moment);
    // The last logged position and the previous fix outlive each thread (the
    // rules go on from one field to the next); a test starts from none.
    static void ForgetTrackHistory();

protected:
    void ProcessMessages() override;
    void DoTask() override;

private:
    void Dispatch(const SThreadedMessagePtr& message);
    void OnOperatorCommand(SThreadedMessagePtr message);
    void OnAppStateChange(SThreadedMessagePtr message);
    void OnNavData(SThreadedMessagePtr message);
    void OnOperationEvent(SThreadedMessagePtr message);
    void OnSettingChange(SThreadedMessagePtr message);

    void Reset();
    void EndLogging();
    void ReadSettings();
    void ReadRemoteOutputSettings(); // lead time, distances, output type
    void ReadThresholds();
    void ReadGuidanceLine();
    void PostBox(int id, int icon, const QString& text);
    void CloseBox(int id);
    void Post(const SThreadedMessagePtr& message);
    CField* OpenField();
    static CGDControllerBase* LevellingController();

    // Track log (TrackLog.cpp).
    void OpenTrackLog();
    void CloseTrackLog();
    void WriteTrackPoint(const SNavDataMessage& nav);
    void GrowTrackBuffer();
    void ClearTrackBuffer();
    void ApplyTrackPointRules(const SNavDataMessage& nav, bool steeringPointWritten);

    // Remote output and VDOP (TrackLoggingOutput.cpp).
    void UpdateRemoteOutput();
    void CheckHighVdop();
    CPosition GetLookAheadPosition();
    void UpdateFixTiming(const SNavDataMessage& nav, const SGPSData& implement);

    // Features and proximity (TrackLoggingFeatures.cpp).
    void OnFeatureCommand(const SThreadedMessage& message);
    void StepPointAveraging(int qualityLevel, int qualityCode);
    void CloseCompletedBox();
    CPosition GetMappingPosition(int location);
    void ReduceNewestPoints(CFeature* feature, qint16& pending);
    void AddRecordingPoints();
    void ScheduleProximityCheck();
    void CheckPointProximity();
    SNearestPointFeature FindNearestPointFeature(const CPosition& position);
    void CheckAreaFeatures();
    // The area's next state; the box due for it (1 entered, 2 left, 0 none).
    int UpdateAreaState(CAreaFeature* feature, bool inside, int mode);
    void ResetFeatureRecording();
    // Steps of feature recording (TrackLoggingFeatures.cpp).
    void RequestPoint(int kind, int featureId);
    void RecordAveragedPoint();
    void EndPointRequest();
    void StartRecording(CFeatureSet* set, CFeature* feature, int featureId, qint16& pending);
    void ToggleLine(CField* field, int featureId);
    void ToggleArea(CField* field, int featureId);
    // Points of a feature being recorded; 0 once it is no longer in its set.
    int HeldPointCount(const CFeatureSet* set, const CFeature* feature) const;
    bool AppendPoint(CFeatureSet* set, CFeature* feature, const CPosition& point, qint16& pending);
    void CheckNewLineWarning(const CFeatureSet* lines, const CPosition& point);

    COperationsManager* m_pOwner;
    std::atomic<bool> m_bActive;
    CTrackLogDbfFile* m_pTrackDbf;
    CShapeFileGroup* m_pTrackGroup;
    CPosition m_VehiclePosition;
    CPosition m_ImplementPosition;
    double m_VehicleHeading;
    double m_ImplementHeading;
    bool m_bVehicleSteerEngaged;
    bool m_bImplementSteerEngaged;
    qint32 m_AutoSteer;
    std::atomic<float> m_ImplementVdop; // also read by ShowHighVdopWarning on the GUI thread
    double m_TrackDistance;   // m
    double m_TrackInterval;   // ms
    qint64 m_SinceTrackPoint; // guidance clock ms at the last distance-and-time point
    std::vector<ENUPoint> m_Track;
    qint32 m_TrackCapacity;
    qint32 m_TrackCount;
    qint32 m_LineAreaLocation;
    FPL_Swath m_ReduceBuffer; // count and 35 library points from the library heap
    bool m_bPointRequested;
    bool m_bLineRecording;
    double m_LineMaxDistance;
    bool m_bNewLineWarned;
    CLineFeature* m_pLineFeature;
    qint16 m_LinePending;
    bool m_bAreaRecording;
    CAreaFeature* m_pAreaFeature;
    qint16 m_AreaPending;
    QMutex m_NearestLock;
    SNearestPointFeature m_Nearest;
    bool m_bCoverageLogging;
    double m_WithinDistance;
    double m_Offline;
    qint32 m_LastMarkIndex;
    qint64 m_LastFixTime; // guidance clock ms: estimated moment of the last fix
    double m_LastFixUtc;
    double m_MinFixPeriod;
    ENUPoint m_PointA;
    ENUPoint m_PointB;
    double m_LineLength;
    double m_LeadTime;
    double m_VelocityEast;
    double m_VelocityNorth;
    qint32 m_OutputType;
    double m_MarkInterval;
    qint64 m_PulseTime; // guidance clock ms: end of the pulse or start of the next
    bool m_bPulseOn;
    // Distance marks crossed in one check beyond the first: each gets its
    // pulse after the one before it (and an off gap as long as a pulse).
    int m_PendingMarks = 0;
    // The output was last set by the area features (master signal pin).
    bool m_bAreaOutput = false;
    bool m_bPointPending;
    bool m_bAveraging;
    qint32 m_SamplesWanted;
    qint32 m_PointId;
    qint32 m_PointKind;
    std::atomic<bool> m_bHighVdop;
    bool m_bVdopArmed;
    bool m_bRecheckProximity;
    bool m_bCompletedShown;
    qint32 m_LastProximityState;
    bool m_bBorderLineDefined;
    qint32 m_ProximitySuppress;
    bool m_bNewFix;
    SNearestPointFeature m_NearestWork;
    std::atomic<bool> m_bTrackPointsEnabled;

    std::function<void(const SThreadedMessagePtr&)> m_PublishObserver;
    // The current pattern, read with the A and B points.
    qint32 m_Pattern = -1;
};

#endif
