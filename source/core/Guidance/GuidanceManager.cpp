#include "core/Guidance/GuidanceManager.h"

#include "libs/fpl/FPL.h"
#include "core/Guidance/GuidanceThread.h"
#include "utilities/ProgramLog.h"
#include "core/Bus/SystemControl.h"

namespace {

void LogLibraryLine(int level, const char* text)
{
    CProgramLog::Log(level, "%s", text);
}

// The library's heap cannot go on: the display stops in order, so that the
// program log and the field files are written.
void OnLibraryHeapFailure(int code)
{
    CProgramLog::Log(eLogFatal, "Guidance library heap failure %d: shutting down", code);
    SystemControl::RequestShutdown();
}

} // namespace

CGuidanceManager::CGuidanceManager()
{
    FPL_Init();
    FPL_SetLogHook(&LogLibraryLine);
    FPL_SetHeapFatalHook(&OnLibraryHeapFailure);
}

CGuidanceManager::~CGuidanceManager()
{
    StopAll();
}

void CGuidanceManager::StartMainGuidanceThread()
{
    CProgramLog::Log(eLogTraceAll, "Starting Main Guidance thread");
    if (!m_pGuidanceThread)
        m_pGuidanceThread = new CGuidanceThread();
    m_pGuidanceThread->Start(QThread::NormalPriority);
}

void CGuidanceManager::StopAll()
{
    CProgramLog::Log(eLogTraceAll, "Stopping all Guidance threads");
    if (m_pGuidanceThread) {
        m_pGuidanceThread->Stop(5000);
        delete m_pGuidanceThread; // its destructor waits until the thread has ended
        m_pGuidanceThread = nullptr;
    }
}
