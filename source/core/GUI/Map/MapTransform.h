#ifndef CORE_GUI_MAP_MAPTRANSFORM_H
#define CORE_GUI_MAP_MAPTRANSFORM_H

// The 3 x 3 single-precision matrix that takes world metres (east, north) or
// icon units to integer pixels of a map picture. Every operation multiplies
// the matrix on the right, so the operation applied last acts first on a
// point. Only the first two rows are used to map points.
//
// A mapped point is trunc(value + 0.5), computed in single precision and cut
// toward zero (so -0.7 lands on 0). Results are saturated to
// +-kScreenLimit: a coordinate from a damaged file can never overflow the
// integer conversion, and differences of two mapped coordinates always fit
// in an int. A NaN coordinate counts as 0 and an infinite or unset (1e308)
// one as very far in its direction.

class CMapTransform
{
public:
    // The largest magnitude of a mapped pixel coordinate.
    static constexpr int kScreenLimit = 1000000000;

    // The identity.
    CMapTransform();

    void Identity();
    // m2 += m0 a + m1 b; m5 += m3 a + m4 b; m8 += m6 a + m7 b.
    void Translate(float a, float b);
    // m0 and m1 times a, m3 and m4 times b; the translation column is kept.
    void Scale(float a, float b);
    // Turns the drawn figure clockwise by a radians on a y-down screen whose
    // matrix flips y; cos and sin in double, narrowed to float.
    void Rotate(float a);
    void Copy(const CMapTransform& other);

    // Entry i (0..8, row-major) of the matrix.
    float Entry(int i) const { return m_m[i]; }
    void SetEntry(int i, float value) { m_m[i] = value; }

    // A point in the matrix's source units (icon units, or metres already
    // narrowed to float) to pixels.
    void Map(float x, float y, int& sx, int& sy) const;
    // A world point: east and north are first narrowed to float.
    void WorldToScreen(double east, double north, int& sx, int& sy) const;

    // The frame transform of the top-down view: the centre of a width x
    // height picture at (centreEast, centreNorth), y flipped so north is up,
    // scale pixels per metre, and with northUp false the picture turned so
    // that the heading (radians clockwise from north) points up.
    static CMapTransform TopDown(int width, int height, float scale, bool northUp, double heading,
                                 double centreEast, double centreNorth);

    // trunc(value + 0.5) in float, saturated to +-kScreenLimit; NaN gives 0.
    static int RoundToPixel(float value);

private:
    // Far beyond any real map, and small enough that no product with the
    // matrix overflows to infinity (0 x infinity would be NaN).
    static constexpr float kCoordinateLimit = 1e15f;
    static float Tame(float v);
    static float Tame(double v);

    float m_m[9];
};

// Inline: the views map every vertex of every frame through these.

inline int CMapTransform::RoundToPixel(float value)
{
    const float v = value + 0.5f;
    if (v != v) // NaN
        return 0;
    if (v >= static_cast<float>(kScreenLimit))
        return kScreenLimit;
    if (v <= -static_cast<float>(kScreenLimit))
        return -kScreenLimit;
    return static_cast<int>(v); // toward zero
}

inline float CMapTransform::Tame(float v)
{
    if (v != v)
        return 0.0f;
    return v > kCoordinateLimit ? kCoordinateLimit : (v < -kCoordinateLimit ? -kCoordinateLimit : v);
}

inline float CMapTransform::Tame(double v)
{
    if (v != v)
        return 0.0f;
    const double limit = static_cast<double>(kCoordinateLimit);
    return static_cast<float>(v > limit ? limit : (v < -limit ? -limit : v));
}

inline void CMapTransform::Map(float x, float y, int& sx, int& sy) const
{
    x = Tame(x);
    y = Tame(y);
    sx = RoundToPixel(m_m[0] * x + m_m[1] * y + m_m[2]);
    sy = RoundToPixel(m_m[3] * x + m_m[4] * y + m_m[5]);
}

inline void CMapTransform::WorldToScreen(double east, double north, int& sx, int& sy) const
{
    Map(Tame(east), Tame(north), sx, sy);
}

#endif
