#ifndef CORE_OPERATIONS_COVERAGE_COVERAGELOGGINGTHREAD_H
#define CORE_OPERATIONS_COVERAGE_COVERAGELOGGINGTHREAD_H

// Records the ground covered while a field is open: for every navigation
// fix it hands the implement's fix to each registered coverage layer, and it
// keeps the time and distance driven with sections on. The time runs on
// while they are on; a jump of the position (or the step across a lost
// fix) and a fix taken standing add no distance (FixMotion.h).
// One instance for the life of the program (GetInstance), made by the
// operations manager.

#include "core/Bus/SubscriberThread.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/FixMotion.h"
#include "utilities/Geometry.h"

#include <QMutex>

#include <atomic>
#include <condition_variable>
#include <memory>

class COperationsManager;
class CSectionLayout;
struct SCoverageTotals;
struct SGPSData;

class CCoverageLoggingThread : public CSubscriberThread
{
public:
    static const int kMaxLayers = 4;
    static const int kLongQueue = 20;
    // The operator's commands (core UI sub-types) that switch logging on
    // and off.
    static const int kLoggingOnCommand = 1;
    static const int kLoggingOffCommand = 2;

    explicit CCoverageLoggingThread(COperationsManager* owner);
    ~CCoverageLoggingThread() override;

    static CCoverageLoggingThread* GetInstance();

    QString GetName() override { return "CCoverageLoggingThread"; }

    void StartThread();
    void StopThread();
    void ResetTotals();
    // False (logged) when all four layers are bound already.
    bool AddLayer(CSectionLayout* source);
    void RemoveAllLayers();
    int GetLayerCount() const { return m_LayerCount.load(); }
    CCoverageLayer* GetLayer(int i);
    CCoverageLayer* FindLayerForSource(CSectionLayout* source);
    CBoundingRect GetCoverageExtent();
    bool IsFieldActive() const { return m_bFieldActive.load(); }
    double GetLoggingTime() const { return m_LoggingTime.load(); }
    double GetLoggingDistance() const { return m_LoggingDistance.load(); }
    bool IsLogging() const { return m_bLogging; }
    // The visit so far as the event record writes it: the time and distance
    // logged, and layer 0's area and quantity (taken between two messages).
    bool GetVisitTotals(SCoverageTotals& totals);
    // The field is about to close (its summary is written first): files
    // every open strip now and takes no further fix until the next field,
    // so the summary counts exactly the strips the files hold.
    void CloseStripsForSummary();
    bool IsRecordingHeld() const { return m_bHeld.load(); }
    // A section layout that is going away: waits until no message is being
    // handled, then unbinds it from its layers (they record nothing more).
    void ForgetSource(CSectionLayout* source);

    // Waits until this thread has handled the application state given (or
    // a later message), at most timeoutMs; true when it has. The field's
    // records are saved only after the thread closed its last strips.
    bool WaitForStateHandled(int state, int timeoutMs);
    // Published states counted as they are handled (for the wait above).
    void NoteStatePublished(int state);

protected:
    void ProcessMessages() override;

private:
    void Dispatch(const SThreadedMessagePtr& message);
    void OnNavData(SThreadedMessagePtr message);
    void OnOperationEvent(SThreadedMessagePtr message);
    void OnOperatorCommand(SThreadedMessagePtr message);
    void OnNotificationResponse(SThreadedMessagePtr message);
    void OnAppStateChange(SThreadedMessagePtr message);
    void LogOff();
    // A layer is about to write its strips to the card.
    void NoteCardWrite();

    static std::atomic<CCoverageLoggingThread*> s_pInstance;

    COperationsManager* m_pOwner;
    std::atomic<bool> m_bFieldActive;
    std::atomic<bool> m_bHeld{false}; // no fix taken until the next field
    std::shared_ptr<SGPSData> m_pLastFix;
    // Each fix classified once, for the totals and every layer.
    CFixMotion m_Motion;
    // Where the logged distance was last measured to (the plane, m).
    double m_DrivenFromEast = 0.0;
    double m_DrivenFromNorth = 0.0;
    CCoverageLayer m_Layers[kMaxLayers];
    std::atomic<int> m_LayerCount;
    qint64 m_LastFixTimeMs;
    bool m_bLogging;
    // LOGGING was switched on since the last off (this thread): a repeated
    // on is not kept on the card again.
    bool m_bLoggingSwitchedOn = false;
    // Summed by this thread, read by the GUI thread's status items.
    std::atomic<double> m_LoggingTime;
    std::atomic<double> m_LoggingDistance;

    QMutex m_HandlingLock; // held while one message is handled
    QMutex m_HandledLock;
    // Waited on with m_HandledLock (a standard condition: the thread checker
    // sees its unlock and relock, which Qt's wait does out of its sight).
    std::condition_variable_any m_HandledChanged;
    unsigned long long m_StatesPublished[8];
    unsigned long long m_StatesHandled[8];
};

#endif
