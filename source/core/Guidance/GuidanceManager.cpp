#include "core/Guidance/GuidanceManager.h"

#include "libs/fpl/FPL.h"
#include "core/Guidance/GenerationThread.h"
#include "core/Guidance/GuidanceThread.h"
#include "core/Preferences/PreferencesEntry.h"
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

// Stops a worker thread and deletes it; one that does not end in time is
// left to end by itself (never destroyed while it runs).
template <class Thread>
void StopAndDelete(Thread*& thread, const char* what)
{
    if (!thread)
        return;
    if (thread->Stop(5000))
        delete thread;
    else
        CProgramLog::Log(eLogError, "%s left running at stop", what);
    thread = nullptr;
}

// The default A-B line: heading 0 rad, 500 m long.
const double kDefaultLineHeading = 0.0;
const double kDefaultLineLength = 500.0;

// The library's thinning of recorded paths and new swaths: points within
// 0.1 m of the line through their neighbours go, a recording is thinned
// after every 50 new points, and the minimum point separation (the spacing
// new swaths are resampled at) is 5 m; the pivot pattern thins after 21
// points and keeps 11 m.
const double kReductionLimit = 0.1;
const int16_t kReductionInterval = 50;
const int16_t kPointSeparation = 5;
const int16_t kPivotReductionInterval = 21;
const int16_t kPivotPointSeparation = 11;

// Recording: a point at least every second or every metre; the vehicle
// filter's minimum speed (km/h), interpolation distance (m) and shortest
// interval (s).
const float kLogTimeMin = 1.0f;
const double kLogDistMin = 1.0;
const float kFilterMinimumSpeed = 4.0f / 9.0f;
const double kFilterInterpolationDistance = 2.0;
const float kFilterMinimumInterval = 1.0f;

// The preference "Guidance.Kp480SwathDensity": the other density step.
bool OtherDensityPreferred()
{
    return g_pPreferences && g_pPreferences->m_kp480SwathDensity.Get();
}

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
    FPL_SetDataReduction(kReductionLimit, kReductionInterval, kPointSeparation);
    FPL_SetLineHeadingAndLength(kDefaultLineHeading, kDefaultLineLength);
    FPL_SetLoggingLimits(kLogTimeMin, kLogDistMin);
    FPL_SetMotionParameters(kFilterMinimumSpeed, kFilterInterpolationDistance, kFilterMinimumInterval);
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
    StopAndDelete(m_pGuidanceThread, "Guidance thread");
    StopAndDelete(m_pGenerationThread, "Generation thread");
    m_bGenerationRestart = false;
    if (m_bAuxiliaryMode)
        RemoveSwathRecordCallbacks();
    m_bAuxiliaryMode = false;
}

void CGuidanceManager::StartAuxiliary()
{
    CProgramLog::Log(eLogTraceAll, "Starting auxiliary Guidance threads");
    m_bAuxiliaryMode = true;
    m_bDefiningPattern = false;
    // A restart asked for in the last field takes effect here, in order:
    // before the new field's generation thread is made.
    if (m_bGenerationRestart.exchange(false))
        StopAndDelete(m_pGenerationThread, "Generation thread");
    if (!m_pGenerationThread) {
        CProgramLog::Log(eLogTraceAll, "Creating the generation thread");
        m_pGenerationThread = new CGenerationThread(this, 50);
    }
    m_pGenerationThread->Start(QThread::NormalPriority);
    // The swath records reach the steering controller while a field is defined.
    InstallSwathRecordCallbacks();
}

void CGuidanceManager::StopAuxiliary()
{
    CProgramLog::Log(eLogTraceAll, "Stopping auxiliary Guidance threads");
    StopAndDelete(m_pGenerationThread, "Generation thread");
    m_bGenerationRestart = false;
    RemoveSwathRecordCallbacks();
    m_bAuxiliaryMode = false;
}

void CGuidanceManager::ResetLibraryPattern(int pattern)
{
    FPL_Lock();
    _fpl_Field.Pattern = 0;
    FPL_ResetPivot();
    _fpl_Field.ReferencePoint = kFPLNullENU;
    _fpl_Field.PatternDefined = false;
    _fpl_Field.PatternBuilt = false;
    _fpl_Field.PatternReset = true;
    _fpl_Field.Pattern = pattern;
    if (pattern == ePTRN_HEADLAND_AB_AUTO)
        FPL_ClearBoundary();
    if (pattern == ePTRN_FREEFORM)
        _fpl_Field.PatternDefined = _fpl_RecordedSwathCount > 0;
    if (pattern == ePTRN_PIVOT_ACB_AUTO)
        FPL_SetDataReduction(kReductionLimit, kPivotReductionInterval, kPivotPointSeparation);
    else
        FPL_SetDataReduction(kReductionLimit, kReductionInterval, kPointSeparation);
    // New swaths are resampled to a constant point density along a spline
    // (with curvature limiting) unless the preference asks for the linear
    // density step (with corner filleting); FreeForm always takes the spline.
    FPL_SelectSwathBuilders(OtherDensityPreferred() && pattern != ePTRN_FREEFORM ? 0 : 1);
    FPL_Unlock();
}
