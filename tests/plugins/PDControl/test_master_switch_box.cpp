// The box that waits for the master switch to be turned off: not shown
// while the switch is off (or no manager is known), shown again while the
// driver dismisses it with the switch on, closed by the master-switch event
// with the switch off, and given up with its second button.
#include "GuiHarness.h"
#include "KeltoTree.h"
#include "TestTime.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PDControl/MasterSwitchDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class MasterSwitchBox : public KeltoTree
{
protected:
    void SetUp() override { GuiHarness::Init(); }
    void TearDown() override
    {
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        KeltoTree::TearDown();
    }
    // The master switch as the master reports it: no switch of the
    // display's own is wired, so the command sets the state.
    void SetSwitch(bool on)
    {
        ASSERT_FALSE(kelto.IsMasterSwitchConnected());
        kelto.SetMasterSwitch(on);
        ASSERT_EQ(kelto.IsMasterSwitchOn(), on);
    }

    CKelto kelto{nullptr, [] { return std::int64_t(0); }};
    CKeltoPlugin plugin;
};

TEST_F(MasterSwitchBox, SwitchOffOrNoManagerShowsNothing)
{
    SetSwitch(false);
    CMasterSwitchDialog box(nullptr, CMessageBox::eRetry, CMessageBox::eCancel, &kelto);
    EXPECT_EQ(box.Exec(), 0);
    // No manager reports the switch: it counts as off rather than a crash
    // or a box that never ends. Without an installed finder the type-6
    // lookup finds none.
    CMasterSwitchDialog orphan(nullptr, CMessageBox::eRetry, CMessageBox::eCancel);
    EXPECT_EQ(orphan.Exec(), 0);
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(orphan.isVisible());
    EXPECT_EQ(CMasterSwitchDialog::Current(), nullptr);
}

TEST_F(MasterSwitchBox, StaysWhileTheSwitchIsOnAndClosesWhenItGoesOff)
{
    SetSwitch(true);
    GuiHarness::ModalWatchdog watchdog(ScaledTimeoutMs(20000));
    CMasterSwitchDialog box(nullptr, CMessageBox::eRetry, CMessageBox::eCancel, &kelto);
    EXPECT_EQ(box.objectName(), QString("CMasterSwitchDialog"));
    EXPECT_EQ(box.GetTextLabel()->text(), QString("Please turn OFF the master switch before proceeding."));
    EXPECT_EQ(box.GetIconKind(), CMessageBox::eWarning);
    int shown = 0;
    std::function<void(QWidget*)> step = [&](QWidget* w) {
        ++shown;
        EXPECT_EQ(w, &box);
        EXPECT_EQ(CMasterSwitchDialog::Current(), &box);
        if (shown == 1) {
            // The driver dismisses it with the first button: it comes back.
            GuiHarness::Click(GuiHarness::FindButton(w, CMessageBox::ButtonCaption(CMessageBox::eRetry)));
            GuiHarness::WhenModal(step, "CMessageBox");
            return;
        }
        // An event with the switch still on leaves it; the switch going off
        // closes it, through the plugin as the manager's events arrive.
        CMasterSwitchEvent on(false, true);
        EXPECT_TRUE(box.HandleEvent(&on));
        EXPECT_TRUE(box.isVisible());
        SetSwitch(false);
        CMasterSwitchEvent off(false, false);
        QCoreApplication::sendEvent(&plugin, &off);
    };
    GuiHarness::WhenModal(step, "CMessageBox");
    EXPECT_EQ(box.Exec(), 1);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(CMasterSwitchDialog::Current(), nullptr);
}

TEST_F(MasterSwitchBox, SecondButtonGivesUpWhileTheSwitchStaysOn)
{
    SetSwitch(true);
    GuiHarness::ModalWatchdog watchdog(ScaledTimeoutMs(20000));
    CMasterSwitchDialog box(nullptr, CMessageBox::eRetry, CMessageBox::eCancel, &kelto);
    int shown = 0;
    GuiHarness::WhenModal(
        [&](QWidget* w) {
            ++shown;
            GuiHarness::Click(GuiHarness::FindButton(w, CMessageBox::ButtonCaption(CMessageBox::eCancel)));
        },
        "CMessageBox");
    EXPECT_EQ(box.Exec(), int(CMessageBox::eCancel));
    GuiHarness::ProcessEvents(200);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(kelto.IsMasterSwitchOn());
}

} // namespace
