// The engage button: its presses in each state, availability, and the
// picture and lamp it draws (sampled pixels).
#include "core/GUI/EngageButton.h"
#include "core/GUI/Pictures.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using namespace GuiHarness;

namespace {

// Shows a fresh button for each test and judges it from outside: by its state getters, by sampled
// pixels, and by what a slot connected to clicked() saw.
class EngageButtonTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A fatal failure in SetUp() skips the test body, so no pixel is compared with a picture
        // that was not installed.
        ASSERT_TRUE(InstallPictures({"engage_red.png", "engage_gray.png", "engage_green.png"}));
        button = std::make_unique<CEngageButton>(nullptr, "engageButton");
        // Reads the states while the signal is being sent, which is how a test can tell whether
        // the button steps before or after it emits clicked(). The lambda uses the fixture, so
        // TearDown() destroys the button while the fixture still stands.
        QObject::connect(button.get(), &QAbstractButton::clicked, [this] {
            ++clicks;
            statesAtClick = {button->GetVehicleState(), button->GetImplementState()};
        });
        ShowFrameless(button.get());
    }
    void TearDown() override
    {
        button.reset();
        GuiTest::TearDown();
    }
    // Which picture the button shows, by a pixel clear of caption and lamp.
    std::string Picture()
    {
        // The first picture with the same colour at (4, 4) wins, so the three must differ there.
        // With no match the result is empty and equals none of the expected names.
        const QColor seen = PixelAt(button.get(), QPoint(4, 4));
        for (const char* name : {"engage_red.png", "engage_gray.png", "engage_green.png"})
            if (PicturePixel(name, QPoint(4, 4)) == seen)
                return name;
        return "";
    }
    // Row 45 lies below the caption's rows 24 to 39, so the text cannot be mistaken for the lamp.
    QColor Lamp() { return PixelAt(button.get(), QPoint(32, 45)); }

    TempRoot root;
    std::unique_ptr<CEngageButton> button;
    int clicks = 0;
    // Stays at -1, -1 until the first click.
    std::pair<int, int> statesAtClick{-1, -1};
};

using B = CEngageButton;

TEST_F(EngageButtonTest, StartsUnableToEngageAt64By64)
{
    EXPECT_EQ(button->size(), QSize(64, 64));
    EXPECT_EQ(button->GetVehicleState(), B::CANNOT_ENGAGE);
    EXPECT_EQ(button->GetImplementState(), B::CANNOT_ENGAGE);
    // Availability and state are separate: a new button is available and still cannot engage.
    EXPECT_TRUE(button->IsAvailable());
    EXPECT_EQ(Picture(), "engage_red.png");
    // The caption is drawn in black over the picture's middle.
    const QImage image = Grab(button.get());
    bool black = false;
    // Searches the caption's box, columns 8 to 55 and rows 24 to 39, and both loops stop at the
    // first pure black pixel.
    for (int x = 8; x < 56 && !black; ++x)
        for (int y = 24; y < 40 && !black; ++y)
            black = image.pixelColor(x, y) == QColor(0, 0, 0);
    EXPECT_TRUE(black);
}

TEST_F(EngageButtonTest, PressesStepTheStates)
{
    struct SCase
    {
        const char* name;
        // When set, a press from both off engages the implement and leaves the vehicle for the
        // next press.
        bool implementOnly;
        int vehicle, implement;         // before the press
        int vehicleAfter, implementAfter;
    };
    // The last three rows are one round of presses with implementOnly set: both off, implement on,
    // both on, both off again. Each row sets its own starting states, so it does not depend on the
    // row before.
    const SCase cases[] = {
        {"ready engages", false, B::NOT_ENGAGED, B::NOT_ENGAGED, B::ENGAGED, B::NOT_ENGAGED},
        {"engaged disengages both", false, B::ENGAGED, B::ENGAGED, B::NOT_ENGAGED, B::NOT_ENGAGED},
        {"cannot engage stays", false, B::CANNOT_ENGAGE, B::NOT_ENGAGED, B::CANNOT_ENGAGE, B::NOT_ENGAGED},
        {"implement alone first", true, B::NOT_ENGAGED, B::NOT_ENGAGED, B::NOT_ENGAGED, B::ENGAGED},
        {"then the vehicle", true, B::NOT_ENGAGED, B::ENGAGED, B::ENGAGED, B::ENGAGED},
        {"then both off", true, B::ENGAGED, B::ENGAGED, B::NOT_ENGAGED, B::NOT_ENGAGED},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Availability comes first, since an unavailable button ignores the two state setters
        // below.
        button->SetAvailable(true);
        button->SetImplementOnlyEngage(k.implementOnly);
        button->SetVehicleState(k.vehicle);
        button->SetImplementState(k.implement);
        const int before = clicks;
        Click(button.get());
        // Holds for the "cannot engage stays" row too: the press changes no state but clicked() is
        // still sent.
        EXPECT_EQ(clicks, before + 1);
        // The owner's slot sees the state after the change.
        EXPECT_EQ(statesAtClick, std::make_pair(k.vehicleAfter, k.implementAfter));
        EXPECT_EQ(button->GetVehicleState(), k.vehicleAfter);
        EXPECT_EQ(button->GetImplementState(), k.implementAfter);
        // The picture follows the vehicle's state alone; the implement's state shows only in the
        // lamp.
        EXPECT_EQ(Picture(), B::PictureName(k.vehicleAfter).toStdString());
    }
}

TEST_F(EngageButtonTest, UnavailableIgnoresPressesAndStates)
{
    button->SetAvailable(true);
    button->SetVehicleState(B::ENGAGED);
    // Going unavailable resets both states, even from engaged.
    button->SetAvailable(false);
    EXPECT_EQ(button->GetVehicleState(), B::CANNOT_ENGAGE);
    EXPECT_EQ(button->GetImplementState(), B::CANNOT_ENGAGE);
    Click(button.get());
    EXPECT_EQ(clicks, 0);
    // Dropped, not kept for later: once the button is available again below, the vehicle reads
    // NOT_ENGAGED and not ENGAGED.
    button->SetVehicleState(B::ENGAGED);
    button->SetImplementState(B::NOT_ENGAGED);
    EXPECT_EQ(button->GetVehicleState(), B::CANNOT_ENGAGE);
    EXPECT_EQ(button->GetImplementState(), B::CANNOT_ENGAGE);
    EXPECT_EQ(Picture(), "engage_red.png");

    // A press released off the button is no press.
    button->SetAvailable(true);
    // Press and release are posted separately because the release must fall outside: x = 200 is
    // well past the 64 pixel width. Qt owns and deletes posted events.
    QCoreApplication::postEvent(button.get(), new QMouseEvent(QEvent::MouseButtonPress, QPointF(30, 30),
                                                              button->mapToGlobal(QPointF(30, 30)), Qt::LeftButton,
                                                              Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button.get(), new QMouseEvent(QEvent::MouseButtonRelease, QPointF(200, 30),
                                                              button->mapToGlobal(QPointF(200, 30)), Qt::LeftButton,
                                                              Qt::NoButton, Qt::NoModifier));
    // Posted events only wait in the queue; without this the checks below would pass before the
    // button had seen either of them.
    ProcessEvents(20);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->GetVehicleState(), B::NOT_ENGAGED);

    // Unknown states are refused.
    button->SetVehicleState(7);
    button->SetImplementState(-1);
    EXPECT_EQ(button->GetVehicleState(), B::NOT_ENGAGED);
    EXPECT_EQ(button->GetImplementState(), B::NOT_ENGAGED);
}

TEST_F(EngageButtonTest, RepaintsOnlyOnChanges)
{
    // Showing the button may already have asked for repaints, so the counts are taken relative to
    // this one.
    const int start = button->RepaintRequests();
    // The button is available from the start, yet the first call counts, because it moves the
    // states from CANNOT_ENGAGE to NOT_ENGAGED. The second changes nothing, and nor do the two
    // setters that follow.
    button->SetAvailable(true);
    button->SetAvailable(true);
    EXPECT_EQ(button->RepaintRequests(), start + 1);
    button->SetVehicleState(B::NOT_ENGAGED);
    button->SetImplementState(B::NOT_ENGAGED);
    EXPECT_EQ(button->RepaintRequests(), start + 1);
    button->SetVehicleState(B::ENGAGED);
    EXPECT_EQ(button->RepaintRequests(), start + 2);
    // Both states and the availability change in the first call, but it asks for one repaint only.
    button->SetAvailable(false);
    button->SetAvailable(false);
    EXPECT_EQ(button->RepaintRequests(), start + 3);
}

TEST_F(EngageButtonTest, LampShowsTheImplementState)
{
    button->SetAvailable(true);
    // Without the flag the lamp's place shows the picture.
    button->SetImplementState(B::ENGAGED);
    // The implement is engaged and the vehicle is not, so the gray picture shows where the lamp
    // would be.
    EXPECT_EQ(Lamp(), PicturePixel("engage_gray.png", QPoint(32, 45)));

    button->SetShowImplementState(true);
    const struct
    {
        int state;
        QColor colour;
    } lamps[] = {{B::ENGAGED, QColor(0, 204, 0)}, {B::NOT_ENGAGED, QColor(204, 204, 204)}};
    // Only the implement's state changes in the loop, so the picture has to stay gray while the
    // lamp changes colour.
    for (const auto& k : lamps) {
        button->SetImplementState(k.state);
        EXPECT_EQ(Lamp(), k.colour) << k.state;
        EXPECT_EQ(Picture(), "engage_gray.png") << k.state;
    }
    // Unavailability puts the implement at CANNOT_ENGAGE as well, which turns the lamp red along
    // with the picture.
    button->SetAvailable(false);
    EXPECT_EQ(Lamp(), QColor(204, 0, 0));
    EXPECT_EQ(Picture(), "engage_red.png");
}

// A second button on a form follows this one (the run screen's): it shows
// what this one shows, and a press on it is this one's press.
TEST_F(EngageButtonTest, AFollowerShowsItsSourceAndItsPressesAreTheSources)
{
    auto follower = std::make_unique<CEngageButton>(nullptr, "follower");
    int followerClicks = 0;
    QObject::connect(follower.get(), &QAbstractButton::clicked, [&] { ++followerClicks; });
    ShowFrameless(follower.get());
    // The two buttons start out different in availability and in vehicle state, so Follow() has to
    // replace what the follower had and cannot pass by chance.
    button->SetAvailable(false);
    follower->SetAvailable(true);
    follower->SetVehicleState(B::ENGAGED);
    follower->Follow(button.get());
    const auto shows = [&](int vehicle, int implement, bool available) {
        return follower->GetVehicleState() == vehicle && follower->GetImplementState() == implement &&
               follower->IsAvailable() == available;
    };
    EXPECT_TRUE(shows(B::CANNOT_ENGAGE, B::CANNOT_ENGAGE, false)) << "it takes the source's state at once";
    // Unavailable: a press on it does nothing anywhere.
    Click(follower.get());
    // The follower has taken over the source's unavailability, so neither button sends clicked().
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(followerClicks, 0);

    struct SCase
    {
        const char* name;
        std::function<void()> change; // on the source
        int vehicle, implement;
        bool lamp;
    };
    // The rows build on each other: each changes one thing on the source and expects the earlier
    // changes to be still in force. The implement engaged in the fourth row, for instance, is
    // still engaged in the fifth, after the vehicle was let go. Their order therefore matters.
    const SCase cases[] = {
        {"available", [&] { button->SetAvailable(true); }, B::NOT_ENGAGED, B::NOT_ENGAGED, false},
        {"the controller engaged", [&] { button->SetVehicleState(B::ENGAGED); }, B::ENGAGED, B::NOT_ENGAGED, false},
        {"the implement lamp", [&] { button->SetShowImplementState(true); }, B::ENGAGED, B::NOT_ENGAGED, true},
        {"the implement engaged", [&] { button->SetImplementState(B::ENGAGED); }, B::ENGAGED, B::ENGAGED, true},
        {"the controller let go", [&] { button->SetVehicleState(B::NOT_ENGAGED); }, B::NOT_ENGAGED, B::ENGAGED, true},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.name);
        k.change();
        EXPECT_TRUE(shows(k.vehicle, k.implement, true));
        EXPECT_EQ(PixelAt(follower.get(), QPoint(4, 4)), PicturePixel(B::PictureName(k.vehicle), QPoint(4, 4)));
        // While the source hides its lamp, the follower must show the bare picture at that point,
        // so the flag is followed as well as the states.
        EXPECT_EQ(PixelAt(follower.get(), QPoint(32, 45)),
                  k.lamp ? B::LampColour(k.implement) : PicturePixel(B::PictureName(k.vehicle), QPoint(32, 45)));
    }

    // A press on the follower is the source's: the source steps its state
    // and its owner hears clicked() seeing the new state.
    button->SetShowImplementState(false);
    // The vehicle was already let go by the last row, so both are now off and the next press
    // engages the vehicle only.
    button->SetImplementState(B::NOT_ENGAGED);
    Click(follower.get());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(statesAtClick, std::make_pair(int(B::ENGAGED), int(B::NOT_ENGAGED)));
    // The follower sends its own clicked() besides the source's.
    EXPECT_EQ(followerClicks, 1);
    EXPECT_TRUE(shows(B::ENGAGED, B::NOT_ENGAGED, true));
    Click(follower.get());
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->GetVehicleState(), B::NOT_ENGAGED);
    EXPECT_TRUE(shows(B::NOT_ENGAGED, B::NOT_ENGAGED, true));

    // On its own again, it keeps what it shows and steps its own state.
    follower->Follow(nullptr);
    // The source moves on alone: the follower stays at NOT_ENGAGED, and the next press engages it
    // without adding to the source's two clicks.
    button->SetVehicleState(B::ENGAGED);
    EXPECT_EQ(follower->GetVehicleState(), B::NOT_ENGAGED);
    Click(follower.get());
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(follower->GetVehicleState(), B::ENGAGED);
    // A follower that goes first leaves its source working.
    follower->Follow(button.get());
    // Destroyed while still following. The source's next change must not reach for it, which the
    // SetAvailable() call below tries out.
    follower.reset();
    button->SetAvailable(false);
    EXPECT_EQ(button->GetVehicleState(), B::CANNOT_ENGAGE);
}

} // namespace

namespace {

TEST_F(EngageButtonTest, TheCaptionFitsItsBoxOnEveryPicture)
{
    for (int state : {CEngageButton::CANNOT_ENGAGE, CEngageButton::NOT_ENGAGED, CEngageButton::ENGAGED}) {
        SCOPED_TRACE(state);
        // Picks the picture for each round. In the first one the button is unavailable, so
        // SetVehicleState() has no effect and the red picture comes from the reset; the other two
        // need the button available before their state is accepted.
        button->SetAvailable(state != CEngageButton::CANNOT_ENGAGE);
        button->SetVehicleState(state);
        const QImage image = Grab(button.get());
        // The black caption's pixels, none of them outside (8, 24, 48, 16).
        QRect caption;
        // Grows one rectangle around all dark pixels of the whole button, so a stray one anywhere
        // widens it and fails the check below.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Judges by the brightest channel, so the softened edges of letters count while
                // strong colours do not: (50, 50, 50) is caption, (204, 0, 0) is not.
                if (std::max({c.red(), c.green(), c.blue()}) < 60)
                    caption |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(caption.isEmpty());
        // Stricter than the caption's box by one column on each side: columns 9 to 54 are allowed
        // out of 8 to 55. Text cut off at the box's edge would darken column 8 or 55 and so be
        // noticed.
        EXPECT_TRUE(QRect(9, 24, 46, 16).contains(caption)) << caption.x() << " " << caption.width();
    }
}

} // namespace
