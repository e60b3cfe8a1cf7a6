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
const double kArcRadius = 150.0;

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

    // The cross-track of a library record as the guidance thread hands it
    // to the plugin: negated, positive with the vehicle left of the line as
    // the driver faces.
    static double Published(const FPL_GuidanceInfo& info) { return -info.LookAheadXTE; }

    // Main swath 0 of a curved pattern: an arc of radius kArcRadius about
    // (kArcRadius, 0), from (0, 0) northwards bending east, one point a
    // degree; made current.
    void LayCurve()
    {
        std::vector<ENUPoint> arc;
        for (int degrees = 180; degrees >= 120; --degrees) {
            const double a = degrees * kPi / 180.0;
            arc.push_back({kArcRadius + kArcRadius * std::cos(a), kArcRadius * std::sin(a), 0.0});
        }
        FPL_ScopedLock lock;
        _fpl_Field.Pattern = ePTRN_EQUIDISTANT_CURVES;
        _fpl_Field.PointA = arc.front();
        _fpl_Field.PointB = arc.back();
        ASSERT_TRUE(fpltest::FillSwath(&_fpl_MainSwath[kFPLMainSwathIndexOfZero], arc));
        _fpl_Field.PatternDefined = true;
        FPL_ResetGuidanceState();
        FPL_SetLookAhead(4, 0.0, 0.0, 1);
        // A swath of more than two points is a curved one.
        ASSERT_EQ(FPL_SetCurrentSwath({0, eSwathMain}).kind, eSwathCurvedMain);
    }

    // Where the point lies off the polyline, as one faces the heading: the
    // distance to its nearest segment, positive to the right.
    static double SideOf(const FPL_Swath& s, double east, double north, double heading)
    {
        double best = 1e308, side = 0.0;
        for (int i = 0; i + 1 < s.PointCount; ++i) {
            const FPL_SwathPoint& a = s.pPoint[i];
            const FPL_SwathPoint& b = s.pPoint[i + 1];
            const double de = b.east - a.east, dn = b.north - a.north;
            const double length2 = de * de + dn * dn;
            if (!(length2 > 0.0))
                continue;
            const double t = std::clamp(((east - a.east) * de + (north - a.north) * dn) / length2, 0.0, 1.0);
            const double d = std::hypot(east - (a.east + t * de), north - (a.north + t * dn));
            if (d < best) {
                best = d;
                // Right of the segment's own direction, then of the heading.
                const double right = (north - a.north) * de - (east - a.east) * dn < 0.0 ? 1.0 : -1.0;
                const double along = std::cos(heading - std::atan2(de, dn)) >= 0.0 ? 1.0 : -1.0;
                side = right * along * d;
            }
        }
        return side;
    }
    static double SideOfBaseLine(double east, double north, double heading)
    {
        FPL_ScopedLock lock;
        return SideOf(_fpl_MainSwath[kFPLMainSwathIndexOfZero], east, north, heading);
    }

    // East of the base line (main swath 0) at its first point.
    static double BaseLineEast()
    {
        FPL_ScopedLock lock;
        const FPL_Swath& zero = _fpl_MainSwath[kFPLMainSwathIndexOfZero];
        return zero.PointCount > 0 ? zero.pPoint[0].east : kFPLNullDouble;
    }

    // Presses Skip; the keypad shows its default (read back into offered)
    // and is accepted with typed (the default when empty), then the sign
    // key with the caption given ("Right", "Out" ...; none when empty).
    void Skip(double* offered, const QString& typed = QString(), const QString& signKey = QString())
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
                if (!signKey.isEmpty()) {
                    QPushButton* key = nullptr;
                    for (const char* name : {"buttonPlus", "buttonMinus"})
                        if (auto* b = keypad->findChild<QPushButton*>(name); b && b->text() == signKey)
                            key = b;
                    EXPECT_NE(key, nullptr) << "no sign key " << signKey.toStdString();
                    if (key)
                        key->click();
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
        double side;    // of the vehicle as the driver faces: +1 right, -1 left
    };
    const Case cases[] = {
        {"right of the line, heading along it", 2.5, 0.0, +1.0},
        {"left of the line, heading along it", -2.5, 0.0, -1.0},
        {"right of the line seen from the north, heading against it", -2.5, kPi, +1.0},
        {"heading 170 degrees against the line", 3.0, 170.0 * kPi / 180.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayNorthLine();
        const FPL_GuidanceInfo before = LibraryGuidance(c.east, 50.0, c.heading);
        // The library's cross-track is the vehicle's distance off the line.
        ASSERT_NEAR(std::fabs(before.XTE), std::fabs(c.east), 1e-6);
        Guide(c.east, 50.0, c.heading, Published(before), 0.0);
        ASSERT_TRUE(Button(T::eSkip, T::ePageGuidance)->isEnabled());
        Drain();
        BusProbe probe({kOperationEventMessage});
        double offered = 0.0;
        Skip(&offered);
        // "Right" (positive) when the vehicle is right of the line as the
        // driver faces.
        EXPECT_NEAR(offered, -Published(before), 1e-9);
        EXPECT_GT(offered * c.side, 0.0) << offered;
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
    // A published cross-track of 2.5 m, the vehicle left of the line as the
    // driver faces: the default -2.5 ("Left") asks the library for a shift
    // of 2.5 m to the left of the line's direction heading along it, of
    // -2.5 m (to its right) heading against it.
    struct Case
    {
        double heading;
        double east; // of the line after the skip
    };
    for (const Case& c : {Case{0.0, -2.5}, Case{kPi, 2.5}, Case{170.0 * kPi / 180.0, 2.5}}) {
        SCOPED_TRACE(c.heading);
        LayNorthLine();
        Guide(c.east, 50.0, c.heading, 2.5, 0.0);
        double offered = 0.0;
        Skip(&offered);
        EXPECT_NEAR(offered, -2.5, 1e-9);
        // Left of a line heading north is west.
        EXPECT_NEAR(BaseLineEast(), c.east, 1e-6);
    }
}

TEST_F(PauseSkipTest, ToHerePutsTheLineUnderTheVehicleAndAnEntryMovesItThatWayOnALineACurveAndARing)
{
    // The vehicle 2 m right of a straight line or a curve, driving with
    // the line's direction and against it; the cross-track fed as the
    // guidance thread publishes the library's. After the skip the vehicle's
    // side of the line is measured on the moved line's points.
    enum EShape { eStraight, eCurve };
    struct Case
    {
        const char* name;
        EShape shape;
        bool against;
        const char* typed; // none: "To-Here"
        const char* key;
        double sideAfter; // of the vehicle, + right as the driver faces
    };
    const Case cases[] = {
        {"straight, along, To-Here", eStraight, false, nullptr, nullptr, 0.0},
        {"straight, against, To-Here", eStraight, true, nullptr, nullptr, 0.0},
        {"straight, along, Right 3", eStraight, false, "3", "Right", 2.0 - 3.0},
        {"straight, along, Left 3", eStraight, false, "3", "Left", 2.0 + 3.0},
        {"straight, against, Right 3", eStraight, true, "3", "Right", 2.0 - 3.0},
        {"straight, against, Left 3", eStraight, true, "3", "Left", 2.0 + 3.0},
        {"curve, along, To-Here", eCurve, false, nullptr, nullptr, 0.0},
        {"curve, against, To-Here", eCurve, true, nullptr, nullptr, 0.0},
        {"curve, along, Right 3", eCurve, false, "3", "Right", 2.0 - 3.0},
        {"curve, along, Left 3", eCurve, false, "3", "Left", 2.0 + 3.0},
        {"curve, against, Right 3", eCurve, true, "3", "Right", 2.0 - 3.0},
        {"curve, against, Left 3", eCurve, true, "3", "Left", 2.0 + 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double east = 0.0, north = 0.0, lineHeading = 0.0;
        if (c.shape == eStraight) {
            LayNorthLine();
            east = c.against ? -2.0 : 2.0;
            north = 50.0;
        } else {
            LayCurve();
            // At 150 degrees on the arc, 2 m towards its centre (the right
            // heading along it) or away from it.
            const double a = 150.0 * kPi / 180.0;
            const double r = kArcRadius + (c.against ? 2.0 : -2.0);
            east = kArcRadius + r * std::cos(a);
            north = r * std::sin(a);
            lineHeading = kPi - a; // clockwise about the centre: 30 degrees
        }
        const double heading = std::fmod(lineHeading + (c.against ? kPi : 0.0), 2.0 * kPi);
        ASSERT_NEAR(SideOfBaseLine(east, north, heading), 2.0, 0.01);
        const FPL_GuidanceInfo before = LibraryGuidance(east, north, heading);
        ASSERT_NEAR(before.XTE, 2.0, 0.01) << "the library's side, as the driver faces";
        Guide(east, north, heading, Published(before), before.PathHeading);
        ASSERT_TRUE(Button(T::eSkip, T::ePageGuidance)->isEnabled());
        double offered = 0.0;
        Skip(&offered, c.typed ? QString::fromLatin1(c.typed) : QString(),
             c.key ? QString::fromLatin1(c.key) : QString());
        EXPECT_NEAR(offered, 2.0, 0.01) << "To-Here is 2 m to the right";
        const double after = SideOfBaseLine(east, north, heading);
        EXPECT_NEAR(after, c.sideAfter, 0.05);
        const FPL_GuidanceInfo guided = LibraryGuidance(east, north, heading);
        EXPECT_NEAR(guided.XTE, c.sideAfter, 0.05) << "the library's guidance along the moved line";
    }

    // A square boundary, clockwise, its first ring half a swath inside; the
    // vehicle off the ring's west side (east h), heading north (with the
    // ring's direction) or south.
    const std::vector<ENUPoint> boundary = {{0, 0, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}, {0, 0, 0}};
    const double h = kWidth / 2.0;
    const std::vector<ENUPoint> ring = {{h, h, 0}, {h, 100 - h, 0}, {100 - h, 100 - h, 0}, {100 - h, h, 0}, {h, h, 0}};
    struct RingCase
    {
        const char* name;
        double east; // of the vehicle
        bool against;
        const char* typed; // none: "To-Here"
        const char* key;
        double ringEast; // of the ring's west side after the skip
    };
    const RingCase ringCases[] = {
        {"outside, along, To-Here", h - 3.0, false, nullptr, nullptr, h - 3.0},
        {"outside, against, To-Here", h - 3.0, true, nullptr, nullptr, h - 3.0},
        {"inside, along, To-Here", h + 3.0, false, nullptr, nullptr, h + 3.0},
        {"inside, against, To-Here", h + 3.0, true, nullptr, nullptr, h + 3.0},
        {"along, Out 2", h + 1.0, false, "2", "Out", h - 2.0},
        {"along, In 2", h + 1.0, false, "2", "In", h + 2.0},
        {"against, Out 2", h + 1.0, true, "2", "Out", h - 2.0},
        {"against, In 2", h + 1.0, true, "2", "In", h + 2.0},
    };
    for (const RingCase& c : ringCases) {
        SCOPED_TRACE(c.name);
        plugin->m_HeadlandShift = 0.0;
        {
            FPL_ScopedLock lock;
            _fpl_Field.Pattern = ePTRN_HEADLAND_AB_AUTO;
            _fpl_Field.PatternDefined = true;
            ASSERT_TRUE(fpltest::FillSwath(&_fpl_BoundarySwath, boundary));
            ASSERT_TRUE(fpltest::FillSwath(&_fpl_HeadlandSwath[0], ring));
            _fpl_CurrentSwathId = {1, eSwathHeadland};
        }
        const double heading = c.against ? kPi : 0.0;
        double side;
        {
            FPL_ScopedLock lock;
            side = SideOf(_fpl_HeadlandSwath[0], c.east, 50.0, heading);
        }
        Guide(c.east, 50.0, heading, -side, c.against ? kPi : 0.0);
        double offered = 0.0;
        Skip(&offered, c.typed ? QString::fromLatin1(c.typed) : QString(),
             c.key ? QString::fromLatin1(c.key) : QString());
        // "Out" (positive) from outside the ring, "In" from inside.
        EXPECT_NEAR(offered, h - c.east, 1e-6);
        FPL_ScopedLock lock;
        ASSERT_GT(_fpl_HeadlandSwath[0].PointCount, 0);
        double west = 1e9;
        for (int i = 0; i < _fpl_HeadlandSwath[0].PointCount; ++i)
            west = std::min(west, _fpl_HeadlandSwath[0].pPoint[i].east);
        EXPECT_NEAR(west, c.ringEast, 0.05);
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
