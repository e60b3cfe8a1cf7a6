#include "core/Guidance/GuidanceManager.h"

#include "libs/fpl/FPL.h"
#include "core/Guidance/GuidanceThread.h"
#include "core/Guidance/SwathRecords.h"
#include "utilities/ProgramLog.h"
#include "core/Bus/SystemControl.h"

#include <cstdio>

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

// The default A-B line: heading 0 rad, 500 m long.
const double kDefaultLineHeading = 0.0;
const double kDefaultLineLength = 500.0;

} // namespace

CGuidanceManager::CGuidanceManager()
{
    InitGuidanceLibrary();
}

CGuidanceManager::~CGuidanceManager()
{
    StopAll();
}

bool CGuidanceManager::InitGuidanceLibrary()
{
    if (m_bLibraryReady)
        return true;
    const short status = FPL_Init();
    FPL_SetLogHook(&LogLibraryLine);
    FPL_SetHeapFatalHook(&OnLibraryHeapFailure);
    // -13: the library was initialised before (another manager of this run).
    if (status != 0 && status != -13) {
        CProgramLog::Log(eLogError, "Guidance library initialisation failed (%d)", status);
        return false;
    }
    FPL_SetLineHeadingAndLength(kDefaultLineHeading, kDefaultLineLength);
    m_bLibraryReady = true;
    return true;
}

void CGuidanceManager::StartMain()
{
    CProgramLog::Log(eLogTraceAll, "Starting Main Guidance thread");
    InitGuidanceLibrary();
    if (!m_pGuidanceThread)
        m_pGuidanceThread = new CGuidanceThread(this, 10);
    std::fputs("Guidance thread starting...\n", stderr);
    m_pGuidanceThread->Start(QThread::NormalPriority);
}

void CGuidanceManager::StopAll()
{
    CProgramLog::Log(eLogTraceAll, "Stopping all Guidance threads");
    if (m_pGuidanceThread) {
        if (m_pGuidanceThread->Stop(5000)) {
            delete m_pGuidanceThread;
        } else {
            // Never destroyed while it runs: it is left to end by itself.
            CProgramLog::Log(eLogError, "Guidance thread left running at stop");
        }
        m_pGuidanceThread = nullptr;
    }
    if (m_bAuxiliaryMode)
        RemoveSwathRecordCallbacks();
    m_bAuxiliaryMode = false;
}

void CGuidanceManager::StartAuxiliary()
{
    CProgramLog::Log(eLogTraceAll, "Starting auxiliary Guidance threads");
    m_bAuxiliaryMode = true;
    m_bDefiningPattern = false;
    // The swath records reach the steering controller while a field is defined.
    InstallSwathRecordCallbacks();
}

void CGuidanceManager::StopAuxiliary()
{
    CProgramLog::Log(eLogTraceAll, "Stopping auxiliary Guidance threads");
    RemoveSwathRecordCallbacks();
    m_bAuxiliaryMode = false;
}
