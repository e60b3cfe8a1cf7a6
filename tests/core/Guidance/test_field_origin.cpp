// The field's origin and the guidance plane: a field's origin file becomes
// the plane's origin when the field opens, a two-dimensional origin takes
// the height of the first good fix, a field without an origin gets the
// plane's from its first good fix once it is defined, and the steering side
// is told where the origin is (checked against GeodSolve).

#include "GuidanceTestSupport.h"

#include "core/Field/Field.h"
#include "core/Field/Files/CardReady.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Guidance/SwathRecords.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSConfigurationInfo.h"
#include "core/System.h"
#include "../../libs/fpl/ToolRunner.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace GuidanceTest;

namespace {

// With five decimals these read "-97.12345E36.50000N", so both survive the trip through an origin
// file's name unrounded. A value with more decimals would fail the 1e-9 comparisons below.
const double kLatitude = 36.5;
const double kLongitude = -97.12345;

// The tests call Handle on the guidance thread object directly and read what it publishes from
// m_sink. The field reaches the guidance side only through the installed services, so a test opens
// m_field first and then plays the field states.
class FieldOriginTest : public ::testing::Test
{
protected:
    // The order matters: the system has to exist before g_pPreferences is used, and the services
    // are installed before the guidance thread is built.
    void SetUp() override
    {
        CSystem::create();
        FieldFiles::SetCardReadyQuery([] { return true; });
        g_pPreferences->m_steerline.Set(false);
        SGuidanceServices services;
        services.gpsReceiverCount = [] { return 1; };
        // Hands out the address of the fixture's own field, so the services must be uninstalled
        // before the fixture goes away.
        services.field = [this] { return &m_field; };
        GuidanceServices::Install(services);
        m_folder = m_root.path("/field");
        std::filesystem::create_directories(m_folder);
        m_thread = std::make_unique<CGuidanceThread>(&m_manager, 10);
        m_thread->SetPublisher([this](const SThreadedMessagePtr& m) { m_sink(m); });
        // Fixes of raw quality 1 are good under "Auto".
        SGPSConfigurationInfo info;
        // Under type 1 a raw quality of 1 counts as level 3. Under type 0 or 2 the same fix would
        // only reach level 1.
        info.m_SelectedCorrectionType = 1;
        m_thread->Handle(std::make_shared<SGPSConfigurationInfoMessage>(eGPSReceiverReport, info));
    }
    void TearDown() override
    {
        // The thread goes first because it holds a pointer to m_manager and a publisher that
        // captures this fixture. The services, which capture it too, follow, and the system goes
        // last.
        m_thread.reset();
        GuidanceServices::Uninstall();
        FieldFiles::SetCardReadyQuery(nullptr);
        CSystem::destroy();
    }

    // The file stays empty, because the origin is carried entirely by its name.
    void WriteOriginFile(const std::string& name) { std::ofstream(m_folder + "/" + name).close(); }

    // A directory iterator gives no fixed order, so a caller should check the number of names
    // before relying on an index.
    std::vector<std::string> OriginFiles()
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_folder))
            if (e.path().extension() == ".pos")
                names.push_back(e.path().filename().string());
        return names;
    }

    // A geodetic fix (the plane's origin may not be set yet).
    SThreadedMessagePtr GeodeticFix(double latitude, double longitude, double altitude, int raw = 1)
    {
        SGPSData fix;
        fix.m_Position.SetLLA(latitude, longitude, altitude, false);
        fix.m_NMEAQuality = raw;
        fix.m_NumSatellites = 8;
        fix.m_Speed = 6.0;
        fix.m_Heading = 0.0;
        fix.m_DataSource = 1;
        // The step is added before the value is used: the first fix is stamped 40001.0 and each
        // later one is a second newer, so times never repeat within a test.
        fix.m_Time = (m_seconds += 1.0);
        return Fix(fix);
    }

    LoggedTempRoot m_root{14};
    CStepClock m_clock;
    CSink m_sink;
    CGuidanceManager m_manager;
    CField m_field;
    std::string m_folder;
    double m_seconds = 40000.0;
    // Declared last, so even without the reset in TearDown it would be destroyed before the
    // manager, sink and field it works with.
    std::unique_ptr<CGuidanceThread> m_thread;
};

TEST_F(FieldOriginTest, OriginFileNamesFollowTheLongitudeLatitudeHeightForm)
{
    // The height is cut, not rounded: 312.7 gives 312H. Heights of 0.4 and -3.0 leave the H part
    // out. West and south keep the letters E and N and show as a minus sign.
    struct Row {
        double lat, lon, height;
        const char* name;
    } rows[] = {
        {36.5, -97.12345, 312.7, "-97.12345E36.50000N312H.pos"},
        {36.5, -97.12345, 0.4, "-97.12345E36.50000N.pos"},
        {-33.9, 18.4, -3.0, "18.40000E-33.90000N.pos"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CPosition p;
        p.SetLLA(r.lat, r.lon, r.height, false);
        EXPECT_EQ(CField::OriginFileName(p).toStdString(), r.name);
        CPosition back;
        ASSERT_TRUE(CField::ParseOriginFileName(r.name, back));
        EXPECT_NEAR(back.GetLLA().latitude, r.lat, 1e-9);
        EXPECT_NEAR(back.GetLLA().longitude, r.lon, 1e-9);
        // Reading the name back can only return what it holds: 312 for 312.7, and 0 for both 0.4
        // and -3.0.
        EXPECT_NEAR(back.GetLLA().altitude, r.height >= 1.0 ? std::trunc(r.height) : 0.0, 1e-9);
    }
    CPosition none;
    // The ending and the E are present, but there are no numbers around them, so the parser has to
    // report failure.
    EXPECT_FALSE(CField::ParseOriginFileName("garbageE.pos", none));
}

TEST_F(FieldOriginTest, ATwoDimensionalOriginTakesTheHeightOfTheFirstGoodFix)
{
    CPosition flat;
    // A height of 0.4 m is below one metre, so the name gets no H part. That is what makes this
    // origin two-dimensional.
    flat.SetLLA(kLatitude, kLongitude, 0.4, false);
    WriteOriginFile(CField::OriginFileName(flat).toStdString());
    ASSERT_TRUE(m_field.Open(QString::fromStdString(m_folder)));
    ASSERT_TRUE(FPL_ltp_origin_is_set()) << "opening the field restores the plane's origin";
    m_thread->Handle(State(eNoField));
    m_thread->Handle(State(eCreatingField));
    m_thread->Handle(State(eFieldDefined));

    // A good fix 20 m north of the origin at 230 m.
    m_thread->Handle(GeodeticFix(kLatitude + 20.0 / 111000.0, kLongitude, 230.0));
    const std::vector<std::string> files = OriginFiles();
    // Exactly one file means the name without a height was replaced, not joined by a second one.
    ASSERT_EQ(files.size(), 1u);
    // The fix lies at about 36.50018 degrees, which would show in the five decimals. Finding
    // 36.50000 therefore proves that only the height was taken from it.
    EXPECT_EQ(files[0], "-97.12345E36.50000N230H.pos");
    CPosition origin;
    ASSERT_TRUE(m_field.GetFieldOrigin(origin));
    EXPECT_NEAR(origin.GetLLA().altitude, 230.0, 1e-6);
    EXPECT_NEAR(origin.GetLLA().latitude, kLatitude, 1e-9) << "the origin stays where it was";

    // Only the first good fix upgrades: a second field set-up with a good fix
    // already seen logs the updated origin.
    m_thread->Handle(State(eClosingField));
    m_thread->Handle(State(eNoField));
    m_thread->Handle(State(eCreatingField));
    EXPECT_NE(m_root.logText().find("Restored Field Origin"), std::string::npos);
}

TEST_F(FieldOriginTest, WithoutAnOriginTheFirstGoodFixAfterTheFieldIsDefinedFoundsThePlane)
{
    // The folder holds no .pos file at this point, so opening the field has no origin to restore.
    ASSERT_TRUE(m_field.Open(QString::fromStdString(m_folder)));
    EXPECT_FALSE(FPL_ltp_origin_is_set());
    m_thread->Handle(State(eNoField));
    m_thread->Handle(State(eCreatingField));
    EXPECT_TRUE(m_sink.Of(kSteeringCommandMessage, eSbyS_NewSwath).empty()) << "no origin records without an origin";
    m_thread->Handle(State(eFieldDefined));
    // Differs from the fix after it only in its raw quality of 0, so the quality alone decides
    // that no origin is set.
    m_thread->Handle(GeodeticFix(kLatitude + 0.001, kLongitude + 0.002, 305.0, 0));
    EXPECT_FALSE(FPL_ltp_origin_is_set()) << "a fix without a position quality does not either";
    m_thread->Handle(GeodeticFix(kLatitude + 0.001, kLongitude + 0.002, 305.0));
    ASSERT_TRUE(FPL_ltp_origin_is_set());
    CPosition here;
    // The same coordinates as the accepted fix. All three local values being zero shows that its
    // height of 305 m went into the origin along with latitude and longitude.
    here.SetLLA(kLatitude + 0.001, kLongitude + 0.002, 305.0, true);
    const ENUPoint local = here.GetENU();
    EXPECT_NEAR(local.east, 0.0, 1e-6);
    EXPECT_NEAR(local.north, 0.0, 1e-6);
    EXPECT_NEAR(local.up, 0.0, 1e-6);
}

TEST_F(FieldOriginTest, TheSteeringSideIsToldTheOriginByATwoPointLineAtFiveHundredMetres)
{
    CPosition origin;
    origin.SetLLA(kLatitude, kLongitude, 312.0, false);
    WriteOriginFile(CField::OriginFileName(origin).toStdString());
    ASSERT_TRUE(m_field.Open(QString::fromStdString(m_folder)));
    m_thread->Handle(State(eNoField));
    m_thread->Handle(State(eCreatingField));
    m_thread->Handle(State(eFieldDefined));
    // Once at the field set-up and again when the field is defined.
    const auto headers = m_sink.Of(kSteeringCommandMessage, eSbyS_NewSwath);
    const auto sections = m_sink.Of(kSteeringCommandMessage, eSbyS_SwathSection);
    ASSERT_EQ(headers.size(), 2u);
    ASSERT_EQ(sections.size(), 2u);
    // The cast is unchecked and relies on the sink having filtered by message type and subtype.
    // The references point into messages kept alive by the two vectors, so those must outlive h
    // and s.
    const SSwathBySwathInit& h = *std::static_pointer_cast<SSbySDataMessage>(headers[0])->m_pNewSwath;
    const SSwathSectionDefinition& s = *std::static_pointer_cast<SSbySDataMessage>(sections[0])->m_pSection;
    EXPECT_EQ(h.swathNumber, -1013);
    EXPECT_EQ(h.pointCount, 2);
    EXPECT_EQ(h.shape, 2);
    EXPECT_EQ(s.swathNumber, -1013);
    EXPECT_EQ(s.pointCount, 2);
    EXPECT_EQ(s.sectionCount, 2);
    EXPECT_EQ(s.startIndex, 0);
    EXPECT_NEAR(h.firstPoint.latitude, kLatitude, 1e-9);
    EXPECT_NEAR(h.firstPoint.longitude, kLongitude, 1e-9);
    EXPECT_NEAR(h.firstPoint.altitude, 312.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.points[0].latitude, h.firstPoint.latitude);
    EXPECT_DOUBLE_EQ(s.points[1].longitude, h.lastPoint.longitude);

    // Skipping ends the test here, but the checks above have already run, so only the comparison
    // of the far end is lost.
    if (!fpltest::ToolAvailable("GeodSolve"))
        GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
    std::string out;
    std::ostringstream azimuth;
    azimuth.precision(15);
    // The expected bearing is 0.123 radians, and GeodSolve wants degrees: 0.123 * 180 / pi is
    // about 7.04738.
    azimuth << 0.123 * 180.0 / kFPLPi;
    // With -L the start point and azimuth are fixed, so the input holds just the distance of 500
    // m. The answer begins with the latitude and longitude of the end point, which are the two
    // values read below.
    ASSERT_TRUE(fpltest::RunTool({"GeodSolve", "-L", "36.5", "-97.12345", azimuth.str(), "-p", "9", "--input-string",
                                  "500"},
                                 &out));
    std::istringstream values(out);
    double lat2 = 0, lon2 = 0;
    ASSERT_TRUE(values >> lat2 >> lon2) << out;
    // 1e-8 degrees is about a millimetre.
    EXPECT_NEAR(h.lastPoint.latitude, lat2, 1e-8);
    EXPECT_NEAR(h.lastPoint.longitude, lon2, 1e-8);
}

} // namespace
