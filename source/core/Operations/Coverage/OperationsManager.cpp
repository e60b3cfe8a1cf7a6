/*
 * Ties the two logging threads and the coverage history to the opening and closing of a field.
 * StartAllThreads loads the history, waits for the last field's end, lets the registrar add
 * layers, then starts both threads; FinishFieldCoverage waits for the closing state, then saves
 * and empties the history. StopAllThreads ends the track thread alone, while the coverage thread
 * object lives until the destructor. The implement source and the registrar are shared by the
 * whole process under one lock.
 */
#include "core/Operations/Coverage/OperationsManager.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "utilities/ProgramLog.h"

#include <QDir>

#include <mutex>

namespace {

const int kNoFieldState = 1;
const int kClosingFieldState = 4;

std::mutex s_HookLock;
std::function<CImplement*()> s_ImplementSource;
COperationsManager::LayerRegistrar s_Registrar;

} // namespace

void COperationsManager::SetImplementSource(std::function<CImplement*()> source)
{
    std::lock_guard<std::mutex> guard(s_HookLock);
    s_ImplementSource = std::move(source);
}

CImplement* COperationsManager::CurrentImplement()
{
    // Copied under the lock and called after it is released: the mutex is not recursive, so a
    // source that set a new source would otherwise deadlock.
    std::function<CImplement*()> source;
    {
        std::lock_guard<std::mutex> guard(s_HookLock);
        source = s_ImplementSource;
    }
    return source ? source() : nullptr;
}

void COperationsManager::SetLayerRegistrar(LayerRegistrar registrar)
{
    std::lock_guard<std::mutex> guard(s_HookLock);
    s_Registrar = std::move(registrar);
}

COperationsManager::COperationsManager() : m_pCoverageLoggingThread(new CCoverageLoggingThread(this))
{
}

COperationsManager::~COperationsManager()
{
    // StopAllThreads may move a track thread that is still running to the lingering list, so the
    // reaping that waits without limit has to come after it.
    StopAllThreads();
    ReapTrackThreads(true);
    delete m_pCoverageLoggingThread;
    m_pCoverageLoggingThread = nullptr;
}

void COperationsManager::StartAllThreads()
{
    CProgramLog::Log(eLogTraceAll, "Starting all Operations threads");
    m_History.Reset();
    const QString folder = CCoverageLayer::EventFolder();
    if (!folder.isEmpty()) {
        m_History.SetFileName(QDir(folder).filePath("CoverageHistory.xml"));
        m_History.Load();
    } else {
        // With no file name FinishFieldCoverage skips the save, so the history lives in memory
        // only.
        m_History.SetFileName(QString());
    }
    LayerRegistrar registrar;
    {
        std::lock_guard<std::mutex> guard(s_HookLock);
        registrar = s_Registrar;
    }
    // The coverage thread lets go of every layer when it takes up the last
    // field's end: that must be behind it before the new field's layers are
    // registered, or it would drop them (and touch them as they are added).
    WaitForFieldEnd();
    if (registrar)
        registrar(m_pCoverageLoggingThread, &m_History);
    m_pCoverageLoggingThread->StartThread();
    if (!m_pTrackLoggingThread)
        m_pTrackLoggingThread = new CTrackLoggingThread(this, 10);
    m_pTrackLoggingThread->Start();
}

void COperationsManager::StopAllThreads()
{
    CProgramLog::Log(eLogTraceAll, "Stopping all Operations threads");
    // Comes before the early return, so threads that ended since the last stop are freed even when
    // no track thread exists now.
    ReapTrackThreads(false);
    if (!m_pTrackLoggingThread)
        return;
    CTrackLoggingThread* thread = m_pTrackLoggingThread;
    m_pTrackLoggingThread = nullptr;
    thread->Stop();
    // A QThread must not be destroyed while it runs, so one that outlasts its stop goes to
    // ReapTrackThreads instead.
    if (thread->isRunning()) {
        CProgramLog::Log(eLogError, "Track logging thread still running after %d ms: kept until it ends",
                         CTrackLoggingThread::kStopWaitMs);
        m_LingeringTrackThreads.push_back(thread);
        return;
    }
    delete thread;
}

void COperationsManager::ReapTrackThreads(bool wait)
{
    std::vector<CTrackLoggingThread*> still;
    for (CTrackLoggingThread* thread : m_LingeringTrackThreads) {
        if (wait)
            thread->wait();
        if (thread->isRunning())
            still.push_back(thread);
        else
            delete thread;
    }
    m_LingeringTrackThreads.swap(still);
}

void COperationsManager::NoteStateRequest(int state)
{
    CCoverageLayer::NoteStateRequest(state);
}

void COperationsManager::NoteStatePublishing(int state)
{
    m_pCoverageLoggingThread->NoteStatePublished(state);
}

void COperationsManager::WaitForFieldEnd()
{
    m_pCoverageLoggingThread->WaitForStateHandled(kNoFieldState, kCloseWaitMs);
}

void COperationsManager::FinishFieldCoverage()
{
    m_pCoverageLoggingThread->WaitForStateHandled(kClosingFieldState, kCloseWaitMs);
    if (!m_History.GetFileName().isEmpty())
        m_History.Save();
    m_History.Reset();
}
