/*
 * Answers orientation and in-circle questions, and measures triangles against a tilted plane. Both
 * predicates first evaluate a plain double determinant with a bound on its rounding error, and
 * turn to expansions, which carry the errors along, when the bound leaves the sign open. The
 * triangle's constructor uses the first predicate to fix the corner order, on which its areas,
 * volumes and circle test depend. Volumes are mean height above the plane times ground area; a
 * triangle cut by the plane is split at its two edge crossings.
 */
#include "core/Operations/SurveyGeometry.h"

#include "core/Operations/SurveyMesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The error-free transformations below rely on every operation being
// rounded on its own: this file is built without floating-point contraction.

namespace {

// An exact sum of doubles, components in increasing magnitude.
using Expansion = std::vector<double>;

constexpr double kEpsilon = 1.1102230246251565e-16; // 2^-53
constexpr double kSplitter = 134217729.0;            // 2^27 + 1

// x is the rounded sum and y the error it made, so x + y is a + b exactly, whichever operand is
// larger. With a = 1 and b = 2^-60, x comes out as 1 and y as 2^-60, which a plain sum would lose.
inline void TwoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

inline void TwoDiff(double a, double b, double& x, double& y)
{
    x = a - b;
    const double bv = a - x;
    const double av = x + bv;
    y = (a - av) + (bv - b);
}

// hi gets the upper bits of a and lo the rest, with hi + lo equal to a; TwoProduct multiplies
// these halves without rounding.
inline void Split(double a, double& hi, double& lo)
{
    const double c = kSplitter * a;
    const double big = c - a;
    hi = c - big;
    lo = a - hi;
}

// x is the rounded product; the four partial products are taken from it, largest first, until only
// the error y is left. x + y equals a * b as long as nothing overflows or underflows.
inline void TwoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
    double ahi, alo, bhi, blo;
    Split(a, ahi, alo);
    Split(b, bhi, blo);
    const double err1 = x - ahi * bhi;
    const double err2 = err1 - alo * bhi;
    const double err3 = err2 - ahi * blo;
    y = alo * blo - err3;
}

Expansion Difference(double a, double b)
{
    double x, y;
    TwoDiff(a, b, x, y);
    return {y, x};
}

// e + b, zero components dropped.
Expansion Grow(const Expansion& e, double b)
{
    Expansion h;
    h.reserve(e.size() + 1);
    double q = b;
    for (double ei : e) {
        double sum, err;
        TwoSum(q, ei, sum, err);
        if (err != 0.0)
            h.push_back(err);
        q = sum;
    }
    // A total of zero still leaves one component: {1} plus -1 gives {0}, so the result is never
    // empty.
    if (q != 0.0 || h.empty())
        h.push_back(q);
    return h;
}

Expansion Sum(const Expansion& e, const Expansion& f)
{
    Expansion h = e;
    for (double fi : f)
        h = Grow(h, fi);
    return h;
}

Expansion Negate(Expansion e)
{
    for (double& v : e)
        v = -v;
    return e;
}

// e * b, zero components dropped.
Expansion Scale(const Expansion& e, double b)
{
    Expansion h;
    h.reserve(2 * e.size());
    if (e.empty())
        return {0.0};
    double q, low;
    TwoProduct(e[0], b, q, low);
    if (low != 0.0)
        h.push_back(low);
    // Each component gives a rounded product and its error; q carries the high part on while the
    // low parts are stored in increasing order.
    for (std::size_t i = 1; i < e.size(); ++i) {
        double p1, p0;
        TwoProduct(e[i], b, p1, p0);
        double sum, err;
        TwoSum(q, p0, sum, err);
        if (err != 0.0)
            h.push_back(err);
        TwoSum(p1, sum, q, err);
        if (err != 0.0)
            h.push_back(err);
    }
    if (q != 0.0 || h.empty())
        h.push_back(q);
    return h;
}

Expansion Product(const Expansion& e, const Expansion& f)
{
    // Each component of f adds one scaled copy of e, so the result can reach about twice the
    // product of both lengths.
    Expansion h{0.0};
    for (double fi : f)
        h = Sum(h, Scale(e, fi));
    return h;
}

int Sign(const Expansion& e)
{
    // A component outweighs all the smaller ones together, so the largest that is not zero settles
    // the sign.
    for (auto it = e.rbegin(); it != e.rend(); ++it) {
        if (*it > 0.0)
            return 1;
        if (*it < 0.0)
            return -1;
    }
    return 0;
}

int SignOf(double v)
{
    return (v > 0.0) - (v < 0.0);
}

int Orient2DExact(double ax, double ay, double bx, double by, double cx, double cy)
{
    const Expansion left = Product(Difference(ax, cx), Difference(by, cy));
    const Expansion right = Product(Difference(ay, cy), Difference(bx, cx));
    return Sign(Sum(left, Negate(right)));
}

int InCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const Expansion adx = Difference(ax, dx), ady = Difference(ay, dy);
    const Expansion bdx = Difference(bx, dx), bdy = Difference(by, dy);
    const Expansion cdx = Difference(cx, dx), cdy = Difference(cy, dy);
    const auto cross = [](const Expansion& px, const Expansion& py, const Expansion& qx, const Expansion& qy) {
        return Sum(Product(px, qy), Negate(Product(qx, py)));
    };
    const auto lift = [](const Expansion& px, const Expansion& py) { return Sum(Product(px, px), Product(py, py)); };
    const Expansion det = Sum(Sum(Product(lift(adx, ady), cross(bdx, bdy, cdx, cdy)),
                                  Product(lift(bdx, bdy), cross(cdx, cdy, adx, ady))),
                              Product(lift(cdx, cdy), cross(adx, ady, bdx, bdy)));
    return Sign(det);
}

} // namespace

int Orient2D(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    // More than the rounding of the lines above can add up to, so a larger determinant has the
    // right sign. For (0,0), (1,0), (0,1) the determinant is 1 and the bound about 3.3e-16: a left
    // turn without the exact path.
    const double bound = (3.0 + 16.0 * kEpsilon) * kEpsilon * (std::fabs(left) + std::fabs(right));
    if (det > bound || -det > bound)
        return SignOf(det);
    return Orient2DExact(ax, ay, bx, by, cx, cy);
}

int InCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const double adx = ax - dx, ady = ay - dy;
    const double bdx = bx - dx, bdy = by - dy;
    const double cdx = cx - dx, cdy = cy - dy;
    const double bc = bdx * cdy - cdx * bdy;
    const double ca = cdx * ady - adx * cdy;
    const double ab = adx * bdy - bdx * ady;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    // For the circle through (1,0), (0,1), (-1,0) with d at the origin, bc and ab are 1, ca is 0
    // and the lifts are 1: the sum is 2, so d is inside. A clockwise a, b, c would flip the sign.
    const double det = alift * bc + blift * ca + clift * ab;
    const double permanent = (std::fabs(bdx * cdy) + std::fabs(cdx * bdy)) * alift +
                             (std::fabs(cdx * ady) + std::fabs(adx * cdy)) * blift +
                             (std::fabs(adx * bdy) + std::fabs(bdx * ady)) * clift;
    const double bound = (10.0 + 96.0 * kEpsilon) * kEpsilon * permanent;
    if (std::isfinite(det) && (det > bound || -det > bound))
        return SignOf(det);
    return InCircleExact(ax, ay, bx, by, cx, cy, dx, dy);
}

// --- CPlane ------------------------------------------------------------------

void CPlane::PassThrough(const CPoint3D& point)
{
    const float h = HeightAt(static_cast<float>(point.x), static_cast<float>(point.y));
    const double d = point.z - static_cast<double>(h);
    m_offset += static_cast<float>(d);
}

CPoint3D CPlane::GetNormal() const
{
    CPoint3D n(-static_cast<double>(m_xSlope), -static_cast<double>(m_ySlope), 1.0);
    n.Scale(1.0 / n.Length());
    return n;
}

void CPlane::SetSlopesFromNormal(const CPoint3D& n)
{
    if (n.z != 0.0) {
        m_xSlope = static_cast<float>(n.x / n.z);
        m_ySlope = static_cast<float>(n.y / n.z);
    } else {
        m_xSlope = 0.0f;
        m_ySlope = 0.0f;
    }
}

bool CPlane::IntersectSegment(const CPoint3D& p, const CPoint3D& q, CPoint3D& out) const
{
    const double sx = m_xSlope, sy = m_ySlope, z0 = m_offset;
    // The difference of the two ends' heights above the plane, with the sign turned; 0 means the
    // segment runs parallel to it.
    const float denominator = static_cast<float>(sx * (p.x - q.x) + sy * (p.y - q.y) - (p.z - q.z));
    if (denominator == 0.0f)
        return false;
    // The fraction of the way from p to q at which the plane is met. On a level plane at 0, with p
    // at height 1 and q at -3, it is -1 / -4 = 0.25.
    const float t = static_cast<float>((sx * p.x + sy * p.y - p.z + z0) / static_cast<double>(denominator));
    // Written negated so that NaN also counts as no crossing.
    if (!(t > 0.0f && t < 1.0f))
        return false;
    out.Set(p.x + static_cast<double>(t * static_cast<float>(q.x - p.x)),
            p.y + static_cast<double>(t * static_cast<float>(q.y - p.y)),
            p.z + static_cast<double>(t * static_cast<float>(q.z - p.z)));
    return true;
}

// --- CMatrix3x3 --------------------------------------------------------------

CMatrix3x3::CMatrix3x3() : m{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}} {}

CMatrix3x3::CMatrix3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                       float m22)
    : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
{
}

CMatrix3x3::~CMatrix3x3() = default;

float CMatrix3x3::Determinant() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) + m[0][1] * (m[1][2] * m[2][0] - m[1][0] * m[2][2]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool CMatrix3x3::Invert()
{
    const float det = Determinant();
    if (det == 0.0f || !std::isfinite(det))
        return false;
    const float k = 1.0f / det;
    // Built apart from m, because each element of the inverse reads elements of the old matrix.
    float r[3][3];
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
    return true;
}

void CMatrix3x3::Transform(CPoint3D& p) const
{
    const float v[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    float out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    p.Set(out[0], out[1], out[2]);
}

void CMatrix3x3::SetRow(int row, const CPoint3D& p)
{
    if (row < 0 || row > 2)
        return;
    m[row][0] = static_cast<float>(p.x);
    m[row][1] = static_cast<float>(p.y);
    m[row][2] = static_cast<float>(p.z);
}

void CMatrix3x3::SetIdentity()
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0f : 0.0f;
}

// --- Volumes -----------------------------------------------------------------

namespace {

float PlaneHeight(const CPlane& plane, const CPoint3D& p)
{
    return plane.HeightAt(static_cast<float>(p.x), static_cast<float>(p.y));
}

// Mean height above the plane of three points, in single precision.
float MeanHeightAbove(const CPlane& plane, const CPoint3D& p, const CPoint3D& q, const CPoint3D& r)
{
    const double z = p.z + q.z + r.z;
    const float h = PlaneHeight(plane, p) + PlaneHeight(plane, q) + PlaneHeight(plane, r);
    return static_cast<float>((z - static_cast<double>(h)) / 3.0);
}

float SignedAreaOf(const CPoint3D& p, const CPoint3D& q, const CPoint3D& r)
{
    // Relative to p, so that far from the site origin no digits are lost.
    const double ux = q.x - p.x, uy = q.y - p.y, vx = r.x - p.x, vy = r.y - p.y;
    // Half the cross product: (0,0), (4,0), (0,3) give 12 / 2 = 6, and the same corners clockwise
    // give -6.
    return static_cast<float>((ux * vy - uy * vx) / 2.0);
}

// A point exactly on the plane is not above it; SplitCutFill then counts it with the fill side.
bool Above(const CPlane& plane, const CPoint3D& p)
{
    return p.z > static_cast<double>(PlaneHeight(plane, p));
}

// Where the edge from l to o meets the plane: the crossing strictly inside
// it, else the point of the edge nearest to where the heights say it is
// (one of the ends when the plane passes through it).
CPoint3D Crossing(const CPlane& plane, const CPoint3D& l, const CPoint3D& o)
{
    CPoint3D out;
    if (plane.IntersectSegment(l, o, out))
        return out;
    const double dl = l.z - static_cast<double>(PlaneHeight(plane, l));
    const double d0 = o.z - static_cast<double>(PlaneHeight(plane, o));
    double t = dl - d0 != 0.0 ? dl / (dl - d0) : 0.0;
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    return CPoint3D(l.x + t * (o.x - l.x), l.y + t * (o.y - l.y), l.z + t * (o.z - l.z));
}

} // namespace

// Height above a plane varies evenly over a triangle, so the corners' mean times the area is the
// full volume. A clockwise order turns the sign.
float PrismVolume(const CPlane& plane, const CPoint3D& p, const CPoint3D& q, const CPoint3D& r)
{
    return MeanHeightAbove(plane, p, q, r) * SignedAreaOf(p, q, r);
}

// --- CSurveyTriangle ---------------------------------------------------------

CSurveyTriangle::CSurveyTriangle(CSurveyPoint* q0, CSurveyPoint* q1, CSurveyPoint* q2)
{
    m_p[0] = q0;
    // The corners are read at once, so none may be null. Unless q0, q1, q2 turn left, the last two
    // change places; collinear corners are swapped as well, as no order is right for them.
    if (Orient2D(q0->x, q0->y, q1->x, q1->y, q2->x, q2->y) > 0) {
        m_p[1] = q1;
        m_p[2] = q2;
    } else {
        m_p[1] = q2;
        m_p[2] = q1;
    }
    const CPoint3D& a = *m_p[0];
    const CPoint3D& b = *m_p[1];
    const CPoint3D& c = *m_p[2];
    // Rounding can turn a sliver's area slightly negative; held at 0 it fails IsProper and is
    // treated as collinear.
    m_area = std::max(0.0f, SignedAreaOf(a, b, c));
    // The circle's centre relative to the first corner, in double.
    const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
    // For corners (0,0), (4,0), (0,3): d is 24, b2 is 16 and c2 is 9, so the centre is (48 / 24,
    // 36 / 24) = (2, 1.5) and the radius 2.5.
    const double d = 2.0 * (bx * cy - by * cx);
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    double ux = d != 0.0 ? (cy * b2 - by * c2) / d : 0.0;
    double uy = d != 0.0 ? (bx * c2 - cx * b2) / d : 0.0;
    if (d == 0.0 || !std::isfinite(ux) || !std::isfinite(uy)) {
        // Collinear corners: the smallest circle around them.
        const CPoint3D* far1 = &a;
        const CPoint3D* far2 = &b;
        double best = a.HorizontalDistanceSquared(b);
        if (a.HorizontalDistanceSquared(c) > best) {
            far2 = &c;
            best = a.HorizontalDistanceSquared(c);
        }
        if (b.HorizontalDistanceSquared(c) > best) {
            far1 = &b;
            far2 = &c;
        }
        // The midpoint of the two corners farthest apart: for corners at 0, 1 and 5 along a line
        // the centre is 2.5 and the radius 2.5.
        ux = (far1->x + far2->x) / 2.0 - a.x;
        uy = (far1->y + far2->y) / 2.0 - a.y;
    }
    m_centreX = a.x + ux;
    m_centreY = a.y + uy;
    // Rounding makes the three corner distances differ a little; the largest is kept so that the
    // circle covers the corners.
    m_radius = std::sqrt(std::max({ux * ux + uy * uy, (b.x - m_centreX) * (b.x - m_centreX) + (b.y - m_centreY) * (b.y - m_centreY),
                                   (c.x - m_centreX) * (c.x - m_centreX) + (c.y - m_centreY) * (c.y - m_centreY)}));
}

bool CSurveyTriangle::InCircumcircle(const CPoint3D& p) const
{
    // Without a proper turn the exact test has no meaning, so the stored circle decides.
    if (!IsProper()) {
        const double dx = p.x - m_centreX, dy = p.y - m_centreY;
        return dx * dx + dy * dy <= m_radius * m_radius;
    }
    // Far outside the circle needs no exact test.
    const double dx = p.x - m_centreX, dy = p.y - m_centreY;
    // Wider than the rounding of centre and radius, so that the shortcut does not reject a point
    // the exact test would accept. A circle of radius 10 at (500,500) gets a margin of about
    // 0.000001.
    const double guard = m_radius * (1.0 + 1e-9) + 1e-9 * (std::fabs(m_centreX) + std::fabs(m_centreY) + 1.0);
    if (dx * dx + dy * dy > guard * guard)
        return false;
    return InCircle(m_p[0]->x, m_p[0]->y, m_p[1]->x, m_p[1]->y, m_p[2]->x, m_p[2]->y, p.x, p.y) >= 0;
}

bool CSurveyTriangle::ExtendsBeyond(double x) const
{
    const double guard = 1e-9 * (std::fabs(m_centreX) + m_radius + 1.0);
    return m_centreX + m_radius + guard >= x;
}

bool CSurveyTriangle::Contains(float x, float y) const
{
    const double px = x, py = y;
    const double dx = px - m_centreX, dy = py - m_centreY;
    if (dx * dx + dy * dy > m_radius * m_radius * (1.0 + 1e-6) + 1e-6)
        return false;
    // Twice the signed areas, relative to the first corner.
    const double ox = m_p[0]->x, oy = m_p[0]->y;
    const double x0 = 0.0, y0 = 0.0;
    const double x1 = m_p[1]->x - ox, y1 = m_p[1]->y - oy;
    const double x2 = m_p[2]->x - ox, y2 = m_p[2]->y - oy;
    const double qx = px - ox, qy = py - oy;
    const auto twice = [](double ax, double ay, double bx, double by, double cx, double cy) {
        return (ax - cx) * (by - cy) - (bx - cx) * (ay - cy);
    };
    // The triangles the point forms with the three edges add up to the whole when it is inside and
    // to more when it is outside. For (0,0), (4,0), (0,3) the doubled areas at (1,1) are 5 + 3 + 4
    // - 12 = 0; at (4,3) they are 36 - 12 = 24.
    const double sum = std::fabs(twice(qx, qy, x1, y1, x2, y2)) + std::fabs(twice(x0, y0, qx, qy, x2, y2)) +
                       std::fabs(twice(x0, y0, x1, y1, qx, qy)) - std::fabs(twice(x0, y0, x1, y1, x2, y2));
    return sum < 0.001;
}

float CSurveyTriangle::HeightAt(float x, float y) const
{
    const CPoint3D& a = *m_p[0];
    const CPoint3D& b = *m_p[1];
    const CPoint3D& c = *m_p[2];
    const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
    const double det = bx * cy - by * cx;
    if (!IsProper() || det == 0.0)
        return static_cast<float>((a.z + b.z + c.z) / 3.0);
    const double qx = x - a.x, qy = y - a.y;
    // s and t are the shares of corners b and c; at b they are 1 and 0. Beyond the edges the same
    // plane is continued.
    const double s = (qx * cy - qy * cx) / det;
    const double t = (bx * qy - by * qx) / det;
    return static_cast<float>(a.z + s * (b.z - a.z) + t * (c.z - a.z));
}

float CSurveyTriangle::VolumeToPlane(const CPlane& plane) const
{
    // Uses the area stored at construction, so the corners must not move while the triangle lives.
    return MeanHeightAbove(plane, *m_p[0], *m_p[1], *m_p[2]) * m_area;
}

bool CSurveyTriangle::AllAbove(const CPlane& plane) const
{
    return Above(plane, *m_p[0]) && Above(plane, *m_p[1]) && Above(plane, *m_p[2]);
}

bool CSurveyTriangle::NoneAbove(const CPlane& plane) const
{
    return !Above(plane, *m_p[0]) && !Above(plane, *m_p[1]) && !Above(plane, *m_p[2]);
}

void CSurveyTriangle::SplitCutFill(const CPlane& plane, float& cut, float& fill) const
{
    cut = 0.0f;
    fill = 0.0f;
    const bool a0 = Above(plane, *m_p[0]), a1 = Above(plane, *m_p[1]), a2 = Above(plane, *m_p[2]);
    if (a0 && a1 && a2) {
        cut = VolumeToPlane(plane);
        return;
    }
    if (!a0 && !a1 && !a2) {
        fill = -VolumeToPlane(plane);
        return;
    }
    // The lone corner and the crossings, kept counter-clockwise.
    int lone, first, second;
    // Two corners share a side here, so the remaining one is alone; first and second follow it in
    // corner order, which keeps the area of its small triangle positive.
    if (a0 == a1) {
        lone = 2, first = 0, second = 1;
    } else if (a0 == a2) {
        lone = 1, first = 2, second = 0;
    } else {
        lone = 0, first = 1, second = 2;
    }
    const CPoint3D& l = *m_p[lone];
    const CPoint3D e1 = Crossing(plane, l, *m_p[first]);
    const CPoint3D e2 = Crossing(plane, l, *m_p[second]);
    // The whole is cut minus fill, so only the lone corner's piece is measured and the other part
    // follows. With a level plane at 0 and corners (0,0,1), (2,0,-1), (0,2,-1), the whole is about
    // -0.667, the crossings (1,0) and (0,1) give cut 0.167, and fill is 0.167 + 0.667, about
    // 0.833.
    const float whole = VolumeToPlane(plane);
    if (Above(plane, l)) {
        cut = PrismVolume(plane, l, e1, e2);
        fill = cut - whole;
    } else {
        fill = -PrismVolume(plane, l, e1, e2);
        cut = whole + fill;
    }
}

float CSurveyTriangle::CutVolume(const CPlane& plane) const
{
    float cut, fill;
    SplitCutFill(plane, cut, fill);
    return cut;
}

float CSurveyTriangle::FillVolume(const CPlane& plane) const
{
    float cut, fill;
    SplitCutFill(plane, cut, fill);
    return fill;
}
