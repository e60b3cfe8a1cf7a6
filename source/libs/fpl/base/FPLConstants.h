// The WGS-84 ellipsoid as the library uses it: the geodesic routines, the
// local tangent plane and the position type all take their figures from
// here, written out to the digit so that positions computed before and
// after stay bit for bit the same.
#pragma once

constexpr double kFPLWgs84A = 6378137.0;              // semi-major axis, metres
constexpr double kFPLWgs84B = 6356752.3142;           // semi-minor axis, metres
constexpr double kFPLWgs84InvA = 1.567855942887398e-07; // 1 / a
constexpr double kFPLWgs84E2 = 0.006694380004260814;  // first eccentricity squared
constexpr double kFPLWgs84Ep2 = 0.006739496756586903; // second eccentricity squared
constexpr double kFPLWgs84A2 = 40680631590769.0;      // a squared
constexpr double kFPLWgs84B2 = 40408299984087.055;    // b squared
constexpr double kFPLWgs84TwoA = 12756274.0;          // 2 a
constexpr double kFPLWgs84TwoB = 12713504.6284;       // 2 b
constexpr double kFPLWgs84TwoA2 = 81361263181538.0;   // 2 a squared
constexpr double kFPLWgs84TwoB2 = 80816599968174.11;  // 2 b squared
constexpr double kFPLWgs84E2Over2OneMinusE2 = 0.0033697483782934514; // e2 / (2 (1 - e2))
constexpr double kFPLWgs84OneOverOneMinusE2 = 1.0067394967565868;    // 1 / (1 - e2)
