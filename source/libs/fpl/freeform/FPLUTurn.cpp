#include "libs/fpl/freeform/FPLUTurn.h"

#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "libs/fpl/base/FPLState.h"

#include <atomic>
#include <cmath>

namespace {

// Set from the settings (GUI thread), read by the recording step.
std::atomic<bool> _fpl_AutoDetectUTurn{true};

constexpr double kReversal = 170.0 / kFPLDegreesPerRadian;
constexpr double kStraight = 5.0 / kFPLDegreesPerRadian;
constexpr double kMinimumReversalDistance = 3.0;

// Heading of the segment from a to b; the comparisons below treat an
// undefined heading (coinciding points) as no evidence either way.
double SegmentHeading(const ENUPoint& a, const ENUPoint& b)
{
    return FPL_Heading(&a, &b);
}

// |difference| of two headings folded into [-pi, pi]; null when either is.
double AbsDifference(double h1, double h2)
{
    if (FPL_IsNull(h1) || FPL_IsNull(h2))
        return kFPLNullDouble;
    return std::fabs(FPL_NormalizeAngle(h1 - h2));
}

} // namespace

void FPL_EnableAutoDetectUTurn()
{
    _fpl_AutoDetectUTurn.store(true);
}

void FPL_DisableAutoDetectUTurn()
{
    _fpl_AutoDetectUTurn.store(false);
}

bool FPL_AutoDetectUTurnEnabled()
{
    return _fpl_AutoDetectUTurn.load();
}

bool FPL_DetectUTurn()
{
    const int n = _fpl_Field.RecordedPointCount;
    const double W = _fpl_Field.SwathWidth;
    const double T = _fpl_Field.SmoothedTurnRadius;
    if (n < 3 || n > kFPLRecordedPathSize)
        return false;
    if (!(_fpl_Field.RecordedLength > kFPLPi * W / 2.0))
        return false;
    const ENUPoint* p = _fpl_RecordedPath;
    const double rmin = std::fmax(W / 2.0, kMinimumReversalDistance);
    const double dmax = std::fmax(2.0 * W, 2.5 * T);
    const double hEnd = SegmentHeading(p[n - 2], p[n - 1]);
    if (FPL_IsNull(hEnd))
        return false;

    // The turn: the latest earlier segment that runs against the current
    // heading, at a turn-sized distance from the current point (nearer is a
    // spin on the spot, farther an earlier pass).
    int t = -1;
    for (int i = n - 3; i >= 1; --i) {
        const double diff = AbsDifference(hEnd, SegmentHeading(p[i - 1], p[i]));
        if (FPL_IsNull(diff) || !(diff > kReversal))
            continue;
        const double d2 = FPL_Distance2DSquared(&p[n - 1], &p[i]);
        if (d2 > rmin * rmin && d2 < dmax * dmax) {
            t = i;
            break;
        }
    }
    if (t < 0)
        return false;

    // Back to the pass: the last point that still lies behind the vehicle
    // in its new direction of travel.
    int i = t;
    for (; i > 0; --i) {
        const double a = AbsDifference(SegmentHeading(p[n - 1], p[i]), hEnd);
        if (!FPL_IsNull(a) && a <= kFPLHalfPi) {
            ++i;
            break;
        }
    }

    // From there back to where the path ran straight.
    if (i > 0) {
        while (i > 2) {
            double turning = 0.0;
            bool known = true;
            for (int k = 0; k <= 2; ++k) {
                const double fwd = SegmentHeading(p[i - k + 1], p[i - k]);
                const double back = SegmentHeading(p[i - k], p[i - k - 1]);
                if (FPL_IsNull(fwd) || FPL_IsNull(back)) {
                    known = false;
                    break;
                }
                turning += FPL_NormalizeAngle(fwd - back);
            }
            if (known && std::fabs(turning) < kStraight)
                break;
            --i;
        }
    }

    // The straight-stretch point is used when it lies clear of the current
    // point and not far beyond the turn; otherwise the turn point is. A cut
    // that would leave less than a segment keeps the turn point too, so a
    // pass is never thrown away whole.
    int cut = t;
    if (i >= 2 && i <= t + 1) {
        const double d2 = FPL_Distance2DSquared(&p[n - 1], &p[i]);
        const double far = 2.5 * dmax;
        if (d2 > rmin * rmin && d2 < far * far)
            cut = i;
    }
    _fpl_Field.RecordedPointCount = static_cast<int16_t>(cut);
    // The recorded length and the thinning's place follow the shorter
    // recording, so the closed pass reports its own length.
    double length = 0.0;
    for (int k = 1; k < cut; ++k)
        length += FPL_Distance2D(&p[k - 1], &p[k]);
    _fpl_Field.RecordedLength = length;
    if (_fpl_RecordAnchor > cut)
        _fpl_RecordAnchor = static_cast<int16_t>(cut);
    return true;
}
