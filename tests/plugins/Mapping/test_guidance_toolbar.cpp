// The guidance toolbar on the Mapping plugin's page: which page each press
// raises and what it sends on the bus, in order; Set B's "Use A+" point
// (measured with GeodSolve), the antenna offset, the pivot edge distance,
// when "Close|HL" is offered, and what closing a field does to a
// definition in progress.
#include "MappingPageSupport.h"

#include "core/DisplayStyle.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/Guidance/GenerationMessages.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"

#include "../../libs/fpl/ToolRunner.h"

#include <QDialog>
#include <QImage>
#include <QStackedWidget>

#include <cmath>
#include <string>
#include <vector>

using namespace GuiHarness;
using namespace MappingTest;
using T = CGuidanceToolbar;

namespace {

// Headings handed to Guide are in radians, so the quarter turn to east is written kPi / 2. The A+
// heading preference further down is in degrees.
const double kPi = 3.14159265358979323846;
// A step of a case that is not a button: the generation thread's notice
// that B may now be set.
const int kNoticeB = -1;
// The notice that the recorded path no longer fits a pivot.
const int kNoticeNotPivot = -2;

// Adds an implement the cases can alter to the page, plugin and preferences of the base fixture.
// One plugin serves a whole table of cases, so the looping tests that define a pattern open the
// field at the start of each pass and close it at the end. That keeps a half-made definition out
// of the next pass.
class ToolbarTest : public MappingPageTest
{
protected:
    void SetUp() override
    {
        // The base goes up first here and comes down last in TearDown, so the implement source is
        // set and cleared while the base fixture is still standing.
        MappingPageTest::SetUp();
        // The source hands out the address of a member of this fixture. It must be cleared before
        // the fixture goes, or the manager would be left with a dangling pointer.
        COperationsManager::SetImplementSource([this] { return &implement; });
        // The vehicle starts 10 m east and 20 m north, heading north. The antenna offset cases
        // measure their expected points from here.
        Guide(10.0, 20.0, 0.0, 0.5, 0.0);
    }
    void TearDown() override
    {
        COperationsManager::SetImplementSource(nullptr);
        MappingPageTest::TearDown();
    }
    // Lets one list of steps mix presses with notices from the generation thread. The two notices
    // are negative numbers in the same list as the button kinds, so no button kind may take -1 or
    // -2.
    void Step(int kind)
    {
        if (kind == kNoticeB)
            plugin->OnViewControlEvent(eNoticeBPointAllowed);
        else if (kind == kNoticeNotPivot)
            plugin->OnViewControlEvent(eNoticeNotAPivot);
        else
            Press(Button(kind));
    }
    // The positions of the last A or B message sent.
    static const SIO2PosMessage* LastPoint(const BusProbe& probe, int id)
    {
        // Gives null when no such message was sent, which callers check before reading. The
        // pointer is borrowed, so it is read while the probe is still alive.
        const auto sent = probe.Of(kCoreUIMessage, id);
        // The cast is unchecked: the id asked for must be one whose message is an SIO2PosMessage,
        // as the A and B points are.
        return sent.empty() ? nullptr : static_cast<const SIO2PosMessage*>(sent.back().message.get());
    }

    // Read through the source set in SetUp, so a change made here by a test counts at the next
    // press.
    CImplement implement;
};

// Each row plays its steps and compares the whole list of messages, so a missing, extra or swapped
// message fails. In each row the second operation event carries the row's own pattern number: the
// curve, pattern 1, gives {op, 7} and then {op, 1}.
TEST_F(ToolbarTest, EachPressSendsItsMessagesInOrderAndRaisesItsPage)
{
    struct Case
    {
        const char* name;
        int pattern;
        std::vector<int> steps;
        // Pairs of message type and id, in the order expected on the bus.
        std::vector<Sent> sent;
        int pageAfter;
    };
    const int op = kOperationEventMessage;
    const int cmd = kCoreUIMessage;
    const int box = SMessageBoxDataMessage::eMessageType;
    // Two rows are easily confused. The Cancel key and the not-a-pivot notice both send {cmd, 16}
    // and a message box, but Cancel goes back to page 0 while the notice leaves the pivot page, 5,
    // up. Likewise A+ and a curve's B both end in 14, the box and 5, but the curve needs the B
    // notice first.
    const Case cases[] = {
        {"A-B Set A: Record off, then A", 0, {T::eSwaths, T::eSetA}, {{op, 7}, {op, 0}, {cmd, 11}, {cmd, 12}}, 1},
        {"curve Set A: Record on, then A", 1, {T::eSwaths, T::eSetA}, {{op, 7}, {op, 1}, {cmd, 10}, {cmd, 12}}, 2},
        {"pivot Set A: Record on, then A", 2, {T::eSwaths, T::eSetA}, {{op, 7}, {op, 2}, {cmd, 10}, {cmd, 12}}, 5},
        {"A-B Use A+ completes at once",
         0,
         {T::eSwaths, T::eSetA, T::eSetB},
         {{op, 7}, {op, 0}, {cmd, 11}, {cmd, 12}, {cmd, 14}, {box, 1}, {cmd, 5}},
         0},
        {"curve Set B once B is allowed",
         1,
         {T::eSwaths, T::eSetA, kNoticeB, T::eSetB},
         {{op, 7}, {op, 1}, {cmd, 10}, {cmd, 12}, {cmd, 14}, {box, 1}, {cmd, 5}},
         0},
        {"Swaths during a FreeForm recording cancels it",
         4,
         {T::eSwaths, T::eRecord, T::eCancel, T::eSwaths},
         {{op, 7}, {op, 4}, {cmd, 33}, {cmd, 10}, {cmd, 17}, {box, 1}, {cmd, 16}, {box, 1}},
         6},
        {"a path that is no pivot cancels the pivot",
         2,
         {T::eSwaths, T::eSetA, kNoticeNotPivot},
         {{op, 7}, {op, 2}, {cmd, 10}, {cmd, 12}, {cmd, 16}, {box, 1}},
         5},
        {"Cancel", 1, {T::eSwaths, T::eSetA, T::eCancel}, {{op, 7}, {op, 1}, {cmd, 10}, {cmd, 12}, {cmd, 16}, {box, 1}}, 0},
        {"headland Record starts the recording", 3, {T::eSwaths, T::eRecord}, {{op, 7}, {op, 3}, {cmd, 10}, {cmd, 17}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int formRuns = 0;
        // Takes the place of the modal form and accepts at once, so the Swaths press returns
        // without a user. The choice is otherwise left at its defaults, and the pattern comes from
        // the preference set below. The runner refers to this pass's counter, so each pass sets a
        // new one.
        CGuidanceToolbar::SetSwathFormRunner([&formRuns] {
            ++formRuns;
            CGuidanceToolbar::SSwathChoice choice;
            choice.m_bAccepted = true;
            return choice;
        });
        // Every case starts from the guidance page with nothing defined.
        plugin->fieldOpened();
        // The field has just been opened again, so the vehicle gets its position anew before
        // anything is pressed.
        Guide(10.0, 20.0, 0.0, 0.5, 0.0);
        // A wrong starting page would make the rest of the row meaningless, so the test stops here
        // instead of going on.
        ASSERT_EQ(VisiblePage(), T::ePageGuidance);
        preferences.m_pattern.Set(c.pattern);
        // Messages caused by opening the field and guiding must be out of the way before the probe
        // starts, because the list is compared whole.
        Drain();
        // Listens to three message types; traffic of other types does not disturb the comparison.
        BusProbe probe({kCoreUIMessage, kOperationEventMessage, box});
        for (int kind : c.steps)
            Step(kind);
        EXPECT_EQ(SentSoFar(probe), c.sent);
        EXPECT_EQ(VisiblePage(), c.pageAfter);
        // The form opens only for a press outside a definition.
        EXPECT_EQ(formRuns, 1);
        // Several rows end in the middle of a definition, for example on page 1 with only A set.
        // Closing the field ends it before the next row.
        plugin->fieldClosing();
    }
}

// Checks B against an independent solution: GeodSolve takes the A and B that were sent and returns
// the azimuth and distance between them, which must match the heading asked for and
// kAPlusDistance.
TEST_F(ToolbarTest, UseAPlusPutsBFiveKilometresAlongTheAPlusHeading)
{
    // A machine without the tool skips the test and does not fail it.
    if (!fpltest::ToolAvailable("GeodSolve"))
        GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
    // North, a slanting heading, and west written as a negative angle.
    const double headings[] = {0.0, 37.5, -90.0};
    for (double degrees : headings) {
        SCOPED_TRACE(degrees);
        plugin->fieldOpened();
        Guide(10.0, 20.0, 0.0, 0.5, 0.0);
        // The vehicle itself keeps heading north, so at 37.5 a B laid along the vehicle's heading
        // instead of this one would be 37.5 degrees out.
        preferences.m_aHeading.Set(degrees);
        StartPattern(0);
        Drain();
        BusProbe probe({kCoreUIMessage});
        Press(Button(T::eSetA));
        // Confirms that the next press is the A+ offer and not an ordinary Set B.
        ASSERT_EQ(Button(T::eSetB)->text(), QStringLiteral("Use A+"));
        Press(Button(T::eSetB));
        ASSERT_TRUE(probe.Flush());
        const SIO2PosMessage* points = LastPoint(probe, eCmdPointB);
        ASSERT_NE(points, nullptr);
        // In a B message the first position is A and the second is B. They are copied because the
        // message is reached through a pointer to const, while UpdateLLA works on the position
        // itself.
        CPosition a = points->m_Position1;
        CPosition b = points->m_Position2;
        a.UpdateLLA();
        b.UpdateLLA();
        const LLAPoint la = a.GetLLA();
        const LLAPoint lb = b.GetLLA();
        // Room enough: a number such as -179.123456789012 takes 17 characters, so four of them
        // with three spaces and the end mark need 72.
        char input[160];
        // Twelve decimals of a degree are about a ten-thousandth of a millimetre on the ground,
        // far below the 0.05 m allowed. The order is latitude then longitude, for A and then B.
        std::snprintf(input, sizeof input, "%.12f %.12f %.12f %.12f", la.latitude, la.longitude, lb.latitude,
                      lb.longitude);
        std::string out;
        // The -i option asks for the inverse problem: two points in, azimuths and distance out.
        ASSERT_TRUE(fpltest::RunTool({"GeodSolve", "-i", "-p", "9", "--input-string", input}, &out));
        const std::vector<double> ref = fpltest::ParseNumbers(out); // azi1 azi2 s12
        ASSERT_EQ(ref.size(), 3u);
        // Uses the azimuth at A. The one at B, ref[1], differs slightly because the meridians
        // converge between the two points.
        double azimuth = ref[0] - degrees;
        // Brings the difference into -180 to 180, so that equal directions written differently
        // agree. An azimuth of 270 against a heading of -90 gives 360, which one turn of the loop
        // makes 0.
        while (azimuth > 180.0)
            azimuth -= 360.0;
        while (azimuth < -180.0)
            azimuth += 360.0;
        // Over five kilometres 0.01 degree is about 0.9 m to the side.
        EXPECT_NEAR(azimuth, 0.0, 0.01);
        EXPECT_NEAR(ref[2], T::kAPlusDistance, 0.05);
        // Completed at once: back on the guidance page, nothing defined.
        EXPECT_EQ(VisiblePage(), T::ePageGuidance);
        // Checked apart from the page, since the flag and the visible page are separate pieces of
        // state.
        EXPECT_FALSE(plugin->m_bDefining.load());
        plugin->fieldClosing();
    }
}

// The expected A is the vehicle's position moved by the offset at right angles to its heading:
// east + offset * cos(heading), north - offset * sin(heading). With 2 m at a heading of east this
// gives 10 and 20 - 2 = 18.
TEST_F(ToolbarTest, TheAntennaOffsetMovesAToTheRightOfTheVehicle)
{
    struct Case
    {
        double offset;
        double heading;
        double east;
        double north;
    };
    // Right of travel: east when heading north, south when heading east.
    const Case cases[] = {{1.0, 0.0, 11.0, 20.0}, {-1.0, 0.0, 9.0, 20.0}, {2.0, kPi / 2.0, 10.0, 18.0}, {0.0, 0.3, 10.0, 20.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " m at " << c.heading);
        // Set before A is pressed, and set anew in each row because the implement lives through
        // the whole loop.
        implement.setAntennaLeftRightOffset(c.offset);
        plugin->fieldOpened();
        Guide(10.0, 20.0, c.heading, 0.5, c.heading);
        StartPattern(1);
        Drain();
        BusProbe probe({kCoreUIMessage});
        Press(Button(T::eSetA));
        ASSERT_TRUE(probe.Flush());
        const SIO2PosMessage* points = LastPoint(probe, eCmdPointA);
        ASSERT_NE(points, nullptr);
        const ENUPoint a = points->m_Position1.GetENU();
        EXPECT_NEAR(a.east, c.east, 1e-9);
        EXPECT_NEAR(a.north, c.north, 1e-9);
        // The pattern thread reads the point's latitude and longitude.
        const LLAPoint lla = points->m_Position1.GetLLA();
        // A hundredth of a degree is about a kilometre, so this shows that latitude and longitude
        // were filled in for this field, not how exact they are. The metre offsets are checked
        // above.
        EXPECT_NEAR(lla.latitude, -33.86, 0.01);
        EXPECT_NEAR(lla.longitude, 151.20, 0.01);
        // Nothing is known of B yet, and the message must say so with a null position.
        EXPECT_TRUE(points->m_Position2.IsNull());
        plugin->fieldClosing();
    }
}

// Whatever is typed, the pivot completes and returns to the guidance page; the distance decides
// whether one extra event is sent. With 900 the list is 13, 14, the box and 5, with no edge
// distance among them.
TEST_F(ToolbarTest, ThePivotEdgeDistanceIsSentOnlyWithinHalfAMile)
{
    struct Case
    {
        const char* typed;
        bool sent;
        double metres;
    };
    // 804.672 is half of 1609.344 m, so the limit itself is still accepted. Zero is a real
    // distance and is sent too.
    const Case cases[] = {{"0", true, 0.0}, {"12.5", true, 12.5}, {"804.672", true, 804.672}, {"900", false, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        plugin->fieldOpened();
        Guide(10.0, 20.0, 0.0, 0.5, 0.0);
        StartPattern(2);
        Press(Button(T::eSetA));
        plugin->OnViewControlEvent(eNoticeBPointAllowed);
        Drain();
        BusProbe probe({kCoreUIMessage, kOperationEventMessage, SMessageBoxDataMessage::eMessageType});
        QString title;
        // Must be set up before the press, because the keypad is modal and the press does not
        // return until it closes.
        WhenModal(
            [&](QWidget* widget) {
                // The unchecked cast relies on the name given to WhenModal below.
                auto* keypad = static_cast<NumberKeyboard*>(widget);
                title = keypad->windowTitle();
                // Cleared first, so the typed digits do not join whatever the keypad opens with.
                keypad->onButtonClear();
                for (QChar ch : QString::fromLatin1(c.typed))
                    keypad->AddCharacter(QString(ch));
                keypad->GetOkKey()->click();
                // If OK leaves the keypad open, rejecting it ends the modal loop, so that the
                // press can return and the row can finish.
                if (keypad->isVisible())
                    keypad->reject();
            },
            "NumberKeyboard");
        Press(Button(T::eSetB));
        const int op = kOperationEventMessage;
        const int cmd = kCoreUIMessage;
        std::vector<Sent> expected = {{cmd, 13}};
        // The edge distance belongs between command 13 and point B, so it is added before the rest
        // of the list.
        if (c.sent)
            expected.push_back({op, eOpPivotEdgeDistance});
        expected.insert(expected.end(), {{cmd, 14}, {SMessageBoxDataMessage::eMessageType, 1}, {cmd, 5}});
        EXPECT_EQ(SentSoFar(probe), expected);
        if (c.sent) {
            const auto edge = probe.Of(op, eOpPivotEdgeDistance);
            ASSERT_EQ(edge.size(), 1u);
            // The value arrives as typed: 12.5 on the keypad is 12.5 in the message.
            EXPECT_NEAR(static_cast<const SSingleDoubleValueMessage*>(edge.front().message.get())->m_Value, c.metres, 1e-6);
        }
        EXPECT_EQ(VisiblePage(), T::ePageGuidance);
        plugin->fieldClosing();
    }
}

// Tries the four combinations of the two conditions by setting the plugin's state directly, then
// presses the key in the one state that offers it.
TEST_F(ToolbarTest, CloseHeadlandIsOfferedOnlyWhileRecordingWithBKnown)
{
    StartPattern(3);
    ASSERT_EQ(VisiblePage(), T::ePageHeadland);
    // The same kind of key reads "Done" on the A-B page; here on the headland page it has its own
    // caption.
    QPushButton* close = Button(T::eDone);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close\nHL"));
    struct Case
    {
        bool recording;
        bool bKnown;
        bool offered;
    };
    // The row with both conditions true must stay last: the press after the loop uses the state it
    // leaves behind.
    const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "recording " << c.recording << ", B " << c.bKnown);
        plugin->m_bRecording = c.recording;
        // B counts as unknown when its coordinates are the null value. A zero would not do, as it
        // is a real coordinate.
        plugin->SetPointB(c.bKnown ? ENUPoint{0.0, 100.0, 0.0} : ENUPoint{kFPLNullDouble, kFPLNullDouble, kFPLNullDouble});
        // Setting the state by hand does not go through a press, so the toolbar is told to read it
        // again.
        plugin->RefreshToolbar();
        EXPECT_EQ(close->isEnabled(), c.offered);
        // Infill follows the recording on this page.
        EXPECT_EQ(Button(T::eInfill)->isEnabled(), c.recording);
    }
    Drain();
    BusProbe probe({kCoreUIMessage});
    Press(close);
    EXPECT_EQ(SentSoFar(probe), (std::vector<Sent>{{kCoreUIMessage, 18}, {kCoreUIMessage, 5}}));
    EXPECT_EQ(VisiblePage(), T::ePageGuidance);
    EXPECT_FALSE(plugin->m_bRecording.load());
}

// Closing the field in the middle of a definition has two outcomes: with A and B set the cancel
// command must not be sent, and with A alone it must be sent once. Either way the toolbar ends on
// the guidance page with nothing being defined.
TEST_F(ToolbarTest, ClosingTheFieldCompletesAnABLineWithBothPointsAndCancelsOneWithOnlyA)
{
    struct Case
    {
        bool bSet;
        bool cancelled;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.bSet ? "A and B" : "A only");
        plugin->fieldOpened();
        Guide(10.0, 20.0, 0.0, 0.5, 0.0);
        StartPattern(0);
        Press(Button(T::eSetA));
        if (c.bSet) {
            // Once the notice has come, the B press stays on the A-B page with Done enabled.
            // Without it the key would offer A+, which completes at once and leaves nothing for
            // the closing to do.
            plugin->OnViewControlEvent(eNoticeBPointAllowed);
            // Moves the vehicle 100 m north, from 20 to 120, so that B is a different point from
            // A.
            Guide(10.0, 120.0, 0.0, 0.5, 0.0);
            Press(Button(T::eSetB));
            ASSERT_EQ(VisiblePage(), T::ePageABLine);
            ASSERT_TRUE(Button(T::eDone)->isEnabled());
            EXPECT_FALSE(Button(T::eCancel)->isEnabled());
        }
        Drain();
        // Started after the presses, so it hears what closing the field sends and not what
        // defining the points sent.
        BusProbe probe({kCoreUIMessage});
        plugin->fieldClosing();
        EXPECT_EQ(probe.Flush() && probe.Count(kCoreUIMessage, eCmdCancelDefinition) == 1, c.cancelled);
        EXPECT_EQ(VisiblePage(), T::ePageGuidance);
        EXPECT_FALSE(plugin->m_bDefining.load());
    }
}

TEST_F(ToolbarTest, PagesAndButtonsSitWhereTheDriverExpectsThem)
{
    QStackedWidget* stack = plugin->Toolbar();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->count(), CMappingPlugin::kToolbarPages);
    struct Case
    {
        int page;
        int kind;
        const char* caption;
    };
    // A kind alone does not name a key: eCancel reads "Cancel", "Back to HL" or "Back" depending
    // on the page, so each row gives the page as well.
    const Case cases[] = {
        {0, T::eSwaths, "Swaths\n..."}, {0, T::eSkip, "Skip"},           {0, T::ePause, "Pause"},
        {1, T::eCancel, "Cancel"},      {1, T::eSetA, "Set A"},          {1, T::eSetB, "Set B"},
        {1, T::eDone, "Done"},          {2, T::eCancel, "Cancel"},       {2, T::eSetA, "Set A"},
        {2, T::eRecord, "Record"},      {2, T::eSetB, "Set B"},          {3, T::eCancel, "Cancel"},
        {3, T::eRecord, "Record"},      {3, T::eInfill, "Infill"},       {3, T::eDone, "Close\nHL"},
        {4, T::eCancel, "Back to\nHL"}, {4, T::eSetA, "Set A"},          {4, T::eSetB, "Set B"},
        {4, T::eRecord, "Record"},      {5, T::eCancel, "Cancel"},       {5, T::eSetA, "Set A"},
        {5, T::eRecord, "Record"},      {5, T::eSetB, "Set B"},          {6, T::eSwaths, "Swaths\n..."},
        {6, T::eInfill, "Define\nFF"},  {6, T::eSkip, "Next\nPath"},     {6, T::ePause, "Pause"},
        {7, T::eCancel, "Back"},        {7, T::eRecord, "Free\nForm"},   {7, T::eSetA, "Set A"},
        {7, T::eSetB, "Set B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " " << c.caption);
        QPushButton* button = Button(c.kind, c.page);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(button->parentWidget(), stack->widget(c.page));
        // On its page, 48 high at y 2, clear of the page's other keys.
        EXPECT_TRUE(QRect(0, 0, 231, 52).contains(button->geometry()));
        EXPECT_EQ(button->y(), 2);
        EXPECT_EQ(button->height(), 48);
        // Goes through the page's push buttons themselves, so a key that has no row above is still
        // checked against those that have one.
        for (const QPushButton* other : stack->widget(c.page)->findChildren<QPushButton*>()) {
            if (other == button)
                continue;
            EXPECT_FALSE(other->geometry().intersects(button->geometry())) << other->text().toStdString();
        }
    }
    // The guidance page's keys stay where they were: the pause key with the
    // room "Resume" takes.
    EXPECT_EQ(Button(T::eSwaths, 0)->geometry(), QRect(2, 2, 90, 48));
    EXPECT_EQ(Button(T::eSkip, 0)->geometry(), QRect(96, 2, 60, 48));
    // The three keys fill the row with gaps of 4: 2 + 90 = 92, then 96 + 60 = 156, then 160 + 70 =
    // 230, just inside the 231 allowed above.
    EXPECT_EQ(Button(T::ePause, 0)->geometry(), QRect(160, 2, 70, 48));
    // Kinds a page does not have are not found.
    EXPECT_EQ(Button(T::eRecord, T::ePageABLine), nullptr);
    // Null is how Button reports a key that is not on the page, which is why the other tests check
    // it before use.
    EXPECT_EQ(Button(T::eSetA, T::ePageGuidance), nullptr);
    // The page is on the run screen's side tab.
    EXPECT_EQ(plugin->Page()->window(), screen);
    EXPECT_FALSE(Button(T::eSkip, T::ePageGuidance)->isEnabled());
}

// Every caption a key shows, in every state it can be in, keeps 2 pixels
// clear of the key's 2-pixel frame, drawn in the display's style: the
// captions the keys change to (A+, Resume, a cancelled FreeForm
// definition) and the Record and FreeForm toggles held down.
TEST_F(ToolbarTest, EveryCaptionKeepsClearOfItsKeysFrame)
{
    struct Case
    {
        int page;
        int kind;
        std::vector<const char*> captions;
    };
    const Case cases[] = {
        {1, T::eCancel, {"Cancel"}},          {1, T::eSetB, {"Set B", "Use A+"}},  {1, T::eDone, {"Done"}},
        {2, T::eRecord, {"Record"}},          {3, T::eRecord, {"Record"}},         {3, T::eDone, {"Close\nHL"}},
        {4, T::eCancel, {"Back to\nHL"}},     {4, T::eSetA, {"Set A"}},            {4, T::eSetB, {"Set B", "Use A+"}},
        {4, T::eRecord, {"Record"}},          {5, T::eRecord, {"Record"}},         {6, T::eSwaths, {"Swaths\n...", "Cancel\nFF"}},
        {6, T::eInfill, {"Define\nFF"}},      {6, T::eSkip, {"Next\nPath"}},       {6, T::ePause, {"Pause", "Resume"}},
        {7, T::eCancel, {"Back"}},            {7, T::eRecord, {"Free\nForm"}},
        {0, T::ePause, {"Pause", "Resume"}},
    };
    // Declared outside the loop because setStyle does not take ownership: the style must live
    // until the last key has its own style back.
    CDisplayStyle style;
    // Two pixels of frame and two of clearance. A key of 90 by 48 leaves its caption columns 4 to
    // 85 and rows 4 to 43.
    const int margin = 2 + 2;
    for (const Case& c : cases) {
        QPushButton* button = Button(c.kind, c.page);
        ASSERT_NE(button, nullptr);
        // Caption, enabled state, toggle and style are changed below, so they are kept here and
        // put back at the end of the row.
        const QString own = button->text();
        const bool wasEnabled = button->isEnabled();
        const bool wasOn = button->isChecked();
        QStyle* const wasStyle = button->style();
        button->setStyle(&style);
        for (const char* caption : c.captions)
            for (const bool enabled : {true, false})
                for (const bool on : {false, true}) {
                    // A key that cannot be toggled ignores setChecked, so this round would repeat
                    // the one before it.
                    if (on && !button->isCheckable())
                        continue;
                    SCOPED_TRACE(testing::Message() << "page " << c.page << " \"" << caption << "\""
                                                    << (enabled ? "" : " disabled") << (on ? " held down" : ""));
                    button->setEnabled(enabled);
                    button->setChecked(on);
                    button->setText(QString::fromLatin1(caption));
                    // The key is drawn once with its caption and once without, in the same state
                    // and style. The pixels that differ are therefore the caption's ink, and the
                    // frame and background drop out.
                    const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
                    button->setText(QString());
                    const QImage bare = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
                    QRect ink;
                    // Grows a bounding box around the differing pixels: two at (10, 12) and (40,
                    // 30) give columns 10 to 40 and rows 12 to 30.
                    for (int y = 0; y < shown.height(); ++y)
                        for (int x = 0; x < shown.width(); ++x)
                            if (shown.pixel(x, y) != bare.pixel(x, y))
                                ink |= QRect(x, y, 1, 1);
                    // A caption that drew nothing has no box to measure, so it stops the test
                    // here.
                    ASSERT_FALSE(ink.isEmpty());
                    EXPECT_TRUE(button->rect().adjusted(margin, margin, -margin, -margin).contains(ink))
                        << "ink " << ink.left() << ".." << ink.right() << " in a key " << button->width() << " wide";
                }
        button->setStyle(wasStyle);
        button->setText(own);
        button->setChecked(wasOn);
        button->setEnabled(wasEnabled);
    }
}

} // namespace

// A+ is the A-B line's offer: its B key reads it, on its own page, whichever
// page is up when the toolbar refreshes; the curve's and the pivot's B keys
// (other pages) keep "Set B".
TEST_F(ToolbarTest, OnlyTheABLinesBKeyOffersAPlus)
{
    plugin->fieldOpened();
    Guide(10.0, 20.0, 0.0, 0.5, 0.0);
    StartPattern(0);
    Drain();
    Press(Button(T::eSetA));
    // Page 1 is named outright, so its key can be read while another page is up.
    ASSERT_EQ(Button(T::eSetB, 1)->text(), QStringLiteral("Use A+"));
    QStackedWidget* stack = plugin->Toolbar();
    ASSERT_NE(stack, nullptr);
    for (int page : {2, 5}) {
        SCOPED_TRACE(page);
        // Raises the curve's or pivot's page by hand while the A-B definition is still in
        // progress. A refresh that wrote "Use A+" on the visible page's B key would show up here.
        stack->setCurrentIndex(page);
        plugin->RefreshToolbar();
        EXPECT_EQ(Button(T::eSetB, page)->text(), QStringLiteral("Set B"));
        EXPECT_EQ(Button(T::eSetB, 1)->text(), QStringLiteral("Use A+"));
    }
    // Puts the A-B page back up before the field closes and ends the definition.
    stack->setCurrentIndex(1);
    plugin->fieldClosing();
}
