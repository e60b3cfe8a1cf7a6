// The position value passed around the display: a point held both as local
// east/north/up metres in the field's tangent plane and as latitude,
// longitude and altitude, with a flag for which form is primary.
//
// The first valid geodetic position set with makeLocal while no plane
// origin exists becomes the origin. A make-local position more than 100 km
// east or north, or 50 km up, from the origin is geodetic-primary.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

#include <string>

// A geodetic triple the display accepts: |latitude| <= 90 degrees,
// |longitude| <= 180 degrees, |altitude| <= 50000 m (false for NaN).
bool IsValidLLA(double latitude, double longitude, double altitude);

class CPosition
{
public:
    CPosition();
    CPosition(const LLAPoint& lla, bool makeLocal);
    explicit CPosition(const ENUPoint& enu);
    CPosition(const CPosition& other) = default;
    CPosition& operator=(const CPosition& other) = default;
    ~CPosition() {}

    void Clear();
    ENUPoint GetENU() const;
    LLAPoint GetLLA() const;
    LLAPoint GetLLARadians() const;

    bool SetENU(const ENUPoint& enu);
    bool SetENU(double east, double north, double up);
    bool SetLLA(const LLAPoint& lla, bool makeLocal);
    bool SetLLA(double latitude, double longitude, double altitude, bool makeLocal);
    bool SetLLARadians(double latitude, double longitude, double altitude, bool makeLocal);
    bool SetLLAHeld(bool on);
    bool UpdateLLA();

    bool IsLocal() const { return m_local; }
    bool IsLLAHeld() const { return m_llaHeld; }
    bool IsNull() const;
    // Within the tolerance (metres) in each horizontal direction, and in
    // height as well when this position is local.
    bool IsNear(const CPosition& other, double tolerance) const;
    double DistanceTo(const CPosition& other) const;
    double BearingTo(const CPosition& other) const;

    std::string ToENUString() const;
    std::string ToLLAString() const;
    std::string ToDMSString() const;
    // The same text into out (UTF-8, cut to fit, always terminated), from
    // no heap; its length.
    std::size_t WriteDMS(char* out, std::size_t size) const;

    void Project(double heading, double distance);
    CPosition Projected(double heading, double distance) const;

    static void GeodesicInverse(const CPosition& a, const CPosition& b, double& distance, double& azimuth);
    static void GeodesicForward(const CPosition& from, CPosition& to, double distance, double azimuth);

private:
    // Field order matters: the local triple is laid out as an ENUPoint.
    double m_east;
    double m_north;
    double m_up;
    double m_latitude;
    double m_longitude;
    double m_altitude;
    bool m_llaHeld;
    bool m_local;
};
