#include "libs/fpl/base/FPLGeodesic.h"

#include "libs/fpl/base/FPLConstants.h"
#include "libs/fpl/base/FPLGeometry.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kTiny = 1e-10;
constexpr double kMetresToNm = 0.0005399568034557236;

bool Coincide(double a, double b)
{
    return FPL_ValuesNear(a, b, kTiny);
}

bool SamePoint(const LLAPoint* p1, const LLAPoint* p2)
{
    return Coincide(p1->latitude, p2->latitude) && Coincide(p1->longitude, p2->longitude);
}

double Nu(double s)
{
    return kFPLWgs84A / std::sqrt(1.0 - kFPLWgs84E2 * s * s);
}

double Wrap2Pi(double a)
{
    return FPL_NormalizeHeading(a);
}

double ClampedAsin(double v)
{
    if (v >= 1.0)
        return kFPLHalfPi;
    if (v <= -1.0)
        return -kFPLHalfPi;
    return std::asin(v);
}

bool Usable(const LLAPoint* p)
{
    return p && std::isfinite(p->latitude) && std::isfinite(p->longitude) && !FPL_IsNull(p->latitude)
        && !FPL_IsNull(p->longitude);
}

} // namespace

double FPL_ApproximateTrigDistance(const LLAPoint* p1, const LLAPoint* p2, double cosLat)
{
    if (!Usable(p1) || !Usable(p2))
        return kFPLNullDouble;
    const double c = cosLat == kFPLNullDouble ? std::cos(p1->latitude) : cosLat;
    const double x = (p1->longitude - p2->longitude) * c;
    const double y = p1->latitude - p2->latitude;
    return kFPLWgs84A * std::sqrt(x * x + y * y);
}

double FPL_ApproximateTrigReverse(const LLAPoint* p1, const LLAPoint* p2, double* distance, double cosLat)
{
    if (!Usable(p1) || !Usable(p2))
        return kFPLNullDouble;
    const double c = cosLat == kFPLNullDouble ? std::cos(p1->latitude) : cosLat;
    const double x = (p2->longitude - p1->longitude) * c;
    const double y = p2->latitude - p1->latitude;
    const double d = kFPLWgs84A * std::sqrt(x * x + y * y);
    if (distance)
        *distance = d;
    return d == 0.0 ? kFPLNullDouble : std::atan2(x, y);
}

LLAPoint* FPL_ApproximateTrigForward(LLAPoint* out, const LLAPoint* start, double bearing, double distance,
                                     double cosLat)
{
    if (!out || !start)
        return out;
    const double c = cosLat == kFPLNullDouble ? std::cos(start->latitude) : cosLat;
    *out = *start;
    if (c != 0.0) {
        const double r = distance * kFPLWgs84InvA;
        out->longitude = start->longitude + r * std::sin(bearing) / c;
        out->latitude = start->latitude + r * std::cos(bearing);
    }
    return out;
}

namespace {

// Steps shared by the short-line reverse and azimuth: false when there is
// nothing to compute (coincident points or the second point at a pole).
bool ShortLine(const LLAPoint* p1, const LLAPoint* p2, double* x, double* y)
{
    const double s1 = std::sin(p1->latitude);
    const double c1 = std::cos(p1->latitude);
    const double s2 = std::sin(p2->latitude);
    const double c2 = std::cos(p2->latitude);
    if (c2 == 0.0)
        return false;
    const double dl = p2->longitude - p1->longitude;
    const double t2 = (kFPLWgs84E2 * (s1 - s2) + s2) / c2;
    *x = c1 * t2 - s1 * std::cos(dl);
    *y = std::sin(dl);
    return true;
}

} // namespace

double FPL_RobbinsReverseApproximation(const LLAPoint* p1, const LLAPoint* p2, double* distance)
{
    if (!Usable(p1) || !Usable(p2))
        return kFPLNullDouble;
    if (SamePoint(p1, p2)) {
        if (distance)
            *distance = 0.0;
        return kFPLNullDouble;
    }
    double x = 0.0;
    double y = 0.0;
    if (!ShortLine(p1, p2, &x, &y))
        return kFPLNullDouble;
    const double c1 = std::cos(p1->latitude);
    const double v = std::sqrt(x * x + y * y) * c1;
    double sigma;
    if (std::fabs(v) < 1.0)
        sigma = std::asin(v);
    else
        sigma = v > 0.0 ? kFPLHalfPi : -kFPLHalfPi;
    if (distance)
        *distance = Nu(std::sin(p1->latitude)) * sigma;
    double az = std::atan2(y, x);
    if (az < 0.0)
        az += kFPLTwoPi;
    return az;
}

double FPL_RobbinsAzimuthApproximation(const LLAPoint* p1, const LLAPoint* p2)
{
    if (!Usable(p1) || !Usable(p2) || SamePoint(p1, p2))
        return kFPLNullDouble;
    double x = 0.0;
    double y = 0.0;
    if (!ShortLine(p1, p2, &x, &y))
        return kFPLNullDouble;
    double az = std::atan2(std::sin(p2->longitude - p1->longitude), x);
    if (az < 0.0)
        az += kFPLTwoPi;
    return az;
}

namespace {

struct Robbins
{
    double s1, c1, s2, c2, nu1, nu2, dl, tanPsi1, tanPsi2;

    Robbins(const LLAPoint* p1, const LLAPoint* p2)
    {
        s1 = std::sin(p1->latitude);
        c1 = std::cos(p1->latitude);
        s2 = std::sin(p2->latitude);
        c2 = std::cos(p2->latitude);
        nu1 = Nu(s1);
        nu2 = Nu(s2);
        dl = p2->longitude - p1->longitude;
        tanPsi1 = (1.0 - kFPLWgs84E2) * s1 / c1 + kFPLWgs84E2 * nu2 * s2 / (nu1 * c1);
        tanPsi2 = (1.0 - kFPLWgs84E2) * s2 / c2 + kFPLWgs84E2 * nu1 * s1 / (nu2 * c2);
    }

    double Forward() const { return std::atan2(std::sin(dl), c1 * tanPsi2 - s1 * std::cos(dl)); }
    double Reverse() const { return std::atan2(-std::sin(dl), c2 * tanPsi1 - s2 * std::cos(dl)); }
};

} // namespace

void FPL_RobbinsAzimuths(const LLAPoint* p1, const LLAPoint* p2, double* forward, double* reverse)
{
    double f = kFPLNullDouble;
    double r = kFPLNullDouble;
    if (Usable(p1) && Usable(p2) && !SamePoint(p1, p2)) {
        const Robbins k(p1, p2);
        f = Wrap2Pi(k.Forward());
        r = Wrap2Pi(k.Reverse());
    }
    if (forward)
        *forward = f;
    if (reverse)
        *reverse = r;
}

double FPL_RobbinsReverse(const LLAPoint* p1, const LLAPoint* p2, double* forward, double* reverse,
                          double* distance)
{
    if (!Usable(p1) || !Usable(p2) || SamePoint(p1, p2)) {
        if (forward)
            *forward = kFPLNullDouble;
        if (reverse)
            *reverse = kFPLNullDouble;
        if (distance)
            *distance = Usable(p1) && Usable(p2) ? 0.0 : kFPLNullDouble;
        return kFPLNullDouble;
    }
    const Robbins k(p1, p2);
    const double x = k.c1 * k.tanPsi2 - k.s1 * std::cos(k.dl);
    const double A = std::atan2(std::sin(k.dl), x);
    const double q = std::fabs(std::sin(A)) < kTiny ? x / std::cos(A) : std::sin(k.dl) / std::sin(A);
    const double sigma = ClampedAsin(std::cos(std::atan(k.tanPsi2)) * q);
    const double ep = std::sqrt(kFPLWgs84Ep2);
    const double h = ep * k.c1 * std::cos(A);
    const double g = ep * k.s1;
    const double h2 = h * h;
    const double s2 = sigma * sigma;
    const double s3 = s2 * sigma;
    const double s4 = s3 * sigma;
    const double s5 = s4 * sigma;
    const double d = k.nu1 * sigma
        * (1.0 - s2 * h2 * (1.0 - h2) / 6.0 + s3 * g * h * (1.0 - 2.0 * h2) / 8.0
           + s4 * (h2 * (4.0 - 7.0 * h2) - 3.0 * g * g * (1.0 - 7.0 * h2)) / 120.0 - s5 * g * h / 48.0);
    if (forward)
        *forward = Wrap2Pi(A);
    if (reverse)
        *reverse = Wrap2Pi(k.Reverse());
    if (distance)
        *distance = d;
    return k.c2 != 0.0 ? FPL_RobbinsAzimuthApproximation(p1, p2) : kFPLNullDouble;
}

namespace {

double ForwardLatitude(double sinPsi2, double tanPsi2, double s1)
{
    if (std::fabs(sinPsi2) < kTiny)
        return 0.0;
    const double dd = sinPsi2 - s1;
    return std::atan(tanPsi2 * (1.0 + kFPLWgs84Ep2)
                     * (1.0 - kFPLWgs84E2 * s1 * (1.0 + (kFPLWgs84Ep2 / 2.0) * dd * dd) / sinPsi2));
}

} // namespace

LLAPoint* FPL_RobbinsForward(LLAPoint* out, const LLAPoint* start, double alpha, double d)
{
    if (!out || !start)
        return out;
    if (FPL_ValuesNear(d, 0.0, kTiny) || !Usable(start) || !std::isfinite(d) || !std::isfinite(alpha)) {
        *out = *start;
        return out;
    }
    const double s1 = std::sin(start->latitude);
    const double c1 = std::cos(start->latitude);
    const double sp = d / Nu(s1);
    const double ep = std::sqrt(kFPLWgs84Ep2);
    const double h = ep * c1 * std::cos(alpha);
    const double g = ep * s1;
    const double h2 = h * h;
    const double sp2 = sp * sp;
    const double sigma = sp
        * (1.0 + sp2 * h2 * (1.0 - h2) / 6.0 - sp2 * sp * g * h * (1.0 - h2) / 8.0
           - sp2 * sp2 * (h2 * (4.0 - 7.0 * h2) - 3.0 * g * g * (1.0 - 7.0 * h2)) / 120.0
           + sp2 * sp2 * sp * g * h / 48.0);
    const double sinPsi2 = s1 * std::cos(sigma) + c1 * std::cos(alpha) * std::sin(sigma);
    const double psi2 = ClampedAsin(sinPsi2);
    const double dl = ClampedAsin(std::sin(alpha) * std::sin(sigma) / std::cos(psi2));
    const double latitude = ForwardLatitude(sinPsi2, std::tan(psi2), s1);
    out->latitude = FPL_NormalizeLineAngle(latitude);
    out->longitude = FPL_NormalizeAngle(start->longitude + dl);
    out->altitude = start->altitude;
    return out;
}

LLAPoint* FPL_RobbinsForwardApproximation(LLAPoint* out, const LLAPoint* start, double alpha, double d)
{
    if (!out || !start)
        return out;
    if (std::fabs(d) < kTiny || !Usable(start) || !std::isfinite(d) || !std::isfinite(alpha)) {
        out->latitude = start->latitude;
        out->longitude = start->longitude;
        out->altitude = 0.0;
        return out;
    }
    const double s1 = std::sin(start->latitude);
    const double c1 = std::cos(start->latitude);
    const double sigma = d / Nu(s1);
    const double sinPsi2 = s1 * std::cos(sigma) + c1 * std::cos(alpha) * std::sin(sigma);
    const double cosPsi2 = std::sqrt(1.0 - sinPsi2 * sinPsi2);
    const double dl = ClampedAsin(std::sin(alpha) * std::sin(sigma) / cosPsi2);
    const double latitude = ForwardLatitude(sinPsi2, sinPsi2 / cosPsi2, s1);
    out->latitude = FPL_NormalizeLineAngle(latitude);
    out->longitude = FPL_NormalizeAngle(start->longitude + dl);
    out->altitude = 0.0;
    return out;
}

void FPL_RobbinsReverseTest()
{
    std::printf("\n\nFPL_RobbinsReverseTest...\n");
    const LLAPoint origin = FPL_DegreesToRadians({-30.0, 150.0, 0.0});

    struct DegreeCase
    {
        double lat;
        double lon;
        const char* expectation;
    };
    const DegreeCase cases[] = {
        {-30.0, 150.0, "Separation should          ~=    0.000\n"},
        {-31.0, 150.0, "Separation should          ~=  110.861km\n"},
        {-31.0, 151.0, "Separation should          ~=  146.648km\n"},
        {-32.0, 151.0, "Separation should          ~=  241.428km\n"},
        {-35.0, 151.0, "Separation should          ~=  562.378km\n"},
        {-80.0, 151.0, "Separation should          ~= 5565.252km\n"},
    };
    double fwd = 0.0;
    double rev = 0.0;
    for (int i = 0; i < 6; ++i) {
        const LLAPoint p2 = FPL_DegreesToRadians({cases[i].lat, cases[i].lon, 0.0});
        const double scale = i == 0 ? 1.0 : 0.001; // the first case in metres, the rest in km
        double approx = 0.0;
        double robbins = 0.0;
        FPL_RobbinsReverseApproximation(&origin, &p2, &approx);
        FPL_RobbinsReverse(&origin, &p2, &fwd, &rev, &robbins);
        std::printf("%s", cases[i].expectation);
        std::printf("RobbinsReverseApproximation = %9.4f\n", approx * scale);
        std::printf("RobbinsReverse              = %9.4f\n", robbins * scale);
    }

    struct RadianCase
    {
        LLAPoint p1;
        LLAPoint p2;
        const char* heading;
        const char* expectation;
        double scale;
    };
    const RadianCase radianCases[] = {
        {{-0.759991308, 3.0122878557, 0.0}, {-0.75997182, 3.012287849, 0.0}, "",
         "Separation should          ~=  124.05m\n", 1.0},
        {{0.592539, 2.06647, 0.0}, {0.709186, 1.287762, 0.0}, "\nLAX/JFK worked example\n",
         "Separation should          ~= 2144nm\n", kMetresToNm},
    };
    for (const RadianCase& c : radianCases) {
        double trig = 0.0;
        double approx = 0.0;
        double robbins = 0.0;
        FPL_ApproximateTrigReverse(&c.p1, &c.p2, &trig, kFPLNullDouble);
        FPL_RobbinsReverseApproximation(&c.p1, &c.p2, &approx);
        FPL_RobbinsReverse(&c.p1, &c.p2, &fwd, &rev, &robbins);
        std::printf("%s%s", c.heading, c.expectation);
        std::printf("ApproximateTrigReverse      = %9.4f\n", trig * c.scale);
        std::printf("RobbinsReverseApproximation = %9.4f\n", approx * c.scale);
        std::printf("RobbinsReverse              = %9.4f\n", robbins * c.scale);
    }
    std::fflush(stdout);
}
