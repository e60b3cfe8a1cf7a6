// The local tangent plane: a flat east/north/up frame on the WGS84 ellipsoid
// whose origin is one geodetic point of the field. Geodetic triples are
// latitude and longitude in degrees and height in metres.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

bool FPL_ltp_origin_is_set();
// Replaces any earlier origin; a non-finite component is ignored silently.
void FPL_ltp_set_origin(LLAPoint origin);
void FPL_ltp_clear_origin();
void FPL_ltp_reset();
// Changes whenever the plane is replaced: a frame computed from the plane
// (an offset between local and other coordinates) is stale once it differs.
unsigned FPL_ltp_plane_version();

// The null triple when no origin is set or a result is not finite.
ENUPoint FPL_ltp_lla_to_enu(LLAPoint point);
LLAPoint FPL_ltp_enu_to_lla(ENUPoint local);

// ECEF triples are held in an ENUPoint-shaped record (X, Y, Z in metres).
struct FPL_Ecef
{
    double x;
    double y;
    double z;
};
FPL_Ecef FPL_ltp_lla_to_ecef(LLAPoint point);
// Non-finite components when the iteration does not settle.
LLAPoint FPL_ltp_ecef_to_lla(FPL_Ecef p);

// The rotation of the plane at a point into m.
void FPL_ltp_rotation(double latitude, double longitude, double (*m)[3]);
// Rotations by m, or by the current plane's when m is null.
void FPL_ltp_rotate(const double v[3], double out[3], const double (*m)[3] = nullptr);
void FPL_ltp_rotate_back(const double v[3], double out[3], const double (*m)[3] = nullptr);
