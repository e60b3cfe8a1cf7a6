// Polygons and lines of any coordinates (up to +-1e308, infinities, NaN)
// and up to 10,000 vertices in all, drawn through the top-down map transform
// into the raster canvas: no crash, and not one byte written outside the
// picture (the picture lies between guard bytes that must come through
// unchanged).
//
// Input: a header (picture size, orientation, scale, heading, view centre),
// then records. A record is an operation byte, a vertex count, a step and
// the base vertices (east, north as raw doubles); vertex k is base[k mod m]
// moved by (k div m) steps, so a short input makes a long polygon.

#include "FuzzSupport.h"

#include "core/GUI/Map/MapTransform.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "core/GUI/Map/VectorIcon.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// What one input may ask of the canvas: this many vertices over all its
// records, those of lines and outlines counted once for every pass of the
// line width (each pass draws them again). A fill costs its vertices times
// the picture's rows at the most, a line its length times its width: so
// bounded, no input runs for long.
constexpr int kMaxVertices = 10000;
constexpr std::size_t kGuard = 64;
constexpr unsigned char kGuardByte = 0xA5;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

using CReader = FuzzSupport::CByteReader;

struct SWorld
{
    double east;
    double north;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool once = [] {
        FuzzSupport::Silence();
        BuildVectorIconSet();
        return true;
    }();
    (void)once;
    if (size < 4)
        return 0;
    CReader in(data, size);

    // The picture: width a multiple of 4 (rows without padding), between guards.
    const int width = 4 * (1 + in.Byte() % 48);
    const int height = 1 + in.Byte() % 160;
    const std::uint8_t flags = in.Byte();
    std::vector<unsigned char> buffer(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 2 * kGuard,
                                      kGuardByte);
    unsigned char* pixels = buffer.data() + kGuard;
    std::memset(pixels, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    QImage image(pixels, width, height, width, QImage::Format_Indexed8);
    image.setColorCount(255);
    for (int i = 0; i < 255; ++i)
        image.setColor(i, i <= 21 ? qRgb(i, 10 * i, 255 - i) : 0);
    CRasterCanvas canvas;
    canvas.Attach(&image);
    Check(image.constBits() == pixels);

    // The frame as the top-down view builds it (its scale held to 1e-5..10).
    double scale = in.Double();
    if (!(scale >= 1e-5))
        scale = 1e-5;
    scale = std::min(scale, 10.0);
    const double heading = in.Double();
    const double centreEast = in.Double();
    const double centreNorth = in.Double();
    const CMapTransform transform = CMapTransform::TopDown(width, height, static_cast<float>(scale), (flags & 1) != 0,
                                                           heading, centreEast, centreNorth);

    std::vector<int> xs, ys;
    std::vector<SWorld> base;
    int vertices = kMaxVertices;
    int lineWidth = 1;
    while (!in.Empty()) {
        const std::uint8_t op = in.Byte();
        const int passes = op % 10 == 2 || op % 10 == 3 ? lineWidth : 1;
        const int count = std::min(static_cast<int>(in.Word() % (kMaxVertices + 1)), vertices / passes);
        vertices -= count * passes;
        const SWorld step{in.Double(), in.Double()};
        const int m = 1 + in.Byte() % 16;
        base.clear();
        for (int i = 0; i < m && !in.Empty(); ++i)
            base.push_back({in.Double(), in.Double()});
        if (base.empty())
            break;
        xs.resize(static_cast<std::size_t>(count));
        ys.resize(static_cast<std::size_t>(count));
        const std::size_t mb = base.size();
        for (int k = 0; k < count; ++k) {
            const SWorld& b = base[static_cast<std::size_t>(k) % mb];
            const double moves = static_cast<double>(static_cast<std::size_t>(k) / mb);
            transform.WorldToScreen(b.east + moves * step.east, b.north + moves * step.north,
                                    xs[static_cast<std::size_t>(k)], ys[static_cast<std::size_t>(k)]);
        }
        canvas.SetColourIndex(static_cast<unsigned char>(op));
        switch (op % 10) {
        case 0:
            canvas.FillPolygon(count, xs.data(), ys.data());
            break;
        case 1:
            canvas.FillConvexPolygon(count, xs.data(), ys.data());
            break;
        case 2:
            canvas.DrawPolygon(count, xs.data(), ys.data());
            break;
        case 3:
            for (int k = 0; k + 1 < count; ++k)
                canvas.DrawLine(xs[static_cast<std::size_t>(k)], ys[static_cast<std::size_t>(k)],
                                xs[static_cast<std::size_t>(k + 1)], ys[static_cast<std::size_t>(k + 1)]);
            break;
        case 4:
            lineWidth = std::max(1, static_cast<int>(op >> 4));
            canvas.SetLineWidth(lineWidth);
            canvas.SetLinePattern(static_cast<std::int32_t>(in.Word()));
            break;
        case 5:
            canvas.SetOverlapColour(in.Word());
            canvas.SetColour(in.Word());
            break;
        case 6:
            if (count >= 4) {
                QImage source(1 + (op >> 4), 1 + (op >> 5), QImage::Format_Indexed8);
                source.fill(static_cast<unsigned char>(op));
                canvas.FillImageQuad(xs.data(), ys.data(), &source);
            }
            break;
        case 7:
            if (count >= 1) {
                const int r = static_cast<int>(in.Word() & 0x7fffffff);
                canvas.FillCircle(xs[0], ys[0], r % 100000);
                canvas.DrawCircle(xs[0], ys[0], r);
            }
            break;
        case 8:
            if (count >= 2) {
                char text[17] = {};
                for (int i = 0; i < 16; ++i)
                    text[i] = static_cast<char>(in.Byte());
                canvas.DrawText(text, xs[0], ys[0], xs[1], ys[1]);
                canvas.FillRect(xs[0], ys[0], xs[1], ys[1]);
                canvas.DrawRect(xs[1], ys[1], xs[0], ys[0]);
            }
            break;
        default: {
            // A vehicle icon at the first vertex, as the view draws it.
            CMapTransform icon = transform;
            const SWorld& at = base.front();
            auto narrow = [](double v) { return static_cast<float>(std::clamp(v, -1e30, 1e30)); };
            icon.Translate(narrow(at.east), narrow(at.north));
            icon.Rotate(narrow(step.east));
            icon.Scale(0.25f, 0.25f);
            DrawVectorIcon(op >> 4, canvas, op >> 5, icon);
            DrawVectorIconShadow(op >> 4, canvas, icon);
            break;
        }
        }
        ClassifyPolygon(count, xs.data(), ys.data());
    }

    for (std::size_t i = 0; i < kGuard; ++i) {
        Check(buffer[i] == kGuardByte);
        Check(buffer[buffer.size() - 1 - i] == kGuardByte);
    }
    return 0;
}
