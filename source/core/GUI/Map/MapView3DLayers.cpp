// The layers of the perspective view: prescription zones, features, the
// grid, coverage, the levelling survey, the recorded path, boundaries, swaths with their labels,
// the vehicle arrow and the screen markers.
#include "core/GUI/Map/MapView3D.h"

#include "core/Field/Field.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapTransform.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/Implement.h"
#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/patterns/FPLContour.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "utilities/Geometry.h"
#include "utilities/ProgramLog.h"

#include <QMutex>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Rings are drawn as twenty-sided polygons, one corner every 18 degrees.
const int kRingPoints = 20;
const int kPolygonsPerPause = 250;
const qint64 kDrawingBetweenPausesMs = 10;
// Read as a 32-bit mask this is four bits set, four clear, repeated; kSolid has every bit set. A
// layer that sets the dashed pattern puts kSolid back before it returns, because the canvas keeps
// the pattern for whatever is drawn next.
const std::int32_t kDashed = static_cast<std::int32_t>(0xF0F0F0F0u);
const std::int32_t kSolid = -1;
const int kFreeFormPattern = 8;
const int kPivotPattern = 6;
// Coordinates at or beyond this size, in either direction, count as not set. The value still fits
// an int, so a number that passes the test can be converted to whole metres and moved by a few
// hundred without overflow.
const double kUnsetLimit = 1e9;
const float kExtension = 1000.0f;

// Drops the fraction but keeps the result within plus or minus kScreenLimit. The tests come before
// the cast because converting a NaN or an out-of-range float to int is undefined in C++, and
// points near the camera plane can project to huge values.
int Trunc(float v)
{
    // A NaN is the one value that differs from itself; it becomes 0.
    if (!(v == v))
        return 0;
    if (v >= static_cast<float>(CMapTransform::kScreenLimit))
        return CMapTransform::kScreenLimit;
    if (v <= -static_cast<float>(CMapTransform::kScreenLimit))
        return -CMapTransform::kScreenLimit;
    return static_cast<int>(v);
}

int Round(float v)
{
    return CMapTransform::RoundToPixel(v);
}

// Whole metres, cut towards zero: 1234.7 gives 1234 and -3.7 gives -3. A NaN or an unset position
// gives 0, so windows built from it lie around the origin instead of overflowing.
int TruncMetres(double v)
{
    if (!(v == v) || v >= kUnsetLimit || v <= -kUnsetLimit)
        return 0;
    return static_cast<int>(v);
}

float Sine(int i)
{
    return static_cast<float>(std::sin(2.0 * M_PI * i / kRingPoints));
}

// The rings take Sine for the east offset and Cosine for the north one, so point 0 lies north,
// point 5 east, and the points run clockwise seen from above. DrawAlarmRings relies on that
// direction for its fill.
float Cosine(int i)
{
    return static_cast<float>(std::cos(2.0 * M_PI * i / kRingPoints));
}

// A single point has no segment to draw, so it counts as nothing. The null tests come first, which
// lets callers pass a library record straight in.
bool HasPoints(const FPL_Swath* swath)
{
    return swath && swath->pPoint && swath->PointCount > 1;
}

} // namespace

void CMapView3D::DrawPrescriptions(const SViewState& state, const SPose& pose)
{
    if (!state.field)
        return;
    const CPrescriptionStore* store = state.field->GetPrescriptionStore();
    if (!store)
        return;
    // The culling window is a 400 m square with the vehicle in the middle: at east 1234.7 it runs
    // from 1034 to 1434. It is worked out once per frame, not per zone.
    const int minEast = TruncMetres(pose.vehicle.east) - 200;
    const int minNorth = TruncMetres(pose.vehicle.north) - 200;
    const bool culled = (state.options & eCulled) != 0;
    const int channel = PrescriptionChannel(state);
    if (channel < 0)
        return;
    // GetPolygon hands out shared copies, so a store reloaded meanwhile
    // never frees a zone under this frame.
    const int count = store->GetCount();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<const SPrescriptionTraits> zone = store->GetPolygon(i);
        if (!zone || !zone->m_pPoints)
            continue;
        const float rate = zone->Rate(channel);
        // Rates of exactly 0 and -1 leave the zone unpainted, so the ground shows through instead
        // of the colour at the bottom of the scale.
        if (rate == 0.0f || rate == -1.0f)
            continue;
        if (culled && !zone->Overlaps(minEast, minNorth, minEast + 400, minNorth + 400))
            continue;
        m_canvas->SetColour(RateColourIn(rate, state.rateMinimum, state.rateMaximum));
        const ENUPointVector& outline = *zone->m_pPoints;
        DrawPolygon3D(outline.data(), static_cast<int>(outline.size()));
    }
}

void CMapView3D::DrawAreaFeatures()
{
    // The area, line and point layers all use m_features as their working list, so nothing in it
    // may be relied on once another of them has run.
    CopyFeatures(EFeatureKind::eArea, m_features);
    for (const SMapFeature& feature : m_features) {
        m_canvas->SetColour(feature.colour);
        DrawPolygon3D(feature.points.data(), static_cast<int>(feature.points.size()));
    }
}

// The survey of the field's levelling site on the ground: the outline in
// red (its first point a disc), section lines in white, survey points as
// black dots and each benchmark as an orange disc with a flag. Heights are
// not drawn.
void CMapView3D::DrawLevellingSite(const SViewState& state)
{
    const std::shared_ptr<CGradeonSystem> site = state.field ? state.field->ShareGradeonSystem() : nullptr;
    if (!site || !site->HasOrigin())
        return;
    const std::shared_ptr<const SSurveySnapshot> survey = site->GetSurveySnapshot();
    if (!survey)
        return;
    // Site coordinates are turned into map positions by adding them to the mapped site origin, x
    // to the east and y to the north, with no rotation. Only the origin goes through the full
    // conversion, once per frame.
    const ENUPoint origin = site->SiteToPosition(CPoint3D(0.0, 0.0, 0.0)).GetENU();
    const auto east = [&origin](double x) { return static_cast<float>(origin.east + x); };
    const auto north = [&origin](double y) { return static_cast<float>(origin.north + y); };

    m_canvas->SetLineWidth(2);
    bool outline = false;
    // These point into the survey's own point list. They stay valid through the closing edge at
    // the end because the shared snapshot is held for the whole method.
    const SSurveySnapshot::SPoint* first = nullptr;
    const SSurveySnapshot::SPoint* previous = nullptr;
    const SSurveySnapshot::SPoint* section = nullptr;
    int sectionNumber = -1;
    SProjected p;
    for (const SSurveySnapshot::SPoint& point : survey->m_points) {
        switch (point.kind) {
        case eBOUNDARY:
            m_canvas->SetColour(qRgb(255, 0, 0));
            // Boundary points are joined in list order even when points of other kinds stand
            // between them, since previous moves on boundary points alone. The first one has
            // nothing to join to and gets the disc instead.
            if (outline) {
                DrawLine3D(east(previous->x), north(previous->y), 0.0f, east(point.x), north(point.y), 0.0f);
            } else {
                outline = true;
                first = &point;
                if (Project(east(point.x), north(point.y), 0.0f, p) && p.depth <= 1.0f)
                    m_canvas->FillCircle(Round(p.x), Round(p.y), 4);
            }
            previous = &point;
            break;
        case eSECTION:
            // A line joins two section points only when they carry the same number. Points
            // numbered 1, 1, 2, 2 give two separate lines, with none from the second point to the
            // third.
            if (section && point.number == sectionNumber) {
                m_canvas->SetColour(qRgb(255, 255, 255));
                DrawLine3D(east(section->x), north(section->y), 0.0f, east(point.x), north(point.y), 0.0f);
            } else {
                sectionNumber = point.number;
            }
            section = &point;
            break;
        case eSURVEY:
            if (Project(east(point.x), north(point.y), 0.0f, p) && p.depth <= 1.0f) {
                m_canvas->SetColourIndex(0);
                m_canvas->FillCircle(Round(p.x), Round(p.y), 3);
            }
            break;
        default:
            break;
        }
    }
    m_canvas->SetLineWidth(1);
    for (int index : survey->m_benchmarks) {
        // The benchmarks are indices into the point list; one outside it is skipped rather than
        // read.
        if (index < 0 || index >= static_cast<int>(survey->m_points.size()))
            continue;
        const SSurveySnapshot::SPoint& benchmark = survey->m_points[static_cast<size_t>(index)];
        // Set again for each benchmark, because DrawFlag takes the current colour for its cloth
        // and leaves the canvas on palette index 0.
        m_canvas->SetColour(qRgb(255, 128, 0));
        FillDisc3D(east(benchmark.x), north(benchmark.y), 2.0f);
        DrawFlag(east(benchmark.x), north(benchmark.y));
    }
    // The outline can be closed only after the loop, when its last point is known. With a single
    // boundary point, first and previous are the same and the edge has no length.
    if (outline) {
        // The closing edge is drawn at the thin width.
        m_canvas->SetColour(qRgb(255, 0, 0));
        DrawLine3D(east(previous->x), north(previous->y), 0.0f, east(first->x), north(first->y), 0.0f);
    }
    m_canvas->SetLineWidth(1);
}

// The newest hundred logged positions that lie in front of the camera, each
// a diamond a metre across on the ground. Points behind the camera do not
// count towards the hundred, so the walk takes further batches as needed.
void CMapView3D::DrawTrackPoints()
{
    m_canvas->SetColour(qRgb(0, 0, 255));
    // The count is kept in a member, so it can still be read after the frame; the reference only
    // shortens the name here.
    int& drawn = m_trackPointsDrawn;
    drawn = 0;
    int walked = 0;
    while (drawn < kTrackPointsDrawn) {
        // Each call continues from the place the previous one returned, so no batch repeats points
        // already looked at. A negative return or an empty batch ends the walk, even when fewer
        // than the wanted number have been drawn.
        walked = CopyNewestTrackPoints(m_trackPoints, kTrackPointsDrawn, walked);
        if (walked < 0 || m_trackPoints.empty())
            return;
        for (const ENUPoint& point : m_trackPoints) {
            const float e = static_cast<float>(point.east);
            const float n = static_cast<float>(point.north);
            const float corners[4][2] = {{e + 0.5f, n}, {e, n + 0.5f}, {e - 0.5f, n}, {e, n - 0.5f}};
            SProjected p[4];
            // A diamond is drawn whole or not at all. One corner that fails to project, or has a
            // depth above 1, drops the point before any of its lines reaches the canvas, and it is
            // not counted.
            bool inFront = true;
            for (int k = 0; k < 4 && inFront; ++k)
                inFront = Project(corners[k][0], corners[k][1], 0.0f, p[k]) && p[k].depth <= 1.0f;
            if (!inFront)
                continue;
            for (int k = 0; k < 4; ++k) {
                const SProjected& a = p[k];
                // The remainder joins the last corner back to the first, which closes the diamond.
                const SProjected& b = p[(k + 1) % 4];
                m_canvas->DrawLine(Trunc(a.x), Trunc(a.y), Trunc(b.x), Trunc(b.y));
            }
            if (++drawn == kTrackPointsDrawn)
                return;
        }
    }
}

void CMapView3D::DrawLineFeatures()
{
    CopyFeatures(EFeatureKind::eLine, m_features);
    for (const SMapFeature& feature : m_features) {
        m_canvas->SetColour(feature.colour);
        // Starting at the second point means that a feature with no points or just one draws
        // nothing, without a separate test.
        for (size_t k = 1; k < feature.points.size(); ++k) {
            const ENUPoint& a = feature.points[k - 1];
            const ENUPoint& b = feature.points[k];
            DrawLine3D(static_cast<float>(a.east), static_cast<float>(a.north), 0.0f, static_cast<float>(b.east),
                       static_cast<float>(b.north), 0.0f);
        }
    }
}

void CMapView3D::DrawPointFeatures()
{
    CopyFeatures(EFeatureKind::ePoint, m_features);
    for (const SMapFeature& feature : m_features) {
        if (!feature.visible || feature.points.empty())
            continue;
        m_canvas->SetColour(feature.colour);
        const float x = static_cast<float>(feature.points[0].east);
        const float y = static_cast<float>(feature.points[0].north);
        if (feature.name == QLatin1String("FuzzyDice"))
            DrawDice(x, y);
        else
            DrawAlarmRings(x, y, static_cast<float>(feature.warningRadius), static_cast<float>(feature.alarmRadius));
    }
    // Flags get a pass of their own after all rings and dice, so a filled alarm disc of one
    // feature cannot cover the flag of another. The colour has to be set again, as the first pass
    // and each flag change it.
    for (const SMapFeature& feature : m_features) {
        if (!feature.visible || feature.points.empty())
            continue;
        m_canvas->SetColour(feature.colour);
        DrawFlag(static_cast<float>(feature.points[0].east), static_cast<float>(feature.points[0].north));
    }
}

// Draws an orange outline at the warning radius and a filled red disc at the alarm radius. Warning
// 30 and alarm 10 give both; with both at 10 the outline is left out, since it would coincide with
// the disc's edge. An alarm radius of 0 draws no disc.
void CMapView3D::DrawAlarmRings(float x, float y, float warning, float alarm)
{
    m_xs.resize(kRingPoints);
    m_ys.resize(kRingPoints);
    // Projects one ring into m_xs and m_ys, which both rings share, so each must be drawn before
    // the next is computed. If any point cannot be shown the ring is given up, and the caller then
    // returns: a warning ring that fails also drops the alarm disc.
    auto ring = [&](float r) {
        for (int i = 0; i < kRingPoints; ++i) {
            SProjected p;
            if (!Project(x + r * Sine(i), y + r * Cosine(i), 0.0f, p) || p.depth > 1.0f)
                return false;
            m_xs[i] = Round(p.x);
            m_ys[i] = Round(p.y);
        }
        return true;
    };
    if (warning > alarm) {
        if (!ring(warning))
            return;
        m_canvas->SetColour(qRgb(255, 128, 0));
        m_canvas->DrawPolygon(kRingPoints, m_xs.data(), m_ys.data());
    }
    if (alarm > 0.0f) {
        if (!ring(alarm))
            return;
        m_canvas->SetColour(qRgb(255, 0, 0));
        // The ring runs clockwise on the screen, the winding the convex
        // fill rejects: the fill is chosen by the winding.
        FillScreenPolygon(kRingPoints, true);
    }
}

void CMapView3D::DrawDice(float x, float y)
{
    m_canvas->SetColour(qRgb(255, 102, 255));
    SProjected p;
    if (!Project(x, y, 0.0f, p) || p.depth > 1.0f)
        return;
    // From here on the sizes are in pixels, so the dice look equally large at any distance; only
    // their place follows the ground.
    const int sx = Trunc(p.x);
    const int sy = Trunc(p.y);
    const int dx[4] = {-16, 16, 16, -16};
    const int dy[4] = {0, 0, -32, -32};
    // The two faces are 32 pixels wide and centred 18 to each side, which leaves a gap of 4
    // between them. Their corners run anticlockwise on the screen, the opposite of the winding
    // that the convex fill rejects.
    for (int centre : {sx - 18, sx + 18}) {
        int xs[4];
        int ys[4];
        for (int k = 0; k < 4; ++k) {
            xs[k] = centre + dx[k];
            ys[k] = sy + dy[k];
        }
        m_canvas->FillConvexPolygon(4, xs, ys);
    }
    m_canvas->SetColourIndex(0);
    // Offsets from the projected point, not from the centre of a die: the first three fall on the
    // left face, the other four on the right.
    const int pips[7][2] = {{-26, -24}, {-18, -16}, {-10, -8}, {10, -8}, {10, -24}, {26, -8}, {26, -24}};
    for (const auto& pip : pips)
        m_canvas->FillCircle(sx + pip[0], sy + pip[1], 4);
}

// A pole 14 m high with a three-cornered cloth between 10 m and 14 m. The cloth takes the colour
// the caller has set, and the canvas is left on palette index 0, so callers drawing several flags
// must set the colour for each.
void CMapView3D::DrawFlag(float x, float y)
{
    SProjected p0;
    SProjected p10;
    SProjected p12;
    SProjected p14;
    if (!Project(x, y, 0.0f, p0) || !Project(x, y, 10.0f, p10) || !Project(x, y, 12.0f, p12) ||
        !Project(x, y, 14.0f, p14))
        return;
    // Testing that both depths are below 1, and negating the result, also turns away a NaN, which
    // a test for depths of 1 or more would let through.
    if (!(p0.depth < 1.0f && p14.depth < 1.0f))
        return;
    // The tip is moved to the right on the screen by half the pole's height in pixels: a pole 140
    // pixels tall gets a tip 70 pixels out. The flag therefore shrinks with distance, yet faces
    // the viewer from every direction.
    const float d = p0.y - p14.y;
    int xs[3] = {Round(p10.x), Round(p12.x + d / 2.0f), Round(p14.x)};
    int ys[3] = {Round(p10.y), Round(p12.y), Round(p14.y)};
    m_canvas->FillConvexPolygon(3, xs, ys);
    m_canvas->SetColourIndex(0);
    m_canvas->DrawLine(Round(p0.x), Round(p0.y), Round(p14.x), Round(p14.y));
    m_canvas->DrawPolygon(3, xs, ys);
}

void CMapView3D::DrawGrid(const SPose& pose)
{
    // The grid follows the first chain position, or the vehicle when that position is unset. A NaN
    // fails both comparisons and also falls back to the vehicle.
    const ENUPoint& followed = (pose.chain[0].east > -kUnsetLimit && pose.chain[0].east < kUnsetLimit)
                                   ? pose.chain[0]
                                   : pose.vehicle;
    // Rounding the centre to tens keeps the lines still on the ground while the machine moves: for
    // 1237 the centre is 1230, and it next changes at 1240. Without it the whole grid would slide
    // along with the vehicle.
    const int cx = (TruncMetres(followed.east) / 10) * 10;
    const int cy = (TruncMetres(followed.north) / 10) * 10;
    m_canvas->SetColour(qRgb(102, 153, 0));
    // 41 lines, 10 m apart. For a centre of 1230 they stand at 1029, 1039 and so on up to 1429; a
    // centre of 1240 gives the same set shifted by one line, so those in common do not move.
    for (int i = -201; i <= 199; i += 10)
        DrawLine3D(static_cast<float>(cx + i), static_cast<float>(cy - 199), 0.0f, static_cast<float>(cx + i),
                   static_cast<float>(cy + 199), 0.0f);
    for (int i = -201; i <= 199; i += 10)
        DrawLine3D(static_cast<float>(cx - 199), static_cast<float>(cy + i), 0.0f, static_cast<float>(cx + 199),
                   static_cast<float>(cy + i), 0.0f);
}

// Answers true only when the whole rectangle is certain to miss the picture. Any mixed case gives
// false and the strip is drawn, which costs time but loses nothing.
bool CMapView3D::GroundRectOutOfView(const CBoundingRect& rect) const
{
    // Without a picture size the pixel margins below would divide by zero, so nothing is ruled
    // out.
    if (m_width <= 0 || m_height <= 0)
        return false;
    // The strip's points lie within a metre of its whole-metre rectangle.
    const float x0 = static_cast<float>(rect.GetMinX()) - 1.0f;
    const float x1 = static_cast<float>(rect.GetMaxX()) + 1.0f;
    const float y0 = static_cast<float>(rect.GetMinY()) - 1.0f;
    const float y1 = static_cast<float>(rect.GetMaxY()) + 1.0f;
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    // Clip coordinates are linear on the ground, so what holds for the four
    // corners holds for every point between them. A side counts when the
    // corners lie a few pixels past it, beyond any rounding to pixels.
    const float kx = 1.0f + 2.0f * kOutOfViewPixels / static_cast<float>(m_width);
    // Half the picture is 1 in these units, so a pixel is 2 divided by the size: 0.0025 for 800
    // pixels. The margin therefore stays the same number of pixels at any picture size.
    const float ky = 1.0f + 2.0f * kOutOfViewPixels / static_cast<float>(m_height);
    const float* m = m_combined;
    int behind = 0;
    int left = 0;
    int right = 0;
    int above = 0;
    int below = 0;
    for (const auto& c : corners) {
        // The ground has height 0, so the matrix's height column (elements 2, 6 and 14) drops out
        // of the sums.
        const float X = m[0] * c[0] + m[1] * c[1] + m[3];
        const float Y = m[4] * c[0] + m[5] * c[1] + m[7];
        const float W = m[12] * c[0] + m[13] * c[1] + m[15];
        // A corner with W close to zero, or very far away, is counted nowhere. No count can then
        // reach four, and the rectangle is kept.
        if (W < -kOutOfViewDepth) {
            ++behind;
        } else if (W > kOutOfViewDepth && W < kOutOfViewFar) {
            // Each comparison adds 0 or 1. Comparing with W multiplied in, instead of dividing by
            // it, gives the same answer because W is positive in this branch.
            left += X < -kx * W;
            right += X > kx * W;
            above += Y > ky * W;
            below += Y < -ky * W;
        }
    }
    // Wholly behind the camera: every point is left out of the fill. Wholly
    // in front and past one edge: every corner of the fill lies off the
    // picture on that side.
    return behind == 4 || left == 4 || right == 4 || above == 4 || below == 4;
}

// Fills the strip as one quadrilateral between each two neighbouring left and right pairs, so a
// strip of ten pairs gives nine of them. The caller must have reset m_stripColourSet for this
// frame and chosen the overlap colour.
void CMapView3D::DrawCoverageStrip(const CCoveragePolygon& polygon, const CCoverageTheme& theme)
{
    const int pairs = polygon.GetPairCount();
    if (pairs < 2)
        return;
    const QRgb rgb = theme.GetColour(polygon);
    // The palette look-up once per colour change, not once per polygon.
    if (!m_stripColourSet || rgb != m_stripRgb || m_canvas->ColourIndex() != m_stripIndex) {
        // The canvas's own index is compared as well as the colour, so the colour is set again if
        // anything else has changed it since the last strip.
        m_stripIndex = m_canvas->SetColour(rgb);
        m_stripRgb = rgb;
        m_stripColourSet = true;
    }
    SProjected corners[4];
    auto project = [this](const ENUPoint& p, SProjected& out) {
        // A point that cannot be projected is given depth 2, past the limit of 1 used for visible
        // points. The quadrilateral keeps its four corners, and the depth marks the bad one.
        if (!Project(static_cast<float>(p.east), static_cast<float>(p.north), 0.0f, out))
            out = {0.0f, 0.0f, 2.0f};
    };
    SProjected firstPrev;
    SProjected secondPrev;
    project(polygon.GetLeftPoint(0), firstPrev);
    project(polygon.GetRightPoint(0), secondPrev);
    for (int j = 1; j < pairs; ++j) {
        SProjected first;
        SProjected second;
        project(polygon.GetLeftPoint(j), first);
        project(polygon.GetRightPoint(j), second);
        // The corners go round the edge: left, right, then the next right and next left. Swapping
        // the last two would make the outline cross itself.
        corners[0] = firstPrev;
        corners[1] = secondPrev;
        corners[2] = second;
        corners[3] = first;
        // The new pair is kept as the start of the next quadrilateral, so each pair is projected
        // once.
        FillQuad3D(corners);
        firstPrev = first;
        secondPrev = second;
    }
}

void CMapView3D::DrawCoverage(const SViewState& state, const SPose& pose)
{
    // Without a theme there are no colours to draw the coverage in.
    if (!state.theme)
        return;
    const CCoverageTheme& theme = *state.theme;
    if (theme.IsOverlapMode()) {
        m_canvas->SetColour(qRgb(255, 255, 64));
        m_canvas->SetOverlapColour(qRgb(128, 128, 0));
    } else {
        m_canvas->ClearOverlapColour();
    }
    // Makes the first strip set its colour, as the remembered one belongs to earlier drawing and
    // perhaps another canvas.
    m_stripColourSet = false;
    CCoverageStore* store = state.layer->GetCoverageStore();
    // Culled: the polygons within 200 m of the vehicle; otherwise all of
    // them. Either way every one is drawn, a page of the query buffer at a
    // time in the order stored (polygons stored meanwhile come in the last
    // pages), unless it lies wholly out of the camera's view.
    CBoundingRect rect;
    if (state.options & eCulled) {
        const int east = TruncMetres(pose.vehicle.east);
        const int north = TruncMetres(pose.vehicle.north);
        rect.Extend(east - 200, north - 200);
        rect.Extend(east + 200, north + 200);
    } else {
        rect.Extend(INT_MIN, INT_MIN);
        rect.Extend(INT_MAX, INT_MAX);
    }
    // The clock is read only at every 250th strip. If 4 ms have passed at strip 250 there is no
    // pause, and the next chance comes at strip 500. Polygons skipped as out of view do not count.
    auto drawn = [this]() {
        ++m_coverageDrawn;
        // A pause only once the frame has drawn for a while: short frames
        // are never held up, long ones still leave the processor to others.
        if (m_coverageDrawn % kPolygonsPerPause == 0 && m_sincePause.elapsed() >= kDrawingBetweenPausesMs) {
            CDrawThread::Pause();
            m_sincePause.restart();
        }
    };
    m_coverageQueryCount = 0;
    int resume = 0;
    // The variable resume carries the place in the store from page to page. A page that is not
    // full is the last one; when the total is an exact multiple of the capacity, one more query
    // returns nothing and ends the loop.
    for (;;) {
        m_coverageQueryCount = store->Query(rect, m_coverageQuery, kCoverageQueryCapacity, &resume);
        ++m_coverageQueries;
        for (int i = 0; i < m_coverageQueryCount; ++i) {
            const CCoveragePolygon* polygon = m_coverageQuery[i];
            if (GroundRectOutOfView(polygon->GetRect())) {
                ++m_coverageOutOfView;
                continue;
            }
            DrawCoverageStrip(*polygon, theme);
            drawn();
        }
        if (m_coverageQueryCount < kCoverageQueryCapacity)
            break;
    }
    // Strips still being recorded come from the layer, not from the store, and are drawn last,
    // over the stored ones. They skip the out-of-view test and are not included in the drawn
    // count.
    state.layer->VisitOpenStrips([&](const CCoveragePolygon& polygon) {
        if (polygon.GetPairCount() > 1)
            DrawCoverageStrip(polygon, theme);
    });
    // Keeps the overlap setting from reaching the layers drawn after this one.
    m_canvas->ClearOverlapColour();
}

void CMapView3D::DrawRecordedPath(const SPose& pose)
{
    // Copied under the library lock: the guidance thread records into it.
    int count = 0;
    {
        FPL_ScopedLock lock;
        // The count comes from shared library data, so it is limited to the array's size before it
        // decides how much is copied. The lock ends with this block, so the guidance thread is not
        // held up while the lines are drawn.
        count = std::clamp<int>(_fpl_Field.RecordedPointCount, 0, kFPLRecordedPathSize);
        m_recorded.assign(_fpl_RecordedPath, _fpl_RecordedPath + count);
    }
    // Besides saving work, this guarantees the last element read further down for the dashed line.
    if (count <= 0)
        return;
    m_canvas->SetColour(qRgb(255, 0, 0));
    for (int i = 1; i < count; ++i)
        DrawLine3D(static_cast<float>(m_recorded[i - 1].east), static_cast<float>(m_recorded[i - 1].north), 0.0f,
                   static_cast<float>(m_recorded[i].east), static_cast<float>(m_recorded[i].north), 0.0f);
    double east = pose.vehicle.east;
    double north = pose.vehicle.north;
    double offset = 0.0;
    {
        // Held just long enough to read one number; the library lock has already been released, so
        // the two are not held together here.
        QMutexLocker guard(&SourceMutex());
        if (const CImplement* implement = Implement())
            offset = implement->getAntennaLeftRightOffset();
    }
    // Heading is measured clockwise from north, so adding a quarter turn points to the right of
    // the vehicle. With heading 0 and an offset of 1.5 the end moves 1.5 m east and not at all
    // north; a negative offset moves it left.
    if (offset != 0.0 && std::isfinite(offset)) {
        east += offset * std::sin(pose.vehicleHeading + M_PI / 2.0);
        north += offset * std::cos(pose.vehicleHeading + M_PI / 2.0);
    }
    // The dashed line joins the newest recorded point to the antenna-corrected position, showing
    // the stretch that has not been recorded yet.
    m_canvas->SetLinePattern(kDashed);
    DrawLine3D(static_cast<float>(m_recorded[count - 1].east), static_cast<float>(m_recorded[count - 1].north), 0.0f,
               static_cast<float>(east), static_cast<float>(north), 0.0f);
    m_canvas->SetLinePattern(kSolid);
}

void CMapView3D::DrawBoundaries(const SViewState& state, const SPose& pose)
{
    // Held until the method returns, because the swath pointers lead into the library's own data
    // and DrawSwath reads the points through them.
    FPL_ScopedLock lock;
    const FPL_Swath* boundary = FPL_GetBoundarySwath();
    const FPL_Swath* inner = FPL_GetInfillBoundary();
    if (!(boundary && boundary->pPoint) && !(inner && inner->pPoint))
        return;
    m_canvas->SetLinePattern(kDashed);
    m_canvas->SetColour(qRgb(64, 64, 64));
    // The outer boundary needs an open field and the boundary switch; the inner one below is drawn
    // regardless of both. Neither gets a label, an extension or smoothing.
    if (state.field && m_boundariesEnabled.load() && HasPoints(boundary))
        DrawSwath(boundary, nullptr, false, false, pose);
    if (HasPoints(inner))
        DrawSwath(inner, nullptr, false, false, pose);
    m_canvas->SetLinePattern(kSolid);
}

// The budget is the number of screen markers up to which swaths still receive labels. The
// free-form pattern goes to the main swaths whatever the current kind is, even none; in other
// patterns a kind of none draws nothing.
void CMapView3D::DrawSwaths(int budget, const SPose& pose)
{
    const FPL_SwathId current = FPL_GetCurrentSwath();
    const bool freeForm = FPL_GetPattern() == kFreeFormPattern;
    if (current.kind == eSwathNone && !freeForm)
        return;
    if (current.kind == eSwathHeadland && !freeForm)
        DrawHeadlandSwaths(current.number, pose);
    else
        DrawMainSwaths(budget, current.number, current.kind, pose);
}

void CMapView3D::DrawMainSwaths(int budget, int number, int kind, const SPose& pose)
{
    const int pattern = FPL_GetPattern();
    const bool freeForm = pattern == kFreeFormPattern;
    const int idx = number + 1024;
    const int passes = _fpl_RecordedSwathCount;
    // Limits how many neighbours are drawn on each side to 25, fewer near the ends of the
    // numbering. Swath 0 has index 1024 and gets 25; swath 1000 has index 2024, so 2037 - 2024
    // leaves 13 and the last one is 1013. Free form instead reaches across all recorded passes.
    const int n = freeForm ? passes + 2 : std::min({25, idx - 11, 2037 - idx});
    const int labelKind = pattern == kPivotPattern ? 2 : 0;
    FPL_ScopedLock lock;
    int label[2] = {0, 0};
    const FPL_Swath* currentSwath = FPL_GetMainSwathRecord(static_cast<int16_t>(number));
    // The current swath goes first, so it gets its label before the neighbours can use up the
    // budget. It is red and extended, or blue and not extended when no swath is being followed,
    // and it is the only one smoothed.
    if (HasPoints(currentSwath)) {
        bool extend = true;
        if (kind == eSwathNone) {
            m_canvas->SetColour(qRgb(0, 0, 255));
            extend = false;
        } else {
            m_canvas->SetColour(qRgb(255, 0, 0));
        }
        DrawSwath(currentSwath, label, extend, true, pose);
        // A label position of 0, 0 means that DrawSwath found no place for one.
        if (label[0] != 0 || label[1] != 0)
            AddSwathLabel(label[0], label[1], number, labelKind, number);
    }
    m_canvas->SetColour(qRgb(0, 0, 255));
    // Working outwards, one step on each side at a time, spends the remaining labels on the
    // nearest swaths.
    for (int i = 1; i <= n; ++i) {
        for (int side = 0; side < 2; ++side) {
            const int neighbour = side == 0 ? number - i : number + i;
            if (neighbour < -1024 || neighbour > 1024)
                continue;
            // Free-form passes are numbered from 0 upwards, so there are none on the negative
            // side.
            if (freeForm && ((side == 0 && neighbour < 0) || (side == 1 && neighbour > passes + 2)))
                continue;
            const FPL_Swath* swath = FPL_GetMainSwathRecord(static_cast<int16_t>(neighbour));
            if (!HasPoints(swath))
                continue;
            // Once the marker count has reached the budget, swaths are still drawn but without
            // labels. In free form, where there can be very many passes, those away from the
            // vehicle are then left out altogether.
            if (m_screenMarkerCount < budget) {
                label[0] = label[1] = 0;
                DrawSwath(swath, label, false, false, pose);
                if (label[0] != 0 || label[1] != 0)
                    AddSwathLabel(label[0], label[1], neighbour, labelKind, number);
            } else if (!freeForm || IsSwathNear(swath, pose)) {
                DrawSwath(swath, nullptr, false, false, pose);
            }
        }
    }
}

void CMapView3D::DrawHeadlandSwaths(int number, const SPose& pose)
{
    // Headland numbers start at 1 and the library's records at 0: swath 1 is record 0. The labels
    // add the 1 back. The limits keep the record index between 0 and 49.
    const int k = number - 1;
    const int lo = std::max(k - 3, 0);
    const int hi = std::min(50, k + 3);
    FPL_ScopedLock lock;
    int label[2] = {0, 0};
    const FPL_Swath* currentSwath = FPL_GetHeadlandSwathRecord(static_cast<int16_t>(k));
    if (HasPoints(currentSwath)) {
        m_canvas->SetColour(qRgb(255, 0, 0));
        DrawSwath(currentSwath, label, false, true, pose);
        if (label[0] != 0 || label[1] != 0)
            AddSwathLabel(label[0], label[1], number, 1, number);
    }
    m_canvas->SetColour(qRgb(0, 0, 255));
    for (int j = lo; j < hi; ++j) {
        if (j == k)
            continue;
        const FPL_Swath* swath = FPL_GetHeadlandSwathRecord(static_cast<int16_t>(j));
        if (!HasPoints(swath))
            continue;
        label[0] = label[1] = 0;
        // The extension has an effect only on a swath of exactly two points; longer ones are drawn
        // as recorded.
        DrawSwath(swath, label, true, false, pose);
        if (label[0] != 0 || label[1] != 0)
            AddSwathLabel(label[0], label[1], j + 1, 1, number);
    }
}

// The points are taken by value, so clipping them here leaves the caller's copies alone; DrawSwath
// uses the end of one segment as the start of the next. The drawn flag is set once any segment
// survives the clipping and is never cleared here.
void CMapView3D::DrawSegment(SProjected p, SProjected q, int* label, bool& labelled, bool& drawn)
{
    if (!ClipToDepth(p, q))
        return;
    drawn = true;
    const int x1 = Trunc(p.x);
    const int y1 = Trunc(p.y);
    const int x2 = Trunc(q.x);
    const int y2 = Trunc(q.y);
    if (!label || labelled) {
        m_canvas->DrawLine(x1, y1, x2, y2);
        return;
    }
    // Until a label place is settled, every segment is tested for crossing an edge of the picture.
    // A crossing that does not pass the test below stays as a candidate, but the next segment
    // replaces it, or clears it if it crosses no edge.
    if (DrawEdgeLabelLine(x1, y1, x2, y2, label)) {
        if (label[1] > m_width / 3)
            labelled = true;
    } else {
        label[0] = label[1] = 0;
    }
}

// Draws one swath and, when label is given, looks for a place for it: first where the line leaves
// the picture, then at an end point. The caller sets label to 0, 0 beforehand and holds the
// library lock, since the points are read in place.
void CMapView3D::DrawSwath(const FPL_Swath* swath, int* label, bool extend, bool smooth, const SPose& pose)
{
    if (!swath || !swath->pPoint || swath->PointCount < 2)
        return;
    const int count = swath->PointCount;
    const FPL_SwathPoint* pts = swath->pPoint;
    bool labelled = false;
    bool drawn = false;
    auto project = [this](float x, float y) {
        SProjected p;
        if (!Project(x, y, 0.0f, p))
            p = {0.0f, 0.0f, 2.0f};
        return p;
    };
    if (count == 2) {
        float dx = static_cast<float>(pts[1].east - pts[0].east);
        float dy = static_cast<float>(pts[1].north - pts[0].north);
        const float e = extend ? kExtension : 0.0f;
        if (e > 0.1f) {
            const float q = dx * dx + dy * dy;
            // Makes the direction one metre long so that the extension is in metres. Points (0, 0)
            // and (30, 40) give about (0.6, 0.8), and the line then runs from about (-600, -800)
            // to (630, 840). Two coincident points have no direction; theirs stays zero and
            // nothing is extended.
            if (q > 0.0f && std::isfinite(q)) {
                const float k = FastInverseSqrt(q);
                dx *= k;
                dy *= k;
            }
        }
        const SProjected a = project(static_cast<float>(pts[0].east) - e * dx, static_cast<float>(pts[0].north) - e * dy);
        const SProjected b = project(static_cast<float>(pts[1].east) + e * dx, static_cast<float>(pts[1].north) + e * dy);
        DrawSegment(a, b, label, labelled, drawn);
    } else {
        SProjected previous = project(static_cast<float>(pts[0].east), static_cast<float>(pts[0].north));
        // A closed swath repeats its first point exactly as its last, which lets the curve run
        // smoothly through the join.
        const bool closed = smooth && pts[0].east == pts[count - 1].east && pts[0].north == pts[count - 1].north;
        const float ve = static_cast<float>(pose.vehicle.east);
        const float vn = static_cast<float>(pose.vehicle.north);
        for (int i = 1; i < count; ++i) {
            const float ex = static_cast<float>(pts[i].east) - ve;
            const float ny = static_cast<float>(pts[i].north) - vn;
            // Smoothing applies only within 50 m of the vehicle (2500 is 50 squared), judged by
            // the segment's end point. Farther away the corners are too small on the screen to
            // repay three projections per segment.
            if (smooth && ex * ex + ny * ny < 2500.0f) {
                // The curve needs one point before and one after the segment. In a closed swath of
                // ten points the first segment takes point 8 as its predecessor, because point 9
                // is point 0 again, and the last takes point 1 as its successor. An open swath
                // repeats its own end point instead.
                const int i0 = i >= 2 ? i - 2 : (closed ? count - 2 : 0);
                const int i3 = i + 1 < count ? i + 1 : (closed ? 1 : count - 1);
                const int idx[4] = {i0, i - 1, i, i3};
                float xs[4];
                float ys[4];
                for (int k = 0; k < 4; ++k) {
                    xs[k] = static_cast<float>(pts[idx[k]].east);
                    ys[k] = static_cast<float>(pts[idx[k]].north);
                }
                // Step 0 is left out, as it is the end of the previous segment. A Catmull-Rom
                // curve passes through its inner points, so step 3 lands on point i and joins up
                // with whatever follows, smoothed or straight.
                for (int step = 1; step <= 3; ++step) {
                    float x;
                    float y;
                    CatmullRom(static_cast<float>(step) / 3.0f, xs, ys, x, y);
                    const SProjected next = project(x, y);
                    DrawSegment(previous, next, label, labelled, drawn);
                    previous = next;
                }
            } else {
                const SProjected next = project(static_cast<float>(pts[i].east), static_cast<float>(pts[i].north));
                DrawSegment(previous, next, label, labelled, drawn);
                previous = next;
            }
        }
    }
    // The end points are tried only when a label is wanted, no edge crossing was settled on, and
    // some part of the line was drawn.
    if (!label || labelled || !drawn)
        return;
    auto tryEnd = [&](const FPL_SwathPoint& p) {
        const SProjected s = project(static_cast<float>(p.east), static_cast<float>(p.north));
        if (s.depth <= 1.0f && s.y < static_cast<float>(m_width) && s.y > static_cast<float>(m_width / 3)) {
            label[0] = Trunc(s.x);
            label[1] = Trunc(s.y);
            return true;
        }
        return false;
    };
    const float first = CameraDistanceSquared(static_cast<float>(pts[0].east), static_cast<float>(pts[0].north));
    const float last =
        CameraDistanceSquared(static_cast<float>(pts[count - 1].east), static_cast<float>(pts[count - 1].north));
    // The first point is tried only if it is the nearer one to the camera; the last point is the
    // fallback. If neither fits, label keeps what the segments left in it.
    if (first < last && tryEnd(pts[0]))
        return;
    tryEnd(pts[count - 1]);
}

// Draws the line and reports where it crosses the right or the bottom edge. The position has x
// exactly equal to the width or y exactly equal to the height, which is how DrawScreenMarker
// recognises an edge label, so these values must not be adjusted here.
bool CMapView3D::DrawEdgeLabelLine(int x1, int y1, int x2, int y2, int* label)
{
    m_canvas->DrawLine(x1, y1, x2, y2);
    const long long W = m_width;
    const long long H = m_height;
    if ((x1 < W && x2 >= W) || (x1 > W && x2 <= W)) {
        if (x2 != x1) {
            // In a picture 800 wide, a line from (700, 100) to (900, 300) crosses at y = 100 + 200
            // * 100 / 200 = 200, giving the label (800, 200). The 64-bit arithmetic keeps the
            // product from overflowing for points far off the screen.
            const long long y = y1 + (static_cast<long long>(y2) - y1) * (W - x1) / (static_cast<long long>(x2) - x1);
            if (y > 0 && y <= H) {
                label[0] = static_cast<int>(W);
                label[1] = static_cast<int>(y);
                return true;
            }
        }
    }
    // Both comparisons are strict, so the two y values differ and the division below cannot be by
    // zero.
    if ((y1 < H && H < y2) || (y1 > H && H > y2)) {
        const long long x = x1 + (static_cast<long long>(x2) - x1) * (H - y1) / (static_cast<long long>(y2) - y1);
        if (x > 0 && x <= W) {
            label[0] = static_cast<int>(x);
            label[1] = static_cast<int>(H);
            return true;
        }
    }
    return false;
}

// Checks a sample of the points, not each one, against the view radius around the vehicle. Without
// culling, or with five points or fewer, the swath counts as near.
bool CMapView3D::IsSwathNear(const FPL_Swath* swath, const SPose& pose) const
{
    if (!TestOption(eCulled) || swath->PointCount <= 5)
        return true;
    int step = swath->PointCount / 5;
    // The samples must lie closer together than the view circle is wide, or a swath could pass
    // through it unnoticed. With 500 points 1 m apart and a radius of 100 m, the step of 100 drops
    // to 75. It stays at least 1, so the loop below moves on.
    if (static_cast<float>(step) * m_swathPointSpacing > 0.75f * m_viewRadius)
        step = std::max(1, static_cast<int>(0.75f * m_viewRadius / m_swathPointSpacing));
    for (int i = 0; i < swath->PointCount; i += step) {
        const double dx = swath->pPoint[i].east - pose.vehicle.east;
        const double dy = swath->pPoint[i].north - pose.vehicle.north;
        if (dx * dx + dy * dy < m_viewRadiusSquared)
            return true;
    }
    return false;
}

// Kind 1 is a headland swath and reads H3; kind 2 is used for the pivot pattern and reads plain 3.
// Otherwise the sign gives the side: -3 reads 3L, 4 reads 4R and 0 reads AB0.
void CMapView3D::AddSwathLabel(int x, int y, int number, int kind, int currentNumber)
{
    char text[16];
    if (kind == 1)
        std::snprintf(text, sizeof(text), "H%i", number);
    else if (kind == 2)
        std::snprintf(text, sizeof(text), "%i", number);
    else if (number < 0)
        std::snprintf(text, sizeof(text), "%iL", -number);
    else if (number == 0)
        std::snprintf(text, sizeof(text), "AB0");
    else
        std::snprintf(text, sizeof(text), "%iR", number);
    // The current swath's label is orange, the others are yellow. Both numbers must use the same
    // counting, so the headland caller passes both starting from 1.
    const QRgb colour = static_cast<int16_t>(number) == static_cast<int16_t>(currentNumber) ? qRgb(255, 128, 0)
                                                                                            : qRgb(255, 255, 0);
    AddScreenMarker(x, y, text, colour);
}

void CMapView3D::DrawVehicle(bool drawBar, const ENUPoint& position, double heading, const SPose& pose)
{
    if (drawBar && pose.chain[0].east > -kUnsetLimit && pose.chain[0].east < kUnsetLimit) {
        double width = 0.0;
        {
            // The lock covers only the reading of the width; the drawing is done without it.
            QMutexLocker guard(&SourceMutex());
            if (const CImplement* implement = Implement())
                width = implement->getApplicationWidth();
        }
        if (width > 0.0 && std::isfinite(width)) {
            const double h = pose.implementHeading;
            const double half = width / 2.0;
            // This vector points to the right of the implement's heading. Facing east it is (0,
            // -1), so the bar runs north to south through the chain position, half the width to
            // each side.
            const double px = std::cos(h);
            const double py = -std::sin(h);
            const ENUPoint& c = pose.chain[0];
            DrawLine3D(static_cast<float>(c.east - half * px), static_cast<float>(c.north - half * py), 0.0f,
                       static_cast<float>(c.east + half * px), static_cast<float>(c.north + half * py), 0.0f);
        }
    }
    const float e = static_cast<float>(position.east);
    const float n = static_cast<float>(position.north);
    // Turns a compass heading, clockwise from north, into the anticlockwise angle from east that
    // cosine and sine expect: heading 0 becomes 90 degrees.
    const float theta = static_cast<float>(M_PI / 2.0 - heading);
    const float third = static_cast<float>(2.0 * M_PI / 3.0);
    const float f[3] = {e + 6.0f * std::cos(theta), n + 6.0f * std::sin(theta), 0.0f};
    const float l[3] = {e + 2.0f * std::cos(theta + third), n + 2.0f * std::sin(theta + third), 0.0f};
    const float r[3] = {e + 2.0f * std::cos(theta + 2.0f * third), n + 2.0f * std::sin(theta + 2.0f * third), 0.0f};
    // The nose is 6 m ahead, the rear corners 1 m behind and about 1.7 m to each side. This fourth
    // point stands 2 m above the middle of the rear edge, so the arrow has a raised back and
    // slopes down to the nose.
    const float a[3] = {(l[0] + r[0]) / 2.0f, (l[1] + r[1]) / 2.0f, 2.0f};
    // The state is written from elsewhere, so it is limited to 0 to 2 before it selects a row of
    // the colour table.
    const QRgb* row = kArrowColours[std::clamp(m_steeringState.load(), 0, 2)];
    // One colour for each face, left, right and back, lets the arrow look solid without any
    // lighting.
    m_canvas->SetColour(row[0]);
    DrawTriangle3D(f, l, a, true);
    m_canvas->SetColour(row[1]);
    DrawTriangle3D(f, r, a, true);
    m_canvas->SetColour(row[2]);
    DrawTriangle3D(l, r, a, true);
}

void CMapView3D::DrawMarkers()
{
    {
        // The lock is needed only while the tagged markers are turned into screen markers; the
        // drawing below works on the view's own list. They are appended after the swath labels
        // already there, so they are the ones dropped when the list is full.
        QMutexLocker guard(m_pMutex);
        for (const STaggedMarker& marker : m_taggedMarkers) {
            SProjected p;
            if (Project(static_cast<float>(marker.east), static_cast<float>(marker.north), 0.0f, p) && p.depth < 1.0f)
                AddScreenMarker(Trunc(p.x), Trunc(p.y), marker.tag, marker.colour);
        }
    }
    const bool freeForm = FPL_GetPattern() == kFreeFormPattern;
    for (int i = 0; i < m_screenMarkerCount; ++i) {
        // In free form only tags that begin with an exclamation mark are shown. The swath labels
        // added earlier are hidden, though they have still counted towards the budget in
        // DrawMainSwaths.
        if (freeForm && m_screenMarkers[i].tag[0] != '!')
            continue;
        DrawScreenMarker(m_screenMarkers[i]);
    }
}

// Appends a marker to the frame's fixed list; once the list is full, further ones are dropped
// without notice. A null tag is stored as an empty text.
void CMapView3D::AddScreenMarker(int x, int y, const char* tag, QRgb colour)
{
    if (m_screenMarkerCount >= kMaxScreenMarkers)
        return;
    SScreenMarker& marker = m_screenMarkers[m_screenMarkerCount];
    marker.x = x;
    marker.y = y;
    marker.colour = colour;
    const char* text = tag ? tag : "";
    const size_t length = std::strlen(text);
    if (length >= sizeof(marker.tag))
        PelvanAssertFailed("((int)(sizeof(m_screenMarkers[m_screenMarkerCount].tag) / "
                           "sizeof(m_screenMarkers[m_screenMarkerCount].tag[0]))) > strlen(tag)",
                           "source/core/GUI/Map/MapView3D", 2222);
    // A longer tag keeps its first eight characters.
    const size_t kept = std::min(length, sizeof(marker.tag) - 1);
    // One byte is left for the terminator, so the stored tag is a valid string whatever its
    // original length.
    std::memcpy(marker.tag, text, kept);
    marker.tag[kept] = '\0';
    ++m_screenMarkerCount;
}

// Draws a single marker on a canvas lent by the caller. The viewport must be set first, because
// DrawScreenMarker compares the position with the width and height. The canvas pointer is cleared
// afterwards so that it does not outlive the loan, so this must not be called in the middle of a
// frame.
void CMapView3D::DrawScreenMarkerOn(CRasterCanvas* canvas, const SScreenMarker& marker)
{
    if (!canvas)
        return;
    m_canvas = canvas;
    SetViewport(canvas->Width(), canvas->Height());
    DrawScreenMarker(marker);
    m_canvas = nullptr;
}

void CMapView3D::DrawScreenMarker(const SScreenMarker& marker)
{
    m_canvas->SetColour(marker.colour);
    int x = marker.x;
    int y = marker.y;
    const int W = m_width;
    const int H = m_height;
    int top;
    // An edge label becomes a plain box pushed fully into the picture: at a width of 800, x moves
    // from 800 to 784 and the box covers 768 to 800. Any other marker is a plate with a point at
    // its lower edge that touches the exact position.
    if (x == W || y == H) {
        x = std::min(x, W - 16);
        y = std::min(y, H - 8);
        m_canvas->FillRect(x - 16, y - 8, 32, 16);
        m_canvas->SetColourIndex(0);
        m_canvas->DrawRect(x - 16, y - 8, 32, 16);
        top = y - 8;
    } else {
        // Starting at the left, the corners pass the tip, go up the right side and back along the
        // top: anticlockwise on the screen, as the convex fill needs.
        const int xs[5] = {x - 16, x, x + 16, x + 16, x - 16};
        const int ys[5] = {y - 4, y, y - 4, y - 18, y - 18};
        m_canvas->FillConvexPolygon(5, xs, ys);
        m_canvas->SetColourIndex(0);
        m_canvas->DrawPolygon(5, xs, ys);
        top = y - 18;
    }
    m_canvas->SetColourIndex(0);
    m_canvas->DrawText(marker.tag, x - 16, top, 32, 16);
}
