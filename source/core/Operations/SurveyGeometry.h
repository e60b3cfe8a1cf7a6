#ifndef CORE_OPERATIONS_SURVEYGEOMETRY_H
#define CORE_OPERATIONS_SURVEYGEOMETRY_H

// The building blocks of the levelling survey's geometry: the design plane,
// the small single-precision matrix, exact orientation and in-circle
// predicates, and the survey triangle measured against a plane. Site
// coordinates: x east, y north, z up, metres.

#include "utilities/Geometry.h"

class CSurveyPoint;

// A tilted design plane: height = x slope * x + y slope * y + offset, all in
// single precision.
class CPlane
{
public:
    CPlane() = default;
    CPlane(float xSlope, float ySlope, float offset) : m_xSlope(xSlope), m_ySlope(ySlope), m_offset(offset) {}

    float GetXSlope() const { return m_xSlope; }
    float GetYSlope() const { return m_ySlope; }
    float GetOffset() const { return m_offset; }
    void SetOffset(float offset) { m_offset = offset; }
    void AddOffset(float dz) { m_offset += dz; }
    float HeightAt(float x, float y) const { return m_xSlope * x + m_ySlope * y + m_offset; }
    // Moves the plane vertically through the point; the slopes stay.
    void PassThrough(const CPoint3D& point);
    // The unit normal, pointing up.
    CPoint3D GetNormal() const;
    // Slopes from a normal vector (both 0 for a horizontal one); the offset stays.
    void SetSlopesFromNormal(const CPoint3D& n);
    // Where the segment from p to q crosses the plane strictly inside it;
    // false when it is parallel, only touches at an end or does not reach.
    bool IntersectSegment(const CPoint3D& p, const CPoint3D& q, CPoint3D& out) const;

private:
    float m_xSlope = 0.0f;
    float m_ySlope = 0.0f;
    float m_offset = 0.0f;
};

// Nine single-precision elements, row by row.
class CMatrix3x3
{
public:
    struct SUnset {};
    CMatrix3x3();
    CMatrix3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22);
    explicit CMatrix3x3(SUnset) {}
    virtual ~CMatrix3x3();

    float Determinant() const;
    // False, and the matrix unchanged, when it is singular.
    bool Invert();
    // p becomes the matrix times p (p rounded to single precision first).
    void Transform(CPoint3D& p) const;
    void SetRow(int row, const CPoint3D& p);
    void SetIdentity();
    float At(int row, int column) const { return m[row][column]; }

private:
    float m[3][3];
};

// Sign of the turn a -> b -> c: +1 left (counter-clockwise), -1 right, 0
// collinear. Exact for any finite doubles.
int Orient2D(double ax, double ay, double bx, double by, double cx, double cy);
// +1 when d lies inside the circle through a, b, c (counter-clockwise), 0 on
// it, -1 outside. Exact for any finite doubles.
int InCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

// The volume between the triangle p, q, r and the plane, positive above it
// for a counter-clockwise triangle.
float PrismVolume(const CPlane& plane, const CPoint3D& p, const CPoint3D& q, const CPoint3D& r);

// One triangle of the survey mesh. The corners are kept counter-clockwise
// and are not owned. The circle is kept in double for the triangulation and
// handed out in single precision.
class CSurveyTriangle
{
public:
    CSurveyTriangle(CSurveyPoint* q0, CSurveyPoint* q1, CSurveyPoint* q2);

    CSurveyPoint* GetP0() const { return m_p[0]; }
    CSurveyPoint* GetP1() const { return m_p[1]; }
    CSurveyPoint* GetP2() const { return m_p[2]; }
    CSurveyPoint* GetCorner(int i) const { return m_p[i]; }

    float GetCentreX() const { return static_cast<float>(m_centreX); }
    float GetCentreY() const { return static_cast<float>(m_centreY); }
    float GetRadius() const { return static_cast<float>(m_radius); }
    float GetRadiusSquared() const { return static_cast<float>(m_radius * m_radius); }
    double CentreX() const { return m_centreX; }
    double CentreY() const { return m_centreY; }
    double Radius() const { return m_radius; }
    float GetArea() const { return m_area; }
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    // False for three collinear corners, which no triangulation makes.
    bool IsProper() const { return m_area > 0.0f; }

    // A point on the circle counts as inside (exact test on the corners).
    bool InCircumcircle(const CPoint3D& p) const;
    // The circle reaches east of x (with a guard for rounding).
    bool ExtendsBeyond(double x) const;
    // Edges and corners count as inside.
    bool Contains(float x, float y) const;
    // The height of the plane through the corners; their mean height when
    // they are collinear.
    float HeightAt(float x, float y) const;

    float VolumeToPlane(const CPlane& plane) const;
    void SplitCutFill(const CPlane& plane, float& cut, float& fill) const;
    float CutVolume(const CPlane& plane) const;
    float FillVolume(const CPlane& plane) const;
    bool AllAbove(const CPlane& plane) const;
    bool NoneAbove(const CPlane& plane) const;

private:
    CSurveyPoint* m_p[3];
    double m_centreX = 0.0;
    double m_centreY = 0.0;
    double m_radius = 0.0;
    float m_area = 0.0f;
    bool m_selected = true;
};

#endif
