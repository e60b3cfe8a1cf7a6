#include "libs/fpl/patterns/FPLEquidistantCurves.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathCleanUp.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwathStorage.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <cstring>

namespace {

constexpr int kLastIndex = 2048;

void Reset(FPL_Swath& s)
{
    FPL_EmptySwath(&s);
}

// Modulo that stays non-negative for the group arithmetic.
int PositiveMod(int a, int p)
{
    const int r = a % p;
    return r < 0 ? r + p : r;
}

// Drops point 0; the headings and lengths are refreshed by the caller.
void DropFirst(FPL_Swath& s)
{
    std::memmove(s.pPoint, s.pPoint + 1, static_cast<size_t>(s.PointCount - 1) * sizeof(FPL_SwathPoint));
    --s.PointCount;
}

// The nearest existing swath on the way from swath 0 to table index
// kIndex (swath k), -1 when there is none.
int SourceIndex(short k, int kIndex)
{
    if (k >= 0) {
        for (int i = kIndex - 1; i >= kFPLMainSwathIndexOfZero; --i)
            if (_fpl_MainSwath[i].pPoint && _fpl_MainSwath[i].PointCount >= 1)
                return i;
    } else {
        for (int i = kIndex + 1; i <= kFPLMainSwathIndexOfZero; ++i)
            if (_fpl_MainSwath[i].pPoint && _fpl_MainSwath[i].PointCount >= 1)
                return i;
    }
    return -1;
}

// Sideways distance from swath ks to swath kt: whole swath widths, with an
// access path's width where the target starts a new access-path group.
double OffsetBetween(int ks, int kt)
{
    const double W = _fpl_Field.SwathWidth;
    double d = (kt - ks) * W;
    const int P = _fpl_Field.AccessPathPeriod;
    if (P >= 1) {
        const int F = _fpl_AccessPathFirstGroup;
        const int L = _fpl_Field.AccessPathFirstLine;
        const int high = F - L;
        const int low = 1 - L;
        if (kt > high && PositiveMod(kt - high - 1, P) == 0)
            d += _fpl_Field.AccessPathWidth;
        else if (kt < low && PositiveMod(low - kt - 1, P) == 0)
            d -= _fpl_Field.AccessPathWidth;
    }
    return d;
}

// A point `distance` beyond the end point `end` of src, in the direction
// from the first point at least half a swath width from that end (counted
// from index `from` by `step`, `fallback` when none is that far).
FPL_SwathPoint Extension(const FPL_Swath& src, int end, int from, int step, int fallback, double distance)
{
    const double W = _fpl_Field.SwathWidth;
    const double r2 = (W / 2.0) * (W / 2.0);
    const FPL_SwathPoint& p = src.pPoint[end];
    int j = fallback;
    for (int i = from; i >= 1 && i <= src.PointCount - 2; i += step)
        if (FPL_Distance2DSquared(FPL_AsPoint(&src.pPoint[i]), FPL_AsPoint(&p)) >= r2) {
            j = i;
            break;
        }
    ENUPoint out;
    FPL_ProjectPoint(FPL_AsPoint(&p), FPL_Heading(FPL_AsPoint(&src.pPoint[j]), FPL_AsPoint(&p)), distance, &out);
    return {out.east, out.north, out.up, 0.0, 0.0, 0.0};
}

// dst becomes src with a point added before its start and after its end,
// 3 W out, so that the offset covers the full length at both ends.
void CopyExtended(const FPL_Swath& src, FPL_Swath& dst)
{
    const int n = src.PointCount;
    const double out = 3.0 * _fpl_Field.SwathWidth;
    dst.PointCount = static_cast<int16_t>(n + 2);
    std::memcpy(dst.pPoint + 1, src.pPoint, static_cast<size_t>(n) * sizeof(FPL_SwathPoint));
    dst.pPoint[0] = Extension(src, 0, 1, 1, n - 1, out);
    dst.pPoint[n + 1] = Extension(src, n - 1, n - 2, -1, 0, out);
    FPL_UpdateSwathGeometry(&dst);
}

// Takes the extensions back off the offset swath. An extension that came
// out the same length as it went in (to rounding) is dropped rather than
// shortened to nothing, which would leave a repeated point.
void TrimExtensions(FPL_Swath& dst)
{
    const double trim = 3.0 * _fpl_Field.SwathWidth;
    const double keep = trim + 0.01;
    if (dst.PointCount >= 2 && dst.pPoint[0].length > keep) {
        FPL_SwathPoint& p0 = dst.pPoint[0];
        ENUPoint moved;
        FPL_ProjectPoint(FPL_AsPoint(&p0), p0.heading, trim, &moved);
        p0.east = moved.east;
        p0.north = moved.north;
        p0.length -= trim;
    } else {
        DropFirst(dst);
    }
    if (dst.PointCount >= 2) {
        FPL_SwathPoint& before = dst.pPoint[dst.PointCount - 2];
        FPL_SwathPoint& last = dst.pPoint[dst.PointCount - 1];
        if (before.length > keep) {
            before.length -= trim;
            ENUPoint moved;
            FPL_ProjectPoint(FPL_AsPoint(&last), last.backHeading, trim, &moved);
            last.east = moved.east;
            last.north = moved.north;
        } else {
            --dst.PointCount;
        }
    }
    FPL_UpdateSwathGeometry(&dst);
}

} // namespace

FPL_Swath* FPL_GenerateEquidistantSwath(short k)
{
    if (_fpl_Field.Pattern != ePTRN_EQUIDISTANT_CURVES)
        return nullptr;
    const FPL_PatternRow& row = _fpl_PatternTable[ePTRN_EQUIDISTANT_CURVES];
    if (row.headlands != 0 || row.shape != eShapeCurves)
        return nullptr;
    const FPL_Swath& base = _fpl_MainSwath[kFPLMainSwathIndexOfZero];
    if (!base.pPoint || base.PointCount < 2)
        return nullptr;
    const int kIndex = k + kFPLMainSwathIndexOfZero;
    if (kIndex < 0 || kIndex > kLastIndex)
        return nullptr;

    const int source = SourceIndex(k, kIndex);
    if (source < 0)
        return nullptr;
    const int target = k >= 0 ? source + 1 : source - 1;
    const int ks = source - kFPLMainSwathIndexOfZero;
    const int kt = target - kFPLMainSwathIndexOfZero;
    FPL_Swath& src = _fpl_MainSwath[source];
    FPL_Swath& dst = _fpl_MainSwath[target];
    const int n = src.PointCount;
    if (n + 2 > 32767)
        return nullptr;

    FPL_AllocMainSwathPoints(static_cast<int16_t>(target), static_cast<unsigned>((n + 2) * sizeof(FPL_SwathPoint)));
    // Eviction never takes the source (it is the nearest swath on this
    // side), but the source may have been the only copy of a far swath:
    // check it is still there.
    if (!dst.pPoint)
        return nullptr;
    if (!src.pPoint || src.PointCount < 2) {
        Reset(dst);
        return nullptr;
    }

    CopyExtended(src, dst);
    const int16_t sd = FPL_SwathTurnDirection(&src);
    const short rc = _fpl_OffsetSwath ? _fpl_OffsetSwath(&dst, -OffsetBetween(ks, kt), 0) : -1;
    if (rc != 0 || !dst.pPoint || dst.PointCount < 1) {
        Reset(dst);
        if (_fpl_CurrentSwathId.kind == eSwathNone && !_fpl_Field.CurrentSwathRecord) {
            FPL_SetCurrentSwathId({static_cast<int16_t>(ks), eSwathCurvedMain});
            _fpl_Field.CurrentSwathRecord = &src;
        }
        return nullptr;
    }
    TrimExtensions(dst);

    const double W = _fpl_Field.SwathWidth;
    if (dst.PointCount < 2 || dst.Length < W) {
        Reset(dst);
        return nullptr;
    }
    FPL_CleanUpSwath(&dst, static_cast<double>(_fpl_minPointSeparation));
    if (!dst.pPoint || dst.PointCount < 2) {
        Reset(dst);
        return nullptr;
    }
    // A swath that turns the other way than its source came out inside
    // out (a bend tighter than the offset): there is no such swath.
    if (sd * FPL_SwathTurnDirection(&dst) < 0) {
        Reset(dst);
        return nullptr;
    }
    return &dst;
}
