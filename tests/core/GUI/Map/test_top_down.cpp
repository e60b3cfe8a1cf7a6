// The top-down view: zooms and the whole-field fit, the frame transform in
// north-up and heading-up, the vehicle with its implement chain, and the
// field layers (prescription zones, coverage, features, the grid, the
// levelling survey and design picture, the paused vehicle, tagged markers),
// read back from the 8-bit picture.
#include "core/Field/Field.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "core/GUI/Map/VectorIcon.h"
#include "TrackPointsFixture.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/SectionLayout.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/FPLTypes.h"
#include "libs/fpl/swaths/FPLRecording.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/Implement.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Operations/Variety.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

const int kSize = 200;
const QRgb kBackground = qRgb(153, 204, 0);

ENUPoint Point(double east, double north)
{
    return {east, north, 0.0};
}

CBoundingRect Rect(int minX, int minY, int maxX, int maxY)
{
    CBoundingRect rect;
    rect.Extend(minX, minY);
    rect.Extend(maxX, maxY);
    return rect;
}

// An edge pair across the strip: left edge at left, right edge at right.
SCoverageEdgePair EdgePair(const ENUPoint& left, const ENUPoint& right)
{
    SCoverageEdgePair pair;
    pair.m_LeftEast = left.east;
    pair.m_LeftNorth = left.north;
    pair.m_RightEast = right.east;
    pair.m_RightNorth = right.north;
    return pair;
}

std::unique_ptr<CCoveragePolygon> Square(double east, double north, double size)
{
    auto polygon = std::make_unique<CCoveragePolygon>();
    polygon->AddPair(EdgePair(Point(east, north), Point(east + size, north)), false);
    polygon->AddPair(EdgePair(Point(east, north + size), Point(east + size, north + size)), false);
    return polygon;
}

// The store takes the polygon when it holds area; otherwise it is freed here.
bool Store(CCoverageLayer& layer, std::unique_ptr<CCoveragePolygon> polygon)
{
    if (!layer.GetCoverageStore()->Add(polygon.get()))
        return false;
    polygon.release();
    return true;
}

// A coverage layer on the map's layer 0.
struct SLayer
{
    SLayer() { layer.SetIndex(0); }
    CCoverageLayer layer;
};

class TopDownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widget.resize(kSize, kSize);
        image = QImage(kSize, kSize, QImage::Format_Indexed8);
        image.setColorCount(CMapWidget::kPaletteSize);
        for (int i = 0; i < CMapWidget::kPaletteSize; ++i)
            image.setColor(i, i <= CMapWidget::kMapPaletteEntries ? CMapWidget::kMapPalette[i] : 0);
        implement.setSectionCount(1);
        implement.setSectionWidth(0, 6.0);
        CMapView2D::SetImplementSource([this] { return &implement; });
        view.SetField(&field);
        view.SetNorthUp(true);
    }
    void TearDown() override { CMapView2D::SetImplementSource(nullptr); }

    void Draw()
    {
        view.SetVehiclePose(view.VehiclePosition(), view.ChainPoint(0)); // asks for a frame
        canvas.Attach(&image);
        view.Render(&canvas);
    }
    // Colours without alpha: palette entry 0 (black) holds 0. A point off
    // the picture reads 0, which no colour compares equal to.
    QRgb Pixel(int x, int y) const
    {
        if (!image.valid(x, y))
            return 0;
        return image.color(image.pixelIndex(x, y)) | 0xff000000u;
    }
    QPoint ScreenAt(double east, double north) const
    {
        int x = 0;
        int y = 0;
        view.FrameTransform().WorldToScreen(east, north, x, y);
        return {x, y};
    }
    QRgb PixelAt(double east, double north) const
    {
        const QPoint at = ScreenAt(east, north);
        return Pixel(at.x(), at.y());
    }
    // The colour as the widget shows it, alpha and all: palette entry 0 is
    // no colour, and the field under the map shows through it.
    QRgb ShownAt(double east, double north) const
    {
        const QPoint at = ScreenAt(east, north);
        return image.valid(at) ? image.color(image.pixelIndex(at)) : 0;
    }

    CField field;
    CImplement implement;
    CMapWidget widget{nullptr};
    CMapView2D view{nullptr, &widget};
    CRasterCanvas canvas;
    QImage image;
};

} // namespace

TEST_F(TopDownTest, StartsAtTheSecondZoomWithEveryLayerOption)
{
    EXPECT_EQ(view.GetScale(), 4.0f);
    EXPECT_EQ(view.ViewMode(), 1);
    EXPECT_TRUE(view.TestOption(1 | 4 | 8 | 16));
    EXPECT_FALSE(view.TestOption(CMapView2D::eFixedSizeVehicle));
    EXPECT_EQ(view.VehiclePosition().east, 0.0);
    EXPECT_EQ(view.ChainPoint(1).east, kFPLNullDouble);
}

TEST_F(TopDownTest, ZoomTable)
{
    const float zooms[] = {8.0f, 4.0f, 2.0f, 1.0f};
    view.SetVehiclePose(Point(5, 6), Point(5, 1));
    for (int mode = 0; mode < 4; ++mode) {
        view.SetViewMode(mode);
        EXPECT_EQ(view.GetScale(), zooms[mode]) << mode;
        EXPECT_EQ(view.ViewCentre().east, 5.0);
    }
}

TEST_F(TopDownTest, WholeFieldOnEmptyExtentsKeepsTheCentre)
{
    view.SetVehiclePose(Point(7, 8), Point(7, 3));
    view.SetViewMode(4);
    EXPECT_EQ(view.GetScale(), 1.0f);
    EXPECT_EQ(view.ViewCentre().east, 7.0);
    EXPECT_EQ(view.ViewCentre().north, 8.0);
}

TEST_F(TopDownTest, WholeFieldFitTakesTheVehicleOnlyWhenNear)
{
    field.ExtendExtents(Rect(0, 0, 100, 100));
    struct Case
    {
        double vehicleEast;
        bool vehicleShown;
        float scale;
        double centreEast;
    };
    const Case cases[] = {
        {50, true, 2.0f * 0.9f, 50},            // inside: the field decides
        {700, true, 2.0f * 0.9f, 50},           // beyond 500 m: left out
        {550, true, static_cast<float>(200.0 / 560) * 0.9f, 280}, // near: the field grows to 0..560
        {550, false, 2.0f * 0.9f, 50},          // no vehicle on this map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicleEast);
        view.SetOption(CMapView2D::eVehicleShown, c.vehicleShown);
        view.SetVehiclePose(Point(c.vehicleEast, 50), Point(c.vehicleEast, 45));
        view.SetViewMode(4);
        EXPECT_FLOAT_EQ(view.GetScale(), c.scale);
        EXPECT_EQ(view.ViewCentre().east, c.centreEast);
        EXPECT_EQ(view.ViewCentre().north, 50.0);
    }
}

TEST_F(TopDownTest, WholeFieldOnlyZoomsOut)
{
    field.ExtendExtents(Rect(0, 0, 100, 100));
    view.SetVehiclePose(Point(50, 50), Point(50, 45));
    view.SetViewMode(4);
    Draw();
    const float fitted = view.GetScale();
    EXPECT_FLOAT_EQ(fitted, 1.8f);

    view.SetVehiclePose(Point(300, 50), Point(300, 45));
    Draw();
    const float out = view.GetScale();
    EXPECT_LT(out, fitted) << "a vehicle leaving the shown area zooms out";
    EXPECT_EQ(view.ViewCentre().east, 50.0) << "the centre stays";
    int x = 0;
    int y = 0;
    view.FrameTransform().WorldToScreen(310, 50, x, y);
    EXPECT_GE(x, 0);
    EXPECT_LE(x, kSize);

    view.SetVehiclePose(Point(50, 50), Point(50, 45));
    Draw();
    EXPECT_EQ(view.GetScale(), out) << "coming back does not zoom in";
}

TEST_F(TopDownTest, ScaleIsClampedWhenDrawn)
{
    const struct
    {
        float set;
        float drawn;
    } cases[] = {{20.0f, 10.0f}, {0.0f, 1e-5f}, {-3.0f, 1e-5f}, {NAN, 1e-5f}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        view.SetScale(c.set);
        Draw();
        EXPECT_EQ(view.GetScale(), c.drawn);
        int x = 0;
        int y = 0;
        view.FrameTransform().WorldToScreen(10, 0, x, y);
        EXPECT_EQ(x, kSize / 2 + static_cast<int>(10 * c.drawn + 0.5f));
    }
}

TEST_F(TopDownTest, HeadingUpTurnsTheMapNorthUpDoesNot)
{
    view.SetHeadings(M_PI / 2, M_PI / 2);
    view.AddTaggedMarker(10, 0, "A", qRgb(255, 0, 0));
    const float scale = view.GetScale();
    const int offset = static_cast<int>(10 * scale);

    view.SetNorthUp(false);
    Draw();
    int x = 0;
    int y = 0;
    view.FrameTransform().WorldToScreen(10, 0, x, y);
    EXPECT_EQ(x, kSize / 2);
    EXPECT_EQ(y, kSize / 2 - offset) << "10 m east is straight ahead, above the centre";
    EXPECT_EQ(Pixel(kSize / 2, kSize / 2 - offset), qRgb(255, 0, 0));
    EXPECT_GT(view.VisibleRect().Width(), kSize / scale) << "widened for the turned corners";

    view.SetNorthUp(true);
    Draw();
    view.FrameTransform().WorldToScreen(10, 0, x, y);
    EXPECT_EQ(x, kSize / 2 + offset);
    EXPECT_EQ(y, kSize / 2);
    EXPECT_EQ(Pixel(kSize / 2 + offset, kSize / 2), qRgb(255, 0, 0));
    EXPECT_EQ(Pixel(kSize / 2, kSize / 2 - offset), kBackground);
}

TEST_F(TopDownTest, ImplementChainStopsAtItsFirstUnsetPoint)
{
    view.SetVehiclePose(Point(0, 0), Point(0, -5));
    view.SetMarker(2, Point(0, -10));
    view.SetMarker(4, Point(0, -20)); // behind an unset point 2
    Draw();
    const QRgb black = qRgb(0, 0, 0);
    // In black as the widget shows it, not left clear for the field to show
    // through.
    EXPECT_EQ(ShownAt(0, -7.5), black) << "hitch line from point 0 to point 1";
    EXPECT_EQ(ShownAt(2.5, -10), black) << "the bar across point 1";
    EXPECT_EQ(ShownAt(2.5, -5), black) << "the bar across point 0";
    EXPECT_EQ(PixelAt(4, -10), kBackground) << "the bar is the implement's 6 m";
    EXPECT_EQ(PixelAt(0, -15), kBackground) << "no line past the unset point";
    EXPECT_EQ(PixelAt(2.5, -20), kBackground);
    EXPECT_EQ(PixelAt(0, 0), VectorIconColour(0)) << "the vehicle";
}

TEST_F(TopDownTest, PairedChainDrawsMidpoints)
{
    view.SetSingleChain(false);
    view.SetVehiclePose(Point(0, 0), Point(-4, -10));
    view.SetMarker(2, Point(4, -10));
    Draw();
    EXPECT_EQ(PixelAt(0, -5), qRgb(0, 0, 0)) << "line to the midpoint";
    EXPECT_EQ(PixelAt(2.5, -10), qRgb(0, 0, 0)) << "bar at the midpoint";
    EXPECT_EQ(PixelAt(-4, -8), kBackground);
}

TEST_F(TopDownTest, NoChainWithoutAnImplementPositionNoVehicleWithoutOption4)
{
    view.SetVehiclePose(Point(0, 0), kFPLNullENU);
    view.SetMarker(2, Point(0, -10));
    Draw();
    EXPECT_EQ(PixelAt(0, -10), kBackground);
    EXPECT_EQ(PixelAt(0, -5), kBackground);
    EXPECT_EQ(PixelAt(0, 0), VectorIconColour(0));

    view.SetVehiclePose(Point(0, 0), Point(0, -5));
    view.SetOption(CMapView2D::eVehicleShown, false);
    Draw();
    EXPECT_EQ(PixelAt(0, 0), kBackground);
    EXPECT_EQ(PixelAt(0, -7), kBackground);
}

TEST_F(TopDownTest, VehicleIconAndColourAreClampedToTheIconSet)
{
    Draw();
    EXPECT_FALSE(view.RedrawPending());
    view.SetVehicleIcon(5, 5);
    EXPECT_EQ(view.VehicleIcon(), 4);
    EXPECT_EQ(view.VehicleColour(), 4);
    EXPECT_TRUE(view.RedrawPending());
    view.SetVehicleIcon(-2, 1);
    EXPECT_EQ(view.VehicleIcon(), 0);
    EXPECT_EQ(view.VehicleColour(), 1);
    canvas.Attach(&image);
    view.Render(&canvas);
    EXPECT_EQ(PixelAt(0, 0), VectorIconColour(1));
    EXPECT_FALSE(view.RedrawPending());
    view.SetVehicleIcon(0, 1);
    EXPECT_FALSE(view.RedrawPending()) << "no change, no picture";
}

TEST_F(TopDownTest, NothingIsDrawnWithoutARedrawRequest)
{
    Draw();
    image.fill(0);
    canvas.Attach(&image);
    view.Render(&canvas);
    EXPECT_EQ(image.pixelIndex(5, 5), 0) << "the picture is left as it was";
}

// In the whole-field view the zones are chosen around the view's centre,
// so a zone far from the vehicle but inside the field is drawn.
TEST_F(TopDownTest, PrescriptionZonesAreCulledAroundTheViewCentre)
{
    field.ExtendExtents(Rect(-500, -500, 500, 500));
    CPrescriptionStore* zones = field.GetPrescriptionStore();
    const auto square = [](double e, double n) {
        return ENUPointVector{Point(e, n), Point(e + 60, n), Point(e + 60, n + 60), Point(e, n + 60), Point(e, n)};
    };
    ASSERT_TRUE(zones->Add({100.0f}, square(-430, -430)));
    ASSERT_TRUE(zones->Add({200.0f}, square(300, -430)));
    ASSERT_TRUE(zones->Add({0.0f}, square(-430, 300)));  // no rate
    ASSERT_TRUE(zones->Add({-1.0f}, square(300, 300)));  // no rate either
    SLayer zero;
    CCoverageLayer& layer = zero.layer;
    view.SetCoverageLayer(&layer);
    view.SetVehiclePose(Point(480, 480), Point(480, 475));
    view.SetViewMode(4);
    Draw();
    // The ramp spans every zone's rate, the undrawn 0 and -1 too.
    EXPECT_EQ(PixelAt(-400, -400), CAbstractMap::RateColourIn(100.0, -1.0, 200.0)) << "far from the vehicle";
    EXPECT_NE(PixelAt(-400, -400), qRgb(51, 255, 255)) << "100 is not the lowest rate";
    EXPECT_EQ(PixelAt(330, -400), qRgb(255, 0, 255)) << "the highest rate";
    EXPECT_EQ(PixelAt(-400, 330), kBackground);
    EXPECT_EQ(PixelAt(330, 330), kBackground);

    view.SetPrescriptionVisible(false);
    Draw();
    EXPECT_EQ(PixelAt(-400, -400), kBackground);
}

TEST_F(TopDownTest, CoverageMarksOverlaps)
{
    SLayer zero;
    CCoverageLayer& layer = zero.layer;
    ASSERT_TRUE(Store(layer, Square(-10, -10, 8)));
    ASSERT_TRUE(Store(layer, Square(-6, -10, 8)));
    auto single = std::make_unique<CCoveragePolygon>();
    single->AddPair(EdgePair(Point(10, 10), Point(20, 10)), false);
    EXPECT_FALSE(Store(layer, std::move(single))) << "one pair covers nothing";
    view.SetCoverageLayer(&layer);
    view.SetOption(CMapView2D::eVehicleShown, false);
    Draw();
    EXPECT_EQ(PixelAt(-9, -5), qRgb(255, 255, 0)) << "covered once";
    EXPECT_EQ(PixelAt(-4, -5), qRgb(128, 128, 0)) << "covered twice";
    EXPECT_EQ(PixelAt(1, -5), qRgb(255, 255, 0));
    EXPECT_EQ(PixelAt(5, -5), kBackground);
    EXPECT_EQ(view.CoverageDrawn(), 2);

    // The strip still being recorded is drawn too: a 5 m tool driven north
    // from (10, 10) to (10, 15) on one section that is on.
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    CImplement implement;
    implement.setSectionCount(1);
    implement.setApplicationWidth(5.0);
    CSectionLayout layout;
    layout.SetSectionCount(1);
    layout.SetSectionWidth(0, 5.0);
    layout.SetSectionOnMask(1);
    layer.SetSource(&layout);
    layer.SetImplement(&implement);
    for (int i = 0; i <= 10; ++i) {
        SGPSData fix;
        fix.m_Position.SetENU(12.5, 10.0 + 0.5 * i, 0.0);
        fix.m_Heading = 0.0;
        fix.m_GPSQuality = 2;
        layer.OnFix(fix);
    }
    ASSERT_EQ(layer.GetStripCount(), 1);
    ASSERT_EQ(layer.GetCoverageStore()->GetCount(), 2) << "the open strip is not stored yet";
    Draw();
    EXPECT_EQ(PixelAt(12, 12), qRgb(255, 255, 0));
    layer.Reset();
    FPL_ltp_clear_origin();

    view.SetCoverageVisible(false);
    Draw();
    EXPECT_EQ(PixelAt(-9, -5), kBackground);
}

// More polygons in the view than one query page holds: every one is drawn,
// live and in the summary picture alike; those off the view are not.
TEST_F(TopDownTest, EveryStoredPolygonInTheViewIsDrawnPageByPage)
{
    SLayer zero;
    CCoverageLayer& layer = zero.layer;
    // 1500 squares of a metre, 30 to a row, rows stored from north -25 to
    // north 24: all within the 50 m the view shows around the vehicle.
    for (int n = 0; n < 1500; ++n)
        ASSERT_TRUE(Store(layer, Square(n % 30 - 15, n / 30 - 25, 1.0)));
    ASSERT_TRUE(Store(layer, Square(100, 100, 4.0))) << "off the view";
    view.SetCoverageLayer(&layer);
    view.SetOption(CMapView2D::eVehicleShown, false);
    const QRgb covered = qRgb(255, 255, 0);
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "summary picture");
        view.SetOption(CMapView2D::eLiveDrawing, live);
        view.SetTheme(DefaultCoverageTheme()); // the picture of the coverage drawn anew
        Draw();
        EXPECT_EQ(view.CoverageDrawn(), 1500);
        EXPECT_EQ(view.CoveragePages(), 2);
        EXPECT_EQ(PixelAt(0.5, -24.5), covered) << "polygon 15, on the first page";
        EXPECT_EQ(PixelAt(0.5, 20.5), covered) << "polygon 1365, beyond the first page";
        EXPECT_EQ(PixelAt(14.5, 24.5), covered) << "the last one in the view";
        EXPECT_EQ(PixelAt(20.5, 0.5), kBackground);
    }
}

// The same through the map widget on the map drawing thread, as the run
// screen draws: the widget's own picture and palette keep the coverage
// picture from one frame to the next.
TEST_F(TopDownTest, TheDrawingThreadShowsCoverageBeyondOnePageAndThenOnlyWhatIsNew)
{
    SLayer zero;
    CCoverageLayer& layer = zero.layer;
    for (int n = 0; n < 1500; ++n)
        ASSERT_TRUE(Store(layer, Square(n % 30 - 15, n / 30 - 25, 1.0)));
    view.SetCoverageLayer(&layer);
    view.SetOption(CMapView2D::eVehicleShown, false);
    auto shown = [this](double east, double north) {
        const QImage picture = widget.Picture();
        int x = 0;
        int y = 0;
        view.FrameTransform().WorldToScreen(east, north, x, y);
        return picture.valid(x, y) ? picture.color(picture.pixelIndex(x, y)) : 0u;
    };
    CDrawThread::Instance()->Start();
    view.SetVehiclePose(Point(0, 0), Point(0, 0));
    ASSERT_TRUE(widget.WaitForFrame());
    EXPECT_EQ(shown(0.5, 20.5), qRgb(255, 255, 0)) << "polygon 1365, beyond the first page";
    EXPECT_EQ(view.CoverageDrawn(), 1500);

    ASSERT_TRUE(Store(layer, Square(-20, 0, 2.0)));
    view.SetVehiclePose(Point(0, 0), Point(0, 0));
    ASSERT_TRUE(widget.WaitForFrame());
    CDrawThread::Instance()->Stop();
    EXPECT_EQ(shown(-19, 1), qRgb(255, 255, 0));
    EXPECT_EQ(shown(0.5, 20.5), qRgb(255, 255, 0));
    EXPECT_EQ(view.CoverageDrawn(), 1) << "only the polygon stored since";
    EXPECT_EQ(view.CoverageShown(), 1501);
}

namespace {

// Every pixel's colour, row by row.
std::vector<QRgb> Colours(const QImage& image)
{
    std::vector<QRgb> colours;
    colours.reserve(static_cast<size_t>(image.width() * image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.push_back(image.color(image.pixelIndex(x, y)));
    return colours;
}

std::unique_ptr<CCoveragePolygon> RatedSquare(double east, double north, double size, double rate, int quality)
{
    auto polygon = Square(east, north, size);
    polygon->SetRate(rate);
    polygon->SetGpsQuality(quality);
    return polygon;
}

// The view keeps the picture of its stored coverage from frame to frame;
// each frame is compared with the frame a new view draws of the same state.
class TopDownKeptCoverageTest : public TopDownTest
{
protected:
    void SetUp() override
    {
        TopDownTest::SetUp();
        layer.SetIndex(0);
        view.SetCoverageLayer(&layer);
        view.SetOption(CMapView2D::eVehicleShown | CMapView2D::eGrid, false);
        view.SetVehiclePose(Point(0, 0), Point(0, 0));
    }
    void TearDown() override
    {
        layer.GetCoverageStore()->Clear();
        TopDownTest::TearDown();
    }

    // A frame of the view under test, then one of a new view of the same
    // state into a picture of its own; the colours must match everywhere.
    void ExpectSameAsDrawnAnew()
    {
        Draw();
        CMapWidget freshWidget(nullptr);
        freshWidget.resize(kSize, kSize);
        CMapView2D fresh(nullptr, &freshWidget);
        fresh.SetField(&field);
        fresh.SetCoverageLayer(&layer);
        fresh.SetTheme(view.Theme());
        fresh.SetNorthUp(view.IsNorthUp());
        fresh.SetOption(CMapView2D::eVehicleShown | CMapView2D::eGrid, false);
        fresh.SetCoverageVisible(view.IsCoverageVisible());
        fresh.SetVehiclePose(view.VehiclePosition(), view.ChainPoint(0));
        fresh.SetHeadings(view.VehicleHeading(), view.ImplementHeading());
        fresh.SetScale(view.GetScale());
        QImage picture(kSize, kSize, QImage::Format_Indexed8);
        picture.setColorCount(CMapWidget::kPaletteSize);
        for (int i = 0; i < CMapWidget::kPaletteSize; ++i)
            picture.setColor(i, i <= CMapWidget::kMapPaletteEntries ? CMapWidget::kMapPalette[i] : 0);
        CRasterCanvas freshCanvas;
        freshCanvas.Attach(&picture);
        fresh.Render(&freshCanvas);
        EXPECT_EQ(fresh.CoverageShown(), view.CoverageShown());
        EXPECT_TRUE(Colours(image) == Colours(picture)) << "the kept picture differs from one drawn anew";
    }
    void Add(std::unique_ptr<CCoveragePolygon> polygon) { ASSERT_TRUE(Store(layer, std::move(polygon))); }

    CCoverageLayer layer;
};

} // namespace

TEST_F(TopDownKeptCoverageTest, OnlyPolygonsStoredSinceTheLastFrameAreDrawn)
{
    for (int n = 0; n < 40; ++n)
        Add(Square(n % 8 * 3 - 12, n / 8 * 3 - 12, 4.0)); // overlapping: the overlap colour shows
    ExpectSameAsDrawnAnew();
    EXPECT_EQ(view.CoverageDrawn(), 40);
    EXPECT_EQ(view.CoverageFramesKept(), 0);

    ExpectSameAsDrawnAnew();
    EXPECT_EQ(view.CoverageDrawn(), 0) << "nothing new";
    EXPECT_EQ(view.CoverageFramesKept(), 1);

    Add(Square(-2, -2, 6.0)); // over old coverage: overlap marked against it
    Add(Square(15, 15, 3.0));
    ExpectSameAsDrawnAnew();
    EXPECT_EQ(view.CoverageDrawn(), 2);
    EXPECT_EQ(view.CoverageShown(), 42);
    EXPECT_EQ(PixelAt(0, 0), qRgb(128, 128, 0));
    EXPECT_EQ(view.CoverageFramesKept(), 2);
}

// Each change that can alter a kept pixel has the next frame draw the whole
// coverage anew, and the frame matches one drawn by a new view.
TEST_F(TopDownKeptCoverageTest, AnyChangeOfWhatThePixelsShowDrawsThemAnew)
{
    for (int n = 0; n < 30; ++n)
        Add(RatedSquare(n % 6 * 4 - 12, n / 6 * 4 - 12, 4.0, 10.0 * n, n % 12));
    auto rates = std::make_shared<CAppliedRateTheme>();
    rates->Prepare(&layer);
    view.SetTheme(rates);
    ExpectSameAsDrawnAnew();
    CVariety wheat;
    wheat.SetColour(qRgb(10, 20, 200));
    auto varieties = std::make_shared<CVarietyTheme>(nullptr);
    QImage replaced;

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"the vehicle moves", [&] { view.SetVehiclePose(Point(3.5, -2.25), Point(3.5, -2.25)); }},
        {"another zoom", [&] { view.SetViewMode(0); }},
        {"heading up, turning", [&] {
             view.SetNorthUp(false);
             view.SetHeadings(0.7, 0.7);
         }},
        {"the rate range grows", [&] {
             Add(RatedSquare(30, 30, 2.0, 5000.0, 1));
             rates->Prepare(&layer);
         }},
        {"another theme", [&] { view.SetTheme(std::make_shared<CGPSQualityTheme>()); }},
        {"the same theme set again", [&] { view.SetTheme(view.Theme()); }},
        {"the store cleared and filled anew", [&] {
             layer.GetCoverageStore()->Clear();
             for (int n = 0; n < 10; ++n)
                 Add(RatedSquare(n * 2 - 10, 5, 2.0, 1.0, 2));
         }},
        {"a variety's colour", [&] {
             auto polygon = Square(-4, -8, 5.0);
             polygon->SetVariety(&wheat);
             Add(std::move(polygon));
             view.SetTheme(varieties);
             Draw();
             wheat.SetColour(qRgb(200, 20, 10));
         }},
        {"a new picture with its own palette", [&] {
             replaced = QImage(kSize, kSize, QImage::Format_Indexed8);
             replaced.setColorCount(CMapWidget::kPaletteSize);
             for (int i = 0; i < CMapWidget::kPaletteSize; ++i)
                 replaced.setColor(i, i <= CMapWidget::kMapPaletteEntries ? CMapWidget::kMapPalette[i] : 0);
             replaced.setColor(22, qRgb(1, 2, 3)); // the entry the first new colour took before
             image = replaced;
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ExpectSameAsDrawnAnew();
        EXPECT_EQ(view.CoverageFramesKept(), 0);
        EXPECT_EQ(view.CoverageDrawn(), view.CoverageShown());
    }
}

namespace {

// A theme the GUI thread replaces while a frame is using it.
class SwappedTheme : public CCoverageTheme
{
public:
    SwappedTheme(CMapView2D* view, std::shared_ptr<CCoverageTheme> next) : m_view(view), m_next(std::move(next)) {}
    int GetKind() const override { return 3; }
    QString GetTitle() const override { return "Swapped"; }
    QRgb GetColour(const CCoveragePolygon&) const override
    {
        if (m_next)
            m_view->SetTheme(std::move(m_next)); // drops the view's own hold on this theme
        return qRgb(200, 0, 0);
    }

private:
    CMapView2D* m_view;
    mutable std::shared_ptr<CCoverageTheme> m_next;
};

} // namespace

TEST_F(TopDownTest, AThemeReplacedDuringAFrameLivesUntilTheFrameEnds)
{
    SLayer zero;
    CCoverageLayer& layer = zero.layer;
    ASSERT_TRUE(Store(layer, Square(-10, -10, 4)));
    ASSERT_TRUE(Store(layer, Square(5, 5, 4)));
    view.SetCoverageLayer(&layer);
    auto next = std::make_shared<COverlapTheme>();
    auto swapped = std::make_shared<SwappedTheme>(&view, next);
    std::weak_ptr<CCoverageTheme> watch = swapped;
    view.SetTheme(std::move(swapped));
    Draw();
    EXPECT_TRUE(watch.expired()) << "freed once the frame let go";
    EXPECT_EQ(view.Theme(), next);
    EXPECT_EQ(PixelAt(-8, -8), qRgb(200, 0, 0));
    EXPECT_EQ(PixelAt(7, 7), qRgb(200, 0, 0)) << "the whole frame in one theme";
    Draw();
    EXPECT_EQ(PixelAt(7, 7), qRgb(255, 255, 0)) << "the next frame takes the new theme";
}

TEST_F(TopDownTest, ImageOverlaysAreDrawnTurnedAboutTheirCentre)
{
    QImage overlay(4, 2, QImage::Format_Indexed8);
    overlay.setColorCount(CMapWidget::kPaletteSize);
    overlay.fill(21); // palette red
    view.AddImageOverlay(0, 10, 2.0, M_PI / 2, overlay); // 8 x 4 m turned to 4 x 8 m
    Draw();
    EXPECT_EQ(PixelAt(0, 13), qRgb(255, 0, 0));
    EXPECT_EQ(PixelAt(1.5, 10), qRgb(255, 0, 0));
    EXPECT_EQ(PixelAt(3, 10), kBackground) << "turned: only 4 m across";
}

namespace {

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

SMapFeature Feature(QRgb colour, std::vector<ENUPoint> points, double warning = -1.0, double alarm = -1.0)
{
    SMapFeature feature;
    feature.colour = colour;
    feature.points = std::move(points);
    feature.warningRadius = warning;
    feature.alarmRadius = alarm;
    return feature;
}

const QRgb kGridColour = qRgb(102, 153, 0);

// The field's features through the source both views read; the vehicle
// away from them and not drawn, so only the layers under test mark the picture.
class TopDownLayersTest : public TopDownTest
{
protected:
    void SetUp() override
    {
        TopDownTest::SetUp();
        CAbstractMap::SetFeatureSource(&features);
        view.SetOption(CMapView2D::eVehicleShown | CMapView2D::eGrid, false);
    }
    void TearDown() override
    {
        CAbstractMap::SetFeatureSource(nullptr);
        TopDownTest::TearDown();
    }
    // Pixels of one colour in column x, or in row y.
    int InColumn(int x, QRgb colour) const
    {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            n += Pixel(x, y) == colour;
        return n;
    }
    int InRow(int y, QRgb colour) const
    {
        int n = 0;
        for (int x = 0; x < kSize; ++x)
            n += Pixel(x, y) == colour;
        return n;
    }
    CFakeFeatures features;
};

} // namespace

TEST_F(TopDownLayersTest, GridRunsAMetreShortOfTheTensAroundTheVehicleAndTurnsWithTheMap)
{
    // Vehicle at (23.7, -14.2): the grid's origin is (20, -10), its lines at
    // east 19, 9, 29, ... and north -11, -1, -21, ...
    view.SetVehiclePose(Point(23.7, -14.2), Point(23.7, -14.2));
    view.SetOption(CMapView2D::eGrid, true);
    Draw();
    int x = 0;
    int y = 0;
    view.FrameTransform().WorldToScreen(19.0, -14.2, x, y);
    EXPECT_EQ(InColumn(x, kGridColour), kSize) << "east 19 is a line from top to bottom";
    view.FrameTransform().WorldToScreen(20.0, -14.2, x, y);
    EXPECT_LT(InColumn(x, kGridColour), kSize / 4) << "east 20 is not";
    view.FrameTransform().WorldToScreen(23.7, -11.0, x, y);
    EXPECT_EQ(InRow(y, kGridColour), kSize) << "north -11 is a line from side to side";

    // Heading-up at 30 degrees: no column and no row is a line any more.
    view.SetNorthUp(false);
    view.SetHeadings(M_PI / 6, M_PI / 6);
    Draw();
    int longestColumn = 0;
    int longestRow = 0;
    for (int i = 0; i < kSize; ++i) {
        longestColumn = std::max(longestColumn, InColumn(i, kGridColour));
        longestRow = std::max(longestRow, InRow(i, kGridColour));
    }
    EXPECT_GT(longestColumn, 0);
    EXPECT_LT(longestColumn, kSize / 2);
    EXPECT_LT(longestRow, kSize / 2);

    // Not in the whole-field view, nor with its option clear.
    view.SetNorthUp(true);
    view.SetViewMode(4);
    Draw();
    EXPECT_EQ(InColumn(x, kGridColour), 0);
    view.SetViewMode(1);
    view.SetOption(CMapView2D::eGrid, false);
    Draw();
    view.FrameTransform().WorldToScreen(19.0, -14.2, x, y);
    EXPECT_EQ(InColumn(x, kGridColour), 0);
}

TEST_F(TopDownLayersTest, PointFeaturesShowTheirWarningCircleOnlyOutsideTheirAlarmDisc)
{
    // At 4 pixels a metre: warning 10 m is 40 px, alarm 5 m is 20 px.
    struct Case {
        double warning, alarm;
        bool warningCircle, alarmDisc;
    };
    const Case cases[] = {
        {10.0, 5.0, true, true},
        {10.0, 12.0, false, true},  // the alarm reaches further: no warning circle
        {1.0, 1.0, false, false},   // both inside the 6-pixel mark
        {10.0, -1.0, true, false},  // no alarm radius
    };
    const QRgb kFeature = qRgb(0, 0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.warning << " / " << c.alarm);
        features.points = {Feature(kFeature, {Point(0, 0)}, c.warning, c.alarm)};
        Draw();
        int x = 0;
        int y = 0;
        view.FrameTransform().WorldToScreen(0, 0, x, y);
        // The canvas's circle of radius r passes through the pixel r - 1
        // from its centre on each axis.
        EXPECT_EQ(Pixel(x + 3, y), kFeature) << "the feature's own disc";
        EXPECT_EQ(Pixel(x + 5, y), qRgb(0, 0, 0)) << "its black ring";
        const int warningPx = static_cast<int>(c.warning * 4);
        const int alarmPx = static_cast<int>(c.alarm * 4);
        EXPECT_EQ(Pixel(x + warningPx - 1, y) == qRgb(255, 128, 0), c.warningCircle);
        EXPECT_EQ(Pixel(x, y - warningPx + 1) == qRgb(255, 128, 0), c.warningCircle);
        if (c.alarmDisc) {
            EXPECT_EQ(Pixel(x + alarmPx - 3, y), qRgb(255, 0, 0));
            EXPECT_EQ(Pixel(x, y + alarmPx - 3), qRgb(255, 0, 0));
            EXPECT_NE(Pixel(x + alarmPx + 1, y), qRgb(255, 0, 0));
        } else {
            EXPECT_NE(Pixel(x + 9, y), qRgb(255, 0, 0));
        }
    }

    // A hidden feature is not drawn.
    features.points = {Feature(kFeature, {Point(0, 0)}, 10.0, 5.0)};
    features.points[0].visible = false;
    Draw();
    EXPECT_EQ(PixelAt(0, 0), kBackground);
}

TEST_F(TopDownLayersTest, LineAndAreaFeaturesInTheirColours)
{
    const QRgb kLine = qRgb(255, 0, 255);
    const QRgb kArea = qRgb(0, 128, 255);
    features.lines = {Feature(kLine, {Point(-20, 10), Point(20, 10)})};
    features.areas = {Feature(kArea, {Point(-10, -10), Point(10, -10), Point(0, -2), Point(-10, -10)})};
    Draw();
    EXPECT_EQ(PixelAt(0, 10), kLine);
    EXPECT_EQ(PixelAt(-15, 10), kLine);
    EXPECT_EQ(PixelAt(0, -6), kArea);
    EXPECT_EQ(PixelAt(8, -3), kBackground) << "outside the triangle";

    // Plotted points: a small ring at every point after the first.
    features.lines[0].plotPoints = true;
    Draw();
    int x = 0;
    int y = 0;
    view.FrameTransform().WorldToScreen(20, 10, x, y);
    EXPECT_EQ(Pixel(x, y + 1), kLine);
    view.FrameTransform().WorldToScreen(-20, 10, x, y);
    EXPECT_EQ(Pixel(x, y + 1), kBackground);

    // The area switch hides the areas only; no source, no features.
    view.SetAreaFeaturesVisible(false);
    Draw();
    EXPECT_EQ(PixelAt(0, -6), kBackground);
    EXPECT_EQ(PixelAt(0, 10), kLine);
    CAbstractMap::SetFeatureSource(nullptr);
    view.SetAreaFeaturesVisible(true);
    Draw();
    EXPECT_EQ(PixelAt(0, 10), kBackground);
    EXPECT_EQ(PixelAt(0, -6), kBackground);
}

TEST_F(TopDownLayersTest, ThePausedVehicleIsDrawnWhereTheWorkStopped)
{
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    FPL_VehicleFix fix = {};
    fix.position = FPL_ltp_enu_to_lla({8.0, 6.0, 0.0});
    fix.local = {8.0, 6.0, 0.0};
    fix.heading = 0.0;
    fix._enu_Nature = 2;
    ASSERT_TRUE(FPL_SetPausePosition(&fix));
    Draw();
    EXPECT_NE(PixelAt(8.0, 6.0), kBackground) << "the vehicle icon at the pause point";
    EXPECT_EQ(PixelAt(-8.0, -6.0), kBackground);

    FPL_ClearPausePosition();
    Draw();
    EXPECT_EQ(PixelAt(8.0, 6.0), kBackground);
    FPL_ltp_clear_origin();
}

TEST_F(TopDownLayersTest, AZoneClosedByARepeatedPointIsFilledByTheFillItsWindingSuits)
{
    // The same triangle both ways round: wound as the convex fill needs, its
    // three distinct points go to that fill; the other way, all four points
    // to the general polygon fill. Either way the picture holds exactly the
    // pixels that fill gives.
    field.ExtendExtents(Rect(-100, -100, 100, 100));
    const ENUPointVector one{Point(-12, -9), Point(15, -4), Point(2, 14), Point(-12, -9)};
    const ENUPointVector other{Point(-12, -9), Point(2, 14), Point(15, -4), Point(-12, -9)};
    for (const ENUPointVector* outline : {&one, &other}) {
        CPrescriptionStore* zones = field.GetPrescriptionStore();
        zones->Clear();
        ASSERT_TRUE(zones->Add({50.0f}, *outline));
        Draw();
        int xs[4];
        int ys[4];
        for (int k = 0; k < 4; ++k)
            view.FrameTransform().WorldToScreen((*outline)[k].east, (*outline)[k].north, xs[k], ys[k]);
        const bool convexWinding = ClassifyPolygon(3, xs, ys) == 0;
        QImage expected(kSize, kSize, QImage::Format_Indexed8);
        expected.setColorCount(CMapWidget::kPaletteSize);
        expected.fill(0);
        CRasterCanvas reference;
        reference.Attach(&expected);
        reference.SetColourIndex(1);
        if (convexWinding)
            reference.FillConvexPolygon(3, xs, ys);
        else
            reference.FillPolygon(4, xs, ys);
        int differing = 0;
        int filled = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const bool drawn = Pixel(x, y) != kBackground;
                const bool wanted = expected.pixelIndex(x, y) == 1;
                differing += drawn != wanted;
                filled += wanted;
            }
        }
        EXPECT_GT(filled, 1000);
        EXPECT_EQ(differing, 0) << (convexWinding ? "convex fill" : "polygon fill");
    }
    EXPECT_NE(ClassifyPolygon(3, std::vector<int>{0, 10, 5}.data(), std::vector<int>{0, 0, 10}.data()),
              ClassifyPolygon(3, std::vector<int>{0, 5, 10}.data(), std::vector<int>{0, 10, 0}.data()))
        << "the two windings are told apart";
}

// The logged track: the newest hundred positions as blue diamonds, entries
// without a position skipped and not counted, nothing with option 16 off or
// while no track is being logged.
TEST_F(TopDownLayersTest, TheNewestHundredTrackPointsAreDrawnAsDiamonds)
{
    const QRgb kTrack = qRgb(0, 0, 255);
    // 150 positions 2.5 m (10 px) apart on a grid, oldest first, with two
    // entries that hold no position among the newest.
    std::vector<ENUPoint> points;
    for (int k = 0; k < 150; ++k) {
        points.push_back(Point(-20.0 + (k % 15) * 2.5, -20.0 + (k / 15) * 2.5));
        if (k == 120)
            points.push_back({kFPLNullDouble, 3.0, 0.0});
        if (k == 140)
            points.push_back(kFPLNullENU);
    }
    auto diamondAt = [&](const ENUPoint& p) {
        int x = 0;
        int y = 0;
        view.FrameTransform().WorldToScreen(p.east, p.north, x, y);
        return Pixel(x + 3, y) == kTrack && Pixel(x - 3, y) == kTrack && Pixel(x, y + 3) == kTrack &&
               Pixel(x, y - 3) == kTrack && Pixel(x + 2, y + 1) == kTrack && Pixel(x, y) != kTrack;
    };

    Draw();
    EXPECT_EQ(InRow(kSize / 2, kTrack), 0) << "no track is being logged";

    CInstalledTrack track(points);
    Draw();
    int drawn = 0;
    for (int k = 0; k < 150; ++k) {
        const ENUPoint p = Point(-20.0 + (k % 15) * 2.5, -20.0 + (k / 15) * 2.5);
        EXPECT_EQ(diamondAt(p), k >= 50) << "point " << k;
        drawn += diamondAt(p);
    }
    EXPECT_EQ(drawn, 100);

    view.SetOption(CMapView2D::eTrackPoints, false);
    Draw();
    EXPECT_FALSE(diamondAt(Point(-20.0 + (149 % 15) * 2.5, -20.0 + (149 / 15) * 2.5)));
}

namespace {

CPosition LocalPosition(double east, double north)
{
    CPosition position;
    position.SetLLAHeld(true);
    position.SetENU(east, north, 0.0);
    return position;
}

// A site whose origin (the master benchmark) lies at local (5, -5) and whose
// site frame is shifted by (95, 205): a point given here in local metres is
// stored at local + (95, 205), as the survey holds it.
class TopDownSiteTest : public TopDownLayersTest
{
protected:
    void SetUp() override
    {
        TopDownLayersTest::SetUp();
        FPL_ltp_set_origin(LLAPoint{-34.2, 146.1, 120.0});
        site = new CGradeonSystem();
        site->SetTransform(CPoint3D(100.0, 200.0, 50.0));
        site->SetOrigin(LocalPosition(5.0, -5.0));
        field.SetGradeonSystem(site);
        view.SetVehiclePose(Point(0, 0), Point(0, 0));
        view.SetScale(2.0f);
    }
    void TearDown() override
    {
        FPL_ltp_clear_origin();
        TopDownLayersTest::TearDown();
    }
    void Add(int kind, double east, double north, int number = 0)
    {
        site->EditSurvey([=](CSurveyMesh& mesh) {
            mesh.AddPoint(new CSurveyPoint(kind, east + 95.0, north + 205.0, 1.0, number));
        });
    }
    int InBox(double east, double north, int dx, int dy, int w, int h, QRgb colour) const
    {
        int x = 0;
        int y = 0;
        view.FrameTransform().WorldToScreen(east, north, x, y);
        int n = 0;
        for (int j = y + dy; j < y + dy + h; ++j)
            for (int i = x + dx; i < x + dx + w; ++i)
                n += i >= 0 && j >= 0 && i < kSize && j < kSize && Pixel(i, j) == colour;
        return n;
    }
    CGradeonSystem* site = nullptr;
};

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kOrange = qRgb(255, 128, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kBlack = qRgb(0, 0, 0);

} // namespace

// The outline closed back to its first point, section lines joined only
// within one line, benchmarks labelled "B<n>" and "MB", plain survey points
// while no picture covers them.
TEST_F(TopDownSiteTest, TheSurveyIsDrawnAtItsSiteOffsetWithLabelledBenchmarks)
{
    Add(eBOUNDARY, -15, -15);
    Add(eBOUNDARY, 15, -15);
    Add(eBOUNDARY, 15, 15);
    Add(eSECTION, -12, 10, 0);
    Add(eSECTION, -4, 10, 0);
    Add(eSECTION, 4, 10, 1);
    Add(eSECTION, 12, 10, 1);
    Add(eBENCHMARK, -10, -5, 12);
    Add(eSURVEY, 8, -10);
    Draw();
    ASSERT_EQ(site->GetSurveySnapshot()->m_points.size(), 10u);
    ASSERT_TRUE(site->HasOrigin());
    ASSERT_EQ(field.ShareGradeonSystem().get(), site);

    EXPECT_EQ(PixelAt(0, -15), kRed) << "outline edge";
    EXPECT_EQ(PixelAt(15, 0), kRed) << "outline edge";
    EXPECT_EQ(PixelAt(-7.5, -7.5), kRed) << "the closing edge";
    EXPECT_EQ(PixelAt(-15, -15), kRed) << "the first outline point's disc";
    EXPECT_EQ(PixelAt(-8, 10), kWhite) << "within section line 0";
    EXPECT_EQ(PixelAt(8, 10), kWhite) << "within section line 1";
    EXPECT_EQ(PixelAt(0, 10), kBackground) << "no line from one section line to the next";
    EXPECT_EQ(PixelAt(-10, -5), kOrange) << "benchmark 12";
    EXPECT_EQ(PixelAt(5, -5), kOrange) << "the master benchmark over the origin's red disc";
    EXPECT_GT(InBox(-10, -5, 0, -8, 32, 16, kBlue), 4) << "the label \"B12\"";
    EXPECT_GT(InBox(5, -5, 0, -8, 32, 16, kBlue), 4) << "the label \"MB\"";
    EXPECT_GT(InBox(-10, -5, 0, -8, 32, 16, kBlue), InBox(5, -5, 0, -8, 32, 16, kBlue))
        << "three characters against two";
    EXPECT_EQ(PixelAt(8, -10), kBlack) << "a plain survey point";

    // With the site's design picture shown the plain points give way to it:
    // the picture covers the square about the survey's centre.
    QImage picture(16, 16, QImage::Format_Indexed8);
    picture.setColorCount(256);
    picture.fill(7);
    site->SetHeightImage(picture);
    site->SelectDesignImage(2);
    Draw();
    const QRgb pictureColour = CMapWidget::kMapPalette[7] | 0xff000000u;
    EXPECT_EQ(PixelAt(8, -10), pictureColour) << "no plain point over the picture";
    EXPECT_EQ(PixelAt(-13, 13), pictureColour) << "the square's corner quarter";
    EXPECT_EQ(PixelAt(-10, -5), kOrange) << "benchmarks stay over it";
    EXPECT_EQ(PixelAt(-17, 0), kBackground) << "outside the survey's extent";
}

TEST_F(TopDownSiteTest, TheOriginRingShowsUntilTheSiteIsBenchedAndNothingWithoutAnOrigin)
{
    view.SetScale(0.5f); // the 100 m ring is 50 px across the centre
    site->SetBenchedFlag(false);
    Draw();
    EXPECT_EQ(PixelAt(5, -5), kOrange);
    EXPECT_GT(InColumn(kSize / 2 + 2, kRed), 1) << "the ring crosses the middle column";
    EXPECT_GT(InBox(5 + 100, -5, -1, -1, 3, 3, kRed), 0) << "100 m east of the origin";
    EXPECT_EQ(InBox(5 + 90, -5, -1, -1, 3, 3, kRed), 0) << "inside the ring";
    site->SetBenchedFlag(true);
    Draw();
    EXPECT_EQ(InBox(5 + 100, -5, -1, -1, 3, 3, kRed), 0);
    EXPECT_EQ(InColumn(kSize / 2 + 2, kRed), 0);

    // A site without origin shows nothing, not even its stored points.
    field.SetGradeonSystem(new CGradeonSystem());
    site = field.GetGradeonSystem();
    Add(eBOUNDARY, -15, -15);
    Draw();
    int marked = 0;
    for (int y = 0; y < kSize; ++y)
        marked += InRow(y, kRed) + InRow(y, kOrange);
    EXPECT_EQ(marked, 0);
}

// While the product-control plugin runs, the zones show the rates of the
// channel the selected coverage layer belongs to; a layer with no channel
// shows none.
TEST_F(TopDownTest, PrescriptionZonesShowTheChannelOfTheSelectedLayer)
{
    field.ExtendExtents(Rect(-100, -100, 100, 100));
    CPrescriptionStore* zones = field.GetPrescriptionStore();
    const ENUPointVector square{Point(-20, 8), Point(-8, 8), Point(-8, 20), Point(-20, 20), Point(-20, 8)};
    ASSERT_TRUE(zones->Add({0.0f, 80.0f}, square));
    ASSERT_TRUE(zones->Add({30.0f, 0.0f}, ENUPointVector{Point(8, 8), Point(20, 8), Point(20, 20), Point(8, 20),
                                                         Point(8, 8)}));
    SLayer three;
    three.layer.SetIndex(3);
    view.SetCoverageLayer(&three.layer);
    view.SetCoverageVisible(false);
    view.SetVehiclePose(Point(0, 0), Point(0, 0));
    struct Row {
        const char* what;
        bool installed;
        int channel;
        bool first;
        bool second;
    } rows[] = {
        {"no plugin: channel 0", false, 0, false, true},
        {"layer 3 is channel 1", true, 1, true, false},
        {"layer 3 is channel 0", true, 0, false, true},
        {"layer 3 has no channel", true, -1, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        int asked = -2;
        if (r.installed)
            CAbstractMap::SetPrescriptionChannelSource([&asked, &r](int layer) {
                asked = layer;
                return r.channel;
            });
        Draw();
        CAbstractMap::SetPrescriptionChannelSource(nullptr);
        EXPECT_EQ(PixelAt(-14, 14) != kBackground, r.first);
        EXPECT_EQ(PixelAt(14, 14) != kBackground, r.second);
        if (r.installed) {
            EXPECT_EQ(asked, 3);
        }
    }
}
