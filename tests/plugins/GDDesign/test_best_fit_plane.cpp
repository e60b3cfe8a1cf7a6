// The best-fit plane: its search from the least-squares slopes, the ratio
// it meets, the cut it saves against the least-squares plane, its log lines.

#include "core/Operations/LevellingDesign.h"
#include "plugins/GDDesign/BestFitPlane.h"
#include "SurveyFixtures.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class COwner : public IBestFitOwner
{
public:
    void solutionUpdate(double ew, double ns, double cut) override { updates.push_back({ew, ns, cut}); }
    void solutionStepUpdate(int percent) override { steps.push_back(percent); }
    struct Update {
        double ew, ns, cut;
    };
    std::vector<Update> updates;
    std::vector<int> steps;
};

} // namespace

TEST(BestFitPlane, WithoutTrianglesKeepsTheLeastSquaresSlopesAndOffsetZero)
{
    CSurveyMesh mesh;
    SGround g;
    g.a = 0.01;
    g.b = -0.02;
    AddGround(mesh, g, 4.0, false);
    ASSERT_FALSE(mesh.IsTriangulated());
    const CPlane ls = mesh.GetBestFitPlane();
    EXPECT_NEAR(0.01, ls.GetXSlope(), 1e-5);
    EXPECT_NEAR(-0.02, ls.GetYSlope(), 1e-5);

    COwner owner;
    CBestFitPlane fit(&owner, 0.0001, 0.00001);
    const CPlane result = fit.Run(&mesh, 1.0);
    EXPECT_TRUE(owner.updates.empty());
    EXPECT_EQ(ls.GetXSlope(), result.GetXSlope());
    EXPECT_EQ(ls.GetYSlope(), result.GetYSlope());
    EXPECT_EQ(0.0f, result.GetOffset());
    // Four failed cycles: 17 evaluations, each reported, plus the first,
    // the one growth of the total and the last.
    ASSERT_EQ(19u, owner.steps.size());
    EXPECT_EQ(1, owner.steps.front());
    EXPECT_EQ(100, owner.steps.back());
}

TEST(BestFitPlane, BalancesCutAndFillAndCutsNoMoreThanTheLeastSquaresPlane)
{
    LoggedTempRoot root(8);
    struct Case {
        double ratio;
        double bump;
    };
    for (const Case c : {Case{1.0, 0.3}, Case{1.5, 0.3}, Case{0.8, -0.2}}) {
        CSurveyMesh mesh;
        SGround g;
        g.a = 0.004;
        g.b = 0.012;
        g.bump = c.bump;
        AddGround(mesh, g);
        ASSERT_TRUE(mesh.IsTriangulated());

        COwner owner;
        CBestFitPlane fit(&owner, 0.0001, 0.00001);
        const CPlane result = fit.Run(&mesh, c.ratio);
        const float ratio = mesh.CutFillRatio(result);
        EXPECT_NEAR(c.ratio, ratio, 0.001 + 0.02 * c.ratio) << c.ratio;
        EXPECT_NEAR(g.a, result.GetXSlope(), 0.01);
        EXPECT_NEAR(g.b, result.GetYSlope(), 0.01);

        // The least-squares slopes at the same ratio cut at least as much.
        CPlane ls = mesh.GetBestFitPlane();
        ls.SetOffset(0.0f);
        mesh.FitCutFillRatio(ls, static_cast<float>(c.ratio), 0.001f);
        EXPECT_LE(mesh.TotalCut(result), mesh.TotalCut(ls) * 1.0001f + 1e-4f);
        // Each move reports a lower cut than the one before.
        for (size_t i = 1; i < owner.updates.size(); ++i)
            EXPECT_LE(owner.updates[i].cut, owner.updates[i - 1].cut);
        for (int p : owner.steps) {
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 100);
        }
        EXPECT_EQ(100, owner.steps.back());
    }
    const std::string log = root.logText();
    EXPECT_NE(std::string::npos, log.find("BestFit AutoFit"));
    EXPECT_NE(std::string::npos, log.find("BestFit Done"));
    EXPECT_LT(log.find("BestFit AutoFit"), log.find("BestFit Done"));
}

namespace {

// The least-squares plane z = a x + b y + c through the points, solved in
// double precision from the normal equations (Cramer's rule).
CPlane LeastSquares(const CSurveyMesh& mesh)
{
    double sxx = 0, sxy = 0, sx = 0, syy = 0, sy = 0, n = 0, sxz = 0, syz = 0, sz = 0;
    for (const CSurveyPoint* p : mesh.GetPointList()) {
        sxx += p->x * p->x, sxy += p->x * p->y, sx += p->x, syy += p->y * p->y, sy += p->y, n += 1;
        sxz += p->x * p->z, syz += p->y * p->z, sz += p->z;
    }
    auto det = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double d = det(sxx, sxy, sx, sxy, syy, sy, sx, sy, n);
    const double a = det(sxz, sxy, sx, syz, syy, sy, sz, sy, n) / d;
    const double b = det(sxx, sxz, sx, sxy, syz, sy, sx, sz, n) / d;
    const double c = det(sxx, sxy, sxz, sxy, syy, syz, sx, sy, sz) / d;
    return CPlane(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c));
}

} // namespace

TEST(BestFitPlane, StartsFromTheLeastSquaresPlaneOfANoisySurvey)
{
    CSurveyMesh mesh;
    SGround g;
    g.a = -0.007;
    g.b = 0.015;
    g.bump = 0.4;
    AddGround(mesh, g);
    // Deterministic noise of a few centimetres.
    unsigned seed = 12345u;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double x = 3.0 + (seed >> 8) % 3400 / 100.0;
        seed = seed * 1103515245u + 12345u;
        const double y = 3.0 + (seed >> 8) % 3400 / 100.0;
        seed = seed * 1103515245u + 12345u;
        const double noise = ((seed >> 8) % 1000 / 1000.0 - 0.5) * 0.06;
        mesh.AddPoint(new CSurveyPoint(eSURVEY, x, y, g.Height(x, y) + noise));
    }
    const CPlane oracle = LeastSquares(mesh);
    const CPlane ls = mesh.GetBestFitPlane();
    EXPECT_NEAR(oracle.GetXSlope(), ls.GetXSlope(), 2e-5);
    EXPECT_NEAR(oracle.GetYSlope(), ls.GetYSlope(), 2e-5);
}
