// Proximity warnings of the track logging thread: the nearest point feature
// (distance and bearing checked against GeodSolve when installed), the
// warning and alarm boxes as the vehicle comes and goes, ties, the area
// state machine with its entered and left boxes, and the remote output
// driven by areas while the master signal pin is on.

#include "FeatureTestSupport.h"

#include <QRegularExpression>

#include <cmath>

using namespace FeatureTest;

namespace {

const int kRockId = 3001;  // alarm 2 m, warning 4 m
const int kWellId = 3002;  // alarm 5 m, warning 20 m
const int kPostId = 3003;  // no radii
const int kEnterId = 2001; // warns on entering
const int kLeaveId = 2002; // warns on leaving
const int kOutputId = 2003; // no warning, drives the remote output
const int kPlainId = 2004; // neither

// The nearest-point search runs on every eleventh fix.
const int kCheckEvery = 11;

class ProximityTest : public FeatureFixture
{
protected:
    void SetUp() override
    {
        FeatureFixture::SetUp();
        StartField();
    }

    void AddPoint(int id, double east, double north)
    {
        CPointFeature* point = new CPointFeature();
        point->SetId(id);
        point->AddPoint(Local(east, north));
        m_field->GetPointFeatureSet()->AddFeature(point);
    }
    // A closed square area with its extent set, as a loaded area has it.
    void AddSquare(int id, double west, double south, double side)
    {
        CAreaFeature* area = new CAreaFeature();
        area->SetId(id);
        const double corners[][2] = {{west, south}, {west + side, south}, {west + side, south + side},
                                     {west, south + side}, {west, south}};
        for (const auto& c : corners)
            area->AddPoint(Local(c[0], c[1]));
        area->UpdateExtent();
        m_field->GetAreaFeatureSet()->AddFeature(area);
    }
    int AreaState(int i)
    {
        std::lock_guard<std::recursive_mutex> lock(CFeatureSet::FeatureMutex());
        return static_cast<CAreaFeature*>(m_field->GetAreaFeatureSet()->GetFeature(i))->GetProximityState();
    }

    // Fixes until the next nearest-point search has run at (east, north).
    void CheckAt(double east, double north)
    {
        for (int i = 0; i < kCheckEvery; ++i)
            Fix(east, north);
    }
    SNearestPointFeature Nearest()
    {
        SNearestPointFeature nearest;
        m_thread->GetNearestPointFeature(nearest);
        return nearest;
    }
};

} // namespace

TEST_F(ProximityTest, WarningAndAlarmComeOnceEachAsTheStateRises)
{
    AddPoint(kWellId, 0.0, 0.0);
    struct Step
    {
        double north; // the vehicle's distance, due north of the point
        const char* box; // the box the check at this distance shows, or null
        int state;
    };
    const Step steps[] = {
        {30.0, nullptr, 0},
        {20.5, nullptr, 0},
        {20.0, "Warning: Well nearby!", 1},
        {12.0, nullptr, 1},
        {5.0, "Alarm: Too close to Well", 2},
        {1.0, nullptr, 2},
        {10.0, "Warning: Well nearby!", 1}, // backing off
        {15.0, nullptr, 1},
        {25.0, nullptr, 0}, // driving away shows nothing
        {60.0, nullptr, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.north);
        m_published.clear();
        CheckAt(0.0, step.north);
        const std::vector<QString> boxes = BoxTexts(CTrackLoggingThread::eBoxProximity);
        if (step.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], step.box);
            for (const SThreadedMessagePtr& m : m_published) {
                const auto* box = static_cast<const SMessageBoxDataMessage*>(m.get());
                if (m->m_Type == kMessageBoxMessage && box->m_pRequest) {
                    EXPECT_EQ(box->m_pRequest->m_IconKind, step.state == 2 ? 3 : 2);
                }
            }
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        const SNearestPointFeature nearest = Nearest();
        EXPECT_EQ(nearest.m_State, step.state);
        EXPECT_EQ(nearest.m_Name, "Well");
        EXPECT_NEAR(nearest.m_Distance, step.north, 1e-6);
    }
}

TEST_F(ProximityTest, DistanceAndBearingAgreeWithTheGeodesic)
{
    if (!TrackTest::HaveTool("GeodSolve"))
        GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
    struct Case
    {
        double pointEast, pointNorth, vehicleEast, vehicleNorth;
    };
    const Case cases[] = {
        {0.0, 0.0, 3.0, 4.0},
        {-120.0, 35.0, 40.0, -60.0},
        {250.0, 250.0, 0.0, 0.0},
        {10.0, -0.5, -7.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointEast);
        m_field->GetPointFeatureSet()->DeleteAll();
        AddPoint(kPostId, c.pointEast, c.pointNorth);
        CheckAt(c.vehicleEast, c.vehicleNorth);
        const SNearestPointFeature nearest = Nearest();
        const LLAPoint from = Local(c.vehicleEast, c.vehicleNorth).GetLLA();
        const LLAPoint to = Local(c.pointEast, c.pointNorth).GetLLA();
        QString out;
        ASSERT_TRUE(RunTool("GeodSolve", {"-i", "-p", "9", "--input-string",
                                             QString::asprintf("%.12f %.12f %.12f %.12f", from.latitude,
                                                               from.longitude, to.latitude, to.longitude)},
                               out));
        const QStringList fields = out.trimmed().split(QRegularExpression("\\s+"));
        ASSERT_EQ(fields.size(), 3) << out.toStdString();
        const double azimuth = fields[0].toDouble();
        const double distance = fields[2].toDouble();
        // The plane touches the ellipsoid at the origin's height: its metres
        // are longer than the ellipsoid's by that height over the earth's
        // radius (6 ppm at 40 m); curvature adds well under 1 ppm here.
        const double scale = 1.0 + kOrigin.altitude / 6371000.0;
        EXPECT_NEAR(nearest.m_Distance, distance * scale, distance * 1e-6);
        const double bearing = std::fmod(azimuth + 360.0, 360.0);
        EXPECT_NEAR(nearest.m_Bearing, bearing, 0.01);
        EXPECT_EQ(nearest.m_State, 0) << "an entry without radii never warns";
    }
}

TEST_F(ProximityTest, OfTwoAtTheSameDistanceTheEarlierInTheSetIsReported)
{
    struct Case
    {
        int first;
        int second;
        const char* name;
    };
    const Case cases[] = {{kRockId, kWellId, "Rock"}, {kWellId, kRockId, "Well"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_field->GetPointFeatureSet()->DeleteAll();
        AddPoint(c.first, 30.0, 0.0);
        AddPoint(c.second, -30.0, 0.0);
        AddPoint(kPostId, 0.0, 30.5); // a little further
        CheckAt(0.0, 0.0);
        EXPECT_EQ(Nearest().m_Name, c.name);
        EXPECT_NEAR(Nearest().m_Distance, 30.0, 1e-9);
    }
}

TEST_F(ProximityTest, DistancesBelowOneCentimetreReadZero)
{
    struct Case
    {
        double offset;
        double reported;
    };
    const Case cases[] = {{0.005, 0.0}, {0.0099, 0.0}, {0.02, 0.02}, {1.5, 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        m_field->GetPointFeatureSet()->DeleteAll();
        AddPoint(kPostId, 100.0 + c.offset, 50.0);
        CheckAt(100.0, 50.0);
        EXPECT_NEAR(Nearest().m_Distance, c.reported, 1e-9);
        EXPECT_NEAR(Nearest().m_Bearing, 90.0, 1e-6) << "due east, however close";
    }
}

TEST_F(ProximityTest, NoPointFeatureReadsNotAvailable)
{
    CheckAt(0.0, 0.0);
    SNearestPointFeature nearest;
    EXPECT_FALSE(m_thread->GetNearestPointFeature(nearest));
    EXPECT_EQ(nearest.m_Name, "n/a");
    EXPECT_EQ(nearest.m_Distance, kFPLNullDouble);
    EXPECT_EQ(nearest.m_State, 0);
}

TEST_F(ProximityTest, AreasWarnOnEnteringOrLeavingAsTheirEntrySays)
{
    struct Case
    {
        int id;
        const char* entered;
        const char* left;
    };
    const Case cases[] = {
        {kEnterId, "Warning: entered area feature Pond!", nullptr},
        {kLeaveId, nullptr, "Warning: left area feature Wet Patch!"},
        {kPlainId, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_field->GetAreaFeatureSet()->DeleteAll();
        AddSquare(c.id, 0.0, 0.0, 20.0);
        Fix(-10.0, 10.0);
        const int firstState = AreaState(0);
        m_published.clear();
        // In across the west side, through, out across the east side.
        std::vector<QString> enteredBoxes;
        for (int i = -9; i <= 30; ++i) {
            Fix(i, 10.0);
            if (i == 5)
                enteredBoxes = BoxTexts(CTrackLoggingThread::eBoxArea);
        }
        const std::vector<QString> all = BoxTexts(CTrackLoggingThread::eBoxArea);
        if (c.id == kPlainId) {
            EXPECT_TRUE(all.empty());
            EXPECT_EQ(AreaState(0), CAreaFeature::eUnknown) << "an area without a mode keeps its state";
            continue;
        }
        EXPECT_EQ(firstState, CAreaFeature::eOutside);
        ASSERT_EQ(all.size(), 1u);
        if (c.entered) {
            ASSERT_EQ(enteredBoxes.size(), 1u);
            EXPECT_EQ(enteredBoxes[0], c.entered);
        } else {
            EXPECT_TRUE(enteredBoxes.empty()) << "entering an area of mode 2 shows nothing";
            EXPECT_EQ(all[0], c.left);
        }
        EXPECT_EQ(AreaState(0), CAreaFeature::eOutside);
    }
}

TEST_F(ProximityTest, AnAreaTheVehicleStartsInBecomesInsideWithoutABox)
{
    AddSquare(kEnterId, 0.0, 0.0, 20.0);
    AddSquare(kLeaveId, 100.0, 0.0, 20.0);
    Fix(10.0, 10.0);
    EXPECT_EQ(AreaState(0), CAreaFeature::eInside);
    EXPECT_EQ(AreaState(1), CAreaFeature::eOutside);
    EXPECT_TRUE(BoxTexts(CTrackLoggingThread::eBoxArea).empty());
    // The states run on through their transient values.
    const struct
    {
        double east;
        int first;
        int second;
    } drive[] = {
        {30.0, CAreaFeature::eJustLeft, CAreaFeature::eOutside},
        {40.0, CAreaFeature::eOutside, CAreaFeature::eOutside},
        {10.0, CAreaFeature::eJustEntered, CAreaFeature::eOutside},
        {11.0, CAreaFeature::eInside, CAreaFeature::eOutside},
        {110.0, CAreaFeature::eJustLeft, CAreaFeature::eJustEntered},
        {111.0, CAreaFeature::eOutside, CAreaFeature::eInside},
    };
    for (const auto& step : drive) {
        SCOPED_TRACE(step.east);
        Fix(step.east, 10.0);
        EXPECT_EQ(AreaState(0), step.first);
        EXPECT_EQ(AreaState(1), step.second);
    }
    EXPECT_EQ(BoxTexts(CTrackLoggingThread::eBoxArea).size(), 1u) << "entered once; the other not yet left";
}

TEST_F(ProximityTest, WithTheMasterPinOnAreasWithTheOutputFlagDriveThePin)
{
    g_pPreferences->m_masterSignalPin.Set(true);
    AddSquare(kOutputId, 0.0, 0.0, 20.0);
    AddSquare(kPlainId, 50.0, 0.0, 20.0);
    struct Step
    {
        double east;
        bool high;
    };
    const Step steps[] = {{-5.0, false}, {5.0, true}, {15.0, true}, {30.0, false}, {60.0, false}, {10.0, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.east);
        Fix(step.east, 10.0);
        EXPECT_EQ(KestroHost::IsOut0High(), step.high);
    }
    // Mode 0: the areas drive the pin but keep their state.
    EXPECT_EQ(AreaState(0), CAreaFeature::eUnknown);
    EXPECT_EQ(AreaState(1), CAreaFeature::eUnknown);
    EXPECT_TRUE(BoxTexts(CTrackLoggingThread::eBoxArea).empty());
    // The pin off (the plugin deactivated) while inside: the output the
    // areas held on goes off at the next check, not at the field's close;
    // from then on the areas are no longer consulted for it.
    ASSERT_TRUE(KestroHost::IsOut0High());
    g_pPreferences->m_masterSignalPin.Set(false);
    Fix(12.0, 10.0);
    EXPECT_FALSE(KestroHost::IsOut0High());
    const int writes = KestroHost::GetOut0WriteCount();
    Fix(-5.0, 10.0);
    Fix(5.0, 10.0);
    EXPECT_EQ(KestroHost::GetOut0WriteCount(), writes);
    EXPECT_FALSE(KestroHost::IsOut0High());
}

TEST_F(ProximityTest, APointRecordedOnTheSpotFromTheMapButtonsKeepsTheNextCheckQuiet)
{
    struct Case
    {
        int kind;        // the requesting button's kind
        bool alarmBox;   // at the spot, right after recording
    };
    const Case cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        m_thread.reset();
        m_published.clear();
        m_field->GetPointFeatureSet()->DeleteAll();
        StartField();
        m_thread->HandleMessage(Request(SCreateFeatureMessage::ePoint, kRockId, c.kind));
        Fix(50.0, 50.0);
        Fix(50.0, 50.0); // recorded here
        CheckAt(50.0, 50.0);
        CheckAt(50.0, 50.0);
        const std::vector<QString> boxes = BoxTexts(CTrackLoggingThread::eBoxProximity);
        EXPECT_EQ(boxes.size(), c.alarmBox ? 1u : 0u);
        EXPECT_EQ(Nearest().m_State, 2);
        // The quiet check is used up: moving to the warning radius warns.
        CheckAt(50.0, 53.0);
        const std::vector<QString> after = BoxTexts(CTrackLoggingThread::eBoxProximity);
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.back(), "Warning: Rock nearby!");
    }
}
