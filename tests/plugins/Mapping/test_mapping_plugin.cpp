// The Mapping plugin on the run screen: its page in the side tab, its
// eight information items from guidance records, the A, B and pause
// markers on both maps, the state its listeners keep, and the System
// plugin's bar turning to the pause position.
#include "core/Bus/NavDataMessage.h"
#include "core/Forms/DisplaySetup.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/InfoOverlay.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/TabPanels.h"
#include "core/Guidance/GPSData.h"
#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "plugins/Mapping/MappingPlugin.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/UnitsConverter.h"

#include "GuiHarness.h"
#include "RunScreenTestSupport.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <gtest/gtest.h>

#include <QStackedWidget>

#include <atomic>
#include <cmath>
#include <thread>
#include <memory>

using namespace GuiHarness;

// GoogleTest finds this overload by argument-dependent lookup, so it has to sit beside QString in
// the global namespace and not in the anonymous one below. A failed comparison then prints the
// text in quotes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const double kPi = 3.14159265358979323846;
// Built from the character code, so the expected texts do not depend on the encoding of this
// source.
const QString kDegree = QString(QChar(176));
const QString kNA = QStringLiteral("n/a");

// Counts what the plugin tells its page parts.
class CCountingPart : public CMappingPagePart
{
public:
    void Refresh() override { ++refreshes; }
    void GuidanceTaken() override { ++guidance; }
    void FieldOpened() override { ++opened; }
    void FieldClosing() override { ++closing; }
    void OperationEvent(int id) override { lastEvent = id; }
    void CoreUIEvent(int id) override { lastCommand = id; }
    int refreshes = 0;
    int guidance = 0;
    int opened = 0;
    int closing = 0;
    // Both ids start at -1, so that an event with id 0 would still differ from no event at all.
    int lastEvent = -1;
    int lastCommand = -1;
};

// Builds the record a test hands straight to OnGuidanceData: one fix and one guidance result. The
// heading is in radians, and the default level of 3 is the lowest that
// GpsGoodFromLevelThreeAndVehicleValuesFromTheRecord expects to count as good.
std::shared_ptr<SNavDataMessage> Record(double east, double north, double heading, int level = 3)
{
    SGPSData fix;
    fix.m_DataSource = 1;
    fix.m_Position.SetENU(east, north, 0.0);
    fix.m_Heading = heading;
    fix.m_QualityLevel = level;
    auto record = std::make_shared<SNavDataMessage>();
    record->m_pVehicleGPSData = std::make_shared<SGPSData>(fix);
    auto nav = std::make_shared<FPL_GuidanceInfo>();
    *nav = FPL_GuidanceInfo{};
    // Two fixed values that differ from each other and from zero; GetCrossTrack and GetLineHeading
    // are later checked against them, so a mix-up of the two fields would show.
    nav->LookAheadXTE = 0.75;
    nav->PathHeading = 0.5;
    record->m_pNavParam = nav;
    return record;
}

// Puts a Mapping plugin on a real run screen and feeds it by hand: tests call its listener methods
// directly and read the results from its information items, its getters or the counting part.
// Several things it sets are shared by the whole process (units converter, nearest-point source,
// current swath, local origin), so TearDown has to put each of them back for the next test.
class MappingPluginTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The field, subscriber, screen and map are filled in here and handed to the plugin
        // further down, so this has to come first.
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(field, subscriber, screen, map));
        PreferenceAccess::SetUnitsConverter(&metric);
        plugin = std::make_unique<CMappingPlugin>();
        // The fixture keeps only a raw pointer to read the counters and does not delete the part
        // itself; use it only while the plugin lives.
        part = new CCountingPart();
        plugin->AddPagePart(part);
        plugin->setRunScreen(screen);
        plugin->setField(&field);
        plugin->setGUISubscriber(subscriber.get());
        // Hidden items need not be computed for a record, so they are all shown here; the tests
        // can then read any of them after one call to OnGuidanceData.
        for (int i = 0; i < CMappingPlugin::eItemCount; ++i)
            plugin->infoItems().GetItem(i)->SetVisible(true);
    }
    void TearDown() override
    {
        // The sources set by tests capture a local of the test body by reference. That local is
        // gone by now, so the source has to go before anything can call it.
        CMappingPlugin::SetNearestPointSource(nullptr);
        // Listeners are dropped before the plugins that registered them are destroyed, so the
        // subscriber keeps no pointer to a dead plugin.
        subscriber->RemoveAllListeners();
        // The System plugin's bar points at items owned by the Mapping plugin, so it is destroyed
        // first. The screen both plugins were given is deleted after them.
        system.reset();
        plugin.reset();
        PreferenceAccess::SetUnitsConverter(nullptr);
        delete screen;
        FPL_SetCurrentSwathId({0, 0});
        FPL_ltp_clear_origin();
        GuiTest::TearDown();
    }
    QString Value(int item) const { return plugin->infoItems().GetItem(item)->GetValue(); }
    // Marks the pause position in metres east and north of the local origin. The plugin is not
    // told: it sees the change with the next record or with CheckPauseChange.
    void Pause(double east, double north) { field.SetPausePosition(CPosition(ENUPoint{east, north, 0.0}), 0.0, 0); }

    TempRoot root;
    CPreferences preferences;
    CUnitsConverter metric{0};
    CField field;
    std::unique_ptr<CGUISubscriber> subscriber;
    CRunScreen* screen = nullptr;
    CRunScreenMap* map = nullptr;
    std::unique_ptr<CMappingPlugin> plugin;
    // Stays empty except in the test of the System plugin's bar, which creates it.
    std::unique_ptr<CSystemPlugin> system;
    CCountingPart* part = nullptr;
};

TEST_F(MappingPluginTest, IdentityItemsAndThePageInTheSideTab)
{
    EXPECT_EQ(plugin->type(), 1);
    EXPECT_EQ(plugin->name(0), "Mapping");
    EXPECT_TRUE(plugin->hiddenFromSelection());
    EXPECT_FALSE(plugin->needsRestart());
    EXPECT_TRUE(plugin->hasSetup(0));
    plugin->setActive(false);
    EXPECT_TRUE(plugin->isActive()) << "always active";
    const char* const names[] = {"Dist to Pause", "Heading to Pause", "Dist to Feature", "Heading to Feature",
                                 "Nearest Point Name", "Swath Length", "Swath Points", "Swath Number"};
    // Fatal on purpose: the loop below indexes names by the plugin's own count and would read past
    // the array if that were larger.
    ASSERT_EQ(plugin->infoItems().Count(), static_cast<int>(std::size(names)));
    for (int i = 0; i < plugin->infoItems().Count(); ++i)
        EXPECT_EQ(plugin->infoItems().GetItem(i)->GetName(), names[i]) << i;

    // Taken before start, because opening the run screen may already have registered listeners;
    // only the difference is the plugin's.
    const int guidanceListeners = subscriber->GuidanceListenerCount();
    const int refreshes = part->refreshes;
    plugin->start();
    EXPECT_EQ(subscriber->GuidanceListenerCount(), guidanceListeners + 1);
    EXPECT_GT(part->refreshes, refreshes);
    QWidget* page = screen->findChild<QWidget*>("MappingPage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page, plugin->Page());
    EXPECT_EQ(screen->GetSideTabPanel()->PageCount(), 1);
    auto* toolbar = screen->findChild<QStackedWidget*>("MappingToolbar");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->geometry(), QRect(3, 149, 231, 52));
    // A second start (after a system restart) adds no second page.
    subscriber->RemoveAllListeners();
    // The listeners were removed just before, so a count of exactly 1 shows that start registers
    // again, while the unchanged page count shows that it reuses its page.
    plugin->start();
    EXPECT_EQ(screen->GetSideTabPanel()->PageCount(), 1);
    EXPECT_EQ(subscriber->GuidanceListenerCount(), 1);
}

// The direction is the bearing from the vehicle to the pause position less the vehicle's heading,
// brought into half a turn either way. A turn to the right is written with the arrow after the
// number, a turn to the left with it before. With a heading of 45 degrees and the pause due north,
// 0 - 45 gives -45, shown as "< 45.0" with the degree sign; exactly 180 counts as right.
TEST_F(MappingPluginTest, PauseItemsGiveDistanceAndSideOfThePausePosition)
{
    struct Case
    {
        double east, north, heading; // the vehicle
        double pauseEast, pauseNorth;
        QString distance, direction;
        // The same 10 m reads differently in each system: 393.70 inches are 32 feet and 9.7
        // inches, or 32.81 decimal feet.
        int system; // 0 metric, 1 feet and inches, 2 decimal feet
    };
    const Case cases[] = {
        {0, 0, 0, 0, 10, "10.00 m", "0" + kDegree, 0},
        {5, 5, kPi / 2, 15, 5, "10.00 m", "0" + kDegree, 0},
        {0, 0, 0, 10, 0, "10.00 m", "90.0" + kDegree + " >", 0},
        {0, 0, 0, -10, 0, "10.00 m", "< 90.0" + kDegree, 0},
        {0, 0, kPi / 4, 0, 10, "10.00 m", "< 45.0" + kDegree, 0},
        {0, 0, 0, 0, -3, "3.00 m", "180.0" + kDegree + " >", 0},
        {0, 0, -kPi / 2, 0, -3, "3.00 m", "< 90.0" + kDegree, 0},
        // A distance the driver reads while driving: the forms' tenths of an
        // inch, not a levelling height's hundredths.
        {0, 0, 0, 0, 10, "32' 9.7\"", "0" + kDegree, 1},
        {0, 0, 0, 0, -3, "9' 10.1\"", "180.0" + kDegree + " >", 1},
        {0, 0, 0, 0, 10, "32.81'", "0" + kDegree, 2},
        // On the pause point, and a rounding error off it: no side to turn to.
        {3, 4, 0, 3, 4, "0.00 m", "0" + kDegree, 0},
        {3, 4, kPi / 3, 3.001, 4.002, "0.00 m", "0" + kDegree, 0},
    };
    // The last case is about 2 mm off the pause point. Its bearing of some 27 degrees against a
    // heading of 60 would give a turn of about 33 degrees to the left, but a distance that shows
    // as 0.00 m must show no side.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pauseEast << "," << c.pauseNorth << " heading " << c.heading
                                        << " units " << c.system);
        // The converter lives for one pass only, so the shared pointer goes back to the fixture's
        // metric one at the end of the loop body, before this object is destroyed.
        CUnitsConverter shown(c.system);
        PreferenceAccess::SetUnitsConverter(&shown);
        Pause(c.pauseEast, c.pauseNorth);
        plugin->OnGuidanceData(Record(c.east, c.north, c.heading).get());
        EXPECT_EQ(Value(CMappingPlugin::eDistToPause), c.distance);
        EXPECT_EQ(Value(CMappingPlugin::eHeadingToPause), c.direction);
        PreferenceAccess::SetUnitsConverter(&metric);
    }
    // Without a pause position the two items fall back to zero texts, not to "n/a" as the feature
    // items do.
    field.ClearPausePosition();
    plugin->OnGuidanceData(Record(1, 1, 0).get());
    EXPECT_EQ(Value(CMappingPlugin::eDistToPause), "0.00 m");
    EXPECT_EQ(Value(CMappingPlugin::eHeadingToPause), "0" + kDegree);
}

TEST_F(MappingPluginTest, FeatureItemsFromTheTrackThreadsNearestPoint)
{
    // Without a track-logging thread the items keep what they had.
    plugin->OnGuidanceData(Record(0, 0, 0).get());
    // Empty, not "n/a": with no source to ask, the item was never written.
    EXPECT_TRUE(Value(CMappingPlugin::eDistToFeature).isEmpty());

    SNearestPointFeature answer;
    // The source captures answer by reference, so each case below only changes answer and the next
    // record picks it up.
    CMappingPlugin::SetNearestPointSource([&answer](SNearestPointFeature& nearest) {
        nearest = answer;
        return true;
    });
    struct Case
    {
        // The distance is in metres and the bearing in degrees, but the heading is in radians like
        // that of the fix. A bearing of 350 with heading 0 becomes -10, a turn to the left; a
        // bearing of 10 with a heading of 90 degrees becomes -80.
        double distance, bearing, heading;
        QString text, direction;
    };
    const Case cases[] = {
        {12.5, 0.0, 0.0, "12.50 m", "0.0" + kDegree},
        {12.5, 90.0, 0.0, "12.50 m", "90.0" + kDegree + " >"},
        {12.5, 350.0, 0.0, "12.50 m", "< 10.0" + kDegree},
        {3.0, 10.0, kPi / 2, "3.00 m", "< 80.0" + kDegree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bearing << " heading " << c.heading);
        answer.m_Name = "Gate";
        answer.m_Distance = c.distance;
        answer.m_Bearing = c.bearing;
        plugin->OnGuidanceData(Record(0, 0, c.heading).get());
        EXPECT_EQ(Value(CMappingPlugin::eDistToFeature), c.text);
        EXPECT_EQ(Value(CMappingPlugin::eHeadingToFeature), c.direction);
        EXPECT_EQ(Value(CMappingPlugin::eNearestPointName), "Gate");
    }
    // A thread without a point feature: every item "n/a".
    answer.Reset();
    plugin->OnGuidanceData(Record(0, 0, 0).get());
    for (int item : {CMappingPlugin::eDistToFeature, CMappingPlugin::eHeadingToFeature, CMappingPlugin::eNearestPointName})
        EXPECT_EQ(Value(item), kNA) << item;
}

// The driver switches the display units with the vehicle standing: the
// distances to the pause position and to the nearest point feature are in
// the new units at once, without a new record, whether the items are shown
// or not; the headings and the name stay.
TEST_F(MappingPluginTest, ASwitchOfUnitsShowsTheDistancesAgainAtOnce)
{
    // Hides the fixture's member of the same name within this test. The shared pointer must leave
    // this local before the test ends, which the closing lines see to.
    CUnitsConverter system(0);
    PreferenceAccess::SetUnitsConverter(&system);
    DisplaySetup::SSystemCalls calls;
    // Joins the two ends under test: a switch made through DisplaySetup reaches the plugin by this
    // call alone, as no record is fed in between.
    calls.displayUnitsChanged = [this] { plugin->displayUnitsChanged(); };
    DisplaySetup::SetSystemCalls(calls);
    // Starts from known metric units, so that the later call with 1 is a real change.
    DisplaySetup::SetDisplayUnits(0);
    SNearestPointFeature answer;
    answer.m_Name = "Gate";
    answer.m_Distance = 12.5;
    answer.m_Bearing = 90.0;
    CMappingPlugin::SetNearestPointSource([&answer](SNearestPointFeature& nearest) {
        nearest = answer;
        return true;
    });
    Pause(0, 10);
    plugin->OnGuidanceData(Record(0, 0, 0).get());
    ASSERT_EQ(Value(CMappingPlugin::eDistToPause), "10.00 m");
    ASSERT_EQ(Value(CMappingPlugin::eDistToFeature), "12.50 m");
    // The headings are kept as texts, because a switch of units must leave them exactly as they
    // were.
    const QString heading = Value(CMappingPlugin::eHeadingToPause);
    const QString bearing = Value(CMappingPlugin::eHeadingToFeature);
    // The feature's items leave the overlay: their texts follow all the same.
    plugin->infoItems().GetItem(CMappingPlugin::eDistToFeature)->SetVisible(false);

    DisplaySetup::SetDisplayUnits(1);
    EXPECT_EQ(Value(CMappingPlugin::eDistToPause), "32' 9.7\"");
    // The expected text comes from a fresh converter, so this item is held to the common
    // field-length format rather than to a literal.
    EXPECT_EQ(Value(CMappingPlugin::eDistToFeature), CUnitsConverter(1).FormatFieldLength(12.5));
    EXPECT_EQ(Value(CMappingPlugin::eHeadingToPause), heading);
    EXPECT_EQ(Value(CMappingPlugin::eHeadingToFeature), bearing);
    EXPECT_EQ(Value(CMappingPlugin::eNearestPointName), "Gate");
    DisplaySetup::SetDisplayUnits(2);
    EXPECT_EQ(Value(CMappingPlugin::eDistToPause), "32.81'");
    // Back in metric the first texts return exactly, so nothing rounded for display in feet may be
    // carried into the next conversion.
    DisplaySetup::SetDisplayUnits(0);
    EXPECT_EQ(Value(CMappingPlugin::eDistToPause), "10.00 m");
    EXPECT_EQ(Value(CMappingPlugin::eDistToFeature), "12.50 m");

    // A text that is no quantity ("n/a" without a feature) stays as it is.
    plugin->infoItems().GetItem(CMappingPlugin::eDistToFeature)->SetVisible(true);
    answer.Reset();
    plugin->OnGuidanceData(Record(0, 0, 0).get());
    ASSERT_EQ(Value(CMappingPlugin::eDistToFeature), kNA);
    // The text has no quantity behind it now; showing it again must not turn it into a length of
    // zero or bring back the old 12.5 m.
    DisplaySetup::SetDisplayUnits(1);
    EXPECT_EQ(Value(CMappingPlugin::eDistToFeature), kNA);
    // The callback holds this fixture, so it is taken out before the fixture goes.
    DisplaySetup::SetSystemCalls(DisplaySetup::SSystemCalls());
    PreferenceAccess::SetUnitsConverter(&metric);
    field.ClearPausePosition();
}

// The number's text depends on kind and sign: kinds 1 and 2 give "R" for positive numbers and "L"
// for negative ones, with "AB0" for zero of kind 1, and kind 3 gives "H" and the number. Kind 0
// means no swath. 9998 is still shown, while 9999 on either side reads "n/a".
TEST_F(MappingPluginTest, SwathNumberAndCountsFromTheCurrentSwath)
{
    struct Case
    {
        FPL_SwathId id;
        QString number;
    };
    const Case cases[] = {
        {{0, 0}, kNA},  {{0, 1}, "AB0"},   {{4, 1}, "4R"},       {{-3, 2}, "3L"},
        {{2, 3}, "H2"}, {{9998, 1}, "9998R"}, {{9999, 1}, kNA}, {{-9999, 1}, kNA},
    };
    {
        // Held in a block of its own, so that the library is free again before the first record;
        // the plugin leaves the swath items alone while another thread holds it.
        FPL_ScopedLock lock;
        _fpl_Field.PatternDefined = false;
        _fpl_Field.Pattern = 0;
        _fpl_Field.RecordedPointCount = 17;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id.number << "/" << c.id.kind);
        FPL_SetCurrentSwathId(c.id);
        plugin->OnGuidanceData(Record(0, 0, 0).get());
        EXPECT_EQ(Value(CMappingPlugin::eSwathNumber), c.number);
        // No defined pattern: no length, the recorded path's points.
        EXPECT_EQ(Value(CMappingPlugin::eSwathLength), kNA);
        EXPECT_EQ(Value(CMappingPlugin::eSwathPoints), "17");
    }
    // While another thread holds the library the items wait for the next record.
    FPL_SetCurrentSwathId({5, 1});
    std::atomic<bool> release{false};
    std::thread holder([&] {
        FPL_ScopedLock lock;
        while (!release.load())
            std::this_thread::yield();
    });
    // Waits until the lock is really taken. Otherwise the next record could slip in first and be
    // computed normally.
    while (!FPL_LockHeldByAnyThread())
        std::this_thread::yield();
    plugin->OnGuidanceData(Record(0, 0, 0).get());
    // This "n/a" is the text left by the last case of the table, not a sign of the failed attempt.
    // An update would have given "5R".
    EXPECT_EQ(Value(CMappingPlugin::eSwathNumber), kNA);
    // Must come before join, since the holder spins until it sees this flag.
    release = true;
    holder.join();
    plugin->OnGuidanceData(Record(0, 0, 0).get());
    EXPECT_EQ(Value(CMappingPlugin::eSwathNumber), "5R");
}

TEST_F(MappingPluginTest, GpsGoodFromLevelThreeAndVehicleValuesFromTheRecord)
{
    // The page parts are refreshed only when good turns to not good or back: the first level 2
    // changes nothing, the first 3 refreshes, the second 3 does not, and the drop to 0 does again.
    struct Step { int level; bool good; bool refreshed; };
    const Step steps[] = {{2, false, false}, {3, true, true}, {3, true, false}, {0, false, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        const int before = part->refreshes;
        plugin->OnGuidanceData(Record(3, 4, 0.25, s.level).get());
        EXPECT_EQ(plugin->m_bGpsGood.load(), s.good);
        EXPECT_EQ(part->refreshes > before, s.refreshed);
    }
    EXPECT_DOUBLE_EQ(plugin->GetVehicleENU().east, 3.0);
    EXPECT_DOUBLE_EQ(plugin->GetVehicleENU().north, 4.0);
    EXPECT_DOUBLE_EQ(plugin->GetHeading(), 0.25);
    EXPECT_DOUBLE_EQ(plugin->GetCrossTrack(), 0.75);
    EXPECT_DOUBLE_EQ(plugin->GetLineHeading(), 0.5);
    // One call for each of the four records, whatever their quality and whether or not the state
    // changed.
    EXPECT_EQ(part->guidance, 4);
}

TEST_F(MappingPluginTest, MarkersOnBothMapsAndLibraryPointsOutsidePivotMode)
{
    CMapView2D* topDown = screen->GetTopDownView();
    CMapView3D* perspective = screen->GetMapView3D();
    ASSERT_NE(topDown, nullptr);
    ASSERT_NE(perspective, nullptr);
    {
        FPL_ScopedLock lock;
        _fpl_Field.PointA = ENUPoint{1.0, 2.0, 0.0};
        // The null value stands for a point not set, so no B marker is expected yet.
        _fpl_Field.PointB = ENUPoint{kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    }
    Pause(7.0, 8.0);
    // The event makes the plugin take over the library's points and redraw its markers on both
    // views.
    plugin->OnOperationEvent(SOperationEvent{9, 0});
    // Collects a view's tags in drawing order and checks each marker's colour on the way. The
    // checks are non-fatal ones because a fatal GoogleTest assertion cannot be used in a function
    // that returns a value.
    auto tags = [](CAbstractMap* view) {
        QStringList list;
        for (const STaggedMarker& m : view->TaggedMarkers()) {
            EXPECT_EQ(m.colour, qRgb(51, 204, 0)) << m.tag;
            list << QString::fromLatin1(m.tag);
        }
        return list;
    };
    EXPECT_EQ(tags(topDown), QStringList({"PP", "A"}));
    EXPECT_EQ(tags(perspective), QStringList({"PP", "A"}));
    EXPECT_EQ(part->lastEvent, 9);

    // Pivot mode: the library's points do not replace the plugin's.
    {
        FPL_ScopedLock lock;
        _fpl_Field.PointB = ENUPoint{30.0, 40.0, 0.0};
    }
    // B is set in the library by now, yet the same event must not bring it in under pattern 2.
    // Once the pattern is 0 the event is repeated and B appears, so only the pattern made the
    // difference.
    plugin->m_Pattern = 2;
    plugin->OnOperationEvent(SOperationEvent{11, 0});
    EXPECT_EQ(tags(topDown), QStringList({"PP", "A"}));
    plugin->m_Pattern = 0;
    plugin->OnOperationEvent(SOperationEvent{11, 0});
    EXPECT_EQ(tags(topDown), QStringList({"PP", "A", "B"}));
    const std::vector<STaggedMarker> markers = topDown->TaggedMarkers();
    // Guards the indexing below; the order is pause, A, B, so index 2 is B.
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_DOUBLE_EQ(markers[0].east, 7.0);
    EXPECT_DOUBLE_EQ(markers[2].north, 40.0);
    // A null library point leaves the plugin's as it was.
    {
        FPL_ScopedLock lock;
        _fpl_Field.PointA = ENUPoint{kFPLNullDouble, kFPLNullDouble, kFPLNullDouble};
    }
    // The library's A is null now, but the plugin still holds the 1.0 east it took before. A null
    // point therefore does not clear a marker; opening a field does.
    plugin->OnOperationEvent(SOperationEvent{9, 0});
    EXPECT_DOUBLE_EQ(plugin->GetPointA().east, 1.0);
}

TEST_F(MappingPluginTest, ListenersKeepTheDefinitionAndAutoguideState)
{
    // Sent once without a definition in progress and once with it: the same event allows B only
    // the second time.
    plugin->OnViewControlEvent(15);
    EXPECT_FALSE(plugin->m_bBAllowed.load()) << "B is allowed only while defining";
    plugin->m_bDefining = true;
    plugin->OnViewControlEvent(15);
    EXPECT_TRUE(plugin->m_bBAllowed.load());
    // Command 3 turns the autoguide state on and 5 turns it off. Each is also passed on to the
    // page parts, as lastCommand shows.
    plugin->OnCoreUIEvent(3);
    EXPECT_TRUE(plugin->m_bAutoguide.load());
    plugin->OnCoreUIEvent(5);
    EXPECT_FALSE(plugin->m_bAutoguide.load());
    EXPECT_EQ(part->lastCommand, 5);
    plugin->m_bPointRecording = true;
    EXPECT_TRUE(plugin->IsRecordingFeature());
    // Operation event 32 ends the recording of a point feature.
    plugin->OnOperationEvent(SOperationEvent{32, 0});
    EXPECT_FALSE(plugin->IsRecordingFeature());
}

TEST_F(MappingPluginTest, FieldOpenedResetsTheStateAndThePatternWithoutAnOrigin)
{
    // Each value set from here to the call of fieldOpened differs from what opening should leave,
    // so a reset that is left out cannot pass unnoticed.
    preferences.m_pattern.Set(3);
    preferences.m_isNorthUp.Set(true);
    plugin->m_bDefining = true;
    plugin->m_bAutoguide = true;
    plugin->m_HeadlandShift = 4.0;
    plugin->SetPointA(ENUPoint{1, 1, 0});
    plugin->fieldOpened();
    // The stored preference itself is rewritten, not only the plugin's copy. The local origin is
    // unset here, and a pattern of 3 does not survive that.
    EXPECT_EQ(preferences.m_pattern.Get(), 0) << "a field without origin starts with an A-B line";
    EXPECT_EQ(plugin->m_Pattern.load(), 0);
    EXPECT_TRUE(plugin->m_bFieldOpen.load());
    EXPECT_FALSE(plugin->m_bDefining.load());
    EXPECT_FALSE(plugin->m_bAutoguide.load());
    EXPECT_EQ(plugin->m_HeadlandShift.load(), 0.0);
    EXPECT_TRUE(plugin->m_bSetAAllowed.load());
    // Written as a negated comparison, so it holds for the null value and would also hold for a
    // NaN; the A set at 1 east must be gone.
    EXPECT_FALSE(std::fabs(plugin->GetPointA().east) < kFPLNullDouble);
    EXPECT_TRUE(screen->GetTopDownView()->IsNorthUp());
    EXPECT_EQ(part->opened, 1);

    // IsRecordingFeature covers line recording as well as the point recording used in the test
    // before; closing the field ends it.
    plugin->m_bLineRecording = true;
    plugin->fieldClosing();
    EXPECT_FALSE(plugin->m_bFieldOpen.load());
    EXPECT_FALSE(plugin->IsRecordingFeature());
    EXPECT_EQ(part->closing, 1);
}

TEST_F(MappingPluginTest, TheSystemBarShowsThePauseItemsWhileTheFieldHasAPausePosition)
{
    // An item id carries the plugin type in its upper 16 bits and the item index in the lower
    // ones. The Mapping plugin's type is 1, so (1 << 16) plus an index finds its item, and any
    // other type finds nothing.
    CSystemPlugin::SetInfoItemFinder([this](int id) -> CInfoItem* {
        return (id >> 16) == 1 ? plugin->infoItems().GetItem(id & 0xffff) : nullptr;
    });
    system = std::make_unique<CSystemPlugin>();
    system->setRunScreen(screen);
    system->setField(&field);
    // The bar's own choice: the swath number and points.
    preferences.m_infoBarSlot1.Set((1 << 16) | CMappingPlugin::eSwathNumber);
    preferences.m_infoBarSlot2.Set((1 << 16) | CMappingPlugin::eSwathPoints);
    // Undoes the fixture's showing of all items, so that whatever is visible later was made
    // visible by the bar.
    for (int i = 0; i < CMappingPlugin::eItemCount; ++i)
        plugin->infoItems().GetItem(i)->SetVisible(false);
    // Started only after both slots are stored, so the bar comes up with this choice.
    system->start();
    CInfoBarOverlay* bar = system->infoBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Item(0), plugin->infoItems().GetItem(CMappingPlugin::eSwathNumber));

    struct Step { bool paused; int first; int second; };
    // Pausing a second time shows that the bar can still switch after it has gone back to its own
    // items.
    const Step steps[] = {{true, CMappingPlugin::eDistToPause, CMappingPlugin::eHeadingToPause},
                          {false, CMappingPlugin::eSwathNumber, CMappingPlugin::eSwathPoints},
                          {true, CMappingPlugin::eDistToPause, CMappingPlugin::eHeadingToPause}};
    // The vehicle's position is known; then the pause is set and cleared as
    // the Pause button does it, between fixes: the bar changes at once, and
    // the pause items carry their values from the last position without
    // waiting for the next fix (which an outage may hold back).
    plugin->OnGuidanceData(Record(0, 0, 0).get());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.paused);
        if (s.paused)
            Pause(0.0, 20.0);
        else
            field.ClearPausePosition();
        // Stands for the Pause button's notice. No record is fed inside the loop, so the bar's
        // switch and the values both have to come from this call.
        plugin->CheckPauseChange();
        EXPECT_EQ(system->InfoBarShowsPause(), s.paused);
        // Compares pointers: the bar shows the Mapping plugin's own item objects, not copies of
        // their texts.
        EXPECT_EQ(bar->Item(0), plugin->infoItems().GetItem(s.first));
        EXPECT_EQ(bar->Item(1), plugin->infoItems().GetItem(s.second));
        EXPECT_TRUE(bar->Item(0)->IsVisible());
        // The items no longer shown are no longer computed.
        EXPECT_EQ(plugin->infoItems().GetItem(CMappingPlugin::eDistToPause)->IsVisible(), s.paused);
        if (s.paused) {
            // The only record so far came while these items were hidden and no pause was set, so
            // the text is worked out from the remembered position: vehicle at the origin heading
            // north, pause 20 m north, hence no turn.
            EXPECT_EQ(bar->Item(0)->GetValue(), "20.00 m");
            EXPECT_EQ(bar->Item(1)->GetValue(), "0" + kDegree);
        }
    }
    // And with the next fix, as before.
    plugin->OnGuidanceData(Record(0, 0, 0).get());
    EXPECT_EQ(bar->Item(0)->GetValue(), "20.00 m");
    EXPECT_EQ(bar->Item(1)->GetValue(), "0" + kDegree);
    // The finder captures this fixture and is set through the class, so it is cleared before the
    // fixture ends.
    CSystemPlugin::SetInfoItemFinder(nullptr);
}

} // namespace
