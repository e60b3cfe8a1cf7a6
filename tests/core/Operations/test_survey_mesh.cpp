// The survey mesh: its benchmark rule and lists, the queries against a
// design plane after triangulation, the cached plane, section sides and the
// "survey" element read back through xmllint.

#include "core/Operations/Delaunay.h"
#include "core/Operations/SurveyMesh.h"
#include "ShellCommand.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Drives a survey mesh from adding points through triangulation to cut, fill, plane fitting,
// section sides and XML. SurveyMeshTest gives its cases a mesh that already holds a master
// benchmark, and AddSquare fills it with a known field. Volumes, areas and heights need
// Triangulate first, and adding or moving a point discards the triangles again. The mesh reports
// broken rules as Qt messages; CCheckCatcher redirects these into this list, which is global
// because a Qt message handler is a plain function with no object of its own.
QStringList g_checks;

// Messages without the prefix are dropped, so while a catcher lives they do not reach the usual
// output.
void CollectChecks(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.startsWith("ASSERT:"))
        g_checks << text;
}

// Collects the consistency checks the mesh reports while it lives.
class CCheckCatcher
{
public:
    // Empties the shared list, so a second catcher alive at the same time would wipe the first
    // one's checks.
    CCheckCatcher() : m_previous(qInstallMessageHandler(&CollectChecks)) { g_checks.clear(); }
    // Puts the earlier handler back, which keeps later cases from writing to the list.
    ~CCheckCatcher() { qInstallMessageHandler(m_previous); }
    QStringList Checks() const { return g_checks; }

private:
    QtMessageHandler m_previous;
};

// A 10 m square field of 1 m points, heights on the plane z = 0.01 x + 0.02 y + 5,
// around the master benchmark at the origin.
class SurveyMeshTest : public ::testing::Test
{
protected:
    void SetUp() override { mesh.AddPoint(&master); }

    // The ring is added counterclockwise from (0, 0), and each side stops one short of its end
    // corner so that no corner comes twice: 4 x 10 = 40 boundary points. The 81 points inside are
    // off the plane by up to 0.05; those on the ring lie on it.
    void AddSquare(double slopeX = 0.01, double slopeY = 0.02, double offset = 5.0)
    {
        const auto z = [&](double x, double y) { return slopeX * x + slopeY * y + offset; };
        for (int i = 0; i < 10; ++i)
            mesh.AddPoint(new CSurveyPoint(eBOUNDARY, i, 0, z(i, 0)));
        for (int j = 0; j < 10; ++j)
            mesh.AddPoint(new CSurveyPoint(eBOUNDARY, 10, j, z(10, j)));
        for (int i = 10; i > 0; --i)
            mesh.AddPoint(new CSurveyPoint(eBOUNDARY, i, 10, z(i, 10)));
        for (int j = 10; j > 0; --j)
            mesh.AddPoint(new CSurveyPoint(eBOUNDARY, 0, j, z(0, j)));
        for (int i = 1; i < 10; ++i)
            for (int j = 1; j < 10; ++j)
                mesh.AddPoint(new CSurveyPoint(eSURVEY, i, j, z(i, j) + 0.05 * std::sin(i * 1.3 + j)));
    }

    // Declared before the mesh, so it is destroyed after it. The mesh holds its address, while the
    // other points come from new and are not deleted by the tests.
    CSurveyPoint master{eMASTER_BENCHMARK, 0.0, 0.0, 0.0};
    CSurveyMesh mesh;
};

} // namespace

TEST(SurveyMeshRule, BenchmarkOrderAndMissingMasterAreReportedAndTheWorkGoesOn)
{
    CCheckCatcher catcher;
    CSurveyMesh mesh;
    // A point before any benchmark breaks the rule, yet it joins and one check is reported. The
    // condition's text and the number at the end are both compared, so this case is tied to the
    // wording of the checks.
    ASSERT_TRUE(mesh.AddPoint(new CSurveyPoint(eSURVEY, 1, 2, 3)));
    ASSERT_EQ(1, catcher.Checks().size());
    EXPECT_TRUE(catcher.Checks()[0].contains("m_benchmarks.count() > 0")) << catcher.Checks()[0].toStdString();
    EXPECT_TRUE(catcher.Checks()[0].endsWith("(234)")) << catcher.Checks()[0].toStdString();

    // The first benchmark has to be a master and this one is not; it is reported and kept all the
    // same.
    ASSERT_TRUE(mesh.AddPoint(new CSurveyPoint(eBENCHMARK, 4, 5, 6, 1)));
    ASSERT_EQ(2, catcher.Checks().size());
    EXPECT_TRUE(catcher.Checks()[1].contains("(pt->getType() == eMASTER_BENCHMARK) && (m_benchmarks.count() == 0)"));
    EXPECT_TRUE(catcher.Checks()[1].endsWith("(231)")) << catcher.Checks()[1].toStdString();
    EXPECT_EQ(2, mesh.GetNumPoints());
    EXPECT_EQ(1, mesh.GetNumBenchmarks());

    // Coordinates that are not numbers never join.
    EXPECT_FALSE(mesh.AddPoint(new CSurveyPoint(eBOUNDARY, std::nan(""), 0, 0)));
    EXPECT_FALSE(mesh.AddPoint(new CSurveyPoint(eSURVEY, 0, std::numeric_limits<double>::infinity(), 0)));
    EXPECT_EQ(2, mesh.GetNumPoints());
}

TEST_F(SurveyMeshTest, ClearKeepsTheMasterAloneAndForgetsTheExtent)
{
    CCheckCatcher catcher;
    for (int i = 0; i < 5; ++i)
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, i * 7.0, i * i, 1));
    for (int i = 0; i < 5; ++i)
        mesh.AddPoint(new CSurveyPoint(eBENCHMARK, i, 2, 1, i + 1));
    EXPECT_TRUE(catcher.Checks().isEmpty());
    EXPECT_TRUE(mesh.GetBoundingBox().IsValid());
    mesh.Clear();
    ASSERT_EQ(1, mesh.GetNumPoints());
    EXPECT_EQ(&master, mesh.GetPoint(0));
    ASSERT_EQ(1, mesh.GetNumBenchmarks());
    EXPECT_EQ(&master, mesh.GetBenchmark(0));
    EXPECT_FALSE(mesh.GetBoundingBox().IsValid());
    // Before Clear this point was inside: at x = 3 the ring spans from 3 / 7 = 0.43 up to 3 x 16 /
    // 28 = 1.71, and y is 1.
    EXPECT_FALSE(mesh.IsInsideBoundary(3.0f, 1.0f));
}

TEST_F(SurveyMeshTest, RemovingABenchmarkRenumbersTheOthers)
{
    CSurveyPoint* b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = new CSurveyPoint(eBENCHMARK, i, i, i, i + 1);
        mesh.AddPoint(b[i]);
    }
    // The master is benchmark 0, and a benchmark's place in the list equals its number. Taking out
    // number 2 moves b[2] from 3 to 2.
    mesh.RemovePoint(b[1]);
    ASSERT_EQ(3, mesh.GetNumBenchmarks());
    EXPECT_EQ(b[0], mesh.GetBenchmark(1));
    EXPECT_EQ(1, b[0]->GetNumber());
    EXPECT_EQ(b[2], mesh.GetBenchmark(2));
    EXPECT_EQ(2, b[2]->GetNumber());
    EXPECT_EQ(0, master.GetNumber());
}

TEST_F(SurveyMeshTest, WithoutTrianglesTheQueriesGiveTheirEmptyAnswers)
{
    AddSquare();
    const CPlane plane(0, 0, 5);
    EXPECT_FALSE(mesh.IsTriangulated());
    // With no triangles there is nothing to divide, and the ratio answers 1e38. A triangulated
    // mesh with cut but no fill gives 10000 instead.
    EXPECT_EQ(1e38f, mesh.CutFillRatio(plane));
    EXPECT_EQ(0.0f, mesh.TotalCut(plane));
    EXPECT_EQ(0.0f, mesh.TotalFill(plane));
    EXPECT_EQ(0.0f, mesh.TotalArea());
    EXPECT_EQ(0.0f, mesh.HeightAt(5, 5));
}

TEST_F(SurveyMeshTest, RatiosHeightsAndTheFitToATarget)
{
    AddSquare();
    mesh.Triangulate(nullptr);
    ASSERT_TRUE(mesh.IsTriangulated());
    EXPECT_NEAR(100.0f, mesh.TotalArea(), 1e-3);
    // The expected height is 0.03 + 0.2 + 5 = 5.23. The y is a hair under 10 because a point on
    // the grid's far edge finds no triangle and gets 0.
    EXPECT_NEAR(0.01 * 3 + 0.02 * 10 + 5, mesh.HeightAt(3.0f, 10.0f - 1e-4f), 1e-3);
    EXPECT_EQ(0.0f, mesh.HeightAt(10.0f, 5.0f)); // the grid's east edge is outside it
    EXPECT_EQ(0.0f, mesh.HeightAt(20.0f, 5.0f));

    EXPECT_EQ(10000.0f, mesh.CutFillRatio(CPlane(0, 0, -100)));
    EXPECT_EQ(0.0f, mesh.CutFillRatio(CPlane(0, 0, 100)));

    // A level plane against the tilted survey: cut and fill within 1 %.
    CPlane plane(0.0f, 0.0f, 0.0f);
    // The slopes stay and the offset moves until cut / fill is within 0.01 of 1. The check allows
    // 0.011 to leave room for rounding, and a cut above 1 rules out a ratio of two volumes close
    // to nothing.
    mesh.FitCutFillRatio(plane, 1.0f, 0.01f);
    EXPECT_EQ(0.0f, plane.GetXSlope());
    EXPECT_EQ(0.0f, plane.GetYSlope());
    const float cut = mesh.TotalCut(plane), fill = mesh.TotalFill(plane);
    EXPECT_GT(cut, 1.0f);
    EXPECT_NEAR(1.0, cut / fill, 0.011) << cut << " / " << fill;
    EXPECT_NEAR(mesh.CutFillRatio(plane), cut / fill, 1e-4);

    // A target beyond every point leaves the plane as it was.
    CPlane far(0.0f, 0.0f, 3.0f);
    mesh.FitCutFillRatio(far, 1e30f, 0.01f);
    EXPECT_EQ(3.0f, far.GetOffset());

    // Adding a point discards the triangles.
    mesh.AddPoint(new CSurveyPoint(eSURVEY, 5.5, 5.5, 5.2));
    EXPECT_FALSE(mesh.IsTriangulated());
    EXPECT_EQ(0u, mesh.GetCellGrid().GetNodeCount());
}

TEST_F(SurveyMeshTest, MovingAPointDiscardsTheTrianglesAndFollowsTheBoundary)
{
    AddSquare();
    mesh.Triangulate(nullptr);
    ASSERT_TRUE(mesh.IsTriangulated());
    // Point 0 is the master, so this is the first point of the ring, the corner (0, 0).
    CSurveyPoint* corner = mesh.GetPoint(1);
    ASSERT_EQ(eBOUNDARY, corner->getType());
    ASSERT_TRUE(mesh.MovePoint(corner, -5.0, -5.0, 4.0));
    EXPECT_FALSE(mesh.IsTriangulated());
    EXPECT_EQ(0u, mesh.GetCellGrid().GetNodeCount());
    EXPECT_EQ(-5.0, mesh.GetBoundingBox().GetMinX());
    // The moved corner's sides run to (1, 0) and (0, 1). At x = -1 they pass through y = -1.67 and
    // y = -0.2, so -1.5 lies between them, inside.
    EXPECT_TRUE(mesh.IsInsideBoundary(-1.0f, -1.5f));
    EXPECT_FALSE(mesh.MovePoint(corner, std::nan(""), 0, 0));
    CSurveyPoint stranger(eSURVEY, 1, 1, 1);
    EXPECT_FALSE(mesh.MovePoint(&stranger, 2, 2, 2));

    // Removing a boundary point takes it out of the polygon too.
    mesh.RemovePoint(corner);
    EXPECT_FALSE(mesh.IsInsideBoundary(-1.0f, -1.5f));
    // The box has to shrink back, since no remaining point lies left of 0.
    EXPECT_EQ(0.0, mesh.GetBoundingBox().GetMinX());
}

TEST(SurveyPointKinds, SubclassesCarryTheirKindsAndNumbers)
{
    EXPECT_EQ(eSECTION, CSectionPoint(3, 1, 2, 3).getType());
    EXPECT_EQ(3, CSectionPoint(3, 1, 2, 3).GetSectionIndex());
    // Number 0 makes the master, any other number here an ordinary benchmark. The form taking a
    // bool says whether it is the master; false gives number 1.
    EXPECT_EQ(eMASTER_BENCHMARK, CBenchmark(0, 1, 2, 3).getType());
    EXPECT_EQ(eBENCHMARK, CBenchmark(2, 1, 2, 3).getType());
    EXPECT_EQ(eMASTER_BENCHMARK, CBenchmark(true).getType());
    const CBenchmark other(false);
    EXPECT_EQ(eBENCHMARK, other.getType());
    EXPECT_EQ(1, other.GetNumber());
    EXPECT_EQ("Benchmark 1", GetBenchmarkName(other).toStdString());
    EXPECT_EQ("Master Benchmark", GetBenchmarkName(CBenchmark(true)).toStdString());
}

TEST_F(SurveyMeshTest, BestFitPlaneIsExactFarFromTheOriginAndFollowsThePoints)
{
    // The site's survey 5 km from its origin, on z = 0.01 x - 0.02 y + 50.
    const auto z = [](double x, double y) { return 0.01 * x - 0.02 * y + 50.0; };
    for (int k = 0; k < 40; ++k) {
        const double a = k * 2 * 3.14159265358979 / 40;
        const double x = 5000 + 80 * std::cos(a), y = 5000 + 80 * std::sin(a);
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, x, y, z(x, y)));
    }
    // The grid's corners are 50 x 1.414 = 70.7 from the centre, inside the ring of radius 80, so
    // all 121 points take part. The master at the origin lies 50 below the plane and must not pull
    // on the fit.
    for (int i = -5; i <= 5; ++i)
        for (int j = -5; j <= 5; ++j)
            mesh.AddPoint(new CSurveyPoint(eSURVEY, 5000 + 10 * i, 5000 + 10 * j, z(5000 + 10 * i, 5000 + 10 * j)));
    // Outside the boundary: left out of the fit.
    mesh.AddPoint(new CSurveyPoint(eSURVEY, 6000, 6000, 900));
    const CPlane plane = mesh.GetBestFitPlane();
    EXPECT_NEAR(0.01, plane.GetXSlope(), 1e-7);
    EXPECT_NEAR(-0.02, plane.GetYSlope(), 1e-7);
    EXPECT_NEAR(z(5050, 4970), plane.HeightAt(5050.0f, 4970.0f), 2e-3);

    // The cache follows added and moved points.
    CSurveyPoint* moved = new CSurveyPoint(eSURVEY, 5005, 5005, z(5005, 5005));
    mesh.AddPoint(moved);
    EXPECT_NEAR(0.01, mesh.GetBestFitPlane().GetXSlope(), 1e-7);
    // One of the 162 fitted points goes up by 50, which has to shift the plane; a stale cached
    // plane would give the old offset.
    ASSERT_TRUE(mesh.MovePoint(moved, 5005, 5005, z(5005, 5005) + 50.0));
    EXPECT_GT(std::fabs(mesh.GetBestFitPlane().GetOffset() - plane.GetOffset()), 0.1f);

    // Too few points for a plane: the zero plane.
    CSurveyMesh empty;
    const CPlane none = empty.GetBestFitPlane();
    EXPECT_EQ(0.0f, none.GetXSlope());
    EXPECT_EQ(0.0f, none.GetOffset());
}

TEST_F(SurveyMeshTest, SectionSidesGoByTheGroundDistance)
{
    AddSquare();
    mesh.AddPoint(new CSurveyPoint(eSECTION, 1, 5, 50, 0));
    EXPECT_EQ(0, mesh.SectionSide(0, 4, 5)); // one point only
    // A far high point is nearer on the ground than the other low one.
    mesh.Clear();
    mesh.AddPoint(new CSurveyPoint(eSECTION, 0, 0, 0, 0));
    mesh.AddPoint(new CSurveyPoint(eSECTION, 10, 0, 0, 0));
    // On the ground (4, 1) is 2 away from this point and 4.1 from (0, 0). With the height of 50
    // counted in, this point would be the farthest.
    mesh.AddPoint(new CSurveyPoint(eSECTION, 4, 3, 50, 0));
    EXPECT_EQ(1, mesh.SectionSide(0, 4, 1));
    EXPECT_EQ(0, mesh.SectionSide(1, 4, 1)); // no such section

    mesh.Clear();
    AddSquare();
    for (int j = 0; j <= 10; j += 2)
        mesh.AddPoint(new CSurveyPoint(eSECTION, 5, j, 5, 0));
    mesh.Triangulate(nullptr);
    ASSERT_TRUE(mesh.IsTriangulated());
    const float all = mesh.TotalArea();
    // The choice stays in the mesh and narrows TotalArea until it is changed; -1 lifts it. The two
    // sides must add up to the whole, so no triangle may be lost or counted twice, and the line at
    // x = 5 halves the field of 100.
    mesh.SelectSection(0, 0);
    const float side0 = mesh.TotalArea();
    mesh.SelectSection(0, 1);
    const float side1 = mesh.TotalArea();
    EXPECT_NEAR(all, side0 + side1, 1e-3);
    EXPECT_NEAR(50.0f, side0, 5.0f);
    mesh.SelectSection(-1, 1);
    EXPECT_EQ(all, mesh.TotalArea());
}

TEST_F(SurveyMeshTest, SurveyElementReadsBackThroughXmllint)
{
    if (!testtools::HaveTool("xmllint"))
        GTEST_SKIP() << "xmllint (libxml2-utils) not installed";
    mesh.AddPoint(new CSurveyPoint(eBENCHMARK, 1234.567891, 2, 3, 1));
    mesh.AddPoint(new CSurveyPoint(eBOUNDARY, 0, 0, 1));
    mesh.AddPoint(new CSurveyPoint(eSECTION, 1, 1, 1, 0));
    mesh.AddPoint(new CSurveyPoint(eSECTION, 2, 1, 1, 0));
    mesh.AddPoint(new CSurveyPoint(eSECTION, 3, 1, 1, 1));
    mesh.AddPoint(new CSurveyPoint(eSURVEY, 4, 4, 4));
    // Comes after section 1 on purpose: a section_line holds a run of points with the same index
    // in list order, so the indexes come out as 0, 1, 0 and the first line has two points.
    mesh.AddPoint(new CSurveyPoint(eSECTION, 4, 1, 1, 0));
    mesh.AddPoint(new CSurveyPoint(eBENCHMARK, 7, 8, 9, 2));

    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* survey = doc.NewElement("survey");
    doc.InsertEndChild(survey);
    mesh.WriteXml(survey);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("survey.xml").toStdString();
    ASSERT_EQ(tinyxml2::XML_SUCCESS, doc.SaveFile(path.c_str()));
    // The expression goes to the shell in single quotes, so it uses double ones inside. Error text
    // is discarded, so a query that prints nothing fails the comparison, and trailing newlines are
    // cut because the texts are compared exactly.
    const auto xpath = [&](const std::string& expression) {
        std::string out = testtools::RunCommand("xmllint --xpath '" + expression + "' '" + path + "' 2>/dev/null");
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    };
    EXPECT_EQ("benchmarks boundary section_lines survey_points",
              xpath("concat(name(/survey/*[1]),\" \",name(/survey/*[2]),\" \",name(/survey/*[3]),\" \","
                    "name(/survey/*[4]))"));
    EXPECT_EQ("2", xpath("count(/survey/benchmarks/pt)")); // the master is not written
    EXPECT_EQ("1234.567891", xpath("string(/survey/benchmarks/pt[1]/x)"));
    EXPECT_EQ("3", xpath("count(/survey/section_lines/section_line)"));
    EXPECT_EQ("0 1 0", xpath("concat(/survey/section_lines/section_line[1]/@index,\" \","
                             "/survey/section_lines/section_line[2]/@index,\" \","
                             "/survey/section_lines/section_line[3]/@index)"));
    EXPECT_EQ("2", xpath("count(/survey/section_lines/section_line[1]/pt)"));
    EXPECT_EQ("1", xpath("count(/survey/survey_points/pt)"));

    // Read back into a mesh with its own master.
    CSurveyPoint otherMaster(eMASTER_BENCHMARK, 0, 0, 0);
    CSurveyMesh back;
    back.AddPoint(&otherMaster);
    back.ReadXml(survey);
    ASSERT_EQ(3, back.GetNumBenchmarks());
    EXPECT_EQ(&otherMaster, back.GetBenchmark(0));
    // The coordinate passes through a float on reading, so 1234.567891 comes back as the nearest
    // float.
    EXPECT_EQ(1234.56787109375, back.GetBenchmark(1)->x);
    EXPECT_EQ(2, back.GetBenchmark(2)->GetNumber());
    EXPECT_EQ(2, back.GetSectionCount());
    // The two lines with index 0 become one section again: 2 points from the first and 1 from the
    // last make 3.
    int onZero = 0;
    for (const CSurveyPoint* p : back.GetPointList())
        onZero += p->getType() == eSECTION && p->GetSectionIndex() == 0;
    EXPECT_EQ(3, onZero);

    // Unreadable points and lines without an index are left out.
    tinyxml2::XMLDocument bad;
    ASSERT_EQ(tinyxml2::XML_SUCCESS,
              bad.Parse("<survey><boundary><pt><x>1</x><y>2</y></pt><pt><x>1</x><y>2</y><z>3</z></pt></boundary>"
                        "<section_lines><section_line><pt><x>1</x><y>2</y><z>3</z></pt></section_line>"
                        "<section_line index=\"-4\"><pt><x>1</x><y>2</y><z>3</z></pt></section_line>"
                        "</section_lines></survey>"));
    // Reading replaces what the mesh held but keeps its master: that and the one boundary point
    // with x, y and z make 2. A missing index and a negative one both drop the line.
    back.ReadXml(bad.RootElement());
    EXPECT_EQ(2, back.GetNumPoints());
    EXPECT_EQ(0, back.GetSectionCount());
}
