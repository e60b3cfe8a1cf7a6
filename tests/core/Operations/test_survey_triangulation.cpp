// The survey triangulation over surveys of many shapes, each checked by an
// independent program on CGAL's exact predicates (left turns, no directed
// edge twice, no point put in inside a kept circle), the kept area against
// python3-shapely's union area, and the mesh's cut, fill and area against a
// double-precision clip of each triangle.

#include "core/Operations/Delaunay.h"
#include "core/Operations/SurveyMesh.h"
#include "SurveyClip.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../libs/fpl/ToolRunner.h"

namespace {

// Both the import probe and the union area run through this interpreter, so a probe that passes
// speaks for the later run too.
const char* const kPython = "/usr/bin/python3";
// The Python text in the test takes off the same 5000.0 as a literal, so a change here has to be
// made there as well.
constexpr double kCentre = 5000.0;
constexpr double kPi = 3.14159265358979323846;

// A planned point without a height; Ground supplies that when the test turns it into a
// CSurveyPoint.
struct SPt {
    int kind;
    double x, y;
};

// The height depends on the position alone, so an exact repeat of a point also repeats its height.
// The ripple keeps the surface from being a plane, which leaves work for the cut and fill sums.
double Ground(double x, double y)
{
    const double u = x - kCentre, v = y - kCentre;
    return 100.0 + 0.002 * u - 0.001 * v + 0.3 * std::sin(u / 7.0) * std::cos(v / 5.0);
}

// An nx by ny grid, spaced dx by dy, turned by the angle about the centre;
// its rim is the boundary in driving order, the rest survey points.
std::vector<SPt> Grid(int nx, int ny, double dx, double dy, double degrees, double jitter = 0.0)
{
    const double a = degrees * kPi / 180.0;
    const double w = (nx - 1) * dx, h = (ny - 1) * dy;
    // The constant seed gives the same shaken grid on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> shake(-jitter, jitter);
    // The shake is added before the turn, so it acts along the grid's own axes. The rim is never
    // shaken, which keeps the boundary polygon a true rectangle.
    const auto at = [&](int i, int j, int kind, bool shaken) {
        double u = i * dx - w / 2.0, v = j * dy - h / 2.0;
        if (shaken) {
            u += shake(random);
            v += shake(random);
        }
        return SPt{kind, kCentre + u * std::cos(a) - v * std::sin(a), kCentre + u * std::sin(a) + v * std::cos(a)};
    };
    std::vector<SPt> out;
    // Each side stops one point short of its far corner and the next side starts there, so no
    // corner comes twice. The rim has 2(nx - 1) + 2(ny - 1) points: 40 for an 11 by 11 grid.
    for (int i = 0; i < nx - 1; ++i)
        out.push_back(at(i, 0, eBOUNDARY, false));
    for (int j = 0; j < ny - 1; ++j)
        out.push_back(at(nx - 1, j, eBOUNDARY, false));
    for (int i = nx - 1; i > 0; --i)
        out.push_back(at(i, ny - 1, eBOUNDARY, false));
    for (int j = ny - 1; j > 0; --j)
        out.push_back(at(0, j, eBOUNDARY, false));
    for (int j = 1; j < ny - 1; ++j)
        for (int i = 1; i < nx - 1; ++i)
            out.push_back(at(i, j, eSURVEY, jitter > 0.0));
    return out;
}

std::vector<SPt> RepeatedGrid()
{
    std::vector<SPt> out = Grid(21, 21, 5.0, 5.0, 0.0);
    // Taken before anything is added, so the offsets below keep counting from the grid's end. Of
    // the 441 points the first 80 are the rim, and n - 170 = 271 is still a survey point.
    const std::size_t n = out.size();
    // Three exact repeats and two within a millimetre.
    out.push_back(out[n - 10]);
    out.push_back(out[n - 50]);
    out.push_back(out[n - 90]);
    out.push_back({eSURVEY, out[n - 130].x + 0.0004, out[n - 130].y});
    out.push_back({eSURVEY, out[n - 170].x, out[n - 170].y - 0.0006});
    return out;
}

std::vector<SPt> CollinearTriples()
{
    std::vector<SPt> out = Grid(11, 11, 5.0, 5.0, 0.0);
    // The 40 is the rim of an 11 by 11 grid and must follow the arguments above.
    out.erase(out.begin() + 40, out.end()); // the rim only
    std::mt19937 random(11);
    // A middle at most 20 m out with arms of 1.5 m reaches 21.5 m along either axis, inside the
    // rim at 25 m. Half a turn covers all directions, as the triple is symmetric about its middle.
    std::uniform_real_distribution<double> place(-20.0, 20.0), turn(0.0, kPi);
    for (int k = 0; k < 150; ++k) {
        const double x = kCentre + place(random), y = kCentre + place(random), a = turn(random);
        for (int s = -1; s <= 1; ++s)
            out.push_back({eSURVEY, x + s * 1.5 * std::cos(a), y + s * 1.5 * std::sin(a)});
    }
    return out;
}

// Ring r has 8r points at radius 5r, so the outermost lies at 25 m inside a rim of 30 m. Many
// points share a circle up to rounding, so the choice between diagonals hangs on the last digits.
std::vector<SPt> CocircularRings()
{
    std::vector<SPt> out;
    for (int k = 0; k < 64; ++k)
        out.push_back({eBOUNDARY, kCentre + 30.0 * std::cos(2 * kPi * k / 64), kCentre + 30.0 * std::sin(2 * kPi * k / 64)});
    out.push_back({eSURVEY, kCentre, kCentre});
    for (int r = 1; r <= 5; ++r)
        for (int k = 0; k < 8 * r; ++k)
            out.push_back({eSURVEY, kCentre + 5.0 * r * std::cos(2 * kPi * k / (8 * r)),
                           kCentre + 5.0 * r * std::sin(2 * kPi * k / (8 * r))});
    return out;
}

// The rim points have no area between them although the survey points lie 3 m off their line, so
// PolygonArea gives 0 here.
std::vector<SPt> BoundaryOnOneLine()
{
    std::vector<SPt> out;
    for (int k = 0; k < 20; ++k)
        out.push_back({eBOUNDARY, kCentre + k, kCentre});
    for (int k = 0; k < 20; ++k)
        out.push_back({eSURVEY, kCentre + k, kCentre + 3.0});
    return out;
}

std::vector<SPt> ManyRandom(int count)
{
    std::vector<SPt> out = Grid(11, 11, 10.0, 10.0, 0.0);
    out.erase(out.begin() + 40, out.end());
    std::mt19937 random(3);
    // The rim is at 50 m, so each random point stays at least 0.1 m inside it.
    std::uniform_real_distribution<double> place(-49.9, 49.9);
    for (int k = 0; k < count; ++k)
        out.push_back({eSURVEY, kCentre + place(random), kCentre + place(random)});
    return out;
}

// The shoelace sum over the boundary points in their stored order, closed from the last back to
// the first. Coordinates are taken from the centre to keep the products small, and the absolute
// value accepts either driving direction.
double PolygonArea(const std::vector<SPt>& points)
{
    double twice = 0.0;
    std::vector<const SPt*> rim;
    for (const SPt& p : points)
        if (p.kind == eBOUNDARY)
            rim.push_back(&p);
    for (std::size_t i = 0; i < rim.size(); ++i) {
        const SPt& a = *rim[i];
        const SPt& b = *rim[(i + 1) % rim.size()];
        twice += (a.x - kCentre) * (b.y - kCentre) - (b.x - kCentre) * (a.y - kCentre);
    }
    return std::fabs(twice) / 2.0;
}

// Keeps each reported value in order, so the test can see that progress never falls back and ends
// at 100.
class CRecordedProgress : public ISurveyProgress
{
public:
    void SetProgress(int percent) override { values.push_back(percent); }
    std::vector<int> values;
};

// A minAreaShare of exactly 0.0 also marks a survey that must give no triangles; the test branches
// on it.
struct SCase {
    const char* name;
    std::vector<SPt> points;
    double minAreaShare; // of the boundary polygon's area that must be kept
};

// The parameter is an index into Cases(), so the case's name reaches a failure message only
// through the trace set in the test.
class SurveyTriangulation : public ::testing::TestWithParam<int>
{
};

std::vector<SCase> Cases()
{
    return {
        {"rotated grid 0.5 degrees", Grid(61, 61, 1.0, 1.0, 0.5), 0.98},
        {"east-west passes at 89.45 degrees", Grid(61, 7, 1.0, 10.0, 0.55), 0.9},
        {"grid at 0 degrees", Grid(61, 61, 1.0, 1.0, 0.0), 0.98},
        {"grid at 1 degree", Grid(61, 61, 1.0, 1.0, 1.0), 0.98},
        {"grid at 30 degrees", Grid(61, 61, 1.0, 1.0, 30.0), 0.98},
        {"grid at 45 degrees", Grid(61, 61, 1.0, 1.0, 45.0), 0.98},
        {"5 m grid with five repeats", RepeatedGrid(), 0.98},
        {"1 cm jitter", Grid(61, 61, 1.0, 1.0, 0.0, 0.01), 0.98},
        {"collinear triples", CollinearTriples(), 0.9},
        {"cocircular rings", CocircularRings(), 0.9},
        {"boundary on one line", BoundaryOnOneLine(), 0.0},
        {"20000 random survey points", ManyRandom(20000), 0.95},
    };
}

} // namespace

TEST_P(SurveyTriangulation, KeptTrianglesAreDelaunayWithoutOverlap)
{
#ifndef DELAUNAY_CHECK_PROGRAM
    GTEST_SKIP() << "CGAL (libcgal-dev) was not found when this was built";
#else
    std::string version;
    if (!fpltest::RunTool({kPython, "-c", "import shapely"}, &version))
        GTEST_SKIP() << "python3-shapely is not installed";
    // A copy, because the vector returned by Cases() is gone at the end of this statement.
    const SCase c = Cases()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(c.name);

    // Declared before the mesh, and so destroyed after it: the mesh is given this object's
    // address.
    CSurveyPoint master(eMASTER_BENCHMARK, 0.0, 0.0, 0.0);
    CSurveyMesh mesh;
    mesh.AddPoint(&master);
    int boundaryCount = 0;
    for (const SPt& p : c.points) {
        boundaryCount += p.kind == eBOUNDARY;
        ASSERT_TRUE(mesh.AddPoint(new CSurveyPoint(p.kind, p.x, p.y, Ground(p.x, p.y))));
    }
    CRecordedProgress progress;
    CDelaunay run;
    run.SetProgressDialog(&progress);
    run.Triangulate(mesh);

    ASSERT_FALSE(progress.values.empty());
    EXPECT_EQ(100, progress.values.back());
    for (std::size_t i = 1; i < progress.values.size(); ++i)
        EXPECT_LE(progress.values[i - 1], progress.values[i]);

    const std::vector<CSurveyPoint*>& inserted = run.GetInsertedPoints();
    int boundaryInserted = 0;
    for (const CSurveyPoint* p : inserted)
        boundaryInserted += p->getType() == eBOUNDARY;
    // A boundary without area has no inside: the run puts nothing in.
    EXPECT_EQ(c.minAreaShare == 0.0 ? 0 : boundaryCount, boundaryInserted);
    // Only the random survey is this large, with 40 + 20000 points; the next largest has 61 * 61 =
    // 3721. About half of its points are expected to be put in.
    if (c.points.size() > 20000) {
        EXPECT_NEAR(10001, static_cast<int>(inserted.size()), 10);
    } else if (std::string(c.name).find("repeats") != std::string::npos) {
        // The two near repeats, 0.4 mm and 0.6 mm off, must count as duplicates just like the
        // three exact ones.
        EXPECT_EQ(5, run.GetDuplicateCount());
    }

    // Without area the mesh must stay empty and answer 0, even for a height asked between the
    // boundary line and the survey row. The return keeps this case from the checks that need
    // triangles.
    if (c.minAreaShare == 0.0) {
        EXPECT_FALSE(mesh.IsTriangulated());
        EXPECT_EQ(0.0f, mesh.TotalArea());
        EXPECT_EQ(0.0f, mesh.HeightAt(float(kCentre + 3), float(kCentre + 1)));
        return;
    }
    ASSERT_TRUE(mesh.IsTriangulated());

    // The directory and its files go when this object does, so it has to outlive both tool runs.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string input = dir.filePath("mesh.txt").toStdString();
    const std::string triangles = dir.filePath("triangles.txt").toStdString();
    {
        // The inner block closes both streams, so everything is on disk before the tools read it.
        std::ofstream out(input);
        std::ofstream tri(triangles);
        char line[200];
        out << "P " << inserted.size() << "\n";
        for (const CSurveyPoint* p : inserted) {
            // Seventeen significant digits bring back the same double, so the exact predicates
            // judge the very coordinates the mesh used. Triangles are written by corner
            // coordinates and not by index, so rounding here would part them from their points.
            std::snprintf(line, sizeof line, "%.17g %.17g\n", p->x, p->y);
            out << line;
        }
        out << "T " << mesh.GetNumTriangles() << "\n";
        for (int i = 0; i < mesh.GetNumTriangles(); ++i) {
            const CSurveyTriangle* t = mesh.GetTriangle(i);
            std::snprintf(line, sizeof line, "%.17g %.17g %.17g %.17g %.17g %.17g\n", t->GetP0()->x, t->GetP0()->y,
                          t->GetP1()->x, t->GetP1()->y, t->GetP2()->x, t->GetP2()->y);
            out << line;
            tri << line;
        }
    }
    std::string verdict;
    // The shell is there for the input redirection, and the quotes keep a path with spaces in one
    // piece.
    ASSERT_TRUE(fpltest::RunTool({"/bin/sh", "-c", std::string(DELAUNAY_CHECK_PROGRAM) + " 1e-6 < '" + input + "'"},
                                 &verdict));
    // Starting at -1 keeps a count that was never read from passing as 0.
    long notLeft = -1, repeated = -1, inCircle = -1, strangers = -1;
    ASSERT_EQ(4, std::sscanf(verdict.c_str(), "%ld %ld %ld %ld", &notLeft, &repeated, &inCircle, &strangers))
        << verdict;
    EXPECT_EQ(0, notLeft);
    EXPECT_EQ(0, repeated);
    EXPECT_EQ(0, inCircle);
    EXPECT_EQ(0, strangers);

    // Kept area: the triangles' own, the union's and the mesh's totals.
    const CPlane plane = mesh.GetBestFitPlane();
    double area = 0.0, cut = 0.0, fill = 0.0;
    for (int i = 0; i < mesh.GetNumTriangles(); ++i) {
        const CSurveyTriangle* t = mesh.GetTriangle(i);
        const CPoint3D &a = *t->GetP0(), &b = *t->GetP1(), &d = *t->GetP2();
        // Half the cross product, positive for a left turn: (0,0), (4,0), (0,3) gives 4 * 3 / 2 =
        // 6. A triangle turned the other way would lower the sum.
        area += ((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x)) / 2.0;
        const surveytest::SClip clip = surveytest::ClipAtPlane(plane, a, b, d);
        cut += clip.cut;
        fill += clip.fill;
    }
    std::string unionArea;
    // The union counts overlapped ground once and the sum above counts it twice: two triangles of
    // 0.5 sharing 0.1 sum to 1.0 but cover 0.9. Equal areas therefore mean no overlap beyond the
    // tolerance.
    ASSERT_TRUE(fpltest::RunTool({kPython, "-c",
                                  "import sys\n"
                                  "from shapely.geometry import Polygon\n"
                                  "from shapely.ops import unary_union\n"
                                  "polys = []\n"
                                  "for line in open(sys.argv[1]):\n"
                                  "    v = [float(f) - 5000.0 for f in line.split()]\n"
                                  "    polys.append(Polygon([(v[0], v[1]), (v[2], v[3]), (v[4], v[5])]))\n"
                                  "print('%.9f' % unary_union(polys).area)\n",
                                  triangles},
                                 &unionArea));
    EXPECT_NEAR(area, std::atof(unionArea.c_str()), 1e-6 * area + 1e-6);
    const double boundaryArea = PolygonArea(c.points);
    EXPECT_LE(area, boundaryArea * (1.0 + 1e-9));
    // For a 60 m by 60 m grid at 0.98, up to 72 of the 3600 square metres may be missing.
    EXPECT_GE(area, boundaryArea * c.minAreaShare);
    EXPECT_NEAR(area, mesh.TotalArea(), 1e-4 * area);
    // The tolerance scales with cut and fill together, so that a small cut beside a large fill is
    // not held to a tiny margin.
    EXPECT_NEAR(cut, mesh.TotalCut(plane), 1e-3 * (cut + fill) + 1e-3);
    EXPECT_NEAR(fill, mesh.TotalFill(plane), 1e-3 * (cut + fill) + 1e-3);

    // The mesh's height at its own points is theirs.
    for (std::size_t i = 0; i < inserted.size(); i += 97) {
        const CSurveyPoint* p = inserted[i];
        // Near 5000 a float steps by about 0.0005 m, so a rim point could round to just outside
        // the mesh.
        if (p->getType() == eBOUNDARY)
            continue;
        EXPECT_NEAR(p->z, mesh.HeightAt(float(p->x), float(p->y)), 5e-3) << p->x << ", " << p->y;
    }
#endif
}

// The range excludes its end, giving 0 to 11 for the twelve entries of Cases(). A new entry is not
// run until the end is raised, and an end set too high would index past the vector.
INSTANTIATE_TEST_SUITE_P(Surveys, SurveyTriangulation, ::testing::Range(0, 12));
