#include "libs/fpl/patterns/FPLPivotRings.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/swaths/FPLPivot.h"
#include "libs/fpl/patterns/FPLPivotFit.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwathStorage.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <cmath>

namespace {

// Arcs stop this far short of each radius of the wedge (20 ft).
constexpr double kWedgeEndClearance = 6.096;

bool PivotDefined()
{
    return !FPL_PointIsNull(&_fpl_Pivot.Centre) && _fpl_Field.SwathWidth > 0.0
        && std::isfinite(_fpl_Pivot.InnerRadius) && !FPL_IsNull(_fpl_Pivot.InnerRadius);
}

bool IsWedge()
{
    return !FPL_IsNull(_fpl_Pivot.StartHeading) && !FPL_IsNull(_fpl_Pivot.EndHeading);
}

FPL_SwathPoint AsSwathPoint(const ENUPoint& p)
{
    return {p.east, p.north, p.up, kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
}

// Writes the arc of radius r around the centre into out (room for at
// least segments + 1 points) at a fixed step of 2pi / segments: a full turn
// from the line heading, or the wedge from start to end (reverse: from end
// back to start) stopping short of its radii. Returns the points written.
int WriteArc(double r, int segments, bool reverse, FPL_SwathPoint* out)
{
    const ENUPoint c = _fpl_Pivot.Centre;
    double from;
    double to;
    if (IsWedge()) {
        const double eps = std::atan(kWedgeEndClearance / r);
        from = _fpl_Pivot.StartHeading + eps;
        to = _fpl_Pivot.EndHeading - eps;
    } else {
        from = _fpl_Field.ABHeading;
        to = from + kFPLTwoPi;
    }
    const double step = kFPLTwoPi / segments;
    int count = 0;
    for (int j = 0; j <= segments; ++j) {
        const double offset = j * step;
        const bool last = !(from + offset < to);
        const double a = last ? (reverse ? from : to) : (reverse ? to - offset : from + offset);
        ENUPoint p;
        FPL_ProjectPoint(&c, a, r, &p);
        out[count++] = AsSwathPoint(p);
        if (last)
            break;
    }
    return count;
}

} // namespace

double FPL_PivotRingRadius(int16_t n)
{
    if (!PivotDefined())
        return kFPLNullDouble;
    const double W = _fpl_Field.SwathWidth;
    return _fpl_Pivot.InnerRadius + W / 2.0 + (n - 1) * W;
}

int FPL_PivotRingSegments(double r)
{
    if (!(r > 0.0) || !std::isfinite(r))
        return 72;
    const double n = 7.22 * std::sqrt(r) + 1.0;
    if (n > 32000.0)
        return 32000;
    const int whole = static_cast<int>(n);
    return whole > 72 ? whole : 72;
}

FPL_SwathId FPL_SelectPivotRing(const ENUPoint* position)
{
    if (!position || FPL_PointIsNull(position) || !PivotDefined())
        return kFPLNullSwathId;
    const double W = _fpl_Field.SwathWidth;
    const double d = FPL_Distance2D(position, &_fpl_Pivot.Centre);
    const double first = _fpl_Pivot.InnerRadius + W / 2.0;
    double k = std::floor((d - first) / W + 0.5);
    if (!(k >= 0.0))
        k = 0.0;
    if (k > kFPLPivotMaxRing)
        k = kFPLPivotMaxRing;
    _fpl_Pivot.RingRadius = first + k * W;
    return {static_cast<int16_t>(k + 1), eSwathCurvedMain};
}

FPL_Swath* FPL_GeneratePivotRing(int16_t n)
{
    if (_fpl_Field.Pattern != ePTRN_PIVOT_ACB_AUTO || n > kFPLPivotMaxRing || !PivotDefined())
        return nullptr;
    if (n < 1)
        n = 1;
    const double r = FPL_PivotRingRadius(n);
    if (!(r > 0.0) || !std::isfinite(r))
        return nullptr;
    const int segments = FPL_PivotRingSegments(r);
    const int16_t index = static_cast<int16_t>(n + kFPLMainSwathIndexOfZero);
    const unsigned bytes = static_cast<unsigned>((segments + 1) * sizeof(FPL_SwathPoint));
    FPL_SwathPoint* pts = FPL_AllocMainSwathPoints(index, bytes);
    FPL_Swath* ring = &_fpl_MainSwath[index];
    if (!pts) {
        FPL_MakeRoomForMainSwath(index, bytes);
        return nullptr;
    }
    ring->PointCount = static_cast<int16_t>(WriteArc(r, segments, false, pts));
    if (ring->PointCount < 2) {
        // A wedge too narrow for this ring once the clearance is taken off.
        FPL_EmptySwath(ring);
        return nullptr;
    }
    FPL_UpdateSwathGeometry(ring);
    return ring;
}

bool FPL_SetPivotRadius(double r)
{
    const double W = _fpl_Field.SwathWidth;
    if (!(W > 0.0) || !std::isfinite(r) || FPL_IsNull(r) || !std::isfinite(_fpl_Pivot.MinRingRadius))
        return false;
    _fpl_Pivot.Radius = r;
    double inner = r;
    if (inner >= _fpl_Pivot.MinRingRadius) {
        inner -= (std::floor((inner - _fpl_Pivot.MinRingRadius) / W) + 1.0) * W;
        while (inner >= _fpl_Pivot.MinRingRadius)
            inner -= W;
        while (inner + W < _fpl_Pivot.MinRingRadius)
            inner += W;
    }
    inner += W / 2.0;
    _fpl_Pivot.InnerRadius = inner;
    const bool accepted = FPL_SetPivotInnerRadius(inner);
    FPL_ClearMainSwaths();
    return accepted;
}

bool FPL_SetPivotInnerRadius(double r)
{
    if (!(r >= 0.0) || !(r < _fpl_Pivot.OuterRadius))
        return false;
    _fpl_Pivot.InnerRadius = r;
    FPL_ClearMainSwaths();
    return true;
}

double FPL_GetPivotInnerRadius()
{
    const double r = _fpl_Pivot.InnerRadius;
    return (r >= 0.0 && !FPL_IsNull(r)) ? r : kFPLNullDouble;
}

bool FPL_SetPivotOuterRadius(double r)
{
    if (!(r <= kFPLPivotMaxRadius) || !(r > _fpl_Pivot.InnerRadius) || !(r > _fpl_Field.SwathWidth))
        return false;
    _fpl_Pivot.OuterRadius = r;
    FPL_SetPivotRadius(r - _fpl_Field.SwathWidth / 2.0);
    FPL_ClearBoundaries();
    FPL_MakePivotOutline();
    return true;
}

void FPL_MakePivotOutline()
{
    const double outer = _fpl_Pivot.OuterRadius;
    const bool withArc = outer <= kFPLPivotMaxRadius && outer > 0.0;
    const int segments = withArc ? FPL_PivotRingSegments(outer) : 0;
    const bool radiusKnown = std::isfinite(_fpl_Pivot.Radius) && !FPL_IsNull(_fpl_Pivot.Radius);
    if (FPL_PointIsNull(&_fpl_Pivot.Centre) || (!withArc && !radiusKnown))
        return; // no pivot: the boundary keeps whatever it holds
    _fpl_BoundaryOutlineSet = true;
    FPL_EmptySwath(&_fpl_BoundarySwath);
    // Two or three corner points, then at most segments + 1 arc points.
    const int capacity = segments + 4;
    auto* pts = static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(capacity * static_cast<int>(sizeof(FPL_SwathPoint))));
    if (!pts)
        return;
    _fpl_BoundarySwath.pPoint = pts;
    const ENUPoint c = _fpl_Pivot.Centre;
    const double R = withArc ? outer : _fpl_Pivot.Radius + kFPLPivotOutlineMargin;
    const bool wedge = IsWedge();
    ENUPoint p;
    // A wedge runs from its start radius through the centre to its end
    // radius and back along the arc, so the outline closes on itself.
    FPL_ProjectPoint(&c, wedge ? _fpl_Pivot.StartHeading : _fpl_Field.ABHeading, R, &p);
    pts[0] = AsSwathPoint(p);
    pts[1] = AsSwathPoint(c);
    int count = 2;
    if (wedge) {
        FPL_ProjectPoint(&c, _fpl_Pivot.EndHeading, R, &p);
        pts[2] = AsSwathPoint(p);
        count = 3;
        _fpl_Field.ABHeading = (_fpl_Pivot.StartHeading + _fpl_Pivot.EndHeading) / 2.0;
    }
    // A wedge's arc follows its own start and end headings (the line
    // heading has just become its bisector); a full circle's starts at the
    // line heading.
    if (withArc)
        count += WriteArc(outer, segments, wedge, pts + count);
    _fpl_BoundarySwath.PointCount = static_cast<int16_t>(count);
    FPL_UpdateSwathGeometry(&_fpl_BoundarySwath);
}

