// World and icon points to map pixels (see MapTransform.h).

#include "core/GUI/Map/MapTransform.h"

#include <algorithm>
#include <cmath>

CMapTransform::CMapTransform()
{
    Identity();
}

void CMapTransform::Identity()
{
    for (int i = 0; i < 9; ++i)
        m_m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

void CMapTransform::Translate(float a, float b)
{
    m_m[2] += m_m[0] * a + m_m[1] * b;
    m_m[5] += m_m[3] * a + m_m[4] * b;
    m_m[8] += m_m[6] * a + m_m[7] * b;
}

void CMapTransform::Scale(float a, float b)
{
    // Works on whole rows, so its order relative to Rotate matters only when a and b differ.
    m_m[0] *= a;
    m_m[1] *= a;
    m_m[3] *= b;
    m_m[4] *= b;
}

void CMapTransform::Rotate(float a)
{
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    // All four results come from the old entries, so they are computed before any is stored.
    const float m0 = m_m[0] * c - m_m[1] * s;
    const float m1 = m_m[0] * s + m_m[1] * c;
    const float m3 = m_m[3] * c - m_m[4] * s;
    const float m4 = m_m[3] * s + m_m[4] * c;
    m_m[0] = m0;
    m_m[1] = m1;
    m_m[3] = m3;
    m_m[4] = m4;
}

void CMapTransform::Copy(const CMapTransform& other)
{
    for (int i = 0; i < 9; ++i)
        m_m[i] = other.m_m[i];
}

namespace {

// A double as a float, held within float's range; NaN as 0.
float Narrow(double v)
{
    // Tested first because std::clamp would let NaN through.
    if (std::isnan(v))
        return 0.0f;
    return static_cast<float>(std::clamp(v, -3.0e38, 3.0e38));
}

} // namespace

CMapTransform CMapTransform::TopDown(int width, int height, float scale, bool northUp, double heading,
                                     double centreEast, double centreNorth)
{
    // For a 400 x 300 picture at scale 2, north up and centred on (100, 50), the point (110, 55)
    // lands on pixel (220, 140).
    CMapTransform t;
    t.Translate(static_cast<float>(width / 2), static_cast<float>(height / 2));
    t.Scale(1.0f, -1.0f);
    t.Scale(scale, scale);
    // With a heading of pi/2, a point 10 m east of the centre lands 20 pixels above it at scale 2.
    if (!northUp)
        t.Rotate(-Narrow(heading));
    t.Translate(-Narrow(centreEast), -Narrow(centreNorth));
    return t;
}
