#ifndef UTILITIES_GEOMETRY_H
#define UTILITIES_GEOMETRY_H

// Small geometry value types shared by guidance, coverage, map drawing,
// levelling and survey code. They are plain values without locks: whoever
// owns one guards it.
//
// World frame: x east, y north (metres). Angles are radians.

#include <cstdint>

// A 2-D vector in single precision. Square roots are taken in double and
// rounded back.
class CVector2D
{
public:
    CVector2D() = default;
    CVector2D(float x, float y) : x(x), y(y) {}
    CVector2D(const CVector2D&) = default;
    CVector2D& operator=(const CVector2D&) = default;
    virtual ~CVector2D() = default;

    void Set(float newX, float newY) { x = newX; y = newY; }
    void Add(float dx, float dy) { x += dx; y += dy; }
    void Add(const CVector2D& v) { x += v.x; y += v.y; }
    void Subtract(float dx, float dy) { x -= dx; y -= dy; }
    void Subtract(const CVector2D& v) { x -= v.x; y -= v.y; }
    void Scale(float factor) { x *= factor; y *= factor; }

    float Cross(const CVector2D& v) const { return x * v.y - y * v.x; }
    float Dot(const CVector2D& v) const { return x * v.x + y * v.y; }
    float LengthSquared() const { return x * x + y * y; }
    float Length() const;
    float DistanceSquared(float px, float py) const;
    float DistanceSquared(const CVector2D& v) const { return DistanceSquared(v.x, v.y); }
    float Distance(float px, float py) const;
    float Distance(const CVector2D& v) const { return Distance(v.x, v.y); }

    // Scales to unit length. A zero vector must not be normalised: its
    // components would become non-finite.
    void Normalise();
    // Turns counter-clockwise by the angle (rounded to float first).
    void Rotate(double angle);

    float x = 0.0f;
    float y = 0.0f;
};

// A 3-D point (or vector) in double precision.
class CPoint3D
{
public:
    CPoint3D() = default;
    CPoint3D(double x, double y, double z) : x(x), y(y), z(z) {}
    CPoint3D(const CPoint3D&) = default;
    CPoint3D& operator=(const CPoint3D&) = default;
    virtual ~CPoint3D() = default;

    void Set(double newX, double newY, double newZ) { x = newX; y = newY; z = newZ; }
    void Add(double dx, double dy, double dz) { x += dx; y += dy; z += dz; }
    void Add(const CPoint3D& p) { x += p.x; y += p.y; z += p.z; }
    void Subtract(double dx, double dy, double dz) { x -= dx; y -= dy; z -= dz; }
    void Subtract(const CPoint3D& p) { x -= p.x; y -= p.y; z -= p.z; }
    void Scale(double factor) { x *= factor; y *= factor; z *= factor; }

    double Dot(const CPoint3D& p) const { return x * p.x + y * p.y + z * p.z; }
    // result = this × p
    void Cross(const CPoint3D& p, CPoint3D& result) const;
    double LengthSquared() const { return x * x + y * y + z * z; }
    double Length() const;
    double DistanceSquared(double px, double py, double pz) const;
    double DistanceSquared(const CPoint3D& p) const { return DistanceSquared(p.x, p.y, p.z); }
    double Distance(double px, double py, double pz) const;
    double Distance(const CPoint3D& p) const { return Distance(p.x, p.y, p.z); }
    double HorizontalDistanceSquared(const CPoint3D& p) const;

    // Scales to unit length; a zero vector stays zero.
    void Normalise();
    // Turns counter-clockwise about the z axis; z is unchanged.
    void RotateZ(double angle);

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class CBoundingBox3D;

// An integer rectangle that grows around the points put into it. Arithmetic
// saturates at the int range, so huge coordinates never overflow.
class CBoundingRect
{
public:
    CBoundingRect();

    void Set(int left, int top, int width, int height);
    void Extend(int x, int y);
    // The union with another rectangle; an invalid one changes nothing.
    void Extend(const CBoundingRect& other);
    // A valid box extends the rectangle by its maxima + 0.5 and minima - 0.5,
    // truncated toward zero.
    void Extend(const CBoundingBox3D& box);
    // Widens every side by the margin (also when empty).
    void Inflate(int margin);

    bool Contains(int x, int y) const;       // edges count as inside
    bool Intersects(const CBoundingRect& other) const;
    int Width() const;
    int Height() const;
    std::int64_t Area() const;
    bool IsValid() const;

    int GetMaxY() const { return m_maxY; }
    int GetMinY() const { return m_minY; }
    int GetMaxX() const { return m_maxX; }
    int GetMinX() const { return m_minX; }

private:
    // Grows the rectangle to hold the given one.
    void Widen(int minX, int minY, int maxX, int maxY);
    int m_maxY;
    int m_minY;
    int m_maxX;
    int m_minX;
};

// A 3-D box in double precision that grows around the points put into it.
class CBoundingBox3D
{
public:
    CBoundingBox3D();

    void Extend(double x, double y, double z);
    bool IsValid() const { return m_maxY > m_minY && m_maxX > m_minX; }
    // No check for the empty state: an empty box answers -2e10.
    double Width() const { return m_maxX - m_minX; }
    double Height() const { return m_maxY - m_minY; }

    double GetMaxY() const { return m_maxY; }
    double GetMinY() const { return m_minY; }
    double GetMaxX() const { return m_maxX; }
    double GetMinX() const { return m_minX; }
    double GetMaxZ() const { return m_maxZ; }
    double GetMinZ() const { return m_minZ; }

private:
    double m_maxY;
    double m_minY;
    double m_maxX;
    double m_minX;
    double m_maxZ;
    double m_minZ;
};

// A four-corner shape that the map drawing moves and turns.
class CQuad
{
public:
    CQuad() = default;
    CQuad(float x, float y, float width, float height);
    virtual ~CQuad() = default;

    // Corner 0 = (x, y), 1 = (x + w, y), 2 = (x + w, y + h), 3 = (x, y + h).
    void SetRect(float x, float y, float width, float height);
    void Translate(float dx, float dy);
    void Translate(const CVector2D& v) { Translate(v.x, v.y); }
    // Turns every corner about the origin.
    void Rotate(float angle);
    // A copy of corner 0..3; any other index reports and answers (0, 0).
    CVector2D GetCorner(int index) const;

private:
    CVector2D m_corners[4];
};

// The towed-implement model: derives the implement's position and heading
// from the vehicle's. A towed implement follows its hitch point at the towing
// length; a rigid one keeps its offset in the vehicle frame.
class CTowedImplement
{
public:
    // The initial offset is taken like SetOffset's argument.
    CTowedImplement(int towed, const CVector2D& initialOffset);

    // Offset given as x to the right and y forward of the vehicle position.
    void SetOffset(const CVector2D& offset);
    void SetTowed(int towed) { m_towed = towed; }
    // Heading in radians clockwise from north.
    void SetVehiclePose(double east, double north, double heading);
    // Places the implement rigidly at its offset, heading with the vehicle.
    void Reset();
    void Update();

    double GetImplementEast() const { return m_implementPosition.x; }
    double GetImplementNorth() const { return m_implementPosition.y; }
    // Radians clockwise from north.
    double GetImplementHeading() const;

    // The offset as held: x forward, y to the left.
    const CVector2D& GetOffset() const { return m_offset; }

private:
    CVector2D RigidPosition() const;

    int m_towed;
    CVector2D m_offset;
    CVector2D m_implementPosition;
    CVector2D m_vehiclePosition;
    double m_vehicleAngle = 0.0;   // counter-clockwise from east
    double m_implementAngle = 0.0; // counter-clockwise from east
};

#endif
