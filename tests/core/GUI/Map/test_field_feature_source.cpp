// The open field's features as the map views receive them: the points in
// the local plane, colour and radii from the dictionaries, hidden points
// marked, and a refill of the same vector when the sets change.
#include "core/GUI/Map/FieldFeatureSource.h"

#include "core/Field/FeatureDictionary.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/Field.h"
#include "core/Field/MapFeatures.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include <gtest/gtest.h>

namespace {

// The source is built once over the field's address and each copy reads the field as it is then,
// so a test changes the field and simply asks again. The field is declared before the source, so
// it is built first and destroyed last.
class FieldFeatureSourceTest : public ::testing::Test
{
protected:
    // Points made by At are east and north metres from this origin, so it has to stand before the
    // first one is made.
    void SetUp() override { FPL_ltp_set_origin(LLAPoint{47.0, 8.0, 400.0}); }
    void TearDown() override
    {
        field.GetPointFeatureSet()->DeleteAll();
        field.GetLineFeatureSet()->DeleteAll();
        field.GetAreaFeatureSet()->DeleteAll();
        FPL_ltp_clear_origin();
    }
    static CPosition At(double east, double north) { return CPosition(ENUPoint{east, north, 0.0}); }

    CField field;
    CFieldFeatureSource source{&field};
};

} // namespace

TEST_F(FieldFeatureSourceTest, EachSetArrivesWithItsPointsInThePlane)
{
    auto* rock = new CPointFeature(5, At(12.0, -3.0));
    auto* hidden = new CPointFeature(5, At(1.0, 1.0));
    hidden->SetVisible(0);
    field.GetPointFeatureSet()->AddFeature(rock);
    field.GetPointFeatureSet()->AddFeature(hidden);
    auto* fence = new CLineFeature(1001, At(0.0, 0.0));
    fence->AddPoint(At(30.0, 0.0));
    fence->AddPoint(CPosition()); // a point without a place is left out
    field.GetLineFeatureSet()->AddFeature(fence);

    std::vector<SMapFeature> points;
    source.PointFeatures(points);
    ASSERT_EQ(points.size(), 2u);
    ASSERT_EQ(points[0].points.size(), 1u);
    EXPECT_NEAR(points[0].points[0].east, 12.0, 1e-6);
    EXPECT_NEAR(points[0].points[0].north, -3.0, 1e-6);
    EXPECT_TRUE(points[0].visible);
    EXPECT_FALSE(points[1].visible);

    std::vector<SMapFeature> lines;
    source.LineFeatures(lines);
    ASSERT_EQ(lines.size(), 1u);
    // Three points went in and two arrive, so the copy may be shorter than the feature's own list
    // and indexes past a skipped point shift down.
    ASSERT_EQ(lines[0].points.size(), 2u);
    EXPECT_NEAR(lines[0].points[1].east, 30.0, 1e-6);

    // Starts with two stale entries while the field has no areas: a copy that only appended would
    // leave both.
    std::vector<SMapFeature> areas{SMapFeature{}, SMapFeature{}};
    source.AreaFeatures(areas);
    EXPECT_TRUE(areas.empty()) << "a refill drops what the last frame had";

    // Removed from its set, a feature is gone at the next copy.
    ASSERT_TRUE(field.GetPointFeatureSet()->RemoveFeature(0));
    // RemoveFeature hands the feature back to the caller instead of deleting it, so the test frees
    // it. The hidden point then moves from index 1 to 0.
    delete rock;
    source.PointFeatures(points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_FALSE(points[0].visible);
}

TEST_F(FieldFeatureSourceTest, ColourAndRadiiComeFromTheDictionaryOfTheKind)
{
    CPointFeatureDictionary* saved = g_pPointDictionary;
    CPointFeatureDictionary dictionary(QStringLiteral("/nonexistent/PointFeatures.txt"));
    SPointFeatureEntry rockEntry;
    rockEntry.m_id = 5;
    rockEntry.m_name = QStringLiteral("Rock");
    rockEntry.m_color = 3;
    rockEntry.m_alarmRadius = 2.5;
    rockEntry.m_warningRadius = 10.0;
    // Appended before the global pointer is switched, so a failure that ends the test here leaves
    // the old dictionary in place.
    ASSERT_TRUE(dictionary.AppendEntry(rockEntry));
    g_pPointDictionary = &dictionary;
    field.GetPointFeatureSet()->AddFeature(new CPointFeature(5, At(0.0, 0.0)));
    // No entry has id 77. The feature must still be copied, with an empty name, rather than
    // dropped.
    field.GetPointFeatureSet()->AddFeature(new CPointFeature(77, At(0.0, 0.0)));
    std::vector<SMapFeature> points;
    source.PointFeatures(points);
    // Put back before the next ASSERT, which returns from the test when it fails; the global would
    // otherwise keep pointing at a local that is gone.
    g_pPointDictionary = saved;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].name, "Rock");
    // The entry's colour 3 is an index into g_FeatureColors, and the copy carries the resolved RGB
    // value.
    EXPECT_EQ(points[0].colour, qRgb(g_FeatureColors[3].m_red, g_FeatureColors[3].m_green, g_FeatureColors[3].m_blue));
    EXPECT_DOUBLE_EQ(points[0].alarmRadius, 2.5);
    EXPECT_DOUBLE_EQ(points[0].warningRadius, 10.0);
    EXPECT_TRUE(points[1].name.isEmpty()) << "an id the dictionary lacks";
}
