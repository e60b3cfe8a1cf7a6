#ifndef CORE_GUIDANCE_GUIDANCETHREAD_H
#define CORE_GUIDANCE_GUIDANCETHREAD_H

// The guidance thread: takes the fixes of up to three receivers (vehicle,
// implement and an auxiliary one) from the bus, keeps the newest of each,
// derives a missing implement position through the hitch model, asks the
// guidance library for the cross-track guidance against the active pattern
// and publishes one navigation record (bus type 4) per computed fix. It
// follows the application states (the field it guides in, the field
// origin), the steering controller's reports and the receivers'
// configuration, and serves the GPS quality texts.
//
// Every handler and the periodic task run on this thread. Tests may drive
// the same steps without starting it: Handle() a message, then DoTask().

#include "core/Guidance/GPSData.h"
#include "core/Guidance/GPSQuality.h"
#include "core/Bus/SteeringInfo.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Bus/SubscriberThread.h"
#include "libs/fpl/base/FPLTypes.h"
#include "utilities/Geometry.h"
#include "utilities/GPSStatusAssociation.h"

#include <QMutex>

#include <atomic>
#include <functional>
#include <vector>

class CGuidanceManager;

class CGuidanceThread : public CSubscriberThread
{
public:
    // Position modes: normal; levelling with fewer than two receivers (the
    // hitch model also follows the implement, its offset negated); two
    // receivers.
    enum EPositionMode { ePositionNormal = 0, ePositionLevelling = 1, ePositionTwoReceivers = 2 };

    explicit CGuidanceThread(CGuidanceManager* manager = nullptr, int eventPeriodMs = 10);
    ~CGuidanceThread() override;

    QString GetName() override { return "CGuidanceThread"; }
    void DoTask() override;

    // The single guidance thread, or null.
    static CGuidanceThread* GetInstance();

    // Whether the thread guides in a defined field (read by the application
    // state machine from another thread).
    bool IsFieldDefined() const { return m_bFieldDefined.load(); }

    // The benchmark offset (east, north, up metres) added to every fix while
    // it is set; callable from any thread (one offset for the program).
    static bool IsBenchmarkOffsetSet();
    void SetBenchmarkOffset(double east, double north, double up);
    void AddBenchmarkOffset(const ENUPoint& offset);
    ENUPoint GetBenchmarkOffset() const;

    // Copies of the newest implement and auxiliary fixes as published (the
    // controller manager's): empty records while no fix was published.
    static SGPSData GetImplementGPSData();
    static SGPSData GetAuxiliaryGPSData();
    // Replaces both copies (the publish step's; tests of the controllers).
    static void SetFixes(const SGPSData& implement, const SGPSData& auxiliary);

    // The vehicle receiver's configured correction type (GPS events).
    int GetCorrectionType() const { return m_CorrectionType.load(); }

    // One bus message, handled as the drain would (test seam).
    void Handle(const SThreadedMessagePtr& message);
    // Where the thread's messages go; by default the dispatcher (test seam).
    void SetPublisher(std::function<void(const SThreadedMessagePtr&)> publisher);

    // The two records (ids 58 and 59) that tell the steering side where the
    // field origin is: a two-point line from it, 500 m at 0.123 rad.
    static std::vector<SThreadedMessagePtr> MakeOriginRecords(const CPosition& origin);

    // Read-outs for the tests of this thread (same thread only).
    int PositionsToGather() const { return m_positionsToGather; }
    int PositionMode() const { return m_PositionMode; }
    bool IsVehicleFixGood() const { return m_bVehicleFixGood; }
    const SGPSData& VehicleGPS() const { return m_VehicleGPS; }
    const SGPSData& ImplementGPS() const { return m_ImplementGPS; }

private:
    void OnGPSData(SThreadedMessagePtr message);
    void OnOperatorCommand(SThreadedMessagePtr message);
    void OnOperationEvent(SThreadedMessagePtr message);
    void OnStateChange(SThreadedMessagePtr message);
    void OnSteeringInfo(SThreadedMessagePtr message);
    void OnGPSEvent(SThreadedMessagePtr message);
    void OnSettingChange(SThreadedMessagePtr message);

    void TakeVehicleFix(const SGPSData& fix, qint64 now);
    void TakeImplementFix(const SGPSData& fix, qint64 now);
    void TakeFurtherFix(const SGPSData& fix, qint64 now);
    void ApplyBenchmarkOffset(SGPSData& fix) const;

    // The computation of one epoch, and what follows it.
    void Compute();
    void ClassifyFixes();
    void RunGuidanceStep(FPL_VehicleFix& state, FPL_GuidanceInfo& nav, bool guide);
    void FollowHitch(FPL_GuidanceInfo& nav, bool& implementDerived);
    void PublishNavigation(const FPL_GuidanceInfo& nav, const SGPSData& vehicle);
    void CheckFixTimeOuts(qint64 now);
    double MeanCrossTrack(double value);

    // Field set-up and origin.
    void SetupFieldGuidance();
    void UpgradeFieldOrigin();
    void EstablishOrigin();
    void SendOriginRecords();
    void ResyncSteering(int statusWord0);
    // Ends the re-sync state (logged, with the reason) when it was on.
    void EndResync(const char* reason);

    void Send(const SThreadedMessagePtr& message);

    CGuidanceManager* m_pManager;
    std::function<void(const SThreadedMessagePtr&)> m_publisher;

    CDegradedGPSTracker m_degraded;
    // The GPS status windows' texts, installed while the thread lives.
    CGPSQualityTexts m_texts;
    bool m_bVehicleFixGood = false;
    std::atomic<bool> m_bFieldDefined{false};
    int m_AppState = eStartingUp;
    bool m_bVehicleGuidanceActive = false;
    bool m_bImplementGuidanceActive = false;
    bool m_bSteeringEngaged = false;
    double m_SteeringCrossTrack = kFPLNullDouble;
    double m_ImplementSteeringCrossTrack = kFPLNullDouble;
    float m_SteeringAngle = 500.0f;
    float m_ImplementSteeringAngle = 500.0f;
    SGPSData m_VehicleGPS;
    // The last good positions and the times (and dates) they were measured
    // at: a fix without a position quality is published at the one with
    // the other.
    CPosition m_LastGoodVehiclePosition;
    double m_LastGoodVehicleTime = 0.0;
    int m_LastGoodVehicleDate = 0;
    SGPSData m_ImplementGPS;
    CPosition m_LastGoodImplementPosition;
    double m_LastGoodImplementTime = 0.0;
    int m_LastGoodImplementDate = 0;
    SGPSData m_AuxiliaryGPS;
    SSX_GPSStatusInfo m_SteeringGPSStatus;
    std::atomic<int> m_CorrectionType{0};
    double m_PivotRadius = 0.0;
    double m_CrossTrackHistory[10];
    int m_CrossTrackIndex = 0;
    int m_CrossTrackCount = 0;
    // Whether the last cross-track handed out was the steering controller's:
    // the display's own mean starts afresh when it takes over again, so that
    // it never averages in what the vehicle did before the controller
    // steered (a headland turn's metres put the lightbar at its end).
    bool m_bCrossTrackFromController = false;
    // After the controller let go: the fixes the lightbar may still show
    // its last cross-track while the display's swath is picked again, the
    // last one, and the value shown in this step in place of the library's
    // (null: the library's).
    static constexpr int kTakeOverFixes = 5;
    int m_nTakeOverFixes = 0;
    double m_LastControllerCrossTrack = kFPLNullDouble;
    double m_ShownCrossTrack = kFPLNullDouble;
    int m_VehicleLinkPercent = 255;
    int m_ImplementLinkPercent = 255;
    bool m_bVehicleFixSeen = false;
    bool m_bImplementFixSeen = false;
    // Whether a time-out turned the record into the no-GPS one (published
    // once, when it happens).
    bool m_bVehicleTimedOut = false;
    bool m_bImplementTimedOut = false;
    qint64 m_VehicleFixTime = 0;
    qint64 m_ImplementFixTime = 0;
    qint64 m_GPSMessageTime = -1;
    int m_positionsToGather = 1;
    int m_PositionsGathered = 0;
    int m_LastSource = 0;
    CTowedImplement m_HitchModel;
    int m_PositionMode = ePositionNormal;
    bool m_bSteeringGPS = true;
    qint64 m_ResyncTime = 0;
    bool m_bResyncStarted = false;
    // The swath is being handed to the steering controller again now and
    // then: logged once when that starts and once when it ends.
    bool m_bResyncing = false;

    static std::atomic<CGuidanceThread*> s_pInstance;
    static QMutex s_CopyMutex;
    static SGPSData s_ImplementGPSCopy;
    static SGPSData s_AuxiliaryGPSCopy;

    PELVAN_DECLARE_MESSAGE_MAP()
};

#endif
