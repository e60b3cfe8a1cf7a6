// The survey's geometry: point lines, the design plane, triangles against a
// plane (checked with a double-precision clip written here), the exact
// predicates, the boundary polygon and the cell grid.

#include "core/Operations/BoundaryPolygon.h"
#include "core/Operations/MeshCellGrid.h"
#include "core/Operations/SurveyGeometry.h"
#include "core/Operations/SurveyMesh.h"
#include "SurveyClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the survey's geometry from single points up to the cell grid, mostly on small figures
// whose answers can be worked out by hand. Fields, used by the point-text cases, cuts a line at
// each space into the list that CSurveyPoint::ParseLine takes; an empty line gives no fields, and
// two spaces in a row give an empty one. Triangles, the boundary polygon and the grid are handed
// addresses of points or triangles, so those are locals declared before them.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = line.find(' ', start);
        out.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

} // namespace

TEST(SurveyPointText, LabelsGiveTheirKinds)
{
    struct SCase {
        const char* label;
        int kind;
    } const cases[] = {{"B", eBOUNDARY},       {"BM12", eBENCHMARK}, {"B7", eBENCHMARK}, {"MB", eMASTER_BENCHMARK},
                       {"S3", eSECTION},       {"SB", eSECTION},     {"X", eSURVEY},     {"", eSURVEY}};
    for (const SCase& c : cases) {
        // An empty label adds no space either, so the line has four fields and no fifth.
        std::string line = std::string("1 2 3 4") + (c.label[0] ? " " : "") + c.label;
        std::unique_ptr<CSurveyPoint> p(CSurveyPoint::ParseLine(Fields(line), false));
        ASSERT_TRUE(p) << c.label;
        EXPECT_EQ(c.kind, p->getType()) << c.label;
    }
}

TEST(SurveyPointText, FeetAndSectionLinesReadAndWriteBack)
{
    std::unique_ptr<CSurveyPoint> feet(CSurveyPoint::ParseLine(Fields("1 100 0 0"), true));
    // The foot both ways is the exact 0.3048 m (not its float, 30.480000376701355 here).
    EXPECT_DOUBLE_EQ(30.48, feet->x);

    std::unique_ptr<CSurveyPoint> section(CSurveyPoint::ParseLine(Fields("4 10 20 1 S3"), false));
    ASSERT_EQ(eSECTION, section->getType());
    // Labels count sections from 1 and the index from 0, so S3 is index 2 and is written as S3
    // again.
    EXPECT_EQ(2, section->GetSectionIndex());
    EXPECT_EQ("4\t10.00\t20.00\t1.000000\tS3", section->FormatLine(4, false));

    const CSurveyPoint boundary(eBOUNDARY, 10.0, 20.0, 1.0);
    // 10 / 0.3048 = 32.81 and 1 / 0.3048 = 3.280840: ground coordinates get two decimals, the
    // height six.
    EXPECT_EQ("12\t32.81\t65.62\t3.280840\tB", boundary.FormatLine(12, true));
}

TEST(DesignPlane, HeightsNormalsAndPassingThroughAPoint)
{
    const CPlane level;
    EXPECT_EQ(0.0f, level.HeightAt(123.0f, -45.0f));

    CPlane tilted(0.01f, 0.0f, 0.0f);
    // Keeps the slopes and solves for the offset: 3 - 0.01 x 100 = 2.
    tilted.PassThrough(CPoint3D(100.0, 0.0, 3.0));
    EXPECT_NEAR(2.0f, tilted.GetOffset(), 1e-6);
    EXPECT_NEAR(3.0f, tilted.HeightAt(100.0f, 55.0f), 1e-6);

    const CPoint3D up = CPlane().GetNormal();
    EXPECT_DOUBLE_EQ(1.0, up.z);
    const CPoint3D n = CPlane(1.0f, 0.0f, 0.0f).GetNormal();
    EXPECT_NEAR(-std::sqrt(0.5), n.x, 1e-12);
    EXPECT_NEAR(std::sqrt(0.5), n.z, 1e-12);

    CPlane fromNormal(0.5f, 0.5f, 7.0f);
    // This normal lies flat, so there is no z to divide by; the x slope becomes 0 and the offset 7
    // stays. The next one has z = 2, and 0.02 / 2 = 0.01.
    fromNormal.SetSlopesFromNormal(CPoint3D(1.0, 0.0, 0.0));
    EXPECT_EQ(0.0f, fromNormal.GetXSlope());
    EXPECT_EQ(7.0f, fromNormal.GetOffset());
    fromNormal.SetSlopesFromNormal(CPoint3D(0.02, -0.04, 2.0));
    EXPECT_FLOAT_EQ(0.01f, fromNormal.GetXSlope());
    EXPECT_FLOAT_EQ(-0.02f, fromNormal.GetYSlope());
}

TEST(DesignPlane, SegmentsCrossOnlyStrictlyInside)
{
    const CPlane level;
    CPoint3D out(9, 9, 9);
    ASSERT_TRUE(level.IntersectSegment(CPoint3D(0, 0, 1), CPoint3D(0, 0, -1), out));
    EXPECT_EQ(0.0, out.z);
    EXPECT_FALSE(level.IntersectSegment(CPoint3D(0, 0, 1), CPoint3D(5, 0, 1), out));  // parallel
    EXPECT_FALSE(level.IntersectSegment(CPoint3D(0, 0, 1), CPoint3D(0, 0, 0), out));  // ends on it
    EXPECT_FALSE(level.IntersectSegment(CPoint3D(0, 0, 1), CPoint3D(0, 0, 2), out));  // above
    EXPECT_FALSE(level.IntersectSegment(CPoint3D(0, 0, -1), CPoint3D(0, 0, -3), out)); // below
}

TEST(ExactPredicates, DecideWhereDoubleRoundingCannot)
{
    // The answer is a sign: 1 for a left turn, -1 for a right turn, 0 for points on one line. Near
    // 24 neighbouring doubles are about 3.6e-15 apart, and one such step in the last y must
    // already change the sign.
    EXPECT_EQ(0, Orient2D(0.5, 0.5, 12.0, 12.0, 24.0, 24.0));
    EXPECT_EQ(1, Orient2D(0, 0, 1, 0, 0, 1));
    EXPECT_EQ(-1, Orient2D(0, 0, 0, 1, 1, 0));
    // The smallest turn a double can show.
    EXPECT_EQ(1, Orient2D(0.5, 0.5, 12.0, 12.0, 24.0, std::nextafter(24.0, 25.0)));
    EXPECT_EQ(-1, Orient2D(0.5, 0.5, 12.0, 12.0, 24.0, std::nextafter(24.0, 23.0)));
    // Four corners of a square at 5 km are exactly cocircular.
    EXPECT_EQ(0, InCircle(5000, 5000, 5001, 5000, 5001, 5001, 5000, 5001));
    // The circle's three points run counterclockwise; 1 then means inside and -1 outside. Below,
    // the fourth corner leaves the circle by one double step up and enters it by one step down.
    EXPECT_EQ(1, InCircle(5000, 5000, 5001, 5000, 5001, 5001, 5000.5, 5000.5));
    EXPECT_EQ(-1, InCircle(5000, 5000, 5001, 5000, 5001, 5001, 5000, std::nextafter(5001.0, 5002.0)));
    EXPECT_EQ(1, InCircle(5000, 5000, 5001, 5000, 5001, 5001, 5000, std::nextafter(5001.0, 5000.0)));
}

TEST(SurveyTriangle, CornersAreKeptCounterClockwiseWithTheirCircle)
{
    CSurveyPoint a(eSURVEY, 0, 0, 0), b(eSURVEY, 0, 4, 0), c(eSURVEY, 4, 0, 0);
    // Corners 1 and 2 are swapped to make the order counterclockwise, so callers cannot count on
    // the order they passed in. The circle has centre (2, 2) and radius squared 4 + 4 = 8; (4, 4)
    // gives exactly 8 and counts as in, (4.01, 4) gives 8.04 and does not.
    const CSurveyTriangle t(&a, &b, &c); // given clockwise
    EXPECT_EQ(&a, t.GetP0());
    EXPECT_EQ(&c, t.GetP1());
    EXPECT_EQ(&b, t.GetP2());
    EXPECT_FLOAT_EQ(8.0f, t.GetArea());
    EXPECT_FLOAT_EQ(2.0f, t.GetCentreX());
    EXPECT_FLOAT_EQ(2.0f, t.GetCentreY());
    EXPECT_FLOAT_EQ(8.0f, t.GetRadiusSquared());
    EXPECT_TRUE(t.InCircumcircle(CPoint3D(4, 4, 0))); // on the circle
    EXPECT_FALSE(t.InCircumcircle(CPoint3D(4.01, 4, 0)));
    EXPECT_TRUE(t.Contains(0.0f, 0.0f));
    EXPECT_TRUE(t.Contains(2.0f, 2.0f)); // on the long edge
    EXPECT_FALSE(t.Contains(3.0f, 3.0f));
    EXPECT_FLOAT_EQ(8.0f, a.SignedArea(c, b));
    EXPECT_FLOAT_EQ(-8.0f, a.SignedArea(b, c));
}

TEST(SurveyTriangle, CollinearCornersHaveNoAreaAndTheirMeanHeight)
{
    CSurveyPoint a(eSURVEY, 0, 0, 1), b(eSURVEY, 1, 1, 2), c(eSURVEY, 2, 2, 6);
    // With no area there is no plane or circle to solve for. The height is then (1 + 2 + 6) / 3 =
    // 3, even at b's own place where b is 2 high, and the radius has to stay finite.
    const CSurveyTriangle t(&a, &b, &c);
    EXPECT_EQ(&c, t.GetP1());
    EXPECT_EQ(&b, t.GetP2());
    EXPECT_EQ(0.0f, t.GetArea());
    EXPECT_FALSE(t.IsProper());
    EXPECT_FLOAT_EQ(3.0f, t.HeightAt(1.0f, 1.0f));
    EXPECT_TRUE(std::isfinite(t.GetRadius()));
    EXPECT_FLOAT_EQ(1.0f, t.GetCentreX());
}

TEST(SurveyTriangle, HeightIsThePlaneThroughTheCornersFarFromTheOrigin)
{
    CSurveyPoint a(eSURVEY, 5000, 5000, 10), b(eSURVEY, 5010, 5000, 11), c(eSURVEY, 5000, 5010, 12);
    const CSurveyTriangle t(&a, &b, &c);
    // The plane rises 1 per 10 in x and 2 per 10 in y: 10 + 0.5 + 0.5 = 11. Floats near 5000 x
    // 5000 are 2 apart, so float products taken from the origin would lose this accuracy.
    EXPECT_NEAR(11.0, t.HeightAt(5005.0f, 5002.5f), 1e-4);
}

TEST(SurveyTriangle, CutAndFillAgreeWithAClipAtThePlane)
{
    // In the first case the corners are 1, 2 and 3 above the plane, 2 on average, over an area of
    // 50, so cut is 100 and fill 0. In the third the heights 2, -1 and -1 average 0, so cut and
    // fill are equal, about 14.8 each.
    struct SCase {
        CPoint3D a, b, c;
        CPlane plane;
    } const cases[] = {
        {{0, 0, 2}, {10, 0, 3}, {0, 10, 4}, CPlane(0, 0, 1)},                 // all above
        {{0, 0, -2}, {10, 0, -3}, {0, 10, -4}, CPlane(0, 0, 1)},              // all below
        {{0, 0, 2}, {10, 0, -1}, {0, 10, -1}, CPlane(0, 0, 0)},               // one above
        {{0, 0, -2}, {10, 0, 1}, {0, 10, 3}, CPlane(0, 0, 0)},                // one below
        {{0, 0, 0}, {10, 0, 1}, {0, 10, -1}, CPlane(0, 0, 0)},                // plane through a corner
        {{5000, 5000, 100.2}, {5012, 5001, 99.1}, {5003, 5011, 100.7}, CPlane(0.01f, -0.02f, 150.0f)},
        {{0, 0, 1}, {10, 0, 1}, {0, 10, 1}, CPlane(0, 0, 1)},                 // all on it
    };
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const SCase& c = cases[i];
        CSurveyPoint a(eSURVEY, c.a.x, c.a.y, c.a.z), b(eSURVEY, c.b.x, c.b.y, c.b.z), d(eSURVEY, c.c.x, c.c.y, c.c.z);
        const CSurveyTriangle t(&a, &b, &d);
        // A volume is at least 0, so a value left unwritten would fail the last two checks of the
        // loop.
        float cut = -1, fill = -1;
        t.SplitCutFill(c.plane, cut, fill);
        // The corners are taken from the triangle because it may have reordered them.
        const surveytest::SClip clip = surveytest::ClipAtPlane(c.plane, *t.GetP0(), *t.GetP1(), *t.GetP2());
        const double scale = 1e-4 * (1.0 + std::fabs(clip.cut) + std::fabs(clip.fill));
        EXPECT_NEAR(clip.cut, cut, scale) << "case " << i;
        EXPECT_NEAR(clip.fill, fill, scale) << "case " << i;
        EXPECT_NEAR(t.VolumeToPlane(c.plane), cut - fill, scale) << "case " << i;
        EXPECT_FLOAT_EQ(cut, t.CutVolume(c.plane));
        EXPECT_FLOAT_EQ(fill, t.FillVolume(c.plane));
        EXPECT_GE(cut, 0.0f);
        EXPECT_GE(fill, 0.0f);
    }
    // A corner exactly at the plane's height is not above it.
    CSurveyPoint on(eSURVEY, 3, 4, 1);
    EXPECT_FALSE(on.IsAbove(CPlane(0, 0, 1)));
}

TEST(Matrix3x3, InvertsAndRefusesASingularMatrix)
{
    CMatrix3x3 zero;
    EXPECT_FALSE(zero.Invert());
    EXPECT_EQ(0.0f, zero.At(1, 1));
    CMatrix3x3 m(2, 0, 0, 0, 4, 0, 1, 0, 1);
    ASSERT_TRUE(m.Invert());
    // The inverse solves 2x = 2, 4y = 4 and x + z = 2, which gives (1, 1, 1). Multiplying the
    // point as a row would give another result, so the off-diagonal 1 pins the column convention.
    CPoint3D p(2, 4, 2);
    m.Transform(p);
    EXPECT_FLOAT_EQ(1.0f, float(p.x));
    EXPECT_FLOAT_EQ(1.0f, float(p.y));
    EXPECT_FLOAT_EQ(1.0f, float(p.z));
    CMatrix3x3 id(CMatrix3x3::SUnset{});
    id.SetIdentity();
    id.SetRow(2, CPoint3D(0, 0, 3));
    EXPECT_FLOAT_EQ(3.0f, id.Determinant());
}

TEST(BoundaryPolygon, EvenOddRuleOnTheSquareWhateverTheStart)
{
    CSurveyPoint p[4] = {CSurveyPoint(eBOUNDARY, 0, 0, 0), CSurveyPoint(eBOUNDARY, 10, 0, 0),
                         CSurveyPoint(eBOUNDARY, 10, 10, 0), CSurveyPoint(eBOUNDARY, 0, 10, 0)};
    // Each start rotates the order of the same ring. The right and top sides count as inside, the
    // left and bottom as outside, so of two squares sharing a side one claims a point on it.
    for (int start = 0; start < 4; ++start) {
        CBoundaryPolygon polygon;
        EXPECT_FALSE(polygon.Contains(5, 5));
        for (int i = 0; i < 4; ++i) {
            polygon.AddPoint(&p[(start + i) % 4]);
            // Three points are not checked: (5, 5) then lies exactly on the diagonal that closes
            // the triangle.
            if (i < 2) {
                EXPECT_FALSE(polygon.Contains(5, 5)) << "with " << i + 1 << " points";
            }
        }
        EXPECT_TRUE(polygon.Contains(5, 5)) << start;
        EXPECT_TRUE(polygon.Contains(10, 5)) << start;
        EXPECT_TRUE(polygon.Contains(5, 10)) << start;
        EXPECT_FALSE(polygon.Contains(0, 5)) << start;
        EXPECT_FALSE(polygon.Contains(5, 0)) << start;
        EXPECT_FALSE(polygon.Contains(15, 5)) << start;
        EXPECT_FALSE(polygon.Contains(5, -1)) << start;
    }
}

TEST(MeshCellGrid, FindsTrianglesInsideTheExtentOnly)
{
    CSurveyPoint a(eBOUNDARY, 0, 0, 1), b(eBOUNDARY, 100, 0, 2), c(eBOUNDARY, 100, 100, 3), d(eBOUNDARY, 0, 100, 4);
    CSurveyTriangle lower(&a, &b, &c), upper(&a, &c, &d);
    CBoundingBox3D box;
    box.Extend(0, 0, 0);
    box.Extend(100, 100, 0);
    CMeshCellGrid grid;
    EXPECT_EQ(nullptr, grid.Find(50, 50)); // no extent yet
    // Cells are cut from the extent, so it is set before Insert. With 256 columns over a width of
    // 100, x = 100 works out as column 256, one past the last.
    grid.SetExtent(box);
    grid.Insert(&lower);
    grid.Insert(&upper);
    EXPECT_EQ(&lower, grid.Find(60, 20));
    EXPECT_EQ(&upper, grid.Find(20, 60));
    EXPECT_EQ(&lower, grid.Find(50, 50)); // shared edge: inserted first
    EXPECT_EQ(nullptr, grid.Find(100, 50)); // x at max x: column 256
    EXPECT_EQ(&lower, grid.Find(std::nextafter(100.0f, 0.0f), 50)); // column 255
    EXPECT_EQ(nullptr, grid.Find(50, 100));
    EXPECT_EQ(&upper, grid.Find(50, std::nextafter(100.0f, 0.0f)));
    EXPECT_EQ(nullptr, grid.Find(-1.0f, 50.0f));
    grid.Clear();
    EXPECT_EQ(0u, grid.GetNodeCount());
    EXPECT_EQ(nullptr, grid.Find(60, 20));

    // A zero-width extent and circles without end convert to no cell.
    CBoundingBox3D line;
    line.Extend(0, 0, 0);
    line.Extend(0, 100, 0);
    // With zero width there is no column to work out, so Insert stores nothing and Find gives null
    // even on the line itself.
    grid.SetExtent(line);
    grid.Insert(&lower);
    EXPECT_EQ(0u, grid.GetNodeCount());
    EXPECT_EQ(nullptr, grid.Find(0, 50));
}
