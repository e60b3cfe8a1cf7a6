#include "core/Operations/Coverage/OperationsManager.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "utilities/ProgramLog.h"

#include <QDir>

#include <mutex>

namespace {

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
    StopAllThreads();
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
        m_History.SetFileName(QString());
    }
    LayerRegistrar registrar;
    {
        std::lock_guard<std::mutex> guard(s_HookLock);
        registrar = s_Registrar;
    }
    if (registrar)
        registrar(m_pCoverageLoggingThread, &m_History);
    m_pCoverageLoggingThread->StartThread();
}

void COperationsManager::StopAllThreads()
{
    CProgramLog::Log(eLogTraceAll, "Stopping all Operations threads");
}

void COperationsManager::NoteStateRequest(int state)
{
    CCoverageLayer::NoteStateRequest(state);
}

void COperationsManager::NoteStatePublishing(int state)
{
    m_pCoverageLoggingThread->NoteStatePublished(state);
}

void COperationsManager::FinishFieldCoverage()
{
    m_pCoverageLoggingThread->WaitForStateHandled(kClosingFieldState, kCloseWaitMs);
    if (!m_History.GetFileName().isEmpty())
        m_History.Save();
    m_History.Reset();
}
