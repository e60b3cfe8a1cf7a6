// The AutoFit design form, its two maps and the survey setup form, offscreen:
// fields, captions, the site's plane and the maps' pixel indices.

#include "core/GUI/LabelTable.h"
#include "core/GUI/NumberEdit.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/System.h"
#include "plugins/GDDesign/AutoFitDesignDialog.h"
#include "plugins/GDDesign/AutoFitMaps.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDDesign/AutoFitSetupDialog.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "utilities/NumberFormat.h"
#include "SurveyFixtures.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace GuiHarness;

namespace {

// Checks the plane-fitting form, the survey setup form and the map pictures behind them. The map
// tests render a bare mesh straight into an indexed picture and read pixel classes; the form tests
// fill a site with computed ground, hand it to the form through setGDSystem, work the widgets by
// object name and read the result back from the site, the shared preferences or the global design
// surface. Values set from code are followed by a signal sent by hand where the form has to react.
// The system must exist before a form is made, which SetUp sees to.
class AutoFitTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        CSystem::create();
        ASSERT_NE(g_pPreferences, nullptr);
    }
    // The reverse of SetUp: forms still open are closed while the system exists, and the base
    // class goes last.
    void TearDown() override
    {
        CloseModals();
        CSystem::destroy();
        GuiTest::TearDown();
    }
    template <class T> static T* Child(QWidget* form, const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        // A fatal ASSERT cannot be used in a function that returns a value, so a missing widget is
        // recorded by name and null is returned.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // A value accepted on the keypad.
    static void Enter(CNumberEdit* field, double value)
    {
        // Tests preset one field with SetValue alone and enter another through here; the signal
        // sent by hand marks the accepted entry.
        field->SetValue(value);
        emit field->valueChanged();
    }
    static QString Picture(QWidget* form, const char* icon)
    {
        return Child<QLabel>(form, icon)->property("pictureName").toString();
    }

    // Being a member, it is made before SetUp and removed after TearDown, so it covers the whole
    // life of the system and its log can be read during a test.
    LoggedTempRoot m_root{8};
};

void AddField(CGradeonSystem& site, const SGround& g)
{
    // No master is added, as the site brings its own, and the mesh is triangulated inside the
    // edit.
    site.EditSurvey([&](CSurveyMesh& mesh) { AddGround(mesh, g, 2.0, true, false); });
}

} // namespace

TEST(AutoFitMaps, ColourTableAndCutFillClasses)
{
    const QImage image = AutoFitMaps::CreateImage();
    ASSERT_EQ(QImage::Format_Indexed8, image.format());
    ASSERT_EQ(QSize(240, 240), image.size());
    ASSERT_EQ(22, image.colorCount());
    EXPECT_EQ(0u, image.color(0)); // black, transparent
    EXPECT_EQ(qRgb(0, 0, 102), image.color(1));
    EXPECT_EQ(qRgb(0, 255, 0), image.color(11));
    EXPECT_EQ(qRgb(85, 255, 0), image.color(12));
    EXPECT_EQ(qRgb(255, 0, 0), image.color(21));
    // A new picture holds index 0, the transparent entry, so a pixel that no renderer reaches
    // reads as not surveyed.
    EXPECT_EQ(0, image.pixelIndex(17, 200));

    // Millimetres of cut (positive) or fill (negative) and the class expected, with rows on both
    // sides of each limit. Class 12 is skipped, 3 being 11 and 4 already 13. The two sides are not
    // mirrored: 126 is in the top class 21, while -126 falls in class 2 and the bottom class
    // starts at -151.
    const int table[][2] = {
        {-10000, 1}, {-151, 1}, {-150, 2}, {-118, 2}, {-117, 3}, {-84, 3}, {-83, 4}, {-51, 4}, {-50, 5},
        {-41, 5},    {-40, 6},  {-31, 6},  {-30, 7},  {-21, 7},  {-20, 8}, {-11, 8}, {-10, 9}, {-8, 9},
        {-7, 10},    {-4, 10},  {-3, 11},  {0, 11},   {3, 11},   {4, 13},  {7, 13},  {8, 14},  {10, 14},
        {11, 15},    {23, 15},  {24, 16},  {37, 16},  {38, 17},  {50, 17}, {51, 18}, {75, 18}, {76, 19},
        {100, 19},   {101, 20}, {125, 20}, {126, 21}, {99999, 21},
    };
    for (const auto& row : table)
        EXPECT_EQ(row[1], AutoFitMaps::CutFillClass(row[0])) << row[0];
}

TEST(AutoFitMaps, RendersHeightsAndCutFillOfTheSelectedGround)
{
    // A field rising 2 % toward north, twice as wide as high.
    CSurveyMesh mesh;
    SGround g;
    g.b = 0.02;
    g.base = 0.0; // ground at 0 m along the south edge still counts as surveyed
    AddGround(mesh, g);
    QImage height = AutoFitMaps::CreateImage();
    int reports = 0;
    AutoFitMaps::RenderHeight(mesh, height, [&](int p) {
        EXPECT_GE(p, 0);
        EXPECT_LT(p, 100);
        ++reports;
    });
    // 24 reports for a picture of 240 lines is one for every ten lines.
    EXPECT_EQ(24, reports);
    // North edge (row 1) near the top class, south edge (row 238) the lowest.
    EXPECT_GE(height.pixelIndex(120, 1), 19);
    EXPECT_EQ(1, height.pixelIndex(120, 239));
    // The 40 m field fills 240 pixels, so row 120 is about 20 m north, where the ground is 0.4 m
    // high out of 0.8 m. Half of the range lands in the middle class 11, give or take one.
    EXPECT_NEAR(11, height.pixelIndex(120, 120), 1);
    for (int y = 0; y < 240; y += 7)
        EXPECT_GE(height.pixelIndex(5, y), 1) << y;

    // Against the ground's own plane: within 3 mm is 11; 4.5 mm of cut is 13.
    QImage cutFill = AutoFitMaps::CreateImage();
    AutoFitMaps::RenderCutFill(mesh, CPlane(0.0f, 0.02f, 0.0f), cutFill);
    EXPECT_EQ(11, cutFill.pixelIndex(60, 60));
    EXPECT_EQ(11, cutFill.pixelIndex(200, 239)); // surveyed at 0 m
    // Lowering the plane by 4.5 mm leaves the ground above it, which is cut and gives class 13.
    // The plane 0.2 m up, tried next, needs 200 mm of fill, which is beyond -151 and gives class
    // 1.
    AutoFitMaps::RenderCutFill(mesh, CPlane(0.0f, 0.02f, -0.0045f), cutFill);
    EXPECT_EQ(13, cutFill.pixelIndex(60, 60));
    AutoFitMaps::RenderCutFill(mesh, CPlane(0.0f, 0.02f, 0.2f), cutFill);
    EXPECT_EQ(1, cutFill.pixelIndex(60, 60));

    // Saved as PNG the indices and the palette come back, entry 0 transparent.
    TempRoot root;
    const QString png = QString::fromStdString(root.path("/map.png"));
    ASSERT_TRUE(cutFill.save(png, "PNG"));
    const QImage read(png);
    // The test stops here if the format changed, because pixelIndex below has a meaning only for
    // an indexed picture.
    ASSERT_EQ(QImage::Format_Indexed8, read.format());
    EXPECT_EQ(0, qAlpha(read.color(0)));
    EXPECT_EQ(qRgb(255, 255, 0), read.color(14));
    for (int y = 0; y < 240; y += 13)
        for (int x = 0; x < 240; x += 13)
            ASSERT_EQ(cutFill.pixelIndex(x, y), read.pixelIndex(x, y)) << x << "," << y;

    // A null image is left alone.
    QImage null;
    AutoFitMaps::RenderHeight(mesh, null);
    EXPECT_TRUE(null.isNull());
}

TEST(AutoFitMaps, HeightsAtTheBoxLimitsAndAWideField)
{
    CBenchmark master(0, 50.0, 10.0, 1.0); // the mesh never owns its master
    CSurveyMesh mesh;
    mesh.AddPoint(&master);
    // The boundary heights run from 1 to 2 m and set the range of the classes; the two inner
    // points lie outside it, at 3 and 0.5 m.
    const double rim[][3] = {{0, 0, 1.0}, {100, 0, 1.0}, {100, 20, 1.0}, {0, 20, 2.0}};
    for (const auto& p : rim)
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, p[0], p[1], p[2]));
    mesh.AddPoint(new CSurveyPoint(eSURVEY, 30.0, 10.0, 3.0)); // above the highest boundary point
    mesh.AddPoint(new CSurveyPoint(eSURVEY, 70.0, 10.0, 0.5)); // below the lowest
    mesh.Triangulate(nullptr);
    ASSERT_TRUE(mesh.IsTriangulated());
    QImage image = AutoFitMaps::CreateImage();
    AutoFitMaps::RenderHeight(mesh, image);
    // 100 m over 240 pixels: the box fills the width; rows beyond its height stay 0.
    const double s = 100.0 / 240.0;
    // At 100/240 m per pixel the picture also covers 100 m from south to north, with the 20 m
    // field in its middle, so it spans y = -40 to 60. A point at y = 10 is 50 m up, or 120 pixels,
    // which is row 119. The field itself takes about rows 95 to 143, so rows 5 and 234 stay empty.
    const int row30 = 239 - static_cast<int>(std::lround((10.0 - (20.0 - 240 * s) / 2.0) / s));
    // Heights beyond the range are held at its ends: 3.0 m takes class 20 and 0.5 m takes class 1.
    EXPECT_EQ(20, image.pixelIndex(static_cast<int>(30.0 / s), row30));
    EXPECT_EQ(1, image.pixelIndex(static_cast<int>(70.0 / s), row30));
    EXPECT_EQ(0, image.pixelIndex(120, 5));
    EXPECT_EQ(0, image.pixelIndex(120, 234));
}

TEST(AutoFitMaps, TheArrowPointsDownhill)
{
    const QImage blank = AutoFitMaps::CreateImage();
    const QImage level = AutoFitMaps::ComposeView(blank, CPlane(0.0f, 0.0f, 5.0f)).toImage();
    for (int y = 80; y <= 160; ++y)
        for (int x = 80; x <= 160; ++x)
            ASSERT_NE(qRgb(255, 255, 255), level.pixel(x, y) | 0xff000000u) << x << "," << y;
    // Falling toward north: from the centre straight up to (120, 88).
    const QImage north = AutoFitMaps::ComposeView(blank, CPlane(0.0f, -0.01f, 0.0f)).toImage();
    // Rows 89 and 110 lie on the arrow between its tip at 88 and the centre at 120. Row 84 is past
    // the tip and row 130 behind the centre, so an arrow drawn the wrong way round fails.
    EXPECT_EQ(qRgb(255, 255, 255), north.pixel(120, 89));
    EXPECT_EQ(qRgb(255, 255, 255), north.pixel(120, 110));
    EXPECT_NE(qRgb(255, 255, 255), north.pixel(120, 84));
    EXPECT_NE(qRgb(255, 255, 255), north.pixel(120, 130));
}

TEST_F(AutoFitTest, SlopeEntriesSetThePlaneAndTheirPictures)
{
    CGradeonSystem site;
    SGround g;
    g.a = 0.01;
    g.bump = 0.2;
    AddField(site, g);
    // Opening changes nothing in the site's plane.
    SPlaneDesign stored;
    // Slopes are stored as fractions and shown in percent, so the north slope of -0.004 has to
    // appear as -0.4000.
    stored.m_xSlope = 0.003f;
    stored.m_ySlope = -0.004f;
    stored.m_offset = 7.5f;
    site.SetPlaneDesign(stored);
    AutoFitDesignDialog form;
    EXPECT_EQ(QString("AutoFitDesignDialog"), form.objectName());
    EXPECT_EQ(QSize(640, 480), form.size());
    form.setGDSystem(&site);
    EXPECT_EQ(7.5f, site.GetPlaneDesign().m_offset);
    EXPECT_EQ(0.003f, site.GetPlaneDesign().m_xSlope);
    auto* ns = Child<CNumberEdit>(&form, "northSouthSlope");
    auto* ew = Child<CNumberEdit>(&form, "eastWestSlope");
    auto* composite = Child<CNumberEdit>(&form, "compositeSlope");
    auto* heading = Child<CNumberEdit>(&form, "slopeHeading");
    EXPECT_TRUE(ns->text().contains("-0.4000")) << ns->text().toStdString();
    EXPECT_TRUE(Child<QPushButton>(&form, "viewHeight")->isChecked());
    // The lambda gives 2 when the picture on view is the height map, which goes with the height
    // button being checked.
    EXPECT_EQ(2, [&] { return site.GetDesignMapImage() == site.GetHeightImage() ? 2 : 1; }());

    struct Case {
        double composite, heading;
        const char* nsText;
        const char* nsPicture;
        const char* ewPicture;
        float a, b;
    };
    // The composite is a slope in percent and the heading its downhill direction in degrees from
    // north. The plane holds rises, so a = -composite * sin(heading) / 100 and b = -composite *
    // cos(heading) / 100: 2 % toward 90 degrees gives a = -0.02 and b = 0.
    const Case cases[] = {
        {1.0, 0.0, "-1.0000", "slope_north.png", "slope_level.png", 0.0f, -0.01f},
        {2.0, 90.0, "0.0000", "slope_level.png", "slope_east.png", -0.02f, 0.0f},
        {3.0, 180.0, "3.0000", "slope_south.png", "slope_level.png", 0.0f, 0.03f},
        {1.0, 270.0, "0.0000", "slope_level.png", "slope_west.png", 0.01f, 0.0f},
    };
    for (const Case& c : cases) {
        // The heading is preset without a signal; the composite entry then takes both fields into
        // the plane.
        heading->SetValue(c.heading);
        Enter(composite, c.composite);
        EXPECT_TRUE(ns->text().contains(c.nsText)) << ns->text().toStdString() << " at " << c.heading;
        EXPECT_EQ(QString(c.nsPicture), Picture(&form, "northSouthSlopeIcon")) << c.heading;
        EXPECT_EQ(QString(c.ewPicture), Picture(&form, "eastWestSlopeIcon")) << c.heading;
        EXPECT_NEAR(c.a, site.GetPlaneDesign().m_xSlope, 1e-6);
        EXPECT_NEAR(c.b, site.GetPlaneDesign().m_ySlope, 1e-6);
        EXPECT_EQ(7.5f, site.GetPlaneDesign().m_offset) << "the composite entry keeps the offset";
    }
    EXPECT_TRUE(ew->text().contains("-1.0000") || ew->text().contains("1.0000"));

    // Composite 0: level, offset kept, the heading stays as entered.
    heading->SetValue(123.0);
    Enter(composite, 0.0);
    EXPECT_EQ(0.0f, site.GetPlaneDesign().m_xSlope);
    EXPECT_EQ(0.0f, site.GetPlaneDesign().m_ySlope);
    EXPECT_EQ(7.5f, site.GetPlaneDesign().m_offset);
    EXPECT_TRUE(heading->text().contains("123.00"));
    EXPECT_EQ(QString("slope_level.png"), Picture(&form, "northSouthSlopeIcon"));

    // Component entries: heading and composite; the offset is solved again.
    struct Component {
        double ns, ew;
        const char* heading;
        const char* composite;
    };
    // The rows fit a heading of 270 degrees less atan2(ns, ew): -1 to the north gives 270 + 90,
    // shown as 360 and not as 0. Two zero components give 270, unlike a composite of 0, which
    // leaves the heading as entered.
    const Component components[] = {
        {0.0, 0.0, "270.00", "0.0000"},
        {-1.0, 0.0, "360.00", "1.0000"},
        {1.0, 0.0, "180.00", "1.0000"},
        {0.0, -2.0, "90.00", "2.0000"},
    };
    for (const Component& c : components) {
        ns->SetValue(c.ns);
        Enter(ew, c.ew);
        EXPECT_TRUE(heading->text().contains(c.heading)) << heading->text().toStdString();
        EXPECT_TRUE(composite->text().contains(c.composite)) << composite->text().toStdString();
        const CPlane p(site.GetPlaneDesign().m_xSlope, site.GetPlaneDesign().m_ySlope, site.GetPlaneDesign().m_offset);
        // The entries fix both slopes, so the offset is what moves until cut is 1.2 times fill.
        EXPECT_NEAR(1.2, site.GetSurveyMesh().CutFillRatio(p), 0.05);
    }
}

TEST_F(AutoFitTest, AnUnsetPlaneOpensLevelAtZero)
{
    CGradeonSystem site;
    AddField(site, SGround());
    ASSERT_FALSE(site.GetPlaneDesign().IsSet());
    AutoFitDesignDialog form;
    form.setGDSystem(&site);
    EXPECT_TRUE(Child<CNumberEdit>(&form, "northSouthSlope")->text().contains("0.0000"));
    EXPECT_EQ(0.0, Child<CNumberEdit>(&form, "eastWestSlope")->GetValue());
    EXPECT_EQ(0.0f, form.GetPlane().GetOffset());
    // Opening must not write the zeros back, or a plane nobody entered would count as set.
    EXPECT_FALSE(site.GetPlaneDesign().IsSet());
}

TEST_F(AutoFitTest, BestFitShowsTheVolumesInTheDriversUnitsWhileItRunsAndAfter)
{
    CGradeonSystem site;
    SGround g;
    g.a = 0.006;
    g.b = -0.01;
    // With a bump no plane matches the ground exactly, so the fit is left with volumes of cut and
    // fill to balance.
    g.bump = 0.25;
    AddField(site, g);
    AutoFitDesignDialog form;
    form.setGDSystem(&site);
    CLabelTable* stats = form.GetStatsTable();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(QString("Cut"), stats->GetRow(0)->GetCell(0)->text());
    EXPECT_EQ(QString("Area"), stats->GetRow(2)->GetCell(0)->text());

    // The slots the fit calls, in each units system as the plane's
    // statistics show volumes after it.
    struct SVolumes
    {
        int units;
        const char* cut;
        const char* fill;
    };
    for (const SVolumes& v : {SVolumes{0, "100.0 m³", "83.3 m³"}, SVolumes{1, "130.8 cy", "109.0 cy"}}) {
        SCOPED_TRACE(v.units);
        // Set before the update, because the cell texts are expected in these units as soon as the
        // volumes arrive.
        SetNumberFormatUnits(v.units);
        // The arguments are the two slopes and the cut in cubic metres. Fill follows as cut / 1.2,
        // so 100 m³ gives 83.3 m³, and 130.8 cy gives 109.0 cy.
        form.solutionUpdate(0.01, -0.02, 100.0);
        EXPECT_EQ(QString(v.cut), stats->GetRow(0)->GetCell(1)->text()); // 100 m^3 = 130.8 cy
        EXPECT_EQ(QString(v.fill), stats->GetRow(1)->GetCell(1)->text()); // / 1.2
    }
    SetNumberFormatUnits(0);
    EXPECT_TRUE(Child<CNumberEdit>(&form, "northSouthSlope")->text().contains("-2.0000"));

    // The fit runs inside the click, so its results can be read on the next lines.
    Child<QPushButton>(&form, "bestFitButton")->click();
    EXPECT_FALSE(Child<QWidget>(&form, "bestFitProgress")->isVisible());
    const QString cut = stats->GetRow(0)->GetCell(1)->text();
    EXPECT_FALSE(cut.endsWith(" cy")) << cut.toStdString();
    EXPECT_TRUE(cut.contains('.')) << cut.toStdString();
    const SPlaneDesign plane = site.GetPlaneDesign();
    EXPECT_NEAR(g.a, plane.m_xSlope, 0.005);
    EXPECT_NEAR(g.b, plane.m_ySlope, 0.005);
    EXPECT_NEAR(1.2, site.GetSurveyMesh().CutFillRatio(CPlane(plane.m_xSlope, plane.m_ySlope, plane.m_offset)), 0.05);
    EXPECT_NE(std::string::npos, m_root.logText().find("BestFit Done"));
}

TEST_F(AutoFitTest, SurveySetupShowsTheDefaultsAndStoresItsChoices)
{
    {
        AutoFitSetupDialog form;
        EXPECT_EQ(QString("RelativeHeightSetup"), form.objectName());
        EXPECT_EQ(QString("GPS Mode"), Child<QComboBox>(&form, "heightMode")->currentText());
        EXPECT_EQ(QString("Coarse"), Child<QComboBox>(&form, "surveyPointDensity")->currentText());
        EXPECT_EQ(QString("Yes"), Child<QComboBox>(&form, "forceRebench")->currentText());
        // In the display units (feet at a first start).
        CNumberEdit metre;
        metre.SetUnits(kUnitMetres);
        metre.SetValue(1.0);
        EXPECT_DOUBLE_EQ(1.0, Child<CNumberEdit>(&form, "colourRange")->GetValue());
        // Compared with the text of a field that holds 1 m, so the check does not spell out the
        // display units in force.
        EXPECT_EQ(metre.text(), Child<CNumberEdit>(&form, "colourRange")->text());
        EXPECT_NEAR(30.48, Child<CNumberEdit>(&form, "relativeZ")->GetValue(), 0.001);
        EXPECT_EQ(QString("100' 0.0\""), Child<CNumberEdit>(&form, "relativeZ")->text());
        auto* x = Child<CNumberEdit>(&form, "relativeX");
        EXPECT_FALSE(x->isEnabled());
        Child<QPushButton>(&form, "relativeHeightsEnabled")->setChecked(true);
        EXPECT_TRUE(x->isEnabled());
        EXPECT_TRUE(Child<CNumberEdit>(&form, "relativeZ")->isEnabled());
        x->SetValue(-5.0);
        // Index 1 is No and is stored as false, the opposite of a plain conversion from index to
        // bool.
        Child<QComboBox>(&form, "forceRebench")->setCurrentIndex(1);
        Child<QComboBox>(&form, "surveyPointDensity")->setCurrentIndex(2);
        Child<QComboBox>(&form, "heightMode")->setCurrentIndex(1);
        Child<QPushButton>(&form, "okButton")->click();
    }
    EXPECT_TRUE(g_pPreferences->m_enableRelativePositions.Get());
    EXPECT_DOUBLE_EQ(-5.0, g_pPreferences->m_relativeOffsetX.Get());
    EXPECT_FALSE(g_pPreferences->m_forceReBench.Get());
    EXPECT_EQ(2, g_pPreferences->m_surveyPointDensity.Get());
    EXPECT_EQ(1, g_pPreferences->m_surveyHeightMode.Get());
    {
        // This form is made after the first has gone, so No and the enabled offset fields have to
        // come from what was stored.
        AutoFitSetupDialog form;
        EXPECT_EQ(QString("No"), Child<QComboBox>(&form, "forceRebench")->currentText());
        EXPECT_TRUE(Child<CNumberEdit>(&form, "relativeX")->isEnabled());
        Child<QComboBox>(&form, "forceRebench")->setCurrentIndex(0);
        Child<QPushButton>(&form, "okButton")->click();
    }
    EXPECT_TRUE(g_pPreferences->m_forceReBench.Get());
}

TEST_F(AutoFitTest, ASectionSideRestrictsTheStatisticsAndBothMaps)
{
    CGradeonSystem site;
    SGround g;
    g.a = 0.01;
    // The section points go in before AddGround, which triangulates at its end, so they are in the
    // mesh when the triangles are made. At x = 20.1 they stay clear of the grid column at 20 m,
    // whose stagger reaches 20.052.
    site.EditSurvey([&](CSurveyMesh& mesh) {
        // Section line 0 runs north across the middle of the field.
        for (double y = 1.0; y < 40.0; y += 4.0)
            mesh.AddPoint(new CSectionPoint(0, 20.1, y, g.Height(20.1, y)));
        AddGround(mesh, g, 2.0, true, false);
    });
    ASSERT_EQ(1, site.GetSurveyMesh().GetSectionCount());
    AutoFitDesignDialog form;
    form.setGDSystem(&site);
    auto* section = Child<QComboBox>(&form, "sectionSelect");
    auto* side = Child<QComboBox>(&form, "sectionSideSelect");
    ASSERT_EQ(2, section->count());
    EXPECT_EQ(QString("S1"), section->itemText(1));
    EXPECT_EQ(QString("Left"), side->itemText(0));
    Child<QPushButton>(&form, "viewCutFill")->click();
    // Read before a side is chosen, as the reference for the restricted figures.
    const QString allArea = form.GetStatsTable()->GetRow(2)->GetCell(1)->text();
    const float all = site.GetSurveyMesh().TotalArea();

    // Covered pixels of each map west and east of the line (column 120).
    auto covered = [&](const QImage& image, bool west) {
        int n = 0;
        // Samples every fourth pixel and leaves out columns 113 to 123. The line falls there, at
        // 20.1 m times 6 pixels per metre = 120.6, so a ragged edge along it does not upset the
        // count.
        for (int y = 0; y < 240; y += 4)
            for (int x = west ? 4 : 124; x < (west ? 116 : 236); x += 4)
                n += image.pixelIndex(x, y) != 0 ? 1 : 0;
        return n;
    };
    int westOfSide[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        section->setCurrentIndex(1);
        side->setCurrentIndex(s);
        // Qt sends activated for a choice made by the user and not for setCurrentIndex, so it is
        // sent by hand once both boxes are set.
        emit side->activated(s);
        const float area = site.GetSurveyMesh().TotalArea();
        EXPECT_GT(area, all * 0.3f);
        EXPECT_LT(area, all * 0.7f);
        EXPECT_NE(allArea, form.GetStatsTable()->GetRow(2)->GetCell(1)->text());
        // Both pictures have to follow the side, also the height map, which is not the one on
        // view. In each, exactly one half may hold covered pixels.
        for (const QImage& image : {site.GetHeightImage(), site.GetCutFillImage()}) {
            const int west = covered(image, true), east = covered(image, false);
            EXPECT_TRUE((west == 0) != (east == 0)) << west << " " << east;
            westOfSide[s] += west;
        }
    }
    // The two sides are the two halves.
    EXPECT_TRUE((westOfSide[0] == 0) != (westOfSide[1] == 0));

    // "None": every triangle again.
    section->setCurrentIndex(0);
    emit section->activated(0);
    EXPECT_FLOAT_EQ(all, site.GetSurveyMesh().TotalArea());
    EXPECT_GT(covered(site.GetCutFillImage(), true), 0);
    EXPECT_GT(covered(site.GetCutFillImage(), false), 0);
}

namespace {

// A fix arrives while the fit lets events through.
class CFixDuringFit : public AutoFitDesignDialog
{
public:
    // Called while the fit runs. The first call adds one fix and notes the point count and the
    // hold straight after it; m_sent keeps later calls from adding more. The base class still gets
    // each call, so the form's own step handling goes on.
    void solutionStepUpdate(int percent) override
    {
        if (m_pSite && !m_sent) {
            m_sent = true;
            CPosition fix;
            fix.SetLLA(-34.199, 146.101, 121.0, true);
            m_pSite->AddSurveyPoint(fix);
            pointsAfterFix = m_pSite->GetSurveyMesh().GetNumPoints();
            heldDuringFit = m_pSite->IsSurveyHeld();
        }
        AutoFitDesignDialog::solutionStepUpdate(percent);
    }
    CGradeonSystem* m_pSite = nullptr;
    bool m_sent = false;
    bool heldDuringFit = false;
    // No real count is -1, so a fix that was not sent cannot pass for an unchanged survey.
    int pointsAfterFix = -1;
};

} // namespace

TEST_F(AutoFitTest, ARecordingDuringTheFitWaitsForItsEnd)
{
    CGradeonSystem site;
    SGround g;
    g.bump = 0.2;
    AddField(site, g);
    const int before = site.GetSurveyMesh().GetNumPoints();
    ASSERT_FALSE(site.HasOrigin());
    CFixDuringFit form;
    form.m_pSite = &site;
    form.setGDSystem(&site);
    Child<QPushButton>(&form, "bestFitButton")->click();
    ASSERT_TRUE(form.m_sent);
    EXPECT_TRUE(form.heldDuringFit);
    // The first fix makes the origin, which clears the survey: not under the fit.
    EXPECT_EQ(before, form.pointsAfterFix);
    EXPECT_FALSE(site.IsSurveyHeld());
    // The fix was kept and not dropped: once the hold has ended it is applied and makes the
    // origin.
    EXPECT_TRUE(site.HasOrigin());
}

namespace {

// Carries the plugin name Blade and an active flag, with a start that does nothing.
class CBladeStandIn : public CPlugin
{
public:
    CBladeStandIn() : CPlugin("Blade", 8, QPixmap()) {}
    void start() override {}
};

} // namespace

TEST_F(AutoFitTest, OkHandsThePlaneToARunningPlaneDesign)
{
    // Sets the local plane's origin at 100 m, so the surface at 0, 0 is expected at 100 plus the
    // local offset.
    FPL_ltp_set_origin({-34.2, 146.1, 100.0});
    CGradeonSystem site;
    SGround g;
    g.a = 0.01;
    AddField(site, g);
    CPluginManager plugins;
    auto* blade = new CBladeStandIn;
    plugins.addPlugin(blade);
    for (bool active : {false, true}) {
        // A new surface for each pass starts out not available, so becoming available shows that
        // OK handed the plane over, which must happen only while the plugin is active.
        auto surface = std::make_shared<CPlaneSurface>(false);
        g_pDesignSurface.Set(surface);
        blade->setActive(active);
        AutoFitDesignDialog form;
        form.SetPluginManager(&plugins);
        form.setGDSystem(&site);
        // Preset without a signal; the entry sent from the other field takes both slopes in. A
        // slope of -1.5 % is the fall of 1.5 m over 100 m to the north measured below, while the
        // east slope stays at 0.
        Child<CNumberEdit>(&form, "northSouthSlope")->SetValue(-1.5);
        emit Child<CNumberEdit>(&form, "eastWestSlope")->valueChanged();
        Child<QPushButton>(&form, "okButton")->click();
        EXPECT_EQ(QDialog::Accepted, form.result());
        EXPECT_EQ(active, surface->IsAvailable());
        if (active) {
            // Same slopes on the local plane.
            const double rise = surface->GetDesignHeight(100.0, 0.0, 0.0) - surface->GetDesignHeight(0.0, 0.0, 0.0);
            const double fall = surface->GetDesignHeight(0.0, 100.0, 0.0) - surface->GetDesignHeight(0.0, 0.0, 0.0);
            EXPECT_NEAR(0.0, rise, 1e-4);
            EXPECT_NEAR(-1.5, fall, 1e-4);
            const SPlaneDesign local = site.PlaneToLocal(site.GetPlaneDesign());
            EXPECT_NEAR(100.0 + local.m_offset, surface->GetDesignHeight(0.0, 0.0, 0.0), 1e-3);
        }
    }
    // The surface and the origin are global, so they are cleared for the tests that follow.
    g_pDesignSurface.Reset();
    FPL_ltp_clear_origin();
}
