// Pause and skip on the guidance toolbar: the pause box, the pause command
// and the captions; the skip entry's default and sign, its reduction into
// one swath width (a width of 0 refused), headland skips adding up, when
// Skip is offered, and the guidance the library gives after a skip.
#include "CaptionRoom.h"
#include "MappingPageSupport.h"

#include "core/Field/Field.h"
#include "core/GUI/Map/MapView2D.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/Guidance/GenerationMessages.h"
#include "core/Bus/GuidanceMessages.h"
#include "libs/fpl/guidance/FPLGuidance.h"
#include "plugins/Mapping/PauseSkip.h"

#include "../../libs/fpl/OwnedSwath.h"

#include <algorithm>
#include <cmath>

using namespace GuiHarness;
using namespace MappingTest;
using T = CGuidanceToolbar;

namespace {

const double kPi = 3.14159265358979323846;

class PauseSkipTest : public MappingPageTest
{
protected:
    void SetUp() override
    {
        MappingPageTest::SetUp();
        LayNorthLine();
    }

    // Main swath 0 of an A-B pattern along east = 0, heading north, made
    // current.
    void LayNorthLine()
    {
        FPL_ScopedLock lock;
        _fpl_Field.Pattern = ePTRN_PARALLEL_AB;
        _fpl_Field.PointA = {0.0, -100.0, 0.0};
        _fpl_Field.PointB = {0.0, 500.0, 0.0};
        _fpl_Field.ABHeading = 0.0;
        _fpl_Field.ABLength = 600.0;
        _fpl_Field.ReferencePoint = _fpl_Field.PointA;
        ASSERT_TRUE(fpltest::FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero],
                                       {{0.0, -100.0, 0.0}, {0.0, 500.0, 0.0}}));
        _fpl_Field.PatternDefined = true;
        FPL_ResetGuidanceState();
        FPL_SetLookAhead(4, 0.0, 0.0, 1);
        ASSERT_EQ(FPL_SetCurrentSwath({0, eSwathMain}).kind, eSwathMain);
    }

    // The library's guidance for the vehicle at (east, north).
    static FPL_GuidanceInfo LibraryGuidance(double east, double north, double heading)
    {
        CPosition position;
        position.SetENU(east, north, 0.0);
        position.UpdateLLA();
        FPL_VehicleFix fix = {};
        fix.position = position.GetLLA();
        fix.local = position.GetENU();
        fix.heading = heading;
        fix.speed = 8.0;
        fix._enu_Nature = eDirectPos;
        FPL_GuidanceInfo info;
        FPL_ScopedLock lock;
        FPL_GetGuidance(&fix, &info);
        return info;
    }

    // East of the base line (main swath 0) at its first point.
    static double BaseLineEast()
    {
        FPL_ScopedLock lock;
        const FPL_Swath& zero = _fpl_MainSwath[kFPLMainSwathIndexOfZero];
        return zero.PointCount > 0 ? zero.pPoint[0].east : kFPLNullDouble;
    }

    // Presses Skip; the keypad shows its default (read back into offered)
    // and is accepted with typed (the default when empty).
    void Skip(double* offered, const QString& typed = QString())
    {
        WhenModal(
            [&](QWidget* widget) {
                auto* keypad = static_cast<NumberKeyboard*>(widget);
                if (offered)
                    *offered = keypad->GetDouble();
                if (!typed.isEmpty()) {
                    keypad->onButtonClear();
                    for (QChar ch : typed)
                        keypad->AddCharacter(QString(ch));
                }
                keypad->GetOkKey()->click();
                if (keypad->isVisible())
                    keypad->reject();
            },
            "NumberKeyboard");
        Press(Button(T::eSkip, T::ePageGuidance));
    }

    // The swath numbers the skips published.
    static std::vector<int> SkipNumbers(const BusProbe& probe)
    {
        std::vector<int> out;
        for (const auto& m : probe.Of(kOperationEventMessage, eOpSelectSwath))
            out.push_back(static_cast<const SSingleIntMessage*>(m.message.get())->m_nValue);
        return out;
    }
};

TEST_F(PauseSkipTest, PauseMarksThePositionAndResumeClearsIt)
{
    int hookCalls = 0;
    PluginHooks::SetPauseChangeHook([&hookCalls] { ++hookCalls; });
    Guide(4.0, 50.0, 0.0, 0.0, 0.0);
    QPushButton* pause = Button(T::ePause, T::ePageGuidance);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->text(), QStringLiteral("Pause"));
    const int box = SMessageBoxDataMessage::eMessageType;
    struct Step
    {
        bool pausedAfter;
        std::vector<Sent> sent;
        const char* caption;
    };
    const Step steps[] = {
        {true, {{box, SMessageBoxDataMessage::eShow}, {kCoreUIMessage, eCmdPauseChanged}}, "Resume"},
        {false, {{box, SMessageBoxDataMessage::eClose}, {kCoreUIMessage, eCmdPauseChanged}}, "Pause"},
    };
    int calls = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.caption);
        Drain();
        BusProbe probe({kCoreUIMessage, kOperationEventMessage, box});
        Press(pause);
        EXPECT_EQ(SentSoFar(probe), s.sent);
        const auto boxes = probe.Of(box);
        ASSERT_EQ(boxes.size(), 1u);
        const auto* message = static_cast<const SMessageBoxDataMessage*>(boxes.front().message.get());
        if (s.pausedAfter) {
            ASSERT_TRUE(message->m_pRequest);
            EXPECT_EQ(message->m_pRequest->m_nRequestId, CPauseSkip::kPauseBoxId);
            EXPECT_EQ(message->m_pRequest->m_IconKind, 1);
            EXPECT_TRUE(message->m_pRequest->m_Heading.startsWith("Your pause position is marked"));
        } else {
            ASSERT_TRUE(message->m_pCloseRequest);
            EXPECT_EQ(message->m_pCloseRequest->m_IdText, QStringLiteral("57411"));
        }
        EXPECT_EQ(field.HasPausePosition(), s.pausedAfter);
        EXPECT_EQ(pause->text(), QString::fromLatin1(s.caption));
        EXPECT_EQ(Button(T::ePause, T::ePageFreeFormGuide)->text(), QString::fromLatin1(s.caption));
        // Whole on both pages, clear of the key's edges, and so are the
        // keys beside it.
        for (int page : {int(T::ePageGuidance), int(T::ePageFreeFormGuide)})
            for (int kind : {int(T::ePause), int(T::eSkip), int(T::eSwaths), int(T::eInfill)})
                if (QPushButton* key = Button(kind, page))
                    for (const QString& fault : CaptionRoom::Faults(key))
                        ADD_FAILURE() << "page " << page << ": " << fault.toStdString();
        EXPECT_EQ(Button(T::eSwaths, T::ePageGuidance)->isEnabled(), !s.pausedAfter);
        EXPECT_EQ(hookCalls, ++calls);
        bool marked = false;
        for (const STaggedMarker& marker : screen->GetTopDownView()->TaggedMarkers())
            marked = marked || QString::fromLatin1(marker.tag) == QStringLiteral("PP");
        EXPECT_EQ(marked, s.pausedAfter);
    }
    if (field.HasPausePosition())
        field.ClearPausePosition();
    PluginHooks::SetPauseChangeHook(nullptr);
}

TEST_F(PauseSkipTest, ASkipIsReducedIntoOneSwathWidth)
{
    const double w = kWidth;
    struct Case
    {
        double x;
        double y;
    };
    const Case cases[] = {{1.5 * w, 0.5 * w}, {-1.5 * w, -0.5 * w}, {w, w},        {-w, -w},
                          {2.0 * w, w},       {0.25, 0.25},         {-0.25, -0.25}, {499.5, 9.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(CPauseSkip::ReduceToSwath(c.x, w), c.y, 1e-9);
    }
}

TEST_F(PauseSkipTest, TheSkipDefaultIsToHereAndTheGuidanceFollowsTheShiftedLine)
{
    struct Case
    {
        const char* name;
        double east;    // of the vehicle; the line runs north along east 0
        double heading; // radians
    };
    const Case cases[] = {
        {"right of the line, heading along it", 2.5, 0.0},
        {"left of the line, heading along it", -2.5, 0.0},
        {"right of the line seen from the north, heading against it", -2.5, kPi},
        {"heading 170 degrees against the line", 3.0, 170.0 * kPi / 180.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayNorthLine();
        const FPL_GuidanceInfo before = LibraryGuidance(c.east, 50.0, c.heading);
        // The library's cross-track is the vehicle's distance off the line.
        ASSERT_NEAR(std::fabs(before.XTE), std::fabs(c.east), 1e-6);
        Guide(c.east, 50.0, c.heading, before.LookAheadXTE, 0.0);
        ASSERT_TRUE(Button(T::eSkip, T::ePageGuidance)->isEnabled());
        Drain();
        BusProbe probe({kOperationEventMessage});
        double offered = 0.0;
        Skip(&offered);
        EXPECT_NEAR(offered, -before.LookAheadXTE, 1e-9);
        ASSERT_TRUE(probe.Flush());
        EXPECT_EQ(SkipNumbers(probe), std::vector<int>{0});
        // The line now runs through the vehicle: the library's guidance and
        // the test's own distance to the moved line agree, both nil.
        EXPECT_NEAR(BaseLineEast(), c.east, 1e-6);
        const FPL_GuidanceInfo after = LibraryGuidance(c.east, 50.0, c.heading);
        EXPECT_NEAR(after.XTE, c.east - BaseLineEast(), 1e-6);
        EXPECT_NEAR(after.XTE, 0.0, 1e-6);
    }
}

TEST_F(PauseSkipTest, AlongTheLineTheEntryIsShiftedAgainstItItIsShiftedBack)
{
    // A cross-track of 2.5 m: heading along the line the default -2.5 asks
    // for a shift of 2.5 m, heading against it for -2.5 m (shifts positive
    // to the right of the line's direction).
    struct Case
    {
        double heading;
        double shift;
    };
    for (const Case& c : {Case{0.0, 2.5}, Case{kPi, -2.5}, Case{170.0 * kPi / 180.0, -2.5}}) {
        SCOPED_TRACE(c.heading);
        LayNorthLine();
        Guide(10.0, 50.0, c.heading, 2.5, 0.0);
        double offered = 0.0;
        Skip(&offered);
        EXPECT_NEAR(offered, -2.5, 1e-9);
        // Right of a line heading north is east.
        EXPECT_NEAR(BaseLineEast(), c.shift, 1e-6);
    }
}

TEST_F(PauseSkipTest, AZeroSwathWidthOrATinySkipChangesNothing)
{
    struct Case
    {
        const char* name;
        double width;
        QString typed;
    };
    const Case cases[] = {{"width 0", 0.0, QString()},
                          {"negative width", -3.0, QString()},
                          {"a skip of 1 mm", kWidth, QStringLiteral("0.001")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayNorthLine();
        {
            FPL_ScopedLock lock;
            _fpl_Field.SwathWidth = c.width;
        }
        Guide(2.5, 50.0, 0.0, 2.5, 0.0);
        Drain();
        BusProbe probe({kOperationEventMessage});
        Skip(nullptr, c.typed);
        ASSERT_TRUE(probe.Flush());
        EXPECT_TRUE(SkipNumbers(probe).empty());
        EXPECT_NEAR(BaseLineEast(), 0.0, 1e-9);
    }
}

TEST_F(PauseSkipTest, HeadlandSkipsAddUpAndGoOutAsTheRingPlus10000)
{
    // A square boundary, clockwise, and its first ring half a swath inside.
    const std::vector<ENUPoint> boundary = {{0, 0, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}, {0, 0, 0}};
    const double h = kWidth / 2.0;
    const std::vector<ENUPoint> ring = {{h, h, 0}, {h, 100 - h, 0}, {100 - h, 100 - h, 0}, {100 - h, h, 0}, {h, h, 0}};
    {
        FPL_ScopedLock lock;
        _fpl_Field.Pattern = ePTRN_HEADLAND_AB_AUTO;
        ASSERT_TRUE(fpltest::FillSwath(&_fpl_BoundarySwath, boundary));
        ASSERT_TRUE(fpltest::FillSwath(&_fpl_HeadlandSwath[0], ring));
    }
    const auto current = [] {
        FPL_ScopedLock lock;
        _fpl_CurrentSwathId = {1, eSwathHeadland};
    };
    Drain();
    BusProbe probe({kOperationEventMessage});
    double total = 0.0;
    for (const char* typed : {"2", "3"}) {
        SCOPED_TRACE(typed);
        current();
        // Outside the ring, heading north along its west side.
        Guide(h - 4.0, 50.0, 0.0, 4.0, 0.0);
        double offered = 0.0;
        Skip(&offered, QString::fromLatin1(typed));
        // Out/In entry: the distance off the ring, outward.
        EXPECT_NEAR(offered, 4.0, 1e-9);
        total += QString::fromLatin1(typed).toDouble();
        EXPECT_NEAR(plugin->m_HeadlandShift.load(), total, 1e-9);
    }
    ASSERT_TRUE(probe.Flush());
    EXPECT_EQ(SkipNumbers(probe), (std::vector<int>{10001, 10001}));
    // The first ring lies the whole shift farther out than half a swath
    // inside the boundary.
    FPL_ScopedLock lock;
    ASSERT_GT(_fpl_HeadlandSwath[0].PointCount, 0);
    double west = 1e9;
    for (int i = 0; i < _fpl_HeadlandSwath[0].PointCount; ++i)
        west = std::min(west, _fpl_HeadlandSwath[0].pPoint[i].east);
    EXPECT_NEAR(west, h - total, 1e-3);
}

TEST_F(PauseSkipTest, SkipIsOfferedOnlyWhileDrivingAlongTheLineUnpausedAndDisengaged)
{
    struct Case
    {
        const char* name;
        double headingDegrees;
        bool paused;
        bool engaged;
        bool defining;
        bool offered;
    };
    const Case cases[] = {
        {"along", 0.0, false, false, false, true},
        {"40 degrees off", 40.0, false, false, false, true},
        {"against, 170 degrees", 170.0, false, false, false, true},
        {"crossing at 50 degrees", 50.0, false, false, false, false},
        {"crossing at 90 degrees", 90.0, false, false, false, false},
        {"paused", 0.0, true, false, false, false},
        {"engaged", 0.0, false, true, false, false},
        {"defining", 0.0, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugin->OnCoreUIEvent(c.engaged ? eCmdAutoguideOn : eCmdAutoguideOff);
        plugin->m_bDefining = c.defining;
        if (c.paused != field.HasPausePosition())
            Press(Button(T::ePause, T::ePageGuidance));
        Guide(2.0, 50.0, c.headingDegrees * kPi / 180.0, 2.0, 0.0);
        plugin->RefreshToolbar();
        EXPECT_EQ(Button(T::eSkip, T::ePageGuidance)->isEnabled(), c.offered);
        const bool heedsLine = c.headingDegrees < 45.0 || c.headingDegrees > 135.0;
        EXPECT_EQ(plugin->m_bAlongLine.load(), !c.engaged && !c.defining && heedsLine);
    }
    if (field.HasPausePosition())
        field.ClearPausePosition();
}

} // namespace
