// The volume between a triangle and a plane, above (cut) and below (fill),
// by clipping the triangle at the plane in double precision: the reference
// the survey's own single-precision volumes are held against.
#pragma once

#include "core/Operations/SurveyGeometry.h"

#include <vector>

namespace surveytest {

// Volume between the triangle and the plane above (cut) and below (fill),
// by clipping the triangle at the plane in double precision.
struct SClip {
    double cut = 0.0;
    double fill = 0.0;
};

inline double PrismDouble(const CPlane& plane, const std::vector<CPoint3D>& poly)
{
    // Fan of the polygon; the height above the plane is linear on each.
    double v = 0.0;
    for (std::size_t i = 1; i + 1 < poly.size(); ++i) {
        const CPoint3D& a = poly[0];
        const CPoint3D& b = poly[i];
        const CPoint3D& c = poly[i + 1];
        const double area = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
        const auto d = [&](const CPoint3D& p) {
            return p.z - (double(plane.GetXSlope()) * p.x + double(plane.GetYSlope()) * p.y + double(plane.GetOffset()));
        };
        v += area * (d(a) + d(b) + d(c)) / 3.0;
    }
    return v;
}

inline SClip ClipAtPlane(const CPlane& plane, const CPoint3D& a, const CPoint3D& b, const CPoint3D& c)
{
    const CPoint3D corners[3] = {a, b, c};
    const auto d = [&](const CPoint3D& p) {
        return p.z - (double(plane.GetXSlope()) * p.x + double(plane.GetYSlope()) * p.y + double(plane.GetOffset()));
    };
    std::vector<CPoint3D> above, below;
    for (int i = 0; i < 3; ++i) {
        const CPoint3D& p = corners[i];
        const CPoint3D& q = corners[(i + 1) % 3];
        const double dp = d(p), dq = d(q);
        if (dp >= 0)
            above.push_back(p);
        if (dp <= 0)
            below.push_back(p);
        if ((dp > 0 && dq < 0) || (dp < 0 && dq > 0)) {
            const double t = dp / (dp - dq);
            const CPoint3D x(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z));
            above.push_back(x);
            below.push_back(x);
        }
    }
    SClip clip;
    clip.cut = above.size() >= 3 ? PrismDouble(plane, above) : 0.0;
    clip.fill = below.size() >= 3 ? -PrismDouble(plane, below) : 0.0;
    return clip;
}

} // namespace surveytest
