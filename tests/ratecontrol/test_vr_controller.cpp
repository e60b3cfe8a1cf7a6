// The rate-controller base: section numbers clamped to the implement, the
// operator's offset taken by the next target, and the section status event
// the controllers post to the GUI thread.

#include "core/Operations/Implement.h"
#include "core/Operations/SectionStatusEvent.h"
#include "ratecontrol/VRController.h"

#include <gtest/gtest.h>

namespace {

// Exercises the rate-controller base through a subclass that adds nothing, so the results asserted
// are the base's own. Controller cases build a fresh controller, drive its setters and read the
// state back; where section counts or widths matter, a local CImplement is attached by pointer.
// Section state is a 32-bit mask in which bit n stands for section n, counted from 0. The event
// cases construct CSectionStatusEvent directly from an on mask and a switch mask, with no
// controller or event loop.
class CPlainRateController : public CVRController
{
};

} // namespace

TEST(VRController, IsARateControllerOfKindThreeWithHarmlessDefaults)
{
    CPlainRateController controller;
    EXPECT_EQ(1, controller.GetType());
    EXPECT_EQ(3, controller.GetKind());
    EXPECT_TRUE(controller.IsConnected());
    EXPECT_TRUE(controller.IsReady());
    EXPECT_EQ("Default Boom Controller", controller.GetName());
    EXPECT_EQ(1e308, controller.GetAppliedRate());
    EXPECT_EQ(1e308, controller.GetPressure1());
    EXPECT_EQ(0.0, controller.GetFlowRate());
    EXPECT_FALSE(controller.HasRateControl());
    EXPECT_FALSE(controller.IsSectionControlEnabled());
    // An empty mask gives 32, one past the top bit, and -1, so a loop from first to last runs zero
    // times.
    EXPECT_EQ(32, controller.GetFirstActiveSection());
    EXPECT_EQ(-1, controller.GetLastActiveSection());
    EXPECT_FALSE(controller.IsAnySectionOn());
}

TEST(VRController, SectionIndicesAreClampedToTheAttachedImplement)
{
    struct Case {
        int sections; // 0: no implement attached
        int index;
        int expectedMask;
    };
    // Without an implement the index is held to 0 .. 31, so 40 lands on bit 31. With 6 sections
    // the top index is 5, so 40 sets 1 << 5.
    const Case cases[] = {
        {0, 40, static_cast<int>(1u << 31)},
        {0, -3, 1},
        {0, 31, static_cast<int>(1u << 31)},
        {0, 7, 1 << 7},
        {6, 40, 1 << 5},
        {6, 5, 1 << 5},
        {6, -1, 1},
        {1, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sections << " sections, index " << c.index);
        CImplement implement;
        implement.setSectionCount(c.sections > 0 ? c.sections : 1);
        CPlainRateController controller;
        if (c.sections > 0)
            controller.AttachImplement(&implement);
        controller.SetSectionState(c.index, true);
        EXPECT_EQ(c.expectedMask, controller.GetSectionOnMask());
        // Clearing must clamp like setting: an index of 40 has to reach the bit it set, or the
        // mask would not return to 0.
        controller.SetSectionState(c.index, false);
        EXPECT_EQ(0, controller.GetSectionOnMask());
    }
}

TEST(VRController, FirstAndLastActiveSectionsFollowTheMask)
{
    CPlainRateController controller;
    controller.SetSectionOnMask(0x3C); // sections 2 .. 5
    EXPECT_EQ(2, controller.GetFirstActiveSection());
    EXPECT_EQ(5, controller.GetLastActiveSection());
    controller.SetFirstActiveSection(4); // 2 and 3 go; 4 is on already
    EXPECT_EQ(0x30, controller.GetSectionOnMask());
    controller.SetFirstActiveSection(1); // 1 .. 3 come back until 4
    EXPECT_EQ(0x3E, controller.GetSectionOnMask());
    controller.SetLastActiveSection(3); // 4 and 5 go
    EXPECT_EQ(0x0E, controller.GetSectionOnMask());
}

TEST(VRController, TheOffsetAppliesToTheNextTargetOnly)
{
    CPlainRateController controller;
    controller.SetTargetRate(100.0);
    controller.SetRateOffset(5.0);
    EXPECT_EQ(100.0, controller.GetTargetRate());
    controller.SetTargetRate(100.0);
    EXPECT_EQ(105.0, controller.GetTargetRate());
    EXPECT_EQ(105.0, controller.GetRequestedRate());
    // The earlier 5 must not linger in the sum: 50 - 2.5 is 47.5, where both offsets together
    // would give 52.5.
    controller.SetRateOffset(-2.5);
    controller.SetTargetRate(50.0);
    EXPECT_EQ(47.5, controller.GetTargetRate());
}

TEST(VRController, ActiveExtentsAreMeasuredFromTheImplementCentre)
{
    CImplement implement;
    implement.setSectionCount(4);
    implement.setApplicationWidth(12.0); // 3 m a section
    CPlainRateController controller;
    // 99 lies outside the implement's extents, so it shows whether the outputs were written.
    double left = 99.0, right = 99.0;
    controller.GetActiveSectionExtents(&left, &right, 0.0);
    EXPECT_EQ(99.0, left); // nothing without an implement
    controller.AttachImplement(&implement);
    // Four 3 m sections span -6 .. 6, so the middle two cover -3 .. 3. A width of 0 means the
    // implement's own.
    controller.SetSectionOnMask(0x6); // sections 1 and 2
    controller.GetActiveSectionExtents(&left, &right, 0.0);
    EXPECT_DOUBLE_EQ(-3.0, left);
    EXPECT_DOUBLE_EQ(3.0, right);
    controller.GetActiveSectionExtents(&left, &right, 24.0); // scaled to 24 m
    EXPECT_DOUBLE_EQ(-6.0, left);
    EXPECT_DOUBLE_EQ(6.0, right);
    EXPECT_TRUE(controller.GetSectionRangeExtents(&left, &right, 0, 1));
    EXPECT_DOUBLE_EQ(-6.0, left);
    EXPECT_DOUBLE_EQ(0.0, right);
    controller.SetSectionOnMask(0);
    EXPECT_FALSE(controller.GetSectionRangeExtents(&left, &right, 0, 3));
}

TEST(SectionStatusEvent, StatesAndOnMaskFollowTheSwitchesAndSections)
{
    struct Case {
        int sections; // 0: no implement
        int onMask;
        int switchMask;
        std::vector<int> states;
        int onMaskOut;
    };
    // State 1 is on, 0 is off with its switch on, and 2 is switch off, whatever the on mask says.
    // In the second row switches 0x0F leave sections 4 and 5 at 2. The resulting mask is -1 when
    // every section is on; 0x7FFFFFFF lacks bit 31 of 32, so it stays as it is.
    const Case cases[] = {
        {6, 0x3F, 0x3F, {1, 1, 1, 1, 1, 1}, -1},
        {6, 0x05, 0x0F, {1, 0, 1, 0, 2, 2}, 5},
        {6, 0x3F, 0x00, {2, 2, 2, 2, 2, 2}, 0},
        {32, -1, -1, std::vector<int>(32, 1), -1},
        {32, 0x7FFFFFFF, -1, {}, 0x7FFFFFFF},
        {0, 0x1, 0x1, {}, -1},
        {1, 0x1, 0x1, {1}, -1},
        {1, 0x0, 0x1, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sections << " sections, on " << c.onMask << " switches " << c.switchMask);
        CImplement implement;
        implement.setSectionCount(c.sections > 0 ? c.sections : 1);
        CSectionStatusEvent event(c.onMask, c.switchMask, nullptr, c.sections > 0 ? &implement : nullptr);
        EXPECT_EQ(1013, static_cast<int>(event.type()));
        EXPECT_EQ(c.sections, event.GetSectionCount());
        for (std::size_t i = 0; i < c.states.size(); ++i)
            EXPECT_EQ(c.states[i], event.GetState(static_cast<int>(i))) << "section " << i;
        EXPECT_EQ(c.onMaskOut, event.GetOnMask());
        EXPECT_EQ(0, event.GetLeftFenceState());
        EXPECT_EQ(0, event.GetRightFenceState());
    }
}

TEST(SectionStatusEvent, CarriesTheChannelAndFenceStates)
{
    CImplement implement;
    implement.setSectionCount(3);
    // The pointer argument carries the channel number itself, not an address of an object.
    CSectionStatusEvent event(0x7, 0x7, reinterpret_cast<void*>(static_cast<std::intptr_t>(2)), &implement);
    EXPECT_EQ(2, event.GetChannel());
    event.SetFenceSections(1, 0);
    EXPECT_EQ(1, event.GetLeftFenceState());
    EXPECT_EQ(0, event.GetRightFenceState());
    // This 0 equals the state of an off section, so only GetSectionCount tells the two apart.
    EXPECT_EQ(0, event.GetState(3)); // beyond the sections
    EXPECT_EQ(0, event.GetState(-1));
}
