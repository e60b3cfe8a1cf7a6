// A plain offsetter for the pattern-generator tests: every point moves
// sideways by the distance along the bisector of its two segments (a mitre
// join), positive to the left of the direction of travel; a closed ring
// (first point equal to the last) is offset as a ring. The result keeps the
// exact distance to every straight segment, so spacing can be checked
// against it. It reports -2 when a segment would reverse (the offset is
// larger than the bend allows) and never removes loops.
#pragma once

#include "libs/fpl/FPL.h"

#include <cmath>
#include <vector>

namespace fpltest {

inline short MitreOffset(FPL_Swath* s, double distance, int /*mode*/)
{
    if (!s || !s->pPoint || s->PointCount < 2)
        return -1;
    const int n = s->PointCount;
    const bool closed = n > 3 && s->pPoint[0].east == s->pPoint[n - 1].east
                        && s->pPoint[0].north == s->pPoint[n - 1].north;
    const int m = closed ? n - 1 : n;
    auto seg = [&](int i, double* ux, double* uy) {
        const FPL_SwathPoint& a = s->pPoint[(i + m) % m];
        const FPL_SwathPoint& b = s->pPoint[(i + 1 + m) % m];
        const double dx = b.east - a.east;
        const double dy = b.north - a.north;
        const double l = std::hypot(dx, dy);
        *ux = l > 0 ? dx / l : 0.0;
        *uy = l > 0 ? dy / l : 0.0;
    };
    std::vector<ENUPoint> out(static_cast<size_t>(n));
    for (int i = 0; i < m; ++i) {
        double ax, ay, bx, by;
        if (!closed && i == 0) {
            seg(0, &bx, &by);
            ax = bx;
            ay = by;
        } else if (!closed && i == m - 1) {
            seg(m - 2, &ax, &ay);
            bx = ax;
            by = ay;
        } else {
            seg(i - 1, &ax, &ay);
            seg(i, &bx, &by);
        }
        // Left normals of the two segments and their bisector.
        const double nx = -(ay + by);
        const double ny = ax + bx;
        const double nl = std::hypot(nx, ny);
        if (nl < 1e-9)
            return -2;
        const double cosHalf = (nx * -ay + ny * ax) / nl;
        if (cosHalf < 0.2)
            return -2;
        const double k = distance / cosHalf / nl;
        out[static_cast<size_t>(i)] = {s->pPoint[i].east + nx * k, s->pPoint[i].north + ny * k, s->pPoint[i].up};
    }
    if (closed)
        out[static_cast<size_t>(n - 1)] = out[0];
    for (int i = 0; i + 1 < n; ++i) {
        const double ox = s->pPoint[i + 1].east - s->pPoint[i].east;
        const double oy = s->pPoint[i + 1].north - s->pPoint[i].north;
        const double nx = out[static_cast<size_t>(i + 1)].east - out[static_cast<size_t>(i)].east;
        const double ny = out[static_cast<size_t>(i + 1)].north - out[static_cast<size_t>(i)].north;
        if (ox * nx + oy * ny <= 0.0)
            return -2;
    }
    for (int i = 0; i < n; ++i) {
        s->pPoint[i].east = out[static_cast<size_t>(i)].east;
        s->pPoint[i].north = out[static_cast<size_t>(i)].north;
    }
    FPL_UpdateSwathGeometry(s);
    return 0;
}

inline std::vector<ENUPoint> Points(const FPL_Swath* s)
{
    std::vector<ENUPoint> pts;
    for (int i = 0; s && i < s->PointCount; ++i)
        pts.push_back({s->pPoint[i].east, s->pPoint[i].north, s->pPoint[i].up});
    return pts;
}

} // namespace fpltest
