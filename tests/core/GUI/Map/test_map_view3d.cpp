// The perspective view: the camera against a pinhole projection computed
// here in double precision, depth clipping, the sky and ground, the camera's
// easing and snapping, and the vehicle arrow, features, the levelling survey
// and labels read back from the 8-bit picture.
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/GUI/Map/MapTransform.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/RunScreenMap.h"
#include "core/GUI/RunScreen.h"
#include "core/Bus/GPSFix.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/patterns/FPLContour.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "TrackPointsFixture.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/LevellingDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <list>
#include <vector>

namespace {

// Side of the square picture in pixels. Pinhole scales both axes by it, in keeping with its aspect
// of 1.
const int kSize = 200;

// A vector in double precision, so that the expected positions do not share the float arithmetic
// of the projection under test.
struct SVec
{
    double x, y, z;
};

SVec Sub(SVec a, SVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(SVec a, SVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
SVec Cross(SVec a, SVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The length must not be 0. Here that holds as long as the eye differs from the point looked at
// and the camera does not look straight up or down, where the cross product with the vertical
// vanishes.
SVec Unit(SVec a)
{
    const double l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// A pinhole camera at eye looking at centre, 70 degrees field of view,
// aspect 1, on a size x size picture. False for points behind the camera.
bool Pinhole(SVec eye, SVec centre, SVec p, double& sx, double& sy)
{
    // f, s and u point forward, right and up as the camera sees it. u needs no scaling, since s
    // and f are unit vectors at right angles.
    const SVec f = Unit(Sub(centre, eye));
    const SVec s = Unit(Cross(f, {0, 0, 1}));
    const SVec u = Cross(s, f);
    const SVec d = Sub(p, eye);
    // Distance along the viewing direction. At 0 the divisions below would fail, and at less than
    // 0 they would mirror the point onto the picture.
    const double forward = Dot(d, f);
    if (forward <= 0.0)
        return false;
    const double c = 1.0 / std::tan(35.0 * M_PI / 180.0);
    // For the eye (0, -50, 20) looking at the origin, the point (10, 5, 0) lies 58.5 forward and
    // 10 to the right, which gives sx = 124.4. It is 1.86 above the axis and so sy = 95.5; the
    // minus sign is there because rows count downward.
    sx = (Dot(d, s) / forward * c * 0.5 + 0.5) * kSize;
    sy = (-0.5 * Dot(d, u) / forward * c + 0.5) * kSize;
    return true;
}

// Hands over whatever lists the test has assigned, replacing the content of out. A test can
// therefore swap the lists between two pictures.
class CFakeFeatures : public CMapFeatureSource
{
public:
    void PointFeatures(std::vector<SMapFeature>& out) const override { out = points; }
    void LineFeatures(std::vector<SMapFeature>& out) const override { out = lines; }
    void AreaFeatures(std::vector<SMapFeature>& out) const override { out = areas; }
    std::vector<SMapFeature> points;
    std::vector<SMapFeature> lines;
    std::vector<SMapFeature> areas;
};

class MapView3DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widget.resize(kSize, kSize);
        image = QImage(kSize, kSize, QImage::Format_Indexed8);
        // The picture stores palette indexes, so it needs its colour table before Pixel can turn
        // an index back into a colour. Entries past kMapPaletteEntries are set to 0.
        image.setColorCount(CMapWidget::kPaletteSize);
        for (int i = 0; i < CMapWidget::kPaletteSize; ++i)
            image.setColor(i, i <= CMapWidget::kMapPaletteEntries ? CMapWidget::kMapPalette[i] : 0);
        view.SetViewport(kSize, kSize);
        CMapView3D::SetFeatureSource(&features);
        // Only what a test switches on.
        view.SetOption(0xffffffffu, false);
    }
    // The source is registered through a static call, not with one view, so it is withdrawn before
    // the features member it points to is destroyed.
    void TearDown() override { CMapView3D::SetFeatureSource(nullptr); }

    // Puts vehicle and implement at one place and lets the camera come to rest. At 30 % of the
    // remaining way per step, 200 steps leave far less than the tolerances used in the tests.
    void Settle(double east, double north, double heading)
    {
        view.SetVehiclePose({east, north, 0.0}, {east, north, 0.0});
        view.SetHeadings(heading, heading);
        for (int i = 0; i < 200; ++i)
            view.Update();
    }
    void Draw()
    {
        // Sets the pose the view already has. This asks for a redraw, without which Render would
        // leave the picture untouched.
        view.SetVehiclePose(view.VehiclePosition(), view.ChainPoint(0));
        canvas.Attach(&image);
        view.Render(&canvas);
    }
    // A point off the picture reads 0, which no colour compares equal to.
    QRgb Pixel(int x, int y) const
    {
        if (!image.valid(x, y))
            return 0;
        // The alpha byte is forced to full, since palette entries may carry none while the colours
        // made by qRgb do. Colours compared with the result need the same byte.
        return image.color(image.pixelIndex(x, y)) | 0xff000000u;
    }
    int Count(QRgb rgb) const
    {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                n += Pixel(x, y) == (rgb | 0xff000000u);
        return n;
    }
    // A point without a projection fails the test but does not stop it; the caller then goes on
    // with zeros. A point behind the camera can still pass, so depth has to be checked where that
    // matters.
    SProjected At(double east, double north, double up = 0.0) const
    {
        SProjected p{};
        EXPECT_TRUE(view.Project(static_cast<float>(east), static_cast<float>(north), static_cast<float>(up), p));
        return p;
    }

    CFakeFeatures features;
    CMapWidget widget{nullptr};
    CMapView3D view{nullptr, &widget};
    CRasterCanvas canvas;
    QImage image;
};

// Builds one feature for the fake source. The name counts as well as the colour, since the view
// draws a point named FuzzyDice in its own way.
SMapFeature Feature(QRgb colour, std::vector<ENUPoint> points, const char* name = "Rock")
{
    SMapFeature f;
    f.colour = colour;
    f.name = QString::fromLatin1(name);
    f.points = std::move(points);
    return f;
}

} // namespace

TEST_F(MapView3DTest, StartingCameraMatchesAPinhole)
{
    // Camera 50 behind and 20 above the origin, looking at the origin.
    const SVec eye{0, -50, 20};
    const SVec centre{0, 0, 0};
    const SVec points[] = {{0, 0, 0}, {10, 5, 0}, {-20, 40, 0}, {3, -10, 0}, {0, 200, 0}, {15, 15, 5}};
    for (const SVec& p : points) {
        double sx = 0;
        double sy = 0;
        ASSERT_TRUE(Pinhole(eye, centre, p, sx, sy));
        // No Settle comes first: this is the camera as constructed. The pixel of tolerance below
        // leaves room for the view's float arithmetic.
        const SProjected q = At(p.x, p.y, p.z);
        EXPECT_NEAR(q.x, sx, 1.0) << p.x << "," << p.y;
        EXPECT_NEAR(q.y, sy, 1.0) << p.x << "," << p.y;
        EXPECT_GT(q.depth, 0.0f);
        EXPECT_LT(q.depth, 1.0f);
    }
}

TEST_F(MapView3DTest, SettledCameraStandsBehindTheLookAtPoint)
{
    struct SCase
    {
        int mode;
        double east, north, heading;
    } cases[] = {{1, 100, 200, 0.0}, {2, -40, 70, M_PI / 2}, {0, 5, -5, 3.0}};
    for (const SCase& c : cases) {
        view.SetViewMode(c.mode);
        Settle(c.east, c.north, c.heading);
        const double zoom = view.Zoom();
        // Headings run clockwise from north, so the point 30 m ahead takes the sine for east and
        // the cosine for north. yaw is the same direction counted anticlockwise from east. For the
        // second case, at (-40, 70) heading east, the camera looks at (-10, 70) and yaw is 0,
        // which puts the eye 50 times the zoom west of that point.
        const SVec look{c.east + 30 * std::sin(c.heading), c.north + 30 * std::cos(c.heading), 0};
        const double yaw = M_PI / 2 - c.heading;
        const SVec eye{look.x - 50 * zoom * std::cos(yaw), look.y - 50 * zoom * std::sin(yaw), 20 * zoom};
        float cam[3];
        view.Camera(cam);
        EXPECT_NEAR(cam[0], eye.x, 0.05) << c.mode;
        EXPECT_NEAR(cam[1], eye.y, 0.05) << c.mode;
        EXPECT_NEAR(cam[2], eye.z, 0.05) << c.mode;
        // The look-at point falls on the middle of the picture whatever the heading. The offset
        // point and the vehicle's own position show errors in turn and scale that the middle would
        // hide.
        const SVec probes[] = {look, {look.x + 10, look.y + 7, 0}, {c.east, c.north, 0}};
        for (const SVec& p : probes) {
            double sx = 0;
            double sy = 0;
            ASSERT_TRUE(Pinhole(eye, look, p, sx, sy));
            const SProjected q = At(p.x, p.y, p.z);
            EXPECT_NEAR(q.x, sx, 1.0) << c.mode;
            EXPECT_NEAR(q.y, sy, 1.0) << c.mode;
        }
    }
}

TEST_F(MapView3DTest, PointInTheCameraPlaneHasNoProjection)
{
    // The plane through the camera across its direction: W = 0.
    SProjected q{123.0f, 456.0f, 7.0f};
    // Seen from the eye (0, -50, 20) this point is 30 to the side and 0 forward. Project must
    // report failure and leave the caller's values as they were.
    EXPECT_FALSE(view.Project(30.0f, -50.0f, 20.0f, q));
    EXPECT_EQ(q.x, 123.0f);
    EXPECT_EQ(q.y, 456.0f);
    // Behind the camera: depth above 1.
    EXPECT_GT(At(0, -80, 0).depth, 1.0f);
}

TEST_F(MapView3DTest, ClippingKeepsTheVisibleEnd)
{
    SProjected a{10, 10, 0.5f};
    SProjected b{50, 20, 3.0f};
    ASSERT_TRUE(CMapView3D::ClipToDepth(a, b));
    // t = (0.5 + 1) / (0.5 - 3) = -0.6: the crossing lies beyond a, away from b.
    EXPECT_FLOAT_EQ(b.x, 10 + 40 * -0.6f);
    // With t = -0.6 the end b moves to (-14, 4), and its depth becomes 0.5 + 2.5 x -0.6 = -1. The
    // visible end a stays as it was.
    EXPECT_FLOAT_EQ(b.y, 10 + 10 * -0.6f);
    EXPECT_FLOAT_EQ(b.depth, -1.0f);
    EXPECT_EQ(a.x, 10.0f);
    // Both ends are deeper than 1, so there is no visible end to keep and the line is refused.
    SProjected c{10, 10, 2.0f};
    SProjected d{50, 20, 3.0f};
    EXPECT_FALSE(CMapView3D::ClipToDepth(c, d));
}

TEST_F(MapView3DTest, LineBehindTheCameraDrawsNothingHalfBehindFromItsVisibleEnd)
{
    const QRgb red = qRgb(255, 0, 0);
    // The camera stands at north -50, and both ends lie behind its plane. The second line starts
    // at north 20, in front, and runs back past the camera.
    features.lines = {Feature(red, {{-5, -60, 0}, {5, -90, 0}})};
    Draw();
    EXPECT_EQ(Count(red), 0);
    features.lines = {Feature(red, {{0, 20, 0}, {0, -90, 0}})};
    Draw();
    EXPECT_GT(Count(red), 0);
    const SProjected visible = At(0, 20);
    EXPECT_EQ(Pixel(static_cast<int>(visible.x + 0.5f), static_cast<int>(visible.y + 0.5f)), red | 0xff000000u);
}

TEST_F(MapView3DTest, SkyAboveTheHorizonGroundBelow)
{
    Draw();
    // HorizonRow is the first row of ground: the row above it still shows sky.
    const int row = view.HorizonRow();
    ASSERT_GT(row, 0);
    ASSERT_LT(row, kSize);
    for (int x : {0, 100, kSize - 1}) {
        EXPECT_EQ(Pixel(x, row - 1), CMapView3D::kSkyColour | 0xff000000u);
        EXPECT_EQ(Pixel(x, row), CMapView3D::kGroundColour | 0xff000000u);
    }
    // Looking steeply down from high above: the horizon is above the
    // picture and the ground fills it.
    view.SetViewMode(4);
    view.SetVehiclePose({5000, 0, 0}, {5000, 0, 0});
    view.Update();
    EXPECT_LT(view.HorizonRow(), 0);
    Draw();
    EXPECT_EQ(Count(CMapView3D::kGroundColour), kSize * kSize);
}

TEST_F(MapView3DTest, PoseJumpSnapsAboveThenEases)
{
    Settle(0, 0, 0);
    // The jump of about 2 km is too far to ease over. One step puts the camera right above the new
    // position at its height of 20, with neither the lead nor the distance behind applied yet.
    view.SetVehiclePose({2000, 500, 0}, {2000, 500, 0});
    view.Update();
    float cam[3];
    view.Camera(cam);
    EXPECT_FLOAT_EQ(cam[0], 2000.0f);
    EXPECT_FLOAT_EQ(cam[1], 500.0f);
    EXPECT_FLOAT_EQ(cam[2], 20.0f);
    // The next step applies 30 % of the lead (heading north: 30 m north).
    view.Update();
    view.Camera(cam);
    EXPECT_NEAR(cam[0], 2000.0, 1e-3);
    // 500 + 0.3 x 30 = 509. Once settled the camera is at 500 + 30 - 50 = 480, that is 30 ahead to
    // the look-at point and 50 back from it.
    EXPECT_NEAR(cam[1], 509.0, 1e-3);
    EXPECT_NEAR(cam[2], 20.0, 1e-3);
    for (int i = 0; i < 200; ++i)
        view.Update();
    view.Camera(cam);
    EXPECT_NEAR(cam[1], 480.0, 0.05);
}

TEST_F(MapView3DTest, UnsetImplementFollowsTheVehicleAndNanIsDropped)
{
    // The implement position is so large that it can only mean unset. If it entered the look-at
    // point, the camera would not come to rest at east 40.
    view.SetVehiclePose({40, 0, 0}, {1e308, 1e308, 0});
    for (int i = 0; i < 200; ++i)
        view.Update();
    float cam[3];
    view.Camera(cam);
    EXPECT_NEAR(cam[0], 40.0, 0.05);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One NaN in the camera's easing would stay there, since each step builds on the last; finite
    // values after two steps show that the pose was dropped.
    view.SetVehiclePose({nan, nan, 0}, {nan, 0, 0});
    view.Update();
    view.Update();
    view.Camera(cam);
    EXPECT_TRUE(std::isfinite(cam[0]) && std::isfinite(cam[1]) && std::isfinite(cam[2]));
}

TEST_F(MapView3DTest, FrameWithoutChangeDrawsNothing)
{
    Draw();
    // The whole picture is painted over with one index, so a single pixel drawn by the second
    // frame would lower the count. Render is called directly because Draw would ask for a redraw.
    image.fill(7);
    view.Render(&canvas);
    EXPECT_EQ(Count(image.color(7)), kSize * kSize);
}

TEST_F(MapView3DTest, ArrowColourFollowsTheSteeringState)
{
    Settle(0, 0, 0);
    view.SetOption(CMapView3D::eVehicleShown, true);
    for (int state = 0; state < 3; ++state) {
        view.SetSteeringState(state);
        Draw();
        // The colours of the current state must show and those of the other two must not, so the
        // three sets may not share a colour.
        for (int other = 0; other < 3; ++other) {
            int n = 0;
            for (int face = 0; face < 3; ++face)
                n += Count(CMapView3D::kArrowColours[other][face]);
            if (other == state)
                EXPECT_GT(n, 0) << state;
            else
                EXPECT_EQ(n, 0) << state << " " << other;
        }
    }
}

TEST_F(MapView3DTest, FuzzyDiceShowsTwoDiceAndAFlag)
{
    const QRgb blue = qRgb(0, 0, 200);
    features.points = {Feature(blue, {{0, 10, 0}}, "FuzzyDice")};
    Draw();
    const SProjected p = At(0, 10);
    const int sx = static_cast<int>(p.x);
    const int sy = static_cast<int>(p.y);
    const QRgb magenta = qRgb(255, 102, 255) | 0xff000000u;
    const QRgb black = 0xff000000u;
    // Each die's face and its pips: three on the left, four on the right.
    EXPECT_EQ(Pixel(sx - 18, sy - 28), magenta);
    EXPECT_EQ(Pixel(sx + 18, sy - 16), magenta);
    // The pips sit on a grid of 8 pixels around the middle of each die. The left die, centred at
    // (-18, -16), has them on a diagonal; the right one, centred at (18, -16), has them in its
    // corners.
    const int left[3][2] = {{-26, -24}, {-18, -16}, {-10, -8}};
    const int right[4][2] = {{10, -8}, {10, -24}, {26, -8}, {26, -24}};
    for (const auto& pip : left)
        EXPECT_EQ(Pixel(sx + pip[0], sy + pip[1]), black);
    for (const auto& pip : right)
        EXPECT_EQ(Pixel(sx + pip[0], sy + pip[1]), black);
    EXPECT_EQ(Pixel(sx + 18, sy - 16), magenta); // no pip in the right die's middle
    EXPECT_GT(Count(blue), 0);                    // the flag
}

TEST_F(MapView3DTest, AlarmRings)
{
    const QRgb orange = qRgb(255, 128, 0);
    const QRgb red = qRgb(255, 0, 0);
    // The ring is expected where the warning radius is larger than the alarm radius, and the disc
    // where the alarm radius is above 0. Equal radii, as in 4 and 4, leave just the disc.
    struct SCase
    {
        double warning, alarm;
        bool ring, disc;
    } cases[] = {{8, 4, true, true}, {4, 4, false, true}, {3, 4, false, true}, {8, 0, true, false},
                 {8, -1, true, false}, {-1, -1, false, false}};
    for (const SCase& c : cases) {
        SMapFeature f = Feature(qRgb(0, 0, 200), {{0, 20, 0}});
        f.warningRadius = c.warning;
        f.alarmRadius = c.alarm;
        features.points = {f};
        Settle(0, 0, 0);
        Draw();
        EXPECT_EQ(Count(orange) > 0, c.ring) << c.warning << " " << c.alarm;
        EXPECT_EQ(Count(red) > 0, c.disc) << c.warning << " " << c.alarm;
    }
}

TEST_F(MapView3DTest, GridLinesLieNinePastEachTen)
{
    Settle(0, 0, 0);
    view.SetOption(CMapView3D::eGrid, true);
    Draw();
    const QRgb grid = qRgb(102, 153, 0) | 0xff000000u;
    // Accepts the pixel to either side as well, since rounding can put a thin line one column off.
    // The places that must stay empty, such as 4, lie 5 m from the nearest lines at -1 and 9.
    auto near = [&](double east, double north) {
        const SProjected p = At(east, north);
        const int x = static_cast<int>(p.x + 0.5f);
        const int y = static_cast<int>(p.y + 0.5f);
        return Pixel(x, y) == grid || Pixel(x - 1, y) == grid || Pixel(x + 1, y) == grid;
    };
    for (double east : {-11.0, -1.0, 9.0, 19.0})
        EXPECT_TRUE(near(east, 44.0)) << east;
    for (double east : {-6.0, 4.0, 14.0})
        EXPECT_FALSE(near(east, 44.0)) << east;
}

TEST_F(MapView3DTest, ScreenMarkersHoldTwentyAndEdgeLabelsMoveIn)
{
    // The list is full after twenty, and the later markers are dropped without replacing earlier
    // ones. The long tag afterwards must not get in either.
    for (int i = 0; i < 25; ++i)
        view.AddScreenMarker(i, i, "AB", qRgb(255, 255, 0));
    EXPECT_EQ(view.ScreenMarkerCount(), 20);
    view.AddScreenMarker(0, 0, "TOOLONGTAGS", qRgb(255, 255, 0));
    EXPECT_EQ(view.ScreenMarkerCount(), 20);

    // The marker is drawn by a direct call, not through Draw, so the canvas has to be attached
    // here.
    canvas.Attach(&image);
    const QRgb yellow = qRgb(255, 255, 0) | 0xff000000u;
    // x = W: the box ends at the right edge; y = H: at the bottom.
    SScreenMarker right{"3L", kSize, 100, qRgb(255, 255, 0)};
    image.fill(0);
    view.DrawScreenMarkerOn(&canvas, right);
    // A box about 32 pixels wide, moved in from the edge: column 169 belongs to it and column 167
    // does not. At the bottom the same pair of checks gives a height of about 16.
    EXPECT_EQ(Pixel(kSize - 31, 100), yellow);
    EXPECT_NE(Pixel(kSize - 33, 100), yellow);
    SScreenMarker bottom{"2R", 60, kSize, qRgb(255, 255, 0)};
    image.fill(0);
    view.DrawScreenMarkerOn(&canvas, bottom);
    EXPECT_EQ(Pixel(50, kSize - 15), yellow);
    EXPECT_NE(Pixel(50, kSize - 17), yellow);
}

TEST_F(MapView3DTest, SwathLabelTexts)
{
    // Number 0 reads AB0. Other numbers of kind 0 lose their sign and get L when negative or R
    // when positive, so -3 becomes 3L. Kind 1 puts H in front, and kind 2 shows the number with
    // its sign. The label is orange when the number equals the current one and yellow otherwise.
    struct SCase
    {
        int number, kind, current;
        const char* text;
        QRgb colour;
    } cases[] = {{0, 0, 0, "AB0", qRgb(255, 128, 0)},  {-3, 0, 0, "3L", qRgb(255, 255, 0)},
                 {2, 0, 2, "2R", qRgb(255, 128, 0)},   {4, 1, 3, "H4", qRgb(255, 255, 0)},
                 {-7, 2, 1, "-7", qRgb(255, 255, 0)}, {12, 2, 12, "12", qRgb(255, 128, 0)}};
    int i = 0;
    for (const SCase& c : cases) {
        view.AddSwathLabel(5, 6, c.number, c.kind, c.current);
        // Labels join the same list as the screen markers, so the six cases stay well within its
        // limit of twenty.
        ASSERT_EQ(view.ScreenMarkerCount(), i + 1);
        EXPECT_STREQ(view.ScreenMarkerAt(i).tag, c.text);
        EXPECT_EQ(view.ScreenMarkerAt(i).colour, c.colour) << c.text;
        ++i;
    }
}

TEST_F(MapView3DTest, LongTagIsCutToItsField)
{
    view.AddScreenMarker(1, 2, "ABCDEFGHIJKL", qRgb(1, 2, 3));
    ASSERT_EQ(view.ScreenMarkerCount(), 1);
    EXPECT_STREQ(view.ScreenMarkerAt(0).tag, "ABCDEFGH");
}

TEST_F(MapView3DTest, AreaWithMoreThanAThousandVerticesFillsWhole)
{
    // A disc of 3000 vertices in front of the camera: all of it is filled,
    // not a cut at any fixed vertex count.
    const QRgb colour = qRgb(0, 0, 250);
    std::vector<ENUPoint> ring;
    for (int i = 0; i < 3000; ++i) {
        // The outline starts at the north and runs clockwise, so the west side comes at about
        // vertex 2250. A cut after 1000 vertices would end at 120 degrees and leave the west out.
        const double a = 2 * M_PI * i / 3000;
        ring.push_back({10 * std::sin(a), 30 + 10 * std::cos(a), 0});
    }
    features.areas = {Feature(colour, ring)};
    Draw();
    // The last stretch of the outline (west side) is filled too.
    const SProjected west = At(-9, 30);
    const SProjected east = At(9, 30);
    EXPECT_EQ(Pixel(static_cast<int>(west.x), static_cast<int>(west.y)), colour | 0xff000000u);
    EXPECT_EQ(Pixel(static_cast<int>(east.x), static_cast<int>(east.y)), colour | 0xff000000u);
}

TEST_F(MapView3DTest, TheRunScreenFeedsThePerspectiveSmallMap)
{
    CRunScreen screen(nullptr, nullptr);
    CField field;
    CRunScreenMap* map = new CRunScreenMap(&screen, &field);
    screen.SetField(&field);
    ASSERT_NE(map->PerspectiveView(), nullptr);
    EXPECT_EQ(map->SmallMapWidget()->size(), QSize(96, 96));
    EXPECT_EQ(map->SmallMapWidget()->Renderer(), map->PerspectiveView());
    // The plane's origin is shared by the whole program, so it is cleared again at the end of the
    // test.
    FPL_ltp_set_origin({45.0, -90.0, 200.0});
    SNavDataMessage nav;
    SGPSData vehicle;
    vehicle.m_Position.SetENU(12.0, 34.0, 0.0);
    vehicle.m_Heading = 0.0;
    nav.m_pVehicleGPSData = std::make_shared<SGPSData>(vehicle);
    // The small map follows every fourth record.
    for (int i = 0; i < 400; ++i)
        screen.OnGuidanceData(&nav);
    // One record in four makes 100 camera steps out of the 400, enough for the easing to come to
    // rest.
    float cam[3];
    map->PerspectiveView()->Camera(cam);
    // Settled 50 m behind the point 30 m ahead of the vehicle.
    EXPECT_NEAR(cam[0], 12.0, 0.05);
    // 34 + 30 - 50 = 14.
    EXPECT_NEAR(cam[1], 14.0, 0.05);
    // Deleted while the screen and the field it was built with still exist.
    delete map;
    FPL_ltp_clear_origin();
}

namespace {

// Swath records for the guidance library's table, owned by the test.
class CSwathTable
{
public:
    // The pattern, the current swath and the recorded count are globals of the guidance library;
    // they are noted here so that the destructor can put them back for later tests.
    CSwathTable() : m_pattern(_fpl_Field.Pattern), m_current(_fpl_CurrentSwathId), m_passes(_fpl_RecordedSwathCount) {}
    ~CSwathTable()
    {
        // The used slots are emptied in the destructor's body, while the points they refer to
        // still exist; m_blocks is freed after it.
        for (int index : m_used)
            _fpl_MainSwath[index] = kFPLEmptySwath;
        _fpl_Field.Pattern = m_pattern;
        _fpl_CurrentSwathId = m_current;
        _fpl_RecordedSwathCount = m_passes;
    }
    void Line(int number, double east)
    {
        // The table keeps a bare pointer to the points. A list does not move its blocks when it
        // grows, so the pointers of earlier lines stay good.
        m_blocks.emplace_back(2);
        m_blocks.back()[0] = {};
        m_blocks.back()[1] = {};
        m_blocks.back()[0].east = east;
        m_blocks.back()[0].north = -100.0;
        m_blocks.back()[1].east = east;
        m_blocks.back()[1].north = 300.0;
        FPL_Swath s = kFPLEmptySwath;
        s.PointCount = 2;
        s.pPoint = m_blocks.back().data();
        // Number 0 sits in the middle of the table at index 1024, which makes room for negative
        // numbers: -3 goes to 1021.
        _fpl_MainSwath[number + 1024] = s;
        m_used.push_back(number + 1024);
    }

private:
    int32_t m_pattern;
    FPL_SwathId m_current;
    int16_t m_passes;
    std::vector<int> m_used;
    std::list<std::vector<FPL_SwathPoint>> m_blocks;
};

} // namespace

TEST_F(MapView3DTest, SwathLabelsWhereSwathsLeaveTheView)
{
    CSwathTable table;
    for (int n = -3; n <= 3; ++n)
        table.Line(n, 6.0 * n);
    _fpl_CurrentSwathId = {0, eSwathMain};
    _fpl_Field.Pattern = 0;
    Settle(0, 0, 0);
    Draw();
    ASSERT_GT(view.ScreenMarkerCount(), 1);
    bool current = false;
    bool left = false;
    for (int i = 0; i < view.ScreenMarkerCount(); ++i) {
        const SScreenMarker& m = view.ScreenMarkerAt(i);
        // Labels sit on the right or bottom edge, or at a swath's end below
        // the upper third.
        EXPECT_TRUE(m.x == kSize || m.y == kSize || (m.y > kSize / 3 && m.y < kSize)) << m.tag;
        if (std::strcmp(m.tag, "AB0") == 0) {
            current = true;
            EXPECT_EQ(m.colour, qRgb(255, 128, 0));
        } else {
            EXPECT_EQ(m.colour, qRgb(255, 255, 0)) << m.tag;
        }
        // Stays true once one tag has ended in L, so a single swath to the left of number 0 is
        // enough.
        left = left || m.tag[std::strlen(m.tag) - 1] == 'L';
    }
    EXPECT_TRUE(current);
    EXPECT_TRUE(left);

    // FreeForm: swaths below number 0 are not drawn at all.
    _fpl_Field.Pattern = 8;
    _fpl_RecordedSwathCount = 3;
    // No tag may end in L now, so a picture has to begin with an empty label list; labels left
    // from the first one would fail the loop below.
    Draw();
    for (int i = 0; i < view.ScreenMarkerCount(); ++i) {
        const char* tag = view.ScreenMarkerAt(i).tag;
        EXPECT_NE(tag[std::strlen(tag) - 1], 'L') << tag;
    }
    // Swath -3 lies at east -18. A blue pixel there would mean that its line was drawn even though
    // its label was left out.
    EXPECT_EQ(Pixel(static_cast<int>(At(-18, 40).x + 0.5f), static_cast<int>(At(-18, 40).y + 0.5f)) ==
                  (qRgb(0, 0, 255) | 0xff000000u),
              false);
}

namespace {

// Strips of 4 m by 4 m, cols to a row, rows stored from the south-west corner.
void StoreGrid(CCoverageLayer& layer, int count, int cols, double west, double south)
{
    for (int n = 0; n < count; ++n) {
        // The remainder picks the column and the whole quotient the row. With 71 columns from
        // -140, strip 71 is the first of the second row, at (-140, -136).
        const double east = (n % cols) * 4.0 + west;
        const double north = (n / cols) * 4.0 + south;
        auto polygon = std::make_unique<CCoveragePolygon>();
        // Two edge pairs, the southern and the northern, span one strip; neighbouring strips share
        // their edges without a gap.
        for (const double y : {north, north + 4.0}) {
            SCoverageEdgePair pair;
            pair.m_LeftEast = east;
            pair.m_LeftNorth = y;
            pair.m_RightEast = east + 4.0;
            pair.m_RightNorth = y;
            polygon->AddPair(pair, false);
        }
        // A store that accepts the polygon takes it over, so the pointer lets go. If it is
        // refused, the pointer frees it.
        if (layer.GetCoverageStore()->Add(polygon.get()))
            polygon.release();
    }
}

} // namespace

TEST_F(MapView3DTest, CoverageIsReadPageByPageAndSkippedWithoutTheme)
{
    // 5000 strips packed around the vehicle, all within the 200 m square
    // of the culled mode: five query pages either way.
    CCoverageLayer layer;
    layer.SetIndex(0);
    StoreGrid(layer, 5000, 71, -140.0, -140.0);
    ASSERT_EQ(layer.GetCoverageStore()->GetCount(), 5000);
    view.SetCoverageLayer(&layer);
    view.SetTheme(DefaultCoverageTheme());
    Settle(0, 0, 0);
    auto ground = [&]() {
        // The middle of the strip from (0, 8) to (4, 12), in view ahead of the camera: ground
        // colour here means that no coverage was drawn over it.
        const SProjected p = At(2.0, 10.0);
        return Pixel(static_cast<int>(p.x), static_cast<int>(p.y)) == (CMapView3D::kGroundColour | 0xff000000u);
    };
    for (const bool culled : {true, false}) {
        SCOPED_TRACE(culled ? "culled" : "all");
        view.SetOption(CMapView3D::eCulled, culled);
        Draw();
        EXPECT_EQ(view.CoverageQueries(), 5);
        // A strip is counted either as drawn or as out of view, so the sum shows that none was
        // lost between pages. The counts start afresh with each picture.
        EXPECT_EQ(view.CoverageDrawn() + view.CoverageOutOfView(), 5000);
        EXPECT_GT(view.CoverageOutOfView(), 1000) << "those behind the camera";
        EXPECT_GT(view.CoverageDrawn(), 1000);
        EXPECT_FALSE(ground());
    }

    // No theme: the layer is left out, nothing is called through it.
    view.SetTheme(nullptr);
    Draw();
    EXPECT_EQ(view.CoverageDrawn(), 0);
    EXPECT_TRUE(ground());
    // The view outlives this local layer, so it must let go of the pointer before the test
    // returns.
    view.SetCoverageLayer(nullptr);
}

// More strips within 200 m of the vehicle than one query page holds: the
// culled mode draws every one, also those stored after the first page.
TEST_F(MapView3DTest, CulledCoverageBeyondTheFirstPageIsDrawn)
{
    CCoverageLayer layer;
    layer.SetIndex(0);
    StoreGrid(layer, 1600, 40, -80.0, -80.0); // 160 m square, rows from the south
    view.SetCoverageLayer(&layer);
    view.SetTheme(DefaultCoverageTheme());
    view.SetOption(CMapView3D::eCulled, true);
    Settle(0, 0, 0);
    Draw();
    // The strip at (0..4, 60..64) is number 35 x 40 + 20 = 1420.
    const SProjected p = At(2.0, 62.0);
    // A precondition of the pixel check: off the picture Pixel reads 0, and the failure would say
    // nothing about paging.
    ASSERT_TRUE(p.depth < 1.0f && p.x >= 0 && p.x < kSize && p.y >= 0 && p.y < kSize) << "in the picture";
    EXPECT_EQ(Pixel(static_cast<int>(p.x), static_cast<int>(p.y)), qRgb(255, 255, 0));
    EXPECT_EQ(view.CoverageQueries(), 2);
    view.SetCoverageLayer(nullptr);
}

// A rectangle the coverage layer passes over as out of view has no point
// that projects onto the picture: each lies behind the camera, or all lie
// past one edge.
TEST_F(MapView3DTest, RectanglesPassedOverAsOutOfViewReachNoPixel)
{
    struct Pose
    {
        double east;
        double north;
        double heading;
        int mode;
    };
    // The poses vary in mode and heading, and the last stands 10 km out on both axes, where floats
    // are coarser.
    const Pose poses[] = {{0, 0, 0, 1}, {500, -300, 2.1, 0}, {-40, 70, 4.0, 3}, {1e4, 1e4, 5.5, 4}};
    int passed = 0;
    int kept = 0;
    for (const Pose& pose : poses) {
        SCOPED_TRACE(testing::Message() << pose.east << ", " << pose.north << " heading " << pose.heading);
        view.SetViewMode(pose.mode);
        Settle(pose.east, pose.north, pose.heading);
        for (int i = -40; i <= 40; ++i) {
            for (int j = -40; j <= 40; ++j) {
                // Varies the size from cell to cell without random numbers, so a failure can be
                // repeated: i = j = 0 gives 90 % 23 = 21 and a size of 22.
                const int size = 1 + (i * 7 + j * 3 + 90) % 23;
                CBoundingRect rect;
                rect.Extend(static_cast<int>(pose.east) + i * 9, static_cast<int>(pose.north) + j * 9);
                rect.Extend(static_cast<int>(pose.east) + i * 9 + size, static_cast<int>(pose.north) + j * 9 + size);
                // Keeping a rectangle that turns out invisible costs time but loses nothing, so
                // kept ones are just counted. The test is strict the other way, about those passed
                // over.
                if (!view.GroundRectOutOfView(rect)) {
                    ++kept;
                    continue;
                }
                ++passed;
                // Points on and within a metre of the rectangle, 11 by 11.
                int behind = 0, left = 0, right = 0, above = 0, below = 0, points = 0;
                for (int a = 0; a <= 10; ++a) {
                    for (int b = 0; b <= 10; ++b) {
                        // Steps from 1 m before the rectangle to 1 m past it, in tenths of the
                        // widened side.
                        const float x = static_cast<float>(rect.GetMinX()) - 1.0f +
                                        (static_cast<float>(rect.Width()) + 2.0f) * static_cast<float>(a) / 10.0f;
                        const float y = static_cast<float>(rect.GetMinY()) - 1.0f +
                                        (static_cast<float>(rect.Height()) + 2.0f) * static_cast<float>(b) / 10.0f;
                        SProjected q{};
                        ++points;
                        // Written as not below 1 so that a depth that is not a number counts as
                        // behind too.
                        if (!view.Project(x, y, 0.0f, q) || !(q.depth < 1.0f)) {
                            ++behind;
                            continue;
                        }
                        const int px = CMapTransform::RoundToPixel(q.x);
                        const int py = CMapTransform::RoundToPixel(q.y);
                        left += px < 0;
                        right += px >= kSize;
                        above += py < 0;
                        below += py >= kSize;
                    }
                }
                // The points must share one reason. If some fell to the left and others to the
                // right, the rectangle could cross the picture between them.
                const bool reachesNoPixel = behind == points || left == points || right == points ||
                                            above == points || below == points;
                ASSERT_TRUE(reachesNoPixel) << rect.GetMinX() << ", " << rect.GetMinY() << " size " << size;
            }
        }
    }
    // Guards the test itself: a view that kept all rectangles, or passed over all, would otherwise
    // slip through.
    EXPECT_GT(passed, 1000);
    EXPECT_GT(kept, 1000);
}

// The newest hundred logged positions in front of the camera; those behind it
// are passed over without counting, so older ones in front take their place.
TEST_F(MapView3DTest, TrackPointsCountOnlyThoseInFrontOfTheCamera)
{
    const QRgb kTrack = qRgb(0, 0, 255);
    Settle(0, 0, 0);
    view.SetOption(CMapView3D::eTrackPoints, true);
    // Looks through 7 by 7 pixels around the projected point, since the mark is small and its
    // exact pixels do not matter here.
    auto blueNear = [&](double east, double north) {
        const SProjected p = At(east, north);
        const int x = static_cast<int>(p.x);
        const int y = static_cast<int>(p.y);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (x + dx >= 0 && x + dx < kSize && y + dy >= 0 && y + dy < kSize &&
                    Pixel(x + dx, y + dy) == (kTrack | 0xff000000u))
                    return true;
        return false;
    };

    Draw();
    EXPECT_EQ(view.TrackPointsDrawn(), 0) << "no track is being logged";

    // Oldest first: 30 in front on the right, 100 in front on the left, then
    // the 150 newest behind the camera.
    std::vector<ENUPoint> points;
    for (int k = 0; k < 30; ++k)
        points.push_back({12.0, 10.0 + 0.01 * k, 0.0});
    for (int k = 0; k < 100; ++k)
        points.push_back({-12.0, 10.0 + 0.01 * k, 0.0});
    for (int k = 0; k < 150; ++k)
        points.push_back({0.0, -80.0 - k, 0.0});
    {
        CInstalledTrack track(points);
        Draw();
        // Counting back from the newest, the 150 behind the camera are skipped and the 100 on the
        // left fill the quota, so the 30 older ones on the right are not reached.
        EXPECT_EQ(view.TrackPointsDrawn(), 100);
        EXPECT_TRUE(blueNear(-12.0, 10.5));
        EXPECT_FALSE(blueNear(12.0, 10.1)) << "older than the hundredth drawn";
    }
    // Leaves the 30 on the right and 50 on the left; the 20 put in front bring the track to
    // exactly 100, all of them before the camera.
    points.resize(30 + 50);
    points.insert(points.begin(), 20, {12.0, 10.0, 0.0});
    {
        CInstalledTrack track(points);
        Draw();
        EXPECT_EQ(view.TrackPointsDrawn(), 100);
        EXPECT_TRUE(blueNear(12.0, 10.1)) << "the whole track in front is drawn";
        view.SetOption(CMapView3D::eTrackPoints, false);
        Draw();
        EXPECT_EQ(Count(kTrack), 0);
    }
}

namespace {

// The field's levelling site, its origin (the master benchmark) 20 m ahead
// of a camera settled at the plane's origin looking north; points are given
// in local metres and stored in the site frame, shifted by (100, 180).
class MapView3DSiteTest : public MapView3DTest
{
protected:
    void SetUp() override
    {
        MapView3DTest::SetUp();
        FPL_ltp_set_origin(LLAPoint{-34.2, 146.1, 120.0});
        site = new CGradeonSystem();
        // The site coordinates of its origin. The origin lies at local (0, 20), and the shift of
        // (100, 180) used by Add turns that into (100, 200), so both descriptions name the same
        // place.
        site->SetTransform(CPoint3D(100.0, 200.0, 0.0));
        CPosition origin;
        origin.SetLLAHeld(true);
        origin.SetENU(0.0, 20.0, 0.0);
        site->SetOrigin(origin);
        field.SetGradeonSystem(site);
        view.SetField(&field);
        Settle(0, 0, 0);
    }
    void TearDown() override
    {
        // The field belongs to this derived fixture and is destroyed before the view in the base,
        // so the view must drop it first.
        view.SetField(nullptr);
        FPL_ltp_clear_origin();
        MapView3DTest::TearDown();
    }
    void Add(int kind, double east, double north, int number = 0)
    {
        // Takes local metres and stores site coordinates: (-5, 40) becomes (95, 220). The height
        // is the same 7 for all points.
        site->EditSurvey([=](CSurveyMesh& mesh) {
            mesh.AddPoint(new CSurveyPoint(kind, east + 100.0, north + 180.0, 7.0, number));
        });
    }
    // Pixels of a colour in the column through a ground point, within a few
    // rows of it.
    int AcrossAt(double east, double north, QRgb rgb) const
    {
        // For a line running across the picture, the number of matching pixels in these nine rows
        // is its thickness.
        const SProjected p = At(east, north);
        const int x = static_cast<int>(p.x + 0.5f);
        const int y = static_cast<int>(p.y + 0.5f);
        int n = 0;
        for (int j = y - 4; j <= y + 4; ++j)
            n += j >= 0 && j < kSize && Pixel(x, j) == (rgb | 0xff000000u);
        return n;
    }
    CField field;
    CGradeonSystem* site = nullptr;
};

const QRgb kSiteRed = qRgb(255, 0, 0);
const QRgb kSiteOrange = qRgb(255, 128, 0);

} // namespace

TEST_F(MapView3DSiteTest, ASiteWithoutOriginDrawsNothingOneBoundaryPointOnlyItsDisc)
{
    // The master alone: an orange disc and flag at the origin.
    Draw();
    EXPECT_GT(Count(kSiteOrange), 0);
    EXPECT_EQ(Count(kSiteRed), 0);

    Add(eBOUNDARY, -5, 40);
    Draw();
    const int disc = Count(kSiteRed);
    // A radius of 4 covers about 50 pixels (pi x 16); the bounds leave room for how the edge is
    // rasterised.
    EXPECT_GT(disc, 20) << "a disc of radius 4";
    EXPECT_LT(disc, 70);
    const SProjected p = At(-5, 40);
    EXPECT_EQ(Pixel(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f)), kSiteRed | 0xff000000u);

    field.SetGradeonSystem(new CGradeonSystem());
    // Add works through this pointer, so it has to follow the field to its new system. That one is
    // given no origin, and its two boundary points must stay invisible.
    site = field.GetGradeonSystem();
    Add(eBOUNDARY, -5, 40);
    Add(eBOUNDARY, 5, 40);
    Draw();
    EXPECT_EQ(Count(kSiteRed) + Count(kSiteOrange), 0) << "no origin, nothing drawn";
}

TEST_F(MapView3DSiteTest, TheClosingBoundaryEdgeIsThinnerSectionLinesJoinWithinALine)
{
    // Left side, near edge, right side, then the far edge closes the outline.
    Add(eBOUNDARY, -10, 50);
    Add(eBOUNDARY, -10, 30);
    Add(eBOUNDARY, 10, 30);
    Add(eBOUNDARY, 10, 50);
    Add(eSECTION, -8, 40, 0);
    Add(eSECTION, -2, 40, 0);
    Add(eSECTION, 2, 40, 1);
    Add(eSECTION, 8, 40, 1);
    Add(eSURVEY, 0, 45);
    Add(eBENCHMARK, 6, 34, 3);
    Draw();
    // Off the middle column, where the master's flag pole stands.
    EXPECT_EQ(AcrossAt(-6, 30, kSiteRed), 2) << "the near edge at width 2";
    // The outline runs down the left side, along north 30 and up the right side. The edge at north
    // 50, from the last point back to the first, is the one that closes it.
    EXPECT_EQ(AcrossAt(-6, 50, kSiteRed), 1) << "the closing far edge at width 1";
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_GT(AcrossAt(-5, 40, white), 0) << "within section line 0";
    EXPECT_GT(AcrossAt(5, 40, white), 0) << "within section line 1";
    EXPECT_EQ(AcrossAt(0, 40, white), 0) << "no join between the two lines";
    const SProjected survey = At(0, 45);
    EXPECT_EQ(Pixel(static_cast<int>(survey.x + 0.5f), static_cast<int>(survey.y + 0.5f)), 0xff000000u)
        << "a survey point in black";
    // Benchmark 3: its disc beside the flag's pole.
    EXPECT_GT(AcrossAt(6.8, 34, kSiteOrange), 0);
}
