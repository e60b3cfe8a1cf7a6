// The canvas against independent references. Random simple polygons in
// world metres are filled through the top-down transform and compared with
// gdal_rasterize on the same grid (every pixel but those near an edge, where
// rounding the vertices to pixels decides), and their pixel counts with
// CGAL's exact areas (within the count of pixels near their edges).
//
// The polygons are star-shaped (so simple) or convex, of 3 to 3000
// vertices; one reaches outside the picture on every side and two reach
// 25000 pixels above it.

#include "CanvasTestSupport.h"

#include "core/GUI/Map/MapTransform.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef POLYGON_AREA_PROGRAM
#define POLYGON_AREA_PROGRAM ""
#endif

namespace {

struct SWorldPoint
{
    double east;
    double north;
};

struct SOraclePolygon
{
    std::vector<SWorldPoint> points;
    bool convex = false; // filled with FillConvexPolygon
};

// The frame: a 320 x 240 picture, 2.5 pixels a metre, north up.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr float kScale = 2.5f;
constexpr double kCentreEast = 1234.5;
constexpr double kCentreNorth = -678.25;
// Pixels whose centre lies this close to an edge may go either way: the
// vertices round to whole pixels (up to 0.71 px), a row takes its edge x
// half a pixel above its centre (0.5 px across the edge) and the stepped x
// rounds (up to 1 px).
constexpr double kBoundaryDistance = 2.25;

struct SScreenPoint
{
    double x;
    double y;
};

SScreenPoint ToScreen(const SWorldPoint& p)
{
    return {kScale * (p.east - kCentreEast) + kWidth / 2, -kScale * (p.north - kCentreNorth) + kHeight / 2};
}

// A wavy outline around the centre, with a little jitter on every vertex.
std::vector<SWorldPoint> StarPolygon(std::mt19937& random, SWorldPoint centre, double radius, int n)
{
    std::uniform_real_distribution<double> angle(0.0, 2 * M_PI);
    std::uniform_real_distribution<double> jitter(-0.06, 0.06);
    std::uniform_int_distribution<int> lobes(2, 7);
    const int waves = lobes(random);
    const double phase = angle(random);
    std::vector<double> angles(static_cast<std::size_t>(n));
    for (double& a : angles)
        a = angle(random);
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
    std::vector<SWorldPoint> points;
    for (double a : angles) {
        const double r = radius * (0.7 + 0.22 * std::sin(waves * a + phase) + jitter(random));
        points.push_back({centre.east + r * std::cos(a), centre.north + r * std::sin(a)});
    }
    return points;
}

std::vector<SWorldPoint> ConvexPolygon(std::mt19937& random, SWorldPoint centre, double radius, int n)
{
    // The hull of random points (monotone chain).
    std::uniform_real_distribution<double> offset(-radius, radius);
    std::vector<SWorldPoint> p;
    for (int i = 0; i < n; ++i)
        p.push_back({centre.east + offset(random), centre.north + offset(random)});
    std::sort(p.begin(), p.end(), [](const SWorldPoint& a, const SWorldPoint& b) {
        return a.east < b.east || (a.east == b.east && a.north < b.north);
    });
    auto cross = [](const SWorldPoint& o, const SWorldPoint& a, const SWorldPoint& b) {
        return (a.east - o.east) * (b.north - o.north) - (a.north - o.north) * (b.east - o.east);
    };
    std::vector<SWorldPoint> hull(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0)
            --k;
        hull[k++] = p[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

std::vector<SOraclePolygon> MakePolygons()
{
    std::mt19937 random(20261219);
    std::vector<SOraclePolygon> polygons;
    // Underneath the others: one reaching out of the picture on every side,
    // and two with a vertex 10 km north, 25000 pixels above the picture.
    SOraclePolygon wide;
    wide.points = StarPolygon(random, {kCentreEast + 10, kCentreNorth - 5}, 110, 90);
    polygons.push_back(wide);
    SOraclePolygon spike;
    spike.points = StarPolygon(random, {kCentreEast - 10, kCentreNorth + 5}, 25, 30);
    spike.points.insert(spike.points.begin() + 8, SWorldPoint{kCentreEast - 5, kCentreNorth + 10000});
    polygons.push_back(spike);
    SOraclePolygon convexSpike;
    convexSpike.points = {{kCentreEast + 20, kCentreNorth + 10000},
                          {kCentreEast - 10, kCentreNorth - 30},
                          {kCentreEast + 45, kCentreNorth - 40}};
    convexSpike.convex = true;
    polygons.push_back(convexSpike);

    // Then one polygon in each cell of a 4 x 3 grid of 32 m cells.
    const int counts[] = {3, 5, 8, 17, 40, 120, 400, 1200, 3000, 6, 20, 60};
    std::uniform_real_distribution<double> radius(10.0, 13.5);
    for (int cell = 0; cell < 12; ++cell) {
        const SWorldPoint centre{kCentreEast - 48 + 32 * (cell % 4), kCentreNorth + 32 - 32 * (cell / 4)};
        SOraclePolygon p;
        p.convex = cell >= 9;
        p.points = p.convex ? ConvexPolygon(random, centre, radius(random), counts[cell])
                            : StarPolygon(random, centre, radius(random), counts[cell]);
        polygons.push_back(p);
    }
    return polygons;
}

void ToPixels(const SOraclePolygon& polygon, const CMapTransform& t, std::vector<int>& xs, std::vector<int>& ys)
{
    xs.clear();
    ys.clear();
    for (const SWorldPoint& p : polygon.points) {
        int x = 0, y = 0;
        t.WorldToScreen(p.east, p.north, x, y);
        xs.push_back(x);
        ys.push_back(y);
    }
    if (!polygon.convex)
        return;
    // The winding the convex walk needs: down the left, up the right.
    long long twiceArea = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const std::size_t j = (i + 1) % xs.size();
        twiceArea += static_cast<long long>(xs[i]) * ys[j] - static_cast<long long>(xs[j]) * ys[i];
    }
    if (twiceArea > 0) {
        std::reverse(xs.begin(), xs.end());
        std::reverse(ys.begin(), ys.end());
    }
}

void Fill(CRasterCanvas& canvas, const SOraclePolygon& polygon, const CMapTransform& t)
{
    std::vector<int> xs, ys;
    ToPixels(polygon, t, xs, ys);
    if (polygon.convex)
        canvas.FillConvexPolygon(static_cast<int>(xs.size()), xs.data(), ys.data());
    else
        canvas.FillPolygon(static_cast<int>(xs.size()), xs.data(), ys.data());
}

double SegmentDistance(SScreenPoint p, SScreenPoint a, SScreenPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Marks the pixels whose centre lies within kBoundaryDistance of an edge.
void MarkBoundary(const SOraclePolygon& polygon, std::vector<char>& boundary)
{
    const std::size_t n = polygon.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const SScreenPoint a = ToScreen(polygon.points[i]);
        const SScreenPoint b = ToScreen(polygon.points[(i + 1) % n]);
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - kBoundaryDistance - 1)));
        const int x1 = std::min(kWidth - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + kBoundaryDistance + 1)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - kBoundaryDistance - 1)));
        const int y1 = std::min(kHeight - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + kBoundaryDistance + 1)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (SegmentDistance({x + 0.5, y + 0.5}, a, b) <= kBoundaryDistance)
                    boundary[static_cast<std::size_t>(y * kWidth + x)] = 1;
    }
}

std::string GeoJson(const std::vector<SOraclePolygon>& polygons)
{
    std::ostringstream out;
    out.precision(17);
    out << "{\"type\":\"FeatureCollection\",\"features\":[";
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        out << (i ? "," : "") << "{\"type\":\"Feature\",\"properties\":{\"id\":" << i + 1
            << "},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
        const auto& pts = polygons[i].points;
        for (std::size_t k = 0; k <= pts.size(); ++k) {
            const SWorldPoint& p = pts[k % pts.size()];
            out << (k ? "," : "") << "[" << p.east << "," << p.north << "]";
        }
        out << "]]}}";
    }
    out << "]}";
    return out.str();
}

bool WriteText(const QString& path, const std::string& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// The polygons as a north-up picture shows them when the view turns the
// heading up: turned about the view centre by the heading, anticlockwise.
std::vector<SOraclePolygon> TurnedForHeadingUp(std::vector<SOraclePolygon> polygons, double heading)
{
    const double c = std::cos(heading), s = std::sin(heading);
    for (SOraclePolygon& polygon : polygons) {
        for (SWorldPoint& p : polygon.points) {
            const double e = p.east - kCentreEast, n = p.north - kCentreNorth;
            p = {kCentreEast + e * c - n * s, kCentreNorth + e * s + n * c};
        }
    }
    return polygons;
}

void CompareWithGdal(const QString& gdal, bool northUp, double heading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<SOraclePolygon> drawn = MakePolygons();
    // What the reference rasterises north up on a plain grid.
    const std::vector<SOraclePolygon> polygons = northUp ? drawn : TurnedForHeadingUp(drawn, heading);
    ASSERT_TRUE(WriteText(dir.filePath("polygons.geojson"), GeoJson(polygons)));

    const double halfW = (kWidth / 2) / static_cast<double>(kScale);
    const double halfH = (kHeight / 2) / static_cast<double>(kScale);
    QProcess process;
    process.start(gdal, {"-q", "-a", "id", "-ot", "Byte", "-init", "0", "-of", "ENVI", "-te",
                         QString::number(kCentreEast - halfW, 'g', 17), QString::number(kCentreNorth - halfH, 'g', 17),
                         QString::number(kCentreEast + halfW, 'g', 17), QString::number(kCentreNorth + halfH, 'g', 17),
                         "-ts", QString::number(kWidth), QString::number(kHeight), dir.filePath("polygons.geojson"),
                         dir.filePath("reference.bin")});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile raster(dir.filePath("reference.bin"));
    ASSERT_TRUE(raster.open(QIODevice::ReadOnly));
    const QByteArray reference = raster.readAll();
    ASSERT_EQ(reference.size(), kWidth * kHeight);

    // The same polygons in the same order, each in its own index.
    CTestPicture picture(kWidth, kHeight);
    const CMapTransform t =
        CMapTransform::TopDown(kWidth, kHeight, kScale, northUp, heading, kCentreEast, kCentreNorth);
    std::vector<char> boundary(static_cast<std::size_t>(kWidth * kHeight), 0);
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        picture.canvas.SetColourIndex(static_cast<unsigned char>(i + 1));
        Fill(picture.canvas, drawn[i], t);
        MarkBoundary(polygons[i], boundary);
    }

    int compared = 0, mismatched = 0, inside = 0;
    for (int y = 0; y < kHeight - 1; ++y) {     // a polygon fill never writes
        for (int x = 0; x < kWidth - 1; ++x) {  // the last row or column
            const std::size_t at = static_cast<std::size_t>(y * kWidth + x);
            if (boundary[at])
                continue;
            ++compared;
            const unsigned char expected = static_cast<unsigned char>(reference[static_cast<int>(at)]);
            inside += expected != 0;
            if (picture.At(x, y) != expected && ++mismatched <= 10)
                ADD_FAILURE() << "pixel " << x << "," << y << ": canvas " << int(picture.At(x, y)) << ", gdal "
                              << int(expected);
        }
    }
    EXPECT_EQ(mismatched, 0);
    EXPECT_GT(compared, kWidth * kHeight / 2) << "too few pixels away from edges to mean anything";
    EXPECT_GT(inside, kWidth * kHeight / 4);
    // Every polygon shows somewhere away from its edges (turned, the
    // corner cells leave the picture).
    for (std::size_t i = 0; northUp && i < polygons.size(); ++i) {
        int seen = 0;
        for (int k = 0; k < kWidth * kHeight; ++k)
            seen += !boundary[static_cast<std::size_t>(k)] && static_cast<unsigned char>(reference[k]) == i + 1;
        EXPECT_GT(seen, 0) << "polygon " << i + 1 << " is hidden: choose other seeds";
    }
}

QString GdalRasterize()
{
    return QStandardPaths::findExecutable("gdal_rasterize");
}

TEST(CanvasOracle, NorthUpFillsAgreeWithGdalRasterizeAwayFromEdges)
{
    const QString gdal = GdalRasterize();
    if (gdal.isEmpty())
        GTEST_SKIP() << "gdal_rasterize not found (Debian gdal-bin): the raster reference is not run";
    CompareWithGdal(gdal, true, 0.0);
}

TEST(CanvasOracle, HeadingUpFillsAgreeWithGdalRasterizeAwayFromEdges)
{
    const QString gdal = GdalRasterize();
    if (gdal.isEmpty())
        GTEST_SKIP() << "gdal_rasterize not found (Debian gdal-bin): the raster reference is not run";
    CompareWithGdal(gdal, false, 0.52);
    CompareWithGdal(gdal, false, -2.3);
}

TEST(CanvasOracle, PixelAreasAgreeWithExactAreasWithinTheEdgePixels)
{
    const QString program = QString::fromUtf8(POLYGON_AREA_PROGRAM);
    if (program.isEmpty() || !QFile::exists(program))
        GTEST_SKIP() << "CGAL (Debian libcgal-dev) was not found when building: the exact areas are not run";
    const std::vector<SOraclePolygon> all = MakePolygons();
    const CMapTransform t = CMapTransform::TopDown(kWidth, kHeight, kScale, true, 0.0, kCentreEast, kCentreNorth);
    // Only polygons wholly inside the part of the picture a fill can reach.
    std::vector<SOraclePolygon> polygons;
    for (const SOraclePolygon& p : all) {
        bool within = true;
        for (const SWorldPoint& w : p.points) {
            const SScreenPoint s = ToScreen(w);
            within &= s.x >= 0 && s.y >= 0 && s.x <= kWidth - 1 && s.y <= kHeight - 1;
        }
        if (within)
            polygons.push_back(p);
    }
    ASSERT_GE(polygons.size(), 8u);

    std::ostringstream input;
    input.precision(17);
    for (const SOraclePolygon& p : polygons) {
        input << p.points.size();
        for (const SWorldPoint& w : p.points)
            input << " " << w.east << " " << w.north;
        input << "\n";
    }
    QProcess process;
    process.start(program, QStringList());
    ASSERT_TRUE(process.waitForStarted(10000));
    const std::string text = input.str();
    process.write(text.data(), static_cast<qint64>(text.size()));
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0);
    std::istringstream output(process.readAllStandardOutput().toStdString());

    for (std::size_t i = 0; i < polygons.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "polygon " << i << " of " << polygons[i].points.size() << " vertices");
        double area = 0;
        int simple = 0;
        ASSERT_TRUE(output >> area >> simple);
        ASSERT_EQ(simple, 1) << "the reference needs simple polygons";
        CTestPicture picture(kWidth, kHeight);
        picture.canvas.SetColourIndex(1);
        Fill(picture.canvas, polygons[i], t);
        std::vector<char> boundary(static_cast<std::size_t>(kWidth * kHeight), 0);
        MarkBoundary(polygons[i], boundary);
        int edgePixels = 0;
        for (char b : boundary)
            edgePixels += b;
        const double pixelArea = area * kScale * kScale;
        const int filled = picture.Box(1).count;
        EXPECT_LE(std::fabs(filled - pixelArea), edgePixels)
            << "filled " << filled << " pixels for an area of " << pixelArea << " pixels";
        // The tolerance is well below the area itself.
        if (pixelArea > 1000) {
            EXPECT_LT(edgePixels, pixelArea);
        }
    }
}

} // namespace
