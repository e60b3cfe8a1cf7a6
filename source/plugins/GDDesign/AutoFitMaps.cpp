#include "plugins/GDDesign/AutoFitMaps.h"

#include "core/Operations/SurveyMesh.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace AutoFitMaps {

namespace {

constexpr QRgb kScale[kColours - 1] = {
    qRgb(0, 0, 102),   qRgb(0, 0, 153),   qRgb(0, 0, 204),   qRgb(0, 0, 255),    qRgb(0, 57, 255),
    qRgb(0, 85, 255),  qRgb(0, 170, 255), qRgb(0, 255, 255), qRgb(0, 255, 170),  qRgb(0, 255, 85),
    qRgb(0, 255, 0),   qRgb(85, 255, 0),  qRgb(170, 255, 0), qRgb(255, 255, 0),  qRgb(255, 227, 0),
    qRgb(255, 170, 0), qRgb(255, 142, 0), qRgb(255, 113, 0), qRgb(255, 85, 0),   qRgb(255, 57, 0),
    qRgb(255, 0, 0),
};

struct SGrid {
    double x0 = 0.0, y0 = 0.0, step = 0.0;
    double minZ = 0.0, maxZ = 0.0;
};

SGrid GridOf(const CSurveyMesh& mesh)
{
    const CBoundingBox3D box = mesh.GetBoundingBox();
    SGrid g;
    const double w = box.Width(), h = box.Height();
    g.step = std::max(w / kSize, h / kSize);
    g.x0 = box.GetMinX() + (w - kSize * g.step) / 2.0;
    g.y0 = box.GetMinY() + (h - kSize * g.step) / 2.0;
    g.minZ = box.GetMinZ();
    g.maxZ = box.GetMaxZ();
    return g;
}

// Visits every sample: value(x, y) gives the pixel's index.
template <typename Value>
void Render(const CSurveyMesh& mesh, QImage& image, const std::function<void(int)>& progress, Value value)
{
    if (image.isNull() || image.format() != QImage::Format_Indexed8)
        return;
    image.fill(0);
    const SGrid g = GridOf(mesh);
    const bool finite = std::isfinite(g.x0) && std::isfinite(g.y0) && std::isfinite(g.step) && g.step > 0.0;
    for (int i = 0; i < kSize; ++i) {
        if (finite) {
            const float x = static_cast<float>(g.x0 + i * g.step);
            for (int j = 0; j < kSize; ++j) {
                const float y = static_cast<float>(g.y0 + j * g.step);
                float z = 0.0f;
                if (mesh.HeightAt(x, y, z))
                    image.setPixel(i, kSize - 1 - j, static_cast<uint>(value(x, y, z, g)));
            }
        }
        if (i % 10 == 0 && progress)
            progress(i * 100 / kSize);
    }
}

} // namespace

QImage CreateImage()
{
    QImage image(kSize, kSize, QImage::Format_Indexed8);
    QVector<QRgb> table(kColours);
    table[0] = 0; // black, fully transparent
    for (int k = 1; k < kColours; ++k)
        table[k] = kScale[k - 1];
    image.setColorTable(table);
    image.fill(0);
    return image;
}

int CutFillClass(int m)
{
    if (m >= -3 && m <= 3)
        return 11;
    if (m < -3) {
        static constexpr int kFill[] = {-150, -117, -83, -50, -40, -30, -20, -10, -7};
        int n = 0;
        for (int t : kFill)
            n += t <= m ? 1 : 0;
        return 1 + n;
    }
    static constexpr int kCut[] = {7, 10, 23, 37, 50, 75, 100, 125};
    int n = 0;
    for (int t : kCut)
        n += t < m ? 1 : 0;
    return 13 + n;
}

void RenderHeight(const CSurveyMesh& mesh, QImage& image, const std::function<void(int)>& progress)
{
    Render(mesh, image, progress, [](float, float, float z, const SGrid& g) {
        const double range = g.maxZ - g.minZ;
        if (!(range > 0.0))
            return 1;
        double t = (static_cast<double>(z) - g.minZ) / range;
        t = std::clamp(t, 0.0, 0.99);
        return static_cast<int>(20.0 * t) + 1;
    });
}

void RenderCutFill(const CSurveyMesh& mesh, const CPlane& plane, QImage& image,
                   const std::function<void(int)>& progress)
{
    Render(mesh, image, progress, [&plane](float x, float y, float z, const SGrid&) {
        const double d = static_cast<double>(z) - static_cast<double>(plane.HeightAt(x, y));
        const double mm = std::trunc(1000.0 * d);
        const int m = static_cast<int>(std::clamp(mm, -1e6, 1e6));
        return CutFillClass(m);
    });
}

QPixmap ComposeView(const QImage& map, const CPlane& plane)
{
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    if (!map.isNull())
        painter.drawImage(0, 0, map);
    const CPoint3D n = plane.GetNormal();
    if (std::fabs(n.x) >= 0.00001 || std::fabs(n.y) >= 0.00001) {
        const double len = std::hypot(n.x, n.y);
        const double ux = n.x / len, uy = n.y / len;
        const double wx = uy, wy = ux;
        painter.setPen(QPen(QColor(255, 255, 255), 3, Qt::SolidLine));
        const QPoint centre(120, 120);
        const QPoint tip(120 + static_cast<int>(32.0 * ux), 120 - static_cast<int>(32.0 * uy));
        painter.drawLine(centre, tip);
        painter.drawLine(tip, QPoint(static_cast<int>(120 + 16 * ux + 16 * wx), static_cast<int>(120 - 16 * uy + 16 * wy)));
        painter.drawLine(tip, QPoint(static_cast<int>(120 + 16 * ux - 16 * wx), static_cast<int>(120 - 16 * uy - 16 * wy)));
    }
    painter.end();
    return picture;
}

} // namespace AutoFitMaps
