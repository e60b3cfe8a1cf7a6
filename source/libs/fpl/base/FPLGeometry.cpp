/*
 * Measures points against lines and segments on a flat east/north plane, and handles the headings,
 * null values and rotated frames this needs. Headings are radians clockwise from north; rotating
 * into a frame makes east the offset to the right of its direction and north the distance along
 * it. Two kinds of frame outlive a call: per-thread segment frames, set by passing an origin, and
 * one global line frame, which must be defined before points are converted with it. Position codes
 * are positive beyond an end, negative alongside the segment and 0 when nothing could be measured.
 */
#include "libs/fpl/base/FPLGeometry.h"

#include "libs/fpl/base/FPLState.h"

#include <cfloat>
#include <cmath>

namespace {

// Going through float makes this slightly less than 1e38, so a 1e38f widened to double still tests
// as null.
constexpr double kNullTest = static_cast<double>(1e38f);

bool AngleValid(double a)
{
    return a <= 99.0 && a >= -99.0; // false for NaN too
}

// Segment frames remembered between calls of one thread, so that a caller
// can set the frame once and then measure many points.
struct SegmentFrame
{
    bool set = false;
    ENUPoint origin{};
    double s = 0.0;
    double c = 0.0;
};

// One frame for each public call: an origin given to FPL_DistanceToHeadingSegment is not seen by
// FPL_ToSegmentFrame. The segment length is not kept and has to be passed every time.
thread_local SegmentFrame t_headingSegmentFrame;
thread_local SegmentFrame t_toSegmentFrame;

// Cross is positive to the right of the heading. With heading pi/2 (east), a point 4 east and 3
// north of the origin gives cross -3 and along 4.
void FrameCoordinates(const SegmentFrame& frame, const ENUPoint* point, double* cross, double* along)
{
    const double dE = point->east - frame.origin.east;
    const double dN = point->north - frame.origin.north;
    *cross = dE * frame.c - dN * frame.s;
    *along = dE * frame.s + dN * frame.c;
}

// Cross product truncated toward zero before its sign is read: a value
// between 0 and 1 counts as the right side.
int SideOf(double cross)
{
    // The product is segment length times offset, so the cut-off depends on the length: on a 10 m
    // segment, 0.05 m to the left gives 0.5 and +1, while 0.2 m gives 2 and -1.
    return std::trunc(cross) > 0.0 ? -1 : +1;
}

// Both segment-frame calls keep the frame of the last call that gave an
// origin. Sets it when an origin is given, then gives the point's cross and
// along coordinates in it; false (and *where 0) without a point or a frame.
bool PointInFrame(SegmentFrame& frame, const ENUPoint* origin, double heading, const ENUPoint* point,
                  short* where, double* cross, double* along)
{
    // This comes before the point check, so a call with an origin and no point still stores the
    // frame for later calls. Without an origin the heading argument is ignored.
    if (origin) {
        frame.set = true;
        frame.origin = *origin;
        frame.s = std::sin(heading);
        frame.c = std::cos(heading);
    }
    if (!point || !frame.set) {
        if (where)
            *where = 0;
        return false;
    }
    FrameCoordinates(frame, point, cross, along);
    return true;
}

// Before the start 1, past the end 2, in the first half -1, the second -2.
short WhereAlong(double along, double length)
{
    if (along < 0.0)
        return 1;
    if (along > length)
        return 2;
    // The bounds belong to the segment: along 0 of length 10 gives -1, while 5 and 10 give -2.
    return along < length / 2.0 ? -1 : -2;
}

} // namespace

bool FPL_IsNull(double value)
{
    // Only large positive values count: NaN and large negative values are not null.
    return value >= kNullTest;
}

bool FPL_PointIsNull(const ENUPoint* p)
{
    return !p || FPL_IsNull(p->north) || FPL_IsNull(p->east);
}

double FPL_FloatToDouble(float value)
{
    return value == kFPLNullFloat ? kFPLNullDouble : static_cast<double>(value);
}

float FPL_DoubleToFloat(double value)
{
    // Both range checks come before the cast because converting an out-of-range double to float is
    // undefined. Large positive values turn into null, large negative ones are clamped, and NaN
    // passes through.
    if (value >= kNullTest)
        return kFPLNullFloat;
    if (value < -static_cast<double>(FLT_MAX))
        return -FLT_MAX;
    return static_cast<float>(value);
}

bool FPL_ValuesNear(double a, double b, double tolerance)
{
    if (FPL_IsNull(a) || FPL_IsNull(b))
        return false;
    // The comparison is strict, so a tolerance of 0 rejects even equal values.
    return std::fabs(a - b) < tolerance;
}

void FPL_SwapDoubles(double* a, double* b)
{
    if (!a || !b)
        return;
    const double t = *a;
    *a = *b;
    *b = t;
}

void FPL_Negate(double* value)
{
    // A null keeps its sign, since its negative would no longer test as null.
    if (value && !FPL_IsNull(*value))
        *value = -*value;
}

LLAPoint FPL_DegreesToRadians(LLAPoint p)
{
    return {p.latitude / kFPLDegreesPerRadian, p.longitude / kFPLDegreesPerRadian, p.altitude};
}

LLAPoint FPL_RadiansToDegrees(LLAPoint p)
{
    return {p.latitude * kFPLDegreesPerRadian, p.longitude * kFPLDegreesPerRadian, p.altitude};
}

double FPL_WrapAngle(double angle, double base)
{
    if (!AngleValid(angle) || !std::isfinite(base))
        return kFPLNullDouble;
    double r = angle - base;
    // Truncation leaves r with its own sign, hence the correction below. With base 0, angle 7
    // gives k = 1 and 0.717; angle -1 gives k = 0 and is lifted to 5.283.
    const double k = std::trunc(r / kFPLTwoPi);
    r -= k * kFPLTwoPi;
    if (r < 0.0)
        r += kFPLTwoPi;
    return r + base;
}

double FPL_NormalizeHeading(double angle)
{
    return FPL_WrapAngle(angle, 0.0);
}

double FPL_NormalizeAngle(double angle)
{
    // The wrap would turn exactly pi into -pi, because the upper bound is excluded.
    if (angle == kFPLPi)
        return kFPLPi;
    return FPL_WrapAngle(angle, -kFPLPi);
}

double FPL_NormalizeLineAngle(double angle)
{
    if (FPL_IsNull(angle) || !std::isfinite(angle))
        return kFPLNullDouble;
    // Folding the magnitude and restoring the sign afterwards keeps the result symmetric: 3.0
    // gives -0.142 and -3.0 gives 0.142.
    const bool negative = angle < 0.0;
    double r = std::fmod(std::fabs(angle), kFPLPi);
    if (r > kFPLHalfPi)
        r -= kFPLPi;
    return negative ? -r : r;
}

double FPL_TurnAngle(double from, double to, bool clockwise)
{
    if (FPL_IsNull(from) || FPL_IsNull(to))
        return kFPLNullDouble;
    // Equal headings give 0, not a full turn. From 6.0 to 0.5 is 0.783 clockwise and 5.5 the other
    // way.
    return clockwise ? FPL_NormalizeHeading(to - from) : FPL_NormalizeHeading(from - to);
}

void FPL_ProjectPoint(const ENUPoint* from, double heading, double distance, ENUPoint* to)
{
    if (!from || !to)
        return;
    // The copy lets from and to be the same point; otherwise the new east would overwrite the
    // input.
    const ENUPoint start = *from;
    to->east = start.east + std::sin(heading) * distance;
    to->north = start.north + std::cos(heading) * distance;
    to->up = start.up;
}

// Signed distance, positive to the right. Beyond an end it is measured to that end and keeps the
// side's sign: heading 0, length 10 and a point at east -3, north 14 give code 2 and -5.
double FPL_DistanceToHeadingSegment(const ENUPoint* origin, double heading, double length, const ENUPoint* point,
                                    short* where)
{
    double cross = 0.0;
    double along = 0.0;
    if (!PointInFrame(t_headingSegmentFrame, origin, heading, point, where, &cross, &along))
        return kFPLNullDouble;
    const short code = WhereAlong(along, length);
    double distance = cross;
    if (code > 0) {
        const double beyond = code == 1 ? along : along - length;
        distance = std::sqrt(beyond * beyond + cross * cross);
        if (cross < 0.0)
            distance = -distance;
    }
    if (where)
        *where = code;
    return distance;
}

ENUPoint FPL_ToSegmentFrame(const ENUPoint* origin, double heading, double length, const ENUPoint* point,
                            short* where)
{
    double cross = 0.0;
    double along = 0.0;
    // Zeros are also the result for a point on the origin; only the code 0 in where tells the two
    // apart.
    if (!PointInFrame(t_toSegmentFrame, origin, heading, point, where, &cross, &along))
        return {0.0, 0.0, 0.0};
    if (where)
        *where = WhereAlong(along, length);
    return {cross, along, 0.0};
}

void FPL_DistanceToSegment(const ENUPoint* a, const ENUPoint* b, const ENUPoint* p, short* where,
                           double* squaredDistance, int* side)
{
    // Without all three points only where is written; squaredDistance and side keep the caller's
    // values.
    if (!a || !b || !p) {
        if (where)
            *where = 0;
        return;
    }
    const double dx = b->east - a->east;
    const double dy = b->north - a->north;
    const double dd = dx * dx + dy * dy;
    // A zero-length segment is measured as its start point.
    const double t = dd > 0.0 ? ((p->east - a->east) * dx + (p->north - a->north) * dy) / dd : 0.0;
    double oe;
    double on;
    short code;
    if (t < 0.0) {
        code = 1;
        oe = p->east - a->east;
        on = p->north - a->north;
    } else if (t > 1.0) {
        code = 2;
        oe = p->east - b->east;
        on = p->north - b->north;
    } else {
        code = t < 0.5 ? -1 : -2;
        // This offset points from p to the foot, opposite to the end cases, which does not matter
        // once it is squared.
        oe = a->east + t * dx - p->east;
        on = a->north + t * dy - p->north;
    }
    if (where)
        *where = code;
    if (squaredDistance)
        *squaredDistance = oe * oe + on * on;
    // The side refers to the endless line through a and b, even when the nearest point is an end.
    if (side)
        *side = SideOf(dx * (p->north - a->north) - dy * (p->east - a->east));
}

// Unlike FPL_DistanceToSegment, the foot may lie beyond the ends; t then only changes the code.
// For a line from (0, 0) to 10 north and a point at east 3, north 14, t is 1.4, the code 2 and the
// distance 3, not 5.
void FPL_DistanceToLine(const ENUPoint* a, const ENUPoint* b, const ENUPoint* p, short* where,
                        double* signedDistance)
{
    if (!a || !b || !p) {
        if (where)
            *where = 0;
        return;
    }
    const double dx = b->east - a->east;
    const double dy = b->north - a->north;
    const double dd = dx * dx + dy * dy;
    const double t = dd > 0.0 ? ((p->east - a->east) * dx + (p->north - a->north) * dy) / dd : 0.0;
    if (where) {
        if (t < 0.5)
            *where = t < 0.0 ? 1 : -1;
        else
            *where = t > 1.0 ? 2 : -2;
    }
    if (signedDistance) {
        const double oe = p->east - (a->east + t * dx);
        const double on = p->north - (a->north + t * dy);
        double d = std::sqrt(oe * oe + on * on);
        if (SideOf(dx * (p->north - a->north) - dy * (p->east - a->east)) < 0)
            d = -d;
        *signedDistance = d;
    }
}

bool FPL_PointsEqual(const ENUPoint* a, const ENUPoint* b)
{
    if (!a || !b)
        return false;
    // Exact comparison in the plane; height is ignored.
    return a->east == b->east && a->north == b->north;
}

bool FPL_PointsWithin(const ENUPoint* a, const ENUPoint* b, double tolerance)
{
    if (!a || !b)
        return false;
    const double de = a->east - b->east;
    const double dn = a->north - b->north;
    const double du = a->up - b->up;
    // Height counts here, and the strict comparison means a tolerance of 0 never matches.
    return de * de + dn * dn + du * du < tolerance * tolerance;
}

bool FPL_PointsNear(const ENUPoint* a, const ENUPoint* b, double tolerance)
{
    // Written as a negation so that NaN takes the default too. If the default is not positive
    // either, the exact comparison below decides.
    if (!(tolerance > 0.0) || tolerance == kFPLNullDouble)
        tolerance = _fpl_Config.DataReductionLimit;
    if (tolerance > 0.0)
        return FPL_PointsWithin(a, b, tolerance);
    return FPL_PointsEqual(a, b);
}

double FPL_Distance3D(const ENUPoint* a, const ENUPoint* b)
{
    const double de = a->east - b->east;
    const double dn = a->north - b->north;
    const double du = a->up - b->up;
    return std::sqrt(de * de + dn * dn + du * du);
}

double FPL_Distance2D(const ENUPoint* a, const ENUPoint* b)
{
    return std::sqrt(FPL_Distance2DSquared(a, b));
}

double FPL_Distance2DSquared(const ENUPoint* a, const ENUPoint* b)
{
    const double de = a->east - b->east;
    const double dn = a->north - b->north;
    return de * de + dn * dn;
}

double FPL_Heading(const ENUPoint* from, const ENUPoint* to)
{
    const double dN = to->north - from->north;
    const double dE = to->east - from->east;
    if (!std::isfinite(dN) || !std::isfinite(dE))
        return kFPLNullDouble;
    if (dN == 0.0 && dE == 0.0)
        return kFPLNullDouble;
    double h;
    // Nearly axis-aligned directions snap to the exact axis, which also keeps a tiny dN out of the
    // division below.
    if (std::fabs(dN) < 1e-9) {
        h = dE > 0.0 ? kFPLHalfPi : 3.0 * kFPLHalfPi;
    } else if (std::fabs(dE) < 1e-9) {
        h = dN > 0.0 ? 0.0 : kFPLPi;
    } else {
        // atan only covers -pi/2 to pi/2, so the sign of dE picks the quadrant. For dE = 1, dN =
        // -1 it gives -0.785, and adding pi makes 2.356, south-east.
        h = std::atan(dE / dN);
        if (h > 0.0) {
            if (dE < 0.0)
                h += kFPLPi;
        } else {
            h += dE < 0.0 ? kFPLTwoPi : kFPLPi;
        }
    }
    if (h < 0.0 || h > kFPLTwoPi) {
        h -= kFPLTwoPi * std::trunc(h / kFPLTwoPi);
        if (h < 0.0)
            h += kFPLTwoPi;
    }
    return h;
}

FPL_Frame FPL_MakeFrame(ENUPoint origin, double angle)
{
    return {origin, angle};
}

ENUPoint FPL_ToFrame(const FPL_Frame& frame, ENUPoint point)
{
    const double dE = point.east - frame.origin.east;
    const double dN = point.north - frame.origin.north;
    const double dU = point.up - frame.origin.up;
    const double c = std::cos(frame.angle);
    const double s = std::sin(frame.angle);
    return {dE * c - dN * s, dE * s + dN * c, dU};
}

// Shared by all threads, unlike the segment frames, and nothing here locks it. Mode 0 at start
// means undefined.
FPL_LineFrameRecord _fpl_LineFrame = {0, {0, 0, 0}, 0.0f, {0, 0, 0}, {0, 0, 0}};

void FPL_SetLineFrameMode(unsigned char mode)
{
    // Only the mode changes: any value but 6 disables the frame, and 6 enables whatever origin and
    // heading are stored.
    if (mode <= 6)
        _fpl_LineFrame.mode = mode;
}

void FPL_DefineLineFrame(const ENUPoint* a, const ENUPoint* b)
{
    if (!a || !b)
        return;
    const double heading = FPL_Heading(a, b);
    if (FPL_IsNull(heading)) {
        // Coincident points give no direction: the frame stays undefined
        // rather than rotating by a meaningless angle.
        _fpl_LineFrame.mode = 0;
        return;
    }
    _fpl_LineFrame.origin = *a;
    // Both conversions widen this same float, so they use the same angle. Rounding can leave the
    // end point with a small non-zero east in the frame.
    _fpl_LineFrame.heading = static_cast<float>(heading);
    _fpl_LineFrame.mode = 6;
    // Origin, heading and mode must be set first, because FPL_ToLineFrame reads them and returns
    // null in any other mode.
    _fpl_LineFrame.endInFrame = FPL_ToLineFrame(*b);
    _fpl_LineFrame.end = *b;
}

ENUPoint FPL_ToLineFrame(ENUPoint local)
{
    if (_fpl_LineFrame.mode != 6)
        return kFPLNullENU;
    return FPL_ToFrame(FPL_MakeFrame(_fpl_LineFrame.origin, static_cast<double>(_fpl_LineFrame.heading)), local);
}

ENUPoint FPL_FromLineFrame(ENUPoint p)
{
    if (_fpl_LineFrame.mode != 6)
        return kFPLNullENU;
    const double theta = static_cast<double>(_fpl_LineFrame.heading);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // The inverse rotation of FPL_ToFrame, then the shift back. With heading pi/2 and the origin
    // at zero, (-3, 4) returns to 4 east, 3 north.
    return {p.east * c + p.north * s + _fpl_LineFrame.origin.east,
            -p.east * s + p.north * c + _fpl_LineFrame.origin.north, p.up + _fpl_LineFrame.origin.up};
}

double FPL_LineFrameCrossTrack(ENUPoint local)
{
    // An undefined frame gives 0, the same as a point on the line.
    if (_fpl_LineFrame.mode != 6)
        return 0.0;
    return FPL_ToLineFrame(local).east;
}

// Takes a point already in the line frame and returns an unsigned distance, or -1 with code 0 when
// the frame is undefined. Alongside the segment height is ignored, but beyond an end the distance
// is three-dimensional.
double FPL_LineFrameSegmentDistance(ENUPoint p, short* code)
{
    short c = 0;
    double result = -1.0;
    if (_fpl_LineFrame.mode == 6) {
        result = std::fabs(p.east);
        c = -1;
        const ENUPoint& e = _fpl_LineFrame.endInFrame;
        if (p.north < 0.0) {
            const ENUPoint zero = {0.0, 0.0, 0.0};
            const double d = FPL_Distance3D(&zero, &p);
            if (d > result) {
                result = d;
                c = 1;
            }
        } else {
            if (p.north > e.north) {
                const double d = FPL_Distance3D(&e, &p);
                if (d > result) {
                    result = d;
                    c = 2;
                }
            }
            // Exactly half way stays -1 here, whereas WhereAlong gives -2.
            if (c == -1 && p.north > e.north / 2.0)
                c = -2;
        }
    }
    if (code)
        *code = c;
    return result;
}
