#include "libs/fpl/patterns/FPLEquidistantCurves.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/swaths/FPLPointDensity.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathCleanUp.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwathStorage.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <cmath>
#include <cstdlib>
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

// An end of the base swath: its end point and the heading of its tangent
// there, pointing away from the swath. Every exact offset of the base ends
// on the line square to that tangent through that point.
struct SSwathEnd
{
    ENUPoint point;
    double heading;
};

// The first point from the one at index `end` inward (by `step`) at least
// `distance` from it; the last one inward when none is that far, `end`
// itself when there is none.
int PointAtLeast(const FPL_Swath& s, int end, int step, double distance)
{
    const int n = s.PointCount;
    int i = end + step;
    if (i < 0 || i >= n)
        return end;
    while (i + step >= 0 && i + step < n
           && FPL_Distance2DSquared(FPL_AsPoint(&s.pPoint[i]), FPL_AsPoint(&s.pPoint[end])) < distance * distance)
        i += step;
    return i;
}

// The end at point `end` of the base, inward by `step`: the tangent at the
// end is taken from the circle through the end and two points further in
// (half a swath width and a swath width from it, so that a short last
// segment bent by the resampling does not set it): it turns from the first
// chord by that chord's share of the turn between the two chords.
SSwathEnd EndOf(const FPL_Swath& base, int end, int step)
{
    const double W = _fpl_Field.SwathWidth;
    const int i1 = PointAtLeast(base, end, step, W / 2.0);
    const ENUPoint* p0 = FPL_AsPoint(&base.pPoint[end]);
    if (i1 == end)
        return {*p0, 0.0};
    const ENUPoint* p1 = FPL_AsPoint(&base.pPoint[i1]);
    double inward = FPL_Heading(p0, p1);
    const int i2 = PointAtLeast(base, i1, step, W / 2.0);
    if (i2 != i1 && i2 != end) {
        const ENUPoint* p2 = FPL_AsPoint(&base.pPoint[i2]);
        const double l01 = std::sqrt(FPL_Distance2DSquared(p0, p1));
        const double l12 = std::sqrt(FPL_Distance2DSquared(p1, p2));
        const double turn = FPL_NormalizeAngle(FPL_Heading(p1, p2) - inward);
        if (l01 + l12 > 0.0 && std::fabs(turn) < kFPLHalfPi)
            inward -= turn * l01 / (l01 + l12);
    }
    return {*p0, FPL_NormalizeHeading(inward + kFPLPi)};
}

// A point `distance` beyond the end point `end` of src, along the tangent
// of the base swath's end (the ends of every swath lie square to it).
FPL_SwathPoint Extension(const FPL_Swath& src, int end, const SSwathEnd& baseEnd, double distance)
{
    ENUPoint out;
    FPL_ProjectPoint(FPL_AsPoint(&src.pPoint[end]), baseEnd.heading, distance, &out);
    return {out.east, out.north, out.up, 0.0, 0.0, 0.0};
}

// dst becomes src with a point added before its start and after its end,
// 3 W out along the base's end tangents, so that the offset covers the full
// length at both ends. The runs go on the swath's own direction at its
// ends: a run along the chord to a point further in would kink away from
// the curve by half that chord's turn, and the offset would carry the kink
// (as a step of a good part of a metre at W 24 m) into the swath's ends.
void CopyExtended(const FPL_Swath& src, FPL_Swath& dst, const SSwathEnd& first, const SSwathEnd& last)
{
    const int n = src.PointCount;
    const double out = 3.0 * _fpl_Field.SwathWidth;
    dst.PointCount = static_cast<int16_t>(n + 2);
    std::memmove(dst.pPoint + 1, src.pPoint, static_cast<size_t>(n) * sizeof(FPL_SwathPoint));
    dst.pPoint[0] = Extension(src, 0, first, out);
    dst.pPoint[n + 1] = Extension(src, n - 1, last, out);
    FPL_UpdateSwathGeometry(&dst);
}

// How far a point lies beyond the line square to an end's tangent
// (positive on the side away from the swath).
double Beyond(const SSwathEnd& end, const FPL_SwathPoint& p)
{
    return (p.east - end.point.east) * std::sin(end.heading) + (p.north - end.point.north) * std::cos(end.heading);
}

// Cuts the points from `from` inward (step +1 or -1) that lie beyond the
// end; the point where the swath crosses the end's square line takes the
// place of the last point cut. A crossing less than kSliver short of the
// next point kept moves that point onto it instead (along its own segment,
// so the shape stays), rather than leaving a sliver of a segment. Returns
// how many points were cut; no crossing cuts nothing.
int CutBeyond(FPL_Swath& dst, const SSwathEnd& end, int from, int step)
{
    const double kSliver = 0.5;
    const int n = dst.PointCount;
    int i = from;
    if (Beyond(end, dst.pPoint[i]) <= 0.0)
        return 0;
    while (i + step >= 0 && i + step < n && Beyond(end, dst.pPoint[i + step]) > 0.0)
        i += step;
    if (i + step < 0 || i + step >= n)
        return 0; // the whole swath lies beyond: left to the length check
    FPL_SwathPoint& a = dst.pPoint[i];
    FPL_SwathPoint& b = dst.pPoint[i + step];
    const double fa = Beyond(end, a);
    const double fb = Beyond(end, b);
    const double t = fa / (fa - fb);
    const double east = a.east + t * (b.east - a.east);
    const double north = a.north + t * (b.north - a.north);
    const double up = a.up + t * (b.up - a.up);
    const bool sliver = std::hypot(b.east - east, b.north - north) < kSliver;
    FPL_SwathPoint& kept = sliver ? b : a;
    kept.east = east;
    kept.north = north;
    kept.up = up;
    return std::abs(i - from) + (sliver ? 1 : 0);
}

// Takes the extensions back off the offset swath: each end is cut where
// the swath crosses the line square to the base swath's end, so that every
// swath ends abeam the end of the base. (The offset may have resampled the
// straight extension into many points: a cut by length would leave most of
// it, and a cut square to each source's own end would add up the small
// error of its direction from one swath to the next.)
void TrimExtensions(FPL_Swath& dst, const SSwathEnd& first, const SSwathEnd& last)
{
    if (dst.PointCount < 2)
        return;
    const int head = CutBeyond(dst, first, 0, 1);
    if (head > 0) {
        std::memmove(dst.pPoint, dst.pPoint + head, static_cast<size_t>(dst.PointCount - head) * sizeof(FPL_SwathPoint));
        dst.PointCount = static_cast<int16_t>(dst.PointCount - head);
    }
    if (dst.PointCount >= 2)
        dst.PointCount = static_cast<int16_t>(dst.PointCount - CutBeyond(dst, last, dst.PointCount - 1, -1));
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

    // The swath is built to the chord tolerance: every swath is the offset
    // of the one before it, so what one swath's chords cut off its curve
    // the next one carries on and adds to.
    FPL_ScopedSwathChordTolerance tolerance(kFPLCurveChordTolerance);
    const int nb = base.PointCount;
    const SSwathEnd first = EndOf(base, 0, 1);
    const SSwathEnd last = EndOf(base, nb - 1, -1);
    CopyExtended(src, dst, first, last);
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
    TrimExtensions(dst, first, last);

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
