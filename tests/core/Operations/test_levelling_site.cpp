// The levelling site: its frame, survey with thinning and benchmarks, the
// site file "Gradeon.xml" (read back by xmllint) and the survey text
// "MultiPlane.txt" (its latitude/longitude text checked against GeoConvert).

#include "core/ConfigGroups/ConfigStore.h"
#include "core/Operations/BenchmarkOffset.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "ShellCommand.h"
#include "TempRoot.h"
#include "utilities/Configuration.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// Each east, north and up value in these tests is measured from this point until a test moves the
// plane. Near it 0.001 degree is about 111 m of latitude and 92 m of longitude, which helps in
// reading the geodetic fixes below.
const LLAPoint kPlaneOrigin{-34.20, 146.10, 120.0};

// A position given in metres on the tangent plane. The tests that use it put the site origin at
// (0, 0, 0) and mostly leave the transform alone, so site coordinates equal the numbers passed in
// and can be compared exactly.
CPosition At(double east, double north, double up)
{
    CPosition p;
    p.SetLLAHeld(true);
    p.SetENU(east, north, up);
    return p;
}

// A position given in degrees and metres of altitude. Its east, north and up depend on the plane
// in force, so the test that moves the plane builds its expected positions again after the move.
CPosition Geodetic(double lat, double lon, double alt)
{
    CPosition p;
    p.SetLLA(lat, lon, alt, true);
    return p;
}

// Gives each test its own temporary folder, tangent plane, configuration root and preferences. The
// plane's origin, the benchmark offset and g_pPreferences are global state, so whatever a test
// leaves in them must be reset here or it reaches the next test.
class LevellingSiteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = std::make_unique<LoggedTempRoot>(8);
        FPL_ltp_set_origin(kPlaneOrigin);
        // The item must exist before the hooks are installed, because Root() hands out this
        // pointer to whoever asks the store for its root. The preferences are built last, when the
        // store can already answer.
        s_pConfig = new ConfigItem("root");
        ConfigStore::SHooks hooks;
        hooks.root = &Root;
        hooks.saveGroup = &SaveGroup;
        ConfigStore::Install(hooks);
        m_preferences = std::make_unique<CPreferences>();
        // 0 selects metres. The tests on feet set 1 or 2 and do not put it back, since the next
        // SetUp() builds new preferences and sets 0 again.
        g_pPreferences->m_globalSettingsUnits.Set(0);
        m_folder = QString::fromStdString(m_root->dir()) + "/field";
        QDir().mkpath(m_folder);
        // Opening a site file can set this global offset, and several tests check that it is
        // unset, so it is cleared both before and after each test.
        CBenchmarkOffset::Clear();
    }

    void TearDown() override
    {
        // Taken down in the reverse order of SetUp(): the preferences go while the store still
        // works, and the hooks are removed before the item they return is deleted, so nothing can
        // be handed a freed pointer.
        m_preferences.reset();
        ConfigStore::Uninstall();
        delete s_pConfig;
        s_pConfig = nullptr;
        CBenchmarkOffset::Clear();
        FPL_ltp_clear_origin();
    }

    QString SiteFile() const { return m_folder + "/Gradeon.xml"; }
    std::string SitePath() const { return SiteFile().toStdString(); }
    std::string TextPath() const { return (m_folder + "/MultiPlane.txt").toStdString(); }
    // Serves both for starting a site and for reading one back: the path is the same each time,
    // and what the new object holds depends on whether the file exists. The event folder is the
    // second place searched for a survey text when there is no site file.
    std::unique_ptr<CGradeonSystem> Open(const QString& eventFolder = QString()) const
    {
        return std::make_unique<CGradeonSystem>(QFileInfo(SiteFile()), eventFolder);
    }

    // Asks xmllint, a reader independent of the code under test, for one value of the saved file.
    // The expression and the path stand in single quotes in the shell command, so neither may
    // contain one. Trailing newlines are stripped so that the result compares with the bare value,
    // and error output is dropped.
    std::string XPath(const std::string& expression) const
    {
        std::string out =
            testtools::RunCommand("xmllint --xpath '" + expression + "' '" + SitePath() + "' 2>/dev/null");
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // Static, as is s_pConfig, because the hooks are called without a fixture object. Only one
    // fixture can own the root at a time.
    static ConfigItem* Root() { return s_pConfig; }
    // Saving a group does nothing, so preferences changed by a test stay in memory and leave no
    // file behind.
    static void SaveGroup(const char*) {}
    static inline ConfigItem* s_pConfig = nullptr;

    std::unique_ptr<LoggedTempRoot> m_root;
    std::unique_ptr<CPreferences> m_preferences;
    QString m_folder;
};

std::string Printed(double value)
{
    // Room for 15 characters and the terminator; snprintf cuts the rest. This is the same limit
    // the stored format has, so expected strings agree with the file for long numbers too: 1000
    // gives "1000.000000", 11 characters, and is untouched.
    char text[16];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// A site with origin 50 m north-east of the plane origin, the transform
// (1000, 2000, 100) and one point of every kind.
void FillSite(CGradeonSystem& site, const CPosition& origin)
{
    site.SetOrigin(origin);
    site.SetTransform(CPoint3D(1000.0, 2000.0, 100.0));
    site.AddSurveyPoint(Geodetic(-34.1990, 146.1010, 121.25));
    site.AddSurveyPoint(Geodetic(-34.1980, 146.1020, 119.5));
    site.RecordBoundaryPoint(Geodetic(-34.1995, 146.1005, 120.0));
    // The flag starts a new section line. It is true here and in the last call, so the site has
    // two lines of one point each, with indexes 0 and 1.
    site.RecordSectionPoint(Geodetic(-34.1996, 146.1006, 120.1), true);
    site.RecordSurveyPoint(Geodetic(-34.1990, 146.1000, 120.2));
    site.RecordSectionPoint(Geodetic(-34.1900, 146.1100, 123.4), true);
}

// Every point of the site finite and within the site's limits.
void ExpectSitePoints(const CGradeonSystem& site)
{
    // The limits are inclusive: 1,000,000 m in x and y and 10,000 m in z. The master is checked
    // along with the other points, as it is part of the mesh.
    const CSurveyMesh& mesh = site.GetSurveyMesh();
    for (int i = 0; i < mesh.GetNumPoints(); ++i) {
        const CSurveyPoint& p = *mesh.GetPoint(i);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
        EXPECT_LE(std::fabs(p.x), 1.0e6) << i;
        EXPECT_LE(std::fabs(p.y), 1.0e6) << i;
        EXPECT_LE(std::fabs(p.z), 1.0e4) << i;
    }
}

// Saves a full site, checks the file through xmllint, then opens it again and checks that frame,
// points, plane and offset return. The two halves separate a writing error from a reading error.
TEST_F(LevellingSiteTest, SiteFileRoundTripKeepsTheFrameAndTheSurvey)
{
    if (!testtools::HaveTool("xmllint"))
        GTEST_SKIP() << "xmllint (libxml2-utils) not installed";
    // Five decimals of a degree pass unchanged through the six that are printed. A value needing
    // more could be rounded by up to half a millionth of a degree, about 5 cm on the ground, far
    // beyond the millimetre allowed after reading back.
    const CPosition origin = Geodetic(-34.19955, 146.10055, 118.75);
    CBenchmarkOffset::Set(0.25, -0.5, 0.125);
    // Copies of the points, needed after the block below has destroyed the site that owns them.
    CPoint3D benchSite, sectionSite;
    {
        auto site = Open();
        EXPECT_FALSE(site->HasOrigin());
        FillSite(*site, origin);
        SPlaneDesign plane;
        plane.m_xSlope = 0.001f;
        plane.m_ySlope = -0.0025f;
        plane.m_offset = 99.5f;
        site->SetPlaneDesign(plane);
        // Stops the test here if a point is missing, since the next lines dereference benchmark 1
        // and point 6.
        ASSERT_EQ(7, site->GetSurveyMesh().GetNumPoints());
        benchSite = *site->GetBenchmark(1);
        sectionSite = *site->GetSurveyMesh().GetPoint(6);
        // The frame: the origin sits at the transform.
        const CPoint3D atOrigin = site->PositionToSite(origin);
        EXPECT_NEAR(1000.0, atOrigin.x, 1e-9);
        EXPECT_NEAR(2000.0, atOrigin.y, 1e-9);
        EXPECT_NEAR(100.0, atOrigin.z, 1e-9);
        ASSERT_TRUE(site->Save());
    }
    const std::string text = TempRoot::ReadFile(SitePath());
    EXPECT_EQ(0u, text.find("<gradeon>")) << "no declaration before the root";

    // Every value as xmllint reads it, printed "%f".
    const LLAPoint lla = origin.GetLLA();
    // The file lists two benchmarks although the site has three, because the master is not
    // written; the transform stands for it. XPath counts elements from 1 while the index attribute
    // counts from 0, so section_line[2] is the line with index 1.
    const std::pair<const char*, std::string> values[] = {
        {"string(/gradeon/origin/@lat)", Printed(lla.latitude)},
        {"string(/gradeon/origin/@lon)", Printed(lla.longitude)},
        {"string(/gradeon/origin/@alt)", Printed(lla.altitude)},
        {"string(/gradeon/origin/transform/x)", "1000.000000"},
        {"string(/gradeon/origin/transform/y)", "2000.000000"},
        {"string(/gradeon/origin/transform/z)", "100.000000"},
        {"string(/gradeon/origin/gps_offset/x)", "0.250000"},
        {"string(/gradeon/origin/gps_offset/y)", "-0.500000"},
        {"count(/gradeon/survey/benchmarks/pt)", "2"},
        {"string(/gradeon/survey/benchmarks/pt[1]/x)", Printed(benchSite.x)},
        {"string(/gradeon/survey/benchmarks/pt[1]/z)", Printed(benchSite.z)},
        {"count(/gradeon/survey/boundary/pt)", "1"},
        {"count(/gradeon/survey/survey_points/pt)", "1"},
        {"string(/gradeon/survey/section_lines/section_line[1]/@index)", "0"},
        {"string(/gradeon/survey/section_lines/section_line[2]/@index)", "1"},
        {"string(/gradeon/survey/section_lines/section_line[2]/pt/y)", Printed(sectionSite.y)},
        {"string(/gradeon/designs/plane_design/x_slope)", "0.001000"},
        {"string(/gradeon/designs/plane_design/y_slope)", "-0.002500"},
        {"string(/gradeon/designs/plane_design/offset)", "99.500000"},
    };
    for (const auto& value : values)
        EXPECT_EQ(value.second, XPath(value.first)) << value.first;

    // The offset is global and would still hold the saved values. Clearing it means that the
    // checks at the end can pass only if opening the file sets it again.
    CBenchmarkOffset::Clear();
    auto back = Open();
    ASSERT_TRUE(back->HasOrigin());
    EXPECT_NEAR(lla.latitude, back->GetOrigin().GetLLA().latitude, 1e-6);
    EXPECT_NEAR(lla.longitude, back->GetOrigin().GetLLA().longitude, 1e-6);
    // Within a millimetre through the six printed decimals and float.
    const CPoint3D atOrigin = back->PositionToSite(origin);
    EXPECT_NEAR(1000.0, atOrigin.x, 1e-3);
    EXPECT_NEAR(2000.0, atOrigin.y, 1e-3);
    EXPECT_NEAR(100.0, atOrigin.z, 1e-3);
    // The opposite direction: the transform's site coordinates must lead back to the origin's
    // place on the tangent plane.
    const ENUPoint local = back->SiteToPosition(back->GetTransform()).GetENU();
    EXPECT_NEAR(origin.GetENU().east, local.east, 1e-3);
    EXPECT_NEAR(origin.GetENU().north, local.north, 1e-3);
    EXPECT_NEAR(origin.GetENU().up, local.up, 1e-3);
    // The master rebuilt from the transform, first; the benchmarks numbered.
    ASSERT_EQ(3, back->GetNumBenchmarks());
    EXPECT_EQ(eMASTER_BENCHMARK, back->GetBenchmark(0)->getType());
    // Compared exactly, because the master takes the transform's x and "1000.000000" reads back as
    // 1000 without loss.
    EXPECT_DOUBLE_EQ(1000.0, back->GetBenchmark(0)->x);
    EXPECT_EQ(2, back->GetBenchmark(2)->GetNumber());
    EXPECT_NEAR(benchSite.x, back->GetBenchmark(1)->x, 1e-3);
    EXPECT_EQ(7, back->GetSurveyMesh().GetNumPoints());
    // The section index is restored to that of the last line, 1, while the count is 2. Recording
    // after a reload can therefore carry on from the right line.
    EXPECT_EQ(1, back->GetSectionLineIndex());
    EXPECT_EQ(2, back->GetSurveyMesh().GetSectionCount());
    const SPlaneDesign plane = back->GetPlaneDesign();
    EXPECT_TRUE(plane.IsSet());
    // The slopes and offset are floats, so the check allows float rounding: -0.0025f is printed as
    // "-0.002500" and read back to the nearest float.
    EXPECT_FLOAT_EQ(-0.0025f, plane.m_ySlope);
    EXPECT_FLOAT_EQ(99.5f, plane.m_offset);
    const SBenchmarkOffset offset = CBenchmarkOffset::Get();
    EXPECT_TRUE(offset.m_bSet);
    // Shows the order of the arguments: Set(0.25, -0.5, 0.125) is east, north, up.
    EXPECT_DOUBLE_EQ(-0.5, offset.m_North);
}

TEST_F(LevellingSiteTest, UnsetPlaneComponentWritesNoPlaneAndNumbersAreCutToFifteenCharacters)
{
    if (!testtools::HaveTool("xmllint"))
        GTEST_SKIP() << "xmllint (libxml2-utils) not installed";
    auto site = Open();
    site->SetOrigin(At(0, 0, 0));
    site->SetTransform(CPoint3D(123456789.25, 0.0, 0.0));
    // Two components of three are set, so the plane as a whole does not count as set. The designs
    // element is still written, but empty.
    SPlaneDesign plane;
    plane.m_xSlope = 0.5f;
    plane.m_ySlope = 0.5f;
    site->SetPlaneDesign(plane); // offset unset
    ASSERT_TRUE(site->Save());
    EXPECT_EQ("1", XPath("count(/gradeon/designs)"));
    EXPECT_EQ("0", XPath("count(/gradeon/designs/*)"));
    // "123456789.250000" has 16 characters: the stored format keeps 15.
    EXPECT_EQ("123456789.25000", XPath("string(/gradeon/origin/transform/x)"));
}

// Each text lacks something the loader insists on: the gradeon root, an origin with all three
// attributes and a possible latitude, or the survey element. The site must then open as a new one,
// and the file must stay as it was for the user to recover.
TEST_F(LevellingSiteTest, SiteFileWithoutItsPartsIsUnreadableAndKept)
{
    struct SCase
    {
        const char* name;
        const char* text;
    };
    const SCase cases[] = {
        {"not xml", "this is no xml <"},
        {"other root", "<site><origin lat=\"-34\" lon=\"146\" alt=\"0\"/><survey/></site>"},
        {"no origin", "<gradeon><survey/></gradeon>"},
        {"origin without alt", "<gradeon><origin lat=\"-34\" lon=\"146\"/><survey/></gradeon>"},
        {"no survey", "<gradeon><origin lat=\"-34\" lon=\"146\" alt=\"0\"/></gradeon>"},
        {"origin off the earth", "<gradeon><origin lat=\"-134\" lon=\"146\" alt=\"0\"/><survey/></gradeon>"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot::WriteFile(SitePath(), c.text);
        {
            // The inner block ends the site before the file is compared, so a write made while
            // closing would show up as well.
            auto site = Open();
            EXPECT_FALSE(site->HasOrigin());
            // Even a site with no origin holds one point, the master benchmark, which is why an
            // empty site counts 1 and not 0.
            EXPECT_EQ(1, site->GetSurveyMesh().GetNumPoints());
            EXPECT_EQ(1, site->GetNumBenchmarks());
        }
        EXPECT_EQ(c.text, TempRoot::ReadFile(SitePath()));
    }
    EXPECT_NE(std::string::npos, m_root->logText().find("Error loading Gradeon.xml file."));
}

// Checks how far a bad number reaches. A bad point, offset or plane costs only itself and the rest
// of the file is used, but a bad transform makes the whole file unread, because every point
// depends on the frame.
TEST_F(LevellingSiteTest, SiteFileNumbersNoSiteHoldsAreLeftOut)
{
    const auto pt = [](const char* x, const char* y, const char* z) {
        return std::string("<pt><x>") + x + "</x><y>" + y + "</y><z>" + z + "</z></pt>";
    };
    // Builds a site file with one benchmark and one survey point, so a good file gives three
    // points with the master. The bad point is put after the good survey point: a count of 3 means
    // that it alone was dropped.
    const auto siteFile = [&pt](const std::string& transform, const std::string& offset, const std::string& bad,
                                const char* slope) {
        return "<gradeon><origin lat=\"-34.2\" lon=\"146.1\" alt=\"0\">" + transform + offset +
               "</origin><survey><benchmarks>" + pt("1", "2", "3") + "</benchmarks><survey_points>" +
               pt("4", "5", "6") + bad + "</survey_points></survey><designs><plane_design><x_slope>" + slope +
               "</x_slope><y_slope>0.001</y_slope><offset>99.5</offset></plane_design></designs></gradeon>";
    };
    const std::string transform = "<transform><x>1000</x><y>2000</y><z>100</z></transform>";
    const std::string offset = "<gps_offset><x>0.25</x><y>-0.5</y><z>0.125</z></gps_offset>";
    struct SCase
    {
        const char* name;
        std::string text;
        bool origin;
        int points; // the master included
        bool offsetSet;
        bool planeSet;
    };
    // The numbers fail in different ways. "3E789" overflows a double to infinity; 1e300 is finite
    // as a double but far outside the site, and as a slope it is more than a float can hold. A
    // height of 1e6 is refused although the same number would just be accepted as an easting.
    const SCase cases[] = {
        {"all a site's", siteFile(transform, offset, "", "0.01"), true, 3, true, true},
        {"infinite easting", siteFile(transform, offset, pt("inf", "5", "6"), "0.01"), true, 3, true, true},
        {"NaN text", siteFile(transform, offset, pt("4", "nan", "6"), "0.01"), true, 3, true, true},
        {"northing of 1e300", siteFile(transform, offset, pt("4", "1e300", "6"), "0.01"), true, 3, true, true},
        {"height of 1e6", siteFile(transform, offset, pt("4", "5", "1e6"), "0.01"), true, 3, true, true},
        {"transform at infinity", siteFile("<transform><x>1</x><y>3E789</y><z>0</z></transform>", offset, "", "0.01"),
         false, 1, false, false},
        {"offset of NaN text", siteFile(transform, "<gps_offset><x>nan</x><y>0</y><z>0</z></gps_offset>", "", "0.01"),
         true, 3, false, true},
        {"infinite slope", siteFile(transform, offset, "", "-inf"), true, 3, true, false},
        {"slope of 1e300", siteFile(transform, offset, "", "1e300"), true, 3, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this an offset read in one case would still be set in the next, and the cases
        // that expect none would fail.
        CBenchmarkOffset::Clear();
        TempRoot::WriteFile(SitePath(), c.text);
        {
            auto site = Open();
            EXPECT_EQ(c.origin, site->HasOrigin());
            EXPECT_EQ(c.points, site->GetSurveyMesh().GetNumPoints());
            EXPECT_EQ(c.offsetSet, CBenchmarkOffset::Get().m_bSet);
            EXPECT_EQ(c.planeSet, site->GetPlaneDesign().IsSet());
            ExpectSitePoints(*site);
            // A refused file leaves no transform to compare. For the others the exact 2000 shows
            // that the frame was read although another part was dropped.
            if (c.origin) {
                EXPECT_EQ(2000.0, site->GetTransform().y);
            }
        }
        if (!c.origin) {
            EXPECT_EQ(c.text, TempRoot::ReadFile(SitePath())) << "an unread site file is kept";
        }
    }
}

// A site is tied to its geodetic origin, not to numbers on the tangent plane. The plane is global
// and can be moved under an open site, and both conversion directions must then still agree with
// the origin.
TEST_F(LevellingSiteTest, SiteOffsetFollowsTheLocalPlaneWhenItsOriginMoves)
{
    auto site = Open();
    const CPosition origin = Geodetic(-34.199, 146.101, 121.0);
    site->SetOrigin(origin);
    site->SetTransform(CPoint3D(1000.0, 2000.0, 100.0));
    // 10 m north of the origin.
    site->AddSurveyPoint(Geodetic(-34.19891, 146.101, 121.5));
    // A copy taken under the first plane, to be compared with the conversion under the second.
    const CPoint3D before = *site->GetBenchmark(1);

    // Another field's plane, 6 km away: the origin keeps its site
    // coordinates, and ground near it keeps them within what the two planes'
    // tilt makes of 10 m (the frame has no rotation).
    FPL_ltp_set_origin({-34.25, 146.05, 90.0});
    const CPoint3D atOrigin = site->PositionToSite(Geodetic(-34.199, 146.101, 121.0));
    EXPECT_NEAR(1000.0, atOrigin.x, 1e-6);
    EXPECT_NEAR(2000.0, atOrigin.y, 1e-6);
    EXPECT_NEAR(100.0, atOrigin.z, 1e-6);
    const CPoint3D atBench = site->PositionToSite(Geodetic(-34.19891, 146.101, 121.5));
    // Planes some 6 km apart are tilted against each other by roughly 0.001 radian, which makes
    // about 1 cm over the 10 m to the benchmark. Hence 2 cm here, against a micrometre for the
    // origin itself.
    EXPECT_NEAR(before.x, atBench.x, 0.02);
    EXPECT_NEAR(before.y, atBench.y, 0.02);
    EXPECT_NEAR(before.z, atBench.z, 0.02);
    const ENUPoint local = site->SiteToPosition(site->GetTransform()).GetENU();
    const ENUPoint expected = Geodetic(-34.199, 146.101, 121.0).GetENU();
    EXPECT_NEAR(expected.east, local.east, 1e-6);
    EXPECT_NEAR(expected.up, local.up, 1e-6);
    // The stored origin must also give its coordinates on the new plane, not those it had when it
    // was set.
    EXPECT_NEAR(site->GetOrigin().GetENU().north, Geodetic(-34.199, 146.101, 121.0).GetENU().north, 1e-6);
}

// Recording does not add every fix. While the path hardly bends, the last point is moved to the
// new fix; once the measure passes the density's threshold a new point is added. This keeps
// straight runs short in memory without losing the current position.
TEST_F(LevellingSiteTest, ThinningMovesTheLastPointUntilTheMeasureReachesTheThreshold)
{
    struct SStep
    {
        double x, y;
        int points; // the mesh's points after the step
    };
    struct SCase
    {
        const char* name;
        int density;
        std::vector<SStep> steps;
    };
    // The counts fit the cross product of the last step and the new one, summed over the moves. In
    // "aside sparse" the steps (2, 0) and (2, 4) give 8, below 10, so the point moves to (4, 4).
    // Then (4, 4) and (2, 4) give 8 more, 16 in all, and a point is added.
    const std::vector<SCase> cases = {
        // Fewer than three points: every one is added.
        {"short", 0, {{0, 0, 2}, {2, 0, 3}}},
        // On a straight line nothing adds to the measure: the last one moves.
        {"straight", 2, {{0, 0, 2}, {2, 0, 3}, {4, 0, 3}, {6, 0, 3}}},
        // 2 m on and 1 m aside of a 2 m step: 2 m², over density 2's 1 m².
        {"aside dense", 2, {{0, 0, 2}, {2, 0, 3}, {4, 1, 4}}},
        // The same below density 1's 5 m²: it moves, the measure grows.
        {"aside medium", 1, {{0, 0, 2}, {2, 0, 3}, {4, 1, 3}, {6, 3, 4}}},
        // Density 0: 10 m².
        {"aside sparse", 0, {{0, 0, 2}, {2, 0, 3}, {4, 4, 3}, {6, 8, 4}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Chosen before anything is recorded, so one density holds for the whole path of the case.
        g_pPreferences->m_surveyPointDensity.Set(c.density);
        CGradeonSystem site;
        site.SetOrigin(At(0, 0, 0));
        for (const SStep& s : c.steps) {
            site.RecordSurveyPoint(At(s.x, s.y, 0.0));
            EXPECT_EQ(s.points, site.GetSurveyMesh().GetNumPoints()) << "at " << s.x << ", " << s.y;
            // The newest point is always where the last fix was.
            const CSurveyPoint* last = site.GetSurveyMesh().GetPoint(site.GetSurveyMesh().GetNumPoints() - 1);
            EXPECT_DOUBLE_EQ(s.x, last->x);
            EXPECT_DOUBLE_EQ(s.y, last->y);
        }
    }
}

// Moving a point leaves the number of points unchanged, so a cache that watched only the count
// would keep stale triangles and a stale plane. The test forces exactly that situation.
TEST_F(LevellingSiteTest, ThinningAPointDiscardsTheTrianglesAndTheFittedPlane)
{
    g_pPreferences->m_surveyPointDensity.Set(2);
    CGradeonSystem site;
    site.SetOrigin(At(0, 0, 0));
    // The corners of a 20 m square. Each turn is a right angle with a measure of 400 m², far over
    // the threshold, so all four are kept as separate points.
    site.RecordBoundaryPoint(At(0, 0, 0));
    site.RecordBoundaryPoint(At(20, 0, 0));
    site.RecordBoundaryPoint(At(20, 20, 0));
    site.RecordBoundaryPoint(At(0, 20, 0));
    site.RecordSurveyPoint(At(10, 10, 0));
    const int points = site.GetSurveyMesh().GetNumPoints();
    CPlane before;
    // Triangulation and the plane fit go through EditSurvey(), the way to a mesh that can be
    // changed; GetSurveyMesh() gives read access only. The fitted plane is copied out for the
    // comparison below.
    site.EditSurvey([&before](CSurveyMesh& mesh) {
        mesh.Triangulate(nullptr);
        before = mesh.GetBestFitPlane();
    });
    ASSERT_TRUE(site.GetSurveyMesh().IsTriangulated());
    // Straight on from the last two points, 5 cm up: the last one moves.
    site.RecordSurveyPoint(At(12, 8, 0.05));
    EXPECT_EQ(points, site.GetSurveyMesh().GetNumPoints());
    EXPECT_FALSE(site.GetSurveyMesh().IsTriangulated());
    CPlane after;
    site.EditSurvey([&after](CSurveyMesh& mesh) { after = mesh.GetBestFitPlane(); });
    // Before the move all heights were 0. One point 5 cm up among so few raises the fit near it by
    // about a centimetre, well over the millimetre asked, while a plane kept from before would
    // give a difference of 0.
    EXPECT_GT(std::fabs(after.HeightAt(12.0f, 8.0f) - before.HeightAt(12.0f, 8.0f)), 1e-3f);
}

// A benchmark is a surveyed reference, so it must stay where it was set even when the next fix
// lies straight ahead. The fix is then added as a point of its own: master, boundary, benchmark,
// boundary make four.
TEST_F(LevellingSiteTest, ThinningNeverMovesABenchmark)
{
    CGradeonSystem site;
    site.SetOrigin(At(0, 0, 0));
    site.RecordBoundaryPoint(At(0, 0, 0));
    site.AddSurveyPoint(At(2, 0, 0));
    site.RecordBoundaryPoint(At(4, 0, 0)); // straight on: would move the benchmark
    ASSERT_EQ(4, site.GetSurveyMesh().GetNumPoints());
    EXPECT_DOUBLE_EQ(2.0, site.GetBenchmark(1)->x);
    EXPECT_EQ(eBOUNDARY, site.GetSurveyMesh().GetPoint(3)->getType());
    // Section lines carry their index, from 0 with the first new line.
    site.RecordSectionPoint(At(10, 10, 0), true);
    site.RecordSectionPoint(At(20, 30, 0), true);
    EXPECT_EQ(1, site.GetSectionLineIndex());
    EXPECT_EQ(2, site.GetSurveyMesh().GetSectionCount());
}

TEST_F(LevellingSiteTest, FindBenchmarkTakesTheMasterFirstThenTheNearestStrictlyInside)
{
    CGradeonSystem site;
    // The master exists in the mesh already, but without an origin a position has no site
    // coordinates to compare with it.
    EXPECT_EQ(nullptr, site.FindBenchmark(At(0, 0, 0), 5.0f)) << "no origin";
    site.SetOrigin(At(0, 0, 0));
    site.AddSurveyPoint(At(10, 0, 0));
    site.AddSurveyPoint(At(13, 0, 0));
    struct SCase
    {
        double x, y;
        float radius;
        int number; // -1: none
    };
    // Worked distances: from (3, 0) the master is 3 m away and benchmark 1 is 7 m, both within 8,
    // and the master is returned. From (12, 0) the benchmarks are 2 m and 1 m away, so number 2
    // wins. From (16, 0) benchmark 2 is exactly 3 m away, and a distance equal to the radius does
    // not count.
    const SCase cases[] = {
        {5, 0, 5.0f, -1},  // exactly at the master's radius
        {4, 0, 5.0f, 0},   // the master
        {3, 0, 8.0f, 0},   // the master even though a benchmark is in range too
        {12, 0, 5.0f, 2},  // two inside: the nearer
        {10.5, 0, 5.0f, 1},
        {16, 0, 3.0f, -1}, // exactly at the radius of benchmark 2
        {0, 30, 5.0f, -1},
    };
    for (const SCase& c : cases) {
        const CSurveyPoint* found = site.FindBenchmark(At(c.x, c.y, 0), c.radius);
        if (c.number < 0) {
            EXPECT_EQ(nullptr, found) << c.x << ", " << c.y;
        } else {
            // Ends the test on a null result, as the next line dereferences it.
            ASSERT_NE(nullptr, found) << c.x << ", " << c.y;
            EXPECT_EQ(c.number, found->GetNumber()) << c.x << ", " << c.y;
        }
    }
}

// Numbers follow the position in the list and labels follow the numbers, so a caller must not keep
// a benchmark's number across a deletion. The master is special: deleting it gives up the frame,
// not the points.
TEST_F(LevellingSiteTest, DeletingABenchmarkRenumbersAndDeletingTheMasterDropsTheOrigin)
{
    CGradeonSystem site;
    site.SetOrigin(At(0, 0, 0));
    site.AddSurveyPoint(At(10, 0, 0));
    site.AddSurveyPoint(At(20, 0, 0));
    site.AddSurveyPoint(At(30, 0, 0));
    // Removes the one at 10 m. Those at 20 m and 30 m move up from numbers 2 and 3 to 1 and 2.
    site.DeleteSurveyPoint(site.GetBenchmark(1));
    ASSERT_EQ(3, site.GetNumBenchmarks());
    EXPECT_EQ(1, site.GetBenchmark(1)->GetNumber());
    EXPECT_DOUBLE_EQ(20.0, site.GetBenchmark(1)->x);
    EXPECT_EQ(2, site.GetBenchmark(2)->GetNumber());
    EXPECT_EQ(QString("Benchmark 2"), site.GetBenchmark(2)->GetLabel());
    EXPECT_EQ(QString("Master Benchmark"), site.GetBenchmark(0)->GetLabel());

    site.DeleteSurveyPoint(site.GetBenchmark(0));
    EXPECT_FALSE(site.HasOrigin());
    // Still three, because the master stays in the list as a point; only the origin is gone.
    EXPECT_EQ(3, site.GetNumBenchmarks()) << "the survey stays";
    // The next benchmark is the new origin and clears the survey.
    site.AddSurveyPoint(At(50, 50, 1));
    EXPECT_TRUE(site.HasOrigin());
    EXPECT_EQ(1, site.GetSurveyMesh().GetNumPoints());
    EXPECT_DOUBLE_EQ(50.0, site.GetOrigin().GetENU().east);
}

// The images are stored as separate files beside the site file and found again on opening. They
// differ in size and colour, so each check can tell which one it was given.
TEST_F(LevellingSiteTest, MapImagesAreSavedAndLoadedBesideTheSiteFile)
{
    {
        auto site = Open();
        site->SetOrigin(At(0, 0, 0));
        QImage height(8, 4, QImage::Format_RGB32);
        height.fill(qRgb(10, 20, 30));
        QImage cutFill(6, 6, QImage::Format_RGB32);
        cutFill.fill(qRgb(200, 0, 0));
        site->SetHeightImage(height);
        site->SetCutFillImage(cutFill);
        // Setting the images does not choose one for display. After a reload one is chosen, as the
        // checks below show.
        EXPECT_TRUE(site->GetDesignMapImage().isNull());
        ASSERT_TRUE(site->Save());
    }
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/heightmap.png"));
    auto site = Open();
    EXPECT_EQ(QSize(8, 4), site->GetHeightImage().size());
    // PNG is lossless, so the exact colour can be expected.
    EXPECT_EQ(qRgb(10, 20, 30), site->GetHeightImage().pixel(3, 2));
    // Both present: the cut/fill image is the one shown.
    EXPECT_EQ(qRgb(200, 0, 0), site->GetDesignMapImage().pixel(1, 1));
    // 2 selects the height image. A number that stands for no image, such as 7, gives a null image
    // rather than keeping the previous choice.
    site->SelectDesignImage(2);
    EXPECT_EQ(QSize(8, 4), site->GetDesignMapImage().size());
    site->SelectDesignImage(7);
    EXPECT_TRUE(site->GetDesignMapImage().isNull());
}

// The site file as a document built point by point from the site's own
// survey: what the writer must print, byte for byte.
std::string ReferenceSiteFile(const CGradeonSystem& site)
{
    // Reads the site and the global benchmark offset as they are at the time of the call, so it
    // must run before a test changes either. As the result is compared byte for byte, the order of
    // attributes and elements matters here as much as their values.
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("gradeon");
    document.InsertEndChild(root);
    tinyxml2::XMLElement* origin = root->InsertNewChildElement("origin");
    const LLAPoint lla = site.GetOrigin().GetLLA();
    origin->SetAttribute("lat", Printed(lla.latitude).c_str());
    origin->SetAttribute("lon", Printed(lla.longitude).c_str());
    origin->SetAttribute("alt", Printed(lla.altitude).c_str());
    const SBenchmarkOffset offset = CBenchmarkOffset::Get();
    CSurveyMesh::WritePoint3D(origin->InsertNewChildElement("gps_offset"),
                              CPoint3D(offset.m_East, offset.m_North, offset.m_Up));
    CSurveyMesh::WritePoint3D(origin->InsertNewChildElement("transform"), site.GetTransform());
    tinyxml2::XMLElement* survey = root->InsertNewChildElement("survey");
    // All four groups are created before any point is placed, so they appear in this order and are
    // present even when empty.
    tinyxml2::XMLElement* benchmarks = survey->InsertNewChildElement("benchmarks");
    tinyxml2::XMLElement* boundary = survey->InsertNewChildElement("boundary");
    tinyxml2::XMLElement* sections = survey->InsertNewChildElement("section_lines");
    tinyxml2::XMLElement* plain = survey->InsertNewChildElement("survey_points");
    tinyxml2::XMLElement* line = nullptr;
    for (const CSurveyPoint* p : site.GetSurveyMesh().GetPointList()) {
        // The master matches none of these kinds and gets no parent, so it is left out; it is
        // rebuilt from the transform on reading.
        tinyxml2::XMLElement* parent = p->getType() == eBENCHMARK ? benchmarks
                                       : p->getType() == eBOUNDARY ? boundary
                                       : p->getType() == eSURVEY   ? plain
                                                                   : nullptr;
        if (p->getType() == eSECTION) {
            // A new line element starts when the index differs from that of the line written last.
            // Points of other kinds in between do not end a line, but the points of one line must
            // not be interrupted by those of another or the line would be written twice.
            if (!line || line->IntAttribute("index") != p->GetSectionIndex()) {
                line = sections->InsertNewChildElement("section_line");
                line->SetAttribute("index", p->GetSectionIndex());
            }
            parent = line;
        }
        if (parent)
            CSurveyMesh::WritePoint3D(parent->InsertNewChildElement("pt"), *p);
    }
    tinyxml2::XMLElement* designs = root->InsertNewChildElement("designs");
    const SPlaneDesign plane = site.GetPlaneDesign();
    // The designs element stays even without a plane, which is what the writer does for an unset
    // component too.
    if (plane.IsSet()) {
        tinyxml2::XMLElement* e = designs->InsertNewChildElement("plane_design");
        e->InsertNewChildElement("x_slope")->SetText(Printed(plane.m_xSlope).c_str());
        e->InsertNewChildElement("y_slope")->SetText(Printed(plane.m_ySlope).c_str());
        e->InsertNewChildElement("offset")->SetText(Printed(plane.m_offset).c_str());
    }
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // The return value is a string copied from the printer's buffer, which goes away with the
    // printer.
    return printer.CStr();
}

// SaveInBackground() must take a complete copy before it returns: points, plane, image and the
// global offset. The test changes each of these right after the call and then ends the site, and
// the files must still show the earlier state.
TEST_F(LevellingSiteTest, ASaveInTheBackgroundWritesTheSiteAsItWasWhenAskedEvenIfTheSiteEnds)
{
    auto site = Open();
    FillSite(*site, Geodetic(-34.1995, 146.0995, 119.0));
    site->RecordSectionPoint(Geodetic(-34.1901, 146.1101, 123.5), false);
    CBenchmarkOffset::Set(0.125, -0.25, 0.5);
    SPlaneDesign plane;
    plane.m_xSlope = 0.001f;
    plane.m_ySlope = -0.002f;
    plane.m_offset = 99.5f;
    site->SetPlaneDesign(plane);
    QImage height(8, 4, QImage::Format_RGB32);
    height.fill(qRgb(10, 20, 30));
    site->SetHeightImage(height);
    // The expected file contents are fixed here, before the save is started and before anything
    // changes.
    const std::string expectedSite = ReferenceSiteFile(*site);
    const QString textCopy = m_folder + "/expected.txt";
    ASSERT_TRUE(site->ExportBenchmarks(textCopy));
    const std::string expectedText = TempRoot::ReadFile(textCopy.toStdString());
    // Section codes in the text count from 1, so line index 1 appears as S2. This makes sure that
    // the sample really holds the second line.
    ASSERT_NE(std::string::npos, expectedText.find("\tS2\r\n")) << expectedText;

    site->SaveInBackground();
    // The site moves on at once, then ends (as on a field's close) while
    // the worker may still write.
    site->RecordSurveyPoint(Geodetic(-34.1950, 146.1050, 122.0));
    site->SetPlaneDesign(SPlaneDesign());
    QImage other(8, 4, QImage::Format_RGB32);
    other.fill(qRgb(200, 0, 0));
    site->SetHeightImage(other);
    // Global state, not a member of the site: the worker must not read it when it gets round to
    // writing.
    CBenchmarkOffset::Set(9.0, 9.0, 9.0);
    // The files are read straight after this with no other wait, so ending the site has to let a
    // running save finish.
    site.reset();

    EXPECT_EQ(expectedSite, TempRoot::ReadFile(SitePath()));
    EXPECT_EQ(expectedText, TempRoot::ReadFile(TextPath()));
    QImage written;
    ASSERT_TRUE(written.load(m_folder + "/heightmap.png"));
    EXPECT_EQ(qRgb(10, 20, 30), written.pixel(3, 2));

    // The writer in place prints the same bytes, and a later save waits for
    // the earlier one so the newest wins.
    CBenchmarkOffset::Set(0.125, -0.25, 0.5);
    auto again = Open();
    ASSERT_TRUE(again->HasOrigin());
    again->SaveInBackground();
    again->RecordSurveyPoint(Geodetic(-34.1950, 146.1050, 122.0));
    // This save follows a background save of the same files and a further point. It has to wait
    // for the worker; otherwise the older contents could be written last.
    ASSERT_TRUE(again->Save());
    const std::string newest = ReferenceSiteFile(*again);
    // Makes sure the two states differ, as the comparison with the newest contents would prove
    // nothing if both were alike.
    EXPECT_NE(expectedSite, newest);
    EXPECT_TRUE(again->WaitForSave());
    EXPECT_EQ(newest, TempRoot::ReadFile(SitePath()));
}

// ---------------------------------------------------------------------------
// The survey text

TEST_F(LevellingSiteTest, SurveyTextIsWrittenAtEverySaveInItsFormat)
{
    auto site = Open();
    site->SetOrigin(Geodetic(-33.5, 151.25, 0.0));
    site->SetTransform(CPoint3D(1000.0, 2000.0, 100.0));
    // Points put directly into the mesh have exactly these site coordinates: neither the frame nor
    // thinning touches them. The raw pointers are handed over to the mesh and nothing here deletes
    // them.
    site->EditSurvey([](CSurveyMesh& mesh) {
        mesh.AddPoint(new CSurveyPoint(eBOUNDARY, 1.234, 2.346, 3.4567891));
        mesh.AddPoint(new CSurveyPoint(eSECTION, 4, 5, 6, 2));
        mesh.AddPoint(new CSurveyPoint(eBENCHMARK, 7, 8, 9, 1));
        mesh.AddPoint(new CSurveyPoint(eSURVEY, -1, -2, -3));
    });
    ASSERT_TRUE(site->Save());
    // The first line is the header: the transform with three decimals, the geodetic position and
    // the rotation. Point lines have x and y with two decimals and z with six, so 2.346 becomes
    // 2.35. The master appears again as BM0, section index 2 is written S3, and a plain survey
    // point has no code.
    EXPECT_EQ("0001\t1000.000\t2000.000\t100.000\tMB S33:30:0.000 / E151:15:0.000\t0.000\r\n"
              "2\t1000.00\t2000.00\t100.000000\tBM0\r\n"
              "3\t1.23\t2.35\t3.456789\tB\r\n"
              "4\t4.00\t5.00\t6.000000\tS3\r\n"
              "5\t7.00\t8.00\t9.000000\tBM1\r\n"
              "6\t-1.00\t-2.00\t-3.000000\r\n",
              TempRoot::ReadFile(TextPath()));

    // In feet: every distance times the survey foot.
    g_pPreferences->m_globalSettingsUnits.Set(2);
    ASSERT_TRUE(site->ExportBenchmarks(QString::fromStdString(TextPath())));
    const std::string feet = TempRoot::ReadFile(TextPath());
    EXPECT_EQ(0u, feet.find("0001\t3280.840\t6561.680\t328.084\tMB ")) << feet;
    EXPECT_NE(std::string::npos, feet.find("\r\n5\t22.97\t26.25\t29.527559\tBM1\r\n")) << feet;
    // Read back in feet: the master at the same site coordinates.
    auto back = std::make_unique<CGradeonSystem>();
    // The text does not say which unit it uses, so it must be read under the setting it was
    // written with. The preference is still feet here.
    ASSERT_TRUE(back->ImportMultiPlane(QString::fromStdString(TextPath())));
    EXPECT_NEAR(1000.0, back->GetTransform().x, 1e-3);
    EXPECT_NEAR(100.0, back->GetTransform().z, 1e-3);
    EXPECT_NEAR(-33.5, back->GetOrigin().GetLLA().latitude, 1e-9);
    // Master, the point lines (its own line as benchmark 0 included).
    ASSERT_EQ(6, back->GetSurveyMesh().GetNumPoints());
    EXPECT_EQ(eBENCHMARK, back->GetSurveyMesh().GetPoint(1)->getType());
    EXPECT_EQ(0, back->GetSurveyMesh().GetPoint(1)->GetNumber());
    EXPECT_EQ(eSECTION, back->GetSurveyMesh().GetPoint(3)->getType());
    EXPECT_EQ(2, back->GetSurveyMesh().GetPoint(3)->GetNumber());
    EXPECT_NEAR(9.0, back->GetSurveyMesh().GetPoint(4)->z, 1e-5);
}

TEST_F(LevellingSiteTest, SurveyTextLinesAreReadWholeWithTheirCodes)
{
    // 123 characters, with the deciding "S4" at the very end. A reader that cut the line at 100
    // would miss it and take the remainder for a line of its own.
    const std::string longCode = "S" + std::string(120, '9') + "S4";
    // Fields may be parted by tabs or by runs of spaces, and lines may end with or without a
    // carriage return. Lines with too few fields are passed over, extra fields are ignored, and an
    // unknown code such as XYZ gives a plain survey point.
    TempRoot::WriteFile(TextPath(), "2\t1\t2\t3\tB\r\n"
                                    "junk\t1\t2\r\n"        // three fields
                                    "\r\n"
                                    "   \t  \r\n"
                                    "3   4   5   6   MB  S1:00:0.000  E1:00:0.000\r\n" // seven fields: no header
                                    "0001 100.5 200.25 50.125 MB S33:30:0.000 / E151:15:0.000 90.000\n"
                                    "4 10 0 1.5 BM3 trailing fields ignored\r\n"
                                    "5 10 0 2 " + longCode + "\r\n" +
                                    "6 0 10 2.5 XYZ\r\n"
                                    "7 1 1 1\r\n");
    CGradeonSystem site;
    ASSERT_TRUE(site.ImportMultiPlane(QString::fromStdString(TextPath())));
    ASSERT_TRUE(site.HasOrigin());
    EXPECT_DOUBLE_EQ(100.5, site.GetTransform().x);
    EXPECT_DOUBLE_EQ(-33.5, site.GetOrigin().GetLLA().latitude);
    EXPECT_DOUBLE_EQ(151.25, site.GetOrigin().GetLLA().longitude);
    const CSurveyMesh& mesh = site.GetSurveyMesh();
    // The master, the boundary line before the header, BM3, the long section line, the XYZ line
    // and the line without a code. The MB line of seven fields gives no point, only a log entry.
    ASSERT_EQ(6, mesh.GetNumPoints());
    // Before the header: unrotated, kept.
    EXPECT_EQ(eBOUNDARY, mesh.GetPoint(1)->getType());
    EXPECT_DOUBLE_EQ(1.0, mesh.GetPoint(1)->x);
    // After a rotation of 90: (10, 0) becomes (0, -10).
    const CSurveyPoint* bench = mesh.GetPoint(2);
    EXPECT_EQ(eBENCHMARK, bench->getType());
    EXPECT_EQ(3, bench->GetNumber());
    EXPECT_NEAR(0.0, bench->x, 1e-5);
    EXPECT_NEAR(-10.0, bench->y, 1e-5);
    EXPECT_DOUBLE_EQ(1.5, bench->z);
    // A line longer than 100 characters is one line: section index 4 - 1.
    EXPECT_EQ(eSECTION, mesh.GetPoint(3)->getType());
    EXPECT_EQ(3, mesh.GetPoint(3)->GetNumber());
    // The same turn takes (0, 10) to (10, 0). The header's coordinates go to the transform and are
    // not added to the points, and heights are not turned.
    EXPECT_NEAR(10.0, mesh.GetPoint(4)->x, 1e-5);
    EXPECT_EQ(eSURVEY, mesh.GetPoint(4)->getType());
    EXPECT_EQ(eSURVEY, mesh.GetPoint(5)->getType());
    EXPECT_EQ(2, site.GetNumBenchmarks()) << "one master only";
    EXPECT_NE(std::string::npos, m_root->logText().find("master benchmark without its position"));
}

// A bad line is skipped and logged with its place in the text, and the import as a whole still
// succeeds. If the bad line is the header, no frame is taken from it.
TEST_F(LevellingSiteTest, SurveyTextLinesWhoseNumbersNoSiteHoldsAreSkipped)
{
    // One master benchmark line whose north overflows to infinity: no site
    // frame is taken from it, and what the site exports reads back.
    TempRoot::WriteFile(TextPath(), "0\t1\t3E789\t0\tMB S / 0");
    {
        CGradeonSystem site;
        ASSERT_TRUE(site.ImportMultiPlane(QString::fromStdString(TextPath())));
        EXPECT_FALSE(site.HasOrigin());
        EXPECT_EQ(0.0, site.GetTransform().y);
        EXPECT_EQ(1, site.GetSurveyMesh().GetNumPoints());
        EXPECT_NE(std::string::npos, m_root->logText().find("Survey text line 1: "));
        const QString exported = m_folder + "/exported.txt";
        ASSERT_TRUE(site.ExportBenchmarks(exported));
        CGradeonSystem back;
        ASSERT_TRUE(back.ImportMultiPlane(exported));
        // The export writes a header and a BM0 line even for a site with no origin. Reading that
        // back gives the master and one benchmark.
        EXPECT_EQ(2, back.GetSurveyMesh().GetNumPoints()) << TempRoot::ReadFile(exported.toStdString());
        ExpectSitePoints(back);
    }

    struct SCase
    {
        const char* name;
        std::string text;
        bool feet;
        // Counted by lines of the text from 1, not by the number at the start of the line.
        int skippedLine;
        int points; // the master included
        bool origin;
    };
    // Left without its last field so that each case can add its own rotation.
    const std::string header = "0001 100 200 50 MB S33:30:0.000 / E151:15:0.000 ";
    const std::string around = "2 10 20 1.5 B\r\n";
    // A skipped middle line leaves the master and the two good lines: 3 points. 3400000 ft is
    // 1,036,320 m, past the limit. In the last case 800000 is allowed in both axes, but a turn of
    // 45 degrees brings x to about 1,131,371, so the limits have to be checked after the rotation.
    const SCase cases[] = {
        {"infinite easting", around + "3 1e999 20 1\r\n4 30 40 2\r\n", false, 2, 3, false},
        {"NaN text", around + "3 10 nan 1 BM1\r\n4 30 40 2\r\n", false, 2, 3, false},
        {"easting of 1e300", around + "3 1e300 20 1 S1\r\n4 30 40 2\r\n", false, 2, 3, false},
        {"height of 1e6", around + "3 10 20 1e6\r\n4 30 40 2\r\n", false, 2, 3, false},
        {"northing past 1000 km", around + "3 10 -1000000.01 1\r\n4 30 40 2\r\n", false, 2, 3, false},
        {"past 1000 km in feet", around + "3 3400000 20 1\r\n4 30 40 2\r\n", true, 2, 3, false},
        {"master at infinity", header + "0.000\r\n" + around + "0001 1 3E789 0 MB N1:00:0.000 / E1:00:0.000 0\r\n",
         false, 3, 2, true},
        {"master line of NaN text", "0001 nan 2 3 MB N1:00:0.000 / E1:00:0.000 0\r\n" + around, false, 1, 2, false},
        {"rotation of 1e300", header + "1e300\r\n" + around, false, 1, 2, false},
        {"rotation of NaN text", header + "nan\r\n" + around, false, 1, 2, false},
        {"turned out of the site", header + "45\r\n" + around + "3 800000 800000 0\r\n", false, 3, 2, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_pPreferences->m_globalSettingsUnits.Set(c.feet ? 2 : 0);
        TempRoot::WriteFile(TextPath(), c.text);
        // The log grows over the whole test. Only the part written by this case is searched, or an
        // earlier case's message with the same line number would satisfy the check.
        const std::size_t logged = m_root->logText().size();
        CGradeonSystem site;
        ASSERT_TRUE(site.ImportMultiPlane(QString::fromStdString(TextPath())));
        EXPECT_EQ(c.origin, site.HasOrigin());
        EXPECT_EQ(c.points, site.GetSurveyMesh().GetNumPoints());
        ExpectSitePoints(site);
        const std::string log = m_root->logText().substr(logged);
        EXPECT_NE(std::string::npos, log.find("Survey text line " + std::to_string(c.skippedLine) + ": ")) << log;
    }

    // The limits themselves are a site's: nothing of these is skipped.
    g_pPreferences->m_globalSettingsUnits.Set(0);
    TempRoot::WriteFile(TextPath(), "2 1000000 -1000000 10000\r\n3 -1000000 1000000 -10000 B\r\n");
    CGradeonSystem site;
    ASSERT_TRUE(site.ImportMultiPlane(QString::fromStdString(TextPath())));
    ASSERT_EQ(3, site.GetSurveyMesh().GetNumPoints());
    EXPECT_EQ(-1.0e6, site.GetSurveyMesh().GetPoint(1)->y);
    EXPECT_EQ(-1.0e4, site.GetSurveyMesh().GetPoint(2)->z);
}

// Guards against drift and against a point walking over the limit. Rounding to two decimals
// happens at each export, so a value that was not stable after the first export would creep
// further with each cycle.
TEST_F(LevellingSiteTest, SurveyTextInFeetReadsBackTheSamePointsCycleAfterCycle)
{
    // Each text read, then exported in feet and read again, ten times over:
    // every export writes the point as the first did, a hundredth of a foot
    // from what was read, and every read keeps it within the site's limits.
    struct SCase
    {
        const char* name;
        std::string text;
        bool readInMetres;   // the first read in metres, the cycles in feet
        std::string header;  // how the header line begins
        std::string last;    // the last line, without its number
    };
    const std::string noMaster = "0001\t0.000\t0.000\t0.000\tMB ";
    // 1,000,000 m is about 3280839.895 ft. Rounded to the nearest hundredth it would be
    // 3280839.90, outside the limit, and the next read would drop the point. The expected texts
    // therefore end in .89, rounded towards the inside.
    const SCase cases[] = {
        {"east at the limit", "1 3280839.85 0 0\r\n", false, noMaster, "\t3280839.85\t0.00\t0.000000"},
        {"north at the limit", "1 0 -3280839.85 0\r\n", false, noMaster, "\t0.00\t-3280839.85\t0.000000"},
        {"height at the limit", "1 0 0 32808.3985\r\n", false, noMaster, "\t0.00\t0.00\t32808.398500"},
        {"half way out", "1 500000.00 -250000.25 100.5 S2\r\n", false, noMaster,
         "\t500000.00\t-250000.25\t100.500000\tS2"},
        {"inside the limit, its nearest hundredth outside", "1 3280839.89501 -3280839.89501 0 B\r\n", false,
         noMaster, "\t3280839.89\t-3280839.89\t0.000000\tB"},
        {"master at the limit", "0001 3280839.85 0 0 MB N1:00:0.000 / E1:00:0.000 0\r\n", false,
         "0001\t3280839.850\t0.000\t0.000\tMB ", "\t3280839.85\t0.00\t0.000000\tBM0"},
        {"the limits in metres", "1 1000000 -1000000 10000 BM2\r\n", true, noMaster,
         "\t3280839.89\t-3280839.89\t32808.398950\tBM2"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Applies to the first read only. From the first export on the unit is feet, so the later
        // reads match what was written.
        g_pPreferences->m_globalSettingsUnits.Set(c.readInMetres ? 0 : 1);
        TempRoot::WriteFile(TextPath(), c.text);
        // Each cycle starts a new site from the text the previous one exported, so any error made
        // on the way would add up.
        for (int cycle = 0; cycle < 10; ++cycle) {
            SCOPED_TRACE("cycle " + std::to_string(cycle));
            CGradeonSystem site;
            ASSERT_TRUE(site.ImportMultiPlane(QString::fromStdString(TextPath())));
            ExpectSitePoints(site);
            g_pPreferences->m_globalSettingsUnits.Set(1);
            ASSERT_TRUE(site.ExportBenchmarks(QString::fromStdString(TextPath())));
            const std::string text = TempRoot::ReadFile(TextPath());
            EXPECT_EQ(0u, text.find(c.header)) << text;
            // Picks out the last line. Each cycle adds another BM0 line above the point, so its
            // line number changes and is cut off at the first tab, while the point itself stays
            // last. Searching from end - 1 avoids finding the final line break again.
            const std::size_t end = text.rfind("\r\n");
            const std::size_t begin = text.rfind("\r\n", end - 1) + 2;
            const std::size_t tab = text.find('\t', begin);
            ASSERT_LT(tab, end) << text;
            EXPECT_EQ(c.last, text.substr(tab, end - tab)) << text;
        }
    }
}

// The search order is the field's own text, then the same name in the event folder, then
// MultiPlane_KVD.txt there. The master's x differs in each file and so tells which one was used.
TEST_F(LevellingSiteTest, SurveyTextIsImportedWhenTheFieldHasNoSiteFile)
{
    const QString event = m_folder + "/Event1";
    QDir().mkpath(event);
    struct SCase
    {
        const char* name;
        bool inField, inEvent, otherInEvent;
        double expectedX; // the master's x: which file was read; 0 none
    };
    const SCase cases[] = {
        {"field", true, true, true, 1.0},
        {"event", false, true, true, 2.0},
        {"other name", false, false, true, 3.0},
        {"none", false, false, false, 0.0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An import copies the text into the field folder, and the copy would be found first in
        // the next case. All three are removed so that each case begins clean.
        QFile::remove(QString::fromStdString(TextPath()));
        QFile::remove(event + "/MultiPlane.txt");
        QFile::remove(event + "/MultiPlane_KVD.txt");
        const auto text = [](int x) {
            return "0001\t" + std::to_string(x) + ".000\t6.000\t7.000\tMB N10:00:0.000 / W20:30:0.000\t0.000\r\n";
        };
        if (c.inField)
            TempRoot::WriteFile(TextPath(), text(1));
        if (c.inEvent)
            TempRoot::WriteFile((event + "/MultiPlane.txt").toStdString(), text(2));
        if (c.otherInEvent)
            TempRoot::WriteFile((event + "/MultiPlane_KVD.txt").toStdString(), text(3));
        auto site = Open(event);
        EXPECT_EQ(c.expectedX != 0.0, site->HasOrigin());
        if (c.expectedX != 0.0) {
            EXPECT_DOUBLE_EQ(c.expectedX, site->GetTransform().x);
            // W20:30 is 20.5 degrees west, hence the negative sign.
            EXPECT_NEAR(-20.5, site->GetOrigin().GetLLA().longitude, 1e-12);
            EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(TextPath()))) << "copied into the field";
        }
        // Importing a text does not by itself write a site file. If one were written, the next
        // case would open it instead of searching for a text.
        EXPECT_FALSE(QFileInfo::exists(SiteFile()));
    }
}

TEST_F(LevellingSiteTest, LatitudeLongitudeTextMatchesGeoConvert)
{
    if (!testtools::HaveTool("GeoConvert"))
        GTEST_SKIP() << "GeoConvert (geographiclib-tools) not installed";
    // Besides ordinary values these cover zero, a small negative latitude, and values such as
    // 179.99999999 whose seconds round up to 60 and must carry into the minutes and degrees.
    const LLAPoint cases[] = {
        {-33.5, 151.25, 0}, {45.123456789, -93.987654321, 0}, {0.0, 0.0, 0}, {-0.0001, 179.99999999, 0},
        {89.9999999999, -179.5, 0}, {-34.20000001, 146.099999999, 0}, {12.3458333333, -1.0000001, 0},
    };
    // The raw string needs its own delimiter because the pattern contains a closing bracket
    // followed by a quote, which would otherwise end it.
    const QRegularExpression dms(QStringLiteral(R"re((\d+)d(\d+)'([\d.]+)"([NSEW]))re"));
    // GeoConvert's degrees, minutes, seconds and hemisphere of each coordinate.
    const auto geoConvert = [&dms](const LLAPoint& c, int precision) {
        char command[128];
        std::snprintf(command, sizeof command, "echo '%.12f %.12f' | GeoConvert -d -p %d", c.latitude, c.longitude,
                      precision);
        const QString out = QString::fromStdString(testtools::RunCommand(command));
        std::vector<std::pair<std::string, double>> values;
        for (QRegularExpressionMatchIterator it = dms.globalMatch(out); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int degrees = m.captured(1).toInt();
            const int minutes = m.captured(2).toInt();
            const double seconds = m.captured(3).toDouble();
            const QString hemisphere = m.captured(4);
            char text[48];
            std::snprintf(text, sizeof text, "%s%d:%02d:%.3f", hemisphere.toLatin1().constData(), degrees, minutes,
                          seconds);
            const double sign = hemisphere == "S" || hemisphere == "W" ? -1.0 : 1.0;
            values.emplace_back(text, sign * (degrees + minutes / 60.0 + seconds / 3600.0));
        }
        return values;
    };
    for (const LLAPoint& c : cases) {
        CPosition p;
        p.SetLLA(c, false);
        const std::string ours = FormatDMS(p);
        const std::size_t slash = ours.find(" / ");
        ASSERT_NE(std::string::npos, slash) << ours;
        // The separator is three characters long; the two halves go to the parser without it.
        const CPosition back = ParseDMS(ours.substr(0, slash), ours.substr(slash + 3));
        // Three decimals of a second: GeoConvert's text at that precision.
        const auto text = geoConvert(c, 2);
        ASSERT_EQ(2u, text.size());
        EXPECT_EQ(text[0].first + " / " + text[1].first, ours) << c.latitude << " " << c.longitude;
        // At its finer precision it agrees within the printed thousandth.
        const auto fine = geoConvert(c, 3);
        ASSERT_EQ(2u, fine.size());
        // Three printed decimals are off by up to 0.0005 of a second. The small margin on top
        // gives 0.0006, about 2 cm on the ground, converted to degrees by the division.
        const double tolerance = 0.0006 / 3600.0;
        EXPECT_NEAR(fine[0].second, back.GetLLA().latitude, tolerance);
        EXPECT_NEAR(fine[1].second, back.GetLLA().longitude, tolerance);
        EXPECT_NEAR(c.latitude, back.GetLLA().latitude, tolerance);
        EXPECT_NEAR(c.longitude, back.GetLLA().longitude, tolerance);
    }
    CPosition p;
    p.SetLLA(-33.5, 151.25, 0, false);
    EXPECT_EQ("S33:30:0.000 / E151:15:0.000", FormatDMS(p));
    const CPosition back = ParseDMS("S33:30:0.000", "E151:15:0.000");
    EXPECT_DOUBLE_EQ(-33.5, back.GetLLA().latitude);
    EXPECT_DOUBLE_EQ(151.25, back.GetLLA().longitude);
}

// The map drawing reads the survey while the GUI thread records into it.
TEST_F(LevellingSiteTest, DrawingSnapshotIsWholeWhileTheSurveyChanges)
{
    CGradeonSystem site;
    site.SetOrigin(At(0, 0, 0));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    // Plays the drawing thread. It captures the site and both atomics by reference, so it must be
    // joined before any of them goes out of scope.
    std::thread drawer([&] {
        while (!done.load()) {
            // The shared pointer keeps this copy alive while the main thread changes the survey
            // and newer copies are made.
            const std::shared_ptr<const SSurveySnapshot> snapshot = site.GetSurveySnapshot();
            // Every benchmark index points at a benchmark of the same copy.
            for (int index : snapshot->m_benchmarks) {
                // With at() an index past the end of the copy raises an exception instead of
                // reading stray memory.
                const auto& p = snapshot->m_points.at(static_cast<std::size_t>(index));
                if (p.kind != eBENCHMARK && p.kind != eMASTER_BENCHMARK)
                    ADD_FAILURE() << "index " << index << " is no benchmark";
            }
            // Read here as well, so that the transform is also fetched while the other thread is
            // at work.
            site.GetTransform();
            reads.fetch_add(1);
        }
    });
    // Mixes every kind of change. The boundary path runs straight for seven fixes and then drops
    // back 18 m, so thinning both moves and adds points. Each deletion shifts the indexes behind
    // it, which would expose benchmark indexes that belong to another copy. By the first deletion,
    // at 499, five benchmarks have been added, so number 1 exists.
    for (int i = 0; i < 2000; ++i) {
        if (i % 100 == 0)
            site.AddSurveyPoint(At(i, 0, 0));
        else
            site.RecordBoundaryPoint(At(i, (i % 7) * 3.0, 0));
        if (i % 500 == 499)
            site.DeleteSurveyPoint(site.GetBenchmark(1));
    }
    // The recording loop may finish before the drawer has really started. Waiting for ten reads
    // makes sure that some took place.
    while (reads.load() < 10)
        std::this_thread::yield();
    done.store(true);
    drawer.join();
    const std::shared_ptr<const SSurveySnapshot> last = site.GetSurveySnapshot();
    EXPECT_EQ(static_cast<std::size_t>(site.GetSurveyMesh().GetNumPoints()), last->m_points.size());
    EXPECT_EQ(static_cast<std::size_t>(site.GetNumBenchmarks()), last->m_benchmarks.size());
    // Unchanged: the same copy again, no new one per frame.
    EXPECT_EQ(last.get(), site.GetSurveySnapshot().get());
}

} // namespace
