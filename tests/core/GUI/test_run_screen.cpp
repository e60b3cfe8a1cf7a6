// The run screen with its two maps, driven by navigation records published
// on the bus through the GUI subscriber: the places of run buttons and
// status panels, zooming and swapping the maps, the check that the vehicle
// is near the field, the lightbar, the tight-turn notice, and notification
// requests shown on the map and answered by a tap.
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/LightbarWidget.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/Map/MapView3D.h"
#include "core/GUI/Map/MapWidget.h"
#include "core/GUI/Map/MessageOverlay.h"
#include "core/GUI/Map/RunScreenMap.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/TabPanels.h"
#include "core/Bus/GPSFix.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include "GuiHarness.h"
#include "RunScreenTestSupport.h"
#include "TempRoot.h"
#include "TestTime.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace GuiHarness;

namespace {

// The bus type shared by show, close and ended notices. The probe calls tell these apart by a
// second number, so a count of one kind leaves the others out.
const int kNotice = SMessageBoxDataMessage::eMessageType;

// Counts the records it is given. The tests hand it only to the screen and never register it with
// the subscriber, so a count above zero shows that the screen passes records on to its panels.
class StatusPanel : public QWidget, public IGuidanceListener, public IGPSEventListener
{
public:
    void OnGuidanceData(const SNavDataMessage*) override { ++records; }
    void OnGPSEvent(const SGPSEvent&) override {}
    int records = 0;
};

// Opens a real run screen fed by a running subscriber. A test builds a record with Record(),
// Drive() publishes it on the bus, and the subscriber hands it to the screen and then to marker,
// which sets delivered. A test that uses Drive() has to register marker first.
class RunScreenTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The helper fills subscriber, screen and map, and the rest of the fixture relies on them.
        // A fatal failure here leaves SetUp at once, before the null pointers would be used below.
        ASSERT_TRUE(RunScreenTestSupport::OpenRunScreen(field, subscriber, screen, map));
        // The screen is registered before any test can add marker, so once delivered turns true
        // the screen has already had the record.
        subscriber->AddGuidanceListener(screen);
        subscriber->Start();
        screen->SetField(&field);
    }
    void TearDown() override
    {
        // Order matters here: open boxes go first, then the subscriber with its plain pointer to
        // the screen, then the draw thread, and the screen last. Stop() is also reached in tests
        // that never started the thread.
        CloseModals();
        subscriber->RemoveAllListeners();
        subscriber.reset();
        CDrawThread::Instance()->Stop();
        delete screen;
        // The services and the tangent plane's origin are not held by the screen object and would
        // outlive it. Both are reset so that one test's set-up does not reach the next.
        CRunScreen::SetServices(SRunScreenServices());
        FPL_ltp_clear_origin();
        GuiTest::TearDown();
    }

    // The field's origin at the plane's origin.
    static void InstallOrigin()
    {
        // With the origin at zero, a record's east and north are directly its offset from the
        // field, so Record(10500.0, 0.0) lies 10500 m away. The services not filled in here stay
        // unset.
        SRunScreenServices services;
        services.fieldOrigin = [](const CField*, CPosition* origin) {
            origin->SetENU(0.0, 0.0, 0.0);
            return true;
        };
        CRunScreen::SetServices(services);
    }

    // Makes a record whose vehicle and implement share one fix object, so a later change to the
    // vehicle's fix also changes the implement's.
    static std::shared_ptr<SNavDataMessage> Record(double east, double north, double crossTrack = 0.0,
                                                   bool valid = true)
    {
        auto fix = std::make_shared<SGPSData>();
        fix->m_Position.SetENU(east, north, 0.0);
        fix->m_NMEAQuality = valid ? 4 : kNMEAQualityInvalid;
        fix->m_Heading = 0.0;
        auto record = std::make_shared<SNavDataMessage>();
        record->m_pVehicleGPSData = fix;
        record->m_pImplementGPSData = fix;
        // A default fix, so that the pointer is not null although no position is given.
        record->m_pSecondImplementGPSData = std::make_shared<SGPSData>();
        record->m_CrossTrackError = crossTrack;
        // An absurd implement error, so that the expected lightbar offsets cannot come from this
        // field: a cross-track error of 1.0 has to give 3.
        record->m_ImplementCrossTrackError = 1e308;
        return record;
    }

    // Publishes records one at a time, each delivered before the next.
    void Drive(int count, const std::function<std::shared_ptr<SNavDataMessage>()>& make)
    {
        // Needs marker among the subscriber's listeners; without it delivered stays false and the
        // first record runs into the timeout. The ASSERT leaves only Drive(), so the calling test
        // carries on with the failure noted.
        for (int i = 0; i < count; ++i) {
            // Cleared before publishing, not after, or a record delivered quickly would have its
            // mark wiped out and the wait would time out.
            delivered = false;
            g_Dispatcher.Publish(make());
            ASSERT_TRUE(ProcessUntil([&] { return delivered; }, ScaledTimeoutMs(5000))) << "record " << i;
        }
    }

    std::shared_ptr<SMessageBoxRequest> Request(int icon, int id, const QString& heading = "Heading")
    {
        auto request = std::make_shared<SMessageBoxRequest>(icon, heading, "Text", QString(), QString(), QString(),
                                                            0, -1);
        // Ids up to the limit are not set, which leaves the request with the id it got on
        // construction. Passing 0 therefore asks for an automatic id.
        if (id > SMessageBoxRequest::kLastAutomaticRequestId)
            request->SetID(id);
        return request;
    }

    // Declared ahead of the field and the subscriber, so among these members it is constructed
    // first and destroyed last.
    TempRoot root;
    CField field;
    std::unique_ptr<CGUISubscriber> subscriber;
    // Owned by the fixture, although a plain pointer: TearDown deletes it by hand, after the
    // subscriber and the draw thread are done with it.
    CRunScreen* screen = nullptr;
    // Filled by OpenRunScreen and not deleted by the fixture.
    CRunScreenMap* map = nullptr;
    // Cleared by Drive() and set by marker. It has to be declared before marker, which takes its
    // address.
    bool delivered = false;
    // Notes each record the subscriber hands on after the screen.
    class Marker : public IGuidanceListener
    {
    public:
        explicit Marker(bool* flag) : m_flag(flag) {}
        void OnGuidanceData(const SNavDataMessage*) override { *m_flag = true; }

    private:
        // Points at the fixture's delivered flag and does not own it.
        bool* m_flag;
    } marker{&delivered};
};

TEST_F(RunScreenTest, WidgetsSitWhereTheDriverExpectsThem)
{
    struct Case
    {
        QWidget* widget;
        QRect geometry;
    };
    const Case cases[] = {
        {screen->GetLightbar(), {0, 0, 640, 32}},
        {map->Widget(), {0, 0, 392, 336}},
        {map->SmallMapWidget(), {296, 0, 96, 96}},
        {screen->GetMapArea(), {0, 32, 392, 336}},
        {screen->GetSideTabPanel(), {400, 136, 240, 256}},
        {screen->GetBottomTabPanel(), {0, 376, 392, 96}},
        {screen->GetRunButtonFrame(), {400, 400, 240, 72}},
        {screen->GetStatusFrame(), {400, 32, 240, 96}},
    };
    // The rectangles are relative to each widget's parent, which is why the main map starts at 0,0
    // while its area starts at y 32. Neighbouring panels are 8 pixels apart: the map area ends at
    // 32 + 336 = 368 and the bottom tabs start at 376; the status frame ends at 128 and the side
    // tabs start at 136.
    for (const Case& c : cases)
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.widget->objectName().toStdString();
    EXPECT_EQ(screen->GetTopDownView(), map->View());
    EXPECT_EQ(screen->GetMapView3D(), map->PerspectiveView());
    EXPECT_EQ(screen->GetSideTabPanel()->TabCount(), 5);
    EXPECT_EQ(screen->GetBottomTabPanel()->TabCount(), 2);
    const QImage image = Grab(screen);
    // Sampled in the middle of the two frames while they are still empty, so the background shows
    // and no button or panel covers it: half of 240 by 72 is 120, 36, and half of 240 by 96 is
    // 120, 48.
    EXPECT_EQ(image.pixelColor(400 + 120, 400 + 36), QColor(102, 153, 153));
    EXPECT_EQ(image.pixelColor(400 + 120, 32 + 48), QColor(102, 102, 102));
}

TEST_F(RunScreenTest, RunButtonsSpreadOverTheFrame)
{
    QPushButton* buttons[4];
    for (QPushButton*& b : buttons)
        b = new QPushButton("B");
    // The frame takes three buttons. The fourth is refused and gets no parent, so the test has to
    // free it.
    std::unique_ptr<QPushButton> fourth(buttons[3]);
    // Left edges in a frame 240 wide, for buttons 64 wide. One button sits at (240 - 64) / 2 = 88;
    // two sit at 40 and 136, leaving 40 free on either side; three sit 80 apart with 8 free at the
    // ends. The last row repeats the third, because the refused button must not move the others.
    const std::vector<std::vector<int>> expected = {{88}, {40, 136}, {8, 88, 168}, {8, 88, 168}};
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n + 1);
        screen->AddRunButton(buttons[n]);
        // Earlier buttons are checked again after each addition, since a new one moves them: the
        // first goes from 88 to 40 and then to 8.
        for (size_t i = 0; i < expected[static_cast<size_t>(n)].size(); ++i)
            EXPECT_EQ(buttons[i]->geometry(), QRect(expected[static_cast<size_t>(n)][i], 4, 64, 64));
    }
    EXPECT_EQ(buttons[2]->parentWidget(), screen->GetRunButtonFrame());
    EXPECT_EQ(buttons[3]->parentWidget(), nullptr);
    EXPECT_EQ(screen->GetRunButton(2), buttons[2]);

    // At system stop the buttons leave the frame.
    screen->RemovePluginItems();
    // RemovePluginItems() gives the buttons back undeleted, so the test deletes each one, after
    // the checks that still read it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->parentWidget(), nullptr);
        EXPECT_EQ(screen->GetRunButton(i), nullptr);
        delete buttons[i];
    }
}

TEST_F(RunScreenTest, StatusPanelsStackAndHearTheRecords)
{
    StatusPanel* panels[3] = {new StatusPanel, new StatusPanel, new StatusPanel};
    // Two panels of 48 fill the frame's height of 96. The third is turned away without a parent
    // and stays the test's to free, while the first two are left to the screen.
    std::unique_ptr<StatusPanel> third(panels[2]);
    for (StatusPanel* panel : panels)
        screen->AddStatusPanel(panel);
    EXPECT_EQ(panels[0]->geometry(), QRect(0, 0, 240, 48));
    EXPECT_EQ(panels[1]->geometry(), QRect(0, 48, 240, 48));
    EXPECT_EQ(panels[2]->parentWidget(), nullptr);
    subscriber->AddGuidanceListener(&marker);
    Drive(2, [] { return Record(1.0, 1.0); });
    EXPECT_EQ(panels[0]->records, 2);
    EXPECT_EQ(panels[1]->records, 2);
    // The refused panel must not be kept as a listener either, or its owner could delete it while
    // records still arrive.
    EXPECT_EQ(panels[2]->records, 0);
}

TEST_F(RunScreenTest, TappingTheMapsZoomsAndSwaps)
{
    // After the field came the top-down view is on the main map at zoom 1.
    ASSERT_TRUE(map->TopDownOnMain());
    EXPECT_EQ(map->View()->ViewMode(), 1);
    // Each tap goes one mode up and wraps from 4 to 0, so the six taps starting at mode 1 pass
    // through all five modes and end at 2.
    const int zooms[] = {2, 3, 4, 0, 1, 2};
    for (int mode : zooms) {
        Click(map->Widget());
        EXPECT_EQ(map->View()->ViewMode(), mode);
    }
    // The small map swaps the views; the top-down view shows zoom 2 there
    // and gets its own zoom back on the main map.
    Click(map->SmallMapWidget());
    // After the swap the main widget belongs to the perspective view. Taps there must leave the
    // top-down view's zoom at 2, which is what the checks before and after the swap back compare.
    EXPECT_FALSE(map->TopDownOnMain());
    EXPECT_EQ(map->PerspectiveView()->MapWidget(), map->Widget());
    EXPECT_EQ(map->View()->ViewMode(), 2);
    Click(map->Widget()); // zooms the perspective view now
    EXPECT_EQ(map->View()->ViewMode(), 2);
    Click(map->SmallMapWidget());
    EXPECT_TRUE(map->TopDownOnMain());
    EXPECT_EQ(map->View()->ViewMode(), 2);
    EXPECT_EQ(map->View()->MapWidget(), map->Widget());
}

TEST_F(RunScreenTest, VehicleFarFromTheFieldIsToldOnceAfterFiftyFixes)
{
    InstallOrigin();
    subscriber->AddGuidanceListener(&marker);
    BusProbe probe({kOperationEventMessage});
    ModalWatchdog watchdog(ScaledTimeoutMs(20000));
    // Fixes without a valid position do not count.
    Drive(5, [] { return Record(10500.0, 0.0, 0.0, false); });
    // The box is due on the fifty-first valid fix. Had the five invalid ones been counted, it
    // would have come on the forty-sixth fix of this run and the checks below would fail.
    Drive(50, [] { return Record(10500.0, 0.0); });
    // The box opens outside the guidance call, so the event loop gets time to bring one up before
    // its absence is checked.
    ProcessEvents(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box within the first fifty valid fixes";
    EXPECT_FALSE(screen->IsFarFromField());

    int boxes = 0;
    QString text;
    bool recordHandedOn = false;
    // Set up before the fix that opens the box, because a modal box runs its own event loop and
    // the handler has to act from inside it. It copies what the checks need first and closes the
    // box last.
    WhenModal(
        [&](QWidget* box) {
            ++boxes;
            text = static_cast<CMessageBox*>(box)->GetTextLabel()->text();
            // The box opens after the guidance call: the listener after
            // the screen already has the record.
            recordHandedOn = delivered;
            CloseModals();
        },
        "CMessageBox", ScaledTimeoutMs(5000));
    // The fifty-first valid fix, one more than the run that had to stay quiet.
    Drive(1, [] { return Record(10500.0, 0.0); });
    ASSERT_TRUE(ProcessUntil([&] { return boxes == 1; }, ScaledTimeoutMs(5000)));
    EXPECT_EQ(text, "Your current position is too far from the field to work in it.");
    EXPECT_TRUE(recordHandedOn);
    EXPECT_TRUE(screen->IsFarFromField());
    // Being far away has several effects, checked in turn: the map shows the whole field, the side
    // tabs and run buttons are disabled, and one operation event of kind 16 goes out on the bus.
    EXPECT_EQ(map->View()->ViewMode(), CRunScreen::kWholeFieldMode);
    EXPECT_FALSE(screen->GetSideTabPanel()->isEnabled());
    EXPECT_FALSE(screen->GetRunButtonFrame()->isEnabled());
    ASSERT_TRUE(probe.WaitFor(kOperationEventMessage, 16));

    // Later fixes ask nothing more, and the map stays on the whole field.
    Drive(60, [] { return Record(10500.0, 0.0); });
    // Sixty further fixes are enough to pass fifty a second time, so a count that simply started
    // over would have opened another box by now.
    ProcessEvents(50);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(probe.Count(kOperationEventMessage, 16), 1);
    // Neither tap may take effect: the first would otherwise change the zoom and the second would
    // swap the views.
    Click(map->Widget());
    Click(map->SmallMapWidget());
    EXPECT_TRUE(map->TopDownOnMain());
    EXPECT_EQ(map->View()->ViewMode(), CRunScreen::kWholeFieldMode);

    // The next field is checked again.
    screen->SetField(&field);
    // Setting the field lifts the state even though it is the same field object and the vehicle
    // has not moved.
    EXPECT_FALSE(screen->IsFarFromField());
    EXPECT_TRUE(screen->GetSideTabPanel()->isEnabled());
}

TEST_F(RunScreenTest, VehicleNearTheFieldIsLeftAlone)
{
    InstallOrigin();
    subscriber->AddGuidanceListener(&marker);
    BusProbe probe({kOperationEventMessage});
    // Together with the 10500 m of the far case this puts the limit between the two distances.
    // Sixty fixes go past the fifty after which a distant vehicle would have been reported.
    Drive(60, [] { return Record(9500.0, 0.0); });
    ProcessEvents(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(screen->IsFarFromField());
    EXPECT_EQ(probe.Count(kOperationEventMessage, 16), 0);
}

TEST_F(RunScreenTest, LightbarFollowsTheCrossTrackError)
{
    subscriber->AddGuidanceListener(&marker);
    // The offset is the error times three with the fraction dropped: -2.5 gives -7.5 and shows -7,
    // and 0.2 gives 0.6 and shows 0. An error of 20.0 would give 60 but stops at 17. The two
    // inactive cases expect that 17 again, so the order of the cases matters.
    struct Case
    {
        double crossTrack;
        bool valid;
        bool active;
        int offset; // kept from the case before when inactive
    };
    // 3 LEDs per metre by default.
    const Case cases[] = {
        {1.0, true, true, 3}, {-2.5, true, true, -7}, {0.2, true, true, 0}, {20.0, true, true, 17},
        {1500.0, true, false, 17}, {2.0, false, false, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crossTrack);
        Drive(1, [&] {
            auto record = Record(1.0, 1.0, c.crossTrack);
            // Validity is taken away through the position alone; the quality stays as Record() set
            // it. The cast is allowed because Record() created the fix as a non-const object.
            if (!c.valid)
                std::const_pointer_cast<SGPSData>(record->m_pVehicleGPSData)->m_Position = CPosition();
            return record;
        });
        EXPECT_EQ(screen->GetLightbar()->IsActive(), c.active);
        EXPECT_EQ(screen->GetLightbar()->GetPrimaryOffset(), c.offset);
    }
}

TEST_F(RunScreenTest, LightbarSettingsScaleAndTurnTheOffset)
{
    CPreferences preferences;
    subscriber->AddGuidanceListener(&marker);
    struct Case
    {
        double spacing; // m per LED
        int correctionMode;
        double crossTrack;
        int offset;
    };
    // The offset is the error divided by the spacing, cut towards zero, and mode 1 flips its sign:
    // 1.2 / 0.5 = 2.4 gives 2 or -2, -0.35 / 0.1 = -3.5 gives -3, and -1.0 / 0.25 = -4 turns into
    // 4.
    const Case cases[] = {
        {0.5, 0, 1.2, 2}, {0.5, 1, 1.2, -2}, {0.1, 0, -0.35, -3}, {0.25, 1, -1.0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spacing << " m, mode " << c.correctionMode);
        preferences.m_innerLEDSpacing.Set(c.spacing);
        preferences.m_correctionMode.Set(c.correctionMode);
        // Called after the preferences are written, as the new scale is expected to hold from this
        // call on.
        screen->SetField(&field);
        EXPECT_FLOAT_EQ(screen->GetLedScale(), static_cast<float>(1.0 / c.spacing));
        Drive(1, [&] { return Record(1.0, 1.0, c.crossTrack); });
        EXPECT_EQ(screen->GetLightbar()->GetPrimaryOffset(), c.offset);
    }
    // A spacing of 0 never makes the scale infinite: the bar still shows
    // offsets inside it.
    preferences.m_innerLEDSpacing.Set(0.0);
    screen->SetField(&field);
    EXPECT_TRUE(std::isfinite(screen->GetLedScale()));
    EXPECT_GT(screen->GetLedScale(), 0.0f);
    // An error of 0 is the telling case: zero times an infinite scale is not a number and has no
    // usable LED offset.
    Drive(1, [&] { return Record(1.0, 1.0, 0.0); });
    EXPECT_EQ(screen->GetLightbar()->GetPrimaryOffset(), 0);
}

TEST_F(RunScreenTest, LevellingPluginDrivesTheLightbarWhenItSaysSo)
{
    SRunScreenServices services;
    // Returning true claims the lightbar for the plugin. The record's error of 3.0 would show 9 at
    // the default scale, so the -5 can only come from here.
    services.levellingLightbar = [](int* offset) {
        *offset = -5;
        return true;
    };
    CRunScreen::SetServices(services);
    subscriber->AddGuidanceListener(&marker);
    Drive(1, [] { return Record(1.0, 1.0, 3.0); });
    EXPECT_TRUE(screen->GetLightbar()->IsActive());
    EXPECT_EQ(screen->GetLightbar()->GetPrimaryOffset(), -5);
}

TEST_F(RunScreenTest, TightTurnIsAnnouncedOnceAndClosed)
{
    subscriber->AddGuidanceListener(&marker);
    BusProbe probe({kNotice});
    auto turning = [] {
        auto record = Record(1.0, 1.0);
        record->m_bTightTurn = true;
        record->m_TurnPointEast = 12.0;
        record->m_TurnPointNorth = 7.0;
        return record;
    };
    // Three records in one turn: a notice for each record would give three shows where one is
    // expected.
    Drive(3, turning);
    ASSERT_TRUE(probe.WaitFor(kNotice, SMessageBoxDataMessage::eShow));
    // WaitFor is satisfied by the first show, so the probe is flushed before counting to catch any
    // repeat that is still on its way.
    probe.Flush();
    ASSERT_EQ(probe.Count(kNotice, SMessageBoxDataMessage::eShow), 1);
    const auto& shown = static_cast<const SMessageBoxDataMessage&>(*probe.Of(kNotice, 0)[0].message);
    EXPECT_EQ(shown.m_pRequest->m_nRequestId, CRunScreen::kTightTurnRequestId);
    EXPECT_EQ(shown.m_pRequest->m_Heading, "Tight Turn Ahead");
    EXPECT_EQ(shown.m_pRequest->m_IconKind, 2);
    // The marker has to be on both views, so that it is there whichever of them is on the main
    // map. The casts give the two pointers the common type that the list needs.
    for (CAbstractMap* view : {static_cast<CAbstractMap*>(map->View()), static_cast<CAbstractMap*>(map->PerspectiveView())}) {
        const auto markers = view->TaggedMarkers();
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_STREQ(markers[0].tag, "?");
    }
    // The first record without the turn closes the notice; the second checks that it is not closed
    // again.
    Drive(2, [] { return Record(1.0, 1.0); });
    ASSERT_TRUE(probe.WaitFor(kNotice, SMessageBoxDataMessage::eClose));
    probe.Flush();
    EXPECT_EQ(probe.Count(kNotice, SMessageBoxDataMessage::eClose), 1);
    EXPECT_TRUE(map->View()->TaggedMarkers().empty());

    // With the steering plugin active, only records that ask for it warn.
    SRunScreenServices services;
    services.steeringActive = [] { return true; };
    CRunScreen::SetServices(services);
    // The earlier show is dropped, or it would spoil the count of 0 and satisfy the last wait.
    probe.Clear();
    Drive(2, turning);
    probe.Flush();
    EXPECT_EQ(probe.Count(kNotice, SMessageBoxDataMessage::eShow), 0);
    Drive(1, [&] {
        auto record = turning();
        record->m_bShowTightTurnWhileSteering = true;
        return record;
    });
    EXPECT_TRUE(probe.WaitFor(kNotice, SMessageBoxDataMessage::eShow));
}

TEST_F(RunScreenTest, RequestsGoToTheMapOrToABox)
{
    struct Case
    {
        int icon;
        int id; // at or below 43980: an automatic id
        bool onMap;
        int shownIcon;
        QColor colour;
    };
    const QColor orange(255, 128, 0);
    const QColor red(255, 0, 0);
    // Icons 3 and 4 reach the map even with an automatic id. Icon 2 does so with 50000 but not
    // with an automatic id, 43983 or 44005. For icon 1 the neighbours 56505 and 56506 part ways,
    // and 56517 is shown as icon 3 in red instead of icon 1 in orange.
    const Case cases[] = {
        {2, 0, false, 0, {}},          {2, 50000, true, 2, orange}, {2, 43983, false, 0, {}},
        {2, 44005, false, 0, {}},      {1, 56505, false, 0, {}},    {1, 56506, true, 1, orange},
        {1, 56517, true, 3, red},      {3, 0, true, 3, red},        {4, 0, true, 4, orange},
    };
    CMessageOverlay* overlay = map->Overlay();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "icon " << c.icon << " id " << c.id);
        // Clears what the case before left on the map; otherwise the overlay would still be shown
        // when a request that belongs in a box is checked.
        screen->RemoveMessageRequest(std::make_shared<const SMessageBoxCloseRequest>(QString(), -1));
        auto request = Request(c.icon, c.id, "Line one<br>two");
        EXPECT_EQ(screen->DisplayMessageRequest(request), c.onMap);
        EXPECT_EQ(overlay->IsShown(), c.onMap);
        // The icon and colour given for these cases are only fillers, so nothing more is compared.
        if (!c.onMap)
            continue;
        EXPECT_EQ(overlay->GetIcon(), c.shownIcon);
        EXPECT_EQ(overlay->GetColour(), c.colour);
        // The overlay holds plain text: the line break tag in the heading has become a newline.
        EXPECT_EQ(overlay->GetHeading(), "Line one\ntwo");
        EXPECT_EQ(overlay->GetRequestId(), request->m_IdText);
    }
    // A request to keep always gets its box.
    screen->RemoveMessageRequest(std::make_shared<const SMessageBoxCloseRequest>(QString(), -1));
    auto kept = Request(2, 50000);
    // The same icon and id went to the map in the table above, so the keep flag alone makes the
    // difference.
    kept->SetKeep(true);
    EXPECT_FALSE(screen->DisplayMessageRequest(kept));
}

TEST_F(RunScreenTest, CloseRequestsHideTheirMessage)
{
    CMessageOverlay* overlay = map->Overlay();
    auto request = Request(2, 50000);
    ASSERT_TRUE(screen->DisplayMessageRequest(request));
    struct Case
    {
        const char* id;
        int value;
        bool removes;
    };
    // The wrong id comes first, while there is still a message it could wrongly remove; the
    // matching id then finds it in place.
    const Case cases[] = {{"50001", 0, false}, {"50000", 0, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(screen->RemoveMessageRequest(std::make_shared<const SMessageBoxCloseRequest>(c.id, c.value)),
                  c.removes)
            << c.id;
    }
    EXPECT_FALSE(overlay->IsShown());
    EXPECT_EQ(overlay->GetRequestId(), "No Message");
    // -1 hides whatever is shown; with nothing shown it says so.
    ASSERT_TRUE(screen->DisplayMessageRequest(Request(3, 60000)));
    // The message shown has id 60000, so the "1" here does not match and it is the value -1 that
    // hides it.
    EXPECT_TRUE(screen->RemoveMessageRequest(std::make_shared<const SMessageBoxCloseRequest>("1", -1)));
    EXPECT_FALSE(overlay->IsShown());
    EXPECT_FALSE(screen->RemoveMessageRequest(std::make_shared<const SMessageBoxCloseRequest>("1", -1)));
}

TEST_F(RunScreenTest, TapOnTheMapMessageAnswersItWithinTheTimerPeriod)
{
    // The message gets its area when it is drawn, so this test needs the draw thread to know where
    // to tap.
    CDrawThread::Instance()->Start();
    BusProbe probe({kNotice, kSteeringCommandMessage});
    CMessageOverlay* overlay = map->Overlay();
    ASSERT_TRUE(screen->DisplayMessageRequest(Request(3, 43992, "[Imp] Steering alarm")));
    ASSERT_TRUE(ProcessUntil([&] { return !overlay->Area().isEmpty(); }, ScaledTimeoutMs(5000)))
        << "the message was never drawn";
    // Taken before the click, so the delay measured below covers the whole way from the tap to the
    // close message.
    const qint64 tapped = probe.Elapsed();
    Click(map->Widget(), overlay->Area().center());
    // Checked right after the click: the message disappears at once, while the close notice may
    // follow on the bus later.
    EXPECT_FALSE(overlay->IsShown());
    ASSERT_TRUE(probe.WaitFor(kNotice, SMessageBoxDataMessage::eClose, 1, ScaledTimeoutMs(2000)));
    const auto closes = probe.Of(kNotice, SMessageBoxDataMessage::eClose);
    const auto& close = static_cast<const SMessageBoxDataMessage&>(*closes[0].message);
    EXPECT_EQ(close.m_pCloseRequest->m_IdText, "43992");
    EXPECT_EQ(close.m_pCloseRequest->m_nValue, 0);
    // Up to 200 ms, scaled for slow machines, plus 100 ms of slack.
    EXPECT_LE(closes[0].atMs - tapped, ScaledTimeoutMs(200) + 100);
    // The box's end, and the steering alarm's acknowledgement for the implement.
    EXPECT_EQ(probe.Count(kNotice, SMessageBoxDataMessage::eEnded), 1);
    ASSERT_TRUE(probe.WaitFor(kSteeringCommandMessage, CRunScreen::kSteeringAcknowledge));
    const auto& ack = static_cast<const SSingleIntMessage&>(*probe.Of(kSteeringCommandMessage)[0].message);
    EXPECT_EQ(ack.m_nValue, 4);
    EXPECT_TRUE(overlay->GetHeading().isEmpty());
    // The tap went to the message, not to the zoom.
    EXPECT_EQ(map->View()->ViewMode(), 1);
    // A hidden message is not hit: the next tap there zooms.
    Click(map->Widget(), overlay->Area().center());
    // Hiding keeps the area, so this is the same spot as before. The zoom going from 1 to 2 shows
    // that the tap now falls through to the map.
    EXPECT_EQ(map->View()->ViewMode(), 2);
}

TEST_F(RunScreenTest, MapsDrawNothingWhileNoRecordComes)
{
    CDrawThread::Instance()->Start();
    subscriber->AddGuidanceListener(&marker);
    Drive(1, [] { return Record(1.0, 1.0); });
    ASSERT_TRUE(ProcessUntil([&] { return map->Widget()->PicturesPresented() > 0 &&
                                          map->SmallMapWidget()->PicturesPresented() > 0; },
                             ScaledTimeoutMs(5000)));
    // Lets drawing that is still under way finish, so the counts taken next are at rest.
    ProcessEvents(ScaledTimeoutMs(300));
    // The small map lies over the main one: putting either picture on the
    // screen must not make the other ask for a new one.
    const int main = map->Widget()->PicturesPresented();
    const int small = map->SmallMapWidget()->PicturesPresented();
    // Half a second without a record: if showing one map made the other redraw, the two would keep
    // each other going and the counts would climb.
    ProcessEvents(500);
    EXPECT_EQ(map->Widget()->PicturesPresented(), main);
    EXPECT_EQ(map->SmallMapWidget()->PicturesPresented(), small);
    // A record redraws the main map; the small one waits for every fourth.
    Drive(1, [] { return Record(2.0, 1.0); });
    ASSERT_TRUE(ProcessUntil([&] { return map->Widget()->PicturesPresented() > main; }, ScaledTimeoutMs(5000)));
    ProcessEvents(ScaledTimeoutMs(200));
    // One record may lead to two pictures at most. The wait before this gives an endless redraw
    // the time to go over that limit.
    EXPECT_LE(map->Widget()->PicturesPresented(), main + 2);
}

TEST_F(RunScreenTest, PluginItemsStayUnderTheMessage)
{
    struct Item : CMapItem
    {
        using CMapItem::CMapItem;
    };
    Item* under = new Item(nullptr);
    Item* over = new Item(nullptr);
    // With true the item goes to the bottom of the list; with false it goes above the other items
    // but still below the message.
    screen->AddMapItem(under, true);
    screen->AddMapItem(over, false);
    const QList<CMapItem*>& items = map->Widget()->Items();
    // Fatal on purpose, since the lines below index the list. The third entry is the overlay,
    // which is there without being added by the test.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], under);
    EXPECT_EQ(items[1], over);
    EXPECT_EQ(items[2], map->Overlay());
    // At system stop the plugin items go; the message stays for the next start.
    screen->RemovePluginItems();
    ASSERT_EQ(map->Widget()->Items().size(), 1);
    EXPECT_EQ(map->Widget()->Items()[0], map->Overlay());
    // The items come off the map undeleted and are freed here, once the map no longer lists them.
    delete under;
    delete over;
}

} // namespace
