// The renderer base: the pose, heading and marker setters, the tagged
// markers, the rate ramp, the spline step, and the locks that keep a fix
// from being lost while a picture is drawn.
#include "core/Field/Field.h"
#include "core/GUI/Map/AbstractMap.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/Coverage/CoverageLoggingThread.h"
#include "core/Operations/Coverage/CoverageTheme.h"

#include "GuiHarness.h"

#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Radians in one degree; the headings below are written as degrees times this.
const double kDegree = M_PI / 180.0;

// A renderer that only counts its frames and, when asked, blocks inside one
// until the test lets it go.
class CountingMap : public CAbstractMap
{
public:
    explicit CountingMap(CMapWidget* widget) : CAbstractMap(nullptr, widget) {}

    // A call counts as a frame only when it takes the pending redraw flag, so a second call with
    // no change in between leaves the count as it was. The canvas is unused, which lets the tests
    // pass null.
    void Render(CRasterCanvas*) override
    {
        if (!TakeRedraw())
            return;
        ++frames;
        // The count is raised before the wait, and entered is released before leave is acquired:
        // the test learns that the drawing thread is inside the picture and can act while it
        // stands still.
        if (blockInFrame) {
            entered.release();
            leave.acquire();
        }
    }
    void Update() override { ++updates; }

    // Drawn on a thread of the test's own: counted atomically.
    std::atomic<int> frames{0};
    int updates = 0;
    std::atomic<bool> blockInFrame{false};
    QSemaphore entered;
    QSemaphore leave;
};

// Catches the program's consistency-check lines on the Qt warning channel.
class WarningCatcher
{
public:
    // The list is static and outlives each catcher, so it is emptied here; otherwise a test would
    // count the lines of an earlier one. The handler found in place is kept for the destructor to
    // put back.
    WarningCatcher()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::Handler);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    const std::vector<std::string>& Lines() const { return s_lines; }

private:
    // Qt takes a plain function as its handler, which is why this and the list it fills are
    // static. Messages are recorded whatever their type and are not passed on to the previous
    // handler.
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        s_lines.push_back(text.toStdString());
    }
    static std::vector<std::string> s_lines;
    QtMessageHandler m_previous;
};
std::vector<std::string> WarningCatcher::s_lines;

ENUPoint Point(double east, double north)
{
    return {east, north, 0.0};
}

// Compares exactly, with no tolerance: it suits positions that are stored and read back, not ones
// that went through arithmetic.
bool SamePoint(const ENUPoint& a, const ENUPoint& b)
{
    return a.east == b.east && a.north == b.north && a.up == b.up;
}

class RendererTest : public ::testing::Test
{
protected:
    // Declared before the map, which takes its address when built, so the widget also outlives the
    // map.
    CMapWidget widget{nullptr};
    CountingMap map{&widget};
};

} // namespace

TEST_F(RendererTest, BindsItselfToItsWidget)
{
    EXPECT_EQ(widget.Renderer(), &map);
    EXPECT_EQ(map.MapWidget(), &widget);
    CMapWidget other(nullptr);
    map.SetMapWidget(&other);
    EXPECT_EQ(other.Renderer(), &map);
    EXPECT_EQ(map.MapWidget(), &other);
}

TEST_F(RendererTest, WholeFieldModeKeepsTheCentreOtherModesFollowTheVehicle)
{
    map.SetVehiclePose(Point(10, 20), Point(10, 15));
    EXPECT_TRUE(SamePoint(map.ViewCentre(), Point(10, 20)));

    // The switch comes after a pose, so mode 4 has the centre (10, 20) to hold on to; the next
    // pose moves the vehicle but not the centre.
    map.SetViewMode(4);
    EXPECT_EQ(map.updates, 1);
    map.SetVehiclePose(Point(50, 60), Point(50, 55));
    EXPECT_TRUE(SamePoint(map.ViewCentre(), Point(10, 20))) << "mode 4 must keep its centre";
    EXPECT_TRUE(SamePoint(map.VehiclePosition(), Point(50, 60)));

    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        map.SetViewMode(mode);
        map.SetVehiclePose(Point(mode, 2.0 * mode), Point(0, 0));
        EXPECT_TRUE(SamePoint(map.ViewCentre(), Point(mode, 2.0 * mode)));
    }
}

TEST_F(RendererTest, SmallHeadingChangesAreIgnored)
{
    map.Render(nullptr); // clears the flag set at construction
    ASSERT_FALSE(map.RedrawPending());

    // Both headings start at 0. A change of 1 degree must neither be stored nor ask for a redraw,
    // while the 3 degrees below must do both, so the threshold lies somewhere between the two.
    map.SetHeadings(1 * kDegree, 1 * kDegree);
    EXPECT_FALSE(map.RedrawPending());
    EXPECT_EQ(map.VehicleHeading(), 0.0);

    map.SetHeadings(3 * kDegree, kFPLNullDouble);
    EXPECT_TRUE(map.RedrawPending());
    EXPECT_DOUBLE_EQ(map.VehicleHeading(), 3 * kDegree);
    EXPECT_EQ(map.ImplementHeading(), 0.0) << "a null heading is never taken";

    // Takes the flag raised by the vehicle heading, so the next check can succeed only through the
    // implement heading.
    map.Render(nullptr);
    map.SetHeadings(kFPLNullDouble, 10 * kDegree);
    EXPECT_TRUE(map.RedrawPending());
    EXPECT_DOUBLE_EQ(map.ImplementHeading(), 10 * kDegree);
    EXPECT_DOUBLE_EQ(map.VehicleHeading(), 3 * kDegree);
}

TEST_F(RendererTest, NumberedMarkersAreChainPoints)
{
    WarningCatcher warnings;
    map.SetVehiclePose(Point(0, 0), Point(1, 1));
    // 10 and 0 are the first numbers outside the accepted 1 to 9, one past each end. Both are
    // refused with a warning line, and no chain slot takes the point.
    map.SetMarker(10, Point(5, 5));
    map.SetMarker(0, Point(5, 5));
    ASSERT_EQ(warnings.Lines().size(), 2u);
    EXPECT_NE(warnings.Lines()[0].find("(number > 0) && (number < 10)"), std::string::npos);
    for (int k = 0; k < CAbstractMap::kChainLength; ++k)
        EXPECT_FALSE(SamePoint(map.ChainPoint(k), Point(5, 5))) << k;

    // Marker n lands in slot n - 1, so number 2 fills slot 1. Slot 0 still holds the implement
    // position (1, 1) from SetVehiclePose until marker 1 overwrites it.
    map.SetMarker(2, Point(7, 8));
    EXPECT_TRUE(SamePoint(map.ChainPoint(1), Point(7, 8)));
    EXPECT_TRUE(SamePoint(map.ChainPoint(0), Point(1, 1)));
    EXPECT_EQ(map.ChainPoint(2).east, kFPLNullDouble);

    map.SetMarker(1, Point(3, 4));
    EXPECT_TRUE(SamePoint(map.ChainPoint(0), Point(3, 4)));

    map.ClearMarkers();
    EXPECT_TRUE(SamePoint(map.ChainPoint(0), Point(3, 4))) << "the implement position stays";
    for (int k = 1; k < CAbstractMap::kChainLength; ++k)
        EXPECT_EQ(map.ChainPoint(k).east, kFPLNullDouble) << k;
}

TEST_F(RendererTest, RateRamp)
{
    struct Case
    {
        double rate;
        QRgb colour;
    };
    // Range 100..200.
    const Case cases[] = {
        {100.0, qRgb(51, 255, 255)}, {200.0, qRgb(255, 0, 255)}, {150.0, qRgb(51, 0, 255)},
        {50.0, qRgb(51, 255, 255)},  {900.0, qRgb(255, 0, 255)}, {110.0, qRgb(51, 204, 255)}, {105.0, qRgb(51, 255, 255)},
        {NAN, qRgb(51, 255, 255)},
    };
    // The ramp moves in steps. At 110, a tenth into the range, green has dropped by 51 from 255 to
    // 204, and at 150 five such steps have brought it to 0; 105 still has the colour of 100. Rates
    // outside the range take the colour of the nearer end, and NAN that of the low end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(CAbstractMap::RateColourIn(c.rate, 100.0, 200.0), c.colour);
    }
    EXPECT_EQ(CAbstractMap::RateColourIn(7.0, 5.0, 5.0), qRgb(51, 255, 255)) << "an empty range";
}

TEST_F(RendererTest, RateRangeComesFromTheFieldsPrescription)
{
    CField field;
    CPrescriptionStore* store = field.GetPrescriptionStore();
    const ENUPointVector square = {Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10), Point(0, 0)};
    // Each polygon carries two rates, one per channel. Channel 0 holds 0, 0, 0 and channel 1 holds
    // 40, 120, -1, so the range found tells which channel was read.
    ASSERT_TRUE(store->Add({0.0f, 40.0f}, square));
    ASSERT_TRUE(store->Add({0.0f, 120.0f}, square));
    ASSERT_TRUE(store->Add({0.0f, -1.0f}, square));
    map.SetField(&field);
    CCoverageLayer layer;
    layer.SetIndex(1);
    // Without the multi-application plugin every layer shows channel 0.
    map.SetCoverageLayer(&layer);
    // Neither bound is expected to be 1, so the zeros below prove that RateRange wrote both.
    double low = 1.0;
    double high = 1.0;
    map.RateRange(low, high);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 0.0);
    // With it, the channel it gives the layer; the -1 of a polygon without
    // a column counts.
    SPrescriptionServices services;
    services.channelOfLayer = [](int layerIndex, int& channel) {
        channel = layerIndex;
        return true;
    };
    SetPrescriptionServices(services);
    map.SetCoverageLayer(&layer);
    map.RateRange(low, high);
    // The services are not tied to this map, so they are reset before the test ends. RateColour
    // below runs after the reset and must still work with the range -1 to 120.
    SetPrescriptionServices(SPrescriptionServices());
    EXPECT_EQ(low, -1.0);
    EXPECT_EQ(high, 120.0);
    EXPECT_EQ(map.RateColour(120.0), qRgb(255, 0, 255));
    EXPECT_EQ(map.RateColour(80.0), CAbstractMap::RateColourIn(80.0, -1.0, 120.0));
    EXPECT_NE(map.RateColour(80.0), map.RateColour(40.0));
}

TEST_F(RendererTest, TaggedMarkers)
{
    map.AddTaggedMarker(1, 1, "?", qRgb(204, 0, 0));
    map.AddTaggedMarker(2, 2, "A", qRgb(51, 204, 0));
    map.AddTaggedMarker(3, 3, "?", qRgb(204, 0, 0));
    map.RemoveTaggedMarker("?");
    std::vector<STaggedMarker> markers = map.TaggedMarkers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_STREQ(markers[0].tag, "A");
    EXPECT_EQ(markers[1].east, 3.0) << "only the first \"?\" goes";

    map.RemoveTaggedMarkerAt(2, 2);
    markers = map.TaggedMarkers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].east, 3.0);

    WarningCatcher warnings;
    map.AddTaggedMarker(4, 4, "ABCDEFGHIJK", 0);
    ASSERT_EQ(warnings.Lines().size(), 1u);
    markers = map.TaggedMarkers();
    EXPECT_STREQ(markers.back().tag, "ABCDEFGH") << "a long tag keeps 8 characters";
    map.AddTaggedMarker(5, 5, "ABCDEFGH", 0);
    EXPECT_EQ(warnings.Lines().size(), 1u) << "8 characters fit";
}

TEST_F(RendererTest, SetFieldClearsMarkersOverlaysAndChain)
{
    map.AddTaggedMarker(1, 1, "PP", 0);
    QImage image(4, 4, QImage::Format_Indexed8);
    map.AddImageOverlay(0, 0, 1.0, 0.0, image);
    map.SetMarker(3, Point(1, 2));
    // Takes the flag raised by the changes above, so the redraw pending at the end can only come
    // from SetField.
    map.Render(nullptr);
    ASSERT_FALSE(map.RedrawPending());

    CField field;
    map.SetField(&field);
    EXPECT_TRUE(map.TaggedMarkers().empty());
    EXPECT_EQ(map.NumImageOverlays(), 0);
    EXPECT_EQ(map.ChainPoint(2).east, kFPLNullDouble);
    EXPECT_EQ(map.Field(), &field);
    EXPECT_TRUE(map.RedrawPending());
}

TEST_F(RendererTest, ShowsLayerZeroOfTheCoverageThread)
{
    CCoverageLoggingThread coverage(nullptr);
    CField field;
    map.SetField(&field);
    // The fixture built the map before the coverage thread existed, so the layer cannot have been
    // picked up at construction.
    EXPECT_EQ(map.CoverageLayer(), coverage.GetLayer(0));
    EXPECT_EQ(map.Theme()->GetKind(), 0) << "the default theme is the overlap theme";
}

TEST_F(RendererTest, OptionBits)
{
    EXPECT_TRUE(map.TestOption(0xffffffffu));
    // TestOption is true only when all the bits asked for are set: with 4 and 8 cleared, asking
    // for 1 and 8 together fails although 1 is still on.
    map.SetOption(4 | 8, false);
    EXPECT_FALSE(map.TestOption(4));
    EXPECT_FALSE(map.TestOption(1 | 8));
    EXPECT_TRUE(map.TestOption(1 | 2 | 16));
    map.SetOption(8, true);
    EXPECT_TRUE(map.TestOption(8));
}

TEST(CatmullRomTest, PassesThroughTheInnerPointsAndFollowsALine)
{
    const float xs[4] = {0.0f, 1.0f, 2.0f, 3.0f};
    const float ys[4] = {0.0f, 10.0f, 20.0f, 30.0f};
    float x = 0.0f;
    float y = 0.0f;
    CAbstractMap::CatmullRom(0.0f, xs, ys, x, y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 10.0f);
    CAbstractMap::CatmullRom(1.0f, xs, ys, x, y);
    EXPECT_FLOAT_EQ(x, 2.0f);
    CAbstractMap::CatmullRom(0.5f, xs, ys, x, y);
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, 15.0f);
    // A bend: the curve overshoots the chord toward the outer points.
    const float bx[4] = {0.0f, 0.0f, 1.0f, 2.0f};
    const float by[4] = {-1.0f, 0.0f, 0.0f, 0.0f};
    // Halfway, the four points weigh -1/16, 9/16, 9/16 and -1/16. That gives x = (9 - 2) / 16 =
    // 0.4375 and y = 1 / 16 = 0.0625.
    CAbstractMap::CatmullRom(0.5f, bx, by, x, y);
    EXPECT_FLOAT_EQ(x, 0.4375f);
    EXPECT_FLOAT_EQ(y, 0.0625f);
}

// A fix that arrives while the widget draws a picture (holding its render
// lock) is kept, and the next picture shows it.
TEST_F(RendererTest, PoseIsKeptWhileAPictureIsDrawn)
{
    GuiHarness::Init();
    widget.resize(40, 30);
    GuiHarness::ShowFrameless(&widget);
    map.blockInFrame = true;
    map.SetVehiclePose(Point(1, 1), Point(1, 0));
    // Paint needs a thread of its own because Render will wait inside it for a release that this
    // thread gives.
    QThread* drawer = QThread::create([this] { widget.Paint(); });
    drawer->start();
    map.entered.acquire();

    // The setters must return while the picture is still held up. If they waited for it to end,
    // the release below would not be reached and the test would hang.
    map.SetVehiclePose(Point(30, 40), Point(30, 35));
    map.SetHeadings(45 * kDegree, 40 * kDegree);
    map.SetMarker(2, Point(30, 30));
    EXPECT_TRUE(SamePoint(map.VehiclePosition(), Point(30, 40)));
    EXPECT_TRUE(SamePoint(map.ChainPoint(0), Point(30, 35)));
    EXPECT_TRUE(SamePoint(map.ChainPoint(1), Point(30, 30)));
    EXPECT_DOUBLE_EQ(map.VehicleHeading(), 45 * kDegree);

    map.leave.release();
    drawer->wait();
    delete drawer;
    EXPECT_EQ(map.frames.load(), 1);
    // The drawing thread took the flag before it stopped, so the one pending now was raised by the
    // setters during the picture.
    EXPECT_TRUE(map.RedrawPending()) << "the fix waits for the next picture";
    // The next Paint runs on this thread, where a wait inside Render would have nobody to end it.
    map.blockInFrame = false;
    widget.Paint();
    EXPECT_EQ(map.frames.load(), 2);
}
