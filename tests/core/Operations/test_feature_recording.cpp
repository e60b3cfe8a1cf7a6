// Feature recording by the track logging thread: point requests with and
// without averaging (countdown, aborts, a second press, a request withdrawn
// at once), line and area recording with the reduction of their newest
// points, the border line, the "new line feature" warning, and the files
// the sets write (read back through shpdump when installed). The requests
// reach the thread as the operator commands the mapping plugin posts; one
// test runs the thread on the bus.

#include "FeatureTestSupport.h"

#include "../Field/Files/ShapeTestSupport.h"
#include "TestTime.h"
#include "libs/fpl/base/FPLLock.h"

#include <QThread>

#include <atomic>
#include <cmath>
#include <thread>

using namespace FeatureTest;

namespace {

const int kAveragedId = 3002;
const int kSingleId = 3001;
const int kUserLineId = 1001;
const int kAreaId = 2004;

class FeatureRecordingTest : public FeatureFixture
{
protected:
    CPointFeatureSet* PointSet() { return m_field->GetPointFeatureSet(); }
    CLineFeatureSet* LineSet() { return m_field->GetLineFeatureSet(); }
    CAreaFeatureSet* AreaSet() { return m_field->GetAreaFeatureSet(); }

    void Command(int command, int featureId, int kind = 0)
    {
        m_thread->HandleMessage(Request(command, featureId, kind));
    }
    void Plain(int command) { m_thread->HandleMessage(TrackTest::Command(command)); }

    // Standing fixes at one place, n of them.
    void Stand(int n, double east = 5.0, double north = 7.0)
    {
        for (int i = 0; i < n; ++i)
            Fix(east, north);
    }

    // A feature group gone from the card: the next field start loads none.
    void RemoveFeatureFiles(const char* base)
    {
        for (const char* extension : {".shp", ".shx", ".dbf"})
            QFile::remove(FieldFile((std::string(base) + extension).c_str()));
    }

    // The shapes of one feature file, or none when shpdump is missing.
    bool ReadShapes(const char* file, std::vector<Shape>& shapes)
    {
        if (!TrackTest::HaveTool("shpdump"))
            return false;
        EXPECT_TRUE(ShpDump(FieldFile(file), shapes)) << file;
        return true;
    }
};

} // namespace

TEST_F(FeatureRecordingTest, ASinglePointTakesTheFirstFixAndIsRecordedOnTheSecondWithoutABox)
{
    StartField();
    Command(SCreateFeatureMessage::ePoint, kSingleId);
    Fix(12.0, -4.0);
    EXPECT_EQ(CountOf(PointSet()), 0) << "one sample taken, nothing recorded yet";
    Fix(13.0, -4.5); // a single point is never checked for movement
    ASSERT_EQ(CountOf(PointSet()), 1);
    const std::vector<CPosition> points = PointsOf(PointSet(), 0);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].GetENU().east, 12.0, 1e-9);
    EXPECT_NEAR(points[0].GetENU().north, -4.0, 1e-9);
    EXPECT_TRUE(BoxTexts(CTrackLoggingThread::eBoxAveraging).empty());
    EXPECT_TRUE(BoxTexts(CTrackLoggingThread::eBoxAveragingDone).empty());
    // The mapping plugin's button (kind 0) of a single point gets no event.
    EXPECT_EQ(Events(CTrackLoggingThread::eEventPointFinished), 0);
    EXPECT_EQ(Events(CTrackLoggingThread::eEventPointButtonRelease), 0);

    std::vector<Shape> shapes;
    if (!ReadShapes("PointFeature.shp", shapes))
        return;
    ASSERT_EQ(shapes.size(), 1u);
    const LLAPoint lla = points[0].GetLLA();
    EXPECT_NEAR(shapes[0][0][0][0], lla.longitude, 1e-9);
    EXPECT_NEAR(shapes[0][0][0][1], lla.latitude, 1e-9);
}

TEST_F(FeatureRecordingTest, APointOfAnotherKindAnnouncesItsEndAndRechecksProximity)
{
    StartField();
    Command(SCreateFeatureMessage::ePoint, kSingleId, 1);
    Stand(2);
    ASSERT_EQ(CountOf(PointSet()), 1);
    EXPECT_EQ(Events(CTrackLoggingThread::eEventPointFinished), 1);
    // The nearest point is checked again at once, without waiting for the
    // eleventh fix, and a kind other than the plugin's buttons' is not
    // kept quiet.
    SNearestPointFeature nearest;
    ASSERT_TRUE(m_thread->GetNearestPointFeature(nearest));
    EXPECT_EQ(nearest.m_Distance, 0.0);
    EXPECT_EQ(nearest.m_Name, "Rock");
    EXPECT_EQ(nearest.m_State, 2);
    ASSERT_EQ(BoxTexts(CTrackLoggingThread::eBoxProximity).size(), 1u);
    EXPECT_EQ(BoxTexts(CTrackLoggingThread::eBoxProximity)[0], "Alarm: Too close to Rock");
}

TEST_F(FeatureRecordingTest, AnAveragedPointCountsDownAndClosesItsCompletedBoxAfterTwentyFiveMessages)
{
    StartField();
    Command(SCreateFeatureMessage::ePoint, kAveragedId);
    ASSERT_EQ(BoxTexts(CTrackLoggingThread::eBoxAveraging).size(), 1u);
    EXPECT_EQ(BoxTexts(CTrackLoggingThread::eBoxAveraging)[0], "Do not move the vehicle - averaging started");
    Stand(150);
    EXPECT_EQ(CountOf(PointSet()), 0);
    const std::vector<QString> boxes = BoxTexts(CTrackLoggingThread::eBoxAveraging);
    ASSERT_EQ(boxes.size(), 31u);
    for (int i = 1; i <= 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes[static_cast<std::size_t>(i)],
                  QString("Do not move the vehicle - averaging positions\nAveraging Well - Count: %1\n").arg(31 - i));
    }
    Fix(5.0, 7.0); // the 151st fix records the mean
    ASSERT_EQ(CountOf(PointSet()), 1);
    EXPECT_EQ(Closes(CTrackLoggingThread::eBoxAveraging), 1);
    ASSERT_EQ(BoxTexts(CTrackLoggingThread::eBoxAveragingDone).size(), 1u);
    EXPECT_EQ(BoxTexts(CTrackLoggingThread::eBoxAveragingDone)[0], "Averaging completed");
    EXPECT_EQ(Events(CTrackLoggingThread::eEventPointButtonRelease), 1);
    Stand(24);
    EXPECT_EQ(Closes(CTrackLoggingThread::eBoxAveragingDone), 0);
    Stand(1);
    EXPECT_EQ(Closes(CTrackLoggingThread::eBoxAveragingDone), 1);
    Stand(30);
    EXPECT_EQ(Closes(CTrackLoggingThread::eBoxAveragingDone), 1);
}

TEST_F(FeatureRecordingTest, ANewRequestWhileTheCompletedBoxShowsKeepsItsBoxesToItself)
{
    StartField();
    Command(SCreateFeatureMessage::ePoint, kAveragedId);
    Stand(151);
    ASSERT_EQ(BoxTexts(CTrackLoggingThread::eBoxAveragingDone).size(), 1u);
    Stand(3);
    m_published.clear();
    Command(SCreateFeatureMessage::ePoint, kAveragedId);
    EXPECT_EQ(Closes(CTrackLoggingThread::eBoxAveragingDone), 1) << "the old box goes at once";
    Stand(40);
    EXPECT_EQ(BoxTexts(CTrackLoggingThread::eBoxAveragingDone).size(), 0u);
    EXPECT_EQ(Closes(CTrackLoggingThread::eBoxAveragingDone), 1) << "and is not closed again later";
    EXPECT_EQ(BoxTexts(CTrackLoggingThread::eBoxAveraging).size(), 9u) << "started and eight counts";
}

TEST_F(FeatureRecordingTest, MovementAndQualityDuringAveragingAbortOrCarryOn)
{
    struct Case
    {
        const char* what;
        SFeatureFix fix;
        const char* abortText; // null: averaging goes on
    };
    auto at = [](double dEast, double dUp, int code = 2, int level = 3, bool valid = true) {
        SFeatureFix f;
        f.east = 5.0 + dEast;
        f.north = 7.0;
        f.up = dUp;
        f.code = code;
        f.level = level;
        f.valid = valid;
        return f;
    };
    const Case cases[] = {
        {"4 cm sideways", at(0.04, 0.0), "Position jumped - aborted averaging"},
        {"2 cm sideways", at(0.02, 0.0), nullptr},
        {"8 cm up", at(0.0, 0.08), nullptr},
        {"12 cm up", at(0.0, 0.12), "Position jumped - aborted averaging"},
        {"RTK fix to float, level still good", at(0.0, 0.0, 6, 2), "GPS quality not good enough - aborted averaging"},
        {"level 1", at(0.0, 0.0, 2, 1), "GPS quality not good enough - aborted averaging"},
        {"no position", at(0.0, 0.0, 2, 3, false), "Invalid position - aborted averaging"},
    };
    StartField();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_published.clear();
        Command(SCreateFeatureMessage::ePoint, kAveragedId);
        Stand(10);
        Fix(c.fix);
        const std::vector<QString> boxes = BoxTexts(CTrackLoggingThread::eBoxAveraging);
        ASSERT_FALSE(boxes.empty());
        if (c.abortText) {
            EXPECT_EQ(boxes.back().toStdString(), c.abortText);
            // The request is over: the next press starts a new one.
            EXPECT_EQ(Events(CTrackLoggingThread::eEventPointButtonRelease), 1);
        } else {
            EXPECT_EQ(Events(CTrackLoggingThread::eEventPointButtonRelease), 0);
            Stand(5); // the 16th sample shows the next count
            EXPECT_EQ(BoxTexts(CTrackLoggingThread::eBoxAveraging).back().toStdString(),
                      "Do not move the vehicle - averaging positions\nAveraging Well - Count: 27\n");
            Command(SCreateFeatureMessage::ePoint, kAveragedId); // withdraw: records what it has
            Stand(1);
        }
        EXPECT_EQ(CountOf(PointSet()), c.abortText ? 0 : 1);
        m_field->GetPointFeatureSet()->DeleteAll();
    }
}

TEST_F(FeatureRecordingTest, ASinglePointOnABadFixIsNotRecorded)
{
    struct Case
    {
        const char* what;
        SFeatureFix fix;
        const char* text;
    };
    SFeatureFix invalid;
    invalid.valid = false;
    SFeatureFix poor;
    poor.level = 1;
    const Case cases[] = {
        {"no position", invalid, "Invalid position - point not recorded"},
        {"poor quality", poor, "GPS quality not good enough - point not recorded"},
    };
    StartField();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_published.clear();
        Command(SCreateFeatureMessage::ePoint, kSingleId);
        Fix(c.fix);
        ASSERT_EQ(BoxTexts(CTrackLoggingThread::eBoxAveraging).size(), 1u);
        EXPECT_EQ(BoxTexts(CTrackLoggingThread::eBoxAveraging)[0], c.text);
        Stand(3);
        EXPECT_EQ(CountOf(PointSet()), 0);
    }
}

TEST_F(FeatureRecordingTest, ASecondPressAfterFiftySamplesRecordsTheirMean)
{
    StartField();
    Command(SCreateFeatureMessage::ePoint, kAveragedId);
    double sumNorth = 0.0;
    for (int i = 0; i < 50; ++i) {
        Fix(5.0, 7.0 + 0.001 * i);
        sumNorth += 7.0 + 0.001 * i;
    }
    Command(SCreateFeatureMessage::ePoint, kAveragedId);
    EXPECT_EQ(CountOf(PointSet()), 0);
    Fix(5.0, 7.03); // judged, not counted
    ASSERT_EQ(CountOf(PointSet()), 1);
    const ENUPoint p = PointsOf(PointSet(), 0)[0].GetENU();
    EXPECT_NEAR(p.east, 5.0, 1e-9);
    EXPECT_NEAR(p.north, sumNorth / 50.0, 1e-9);
    EXPECT_EQ(BoxTexts(CTrackLoggingThread::eBoxAveragingDone).back(), "Averaging completed");
}

TEST_F(FeatureRecordingTest, APointWithdrawnBeforeItsFirstSampleRecordsNothing)
{
    struct Case
    {
        int id;
        int closes; // of the "averaging started" box
    };
    const Case cases[] = {{kSingleId, 0}, {kAveragedId, 1}};
    StartField();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_published.clear();
        Command(SCreateFeatureMessage::ePoint, c.id);
        Command(SCreateFeatureMessage::ePoint, c.id);
        Stand(3);
        EXPECT_EQ(CountOf(PointSet()), 0) << "no point at the plane's origin";
        EXPECT_EQ(Closes(CTrackLoggingThread::eBoxAveraging), c.closes);
        // The next request starts afresh.
        Command(SCreateFeatureMessage::ePoint, kSingleId);
        Stand(2, 3.0, 4.0);
        ASSERT_EQ(CountOf(PointSet()), 1);
        EXPECT_NEAR(PointsOf(PointSet(), 0)[0].GetENU().east, 3.0, 1e-9);
        m_field->GetPointFeatureSet()->DeleteAll();
    }
}

TEST_F(FeatureRecordingTest, PointsLandAtTheMappingLocationOfTheImplement)
{
    struct Case
    {
        int location;
        double east;
        double north;
    };
    // Heading 0.5 rad, application width 6 m: the ends lie 3 m across.
    const double h = 0.5;
    const Case cases[] = {
        {0, 10.0 - std::cos(h) * 3.0, 20.0 + std::sin(h) * 3.0},
        {1, 10.0, 20.0},
        {2, 10.0 + std::cos(h) * 3.0, 20.0 - std::sin(h) * 3.0},
    };
    StartField();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        g_pPreferences->m_pointFeatures.Set(c.location);
        Command(SCreateFeatureMessage::ePoint, kSingleId);
        SFeatureFix fix;
        fix.east = 10.0;
        fix.north = 20.0;
        fix.up = 1.5;
        fix.heading = h;
        Fix(fix);
        Fix(fix);
        ASSERT_EQ(CountOf(PointSet()), 1);
        const CPosition p = PointsOf(PointSet(), 0)[0];
        EXPECT_NEAR(p.GetENU().east, c.east, 1e-9);
        EXPECT_NEAR(p.GetENU().north, c.north, 1e-9);
        EXPECT_NEAR(p.GetENU().up, 1.5, 1e-9);
        {
            std::lock_guard<std::recursive_mutex> lock(CFeatureSet::FeatureMutex());
            const auto* point = static_cast<const CPointFeature*>(PointSet()->GetFeature(0));
            EXPECT_NEAR(point->GetHeight(), p.GetLLA().altitude, 1e-9);
        }
        m_field->GetPointFeatureSet()->DeleteAll();
    }
}

TEST_F(FeatureRecordingTest, ALineIsReducedEveryThirtyPointsWithTwoAnchors)
{
    StartField();
    Fix(0.0, 0.0);
    Command(SCreateFeatureMessage::eLine, kUserLineId);
    ASSERT_EQ(CountOf(LineSet()), 1);
    EXPECT_EQ(PointsOf(LineSet(), 0).size(), 1u);
    for (int i = 1; i <= 28; ++i)
        Fix(i, 0.0);
    EXPECT_EQ(PointsOf(LineSet(), 0).size(), 29u) << "29 points are never reduced";
    Fix(29.0, 0.0);
    std::vector<CPosition> points = PointsOf(LineSet(), 0);
    ASSERT_EQ(points.size(), 2u) << "the 30th point reduces the straight stretch to its ends";
    EXPECT_NEAR(points[1].GetENU().east, 29.0, 1e-9);
    // Thirty more on the same line: with both anchors the whole line is one
    // chord; without them the old end and the new start would both stay.
    for (int i = 30; i <= 59; ++i)
        Fix(i, 0.0);
    points = PointsOf(LineSet(), 0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].GetENU().east, 0.0, 1e-9);
    EXPECT_NEAR(points[1].GetENU().east, 59.0, 1e-9);
    // A corner survives every reduction; its latitude is kept with it.
    for (int i = 1; i <= 10; ++i)
        Fix(59.0, i);
    Command(SCreateFeatureMessage::eLine, kUserLineId);
    points = PointsOf(LineSet(), 0);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[1].GetENU().east, 59.0, 1e-9);
    EXPECT_NEAR(points[1].GetENU().north, 0.0, 1e-9);
    EXPECT_NEAR(points[2].GetENU().north, 10.0, 1e-9);

    std::vector<Shape> shapes;
    if (!ReadShapes("LineFeature.shp", shapes))
        return;
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_EQ(shapes[0].size(), 1u);
    ASSERT_EQ(shapes[0][0].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LLAPoint lla = Local(points[static_cast<std::size_t>(i)].GetENU().east,
                                   points[static_cast<std::size_t>(i)].GetENU().north)
                                 .GetLLA();
        EXPECT_NEAR(shapes[0][0][static_cast<std::size_t>(i)][0], lla.longitude, 1e-8);
        EXPECT_NEAR(shapes[0][0][static_cast<std::size_t>(i)][1], lla.latitude, 1e-8);
    }
}

TEST_F(FeatureRecordingTest, AreasShorterThanThreePointsAreNotWrittenLongerOnesCloseTheirRing)
{
    struct Case
    {
        const char* what;
        bool startWithFix;
        int fixesBetween;
        bool written;
    };
    const Case cases[] = {
        {"first point and one fix", true, 1, false},
        {"no first point, two fixes", false, 2, false},
        {"first point and two fixes", true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_thread.reset();
        m_published.clear();
        RemoveFeatureFiles("AreaFeature");
        StartField();
        if (c.startWithFix)
            Fix(0.0, 0.0);
        Command(SCreateFeatureMessage::eArea, kAreaId);
        const double corners[][2] = {{10.0, 0.0}, {10.0, 10.0}};
        for (int i = 0; i < c.fixesBetween; ++i)
            Fix(corners[i][0], corners[i][1]);
        Command(SCreateFeatureMessage::eArea, kAreaId);
        ASSERT_EQ(CountOf(AreaSet()), 1) << "the area stays in the set either way";
        EXPECT_EQ(QFileInfo::exists(FieldFile("AreaFeature.shp")), c.written);
        if (!c.written)
            continue;
        const std::vector<CPosition> ring = PointsOf(AreaSet(), 0);
        ASSERT_EQ(ring.size(), 4u);
        EXPECT_TRUE(ring.front().IsNear(ring.back(), 1e-9));
        {
            std::lock_guard<std::recursive_mutex> lock(CFeatureSet::FeatureMutex());
            EXPECT_TRUE(AreaSet()->GetFeature(0)->Contains(Local(8.0, 3.0)));
        }
        std::vector<Shape> shapes;
        if (ReadShapes("AreaFeature.shp", shapes)) {
            ASSERT_EQ(shapes.size(), 1u);
            ASSERT_EQ(shapes[0][0].size(), 4u);
            EXPECT_NEAR(shapes[0][0][0][0], shapes[0][0][3][0], 1e-12);
            EXPECT_NEAR(shapes[0][0][0][1], shapes[0][0][3][1], 1e-12);
        }
        m_field->GetAreaFeatureSet()->DeleteAll();
    }
}

TEST_F(FeatureRecordingTest, TheBorderLineNeedsItsDictionaryEntry)
{
    struct Case
    {
        const char* lines;
        bool recorded;
    };
    const Case cases[] = {{kLineDictionary, true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        m_thread.reset();
        WriteDictionaries(c.lines);
        RemoveFeatureFiles("LineFeature");
        StartField();
        Fix(0.0, 0.0);
        Plain(CTrackLoggingThread::eCmdBorderStart);
        for (int i = 1; i <= 5; ++i)
            Fix(0.0, 3.0 * i);
        Plain(CTrackLoggingThread::eCmdBorderStop);
        ASSERT_EQ(CountOf(LineSet()), c.recorded ? 1 : 0);
        if (!c.recorded)
            continue;
        std::lock_guard<std::recursive_mutex> lock(CFeatureSet::FeatureMutex());
        EXPECT_EQ(LineSet()->GetFeature(0)->GetId(), kBorderFeatureId);
        EXPECT_EQ(LineSet()->GetFeature(0)->GetNumPoints(), 2);
        EXPECT_TRUE(LineSet()->GetFeature(0)->IsSaved());
    }
}

TEST_F(FeatureRecordingTest, TheNewLineWarningComesOnceForALongOrReturningLineOfTheDriversOwn)
{
    struct Leg
    {
        double toEast;
        double zigzag; // north offset of every other fix
    };
    struct Case
    {
        const char* what;
        int id;
        std::vector<Leg> legs;
        bool warned;
    };
    const Case cases[] = {
        {"out 150 m and back within 60 %", kUserLineId, {{150.0, 0.0}, {80.0, 0.0}, {0.0, 0.0}}, true},
        {"the border line, same drive", kBorderFeatureId, {{150.0, 0.0}, {0.0, 0.0}}, false},
        {"out 99 m and back", kUserLineId, {{99.0, 0.0}, {0.0, 0.0}}, false},
        {"out 150 m, back only to 91 m", kUserLineId, {{150.0, 0.0}, {91.0, 0.0}}, false},
        {"more than 250 points that cannot be reduced", kUserLineId, {{130.0, 0.2}, {200.0, 0.2}}, true},
        {"250 points, never back", kUserLineId, {{124.0, 0.2}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_thread.reset();
        m_published.clear();
        StartField();
        Fix(0.0, 0.0);
        if (c.id == kBorderFeatureId)
            Plain(CTrackLoggingThread::eCmdBorderStart);
        else
            Command(SCreateFeatureMessage::eLine, c.id);
        double east = 0.0;
        int n = 0;
        for (const Leg& leg : c.legs) {
            const double step = leg.toEast > east ? 0.5 : -0.5;
            while (std::fabs(leg.toEast - east) > 1e-9) {
                east += step;
                ++n;
                Fix(east, (n % 2) ? leg.zigzag : 0.0);
            }
        }
        EXPECT_EQ(BoxTexts(CTrackLoggingThread::eBoxNewLine).size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(BoxTexts(CTrackLoggingThread::eBoxNewLine)[0],
                      "Please start a new line feature as soon as possible.");
        }
    }
}

TEST_F(FeatureRecordingTest, ALineWhoseFieldReloadedItsSetIsDroppedNotTouched)
{
    StartField();
    Fix(0.0, 0.0);
    Command(SCreateFeatureMessage::eLine, kUserLineId);
    Fix(1.0, 0.0);
    // The sets empty (a field reload) while the line is being recorded.
    m_field->GetLineFeatureSet()->DeleteAll();
    Fix(2.0, 0.0);
    Command(SCreateFeatureMessage::eLine, kUserLineId);
    EXPECT_EQ(CountOf(LineSet()), 0);
    Command(SCreateFeatureMessage::eLine, kUserLineId);
    Fix(3.0, 0.0);
    ASSERT_EQ(CountOf(LineSet()), 1);
    EXPECT_EQ(PointsOf(LineSet(), 0).size(), 2u);
}

TEST_F(FeatureRecordingTest, RequestsWithoutAnOpenFieldDoNothing)
{
    StartField();
    m_field->Close();
    FPL_ltp_set_origin(kOrigin); // positions stay good: only the field is gone
    Fix(0.0, 0.0);
    Command(SCreateFeatureMessage::ePoint, kSingleId);
    Command(SCreateFeatureMessage::eLine, kUserLineId);
    Command(SCreateFeatureMessage::eArea, kAreaId);
    Stand(3);
    EXPECT_EQ(CountOf(PointSet()), 0);
    EXPECT_EQ(CountOf(LineSet()), 0);
    EXPECT_EQ(CountOf(AreaSet()), 0);
}

namespace {

// Collects what the thread publishes on the bus (a queue of its own; the
// collector's loop never runs).
class CBusCollector : public CSubscriberThread
{
public:
    CBusCollector() : CSubscriberThread(10, 10) {}
    ~CBusCollector() override { UnSubAll(); }
    QString GetName() override { return "CBusCollector"; }
    void Drain(std::vector<SThreadedMessagePtr>& into)
    {
        SThreadedMessagePtr message;
        while (TakeMessage(message))
            into.push_back(message);
    }
};

} // namespace

TEST_F(FeatureRecordingTest, CommandsOnTheBusRecordAPointALineAnAreaAndTheBorder)
{
    CBusCollector collector;
    collector.Subscribe(kOperationEventMessage, false);
    m_thread = std::make_unique<CTrackLoggingThread>(nullptr, 10);
    m_thread->Start();
    g_Dispatcher.Publish(State(eCreatingField));
    g_Dispatcher.Publish(State(eFieldDefined));
    ASSERT_TRUE(WaitUntil([&] { return m_thread->IsActive(); }, 5000));

    auto publishFix = [](double east, double north) {
        SFeatureFix f;
        f.east = east;
        f.north = north;
        g_Dispatcher.Publish(MakeFeatureNav(f));
    };
    auto lastPoints = [&](CFeatureSet* set) {
        std::lock_guard<std::recursive_mutex> lock(CFeatureSet::FeatureMutex());
        const int n = set->GetNumFeatures();
        return n > 0 ? set->GetFeature(n - 1)->GetNumPoints() : -1;
    };
    auto saved = [&](CFeatureSet* set, int count) {
        std::lock_guard<std::recursive_mutex> lock(CFeatureSet::FeatureMutex());
        if (set->GetNumFeatures() != count)
            return false;
        for (int i = 0; i < count; ++i)
            if (!set->GetFeature(i)->IsSaved())
                return false;
        return true;
    };
    // One fix at a time: the next goes out once the task took the last.
    auto drive = [&](const std::vector<std::pair<double, double>>& path, bool area) {
        for (const auto& at : path) {
            const int lines = lastPoints(LineSet());
            const int areas = lastPoints(AreaSet());
            publishFix(at.first, at.second);
            ASSERT_TRUE(WaitUntil(
                [&] { return lastPoints(LineSet()) == lines + 1 && (!area || lastPoints(AreaSet()) == areas + 1); },
                5000));
        }
    };

    // A point of a kind that announces its end.
    g_Dispatcher.Publish(Request(SCreateFeatureMessage::ePoint, kSingleId, 1));
    publishFix(0.0, 0.0);
    publishFix(0.0, 0.0);
    std::vector<SThreadedMessagePtr> events;
    ASSERT_TRUE(WaitUntil(
        [&] {
            collector.Drain(events);
            for (const auto& m : events)
                if (m->m_SubType == CTrackLoggingThread::eEventPointFinished)
                    return true;
            return false;
        },
        5000));
    ASSERT_EQ(CountOf(PointSet()), 1);
    EXPECT_NEAR(PointsOf(PointSet(), 0)[0].GetENU().east, 0.0, 1e-9);
    // The point's end asks for a proximity check on that fix's task: once
    // it is published, no fix waits for a task (a start now gets one point).
    SNearestPointFeature nearest;
    ASSERT_TRUE(WaitUntil([&] { return m_thread->GetNearestPointFeature(nearest); }, 5000));

    // A line and an area together round three sides of a square.
    g_Dispatcher.Publish(Request(SCreateFeatureMessage::eLine, kUserLineId, 1));
    g_Dispatcher.Publish(Request(SCreateFeatureMessage::eArea, kAreaId, 2));
    ASSERT_TRUE(WaitUntil([&] { return lastPoints(LineSet()) == 1 && lastPoints(AreaSet()) == 1; }, 5000));
    drive({{0, 5}, {0, 10}, {5, 10}, {10, 10}, {10, 5}, {10, 0}, {5, 0}}, true);
    g_Dispatcher.Publish(Request(SCreateFeatureMessage::eLine, kUserLineId, 1));
    g_Dispatcher.Publish(Request(SCreateFeatureMessage::eArea, kAreaId, 2));
    ASSERT_TRUE(WaitUntil([&] { return saved(LineSet(), 1) && saved(AreaSet(), 1); }, 5000));

    // The border line, on its own commands.
    g_Dispatcher.Publish(TrackTest::Command(CTrackLoggingThread::eCmdBorderStart));
    ASSERT_TRUE(WaitUntil([&] { return CountOf(LineSet()) == 2 && lastPoints(LineSet()) == 1; }, 5000));
    drive({{5, -3}, {5, -6}}, false);
    g_Dispatcher.Publish(TrackTest::Command(CTrackLoggingThread::eCmdBorderStop));
    ASSERT_TRUE(WaitUntil([&] { return saved(LineSet(), 2); }, 5000));
    g_Dispatcher.Publish(State(eClosingField));
    g_Dispatcher.Publish(State(eNoField));
    m_thread->Stop();

    // The square's corners are all that stays of the line; the area loses
    // the point half-way along its closing side; the border is straight.
    const std::vector<CPosition> line = PointsOf(LineSet(), 0);
    const double corners[][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 0}};
    ASSERT_EQ(line.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(line[static_cast<std::size_t>(i)].GetENU().east, corners[i][0], 1e-9);
        EXPECT_NEAR(line[static_cast<std::size_t>(i)].GetENU().north, corners[i][1], 1e-9);
    }
    EXPECT_EQ(PointsOf(AreaSet(), 0).size(), 5u);
    EXPECT_EQ(PointsOf(LineSet(), 1).size(), 2u);

    std::vector<Shape> shapes;
    if (!ReadShapes("LineFeature.shp", shapes))
        return;
    ASSERT_EQ(shapes.size(), 2u);
    ASSERT_EQ(shapes[0].size(), 1u);
    ASSERT_EQ(shapes[0][0].size(), 5u);
    EXPECT_EQ(shapes[1][0].size(), 2u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const LLAPoint lla = Local(corners[i][0], corners[i][1]).GetLLA();
        EXPECT_NEAR(shapes[0][0][static_cast<std::size_t>(i)][0], lla.longitude, 1e-8);
        EXPECT_NEAR(shapes[0][0][static_cast<std::size_t>(i)][1], lla.latitude, 1e-8);
    }
    shapes.clear();
    ASSERT_TRUE(ReadShapes("AreaFeature.shp", shapes));
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_EQ(shapes[0][0].size(), 5u);
    EXPECT_NEAR(shapes[0][0].front()[0], shapes[0][0].back()[0], 1e-12);
    EXPECT_NEAR(shapes[0][0].front()[1], shapes[0][0].back()[1], 1e-12);
}

TEST_F(FeatureRecordingTest, TheReductionWaitsForTheGuidanceLibrarysLock)
{
    StartField();
    Fix(0.0, 0.0);
    Command(SCreateFeatureMessage::eLine, kUserLineId);
    for (int i = 1; i <= 28; ++i)
        Fix(i, 0.0);
    ASSERT_EQ(PointsOf(LineSet(), 0).size(), 29u);

    // Another thread holds the library lock while the 30th point comes.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread holder([&] {
        FPL_Lock();
        held.store(true);
        while (!release.load())
            QThread::msleep(1);
        FPL_Unlock();
    });
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }, 5000));
    std::thread feeder([&] { Fix(29.0, 0.0); });
    // The point is in; the reduction may not start while the lock is held.
    ASSERT_TRUE(WaitUntil([&] { return PointsOf(LineSet(), 0).size() == 30u; }, 5000));
    QThread::msleep(50);
    EXPECT_EQ(PointsOf(LineSet(), 0).size(), 30u) << "reduced without the library lock";
    release.store(true);
    holder.join();
    feeder.join();
    EXPECT_EQ(PointsOf(LineSet(), 0).size(), 2u);
}
