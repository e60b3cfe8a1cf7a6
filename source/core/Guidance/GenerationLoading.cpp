// Loading the field's stored lines into the guidance library: its line
// features as guidance lines (pattern 16) and its FreeForm swaths (pattern
// 8), and storing each FreeForm swath the library completes.

#include "core/Guidance/GenerationServices.h"
#include "core/Guidance/GenerationThread.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Guidance/PatternGeometry.h"
#include "libs/fpl/FPL.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>

namespace {

const int kMaxLoadedLines = 1000;
const int kMaxLinePoints = 30000;
const double kResampleSpacing = 5.0;
const double kPlaneRange = 100000.0;
// While lines load, a pause of kPauseMs after every kPauseEveryMs.
const int kPauseEveryMs = 5;
const int kPauseMs = 2;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CGenerationThread", text);
}

// Why a stored line cannot be loaded; null when it can.
const char* Refusal(const std::vector<ENUPoint>& points)
{
    if (points.size() < 2)
        return "fewer than 2 points";
    if (points.size() > static_cast<size_t>(kMaxLinePoints))
        return "too many points";
    double length = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!LocalPointUsable(points[i]) || std::fabs(points[i].east) > kPlaneRange ||
            std::fabs(points[i].north) > kPlaneRange)
            return "a point off the local plane";
        if (i > 0)
            length += std::hypot(points[i].east - points[i - 1].east, points[i].north - points[i - 1].north);
    }
    if (!(length > 0.0))
        return "no length";
    if (length / kResampleSpacing > kMaxLinePoints)
        return "too long";
    return nullptr;
}

// Copies the points into main-swath table entry `index` (under the lock);
// false, the entry left empty, when storage is not granted.
bool CopyInto(int index, const std::vector<ENUPoint>& points)
{
    const int n = static_cast<int>(points.size());
    FPL_SwathPoint* block =
        FPL_AllocMainSwathPoints(static_cast<int16_t>(index), static_cast<unsigned>((n + 2) * sizeof(FPL_SwathPoint)));
    if (!block)
        return false;
    FPL_Swath& s = _fpl_MainSwath[index];
    s.pPoint = block;
    for (int i = 0; i < n; ++i)
        block[i] = {points[i].east, points[i].north, points[i].up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    s.PointCount = static_cast<int16_t>(n);
    return true;
}

// Keeps the longest time one scope took, in milliseconds.
class SHoldTimer
{
public:
    explicit SHoldTimer(double& longest) : m_longest(longest), m_start(std::chrono::steady_clock::now()) {}
    ~SHoldTimer()
    {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
        m_longest = std::max(m_longest, ms);
    }

private:
    double& m_longest;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace

int CGenerationThread::LoadGuidanceLines()
{
    const int count = GenerationServices::LineFeatureCount();
    if (count <= 0)
        return 0;
    ShowBox(eBoxGenerationWait, 1, Tr("Loading guidance lines..."));
    {
        FPL_ScopedLock lock;
        FPL_ClearHeadlandSwaths();
        FPL_ClearRecordedPath();
        FPL_ClearMainSwaths();
    }
    const int visitable = std::min(count, kMaxLoadedLines);
    int visited = 0;
    int firstLoaded = -1;
    SStoredLine line;
    m_LongestLoadLockMs = 0.0;
    auto lastPause = std::chrono::steady_clock::now();
    for (int i = 0; i < visitable; ++i) {
        // Between two lines the lock is free. A thread waiting for it looks
        // again every millisecond: every few milliseconds of loading the
        // loader stands aside for longer than that, so the guidance
        // thread's fix is never held up for the whole load.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPause > std::chrono::milliseconds(kPauseEveryMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
            lastPause = std::chrono::steady_clock::now();
        }
        ++visited;
        line.m_Points.clear();
        if (!GenerationServices::LineFeature(i, line))
            continue;
        if (m_LineFeatureId != -1 && line.m_Id != m_LineFeatureId)
            continue;
        if (const char* why = Refusal(line.m_Points)) {
            CProgramLog::Log(eLogWarning, "Guidance line %d not loaded: %s", i, why);
            continue;
        }
        // The lock is held for one line at a time: guidance goes on between.
        SHoldTimer hold(m_LongestLoadLockMs);
        FPL_ScopedLock lock;
        const int index = i + kFPLMainSwathIndexOfZero;
        if (!CopyInto(index, line.m_Points)) {
            CProgramLog::Log(eLogWarning, "Guidance line %d not loaded: no room", i);
            continue;
        }
        if (!FPL_ResampleSwath(&_fpl_MainSwath[index], kResampleSpacing, 0) || _fpl_MainSwath[index].PointCount < 2) {
            FPL_EmptySwath(&_fpl_MainSwath[index]);
            CProgramLog::Log(eLogWarning, "Guidance line %d not loaded: resampling failed", i);
            continue;
        }
        if (firstLoaded < 0)
            firstLoaded = i;
    }
    if (visited > 0) {
        Send(std::make_shared<SThreadedMessage>(kOperationEventMessage, eOpSwathsChanged));
        // The first line that was loaded is current; swath 0 only when it is
        // one of them (a current swath without points guides nowhere).
        if (firstLoaded >= 0)
            FPL_SetCurrentSwath({static_cast<int16_t>(firstLoaded), eSwathCurvedMain});
        else
            FPL_SetCurrentSwathId({0, 0});
    }
    CloseBox(eBoxGenerationWait);
    CProgramLog::Log(eLogDebug, "Guidance lines: %d visited, longest lock hold %.2fms", visited, m_LongestLoadLockMs);
    return visited;
}

int CGenerationThread::LoadFreeformSwaths()
{
    std::vector<SStoredLine> swaths;
    if (!GenerationServices::FreeformSwaths(swaths)) {
        CProgramLog::Log(eLogError, "%s", "MEMORY BUG accessing FreeForm storage vector!!");
        return 0;
    }
    ShowBox(eBoxGenerationWait, 1, Tr("Loading FreeForm swaths..."));
    ResetLibraryPattern(ePTRN_FREEFORM);
    {
        FPL_ScopedLock lock;
        FPL_ClearHeadlandSwaths();
        FPL_ClearRecordedPath();
        FPL_ClearFreeformSwaths();
        FPL_ClearMainSwaths();
    }
    const int visitable = std::min<int>(static_cast<int>(swaths.size()), kMaxLoadedLines);
    int loaded = 0;
    for (int i = 0; i < visitable; ++i) {
        const std::vector<ENUPoint>& points = swaths[i].m_Points;
        if (const char* why = Refusal(points)) {
            CProgramLog::Log(eLogWarning, "FreeForm swath %d not loaded: %s", i, why);
            continue;
        }
        FPL_ScopedLock lock;
        const int index = i + kFPLMainSwathIndexOfZero;
        if (!CopyInto(index, points))
            continue;
        FPL_Swath& s = _fpl_MainSwath[index];
        if (s.PointCount > 2) {
            FPL_ResampleSwath(&s, kResampleSpacing, 0);
            if (s.PointCount == 2)
                FPL_DensifyTwoPointSwath(&s);
        }
        FPL_UpdateSwathGeometry(&s);
        ++loaded;
    }
    {
        FPL_ScopedLock lock;
        if (_fpl_RecordedSwathCount < visitable)
            _fpl_RecordedSwathCount = static_cast<int16_t>(visitable);
        _fpl_Field.PatternDefined = visitable > 0 || _fpl_Field.PatternDefined;
        _fpl_Field.PatternBuilt = _fpl_Field.PatternDefined;
        _fpl_Field.RecordedPointCount = 0;
        _fpl_Field.RecordedLength = 0.0;
    }
    if (visitable > 0) {
        Send(std::make_shared<SThreadedMessage>(kOperationEventMessage, eOpSwathsChanged));
        FPL_GetSwath({0, eSwathCurvedMain});
        LogSwathStatistics({0, eSwathCurvedMain}, "Swath");
    }
    CloseBox(eBoxGenerationWait);
    return visitable;
}

void CGenerationThread::OnFreeformSwathComplete(int32_t tableIndex)
{
    SSwathLine record;
    {
        FPL_ScopedLock lock;
        const FPL_Swath* s = FPL_FreeformTableRecord(tableIndex);
        if (!s || !s->pPoint || s->PointCount < 2)
            return;
        record.lineData.reserve(static_cast<size_t>(s->PointCount));
        for (int i = 0; i < s->PointCount; ++i) {
            CPosition p;
            p.SetENU(s->pPoint[i].east, s->pPoint[i].north, s->pPoint[i].up);
            p.SetLLAHeld(true);
            record.lineData.push_back(p);
        }
        record.length = s->Length;
        FPL_ClearPointA();
    }
    CProgramLog::Log(eLogDetail, "New FreeForm Swath defined.");
    record.dist1 = 0.0;
    record.dist2 = kFPLNullDouble;
    GenerationServices::StoreSwath(record);
}
