#ifndef CORE_GUIDANCE_GENERATIONTHREAD_H
#define CORE_GUIDANCE_GENERATIONTHREAD_H

// The pattern generation thread: turns the operator's definition commands
// and the live guidance into guidance lines in the guidance library. While
// a pattern is defined it decides which swath is current, notices when it
// changes and hands it to the steering side (the swath records); it builds
// further headland rings one per task, searches stored lines for the
// nearest one, carries out the definition of A-B lines, curves, pivots,
// headlands and FreeForm paths, stores each new line in the field, and
// loads the field's line features and FreeForm swaths as guidance lines.
//
// Every handler and the periodic task run on this thread. Tests may drive
// the same steps without starting it: Handle() a message, then DoTask().
// Time comes from the guidance clock (GuidanceClock.h).

#include "core/Bus/SubscriberThread.h"
#include "core/Guidance/GenerationMessages.h"
#include "core/Guidance/GPSData.h"
#include "libs/fpl/base/FPLTypes.h"

#include <atomic>
#include <functional>
#include <memory>

class CGuidanceManager;

class CGenerationThread : public CSubscriberThread
{
public:
    // Library pattern codes this thread works with.
    enum { ePatternLineFeatures = 16, ePatternContour = 5 };
    static const int kTaskPeriodMs = 200;

    explicit CGenerationThread(CGuidanceManager* manager = nullptr, int eventPeriodMs = 50);
    ~CGenerationThread() override;

    QString GetName() override { return "CGenerationThread"; }
    void DoTask() override;
    // The drain: logs a long queue, then handles the waiting messages.
    void ProcessMessages() override;

    // One bus message, handled as the drain would (test seam).
    void Handle(const SThreadedMessagePtr& message);
    // Where the thread's messages go; by default its own publication, which
    // sends only while it runs (test seam).
    void SetPublisher(std::function<void(const SThreadedMessagePtr&)> publisher);
    // The selection by position (test seam; null restores the library's).
    typedef std::function<FPL_SwathId(FPL_VehicleFix*, bool)> Selector;
    void SetSelector(Selector selector);

    // The single generation thread, or null (the FreeForm store callback).
    static CGenerationThread* GetInstance();

    // Read-outs for the tests (same thread only).
    int Pattern() const { return m_Pattern; }
    bool IsTracking() const { return m_bTracking; }
    FPL_SwathId CurrentSwathId() const { return m_CurrentSwathId; }
    bool IsRecordOn() const { return m_bRecordOn; }
    bool IsBPointAllowed() const { return m_bBPointAllowed; }
    bool IsPivotPathValid() const { return m_bPivotPathValid; }
    bool IsGoodFixSeen() const { return m_bGoodFixSeen; }
    int PromptCount() const { return m_PromptCount; }
    int LineFeatureId() const { return m_LineFeatureId; }
    int FieldTransitionCount() const { return m_FieldTransitionCount; }
    double PivotEdgeDistance() const { return m_PivotEdgeDistance; }
    int ScanIndex() const { return m_ScanIndex; }
    // The longest single hold of the library lock by the last line load.
    double LongestLoadLockMs() const { return m_LongestLoadLockMs; }

    // The prompt text of a pattern and command (empty: none), with %DIST%
    // filled; promptsShown as the count before it.
    static QString PromptText(int pattern, int command, int promptsShown, double minimumDistance, int units);
    // "%DIST%" as shown: metric "50m", otherwise feet "160'".
    static QString DistanceText(double metres, int units);
    // How far from A the vehicle must be before B may be set.
    static double MinimumDistanceFromA(int pattern, double swathWidth);

    // Loads the field's line features (pattern 16) and its FreeForm swaths
    // (pattern 8) into the library's main swaths; the number of lines
    // visited.
    int LoadGuidanceLines();
    int LoadFreeformSwaths();
    // The library finished FreeForm swath at this table index: stored in
    // the field when it holds at least two points.
    static void OnFreeformSwathComplete(int32_t tableIndex);
    // Logs the statistics line of a swath (level 8); false when it has no
    // points.
    static bool LogSwathStatistics(FPL_SwathId id, const char* label);

private:
    void OnNavData(const SThreadedMessagePtr& message);
    void OnOperatorCommand(const SThreadedMessagePtr& message);
    void OnOperationEvent(const SThreadedMessagePtr& message);
    // The pattern events, also run by the constructor without a record:
    // value is the record's value when it carries one.
    void ApplyOperationEvent(int id, const int* value, const double* doubleValue, const SThreadedMessage* raw);
    void OnStateChange(const SThreadedMessagePtr& message);
    void OnSteeringInfo(const SThreadedMessagePtr& message);

    // Periodic task pieces.
    void TrackSwaths();
    bool SwathChanged(FPL_SwathId id);
    void SearchStoredLines(FPL_VehicleFix position);
    void StartTracking(bool installCallbacks);
    void MakeCurrent(FPL_SwathId id);
    FPL_SwathId Select(FPL_VehicleFix* fix, bool keepKind);

    // Definition.
    void PointsAndClosing(int command, const SThreadedMessage* message);
    void MakeNewSwath(int command);
    void CheckDefinition();
    void CheckFieldOrigin();
    void ShowPrompt(int command);
    void CancelDefinition();

    void Send(const SThreadedMessagePtr& message);
    void ShowBox(int id, int iconKind, const QString& text);
    void CloseBox(int id);
    void SetDefining(bool on);
    bool IsDefining() const;
    void ResetLibraryPattern(int pattern);
    double SwathWidth() const;

    CGuidanceManager* m_pGuidanceManager;
    std::function<void(const SThreadedMessagePtr&)> m_publisher;
    Selector m_selector;
    bool m_bLocalDefining = false;

    int m_Pattern = 4;
    FPL_VehicleFix m_recentVehiclePos;
    std::shared_ptr<const SGPSData> m_pLastGPSData;
    bool m_bRecordOn = false;
    bool m_bPaused = false;
    bool m_bBPointAllowed = true;
    bool m_bPivotPathValid = false;
    FPL_SwathId m_LastSwathId = {0, 0};
    double m_PivotEdgeDistance = 0.0;
    bool m_bPatternChangePending = false;
    double m_CrossTrackError = kFPLNullDouble;
    FPL_SwathId m_CurrentSwathId = {0, 0};
    double m_DistanceToCurrentSwath = kFPLNullDouble;
    short m_ScanIndex = 0;
    short m_BestIndex = 0;
    double m_BestDistance = kFPLNullDouble;
    bool m_bScanWrapped = false;
    double m_AntennaOffset = 0.0;
    bool m_bReselect = false;
    bool m_bGoodFixSeen = false;
    bool m_bTracking = false;
    int m_PromptCount = 0;
    int m_LineFeatureId = -1;
    int m_FieldTransitionCount = 0;
    double m_LongestLoadLockMs = 0.0;
    // The swath-changed test's own memory.
    FPL_SwathId m_ChangeTestId = {0, 0};

    static std::atomic<CGenerationThread*> s_pInstance;
};

#endif
