/*
 * Turns stored longitude/latitude points into the library's active pattern. The points are
 * filtered and converted to the field's local plane, written into the library's shared field state
 * as A and B, a recorded path or both, and then built by FPL_MakePattern. The field origin has to
 * be set first, since the conversion depends on it. When a pivot cannot be built, the same points
 * are tried once more as a curve.
 */
#include "core/Guidance/StoredSwathGuidance.h"

#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/FPLLibrary.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/base/Position.h"
#include "libs/fpl/patterns/FPLPatternConstruction.h"
#include "libs/fpl/patterns/FPLPivotRings.h"
#include "utilities/ProgramLog.h"

#include <cmath>
#include <vector>

namespace {

// The library's pattern codes of the host's pattern types.
const unsigned kLibraryPattern[] = {0, 4, 6, 2, 8};

// X is the longitude and Y the latitude, hence the different limits.
bool Usable(const C2DPosition& p)
{
    return std::isfinite(p.GetX()) && std::isfinite(p.GetY()) && std::fabs(p.GetY()) <= 90.0 &&
           std::fabs(p.GetX()) <= 180.0;
}

// SetLLA takes the latitude first, so Y goes before X. The stored points have no height; 0 is
// used.
ENUPoint Local(const C2DPosition& p)
{
    CPosition position;
    position.SetLLA(p.GetY(), p.GetX(), 0.0, true);
    return position.GetENU();
}

// Puts the points into the library's recorded path (evenly thinned when
// there are more than it holds), with A and B at the ends given.
void LoadRecording(const std::vector<ENUPoint>& points)
{
    // The caller holds the library lock, because the path and its count must change together for
    // other threads.
    const std::size_t n = points.size();
    const std::size_t room = static_cast<std::size_t>(kFPLRecordedPathSize);
    const std::size_t kept = n > room ? room : n;
    for (std::size_t i = 0; i < kept; ++i) {
        // Spreads the kept indices so that the first and last points survive: 5 points thinned to
        // 3 take 0, 2 and 4. When everything fits, from equals i. A single kept point would divide
        // by zero, hence the test.
        const std::size_t from = kept > 1 ? i * (n - 1) / (kept - 1) : 0;
        _fpl_RecordedPath[i] = points[from];
    }
    _fpl_Field.RecordedPointCount = static_cast<int16_t>(kept);
}

// Expects a type from 0 to 4, which indexes kLibraryPattern, and a line that is not empty, as
// front() and back() are read. The pattern is selected first, the points are loaded next and the
// pattern is made last.
bool Build(int type, const std::vector<ENUPoint>& line, const ENUPoint* infill, double pivotRadius)
{
    if (FPL_SetPattern(kLibraryPattern[type]) < 0)
        return false;
    FPL_Lock();
    switch (type) {
    case 0:
        _fpl_Field.PointA = line.front();
        _fpl_Field.PointB = line.back();
        _fpl_Field.ABFlags = 1;
        break;
    case 3:
        LoadRecording(line);
        // A and B come from the infill line only; the ends of the boundary loop do not form an A-B
        // line.
        if (infill) {
            _fpl_Field.PointA = infill[0];
            _fpl_Field.PointB = infill[1];
            _fpl_Field.ABFlags = 1;
        }
        break;
    default:
        LoadRecording(line);
        _fpl_Field.PointA = line.front();
        _fpl_Field.PointB = line.back();
        break;
    }
    FPL_Unlock();
    if (type == 3)
        FPL_SetNumberOfHeadlands(static_cast<int16_t>(g_pPreferences ? g_pPreferences->m_headlands.Get() : 1));
    // Leaves out a radius of 0 and a huge null value; NaN fails the comparison too.
    if (type == 2 && pivotRadius > 0.0 && pivotRadius < 1e9)
        FPL_SetPivotOuterRadius(pivotRadius);
    return FPL_MakePattern();
}

} // namespace

bool BuildGuidanceFromStoredSwath(const C2DPositionVector& points, int patternType, double pivotRadius,
                                  int* usedType)
{
    // Set before the checks so that the caller has a value on the early returns as well.
    if (usedType)
        *usedType = patternType;
    if (patternType < 0 || patternType > 4) {
        CProgramLog::Log(eLogWarning, "Stored swath of pattern type %d not used for guidance", patternType);
        return false;
    }
    if (!FPL_ltp_origin_is_set()) {
        CProgramLog::Log(eLogWarning, "No field origin: stored swath not used for guidance");
        return false;
    }
    std::vector<ENUPoint> line;
    ENUPoint infill[2];
    bool hasInfill = false;
    std::size_t count = points.size();
    // Needs at least five points, so that three remain for the loop once the infill pair is taken
    // off. With four or fewer, all of them count as loop points.
    if (patternType == 3 && count > 4) {
        // The last two points are the infill line (null when none was
        // stored before the loop).
        const C2DPosition& a = points[count - 2];
        const C2DPosition& b = points[count - 1];
        hasInfill = Usable(a) && Usable(b);
        if (hasInfill) {
            infill[0] = Local(a);
            infill[1] = Local(b);
        }
        // The pair is removed even when it is unusable, so that it never becomes part of the loop.
        count -= 2;
    }
    line.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (Usable(points[i]))
            line.push_back(Local(points[i]));
    }
    // Counted after filtering: a swath with many stored points is still refused when fewer than
    // two are usable.
    if (line.size() < 2) {
        CProgramLog::Log(eLogWarning, "Stored swath of %d points not used for guidance", static_cast<int>(line.size()));
        return false;
    }
    int type = patternType;
    bool built = Build(type, line, hasInfill ? infill : nullptr, pivotRadius);
    // Only a pivot has a second try. The preference changes along with it, so that the setting
    // agrees with the curve being built.
    if (!built && type == 2) {
        CProgramLog::Log(eLogInfo, "Changing possible Pivot pattern swath to Curve swath.");
        type = 1;
        if (g_pPreferences)
            g_pPreferences->m_pattern.Set(1);
        built = Build(type, line, nullptr, 0.0);
    }
    if (usedType)
        *usedType = type;
    CProgramLog::Log(eLogDetail, "Guidance from stored swath: type %d, %d points, %s", type,
                     static_cast<int>(line.size()), built ? "built" : "not built");
    return built;
}
