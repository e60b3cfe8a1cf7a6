/*
 * Turns a line of positions into guidance swaths in the library, for the pattern set in the
 * preferences. The points are checked, a pattern code is chosen from their number and the
 * preference, and they are recorded as a path with its A and B, from which the library builds the
 * pattern. A pivot that does not fit falls back to a curve, so the code can change on the way and
 * the library is reset again before building. Messages go out through the context's callback after
 * the scoped library locks are released.
 */
#include "core/Guidance/GuidanceLineSwaths.h"

#include "core/Field/Field.h"
#include "core/Guidance/GenerationMessages.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Guidance/GuidanceServices.h"
#include "core/Guidance/PatternGeometry.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/FPL.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// Passed to the first reset when the line has fewer than two points.
const int kNoPattern = 19;
const double kResampleSpacing = 5.0;
const double kCurveBoxWidths = 10.0;
// Recording a line of more than two points: no thinning tolerance, a
// thinning only after 998 points, 5 m minimum point separation.
const double kLineReductionLimit = 0.0;
const int16_t kLineReductionInterval = 998;
const int16_t kLinePointSeparation = 5;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CGuidanceThread", text);
}

// The fallback stands in while no preferences object exists.
int PreferenceInt(CPreferencesEntry<int> CPreferences::*entry, int fallback)
{
    return g_pPreferences ? static_cast<int>((g_pPreferences->*entry).Get()) : fallback;
}

void Reset(const SGuidanceLineContext& c, int pattern)
{
    if (c.manager)
        c.manager->ResetPattern(pattern);
    else
        CGuidanceManager::ResetLibraryPattern(pattern);
}

void Send(const SGuidanceLineContext& c, const SThreadedMessagePtr& m)
{
    if (c.send)
        c.send(m);
}

void ShowBox(const SGuidanceLineContext& c, const QString& text)
{
    SMessageBoxRequest request(1, text, QString(), QString(), QString(), QString(), 0, -1);
    request.SetID(eBoxGenerationWait);
    Send(c, std::make_shared<SMessageBoxDataMessage>(request));
}

// The pivot did not fit a circle: from now on a curve pattern.
void FallBackToCurve(const SGuidanceLineContext& c, int& k, int& p)
{
    // Both k and p are references: the caller's later tests on p must see the curve pattern too.
    // The preference is stored before the two messages announce it.
    CProgramLog::Log(eLogDebug, "Changing possible Pivot pattern swath to Curve swath.");
    k = ePTRN_EQUIDISTANT_CURVES;
    p = 1;
    if (g_pPreferences)
        g_pPreferences->m_pattern.Set(1);
    Send(c, std::make_shared<SThreadedMessage>(kSettingChangeMessage, eSettingGuidancePattern));
    Send(c, std::make_shared<SThreadedMessage>(kOperationEventMessage, eOpPatternCurves));
}

// Gives the reason as text, or null when the line is accepted; an empty line is accepted. The
// finite test is needed because a NaN compares false with both limits and would pass them.
const char* Refusal(const C2DPositionVector& points)
{
    if (points.size() > static_cast<size_t>(kFPLRecordedPathSize))
        return "more points than a recording holds";
    for (const C2DPosition& p : points) {
        const double lon = p.GetX(), lat = p.GetY();
        if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0)
            return "a point that is no position";
    }
    return nullptr;
}

FPL_VehicleFix StateAt(const C2DPosition& p, double altitude)
{
    FPL_VehicleFix s;
    // Positions carry longitude in X and latitude in Y, while the library takes latitude first.
    s.position = {p.GetY(), p.GetX(), altitude};
    s.heading = 0.0;
    s.speed = 0.0;
    s.local = kFPLNullENU;
    s._enu_Nature = eDirectPos;
    return s;
}

} // namespace

// Returns -1 for a refused line, which leaves the library untouched; otherwise the pattern code,
// even when the library could build nothing from it.
int GenerateGuidanceLineSwaths(const C2DPositionVector& points, const SGuidanceLineContext& c)
{
    if (const char* why = Refusal(points)) {
        CProgramLog::Log(eLogWarning, "Guidance line of %d points refused: %s", static_cast<int>(points.size()), why);
        return -1;
    }
    // From here n counts the points to record as the path, not the size of the line; the headland
    // and FreeForm cases lower it.
    int n = static_cast<int>(points.size());
    int p = PreferenceInt(&CPreferences::m_pattern, 0);
    int k = n < 2 ? kNoPattern : ePTRN_PARALLEL_AB;
    Reset(c, k);

    if (n > 2) {
        k = ePTRN_EQUIDISTANT_CURVES;
        {
            // The line's points are taken as they are: no thinning while
            // they are recorded (the pattern reset below sets it back).
            FPL_ScopedLock lock;
            FPL_SetDataReduction(kLineReductionLimit, kLineReductionInterval, kLinePointSeparation);
        }
        if (p == 2) {
            short judged = 0;
            {
                // The conversion to local coordinates is done before the lock is taken, which
                // keeps the hold short.
                std::vector<ENUPoint> local;
                local.reserve(points.size());
                for (const C2DPosition& q : points) {
                    CPosition position;
                    position.SetLLA(q.GetY(), q.GetX(), 0.0, true);
                    local.push_back(position.GetENU());
                }
                FPL_ScopedLock lock;
                judged = PivotPathTest(local.data(), static_cast<int>(local.size()), FPL_GetSwathWidth() / 2.0);
            }
            // A result below 1 means no pivot. The fallback sends messages, so it runs after the
            // lock's block has ended.
            if (judged < 1)
                FallBackToCurve(c, k, p);
            else
                k = ePTRN_PIVOT_ACB_AUTO;
        }
    }
    // The last two points are the A-B line, the ones before them the headland path. Of 6 points, n
    // becomes 4: points 0 to 3 are recorded, and 4 and 5 become A and B below.
    if (p == 3 && n > 4) {
        k = ePTRN_HEADLAND_AB_AUTO;
        n -= 2;
        {
            FPL_ScopedLock lock;
            FPL_ClearHeadlandSwaths();
        }
        if (PreferenceInt(&CPreferences::m_headlands, 1) > 1)
            ShowBox(c, Tr("Generating Headland swaths..."));
    }
    // With n at zero none of the points is recorded and neither A nor B is set.
    if (p == 4 && n != 0) {
        k = ePTRN_FREEFORM;
        n = 0;
    }
    static const int kExpected[] = {ePTRN_PARALLEL_AB, ePTRN_EQUIDISTANT_CURVES, ePTRN_PIVOT_ACB_AUTO,
                                    ePTRN_HEADLAND_AB_AUTO, ePTRN_FREEFORM};
    static const char* const kChecks[] = {
        "newSwathsFPLPattern == ePTRN_PARALLEL_AB", "newSwathsFPLPattern == ePTRN_EQUIDISTANT_CURVES",
        "newSwathsFPLPattern == ePTRN_PIVOT_ACB_AUTO", "newSwathsFPLPattern == ePTRN_HEADLAND_AB_AUTO",
        "newSwathsFPLPattern == ePTRN_FREEFORM"};
    // A preference outside 0 to 4 is checked as if it were 0.
    const int check = p >= 0 && p < 5 ? p : 0;
    if (k != kExpected[check])
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", kChecks[check]);

    double altitude = 0.0;
    CField* field = GuidanceServices::Field();
    CPosition origin;
    // Without a field or an origin the altitude stays 0.
    if (field && field->GetFieldOrigin(origin))
        altitude = origin.GetLLA().altitude;
    bool pivotFailed = false;
    {
        // Clearing, recording and setting A and B share one hold of the lock, so no other holder
        // finds a half-recorded path.
        FPL_ScopedLock lock;
        FPL_ClearRecordedPath();
        _fpl_RecordReductionCounter = 0;
        FPL_ClearMainSwaths();
        FPL_ClearHeadlandSwaths();
        FPL_ClearBoundary();
        for (int i = 0; i < n; ++i) {
            FPL_VehicleFix state = StateAt(points[static_cast<size_t>(i)], altitude);
            // The index serves as the time, so the points carry rising times 0, 1, 2 and so on.
            FPL_SetTimeOfDay(static_cast<float>(i));
            FPL_RecordPathPoint(&state);
            if (i == 0) {
                FPL_VehicleFix a = StateAt(points[0], altitude);
                FPL_SetPointA(&a);
            }
        }
        if (n > 0) {
            FPL_VehicleFix b = StateAt(points[static_cast<size_t>(n - 1)], altitude);
            FPL_SetPointB(&b);
        }
        // Replaces the A and B just taken from the ends of the headland path. As n was lowered by
        // two, n and n + 1 index the line's last two points.
        if (k == ePTRN_HEADLAND_AB_AUTO) {
            FPL_VehicleFix a = StateAt(points[static_cast<size_t>(n)], altitude);
            FPL_VehicleFix b = StateAt(points[static_cast<size_t>(n + 1)], altitude);
            FPL_SetPointA(&a);
            FPL_SetPointB(&b);
        }
        if (k == ePTRN_PIVOT_ACB_AUTO) {
            FPL_CopyPointAToB();
            // A failure is only noted here, because the fallback sends messages and must wait
            // until the lock is released. The recorded points stay and serve the curve.
            pivotFailed = !FPL_FitPivotCircle();
        }
    }
    if (pivotFailed)
        FallBackToCurve(c, k, p);
    // The code may differ from the one first reset, for example after a fallback from pivot to
    // curve.
    Reset(c, k);
    if (n > 2) {
        // The reset has put the pattern's thinning back (0.1 m); building
        // the pattern would thin the points recorded since the last
        // thinning with it, and a curve line's last stretch would come out
        // in chords 6 cm off the line (every third point of a line given
        // every 2 m on a curve of 80 m). The line's points stay as given.
        FPL_ScopedLock lock;
        _fpl_RecordReductionCounter = 0;
    }

    // On failure the recorded path, main swaths and boundary are emptied, and no swaths-changed
    // event is sent although the code is returned.
    if (!FPL_MakePattern()) {
        FPL_ScopedLock lock;
        FPL_ClearRecordedPath();
        FPL_ClearMainSwaths();
        FPL_ClearBoundary();
        CProgramLog::Log(eLogDetail, "Guidance line of %d points gave no pattern", static_cast<int>(points.size()));
        return k;
    }
    bool curveBox = false;
    {
        FPL_ScopedLock lock;
        // The current id and record must not go on referring to a swath that is resampled or
        // emptied below.
        FPL_SetCurrentSwathId({0, 0});
        FPL_SetCurrentSwathRecord(nullptr);
        const double w = FPL_GetSwathWidth();
        if (k == ePTRN_HEADLAND_AB_AUTO) {
            if (_fpl_HeadlandSwath[0].pPoint)
                FPL_ResampleSwath(&_fpl_HeadlandSwath[0], kResampleSpacing, 0);
            if (_fpl_HeadlandSwath[1].pPoint)
                CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "_fpl_HeadlandSwath[1].pPoint == __null");
        } else if (k == ePTRN_PIVOT_ACB_AUTO) {
            // The given radius replaces the fitted one only above one swath width: with a width of
            // 12 m, 12 is ignored and 12.5 is taken. The main swaths are then cleared, as they
            // were built before the change.
            if (c.pivotRadius < 1e37 && c.pivotRadius > w) {
                FPL_SetPivotRadius(c.pivotRadius);
                FPL_ClearMainSwaths();
            }
            CPosition centre;
            centre.SetENU(FPL_GetPivotCentre());
            centre.SetLLAHeld(true);
            CProgramLog::Log(eLogDetail, "Pivot center: %s", centre.ToLLAString().c_str());
        } else if (k == ePTRN_EQUIDISTANT_CURVES) {
            FPL_Swath& base = _fpl_MainSwath[kFPLMainSwathIndexOfZero];
            if (base.pPoint) {
                // To the tolerance the swaths are built to from it: at 5 m
                // alone a chord cuts 4 cm off a curve of 80 m.
                FPL_ScopedSwathChordTolerance tolerance(kFPLCurveChordTolerance);
                FPL_ResampleSwath(&base, kResampleSpacing, 0);
            }
            // Only the base swath is kept; the others were built before it was resampled.
            for (int i = 0; i < kFPLMainSwathsInUse; ++i)
                if (i != kFPLMainSwathIndexOfZero)
                    FPL_EmptySwath(&_fpl_MainSwath[i]);
            const ENUPoint v = c.implementPosition;
            if (c.goodVehicleFix && LocalPointUsable(v) && std::fabs(v.east) < 99999.0 && base.pPoint &&
                base.PointCount >= 2) {
                // The distance is measured to the straight line between the ends of the base, not
                // to the curve. The chord borrows the local array, so it must not be freed or
                // outlive this block. With a 12 m width the box appears beyond 120 m.
                FPL_Swath chord = kFPLEmptySwath;
                FPL_SwathPoint ends[2] = {base.pPoint[0], base.pPoint[base.PointCount - 1]};
                chord.PointCount = 2;
                chord.pPoint = ends;
                const double d = DistanceToSwath(&chord, v);
                curveBox = d < 1e37 && d > kCurveBoxWidths * w;
            }
        }
    }
    if (curveBox)
        ShowBox(c, Tr("Generating Curve guidance swaths..."));
    // Sent last, with the lock released, so that receivers find the finished swaths.
    Send(c, std::make_shared<SThreadedMessage>(kOperationEventMessage, eOpSwathsChanged));
    return k;
}
