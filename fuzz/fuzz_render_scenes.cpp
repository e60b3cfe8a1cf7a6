// Fuzzed poses, view modes, options and scenes (features of any size and
// coordinates: NaN, +-1e308, points behind the camera, empty and long
// lists, tagged markers, a levelling survey of any kinds with or without
// its origin and design picture) drawn by the perspective and the top-down views
// into an 8-bit picture between guard bytes: no crash and not one byte
// written outside the picture.
//
// Input: picture size, then steps. Each step sets the pose and headings,
// a view mode, options and the steering state, replaces one feature list
// from the input, then both views draw a frame.

#include "FuzzSupport.h"

#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "core/Field/Field.h"
#include "core/Operations/LevellingDesign.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The guards share one heap block with the picture, so a write just past the picture stays inside
// the allocation and is found only by comparing these bytes.
constexpr std::size_t kGuard = 64;
constexpr unsigned char kGuardByte = 0xA5;
// Most points one feature may hold; the count is taken modulo this plus one, so both 0 and 20000
// can occur.
constexpr int kMaxPoints = 20000;

using CReader = FuzzSupport::CByteReader;

// Mostly ordinary field distances, sometimes raw doubles.
double Coordinate(CReader& in)
{
    const std::uint8_t kind = in.Byte();
    // 200 of the 256 byte values lead to a signed 16-bit number in eighths, -4096 to 4095.875: a
    // low word of 0xFFF8 is -8 and gives -1.0. The other 56 take a double as it stands, NaN and
    // infinities included.
    if (kind < 200)
        return static_cast<double>(static_cast<std::int16_t>(in.Word() & 0xffff)) / 8.0;
    return in.Double();
}

// Hands out copies of its three lists, so the steps below can change a list between frames without
// touching what a view already fetched.
class CScene : public CMapFeatureSource
{
public:
    void PointFeatures(std::vector<SMapFeature>& out) const override { out = points; }
    void LineFeatures(std::vector<SMapFeature>& out) const override { out = lines; }
    void AreaFeatures(std::vector<SMapFeature>& out) const override { out = areas; }
    std::vector<SMapFeature> points;
    std::vector<SMapFeature> lines;
    std::vector<SMapFeature> areas;
};

// Builds a long feature from little input by repeating a few base points, each round shifted by
// one more step.
SMapFeature ReadFeature(CReader& in)
{
    SMapFeature f;
    f.colour = in.Word();
    f.name = (in.Byte() & 1) ? QStringLiteral("FuzzyDice") : QStringLiteral("Stone");
    f.warningRadius = Coordinate(in);
    f.alarmRadius = Coordinate(in);
    f.visible = (in.Byte() & 3) != 0;
    // m is 0 to 7. With 0, or with the input used up, base stays empty and the feature is returned
    // without points.
    const int m = in.Byte() % 8;
    const int count = static_cast<int>(in.Word() % (kMaxPoints + 1));
    std::vector<ENUPoint> base;
    for (int i = 0; i < m && !in.Empty(); ++i)
        base.push_back({Coordinate(in), Coordinate(in), 0.0});
    const double stepEast = Coordinate(in);
    const double stepNorth = Coordinate(in);
    // This return also protects the loop below, which divides by base.size().
    if (base.empty())
        return f;
    f.points.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const ENUPoint& b = base[static_cast<std::size_t>(k) % base.size()];
        // With 3 base points, k = 7 takes base[1] and moves it by 7 / 3 = 2 steps.
        const double moves = static_cast<double>(static_cast<std::size_t>(k) / base.size());
        f.points.push_back({b.east + moves * stepEast, b.north + moves * stepNorth, 0.0});
    }
    return f;
}

// pictureBytes must be exactly width times height, without row padding, or the second index would
// miss the rear guard.
void CheckGuards(const std::vector<unsigned char>& buffer, std::size_t pictureBytes)
{
    for (std::size_t i = 0; i < kGuard; ++i)
        if (buffer[i] != kGuardByte || buffer[kGuard + pictureBytes + i] != kGuardByte)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The static initialiser runs on the first call only, so the tangent plane origin is not set
    // again for later inputs.
    static bool once = [] {
        FuzzSupport::Silence();
        FPL_ltp_set_origin(LLAPoint{-34.2, 146.1, 120.0});
        return true;
    }();
    (void)once;
    // Two bytes go to the picture size; the third leaves at least something for one step.
    if (size < 3)
        return 0;
    CReader in(data, size);
    // Width is 4 to 256 in fours, which keeps rows 32-bit aligned although the stride equals the
    // width.
    const int width = 4 * (1 + in.Byte() % 64);
    const int height = 1 + in.Byte() % 200;
    const std::size_t pictureBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<unsigned char> buffer(pictureBytes + 2 * kGuard, kGuardByte);
    unsigned char* pixels = buffer.data() + kGuard;
    std::memset(pixels, 0, pictureBytes);
    // The image draws straight into buffer and does not own it, so buffer is declared first and
    // outlives it.
    QImage image(pixels, width, height, width, QImage::Format_Indexed8);
    image.setColorCount(255);
    for (int i = 0; i < 255; ++i)
        image.setColor(i, i <= 21 ? qRgb(i, 10 * i, 255 - i) : 0);
    CRasterCanvas canvas;
    canvas.Attach(&image);

    CScene scene;
    // The source is set for the class, not for one view, and points at a local object; it has to
    // be taken back before returning.
    CMapView3D::SetFeatureSource(&scene);
    CMapView3D perspective(nullptr, nullptr);
    CMapView2D topDown(nullptr, nullptr);
    CField field;
    // The pointer is kept so that case 4 can edit the site after the field has been given to both
    // views.
    CGradeonSystem* site = new CGradeonSystem();
    field.SetGradeonSystem(site);
    perspective.SetField(&field);
    topDown.SetField(&field);
    // At most 16 steps bound the run time. Features gathered in one step stay for the next ones
    // until the default case empties the lists.
    for (int step = 0; step < 16 && !in.Empty(); ++step) {
        // Braces evaluate from left to right, so east is read before north.
        const ENUPoint vehicle{Coordinate(in), Coordinate(in), 0.0};
        const ENUPoint implement{Coordinate(in), Coordinate(in), 0.0};
        const double heading = Coordinate(in);
        const std::uint8_t mode = in.Byte();
        const std::uint32_t options = in.Word();
        // One byte serves three choices with overlapping bits. For 73, bit 0 is set, so the
        // perspective view changes mode; 73 >> 1 = 36 and 36 % 6 = 0 adds a point feature; 73 >> 5
        // = 2 is the steering state.
        const std::uint8_t what = in.Byte();
        for (CAbstractMap* view : {static_cast<CAbstractMap*>(&perspective), static_cast<CAbstractMap*>(&topDown)}) {
            // Clearing every bit first keeps options of an earlier step from lingering in this
            // one.
            view->SetOption(0xffffffffu, false);
            view->SetOption(options, true);
            view->SetVehiclePose(vehicle, implement);
            view->SetHeadings(heading, heading);
        }
        perspective.SetSteeringState(what >> 5);
        // Only one view changes its mode in a step; the other keeps the mode it had.
        if (what & 1)
            perspective.SetViewMode(mode % 6);
        else
            topDown.SetViewMode(mode % 5);
        switch ((what >> 1) % 6) {
        case 0:
            scene.points.push_back(ReadFeature(in));
            break;
        case 1:
            scene.lines.push_back(ReadFeature(in));
            break;
        case 2:
            scene.areas.push_back(ReadFeature(in));
            break;
        case 3:
            // Markers go to the perspective view itself, so the default case, which empties only
            // the scene's lists, does not remove them.
            for (int i = 0; i < 30; ++i)
                perspective.AddTaggedMarker(Coordinate(in), Coordinate(in), QStringLiteral("M%1").arg(i), in.Word());
            break;
        case 4: {
            // Survey points of any kind (some not known), the origin set or
            // not, and the site's picture on or off.
            const std::uint8_t flags = in.Byte();
            // Nothing here takes an origin away again, so one set in an earlier step still holds
            // when this bit is clear.
            if (flags & 1) {
                CPosition origin;
                origin.SetLLAHeld(true);
                origin.SetENU(Coordinate(in), Coordinate(in), 0.0);
                site->SetOrigin(origin);
            }
            site->SetTransform(CPoint3D(Coordinate(in), Coordinate(in), 0.0));
            site->SetBenchedFlag((flags & 2) != 0);
            QImage picture(1 + in.Byte() % 32, 1 + in.Byte() % 32, QImage::Format_Indexed8);
            // With 256 colours every fill byte is a valid index.
            picture.setColorCount(256);
            picture.fill(in.Byte());
            site->SetHeightImage(picture);
            site->SelectDesignImage((flags & 4) ? 2 : 0);
            const int count = in.Word() % 2000;
            site->EditSurvey([&in, count](CSurveyMesh& mesh) {
                // Stops early when the input ends, so a large count cannot create points out of
                // nothing.
                for (int i = 0; i < count && !in.Empty(); ++i) {
                    const int kind = in.Byte() % 7;
                    const double x = Coordinate(in);
                    const double y = Coordinate(in);
                    const int number = static_cast<std::int16_t>(in.Word() & 0xffff);
                    mesh.AddPoint(new CSurveyPoint(kind, x, y, 0.0, number));
                }
            });
            break;
        }
        default:
            scene.points.clear();
            scene.lines.clear();
            scene.areas.clear();
            break;
        }
        for (int k = 0; k < 3; ++k)
            perspective.Update();
        perspective.Render(&canvas);
        // Checked after each view rather than once per step, so a failure shows which view wrote
        // outside.
        CheckGuards(buffer, pictureBytes);
        topDown.Render(&canvas);
        CheckGuards(buffer, pictureBytes);
        // A QImage that detaches moves its pixels to memory of its own. The views would then draw
        // there, and intact guards would prove nothing.
        if (image.constBits() != pixels)
            std::abort();
    }
    // field is declared after the views and so is destroyed before them; they must let go of it
    // first.
    perspective.SetField(nullptr);
    topDown.SetField(nullptr);
    CMapView3D::SetFeatureSource(nullptr);
    return 0;
}
