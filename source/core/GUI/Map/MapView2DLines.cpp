// The guidance library's lines on the top-down map: the path being
// recorded with its dashed line to the vehicle, the boundary paths and the
// swaths around the current one.
#include "core/GUI/Map/MapView2D.h"

#include "core/Operations/Implement.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/patterns/FPLContour.h"
#include "libs/fpl/swaths/FPLSwaths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The line pattern is a 32-bit mask: runs of four set and four clear bits give the dashes, while
// kSolid has all bits set. The cast is there because the hexadecimal value is too large for a
// signed 32-bit integer.
const std::int32_t kDashed = static_cast<std::int32_t>(0xF0F0F0F0u);
const std::int32_t kSolid = -1;
const int kFreeForm = 8;
// Compared with a squared distance, which saves a root per point. Smoothing therefore reaches
// about 67 m from the vehicle.
const double kSmoothReachSquared = 4500.0;
// Half the diagonal of a 480 by 480 square, about 339.4.
const float kCullRadius = static_cast<float>(std::sqrt(480.0 * 480.0 + 480.0 * 480.0) / 2.0);
const float kPointSpacing = 5.0f;

// Estimates 1/sqrt(x) from the float's bit pattern and refines it with one Newton step, leaving a
// relative error below 0.2 percent. x must be positive and finite, which Path checks before
// calling. memcpy moves the bits because a pointer cast would break the aliasing rules.
float InverseSqrt(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = 0x5f3759dfu - (bits >> 1);
    float q;
    std::memcpy(&q, &bits, sizeof q);
    return q * (1.5f - 0.5f * x * q * q);
}

// Path reads the first and last points without a check of its own, so a swath has to pass this
// test first. Null is accepted, which lets a failed table lookup be passed straight in.
bool Drawable(const FPL_Swath* path)
{
    return path && path->pPoint && path->PointCount > 1;
}

// Lives for one DrawGuidanceLines call. The canvas and transform are references, while the vehicle
// position and dot setting are copies, so a whole frame is drawn with the same values.
struct SLines
{
    CRasterCanvas& canvas;
    const CMapTransform& transform;
    ENUPoint vehicle;
    bool plotPoints;

    void Line(double e0, double n0, double e1, double n1)
    {
        int x0, y0, x1, y1;
        transform.WorldToScreen(e0, n0, x0, y0);
        transform.WorldToScreen(e1, n1, x1, y1);
        canvas.DrawLine(x0, y0, x1, y1);
    }
    void Dot(double e, double n)
    {
        int x, y;
        transform.WorldToScreen(e, n, x, y);
        canvas.DrawCircle(x, y, 3);
    }

    void Path(const FPL_Swath& path, bool extendLine, bool smooth)
    {
        const int count = path.PointCount;
        const FPL_SwathPoint* p = path.pPoint;
        // A two-point path is a straight line and is lengthened by 1000 m at both ends along its
        // unit direction. For (0, 0) to (3, 4), squared is 25 and q about 0.2, so the line runs
        // from about (-600, -800) to (603, 804).
        if (count == 2 && extendLine) {
            const double de = p[1].east - p[0].east;
            const double dn = p[1].north - p[0].north;
            const float squared = static_cast<float>(de * de + dn * dn);
            // Coincident points, or a square too large for a float, give q = 0: the line then
            // keeps its own ends instead of picking up NaN or infinity.
            const double q = (squared > 0.0f && std::isfinite(squared)) ? InverseSqrt(squared) : 0.0;
            const double ue = de * q;
            const double un = dn * q;
            Line(p[0].east - 1000.0 * ue, p[0].north - 1000.0 * un, p[1].east + 1000.0 * ue, p[1].north + 1000.0 * un);
            return;
        }
        // Equal first and last points mark a ring. The comparison is exact, so the closing point
        // has to be a true copy of the first.
        const bool closed = smooth && p[0].east == p[count - 1].east && p[0].north == p[count - 1].north;
        for (int i = 1; i < count; ++i) {
            const double de = p[i].east - vehicle.east;
            const double dn = p[i].north - vehicle.north;
            if (smooth && de * de + dn * dn < kSmoothReachSquared) {
                // A ring takes its missing neighbours from across the seam, stepping over the
                // duplicated point; an open path repeats its end point. With count 5, segment i =
                // 1 uses i0 = 3 on a ring and 0 otherwise, and i = 4 uses i3 = 1 or 4.
                const int i0 = i >= 2 ? i - 2 : (closed ? count - 2 : 0);
                const int i3 = i + 1 < count ? i + 1 : (closed ? 1 : count - 1);
                const int idx[4] = {i0, i - 1, i, i3};
                float xs[4];
                float ys[4];
                for (int k = 0; k < 4; ++k) {
                    xs[k] = static_cast<float>(p[idx[k]].east);
                    ys[k] = static_cast<float>(p[idx[k]].north);
                }
                float px = 0.0f;
                float py = 0.0f;
                CAbstractMap::CatmullRom(0.0f, xs, ys, px, py);
                // The curve is sampled at 0, 1/3, 2/3 and 1 and drawn as three chords.
                for (int step = 1; step <= 3; ++step) {
                    float x = 0.0f;
                    float y = 0.0f;
                    CAbstractMap::CatmullRom(static_cast<float>(step) / 3.0f, xs, ys, x, y);
                    Line(px, py, x, y);
                    px = x;
                    py = y;
                }
            } else {
                Line(p[i].east, p[i].north, p[i - 1].east, p[i - 1].north);
            }
            if (plotPoints)
                Dot(p[i].east, p[i].north);
        }
        // The loop starts at index 1, so the first point gets its dot here.
        if (plotPoints)
            Dot(p[0].east, p[0].north);
    }
};

// Tests a sample of the path's points against the cull radius around the vehicle, so a long path
// costs few distance checks. Without culling, or with five points or fewer, the path is accepted
// untested.
bool FreeFormShown(const FPL_Swath& path, bool culled, const ENUPoint& vehicle)
{
    if (!culled || path.PointCount <= 5)
        return true;
    int step = path.PointCount / 5;
    // More than five points make step at least 1, so the loop advances. The cap keeps samples
    // within three quarters of the radius, taking points as 5 m apart: 1000 points give step 200,
    // or 1000 m, which is cut to 50, or 250 m.
    if (step * kPointSpacing > 0.75f * kCullRadius)
        step = std::max(1, static_cast<int>(0.75f * kCullRadius / kPointSpacing));
    const double limit = static_cast<double>(kCullRadius) * kCullRadius;
    for (int i = 0; i < path.PointCount; i += step) {
        const double de = path.pPoint[i].east - vehicle.east;
        const double dn = path.pPoint[i].north - vehicle.north;
        if (de * de + dn * dn < limit)
            return true;
    }
    return false;
}

} // namespace

void CMapView2D::DrawGuidanceLines(CRasterCanvas& canvas, const SPose& pose, const SViewState& state)
{
    SLines lines{canvas, m_transform, pose.vehicle, m_plotPoints.load()};
    const bool culled = (state.options & eLiveDrawing) != 0;

    if (m_recordedPathVisible.load()) {
        // A copy under the library lock: the guidance thread records into it.
        int count = 0;
        {
            FPL_ScopedLock lock;
            // The clamp keeps the copy inside the fixed array whatever the counter holds. Drawing
            // works on the copy after the lock is released, so it does not hold up the recording.
            count = std::clamp<int>(_fpl_Field.RecordedPointCount, 0, kFPLRecordedPathSize);
            m_recordedCopy.assign(_fpl_RecordedPath, _fpl_RecordedPath + count);
        }
        if (count > 0) {
            canvas.SetColour(qRgb(255, 0, 0));
            for (int i = 1; i < count; ++i) {
                lines.Line(m_recordedCopy[i - 1].east, m_recordedCopy[i - 1].north, m_recordedCopy[i].east,
                           m_recordedCopy[i].north);
                if (lines.plotPoints)
                    lines.Dot(m_recordedCopy[i - 1].east, m_recordedCopy[i - 1].north);
            }
            if (culled) {
                canvas.SetLinePattern(kDashed);
                double east = pose.vehicle.east;
                double north = pose.vehicle.north;
                const double offset = AntennaOffset();
                if (offset != 0.0 && std::isfinite(offset)) {
                    // Heading runs clockwise from north, so a quarter turn more points to the
                    // vehicle's right. At heading 0 an offset of 2 moves the line's end 2 m east.
                    east += std::sin(pose.vehicleHeading + 1.5707963267948966) * offset;
                    north += std::cos(pose.vehicleHeading + 1.5707963267948966) * offset;
                }
                lines.Line(m_recordedCopy[count - 1].east, m_recordedCopy[count - 1].north, east, north);
                canvas.SetLinePattern(kSolid);
            }
        }
    }

    {
        // The swaths are read in place, without a copy, so the lock has to last until they are
        // drawn.
        FPL_ScopedLock lock;
        const FPL_Swath* boundary = &_fpl_BoundarySwath;
        const FPL_Swath* second = &_fpl_InfillBoundary;
        if (Drawable(boundary) || Drawable(second)) {
            canvas.SetLinePattern(kDashed);
            canvas.SetColour(qRgb(64, 64, 64));
            if (state.field && Drawable(boundary))
                lines.Path(*boundary, false, false);
            if (Drawable(second))
                lines.Path(*second, false, false);
            canvas.SetLinePattern(kSolid);
        }
    }

    if (!m_swathsVisible.load())
        return;
    const FPL_SwathId current = FPL_GetCurrentSwath();
    const bool freeForm = FPL_GetPattern() == kFreeForm;
    if (current.kind == eSwathNone && !freeForm)
        return;
    FPL_ScopedLock lock;
    m_swathsDrawn = 0;
    auto draw = [&](const FPL_Swath& path, bool extend, bool smooth) {
        lines.Path(path, extend, smooth);
        ++m_swathsDrawn;
    };
    if (current.kind != eSwathHeadland || freeForm) {
        // Swath numbers can be negative, so the table is centred on index 1024: number -3 is found
        // at 1021.
        const int a = current.number + 1024;
        // Limits the neighbours to 24 on either side and keeps their indices between 12 and 2036.
        // At a = 1024, m is 25; at a = 20 it is 9, so the loop reaches 12 to 28. A negative m
        // draws no neighbours.
        const int m = std::min({a - 11, 25, 2037 - a});
        const FPL_Swath* record = (a >= 0 && a < kFPLMainSwathTableSize) ? &_fpl_MainSwath[a] : nullptr;
        const bool currentRed = Drawable(record) && current.kind != eSwathNone;
        if (currentRed) {
            canvas.SetColour(qRgb(255, 0, 0));
            draw(*record, true, true);
        }
        canvas.SetColour(qRgb(0, 0, 255));
        if (freeForm) {
            const int last = std::min(kFPLMainSwathTableSize - 1, _fpl_RecordedSwathCount + 1026);
            for (int i = 1024; i <= last; ++i) {
                const FPL_Swath& path = _fpl_MainSwath[i];
                // The current swath is skipped because blue would otherwise be painted over its
                // red line.
                if (!Drawable(&path) || (currentRed && i == a) || !FreeFormShown(path, culled, pose.vehicle))
                    continue;
                draw(path, false, false);
            }
        } else {
            for (int i = 1; i < m; ++i) {
                for (int index : {a - i, a + i}) {
                    if (index >= 0 && index < kFPLMainSwathTableSize && Drawable(&_fpl_MainSwath[index]))
                        draw(_fpl_MainSwath[index], false, false);
                }
            }
        }
        return;
    }
    // Headland numbers count from 1 and the table from 0. Number 0 gives -1, which the range test
    // below rejects before the table is read.
    const int cur = current.number - 1;
    const int low = std::max(0, cur - 3);
    // The bound is exclusive: for cur = 5 the loop runs from 2 to 7 and leaves out 5 itself.
    const int high = std::min(50, cur + 3);
    if (cur >= 0 && cur < kFPLHeadlandTableSize && Drawable(&_fpl_HeadlandSwath[cur])) {
        canvas.SetColour(qRgb(255, 0, 0));
        draw(_fpl_HeadlandSwath[cur], false, true);
    }
    canvas.SetColour(qRgb(0, 0, 255));
    for (int i = low; i < high; ++i) {
        if (i != cur && i < kFPLHeadlandTableSize && Drawable(&_fpl_HeadlandSwath[i]))
            draw(_fpl_HeadlandSwath[i], false, false);
    }
}
