// The survey and design plugin triangulates the open site's survey behind a
// progress box (offscreen platform) and leaves a triangulated survey alone.

#include "core/Operations/LevellingDesign.h"
#include "plugins/GDDesign/GradeonDesignerPlugin.h"
#include "plugins/GDDesign/SurveyProgressBox.h"

#include <QApplication>
#include <QProgressDialog>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the percentages in call order, so a test can check the first and the last. An empty list
// shows that no run reported anything.
class CRecordedProgress : public ISurveyProgress
{
public:
    void SetProgress(int percent) override { values.push_back(percent); }
    std::vector<int> values;
};

// Four boundary corners of a 20 m square and a 7 by 7 grid of survey points at 1, 4 up to 19 m.
// The heights curve along y through the j * j term, so the ground is no plane. The mesh is left
// without triangles.
void AddField(CGradeonSystem& site)
{
    site.EditSurvey([](CSurveyMesh& mesh) {
        const double rim[][2] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
        for (const auto& p : rim)
            mesh.AddPoint(new CSurveyPoint(eBOUNDARY, p[0], p[1], 1.0 + 0.01 * p[0]));
        for (int i = 1; i < 20; i += 3)
            for (int j = 1; j < 20; j += 3)
                mesh.AddPoint(new CSurveyPoint(eSURVEY, i, j, 1.0 + 0.01 * i + 0.001 * j * j));
    });
}

} // namespace

TEST(SurveyDesignPlugin, TriangulatesTheSiteSurveyOnceWithItsProgressBox)
{
    // A null site is refused with false, not dereferenced.
    EXPECT_FALSE(CGradeonDesignerPlugin::TriangulateSurvey(nullptr));

    CGradeonSystem site;
    AddField(site);
    CRecordedProgress progress;
    ASSERT_TRUE(CGradeonDesignerPlugin::TriangulateSurvey(&site, &progress));
    EXPECT_TRUE(site.GetSurveyMesh().IsTriangulated());
    // Of the 20 m square, all but the slivers along its edges.
    EXPECT_GT(site.GetSurveyMesh().TotalArea(), 300.0f);
    // The square holds 20 * 20 = 400 square metres; the extra 0.01 allows for float summing.
    EXPECT_LE(site.GetSurveyMesh().TotalArea(), 400.01f);
    ASSERT_FALSE(progress.values.empty());
    EXPECT_EQ(5, progress.values.front());
    EXPECT_EQ(100, progress.values.back());

    // Already triangulated: nothing runs again.
    CRecordedProgress again;
    EXPECT_TRUE(CGradeonDesignerPlugin::TriangulateSurvey(&site, &again));
    EXPECT_TRUE(again.values.empty());

    // The plugin's own box shows the run to its end.
    site.EditSurvey([](CSurveyMesh& mesh) { mesh.AddPoint(new CSurveyPoint(eSURVEY, 10.5, 10.5, 1.2)); });
    // The added point has dropped the triangles, so the next call has work to do again.
    EXPECT_FALSE(site.GetSurveyMesh().IsTriangulated());
    EXPECT_TRUE(CGradeonDesignerPlugin::TriangulateSurvey(&site));
    EXPECT_TRUE(site.GetSurveyMesh().IsTriangulated());

    CSurveyProgressBox box("Working");
    box.SetProgress(140);
    EXPECT_EQ(100, box.GetValue());
    // The box follows a lower value back down; 140 was only cut to 100.
    box.SetProgress(37);
    EXPECT_EQ(37, box.GetValue());
}

TEST(SurveyDesignPlugin, AFieldWithoutABoundaryGivesNoTriangles)
{
    CGradeonSystem site;
    site.EditSurvey([](CSurveyMesh& mesh) {
        // The points (0,0), (1,1), (2,4), (3,9), (4,16) lie on a parabola with no three in line,
        // so collinear points can't be the reason for the refusal.
        for (int i = 0; i < 5; ++i)
            mesh.AddPoint(new CSurveyPoint(eSURVEY, i, i * i, 1.0));
    });
    CRecordedProgress progress;
    EXPECT_FALSE(CGradeonDesignerPlugin::TriangulateSurvey(&site, &progress));
    EXPECT_FALSE(site.GetSurveyMesh().IsTriangulated());
    ASSERT_FALSE(progress.values.empty());
    // A failed run also ends its reports with 100.
    EXPECT_EQ(100, progress.values.back());
}
