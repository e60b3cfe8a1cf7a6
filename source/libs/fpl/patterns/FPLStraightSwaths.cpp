/*
 * Builds two-point swaths parallel to the line from A to B and converts between swath numbers and
 * sideways distances. FPL_DefineStraightBaseLine derives the headings and sets the defined flag,
 * which FPL_GenerateStraightSwath requires before it shifts A and B sideways by FPL_SwathOffset
 * and moves the ends by the two line extensions. Those extensions are shared state: the extend and
 * stretch functions set them from the vehicle position, and the base line length includes them.
 * FPL_DetectLineUTurn can take B from a recording and then defines the base line itself.
 */
#include "libs/fpl/patterns/FPLStraightSwaths.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwathStorage.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/swaths/FPLVehicle.h"

#include <algorithm>
#include <cmath>

double _fpl_LineExtensionAhead = 0.0;
double _fpl_LineExtensionBehind = 0.0;

namespace {

bool StraightUnbounded()
{
    const FPL_PatternRow* row = FPL_CurrentPatternRow();
    return row && row->headlands == 0 && row->shape == eShapeStraight;
}

// Along-track position of p on the line from A with the line heading.
double AlongTrack(const ENUPoint& p)
{
    // Headings run clockwise from north, so (sin h, cos h) is the line's unit vector in east and
    // north. The dot product is a signed distance: negative behind A, above the A-B distance
    // beyond B.
    const ENUPoint& a = _fpl_Field.PointA;
    const double h = _fpl_Field.ABHeading;
    return (p.east - a.east) * std::sin(h) + (p.north - a.north) * std::cos(h);
}

// Swaths on one side before the first access path (swath 0 counts on the
// positive side); the period when that comes out 0.
int FirstGroupOnSide(int sign)
{
    const int P = _fpl_Field.AccessPathPeriod;
    const int G = _fpl_AccessPathFirstGroup;
    const int K = _fpl_Field.AccessPathFirstLine;
    // With G = 6 and K = 3 the positive side gets 4 (swaths 0 to 3) and the negative side 3
    // (swaths -1 and -2, since its count starts at 1), which makes the six swaths between the
    // first two paths.
    int F = sign > 0 ? G - K + 1 : K;
    if (F == 0)
        F = P;
    return F;
}

} // namespace

void FPL_ResetLineExtensions()
{
    _fpl_LineExtensionAhead = 0.0;
    _fpl_LineExtensionBehind = 0.0;
}

void FPL_SetLineHeadingAndLength(double heading, double length)
{
    _fpl_Field.ABHeading = 0.0;
    _fpl_Field.ABLength = 100.0;
    _fpl_Field.ABHeading = FPL_WrapAngle(heading);
    // A length of 10 or less keeps the 100 set above.
    if (length > 10.0)
        _fpl_Field.ABLength = length;
}

bool FPL_ExtendLineToVehicle(FPL_VehicleFix* v)
{
    if (!v || !StraightUnbounded())
        return false;
    FPL_UpdateVehicleState(v);
    if (FPL_PointIsNull(&v->local) || FPL_PointIsNull(&_fpl_Field.PointA) || FPL_PointIsNull(&_fpl_Field.PointB))
        return false;
    const double L = FPL_Distance2D(&_fpl_Field.PointA, &_fpl_Field.PointB);
    const double along = AlongTrack(v->local);
    bool changed = false;
    // With A and B 200 m apart, a vehicle 30 m behind A sets the rear extension to 30 and the
    // length to 230; coming back to 10 m behind A changes nothing.
    if (along < 0.0 && -along > _fpl_LineExtensionBehind) {
        _fpl_LineExtensionBehind = -along;
        changed = true;
    } else if (along > L && along - L > _fpl_LineExtensionAhead) {
        _fpl_LineExtensionAhead = along - L;
        changed = true;
    }
    if (changed)
        _fpl_Field.ABLength = _fpl_LineExtensionBehind + L + _fpl_LineExtensionAhead;
    return changed;
}

bool FPL_StretchLineToVehicle(FPL_VehicleFix* v)
{
    if (!v || !StraightUnbounded())
        return false;
    const double keptAhead = _fpl_LineExtensionAhead;
    const double keptBehind = _fpl_LineExtensionBehind;
    FPL_UpdateVehicleState(v);
    if (FPL_IsNull(v->heading) || FPL_IsNull(_fpl_Field.ABHeading) || FPL_PointIsNull(&v->local)
        || FPL_PointIsNull(&_fpl_Field.PointA) || FPL_PointIsNull(&_fpl_Field.PointB))
        return false;
    const double d = FPL_WrapAngle(_fpl_Field.ABHeading - v->heading);
    if (FPL_IsNull(d))
        return false;
    const double rel = FPL_NormalizeAngle(d);
    const double L = FPL_Distance2D(&_fpl_Field.PointA, &_fpl_Field.PointB);
    const double along = AlongTrack(v->local);
    bool changed = false;
    // Less than a quarter turn between the headings counts as driving from A to B and moves the
    // far end; otherwise the rear end moves. At 150 m along a 200 m line the far extension becomes
    // -50, so the line ends short of B.
    if (std::fabs(rel) < kFPLHalfPi) {
        // The moving end must stay in front of the fixed one, or the line would turn inside out.
        if (along > -_fpl_LineExtensionBehind) {
            changed = _fpl_LineExtensionAhead != along - L;
            _fpl_LineExtensionAhead = along - L;
        }
    } else if (along < L + _fpl_LineExtensionAhead) {
        changed = _fpl_LineExtensionBehind != -along;
        _fpl_LineExtensionBehind = -along;
    }
    if (!changed)
        return false;
    const double total = _fpl_LineExtensionBehind + L + _fpl_LineExtensionAhead;
    // A line under 1 m is refused, and both extensions and the length go back to what they were on
    // entry.
    if (total < 1.0) {
        _fpl_LineExtensionAhead = keptAhead;
        _fpl_LineExtensionBehind = keptBehind;
        _fpl_Field.ABLength = keptBehind + L + keptAhead;
        return false;
    }
    _fpl_Field.ABLength = total;
    return true;
}

bool FPL_DefineStraightBaseLine()
{
    const ENUPoint& a = _fpl_Field.PointA;
    const ENUPoint& b = _fpl_Field.PointB;
    if (FPL_PointIsNull(&a) || FPL_PointIsNull(&b))
        return false;
    const double h = FPL_Heading(&a, &b);
    if (FPL_IsNull(h))
        return false;
    _fpl_Field.ABHeading = h;
    _fpl_Field.ABLength = _fpl_LineExtensionBehind + FPL_Distance2D(&a, &b) + _fpl_LineExtensionAhead;
    // A quarter turn clockwise: on a line heading north, positive swath numbers lie to the east.
    _fpl_Field.CrossHeading = FPL_WrapAngle(h + kFPLHalfPi);
    _fpl_Field.PatternDefined = true;
    return true;
}

FPL_Swath* FPL_GenerateStraightSwath(short n)
{
    if (_fpl_Field.Pattern != ePTRN_PARALLEL_AB || FPL_CurrentShape() != eShapeStraight || !_fpl_Field.PatternDefined)
        return nullptr;
    // The table is indexed from 0 with swath 0 in its middle part, so negative numbers are shifted
    // before the range check.
    const int index = n + kFPLMainSwathIndexOfZero;
    if (index < 0 || index > 2048)
        return nullptr;
    if (FPL_PointIsNull(&_fpl_Field.PointA) || FPL_PointIsNull(&_fpl_Field.PointB)
        || FPL_IsNull(_fpl_Field.CrossHeading) || FPL_IsNull(_fpl_Field.ABHeading))
        return nullptr;
    FPL_Swath& s = _fpl_MainSwath[index];
    FPL_AllocMainSwathPoints(static_cast<int16_t>(index), 2 * sizeof(FPL_SwathPoint));
    if (!s.pPoint)
        return nullptr;
    const double off = FPL_SwathOffset(n);
    ENUPoint first;
    ENUPoint second;
    // The offset is negative for negative swath numbers, which projects to the other side of the
    // line. A negative extension below likewise pulls its end inwards.
    FPL_ProjectPoint(&_fpl_Field.PointA, _fpl_Field.CrossHeading, off, &first);
    if (_fpl_LineExtensionBehind != 0.0)
        FPL_ProjectPoint(&first, _fpl_Field.ABHeading + kFPLPi, _fpl_LineExtensionBehind, &first);
    FPL_ProjectPoint(&_fpl_Field.PointB, _fpl_Field.CrossHeading, off, &second);
    if (_fpl_LineExtensionAhead != 0.0)
        FPL_ProjectPoint(&second, _fpl_Field.ABHeading, _fpl_LineExtensionAhead, &second);
    s.pPoint[0] = {first.east, first.north, _fpl_Field.PointA.up, 0.0, 0.0, 0.0};
    s.pPoint[1] = {second.east, second.north, _fpl_Field.PointB.up, 0.0, 0.0, 0.0};
    s.PointCount = 2;
    FPL_UpdateSwathGeometry(&s);
    return &s;
}

// Works on the absolute number and puts the sign back at the end, because the first group may
// differ in size on the two sides. Example for the cases below: W = 10, PW = 2, P = 6, F = 4, so
// base is 37 and span 62.
double FPL_SwathOffset(int n)
{
    const double W = _fpl_Field.SwathWidth;
    const double PW = _fpl_Field.AccessPathWidth;
    const int P = _fpl_Field.AccessPathPeriod;
    const int s = n < 0 ? -1 : 1;
    const int m = n < 0 ? -n : n;
    const int F = FirstGroupOnSide(s);
    const double base = (F - 0.5) * W + PW;
    const double span = P * W + PW;
    double off;
    if (_fpl_AccessPathGuideTo == 0) {
        if (m < F || P <= 0 || PW <= 0.0) {
            // Before the first path, or without paths, the spacing is plain: swath 3 lies at 30
            // and its edge at 35.
            off = m * W;
        } else {
            const int q = (m - F) / P;
            const int r = (m - F) % P;
            // Swath 4 gives 37 + 5 = 42, just past the path from 35 to 37; swath 10 has q = 1 and
            // gives 62 + 37 + 5 = 104.
            off = q * span + base + (r + 0.5) * W;
        }
    } else {
        // Numbers now count access paths, and the offset is a path's centre: 36 for the first and
        // 98 for the second. Number 0 gives the first path too.
        off = base - PW / 2.0;
        if (m > 1)
            off += (m - 1) * span;
    }
    return s * off;
}

int FPL_SwathNumberAtOffset(double d)
{
    const double W = _fpl_Field.SwathWidth;
    if (!(W > 0.0) || FPL_IsNull(d))
        return 0;
    const double PW = _fpl_Field.AccessPathWidth;
    const int P = _fpl_Field.AccessPathPeriod;
    const int s = d < 0.0 ? -1 : 1;
    // Far beyond the table the number is meaningless; keep it in int range.
    const double a = std::min(std::fabs(d), 1e6 * W);
    const int F = FirstGroupOnSide(s);
    int n;
    if (P < 1 || _fpl_Field.Pattern == 1 || _fpl_Field.Pattern == 2) {
        n = static_cast<int>((a + W / 2.0) / W);
    } else {
        const double half = PW / 2.0;
        // Centre of the first access path, 36 in the FPL_SwathOffset example. Path centres divide
        // the groups, so 35.5 still belongs to swath 3 and 36.5 already to swath 4.
        const double basePrime = (F - 0.5) * W + half;
        const double span = P * W + PW;
        if (_fpl_AccessPathGuideTo == 0) {
            if (a < basePrime) {
                n = std::min(static_cast<int>((W / 2.0 + a) / W), F - 1);
            } else {
                const double t = a - basePrime;
                const int k = static_cast<int>(std::floor(t / span));
                const double rem = t - k * span;
                // The clamp gives each half of a path to the swath beside it: at 97.5 the division
                // yields 6, which is held at 5, so the result is swath 9.
                const int j = std::clamp(static_cast<int>((rem - half) / W), 0, P - 1);
                n = P * k + F + j;
            }
        } else {
            n = 1;
            if (a > basePrime + span / 2.0)
                n = static_cast<int>(1.0 + (a - basePrime) / span + 0.5);
        }
    }
    return s * n;
}

// After a U-turn the earlier track lies ahead of the vehicle again, whereas on a straight run it
// stays behind. The scan goes back from the newest point to the first one that lies ahead and is
// not too close.
bool FPL_DetectLineUTurn(bool setB)
{
    const int c = _fpl_Field.RecordedPointCount;
    const ENUPoint* p = _fpl_RecordedPath;
    const double W = _fpl_Field.SwathWidth;
    if (c <= 2 || c > kFPLRecordedPathSize || FPL_Distance2D(&p[0], &p[c - 1]) <= 4.0 * W)
        return false;
    const double h = FPL_Heading(&p[c - 2], &p[c - 1]);
    if (FPL_IsNull(h))
        return false;
    const double r = std::max(3.0, W / 2.0);
    const double nearSq = r * r;
    const double farSq = (2.0 * W) * (2.0 * W);
    int i = c - 3;
    for (; i >= 1; --i) {
        const double g = FPL_Heading(&p[c - 1], &p[i]);
        if (FPL_IsNull(g))
            continue;
        if (std::fabs(FPL_NormalizeAngle(FPL_WrapAngle(g - h))) > kFPLHalfPi)
            continue;
        const double q = FPL_Distance2DSquared(&p[c - 1], &p[i]);
        if (q <= nearSq)
            continue;
        if (q < farSq) {
            i += 2;
        } else {
            const double q1 = FPL_Distance2DSquared(&p[c - 1], &p[i + 1]);
            // The found point is too far off for a neighbouring pass, unless the point recorded
            // just after it lies within the limits; 0 means no turn.
            i = (q1 > nearSq && q1 < farSq) ? i + 2 : 0;
        }
        break;
    }
    if (i <= 0 || i > c)
        return false;
    // i is now a count: a match at index 50 became 52, so p[51] is the last point kept. The
    // recording is cut here even when setB is false or the result below is false.
    _fpl_Field.RecordedPointCount = static_cast<int16_t>(i);
    const bool result = FPL_Distance2DSquared(&p[0], &p[i - 1]) > farSq;
    if (result && setB) {
        // B is marked at the recorded point itself; the point is no live
        // fix, so the vehicle state is left as it is.
        _fpl_Field.PointB = p[i - 1];
        _fpl_Field.NextPointIsB = 0;
        _fpl_Field.ABFlags = static_cast<int16_t>(_fpl_Field.ABFlags | 2);
        FPL_DefineStraightBaseLine();
    }
    return result;
}
