#ifndef CORE_OPERATIONS_COVERAGE_OPERATIONSMANAGER_H
#define CORE_OPERATIONS_COVERAGE_OPERATIONSMANAGER_H

// Owner of the coverage logging thread (from construction to destruction)
// and of the track logging thread (per field), driven by the application's
// state machine: StartAllThreads on entering field creation, StopAllThreads
// once the field is closed.
//
// Until the open event's record keeps its own, the manager holds the
// event's coverage history: loaded when the threads start, saved once the
// coverage thread has closed its last strips, then emptied.

#include "core/Operations/CoverageHistory.h"

#include <QObject>

#include <functional>
#include <vector>

class CCoverageLoggingThread;
class CTrackLoggingThread;
class CImplement;

class COperationsManager : public QObject
{
public:
    COperationsManager();
    ~COperationsManager() override;

    void StartAllThreads();
    void StopAllThreads();
    // The track logging thread of the current field; null while none exists.
    CTrackLoggingThread* GetTrackLoggingThread() const { return m_pTrackLoggingThread; }
    CCoverageLoggingThread* GetCoverageLoggingThread() const { return m_pCoverageLoggingThread; }
    CCoverageHistory& GetCoverageHistory() { return m_History; }

    // The field is closing: waits (bounded) until the coverage thread has
    // closed and filed its open strips, then saves and empties the history.
    void FinishFieldCoverage();
    // Waits (bounded) until the coverage thread has taken up every published
    // "no field", which lets go of the layers: before layers are registered
    // or the plugins take up a field.
    void WaitForFieldEnd();
    // The application asks for a state (a coverage reload is abandoned when
    // it leaves field creation) and is about to publish one.
    void NoteStateRequest(int state);
    void NoteStatePublishing(int state);

    // The implement the layers measure with (the application's current one).
    static void SetImplementSource(std::function<CImplement*()> source);
    static CImplement* CurrentImplement();
    // Registers the product section layouts with the coverage thread when
    // the threads start (the System plugin installs it).
    typedef std::function<void(CCoverageLoggingThread*, CCoverageHistory*)> LayerRegistrar;
    static void SetLayerRegistrar(LayerRegistrar registrar);

    static const int kCloseWaitMs = 5000;

private:
    CCoverageLoggingThread* m_pCoverageLoggingThread;
    CTrackLoggingThread* m_pTrackLoggingThread = nullptr;
    // Track threads that had not ended when their stop wait ran out: never
    // deleted while they run, reaped at the next stop or at destruction.
    std::vector<CTrackLoggingThread*> m_LingeringTrackThreads;
    void ReapTrackThreads(bool wait);
    CCoverageHistory m_History;
};

#endif
