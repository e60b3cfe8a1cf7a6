// Coverage display themes: the colour of a strip by height, cut and fill,
// GPS quality, applied rate and variety, the ranges prepared from a layer
// and its store, and the legends they fill.

#include "core/Operations/Coverage/CoverageLayer.h"
#include "core/Operations/CoverageLegend.h"
#include "core/Operations/CoveragePolygon.h"
#include "core/Operations/CoverageStore.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Operations/SectionLayout.h"
#include "core/Operations/Variety.h"
#include "core/Operations/VarietyList.h"
#include "core/Preferences/PreferenceAccess.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "TempRoot.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/UnitsConverter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The 40 m altitude is what ties local heights to ellipsoidal ones in these tests: a strip at 10
// local is labelled 50 m, and a design at 40 is level with a strip at 0 local.
const LLAPoint kOrigin{-33.86, 151.20, 40.0};

// A 4 x 4 m strip at a height, with a rate and a quality code.
CCoveragePolygon* Strip(double east, double north, double up, double rate = 0.0, int quality = 0)
{
    // Returns a raw pointer, so the caller must place it: the tests either wrap it in a unique_ptr
    // as a probe or pass it to the store's Add. Two edge pairs 4 m apart in north, each reaching 2
    // m either side of the centre, give the square.
    CCoveragePolygon* strip = new CCoveragePolygon();
    for (int k = 0; k < 2; ++k) {
        SCoverageEdgePair p;
        p.m_CentreEast = east;
        p.m_CentreNorth = north + 4.0 * k;
        p.m_CentreUp = up;
        p.m_LeftEast = east - 2.0;
        p.m_LeftNorth = p.m_CentreNorth;
        p.m_LeftUp = up;
        p.m_RightEast = east + 2.0;
        p.m_RightNorth = p.m_CentreNorth;
        p.m_RightUp = up;
        strip->AddPair(p, false);
    }
    strip->SetRate(rate);
    strip->SetGpsQuality(quality);
    return strip;
}

// A flat design at one height.
class CFlatDesign : public CLevellingDesign
{
public:
    explicit CFlatDesign(double height) : m_height(height) {}
    // Ignores the position, so the expected cut or fill depends only on the strip's height. An
    // enormous height such as 1e308 plays the part of a point with no design height.
    double GetDesignHeight(double, double, double) const override { return m_height; }

private:
    double m_height;
};

// Counts the Changed() notifications, so a test can tell that filling the legend also announces
// it.
class CRecordingLegend : public CLegendBase
{
public:
    int changes = 0;

protected:
    void Changed() override { ++changes; }
};

// Besides its members the fixture installs process-wide state: the plane's origin, the units
// converter and the layer's event access. A test that sets other static state, such as the active
// design, has to clear it itself.
class ThemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::make_unique<LoggedTempRoot>(8);
        FPL_ltp_set_origin(kOrigin);
        m_units.SetUnitsSystem(0, false);
        // Registers the address of a fixture member, so TearDown has to put nullptr back before
        // m_units is destroyed.
        PreferenceAccess::SetUnitsConverter(&m_units);
        CCoverageLayer::SetEventAccess(CCoverageLayer::SEventAccess());
        // The layout is attached before loading, because the layer reads its settings through it;
        // the applied rate test gets its target rate this way.
        m_layer.SetSource(&m_layout);
        m_layer.LoadAllExistingCoverage();
    }
    void TearDown() override
    {
        // Only the height test installs a query, but it is static and would otherwise stay active
        // for the tests that run later.
        CCoverageTheme::SetPluginActiveQuery(nullptr);
        PreferenceAccess::SetUnitsConverter(nullptr);
        FPL_ltp_clear_origin();
        m_root.reset();
    }

    std::unique_ptr<LoggedTempRoot> m_root;
    CUnitsConverter m_units;
    // Declared before m_layer on purpose to be kept so: members are destroyed in reverse order,
    // and the layer was given a pointer to this layout.
    CSectionLayout m_layout;
    CCoverageLayer m_layer;
};

// Does no bounds check; the tests pass indices from 0 to 20, one for each entry of the 21-step
// legends.
QRgb Ramp(int i)
{
    return kMapColours[i].rgb();
}

} // namespace

TEST_F(ThemeTest, KindsAndTitles)
{
    CVarietyList list;
    // The position in this array is the expected kind, so a theme inserted in the middle shifts
    // the numbers checked below. The titles must stay in the same order.
    std::unique_ptr<CCoverageTheme> themes[] = {
        std::make_unique<COverlapTheme>(),    std::make_unique<CHeightTheme>(),
        std::make_unique<CGPSQualityTheme>(), std::make_unique<CAppliedRateTheme>(),
        std::make_unique<CCutFillTheme>(),    std::make_unique<CVarietyTheme>(&list),
    };
    const char* titles[] = {"Overlap", "Height", "GPS Quality", "Applied Rate", "Cut/Fill", "Variety"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(themes[k]->GetKind(), k);
        EXPECT_EQ(themes[k]->GetTitle(), QString(titles[k]));
        EXPECT_EQ(themes[k]->IsOverlapMode(), k == 0);
        // The variety theme answers 0 here because its legend has not been filled yet; after
        // FillLegend even an empty list counts 1, as VarietyLegends shows. The other themes answer
        // -1.
        EXPECT_EQ(themes[k]->GetLegendCount(), k == 5 ? 0 : -1);
    }
    EXPECT_EQ(DefaultCoverageTheme()->GetKind(), 0);
}

TEST_F(ThemeTest, OverlapColoursAndLegend)
{
    COverlapTheme theme;
    std::unique_ptr<CCoveragePolygon> strip(Strip(0, 0, 0));
    EXPECT_EQ(theme.GetColour(*strip), qRgb(255, 255, 0));
    CRecordingLegend legend;
    theme.FillLegend(legend);
    ASSERT_EQ(legend.GetCount(), 2);
    // The legend's "Covered" swatch is slightly paler than the strip itself, 64 against 0 in blue,
    // so the two expectations are not interchangeable.
    EXPECT_EQ(legend.GetColour(0), qRgb(255, 255, 64));
    EXPECT_EQ(legend.GetColour(1), qRgb(128, 128, 0));
    EXPECT_EQ(legend.GetLabel(0), "Covered");
    EXPECT_EQ(legend.GetLabel(1), "Overlap");
    EXPECT_GT(legend.changes, 0) << "the widget is told to repaint";
}

TEST_F(ThemeTest, HeightOverTheStoreRange)
{
    m_layer.GetCoverageStore()->Add(Strip(0, 0, 10.0));
    m_layer.GetCoverageStore()->Add(Strip(10, 0, 20.0));
    CHeightTheme theme;
    // Prepare takes the range from the store, so both strips have to be added first.
    theme.Prepare(&m_layer);
    EXPECT_DOUBLE_EQ(theme.GetLow(), 10.0);
    EXPECT_DOUBLE_EQ(theme.GetHigh(), 20.0);
    struct SCase {
        double up;
        QRgb colour;
    };
    // The range is 10 to 20. Height 15 is halfway and takes the middle colour, 10.5 is a twentieth
    // of the way up and takes index 1, while 35 and 2 lie outside and take the end colours.
    const SCase cases[] = {
        {10.0, qRgb(0, 0, 102)}, {15.0, qRgb(0, 255, 0)}, {20.0, qRgb(255, 0, 0)},
        {35.0, qRgb(255, 0, 0)}, {2.0, qRgb(0, 0, 102)},  {10.5, Ramp(1)},
    };
    for (const SCase& c : cases) {
        // This probe is never added to the store, so a height of 35 or 2 cannot widen the range
        // being tested.
        std::unique_ptr<CCoveragePolygon> strip(Strip(0, 0, c.up));
        EXPECT_EQ(theme.GetColour(*strip), c.colour) << c.up;
    }
    CLegendBase legend;
    theme.FillLegend(legend);
    ASSERT_EQ(legend.GetCount(), 21);
    EXPECT_EQ(legend.GetColour(10), qRgb(0, 255, 0));
    // The labels add the origin's ellipsoidal height.
    EXPECT_EQ(legend.GetLabel(0), "50.0 m");
    EXPECT_EQ(legend.GetLabel(20), "60.0 m");
    // Not every step carries text; an entry with an empty label shows its colour alone.
    EXPECT_EQ(legend.GetLabel(5), "");
}

TEST_F(ThemeTest, HeightFromTheDesignAndTheRelativeBase)
{
    CGradeonSystem site;
    // The range comes from the last two arguments, not from the design's own height of 0, and it
    // takes precedence over the stored strip at 10.
    site.SetDesign(std::make_shared<CFlatDesign>(0.0), -2.0, 3.0);
    CHeightTheme theme;
    theme.SetSite(&site);
    m_layer.GetCoverageStore()->Add(Strip(0, 0, 10.0));
    theme.Prepare(&m_layer);
    EXPECT_DOUBLE_EQ(theme.GetLow(), -2.0);
    EXPECT_DOUBLE_EQ(theme.GetHigh(), 3.0);
    // Unloaded: the store's range again.
    site.SetDesign(nullptr, 0, 0);
    // The theme still points at the same site, but the removed design only shows in the range
    // after another Prepare.
    theme.Prepare(&m_layer);
    EXPECT_DOUBLE_EQ(theme.GetLow(), 10.0);
    // An empty store: 0..0; above it the top colour, else the bottom one.
    CCoverageLayer empty;
    empty.LoadAllExistingCoverage();
    theme.Prepare(&empty);
    EXPECT_EQ(theme.GetLow(), 0.0);
    EXPECT_EQ(theme.GetHigh(), 0.0);
    // With low equal to high there is no width to interpolate over, so the choice is a plain
    // comparison: 0.5 is above the range, 0.0 is not.
    std::unique_ptr<CCoveragePolygon> above(Strip(0, 0, 0.5));
    std::unique_ptr<CCoveragePolygon> level(Strip(0, 0, 0.0));
    EXPECT_EQ(theme.GetColour(*above), qRgb(255, 0, 0));
    EXPECT_EQ(theme.GetColour(*level), qRgb(0, 0, 102));
    CLegendBase legend;
    theme.FillLegend(legend);
    EXPECT_EQ(legend.GetLabel(0), "40.0 m") << "the base alone";
    // With a levelling plugin active and relative positions off the base
    // stays the origin's height (no preferences store here: the default).
    CCoverageTheme::SetPluginActiveQuery([](int type) { return type == 8; });
    theme.FillLegend(legend);
    EXPECT_EQ(legend.GetLabel(0), "40.0 m");
}

TEST_F(ThemeTest, CutAndFillSteps)
{
    // The origin is 40 m up: a strip at 0 local is 40 m ellipsoidal.
    CCutFillTheme theme;
    // Design heights are ellipsoidal. With the design at 40, a strip's local height is directly
    // its distance from grade, so 0.0045 m local is 4.5 mm.
    theme.SetDesign(std::make_shared<CFlatDesign>(40.0));
    struct SCase {
        double millimetres;
        int index;
    };
    // Half a millimetre further out than the whole value, so that the cut to
    // whole millimetres lands on it.
    const SCase cases[] = {
        {-4.5, 9},  {4.5, 12},  {-3.5, 10}, {0.0, 10},   {3.5, 10},  {151.5, 20}, {500.0, 20},
        {-151.5, 0}, {-7.5, 9}, {-8.5, 8}, {7.5, 12}, {10.5, 13}, {-150.5, 1}, {1e9, 20}, {-1e9, 0},
    };
    // The fraction is dropped towards zero: -4.5 becomes -4 and index 9, while 3.5 becomes 3 and
    // stays at the middle index 10. Distances far beyond the scale, such as 1e9 mm, stay on the
    // end colours.
    for (const SCase& c : cases) {
        std::unique_ptr<CCoveragePolygon> strip(Strip(3, 5, c.millimetres / 1000.0));
        EXPECT_EQ(theme.GetColour(*strip), Ramp(c.index)) << c.millimetres;
    }
    // Pins two palette entries to literal colours, since comparing through Ramp alone would not
    // notice a changed palette.
    EXPECT_EQ(Ramp(9), qRgb(0, 255, 85));
    EXPECT_EQ(Ramp(12), qRgb(170, 255, 0));
    struct SStep {
        int mm;
        int index;
    };
    // The steps are not mirrored around zero: -4 goes one index down from 10 to 9, but 4 goes two
    // up to 12, and 150 already reaches 20 while -150 is still at 1.
    const SStep steps[] = {{-4, 9}, {4, 12}, {-3, 10}, {0, 10}, {3, 10}, {151, 20}, {-151, 0}, {-150, 1}, {150, 20}};
    for (const SStep& s : steps)
        EXPECT_EQ(CCutFillTheme::StepIndex(s.mm), s.index) << s.mm;
    // Without a design every strip is the middle colour.
    CCutFillTheme none;
    std::unique_ptr<CCoveragePolygon> deep(Strip(0, 0, -3.0));
    EXPECT_EQ(none.GetColour(*deep), qRgb(0, 255, 0));
    // A point without a design height is on grade, not the deepest fill.
    CCutFillTheme nowhere;
    nowhere.SetDesign(std::make_shared<CFlatDesign>(1e308));
    EXPECT_EQ(nowhere.GetColour(*deep), qRgb(0, 255, 0));
    // A theme without a design of its own follows the active one.
    CCutFillTheme::SetActiveDesign(std::make_shared<CFlatDesign>(40.0));
    // The strip at -3 local is 37 m ellipsoidal, 3000 mm under the active design, hence the lowest
    // index. The theme picks the design up without being set up again.
    EXPECT_EQ(none.GetColour(*deep), Ramp(0));
    // This theme has its own design, so the active one is not consulted even though its own gives
    // no usable height.
    EXPECT_EQ(nowhere.GetColour(*deep), qRgb(0, 255, 0));
    // The active design is static and TearDown does not reset it, so it must be cleared here or it
    // would reach later tests.
    CCutFillTheme::SetActiveDesign(nullptr);
    EXPECT_EQ(none.GetColour(*deep), qRgb(0, 255, 0));
    CLegendBase legend;
    none.FillLegend(legend);
    ASSERT_EQ(legend.GetCount(), 21);
    // The ends are labelled at 0.15 m either side of grade, the 150 mm where the steps run out.
    // Expecting the converter's own text keeps the test independent of how distances are written.
    EXPECT_EQ(legend.GetLabel(0), m_units.FormatDistance(-0.15, 1));
    EXPECT_EQ(legend.GetLabel(20), m_units.FormatDistance(0.15, 1));
}

TEST_F(ThemeTest, GPSQualityClasses)
{
    CGPSQualityTheme theme;
    struct SCase {
        int code;
        QRgb colour;
    };
    // Codes 14 and -7 get the same red as 0, so an unexpected or negative code shows as the worst
    // class.
    const SCase cases[] = {
        {6, qRgb(153, 255, 0)}, {2, qRgb(0, 255, 0)},   {5, qRgb(255, 255, 0)},
        {11, qRgb(255, 204, 0)}, {0, qRgb(255, 0, 0)}, {14, qRgb(255, 0, 0)}, {-7, qRgb(255, 0, 0)},
    };
    for (const SCase& c : cases) {
        std::unique_ptr<CCoveragePolygon> strip(Strip(0, 0, 0, 0, c.code));
        EXPECT_EQ(theme.GetColour(*strip), c.colour) << c.code;
    }
    CLegendBase legend;
    theme.FillLegend(legend);
    ASSERT_EQ(legend.GetCount(), 5);
    EXPECT_EQ(legend.GetLabel(0), "Bad");
    EXPECT_EQ(legend.GetLabel(4), "Good");
}

TEST_F(ThemeTest, AppliedRateOverTheStoreRange)
{
    // Mean 100 and a spread above it: the range becomes 0..200.
    CCoverageStore* store = m_layer.GetCoverageStore();
    store->Add(Strip(0, 0, 0, 0.0));
    store->Add(Strip(10, 0, 0, 0.0));
    store->Add(Strip(20, 0, 0, 300.0));
    store->Add(Strip(30, 0, 0, 100.0));
    ASSERT_NEAR(store->GetMeanRate(), 100.0, 1e-9);
    // The precondition that gives the range its meaning. The deviations are -100, -100, 200 and 0,
    // so the spread is over 100; subtracting all of it from the mean would put the low end below
    // zero, yet the range is 0 to 200.
    ASSERT_GT(store->GetRateSpread(), 100.0);
    m_layout.SetMaterialType(1);
    // The target must have no effect while strips are stored: twice 80 would give a high end of
    // 160 instead of 200.
    m_layout.SetTargetRate(80.0);
    CAppliedRateTheme theme;
    theme.Prepare(&m_layer);
    EXPECT_DOUBLE_EQ(theme.GetLow(), 0.0);
    EXPECT_DOUBLE_EQ(theme.GetHigh(), 200.0);
    std::unique_ptr<CCoveragePolygon> at100(Strip(0, 0, 0, 100.0));
    std::unique_ptr<CCoveragePolygon> at0(Strip(0, 0, 0, 0.0));
    std::unique_ptr<CCoveragePolygon> at500(Strip(0, 0, 0, 500.0));
    // Low rates are red and high ones green: 100 is halfway through 0 to 200 and yellow, and 500
    // is held at the top colour.
    EXPECT_EQ(theme.GetColour(*at100), qRgb(255, 255, 0));
    EXPECT_EQ(theme.GetColour(*at0), qRgb(255, 0, 0));
    EXPECT_EQ(theme.GetColour(*at500), qRgb(0, 255, 0));
    CLegendBase legend;
    theme.FillLegend(legend);
    ASSERT_EQ(legend.GetCount(), 10);
    EXPECT_EQ(legend.GetLabel(9), m_units.FormatVolumePerArea(200.0, 1));
    // Before anything is stored the range is twice the target rate.
    CCoverageLayer empty;
    // This layer needs the layout as well, because with an empty store the range comes from its
    // target rate.
    empty.SetSource(&m_layout);
    empty.LoadAllExistingCoverage();
    theme.Prepare(&empty);
    EXPECT_DOUBLE_EQ(theme.GetHigh(), 160.0);
    // A material kind without a format: no labels; an empty range: yellow.
    m_layout.SetMaterialType(6);
    m_layout.SetTargetRate(0.0);
    theme.Prepare(&empty);
    EXPECT_EQ(theme.GetRateFormat(), nullptr);
    // Refills the legend that already holds labels from the first range, so the empty strings
    // below also show that old text is replaced.
    theme.FillLegend(legend);
    EXPECT_EQ(legend.GetLabel(0), "");
    EXPECT_EQ(legend.GetLabel(9), "");
    // The same strip was red over 0 to 200; a target of 0 makes the range 0 to 0, where the middle
    // colour is used.
    EXPECT_EQ(theme.GetColour(*at0), qRgb(255, 255, 0));
}

TEST_F(ThemeTest, VarietyLegends)
{
    struct SCase {
        int palette;    // varieties with palette colours
        int offPalette; // varieties with another colour, listed first
        int entries;
        QString last;
    };
    // Only varieties in palette colours get an entry, followed by one grey entry: 2 with 1 off the
    // palette give 3, and 2 off the palette alone give just the grey one. Twenty are cut to 16,
    // plus "None", making 17.
    const SCase cases[] = {
        {3, 0, 4, "None"},
        {0, 0, 1, "No variety assigned"},
        {2, 1, 3, "None"},
        {0, 2, 1, "No variety assigned"},
        {20, 0, 17, "None"}, // more varieties than palette colours
    };
    for (const SCase& c : cases) {
        CVarietyList list;
        // Added ahead of the palette varieties, so that a gap left by a skipped one would push
        // "Seed 0" off entry 0.
        for (int i = 0; i < c.offPalette; ++i) {
            CVariety* v = new CVariety();
            v->SetName(QString("Other %1").arg(i));
            v->SetColour(qRgb(1, 2, 3));
            list.Add(v);
        }
        for (int i = 0; i < c.palette; ++i) {
            CVariety* v = new CVariety();
            v->SetName(QString("Seed %1").arg(i));
            // The modulo keeps the index inside the palette when there are more varieties than
            // colours; the later ones repeat the first colours.
            v->SetColour(kVarietyColours[i % kVarietyColourCount].rgb());
            list.Add(v);
        }
        CVarietyTheme theme(&list);
        CLegendBase legend;
        theme.FillLegend(legend);
        ASSERT_EQ(legend.GetCount(), c.entries) << c.palette << " " << c.offPalette;
        EXPECT_EQ(theme.GetLegendCount(), c.entries);
        EXPECT_EQ(legend.GetColour(c.entries - 1), qRgb(204, 204, 204));
        EXPECT_EQ(legend.GetLabel(c.entries - 1), c.last);
        // Without palette varieties entry 0 is the grey one, so these checks would not apply.
        if (c.palette > 0) {
            EXPECT_EQ(legend.GetLabel(0), "Seed 0") << "listed varieties follow one another";
            EXPECT_EQ(legend.GetColour(0), kVarietyColours[0].rgb());
        }
    }
    // A strip draws in its variety's colour, grey without one.
    CVariety seed;
    // This variety is never added to the list below, which shows that a strip's colour comes from
    // the variety it points to and not from a lookup in the theme's list.
    seed.SetColour(kVarietyColours[4].rgb());
    std::unique_ptr<CCoveragePolygon> strip(Strip(0, 0, 0));
    CVarietyList list;
    CVarietyTheme theme(&list);
    EXPECT_EQ(theme.GetColour(*strip), qRgb(204, 204, 204));
    strip->SetVariety(&seed);
    EXPECT_EQ(theme.GetColour(*strip), kVarietyColours[4].rgb());
}
